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
// in it stay part of the page. The outcome is not examined.
void OpenInBrowser(const std::string& strPage);

// Replaces the start of a program by a test's recorder (an empty one restores it).
using ProgramStarter = std::function<void(const QString& program, const QStringList& arguments)>;
void SetProgramStarter(ProgramStarter starter);
