#pragma once
#include <chrono>
#include <string>

#include "BrowserProcess.h"
#include "DevToolsPipe.h"

// A headless browser started for a capture and known to answer: the constructor waits
// (at most kStartBound) for its answer to a first message over the pipe. The destructor
// asks it to close, gives it kCloseGrace to do so, then ends it (see CBrowserProcess).
class CBrowser {
public:
    static constexpr std::chrono::seconds kStartBound{30};
    static constexpr std::chrono::seconds kCloseGrace{5};
    // How long a browser whose connection closed is given to show how it ended.
    static constexpr std::chrono::seconds kExitBound{1};

    // Throws CRenderError, naming the package, when the browser is missing, cannot start,
    // ends or does not answer in time.
    explicit CBrowser(const std::string& strProgram);
    ~CBrowser();
    CBrowser(const CBrowser&) = delete;
    CBrowser& operator=(const CBrowser&) = delete;

    CDevToolsPipe& Pipe() { return m_pipe; }
    const CBrowserProcess& Process() const { return m_process; }
    // Why the browser can no longer be used (the connection or the process ended, with
    // what it last wrote on its standard error); empty while it can.
    std::string Gone() const;

private:
    CBrowserProcess m_process;
    CDevToolsPipe m_pipe;
};

// Empty when the browser at strProgram starts and answers; otherwise the message of the
// refusal. Starts it and ends it.
[[nodiscard]] std::string CheckBrowser(const std::string& strProgram);

inline constexpr const char* kDefaultBrowser = "/usr/bin/chromium";
// The browser the capture runs: the program TRAWLEX_BROWSER names, else kDefaultBrowser.
std::string BrowserProgram();
