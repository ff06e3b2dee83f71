#include "PathDlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStorageInfo>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "DialogUnits.h"
#include "NewPathDlg.h"

namespace fs = std::filesystem;

std::string g_pathResult;

namespace {

// The roots of the mounted file systems, "/" always among them.
std::vector<std::string> MountRoots()
{
    std::vector<std::string> roots{"/"};
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        std::error_code ec;
        std::string root = volume.rootPath().toStdString();
        if (fs::is_directory(root, ec))
            roots.push_back(root);
    }
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    return roots;
}

// The folder `name` names inside `folder`, in the form a current directory has: ".."
// resolved, no "/" at the end except for the root.
std::string JoinFolder(const std::string& folder, const std::string& name)
{
    std::string target = (fs::path(folder) / name).lexically_normal().string();
    if (target.size() > 1 && target.back() == '/')
        target.pop_back();
    return target;
}

// What a change of the current directory to `folder` would accept.
bool CanEnter(const std::string& folder)
{
    std::error_code ec;
    return fs::is_directory(folder, ec) && ::access(folder.c_str(), X_OK) == 0;
}

}  // namespace

CPathDlg::CPathDlg(QWidget* parent) : QDialog(parent)
{
    CDialogUnits::Frame(this, QStringLiteral("Path"), 186, 119);

    auto button = [this](const char* name, const char* text, int y) {
        return CDialogUnits::Named(new QPushButton(QString::fromLatin1(text), this), name, 129, y, 50, 11);
    };
    m_listFolders = CDialogUnits::Named(new QListWidget(this), "m_listFolders", 15, 43, 94, 40);
    m_listFolders->setSortingEnabled(true);
    m_comboDrives = CDialogUnits::Named(new QComboBox(this), "m_comboDrives", 15, 93, 94, 12);
    m_btnOK = button("m_btnOK", "OK", 42);
    m_btnOK->setDefault(true);
    m_btnCancel = button("m_btnCancel", "Cancel", 61);
    m_btnNewPath = button("m_btnNewPath", "New path:", 80);
    m_editPath = CDialogUnits::Named(new QLineEdit(this), "m_editPath", 15, 18, 94, 15);
    // Display only: the path is composed, not typed. Read-only rather than disabled, so
    // that it stays legible.
    m_editPath->setReadOnly(true);
    m_editPath->setFocusPolicy(Qt::NoFocus);

    // The dialog opens on the root, with the root selected in the drive list.
    FillFolderList(m_strCurrentDir);
    for (const std::string& root : MountRoots())
        m_comboDrives->addItem(QString::fromStdString(root));
    m_comboDrives->setCurrentText(QStringLiteral("/"));
    m_editPath->setText(QString::fromStdString(m_strCurrentDir));

    connect(m_btnOK, &QPushButton::clicked, this, &CPathDlg::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &CPathDlg::reject);
    connect(m_btnNewPath, &QPushButton::clicked, this, &CPathDlg::NewPath);
    connect(m_comboDrives, &QComboBox::currentIndexChanged, this, &CPathDlg::ShowDrive);
    // A single click already enters the folder. Queued: the list is refilled once the
    // click that selected the entry is over.
    connect(m_listFolders, &QListWidget::itemSelectionChanged, this, &CPathDlg::EnterFolder, Qt::QueuedConnection);
    connect(m_listFolders, &QListWidget::itemDoubleClicked, this, &CPathDlg::EnterFolder, Qt::QueuedConnection);
}

void CPathDlg::FillFolderList(const std::string& folder)
{
    const QSignalBlocker blocker(m_listFolders);
    m_listFolders->clear();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return;
    QStringList names{QStringLiteral("."), QStringLiteral("..")};
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code ignored;
        if (name.front() != '.' && it->is_directory(ignored))  // hidden folders are left out
            names.append(QString::fromStdString(name));
    }
    m_listFolders->addItems(names);
}

void CPathDlg::ShowDrive()
{
    const std::string root = m_comboDrives->currentText().toStdString();
    FillFolderList(root);
    if (root.empty())
        return;
    m_editPath->setText(QString::fromStdString(root));
    // A root that cannot be entered is shown, but the dialog stays in its folder.
    if (CanEnter(root))
        m_strCurrentDir = root;
}

void CPathDlg::EnterFolder()
{
    const QList<QListWidgetItem*> selected = m_listFolders->selectedItems();
    if (selected.isEmpty())
        return;
    const std::string target = JoinFolder(m_strCurrentDir, selected.front()->text().toStdString());
    if (CanEnter(target))
        m_strCurrentDir = target;
    m_editPath->setText(QString::fromStdString(m_strCurrentDir));
    FillFolderList(m_strCurrentDir);
}

void CPathDlg::NewPath()
{
    auto* dlg = new CNewPathDlg(this);
    connect(dlg, &QDialog::finished, dlg, &QObject::deleteLater);
    connect(dlg, &QDialog::accepted, this, [this] {
        QString path = m_editPath->text();
        if (!path.endsWith('/'))
            path += '/';
        // Only the path box changes: the folder is made when a capture starts.
        m_editPath->setText(path + QString::fromStdString(g_newPathName));
    });
    dlg->open();
}

void CPathDlg::accept()
{
    g_pathResult = m_editPath->text().toStdString();
    QDialog::accept();
}

void CPathDlg::reject()
{
    g_pathResult.clear();
    QDialog::reject();
}
