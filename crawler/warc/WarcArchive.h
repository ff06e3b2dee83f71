#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "CdxjIndex.h"
#include "GzipMembers.h"
#include "HttpHead.h"
#include "SpillBuffer.h"
#include "TransferObserver.h"
#include "WarcHead.h"

// One request and its answer, as a tap of the transfers assembled them.
struct CWarcExchange {
    explicit CWarcExchange(const std::string& folder, size_t nMemoryLimit) : body(folder, nMemoryLimit) {}

    std::string strUrl;
    std::string strRequest;  // the request head, as sent
    std::chrono::system_clock::time_point sent, answered;
    std::string strAnswerHead;  // the final answer's head, as received
    CHttpHead answer;
    CSpillBuffer body;  // the answer's body, as received
    int nBodyError = 0; // the errno of a body that could not be kept
    bool bWhole = false;  // the answer was read to its end
};

// A web archive (WARC/1.1) written beside the copy from the same transfers: give it to
// CTransfers::Observe. For every request the transfers make and every answer they get
// (redirects, errors and robots.txt included) it writes a "request" record (the head as
// sent) and a "response" record (the status line, the headers and the body as the
// server sent them: chunked framing and content coding kept), linked by
// WARC-Concurrent-To, each with its SHA-1 block and payload digests. An answer that
// was cut (a stop, a limit, a failure) is marked WARC-Truncated. A request that got no
// answer head is not written.
//
// The files: NAME.warc.gz, then, once a file has reached the roll-over size,
// NAME-00001.warc.gz, NAME-00002.warc.gz... each beginning with a "warcinfo" record;
// every record is one gzip member, appended whole. Close writes NAME.cdxj, the index of
// the whole responses of every file of the archive, sorted.
//
// The records are digested, compressed and written on a thread of the archive's own, so
// that the transfers go on meanwhile; at most kMaxQueuedBytes wait for it. It takes the
// waiting exchanges in batches and digests and compresses a large batch on up to
// kCompressors threads (each record is its own gzip member: zlib's cost for each, mostly
// its Huffman trees, is what the archive costs), then writes it in order. Memory does not grow with the site: a
// body beyond kHeldBodyBytes waits for its record in a nameless temporary file, and the
// index lines in another until Close.
class CWarcArchive : public CTransferObserver {
public:
    struct Options {
        std::string strBase;  // NAME with its folder
        std::string strInfo;  // the capture's warcinfo fields: "name: value" lines, each ending in CR LF
        int64_t nRollOverBytes = int64_t{1} << 30;
        int nGzipLevel = 6;
        // A batch is shared among compressors once it holds this many pairs for each.
        size_t nPairsPerCompressor = 64;
    };

    // Opens the archive for appending. Files of that name already there are continued:
    // each is scanned, a record cut short at its end is cut off, and the new records go
    // after those of the last file. Nothing when it cannot be opened (strError says why).
    static std::unique_ptr<CWarcArchive> Open(Options options, std::string& strError);
    ~CWarcArchive() override;  // the records handed over are written; no index

    std::unique_ptr<CWireTap> Tap() override;

    // Hands the exchange's two records over to be written (called by the taps, on the
    // transfers' thread).
    void Write(std::unique_ptr<CWarcExchange> exchange);
    // Writes what is handed over, then the index, and closes the file. False when the
    // archive or its index could not be written whole: Error() says why.
    [[nodiscard]] bool Close();
    // After Close: the first failure ("NAME.warc.gz: No space left on device"); after
    // it, no more was written.
    const std::string& Error() const { return m_strError; }

    const std::string& Folder() const { return m_strFolder; }
    // The name of the file records go to now: "NAME.warc.gz", "NAME-00001.warc.gz"...
    std::string FileName(int nFile) const;

    static constexpr size_t kHeldBodyBytes = 256 * 1024;
    static constexpr size_t kMaxHeadBytes = 256 * 1024;
    static constexpr size_t kMaxQueuedBytes = size_t{16} << 20;
    // The writer is woken once this many exchanges wait (or at the latest after
    // kWriterNap): one wake for each exchange would cost the transfers' thread more than
    // the exchange itself.
    static constexpr size_t kWakeAfter = 64;
    static constexpr std::chrono::milliseconds kWriterNap{50};
    static constexpr size_t kCompressors = 4;

private:
    // An exchange waiting to be written, then its records.
    struct CPending {
        std::unique_ptr<CWarcExchange> exchange;
        size_t nBytes = 0;  // held in memory
        std::string strRequestId, strResponseId, strRequestDate, strResponseDate;
        std::string strPayloadDigest;
        std::string strRequestHead, strResponseHead;
        std::string requestMember, responseMember;  // compressed (the response unless its body is spilled)
    };

    explicit CWarcArchive(Options options);
    bool Continue();
    void Work();
    void Prepare(CPending& pending);
    void Compress(std::deque<CPending>& batch);
    static void MakeHeads(CPending& pending);
    void WritePair(CPending& pending);
    bool OpenFile(int nFile);
    void AddInfo();
    // Where the next member lands in the file.
    int64_t Position() const { return m_nFileBytes + static_cast<int64_t>(m_out.size()); }
    // Writes what m_out holds; on a failure the file is cut back to its whole records.
    bool Flush();
    // After a failure: the file cut back to nWhole bytes. False.
    bool CutBack(int64_t nWhole, const std::string& what, int nError);
    // Appends a record whose body waits in a temporary file, streamed: its member's
    // offset and length. False on a failure.
    bool WriteStreamed(const std::string& head, std::string_view block, const CSpillBuffer& rest, int64_t& nOffset,
                       int64_t& nLength);
    void Fail(const std::string& what, int nError);
    void EndThread();

    Options m_options;
    std::string m_strFolder;

    // The writer's (before its thread starts, and after it has ended, the caller's):
    std::string m_strError;
    CCdxjIndex m_index;
    std::vector<std::unique_ptr<CGzipMembers>> m_compressors;  // the writer's first
    CRecordIds m_ids;
    int m_nFile = 0;
    int m_fd = -1;
    int64_t m_nFileBytes = 0;  // written
    std::string m_out;         // compressed, to be written

    std::atomic<bool> m_bFailed{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;  // exchanges handed over, or the end
    std::condition_variable m_room;  // an exchange written
    std::deque<CPending> m_queue;
    size_t m_nQueuedBytes = 0;
    bool m_bEnd = false;
    std::thread m_thread;
};

// NAME's path without ".warc.gz": a name without a slash lies in the destination folder,
// an empty one is that folder's own name ("/home/me/docs": "/home/me/docs/docs").
std::string ArchiveBase(std::string_view destination, std::string_view name);
