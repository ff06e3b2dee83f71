// Capture projects: the address box and destination list kept in "_url.txt" and
// "_path.txt", and named copies of the working files under "data".
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <fstream>
#include <string_view>

#include "AppValues.h"
#include "DirTools.h"
#include "FetchSettings.h"
#include "MessageBox.h"
#include "ParamStore.h"
#include "ProgressBar.h"
#include "ProjectFileDialog.h"
#include "VeskDlg.h"

namespace {

constexpr size_t kMaxWindowText = 50000;
constexpr size_t kMaxLine = 999;
constexpr size_t kMaxProjectName = 500;
constexpr int kMaxPathEntries = 10;

// The working files a project keeps a copy of, in the order they are copied. A project
// saved before "_fetch.txt" existed has none: opening it leaves the working one as it is.
constexpr std::string_view kProjectFiles[] = {"_url.txt",    "_path.txt", "_param.txt",      "Mots.txt",
                                              "Program.txt", "_mime.txt", kFetchSettingsFile};

// The reference settings that New copies over the working ones.
constexpr std::pair<std::string_view, std::string_view> kReferenceFiles[] = {
    {"_Refmime.txt", "_mime.txt"},
    {"_RefMots.txt", "Mots.txt"},
    {"_Program.txt", "Program.txt"},
    {"_Refparam.txt", "_param.txt"},
    {kFetchSettingsReference, kFetchSettingsFile},
};

bool WriteAppFile(const char* szFile, const std::string& text)
{
    CParamStore store;
    return store.CreateEmpty(szFile, g_szAppDir) && store.Append(text, szFile, g_szAppDir);
}

std::string ProjectFolder(const std::string& strName)
{
    return JoinPath(JoinPath(g_szAppDir, "data"), strName);
}

// A project name names one folder right below "data", never "data" itself or a
// folder elsewhere: the name read from a project file is outside input.
bool IsSafeProjectName(const std::string& strName)
{
    return !strName.empty() && strName != "." && strName.find("..") == std::string::npos &&
           strName.find('/') == std::string::npos && strName.find('\0') == std::string::npos;
}

void SayNotSaved(const std::string& strProjectPath)
{
    ShowMessage(QMessageBox::Warning, "Project",
                QString("The project could not be saved as \"%1\".").arg(QString::fromStdString(strProjectPath)));
}

}  // namespace

void CVeskDlg::LoadTextIntoWindow(QPlainTextEdit* window, const char* szFile)
{
    std::string text;
    CParamStore().ReadText(szFile, g_szAppDir, text, kMaxWindowText);
    SetBoxText(window, FileTextToBox(text));
}

void CVeskDlg::LoadListIntoCombo(QComboBox* combo, const char* szFile)
{
    combo->clear();
    combo->setEditText(QString());
    std::string data;
    CParamStore().ReadText(szFile, g_szAppDir, data, kMaxWindowText);
    if (!data.empty()) {
        std::string line;
        for (char c : data) {
            if (c == '\n') {
                combo->addItem(QString::fromStdString(line));
                line.clear();
            } else if (c != '\r' && line.size() < kMaxLine) {
                line += c;
            }
        }
        combo->addItem(QString::fromStdString(line));
    }
    combo->setCurrentIndex(0);
}

void CVeskDlg::SaveWindowText(QPlainTextEdit* window, const char* szFile)
{
    WriteAppFile(szFile, BoxTextToFile(window->toPlainText()));
}

void CVeskDlg::SaveComboList(QComboBox* combo, const char* szFile)
{
    const QString current = combo->currentText();
    for (int i = 0; i < combo->count(); ++i) {
        if (combo->itemText(i).compare(current, Qt::CaseInsensitive) == 0) {
            combo->removeItem(i);
            break;
        }
    }
    combo->addItem(current);
    combo->setEditText(current);

    std::string output;
    const int nCount = combo->count();
    for (int i = nCount - 1; i >= std::max(nCount - kMaxPathEntries, 0); --i) {
        const std::string item = combo->itemText(i).toStdString().substr(0, kMaxLine);
        if (item.empty() || item[0] == ' ' || item[0] == '\r' || item[0] == '\n')
            continue;
        if (!output.empty())
            output += "\r\n";
        output += item;
    }
    WriteAppFile(szFile, output);
}

bool CVeskDlg::SaveProject(const std::string& strProjectPath, const std::string& strFileName)
{
    const std::string strFile = strFileName.substr(0, kMaxProjectName - 1);
    const std::string strName = strFile.substr(0, strFile.find('.'));
    if (!IsSafeProjectName(strName))  // ".www" would name "data" itself
        return false;
    {
        std::ofstream project(strProjectPath, std::ios::binary | std::ios::trunc);
        if (!project)
            return false;
        project << strName;
    }
    const std::string strFolder = ProjectFolder(strName);
    CDirTools dirs;
    dirs.MakeDirs(strFolder);
    SaveWindowText(m_editUrls, "_url.txt");
    SaveComboList(m_comboPath, "_path.txt");
    for (std::string_view file : kProjectFiles)
        dirs.CopyInto(g_szAppDir, file, strFolder, file);
    return true;
}

