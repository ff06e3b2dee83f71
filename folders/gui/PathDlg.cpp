#include "PathDlg.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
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

namespace {

// Where "Go to:" leads: the home folder, the root, then the other mounted file systems.
std::vector<std::string> Places()
{
    std::vector<std::string> roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        std::error_code ec;
        std::string root = volume.rootPath().toStdString();
        if (root != "/" && fs::is_directory(root, ec))
            roots.push_back(root);
    }
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    std::vector<std::string> places{QDir::homePath().toStdString(), "/"};
    places.insert(places.end(), roots.begin(), roots.end());
    return places;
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

// The folder itself when it can be entered, else the nearest one above it that can.
std::string NearestFolder(const std::string& folder)
{
    std::error_code ec;
    std::string nearest = JoinFolder(fs::absolute(folder, ec).string(), ".");
    while (!CanEnter(nearest) && nearest != "/")
        nearest = JoinFolder(nearest, "..");
    return nearest;
}

// The place that holds the folder: the longest one it lies below.
std::string PlaceOf(const std::string& folder, const std::vector<std::string>& places)
{
    std::string best = "/";
    for (const std::string& place : places) {
        const bool bBelow =
            folder == place || (folder.starts_with(place) && (place.back() == '/' || folder[place.size()] == '/'));
        if (bBelow && place.size() > best.size())
            best = place;
    }
    return best;
}

}  // namespace

CPathDlg::CPathDlg(QWidget* parent, const std::string& strStart) : QDialog(parent)
{
    CDialogUnits::Frame(this, QStringLiteral("Path"), 186, 119);
    CDialogUnits::LetGrow(this);

    auto button = [this](const char* name, const char* text, int y) {
        return CDialogUnits::Named(new QPushButton(QString::fromLatin1(text), this), name, 129, y, 50, 11);
    };
    m_listFolders = CDialogUnits::Named(new QListWidget(this), "m_listFolders", 15, 43, 94, 40);
    m_listFolders->setSortingEnabled(true);
    auto* goTo = new QLabel(QStringLiteral("Go to:"), this);
    CDialogUnits::Place(goTo, 15, 95, 24, 8);
    m_comboPlaces = CDialogUnits::Named(new QComboBox(this), "m_comboPlaces", 40, 93, 69, 12);
    m_btnOK = button("m_btnOK", "OK", 42);
    m_btnOK->setDefault(true);
    m_btnCancel = button("m_btnCancel", "Cancel", 61);
    m_btnNewPath = button("m_btnNewPath", "New path:", 80);
    m_editPath = CDialogUnits::Named(new QLineEdit(this), "m_editPath", 15, 18, 94, 15);
    // Display only: the path is composed, not typed. Read-only rather than disabled, so
    // that it stays legible.
    m_editPath->setReadOnly(true);
    m_editPath->setFocusPolicy(Qt::NoFocus);

    // A larger dialog gives its room to the folder list; it opens large enough to show a
    // dozen folders at a time.
    m_anchors.Add(m_listFolders, {0, 0, 1, 1});
    m_anchors.Add(goTo, {0, 1, 0, 1});
    m_anchors.Add(m_comboPlaces, {0, 1, 1, 1});
    m_anchors.Add(m_editPath, {0, 0, 1, 0});
    for (QPushButton* each : {m_btnOK, m_btnCancel, m_btnNewPath})
        m_anchors.Add(each, {1, 0, 1, 0});
    const CDialogUnits units(font());
    resize(units.X(186 + 64), units.Y(119 + 96));

    const std::string start = strStart.empty() ? std::string("/") : strStart;
    m_strCurrentDir = NearestFolder(start);
    FillFolderList(m_strCurrentDir);
    const std::vector<std::string> places = Places();
    for (const std::string& place : places)
        m_comboPlaces->addItem(QString::fromStdString(place));
    m_comboPlaces->setCurrentText(QString::fromStdString(PlaceOf(m_strCurrentDir, places)));
    m_editPath->setText(QString::fromStdString(start));

    connect(m_btnOK, &QPushButton::clicked, this, &CPathDlg::accept);
    connect(m_btnCancel, &QPushButton::clicked, this, &CPathDlg::reject);
    connect(m_btnNewPath, &QPushButton::clicked, this, &CPathDlg::NewPath);
    connect(m_comboPlaces, &QComboBox::currentIndexChanged, this, &CPathDlg::GoToPlace);
    connect(m_listFolders, &QListWidget::itemSelectionChanged, this, &CPathDlg::ShowSelected);
    // Queued: the list is refilled once the double click that chose the entry is over.
    connect(m_listFolders, &QListWidget::itemDoubleClicked, this, &CPathDlg::EnterFolder, Qt::QueuedConnection);
}

void CPathDlg::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    m_anchors.Apply(size() - minimumSize());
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

void CPathDlg::GoToPlace()
{
    const std::string place = m_comboPlaces->currentText().toStdString();
    FillFolderList(place);
    if (place.empty())
        return;
    m_editPath->setText(QString::fromStdString(place));
    // A place that cannot be entered is shown, but the dialog stays in its folder.
    if (CanEnter(place))
        m_strCurrentDir = place;
}

// The selected folder is the one OK hands back.
void CPathDlg::ShowSelected()
{
    const QList<QListWidgetItem*> selected = m_listFolders->selectedItems();
    if (!selected.isEmpty())
        m_editPath->setText(
            QString::fromStdString(JoinFolder(m_strCurrentDir, selected.front()->text().toStdString())));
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
    connect(dlg, &QDialog::accepted, this, [this, dlg] {
        QString path = m_editPath->text();
        if (!path.endsWith('/'))
            path += '/';
        // Only the path box changes: the folder is made when a capture starts.
        m_editPath->setText(path + QString::fromStdString(dlg->Name()));
    });
    dlg->open();
}

void CPathDlg::accept()
{
    m_strResult = m_editPath->text().toStdString();
    QDialog::accept();
}

void CPathDlg::reject()
{
    m_strResult.clear();
    QDialog::reject();
}
