/*
 * Starts a browser process with a DevTools pipe and holds it as usable only once it answers
 * Browser.getVersion. On destruction it asks the browser to close before ending the process. Gone
 * explains why it became unusable from the pipe's close, the process's exit and the last line of
 * its standard error. BrowserProgram and CheckBrowser build on CBrowser to choose and probe the
 * program.
 */
#include "Browser.h"

#include <cstdlib>

#include "RenderError.h"

namespace {

using Clock = std::chrono::steady_clock;

// The first message's number; the renderer numbers its own from 1.
constexpr int kVersionId = 0;

}  // namespace

CBrowser::CBrowser(const std::string& strProgram)
    : m_process(strProgram), m_pipe(m_process.ToBrowser(), m_process.FromBrowser())
{
    m_pipe.Send({{"id", kVersionId}, {"method", "Browser.getVersion"}});
    const auto deadline = Clock::now() + kStartBound;
    // Waits until the deadline or until Gone reports the pipe closed or the process ended;
    // messages with other ids are taken and dropped.
    while (Clock::now() < deadline && Gone().empty()) {
        m_pipe.Wait(deadline);
        for (const nlohmann::json& message : m_pipe.Take())
            if (message.value("id", -1) == kVersionId)
                return;
    }
    const std::string gone = Gone();
    throw BrowserUnusable(strProgram, gone.empty() ? "did not answer within " + std::to_string(kStartBound.count()) +
                                                         " s"
                                                   : "did not start: " + gone);
}

CBrowser::~CBrowser()
{
    m_pipe.Send({{"id", kVersionId}, {"method", "Browser.close"}});
    // Only a browser still running is given kCloseGrace; one already gone is ended at once.
    if (Gone().empty())
        m_process.WaitForEnd(kCloseGrace);
    m_pipe.Stop();
    m_process.End();
}

std::string CBrowser::Gone() const
{
    // The pipe closes a moment before the process can be seen to have ended: its end
    // says more.
    const std::string closed = m_pipe.Closed();
    if (!closed.empty())
        m_process.WaitForEnd(kExitBound);
    std::string reason = m_process.Ended();
    if (reason.empty())
        reason = closed;
    if (reason.empty())
        return "";
    const std::string tail = m_process.ErrorTail();
    const size_t nLastLine = tail.rfind('\n');
    // Only the last line of the error tail is appended, in parentheses after the reason, such as
    // "exit status 1 (last line)".
    return tail.empty() ? reason : reason + " (" + tail.substr(nLastLine == std::string::npos ? 0 : nLastLine + 1) + ")";
}

std::string BrowserProgram()
{
    const char* named = std::getenv("TRAWLEX_BROWSER");
    // An empty TRAWLEX_BROWSER counts as unset.
    return named && *named ? named : kDefaultBrowser;
}

std::string CheckBrowser(const std::string& strProgram)
{
    try {
        CBrowser browser(strProgram);
        return "";
    } catch (const CRenderError& e) {
        return e.what();
    }
}
