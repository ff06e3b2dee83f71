#include "BrowserLauncher.h"

#include <QProcess>

namespace {
ProgramStarter& Starter()
{
    static ProgramStarter starter;
    return starter;
}
}  // namespace

bool CBrowserLauncher::GetBrowserPath(std::string& strCommand)
{
    strCommand = "xdg-open";
    return true;
}

void OpenInBrowser(const std::string& strPage)
{
    CBrowserLauncher launcher;
    std::string strCommand;
    if (!launcher.GetBrowserPath(strCommand) || strCommand.empty())
        return;
    const QString program = QString::fromStdString(strCommand);
    const QStringList arguments{QString::fromStdString(strPage)};
    if (Starter())
        Starter()(program, arguments);
    else
        QProcess::startDetached(program, arguments);
}

void SetProgramStarter(ProgramStarter starter)
{
    Starter() = std::move(starter);
}
