/*
 * Opens a page in the browser by running the launcher's command with the page as its one argument.
 * A test's starter, when one is set, takes the place of the process; otherwise an unparented
 * QProcess runs and deletes itself. A failed start, a crash or a non-zero exit each lead to one
 * warning that names the page.
 */
#include "BrowserLauncher.h"

#include <QProcess>

#include "MessageBox.h"

namespace {

ProgramStarter& Starter()
{
    // A function-local static, so the starter exists on first use, whichever caller comes first.
    static ProgramStarter starter;
    return starter;
}

void SayNoBrowser(const std::string& strPage)
{
    ShowMessage(QMessageBox::Warning, "Trawlex",
                QString("No browser could be started to show\n%1\nOpen it in a browser yourself.")
                    .arg(QString::fromStdString(strPage)));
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
    // No command means nothing is run and no message is shown.
    if (!launcher.GetBrowserPath(strCommand) || strCommand.empty())
        return;
    const QString program = QString::fromStdString(strCommand);
    const QStringList arguments{QString::fromStdString(strPage)};
    // A test's starter answers at once: false gives the same warning the process would.
    if (Starter()) {
        if (!Starter()(program, arguments))
            SayNoBrowser(strPage);
        return;
    }
    // The command ends once it has handed the page over (xdg-open answers 3 or 4 when it
    // finds no browser). It belongs to no window: closing one does not end a browser.
    auto* process = new QProcess;
    // The command writes to this program's own output, and its input reads end of file at once.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, strPage](int nExitCode, QProcess::ExitStatus status) {
                         // Deleted later, because the process is still sending this signal.
                         process->deleteLater();
                         if (status != QProcess::NormalExit || nExitCode != 0)
                             SayNoBrowser(strPage);
                     });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, strPage](QProcess::ProcessError error) {
        // Other errors, a crash among them, still end in finished, which gives the warning; a
        // failed start never reaches finished.
        if (error != QProcess::FailedToStart)
            return;
        process->deleteLater();
        SayNoBrowser(strPage);
    });
    process->start(program, arguments);
}

void SetProgramStarter(ProgramStarter starter)
{
    Starter() = std::move(starter);
}
