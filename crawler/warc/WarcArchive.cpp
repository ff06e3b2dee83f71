/*
 * Writes the WARC archive. Open continues any existing files, opens the last one for appending,
 * writes a warcinfo record and starts a writer thread. Write queues exchanges and blocks while too
 * many bytes wait; Work takes the queue in batches, assigns ids and dates, digests and compresses
 * on several compressors, then writes each pair in order and indexes whole responses. Output
 * gathers in m_out and goes out through Flush, and a failure cuts the file back to its last whole
 * record and stops further writing. Close ends the thread and writes the sorted index.
 */
#include "WarcArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "BodyFraming.h"
#include "Destination.h"
#include "FileCalls.h"
#include "Sha1.h"
#include "WarcScan.h"
#include "WarcTap.h"

namespace {

constexpr std::string_view kExtension = ".warc.gz";
constexpr std::string_view kRecordEnd = "\r\n\r\n";
// Compressed bytes of a streamed record gathered before they are written.
constexpr size_t kStreamedWrite = 256 * 1024;

// A base with no folder part, such as "crawl", gives ".", so paths built as folder + "/" + name
// stay relative to the current directory.
std::string FolderOf(const std::string& base)
{
    const std::string folder = std::filesystem::path(base).parent_path().string();
    return folder.empty() ? "." : folder;
}

std::string BaseName(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

bool Exists(const std::string& path)
{
    struct stat info{};
    return lstat(path.c_str(), &info) == 0;  // a link too: it is refused, not followed
}

// The record's gzip member appended to out.
void CompressRecord(CGzipMembers& gzip, std::string& out, std::string_view head, std::string_view block,
                    const CSpillBuffer* rest)
{
    // One member holds the head, the block, the replayed rest and the closing CR LF CR LF, so each
    // record decompresses on its own.
    gzip.Begin(out);
    gzip.Add(head);
    gzip.Add(block);
    if (rest)
        static_cast<void>(rest->Replay([&gzip](std::string_view bytes) {
            gzip.Add(bytes);
            return 0;
        }));
    gzip.Add(kRecordEnd);
    gzip.End();
}

}  // namespace

std::string ArchiveBase(std::string_view destination, std::string_view name)
{
    // A name given with the extension is taken without it, so "site.warc.gz" and "site" give the
    // same base.
    if (name.ends_with(kExtension))
        name.remove_suffix(kExtension.size());
    if (name.find('/') != std::string_view::npos)
        return std::string(name);
    std::filesystem::path dest(destination);
    while (dest.has_relative_path() && dest.filename().empty())
        dest = dest.parent_path();  // "docs/" is "docs"
    const std::string own = dest.filename().string();
    // Destination "out" with name "site" gives "out/site"; an empty destination with an empty name
    // gives "archive".
    return (dest / (name.empty() ? (own.empty() ? "archive" : own) : std::string(name))).string();
}

CWarcArchive::CWarcArchive(Options options)
    : m_options(std::move(options)), m_strFolder(FolderOf(m_options.strBase)), m_index(m_strFolder)
{
    // Half the cores, at least one and at most kCompressors: 8 cores give 4, and 1 or 2 cores give
    // 1. The first compressor also serves warcinfo and streamed records.
    const size_t nCores = std::max(1u, std::thread::hardware_concurrency());
    for (size_t i = 0; i < std::clamp<size_t>(nCores / 2, 1, kCompressors); ++i)
        m_compressors.push_back(std::make_unique<CGzipMembers>(m_options.nGzipLevel));
}

CWarcArchive::~CWarcArchive()
{
    EndThread();
    if (m_fd >= 0)
        close(m_fd);
}

std::unique_ptr<CWarcArchive> CWarcArchive::Open(Options options, std::string& strError)
{
    std::unique_ptr<CWarcArchive> archive(new CWarcArchive(std::move(options)));
    // The writer thread starts only after Continue, the opening of the file and the first warcinfo
    // flush all succeed, so these steps run on the caller's thread with no locking.
    if (archive->Continue() && archive->OpenFile(archive->m_nFile)) {
        archive->AddInfo();
        if (archive->Flush()) {
            // The thread holds a raw pointer; the destructor calls EndThread, which joins it
            // before any member is destroyed.
            archive->m_thread = std::thread([raw = archive.get()] { raw->Work(); });
            return archive;
        }
    }
    strError = archive->m_strError;
    return nullptr;
}

void CWarcArchive::EndThread()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // m_bEnd is set under the lock so that the wait's predicate cannot miss it between its
        // check and its sleep.
        m_bEnd = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void CWarcArchive::Work()
{
    std::deque<CPending> batch;
    while (true) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Sleeps at most kWriterNap unless the end is asked for or kWakeAfter exchanges wait;
            // a queue that already holds exchanges is taken without waiting.
            if (m_queue.empty() && !m_bEnd)
                m_wake.wait_for(lock, kWriterNap, [this] { return m_bEnd || m_queue.size() >= kWakeAfter; });
            // Returns only once the queue is empty, so exchanges handed over before EndThread are
            // still taken.
            if (m_queue.empty() && m_bEnd)
                return;
            batch.swap(m_queue);
        }
        // The whole batch at once: the transfers' thread seldom waits for the lock.
        size_t nBytes = 0;
        // After a failure the batch is dropped unwritten, but its bytes are still subtracted so
        // that a waiting Write is released.
        if (!m_bFailed.load(std::memory_order_relaxed)) {
            for (CPending& pending : batch)
                Prepare(pending);
            Compress(batch);
            for (CPending& pending : batch)
                WritePair(pending);
            // Small members gather in m_out across the batch and go out here in one write.
            Flush();
        }
        for (const CPending& pending : batch)
            nBytes += pending.nBytes;
        batch.clear();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_nQueuedBytes -= nBytes;
        }
        m_room.notify_one();
    }
}

