/*
 * Runs the Open or Save as dialog of project files, or a test's answerer in its place when one is
 * set, and hands back the chosen file's full path and its file name.
 */
#include "ProjectFileDialog.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {
ProjectFileAnswerer& Answerer()
{
    static ProjectFileAnswerer answerer;
    return answerer;
}
}  // namespace

bool RunProjectFileDialog(ProjectDialogKind kind, const std::string& strFolder, ProjectFileChoice& choice)
{
    if (Answerer())
        return Answerer()(kind, strFolder, choice);
    QFileDialog dialog(nullptr, QString(), QString::fromStdString(strFolder), "Trawlex projects (*.www)");
    if (kind == ProjectDialogKind::SaveAs) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Choosing an existing file replaces it without a question.
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        // Only a file that already exists can be chosen to open.
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // Cancelling, or accepting with no file, leaves the choice untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString path = dialog.selectedFiles().front();
    choice.strPath = path.toStdString();
    // The name is the path's last part: "/home/u/site.www" gives "site.www".
    choice.strName = QFileInfo(path).fileName().toStdString();
    return true;
}

void SetProjectFileAnswerer(ProjectFileAnswerer answerer)
{
    Answerer() = std::move(answerer);
}