bool CVeskDlg::LoadProject(const std::string& strProjectPath)
{
    std::ifstream project(strProjectPath, std::ios::binary);
    if (!project)
        return false;
    std::string strName(kMaxProjectName, '\0');
    project.read(strName.data(), static_cast<std::streamsize>(strName.size()));
    strName.resize(static_cast<size_t>(project.gcount()));
    if (!IsSafeProjectName(strName))
        return false;
    const std::string strFolder = ProjectFolder(strName);
    CDirTools dirs;
    for (std::string_view file : kProjectFiles)
        dirs.CopyInto(strFolder, file, g_szAppDir, file);
    LoadTextIntoWindow(m_editUrls, "_url.txt");
    LoadListIntoCombo(m_comboPath, "_path.txt");
    UpdateData();
    if (m_strPath.empty())
        SelectDefaultPath();
    return true;
}

// Before a command that replaces the working files or ends the program: unsaved
// changes are saved, or left, as the user answers. False when the user cancels, at the
// question or in the Save as dialog that Save may open: the command then does nothing.
bool CVeskDlg::AskToSaveChanges()
{
    if (!g_bModified)
        return true;
    const QString question = g_szProjectName.empty()
                                 ? QString("Save the addresses and settings as a new project?")
                                 : QString("Save changes to the project %1?").arg(QString::fromStdString(g_szProjectName));
    switch (ShowMessage(QMessageBox::Question, "Project", question,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes:
        return OnFileSave();
    case QMessageBox::No:
        return true;
    default:
        return false;
    }
}

// The counters, the elapsed time and the progress of the last capture.
void CVeskDlg::ResetCounters()
{
    for (QLineEdit* box : {m_editFiles, m_editUnresolved, m_editVolume, m_editElapsed})
        box->clear();
    m_progress->SetValue(0);
    m_progressCapture->SetValue(0);
    m_progressCapture->setFormat(QString());
}

void CVeskDlg::OnFileOpen()
{
    UpdateData();
    if (!AskToSaveChanges())
        return;
    ProjectFileChoice choice;
    if (!RunProjectFileDialog(ProjectDialogKind::Open, JoinPath(g_szAppDir, "web"), choice))
        return;
    if (!LoadProject(choice.strPath)) {
        ShowMessage(QMessageBox::Warning, "Project",
                    QString("The project \"%1\" could not be read: nothing was changed.")
                        .arg(QString::fromStdString(choice.strPath)));
        return;
    }
    g_szProjectName = choice.strName;
    g_szProjectPath = choice.strPath;
    g_bModified = 0;
    ShowProjectInTitle();
    ResetGridHeader();
    ResetCounters();
    m_editStatus->clear();
    // The project's destination may hold its last capture; the copy is not known.
    m_bReportKnown = true;
    m_strStartCopy.clear();
    SetCaptureButtons(!WorkerRunning() && !DelayedCaptureWaits());
}

// A cancelled dialog leaves the changes marked as unsaved, so that Quit still asks.
bool CVeskDlg::OnFileSaveAs()
{
    ProjectFileChoice choice;
    if (!RunProjectFileDialog(ProjectDialogKind::SaveAs, JoinPath(g_szAppDir, "web"), choice))
        return false;
    // A name typed without extension gets the one that the Open dialog lists.
    if (choice.strName.find('.') == std::string::npos) {
        choice.strName += ".www";
        choice.strPath += ".www";
    }
    UpdateData();
    if (!SaveProject(choice.strPath, choice.strName)) {
        SayNotSaved(choice.strPath);
        return false;
    }
    g_szProjectName = choice.strName;
    g_szProjectPath = choice.strPath;
    g_bModified = 0;
    ShowProjectInTitle();
    return true;
}

bool CVeskDlg::OnFileSave()
{
    if (g_szProjectName.empty() || g_szProjectPath.empty())
        return OnFileSaveAs();
    if (!SaveProject(g_szProjectPath, g_szProjectName)) {
        SayNotSaved(g_szProjectPath);
        return false;
    }
    g_bModified = 0;
    return true;
}

void CVeskDlg::OnFileNew()
{
    if (!AskToSaveChanges())
        return;
    CDirTools dirs;
    for (const auto& [reference, working] : kReferenceFiles)
        dirs.CopyInto(g_szAppDir, reference, g_szAppDir, working);
    g_szProjectName.clear();
    g_szProjectPath.clear();
    g_bModified = 0;
    ShowProjectInTitle();
    SetBoxText(m_editUrls, QString());
    m_comboPath->clear();
    SaveWindowText(m_editUrls, "_url.txt");
    SaveComboList(m_comboPath, "_path.txt");
    ResetGridHeader();
    ResetCounters();
    m_editStatus->clear();
    UpdateData();
    SelectDefaultPath();
    // The default destination may hold an older capture: no report or copy is this one's.
    m_bReportKnown = false;
    m_strStartCopy.clear();
    SetCaptureButtons(!WorkerRunning() && !DelayedCaptureWaits());
}
