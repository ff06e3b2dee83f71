#include "WarcArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Sha1.h"
#include "WarcScan.h"
#include "WarcTap.h"

namespace {

constexpr std::string_view kExtension = ".warc.gz";
constexpr std::string_view kRecordEnd = "\r\n\r\n";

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
    return stat(path.c_str(), &info) == 0;
}

}  // namespace

std::string ArchiveBase(std::string_view destination, std::string_view name)
{
    if (name.ends_with(kExtension))
        name.remove_suffix(kExtension.size());
    if (name.find('/') != std::string_view::npos)
        return std::string(name);
    std::filesystem::path dest(destination);
    while (dest.has_relative_path() && dest.filename().empty())
        dest = dest.parent_path();  // "docs/" is "docs"
    const std::string own = dest.filename().string();
    return (dest / (name.empty() ? (own.empty() ? "archive" : own) : std::string(name))).string();
}

CWarcArchive::CWarcArchive(Options options)
    : m_options(std::move(options)),
      m_strFolder(FolderOf(m_options.strBase)),
      m_index(m_strFolder),
      m_gzip(m_options.nGzipLevel)
{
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
    if (!archive->Continue() || !archive->OpenFile(archive->m_nFile) || !archive->WriteInfo()) {
        strError = archive->m_strError;
        return nullptr;
    }
    archive->m_thread = std::thread([raw = archive.get()] { raw->Work(); });
    return archive;
}

void CWarcArchive::EndThread()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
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
            if (m_queue.empty() && !m_bEnd)
                m_wake.wait_for(lock, kWriterNap, [this] { return m_bEnd || m_queue.size() >= kWakeAfter; });
            if (m_queue.empty() && m_bEnd)
                return;
            batch.swap(m_queue);
        }
        // The whole batch at once: the transfers' thread seldom waits for the lock.
        size_t nBytes = 0;
        for (CPending& pending : batch) {
            if (!m_bFailed.load(std::memory_order_relaxed))
                WritePair(pending);
            nBytes += pending.nBytes;
        }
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
        std::snprintf(number, sizeof number, "-%05d", nFile);
        name += number;
    }
    return name + std::string(kExtension);
}

void CWarcArchive::Fail(const std::string& what, int nError)
{
    if (m_strError.empty())
        m_strError = what + ": " + std::strerror(nError);
    m_bFailed.store(true, std::memory_order_relaxed);
}

// Indexes the files already there and cuts a record cut short; the last one is the
// file to go on with.
bool CWarcArchive::Continue()
{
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
    m_fd = open((m_strFolder + "/" + name).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    struct stat info{};
    if (m_fd < 0 || fstat(m_fd, &info) != 0) {
        Fail(name, errno);
        return false;
    }
    m_nFileBytes = info.st_size;
    return true;
}

bool CWarcArchive::WriteInfo()
{
    const std::string fields = "software: Trawlex/" TRAWLEX_VERSION "\r\n"
                               "format: WARC File Format 1.1\r\n"
                               "conformsTo: http://iipc.github.io/warc-specifications/specifications/warc-format/warc-1.1/\r\n" +
                               m_options.strInfo;
    CWarcHead head("warcinfo", m_ids.Next(), WarcDate(std::chrono::system_clock::now()));
    head.Add("WARC-Filename", FileName(m_nFile))
        .Add("WARC-Block-Digest", CSha1::LabelOf(fields))
        .Add("Content-Type", "application/warc-fields");
    int64_t nLength = 0;
    return WriteRecord(head.Text(static_cast<int64_t>(fields.size())), fields, nullptr, nLength);
}

bool CWarcArchive::WriteRecord(const std::string& head, std::string_view block, const CSpillBuffer* rest,
                               int64_t& nLength)
{
    m_gzip.Begin(m_fd);
    int error = m_gzip.Add(head);
    if (error == 0)
        error = m_gzip.Add(block);
    if (error == 0 && rest)
        error = rest->Replay([this](std::string_view bytes) { return m_gzip.Add(bytes); });
    if (error == 0)
        error = m_gzip.Add(kRecordEnd);
    if (error == 0)
        error = m_gzip.End();
    if (error != 0) {
        // The file keeps only whole records.
        Fail(FileName(m_nFile), error);
        if (ftruncate(m_fd, m_nFileBytes) != 0)
            Fail(FileName(m_nFile), errno);
        return false;
    }
    nLength = m_gzip.Written();
    m_nFileBytes += nLength;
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
    pending.nBytes = exchange->strRequest.size() + exchange->strAnswerHead.size() + exchange->body.MemoryBytes();
    pending.exchange = std::move(exchange);
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_nQueuedBytes > 0 && m_nQueuedBytes + pending.nBytes > kMaxQueuedBytes) {
        m_wake.notify_one();
        m_room.wait(lock, [&] { return m_nQueuedBytes == 0 || m_nQueuedBytes + pending.nBytes <= kMaxQueuedBytes; });
    }
    m_nQueuedBytes += pending.nBytes;
    m_queue.push_back(std::move(pending));
    if (m_queue.size() == kWakeAfter)
        m_wake.notify_one();
}

