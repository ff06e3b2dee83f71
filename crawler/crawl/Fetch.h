#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "CrawlView.h"
#include "Destination.h"
#include "FileTypes.h"
#include "Transfers.h"

// What a body is kept for.
enum class BodyKind : uint8_t {
    File,   // saved as it came: streamed to a temporary file in the destination
    Html,   // a page: kept in memory to be scanned
    Css,    // a style sheet: kept in memory to be scanned
};

// The fetch of one task, shown in its grid row: "...." and the size read so far while
// the body comes (in blocks of kBlock bytes), "ok" at its end. The progress bar follows
// it while it is the task the crawl's progress task names: it climbs by 10 a block,
// starts again at 10 after 100, and ends at 100.
//
// A body longer than the read limit is not kept (TooLarge). Pages and style sheets are
// kept in memory up to kMaxScannedBytes, other files up to kMaxHeldBytes; beyond that,
// the body goes to a temporary file as it comes (and a page is saved unscanned).
class CFetch : public CTransferSink {
public:
    enum class Outcome { Running, Fetched, NotModified, Redirected, Unresolved, TooLarge, Failed, WriteFailed, Stopped };

    // What the crawl planned for the task: its grid row, the largest body it takes, the
    // last name of its address, its local name, whether that name was generated, and the
    // table of file types.
    struct CPlanned {
        uint32_t nTask = 0;
        int nRow = 0;
        int64_t nReadLimit = 0;
        std::string strAddressName;
        std::string strName;
        bool bGenerated = false;
        const CFileTypes& types;
    };
    // nProgressTask: the task the progress bar follows, as the crawl moves it on.
    CFetch(CCrawlView& view, CDestination& destination, const uint32_t& nProgressTask, CPlanned planned);

    bool OnAnswer(const CHttpAnswer& answer) override;
    bool OnBody(std::string_view data) override;
    void OnRetry() override;
    void OnEnd(const CTransferEnd& end) override;

    Outcome outcome = Outcome::Running;  // may be known before the transfer ends
    bool bEnded = false;                 // the transfer is over: the fetch may go
    CHttpAnswer answer;
    BodyKind kind = BodyKind::File;
    std::string strContent;               // the body, unless it went to pFile
    std::unique_ptr<CPartialFile> pFile;  // a body too large to hold
    int nWriteError = 0;              // WriteFailed: the errno of the temporary file
    std::string strReason;            // Failed: why
    int64_t nTotal = 0;               // bytes of the body kept

    static constexpr int64_t kMaxScannedBytes = int64_t{64} << 20;
    static constexpr int64_t kMaxHeldBytes = int64_t{256} << 10;
    static constexpr int64_t kBlock = 1023;

private:
    void ShowProgress();
    void SetProgress(int nValue);
    void ShowBlock(int64_t nShown);
    bool Take(std::string_view data);

    CCrawlView& m_view;
    CDestination& m_destination;
    const uint32_t& m_nProgressTask;
    const CPlanned m_planned;
    int64_t m_nShown = 0;  // bytes shown in the size column (whole blocks)
    int m_nProgress = 10;
};