std::string CWarcArchive::FileName(int nFile) const
{
    std::string name = BaseName(m_options.strBase);
    if (nFile > 0) {
        char number[16];
        // %05d pads to five digits: file 1 gives "NAME-00001.warc.gz", and file 0 has no number.
        std::snprintf(number, sizeof number, "-%05d", nFile);
        name += number;
    }
    return name + std::string(kExtension);
}

void CWarcArchive::Fail(const std::string& what, int nError)
{
    if (m_strError.empty())
        m_strError = what + ": " + CSaveResult{CSaveResult::Failed, nError}.Reason();
    m_bFailed.store(true, std::memory_order_relaxed);
}

// Indexes the files already there and cuts a record cut short; the last one is the
// file to go on with.
bool CWarcArchive::Continue()
{
    // Walks NAME, NAME-00001 and so on until one is missing; m_nFile ends as the last file found,
    // or 0 when none exists.
    for (int nFile = 0;; ++nFile) {
        const std::string name = FileName(nFile);
        const std::string path = m_strFolder + "/" + name;
        if (!Exists(path))
            return true;
        m_nFile = nFile;
        int nIndexError = 0;
        const CWarcScan scan = ScanWarcFile(path, [&](const CIndexEntry& entry) {
            CIndexEntry named = entry;
            named.strFilename = name;
            // After the first index error, further entries are skipped, but the scan still runs to
            // its end.
            if (nIndexError == 0)
                nIndexError = m_index.Add(named);
        });
        if (!scan.strError.empty()) {
            m_strError = name + ": " + scan.strError;
            return false;
        }
        if (nIndexError != 0) {
            Fail(name + " (index)", nIndexError);
            return false;
        }
        // nWholeBytes is where the last complete record ends; the bytes after it, from a record
        // cut short, are removed before appending.
        if (scan.nWholeBytes < scan.nFileBytes && truncate(path.c_str(), scan.nWholeBytes) != 0) {
            Fail(name, errno);
            return false;
        }
    }
}

