#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Address.h"
#include "FileSaver.h"
#include "FileTypes.h"
#include "Transfers.h"

class CCrawlState;

// What a body is kept for.
enum class BodyKind : uint8_t {
    File,   // saved as it came: streamed to a temporary file in the destination
    Html,   // a page: kept in memory to be scanned
    Css,    // a style sheet: kept in memory to be scanned
};

// The fetch of one task, shown in its grid row: server, local name and "Connection" when
// it starts, "...." and the size read so far while the body comes (in blocks of
// g_nReadBlock - 1 bytes), "ok" at its end. The progress bar follows it while it is
// the task state.nProgressTask names: it climbs by 10 a block, starts again at 10 after
// 100, and ends at 100.
//
// A body longer than the read limit is not kept (TooLarge). Pages and style sheets are
// kept in memory up to kMaxScannedBytes, other files up to kMaxHeldBytes; beyond that,
// the body goes to a temporary file as it comes (and a page is saved unscanned).
class CFetch : public CTransferSink {
public:
    enum class Outcome { Running, Fetched, Unresolved, TooLarge, Failed, WriteFailed, Stopped };

    // What the crawl planned for the task: its local name, whether that name was
    // generated, and the table of file types.
    struct CPlanned {
        std::string strName;
        bool bGenerated = false;
        const CFileTypes& types;
    };
    CFetch(CCrawlState& state, uint32_t nTask, int nRow, int64_t nReadLimit, CPlanned planned);

    bool OnAnswer(const CHttpAnswer& answer) override;
    bool OnBody(std::string_view data) override;
    void OnRetry() override;
    void OnEnd(const CTransferEnd& end) override;

    Outcome outcome = Outcome::Running;
    CHttpAnswer answer;
    std::optional<CAddress> finalAddress;  // where the answer came from, when it parses
    BodyKind kind = BodyKind::File;
    std::string strContent;               // the body, unless it went to pFile
    std::unique_ptr<CPartialFile> pFile;  // a body too large to hold
    int nWriteError = 0;              // WriteFailed: the errno of the temporary file
    std::string strReason;            // Failed: why
    int64_t nTotal = 0;               // bytes of the body kept

    static constexpr int64_t kMaxScannedBytes = int64_t{64} << 20;
    static constexpr int64_t kMaxHeldBytes = int64_t{256} << 10;

private:
    void ShowProgress();
    void SetProgress(int nValue);
    void ShowBlock(int64_t nShown);
    bool Take(std::string_view data);

    CCrawlState& m_state;
    const uint32_t m_nTask;
    const int m_nRow;
    const int64_t m_nReadLimit;
    const CPlanned m_planned;
    int64_t m_nShown = 0;  // bytes shown in the size column (whole blocks)
    int m_nProgress = 10;
};