void CWarcArchive::WritePair(CPending& pending)
{
    const CWarcExchange& x = *pending.exchange;
    if (x.nBodyError != 0) {
        Fail("temporary file", x.nBodyError);
        return;
    }
    // A request and its answer stay in one file.
    if (m_nFileBytes >= m_options.nRollOverBytes && !(OpenFile(m_nFile + 1) && WriteInfo()))
        return;
    const std::string requestId = m_ids.Next(), responseId = m_ids.Next();
    static const std::string kEmptyDigest = CSha1::LabelOf("");
    const std::string request = CWarcHead("request", requestId, WarcDate(x.sent))
                                    .Add("WARC-Target-URI", x.strUrl)
                                    .Add("WARC-Concurrent-To", responseId)
                                    .Add("WARC-Block-Digest", CSha1::LabelOf(x.strRequest))
                                    .Add("WARC-Payload-Digest", kEmptyDigest)
                                    .Add("Content-Type", "application/http;msgtype=request")
                                    .Text(static_cast<int64_t>(x.strRequest.size()));
    int64_t nLength = 0;
    if (!WriteRecord(request, x.strRequest, nullptr, nLength))
        return;

    const std::string date = WarcDate(x.answered);
    CWarcHead response("response", responseId, date);
    response.Add("WARC-Target-URI", x.strUrl)
        .Add("WARC-Concurrent-To", requestId)
        .Add("WARC-Block-Digest", x.strBlockDigest)
        .Add("WARC-Payload-Digest", x.strPayloadDigest);
    if (!x.bWhole)
        response.Add("WARC-Truncated", "unspecified");
    response.Add("Content-Type", "application/http;msgtype=response");
    const int64_t nOffset = m_nFileBytes;
    const int64_t nBlock = static_cast<int64_t>(x.strAnswerHead.size()) + x.body.Size();
    if (!WriteRecord(response.Text(nBlock), x.strAnswerHead, &x.body, nLength) || !x.bWhole)
        return;
    const CIndexEntry entry{x.strUrl,           date,    x.answer.nStatus, x.answer.strContentType,
                            x.strPayloadDigest, nOffset, nLength,          FileName(m_nFile)};
    if (int error = m_index.Add(entry))
        Fail("index", error);
}

bool CWarcArchive::Close()
{
    EndThread();
    if (m_fd >= 0 && close(m_fd) != 0)
        Fail(FileName(m_nFile), errno);
    m_fd = -1;
    if (int error = m_index.WriteSorted(m_options.strBase + ".cdxj"))
        Fail(BaseName(m_options.strBase) + ".cdxj", error);
    return m_strError.empty();
}
