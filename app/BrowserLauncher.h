#pragma once
#include <QString>
#include <QStringList>

#include <functional>
#include <string>

// Supplies the command that opens a page or an address in the user's browser.
class CBrowserLauncher {
public:
    virtual ~CBrowserLauncher() = default;
    // Sets strCommand to "xdg-open"; true.
    bool GetBrowserPath(std::string& strCommand);
};

// Opens the page (a file path or a web address) with the browser command, the page
// handed over as one argument and no shell between, so blanks and shell characters
// in it stay part of the page. When no browser can be started for it (the command is
// missing or fails), a message says so and names the page, so that the user can open
// it some other way; that message may come once the command has ended.
void OpenInBrowser(const std::string& strPage);

// Replaces the start of a program by a test's recorder (an empty one restores it);
// the recorder gives whether the program started and did its work.
using ProgramStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
void SetProgramStarter(ProgramStarter starter);
