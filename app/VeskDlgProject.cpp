// Capture projects: the address box and destination list kept in "_url.txt" and
// "_path.txt", and named copies of the working files under "data".
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>

#include <fstream>
#include <algorithm>

#include "AppValues.h"
#include "DirTools.h"
#include "ParamStore.h"
#include "ProcessValues.h"
#include "ProjectFileDialog.h"
#include "VeskDlg.h"

namespace {

constexpr size_t kMaxWindowText = 50000;
constexpr size_t kMaxLine = 999;
constexpr size_t kMaxProjectName = 500;
constexpr int kMaxPathEntries = 10;

// The working files a project keeps a copy of, in the order they are copied.
constexpr const char* kProjectFiles[] = {"_url.txt", "_path.txt", "_param.txt", "Mots.txt", "Program.txt", "_mime.txt"};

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
    for (const char* szFile : kProjectFiles)
        dirs.CopyInto(g_szAppDir, szFile, strFolder, szFile);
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
    for (const char* szFile : kProjectFiles)
        dirs.CopyInto(strFolder, szFile, g_szAppDir, szFile);
    LoadTextIntoWindow(m_editUrls, "_url.txt");
    LoadListIntoCombo(m_comboPath, "_path.txt");
    UpdateData();
    if (m_strPath.empty())
        SelectDefaultPath();
    return true;
}

void CVeskDlg::OnFileOpen()
{
    UpdateData();
    if (g_bModified)
        OnFileSave();
    ProjectFileChoice choice;
    if (!RunProjectFileDialog(ProjectDialogKind::Open, JoinPath(g_szAppDir, "web"), choice))
        return;
    LoadProject(choice.strPath);
    g_szProjectName = choice.strName;
    g_szProjectPath = choice.strPath;
    ResetGridHeader();
    m_btnResults->setEnabled(true);
}

bool CVeskDlg::OnFileSaveAs()
{
    ProjectFileChoice choice;
    if (!RunProjectFileDialog(ProjectDialogKind::SaveAs, JoinPath(g_szAppDir, "web"), choice)) {
        g_bModified = 0;
        return false;
    }
    UpdateData();
    SaveProject(choice.strPath, choice.strName);
    g_szProjectName = choice.strName;
    g_szProjectPath = choice.strPath;
    g_bModified = 0;
    return true;
}

void CVeskDlg::OnFileSave()
{
    if (g_szProjectName.empty() || g_szProjectPath.empty()) {
        OnFileSaveAs();
        return;
    }
    SaveProject(g_szProjectPath, g_szProjectName);
    g_bModified = 0;
}

void CVeskDlg::OnFileNew()
{
    if (g_bModified)
        OnFileSave();
    CDirTools dirs;
    dirs.CopyInto(g_szAppDir, "_Refmime.txt", g_szAppDir, "_mime.txt");
    dirs.CopyInto(g_szAppDir, "_RefMots.txt", g_szAppDir, "Mots.txt");
    dirs.CopyInto(g_szAppDir, "_Program.txt", g_szAppDir, "Program.txt");
    dirs.CopyInto(g_szAppDir, "_Refparam.txt", g_szAppDir, "_param.txt");
    g_szProjectName.clear();
    g_szProjectPath.clear();
    SetBoxText(m_editUrls, QString());
    m_comboPath->clear();
    SaveWindowText(m_editUrls, "_url.txt");
    SaveComboList(m_comboPath, "_path.txt");
    ResetGridHeader();
    UpdateData();
    SelectDefaultPath();
}
