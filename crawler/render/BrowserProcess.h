#pragma once
#include <sys/types.h>

#include <chrono>
#include <string>

// One headless browser process that speaks the DevTools protocol over a pair of pipes:
// its file descriptor 3 reads what we write to ToBrowser(), its descriptor 4 writes what
// we read from FromBrowser() (both our ends non-blocking). It is started from an argument
// list, without a shell, in a process group of its own (a Ctrl-C meant for the capture
// does not reach it), with a fresh profile in a temporary folder and its standard error
// kept in a file of that folder. No port is opened.
//
// The destructor ends it whatever happened: the whole process group is killed, the
// browser reaped and the folder removed.
class CBrowserProcess {
public:
    // Throws CRenderError when the program is not there or cannot be started.
    explicit CBrowserProcess(const std::string& strProgram);
    ~CBrowserProcess();
    CBrowserProcess(const CBrowserProcess&) = delete;
    CBrowserProcess& operator=(const CBrowserProcess&) = delete;

    int ToBrowser() const { return m_nToBrowser; }
    int FromBrowser() const { return m_nFromBrowser; }
    pid_t Pid() const { return m_pid; }
    const std::string& Folder() const { return m_strFolder; }

    // How the process ended ("exit status 1", "killed by signal 9"), or empty while it runs.
    // Does not reap it, so that its process group stays its own until End.
    std::string Ended() const;
    // Waits at most `grace` for the browser to end by itself, once asked to close.
    void WaitForEnd(std::chrono::milliseconds grace) const;
    // Kills its process group, reaps it, closes our ends and removes the folder. Once;
    // later calls do nothing.
    void End();
    // The last lines the browser wrote on its standard error, at most about 2000 bytes.
    std::string ErrorTail() const;

private:
    std::string m_strFolder;
    pid_t m_pid = -1;
    int m_nToBrowser = -1;
    int m_nFromBrowser = -1;
};