bool CWarcArchive::OpenFile(int nFile)
{
    if (m_fd >= 0)
        close(m_fd);
    m_nFile = nFile;
    const std::string name = FileName(nFile);
    // O_APPEND puts every write at the file's end, and O_NOFOLLOW makes open fail on a symbolic
    // link at that name.
    m_fd = open((m_strFolder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666);
    struct stat info{};
    if (m_fd < 0 || fstat(m_fd, &info) != 0) {
        Fail(name, errno);
        return false;
    }
    // The current size is the offset of the first new member, which the index needs.
    m_nFileBytes = info.st_size;
    return true;
}

void CWarcArchive::AddInfo()
{
    const std::string fields =
        "software: Trawlex/" TRAWLEX_VERSION "\r\n"
        "format: WARC File Format 1.1\r\n"
        "conformsTo: http://iipc.github.io/warc-specifications/specifications/warc-format/warc-1.1/\r\n" +
        m_options.strInfo;
    CWarcHead head("warcinfo", m_ids.Next(), WarcDate(std::chrono::system_clock::now()));
    head.Add("WARC-Filename", FileName(m_nFile))
        .Add("WARC-Block-Digest", CSha1::LabelOf(fields))
        .Add("Content-Type", "application/warc-fields");
    // The member only goes into m_out; a following Flush or write puts it in the file.
    CompressRecord(*m_compressors.front(), m_out, head.Text(static_cast<int64_t>(fields.size())), fields, nullptr);
}

bool CWarcArchive::CutBack(int64_t nWhole, const std::string& what, int nError)
{
    // The file keeps only whole records.
    Fail(what, nError);
    // Truncating to the size before the failed write removes a partly written member, and m_out is
    // dropped with it.
    if (ftruncate(m_fd, nWhole) != 0)
        Fail(FileName(m_nFile), errno);
    m_nFileBytes = nWhole;
    m_out.clear();
    return false;
}

bool CWarcArchive::Flush()
{
    if (int error = WriteAll(m_fd, m_out))
        return CutBack(m_nFileBytes, FileName(m_nFile), error);
    m_nFileBytes += static_cast<int64_t>(m_out.size());
    m_out.clear();
    return true;
}

bool CWarcArchive::WriteStreamed(const std::string& head, std::string_view block, const CSpillBuffer& rest,
                                 int64_t& nOffset, int64_t& nLength)
{
    // Flushing m_out first makes the file size the streamed member's offset.
    if (!Flush())
        return false;
    nOffset = m_nFileBytes;
    CGzipMembers& gzip = *m_compressors.front();
    gzip.Begin(m_out);
    gzip.Add(head);
    gzip.Add(block);
    int nWriteError = 0;
    const int nReadError = rest.Replay([&](std::string_view bytes) {
        gzip.Add(bytes);
        // Compressed output is written whenever m_out reaches kStreamedWrite, so memory stays
        // bounded however large the spilled body is; a non-zero write error stops the replay.
        if (m_out.size() < kStreamedWrite)
            return 0;
        nWriteError = WriteAll(m_fd, m_out);
        m_nFileBytes += static_cast<int64_t>(m_out.size());
        m_out.clear();
        return nWriteError;
    });
    if (nWriteError != 0)
        return CutBack(nOffset, FileName(m_nFile), nWriteError);
    if (nReadError != 0)
        return CutBack(nOffset, "temporary file", nReadError);
    gzip.Add(kRecordEnd);
    gzip.End();
    // Length counts every compressed byte of the member, including those already written inside
    // the loop.
    nLength = gzip.Length();
    if (int error = WriteAll(m_fd, m_out))
        return CutBack(nOffset, FileName(m_nFile), error);
    m_nFileBytes += static_cast<int64_t>(m_out.size());
    m_out.clear();
    return true;
}

std::unique_ptr<CWireTap> CWarcArchive::Tap()
{
    return std::make_unique<CWarcTap>(*this);
}

void CWarcArchive::Write(std::unique_ptr<CWarcExchange> exchange)
{
    if (m_bFailed.load(std::memory_order_relaxed))
        return;
    CPending pending;
    // Only bytes held in memory count toward the queue limit; a spilled body's file bytes do not.
    pending.nBytes = exchange->strRequest.size() + exchange->strAnswerHead.size() + exchange->body.MemoryBytes();
    pending.exchange = std::move(exchange);
    std::unique_lock<std::mutex> lock(m_mutex);
    // An exchange is always accepted into an empty queue, however large. With 10 MiB queued, a 7
    // MiB exchange waits until the writer has freed enough.
    if (m_nQueuedBytes > 0 && m_nQueuedBytes + pending.nBytes > kMaxQueuedBytes) {
        // The writer is woken first, since it may be napping with fewer than kWakeAfter exchanges
        // waiting.
        m_wake.notify_one();
        m_room.wait(lock, [&] { return m_nQueuedBytes == 0 || m_nQueuedBytes + pending.nBytes <= kMaxQueuedBytes; });
    }
    m_nQueuedBytes += pending.nBytes;
    m_queue.push_back(std::move(pending));
    if (m_queue.size() == kWakeAfter)
        m_wake.notify_one();
}

void CWarcArchive::Prepare(CPending& pending)
{
    pending.strRequestId = m_ids.Next();
    pending.strResponseId = m_ids.Next();
    pending.strRequestDate = WarcDate(pending.exchange->sent);
    pending.strResponseDate = WarcDate(pending.exchange->answered);
}

// The records' heads, with the digests of their blocks: the request's, the answer's head
// and body as received, and its payload (the body without its chunked framing).
void CWarcArchive::MakeHeads(CPending& pending)
{
    const CWarcExchange& x = *pending.exchange;
    static const std::string kEmptyDigest = CSha1::LabelOf("");
    pending.strRequestHead = CWarcHead("request", pending.strRequestId, pending.strRequestDate)
                                 .Add("WARC-Target-URI", x.strUrl)
                                 .Add("WARC-Concurrent-To", pending.strResponseId)
                                 .Add("WARC-Block-Digest", CSha1::LabelOf(x.strRequest))
                                 .Add("WARC-Payload-Digest", kEmptyDigest)
                                 .Add("Content-Type", "application/http;msgtype=request")
                                 .Text(static_cast<int64_t>(x.strRequest.size()));
    CSha1 block, payload;
    block.Add(x.strAnswerHead);
    // Both digests are fed during a single replay of the body, so a spilled body is read only once
    // here.
    CBodyFraming framing(x.answer);
    // A read error of the temporary file fails the record when it is written.
    static_cast<void>(x.body.Replay([&](std::string_view bytes) {
        block.Add(bytes);
        framing.Take(bytes, [&payload](std::string_view part) { payload.Add(part); });
        return 0;
    }));
    pending.strPayloadDigest = payload.Label();
    CWarcHead response("response", pending.strResponseId, pending.strResponseDate);
    response.Add("WARC-Target-URI", x.strUrl)
        .Add("WARC-Concurrent-To", pending.strRequestId)
        .Add("WARC-Block-Digest", block.Label())
        .Add("WARC-Payload-Digest", pending.strPayloadDigest);
    if (!x.bWhole)
        response.Add("WARC-Truncated", "unspecified");
    response.Add("Content-Type", "application/http;msgtype=response");
    // The response block is the answer head followed by the whole body, so its length is their
    // sum.
    pending.strResponseHead = response.Text(static_cast<int64_t>(x.strAnswerHead.size()) + x.body.Size());
}

void CWarcArchive::Compress(std::deque<CPending>& batch)
{
    // Each compressor takes every nStep-th pair starting at nFirst, so the threads touch separate
    // entries; MakeHeads is static and reads no archive state.
    auto compress = [&batch](CGzipMembers& gzip, size_t nFirst, size_t nStep) {
        for (size_t i = nFirst; i < batch.size(); i += nStep) {
            CPending& p = batch[i];
            const CWarcExchange& x = *p.exchange;
            MakeHeads(p);
            CompressRecord(gzip, p.requestMember, p.strRequestHead, x.strRequest, nullptr);
            // A spilled body is not compressed here; WritePair streams it later on the writer
            // thread.
            if (!x.body.Spilled())
                CompressRecord(gzip, p.responseMember, p.strResponseHead, x.strAnswerHead, &x.body);
        }
    };
    const size_t nPerCompressor = std::max<size_t>(1, m_options.nPairsPerCompressor);
    // For example, 200 pairs at 64 per compressor give 3 compressors and 40 pairs give 1, never
    // more than were made.
    const size_t nCompressors = std::clamp<size_t>(batch.size() / nPerCompressor, 1, m_compressors.size());
    std::vector<std::thread> helpers;
    for (size_t i = 1; i < nCompressors; ++i)
        helpers.emplace_back([&, i] { compress(*m_compressors[i], i, nCompressors); });
    // The writer thread does the first share itself, then waits for the helpers.
    compress(*m_compressors.front(), 0, nCompressors);
    for (std::thread& helper : helpers)
        helper.join();
}

void CWarcArchive::WritePair(CPending& pending)
{
    const CWarcExchange& x = *pending.exchange;
    // A body that could not be kept fails the archive before anything of the pair is written.
    if (x.nBodyError != 0) {
        Fail("temporary file", x.nBodyError);
        return;
    }
    if (m_bFailed.load(std::memory_order_relaxed))
        return;
    // A request and its answer stay in one file.
    if (Position() >= m_options.nRollOverBytes) {
        if (!Flush() || !OpenFile(m_nFile + 1))
            return;
        AddInfo();
    }
    m_out += pending.requestMember;
    // Position after the request member is where the response member starts, which is the offset
    // the index records.
    int64_t nOffset = Position(), nLength = 0;
    if (x.body.Spilled()) {
        if (!WriteStreamed(pending.strResponseHead, x.strAnswerHead, x.body, nOffset, nLength))
            return;
    } else {
        m_out += pending.responseMember;
        nLength = static_cast<int64_t>(pending.responseMember.size());
    }
    // Cut answers are written with WARC-Truncated but are left out of the index.
    if (!x.bWhole)
        return;
    const CIndexEntry entry{x.strUrl,
                            pending.strResponseDate,
                            x.answer.nStatus,
                            x.answer.strContentType,
                            pending.strPayloadDigest,
                            nOffset,
                            nLength,
                            FileName(m_nFile)};
    if (int error = m_index.Add(entry))
        Fail("index", error);
}

bool CWarcArchive::Close()
{
    EndThread();
    if (m_fd >= 0 && close(m_fd) != 0)
        Fail(FileName(m_nFile), errno);
    m_fd = -1;
    // An archive not written whole gets no index: a continued capture makes it again.
    if (!m_bFailed.load(std::memory_order_relaxed)) {
        // The index is written only when nothing has failed; Close returns false on any recorded
        // error.
        if (int error = m_index.WriteSorted(m_options.strBase + ".cdxj"))
            Fail(BaseName(m_options.strBase) + ".cdxj", error);
    }
    return m_strError.empty();
}
