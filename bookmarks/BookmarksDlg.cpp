/*
 * Keeps bookmarks as files in a folder. The list shows the bookmark files found there, and Add,
 * Modify and Delete change the list, with added or changed items flagged as not yet written. OK
 * writes every listed item as a name.url file in the folder and saves the folder in "_Signet.txt"
 * in the application folder; the constructor reads that folder back before it first loads the
 * list. Delete differs: it removes the item's file at once. Set reloads the list from the folder
 * but keeps unsaved items, and choosing an item fills the name and address boxes.
 */
#include "BookmarksDlg.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>

#include <filesystem>
#include <memory>
#include <system_error>

#include "DialogUnits.h"
#include "DirTools.h"
#include "MessageBox.h"
#include "ParamStore.h"
#include "PathDlg.h"
#include "Shortcut.h"

namespace fs = std::filesystem;

namespace {

// Passed as the read limit when the constructor reads the saved folder back.
constexpr size_t kFolderReadLimit = 499;  // "_Signet.txt"
// Items loaded from the folder carry false. Add and Modify set true, and OnReload re-adds flagged
// items with true.
constexpr int kUnsavedRole = Qt::UserRole;  // an item added or changed here, not yet written

}  // namespace

CBookmarksDlg::CBookmarksDlg(std::string strAppFolder, QWidget* parent)
    : QDialog(parent), m_strAppFolder(std::move(strAppFolder))
{
    CDialogUnits::Frame(this, QStringLiteral("Bookmarks"), 300, 212);
    // The controls must exist before the folder box is filled and LoadList reads it.
    CreateControls();

    std::string folder;
    // If nothing is read, the folder box stays empty.
    if (CParamStore().ReadText("_Signet.txt", m_strAppFolder, folder, kFolderReadLimit))
        m_editFolder->setText(QString::fromStdString(folder));
    LoadList();
}

void CBookmarksDlg::CreateControls()
{
    auto place = [](QWidget* widget, int x, int y, int cx, int cy) { CDialogUnits::Place(widget, x, y, cx, cy); };
    // Statics first, so that the controls lie above the group boxes around them.
    place(new QGroupBox(QStringLiteral("Bookmark path:"), this), 19, 14, 254, 52);
    place(new QGroupBox(QStringLiteral("List of bookmarks"), this), 20, 71, 253, 103);
    place(new QLabel(QStringLiteral("Bookmark path"), this), 28, 30, 84, 10);
    place(new QLabel(QStringLiteral("Bookmark name:"), this), 29, 143, 60, 10);
    place(new QLabel(QStringLiteral("Address:"), this), 29, 160, 55, 10);

    // The focusable controls in their tab order.
    auto edit = [&](const char* name, int x, int y, int cx, int cy) {
        return CDialogUnits::Named(new QLineEdit(this), name, x, y, cx, cy);
    };
    auto button = [&](const char* name, const char* text, int x, int y, int cx, int cy) {
        return CDialogUnits::Named(new QPushButton(QString::fromLatin1(text), this), name, x, y, cx, cy);
    };
    m_editFolder = edit("m_editFolder", 113, 28, 128, 12);
    QPushButton* browse = button("btnBrowse", "...", 248, 30, 18, 11);
    // Labelled Set, this button reloads the list from the folder box.
    QPushButton* reload = button("btnSet", "Set", 217, 46, 49, 13);
    m_listBookmarks = new QListWidget(this);
    m_listBookmarks->setObjectName(QStringLiteral("m_listBookmarks"));
    // The addresses stay out of sight behind the blanks of the separator.
    m_listBookmarks->setTextElideMode(Qt::ElideNone);
    m_listBookmarks->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listBookmarks->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    place(m_listBookmarks, 30, 82, 156, 53);
    QPushButton* add = button("btnAdd", "Add", 204, 82, 49, 13);
    QPushButton* modify = button("btnModify", "Modify", 204, 99, 49, 13);
    QPushButton* remove = button("btnDelete", "Delete", 204, 116, 49, 13);
    m_editName = edit("m_editName", 90, 140, 96, 12);
    m_editAddress = edit("m_editAddress", 90, 158, 96, 12);
    QPushButton* ok = button("btnOK", "OK", 169, 183, 50, 14);
    // As the default button, OK is pressed by Enter.
    ok->setDefault(true);
    QPushButton* cancel = button("btnCancel", "Cancel", 223, 183, 50, 14);

    connect(browse, &QPushButton::clicked, this, &CBookmarksDlg::OnChooseFolder);
    connect(reload, &QPushButton::clicked, this, &CBookmarksDlg::OnReload);
    connect(add, &QPushButton::clicked, this, &CBookmarksDlg::OnAdd);
    connect(modify, &QPushButton::clicked, this, &CBookmarksDlg::OnModify);
    connect(remove, &QPushButton::clicked, this, &CBookmarksDlg::OnDelete);
    connect(ok, &QPushButton::clicked, this, &CBookmarksDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CBookmarksDlg::reject);
    connect(m_listBookmarks, &QListWidget::itemSelectionChanged, this, &CBookmarksDlg::OnSelect);
    // A double click fills the boxes from the item before accepting, so the address taken on
    // closing is the clicked one.
    connect(m_listBookmarks, &QListWidget::itemDoubleClicked, this, [this] {
        OnSelect();
        accept();
    });
}

void CBookmarksDlg::SetStartAddress(const std::string& text)
{
    // Selecting an item later overwrites this text.
    m_editAddress->setText(QString::fromStdString(text));
}

// Adds the bookmarks of the folder in the folder box to the list. An empty box lists
// the root, as the folder + "/" of each path does.
void CBookmarksDlg::LoadList()
{
    const std::string folder = m_editFolder->text().toStdString();
    CParamStore store;
    std::error_code ec;
    // The list is not cleared here: the constructor calls this on an empty list, and OnReload
    // clears first. An error opening or stepping through the folder, such as a missing folder,
    // ends the loop without adding more.
    for (fs::directory_iterator it(folder + "/", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string entry = it->path().filename().string();
        const std::optional<std::string> name = BookmarkNameOf(entry);
        // Entries that BookmarkNameOf does not accept are skipped.
        if (!name)
            continue;
        std::string item = *name;
        std::string text;
        // A shortcut that cannot be read, or that holds no address, is listed by its name alone.
        if (store.ReadText(entry, folder, text, kShortcutReadLimit)) {
            if (std::optional<std::string> address = ShortcutAddress(text))
                item = BookmarkItem(*name, *address);
        }
        AddSorted(QString::fromStdString(item), false);
    }
}

// Where a sorted list box puts an item: before the first greater one, in any letter case.
void CBookmarksDlg::AddSorted(const QString& item, bool bUnsaved)
{
    // Rows that compare equal stay ahead of the new one. Example: with "a" and "C" listed, "b"
    // goes to row 1, and a second "a" also goes to row 1.
    int nRow = 0;
    while (nRow < m_listBookmarks->count() &&
           QString::compare(m_listBookmarks->item(nRow)->text(), item, Qt::CaseInsensitive) <= 0)
        ++nRow;
    // The list's signals are blocked during the insert, so OnSelect is not triggered by it.
    const QSignalBlocker blocker(m_listBookmarks);
    auto* added = new QListWidgetItem(item);
    added->setData(kUnsavedRole, bUnsaved);
    m_listBookmarks->insertItem(nRow, added);
}

int CBookmarksDlg::SelectedRow() const
{
    const QList<QListWidgetItem*> selected = m_listBookmarks->selectedItems();
    // Gives the row of the first selected item, or -1 when none is selected.
    return selected.isEmpty() ? -1 : m_listBookmarks->row(selected.front());
}

void CBookmarksDlg::OnChooseFolder()
{
    // Opened without blocking; deleteLater frees the path dialog however it is closed.
    auto* dlg = new CPathDlg(this, m_editFolder->text().toStdString());
    connect(dlg, &QDialog::finished, dlg, &QObject::deleteLater);
    // The list stays as it is until Set.
    connect(dlg, &QDialog::accepted, this, [this, dlg] { m_editFolder->setText(QString::fromStdString(dlg->Path())); });
    dlg->open();
}

void CBookmarksDlg::OnReload()
{
    const QString folder = m_editFolder->text();
    std::error_code ec;
    // A folder that does not exist leaves the list untouched, unsaved items included.
    if (!fs::is_directory(folder.toStdString(), ec)) {
        ShowMessage(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                    QStringLiteral("There is no folder \"%1\": the list stays as it is.").arg(folder));
        return;
    }
    QStringList unsaved;
    {
        const QSignalBlocker blocker(m_listBookmarks);
        // Unsaved texts are gathered before the clear and added back after the load, so edits not
        // yet written survive a reload.
        for (int nRow = 0; nRow < m_listBookmarks->count(); ++nRow)
            if (m_listBookmarks->item(nRow)->data(kUnsavedRole).toBool())
                unsaved << m_listBookmarks->item(nRow)->text();
        // Cleared under the blocker, so the lost selection does not call OnSelect.
        m_listBookmarks->clear();
    }
    LoadList();
    for (const QString& item : unsaved)
        AddSorted(item, true);
}

void CBookmarksDlg::OnSelect()
{
    const int nRow = SelectedRow();
    // With nothing selected the boxes keep their text; an item that SplitBookmarkItem cannot split
    // empties both boxes.
    if (nRow < 0)
        return;
    const std::optional<BookmarkParts> parts = SplitBookmarkItem(m_listBookmarks->item(nRow)->text().toStdString());
    m_editName->setText(parts ? QString::fromStdString(parts->name) : QString());
    m_editAddress->setText(parts ? QString::fromStdString(parts->address) : QString());
}

void CBookmarksDlg::OnAdd()
{
    // Inserted in sorted place and flagged unsaved; nothing is written until OK.
    AddSorted(
        QString::fromStdString(BookmarkItem(m_editName->text().toStdString(), m_editAddress->text().toStdString())),
        true);
}

void CBookmarksDlg::OnModify()
{
    const int nRow = SelectedRow();
    if (nRow < 0)
        return;
    // In place, not re-sorted; the file of the old name stays in the folder.
    const QSignalBlocker blocker(m_listBookmarks);
    // takeItem only detaches the item from the list, so it is deleted here.
    delete m_listBookmarks->takeItem(nRow);
    auto* changed = new QListWidgetItem(QString::fromStdString(
        BookmarkItem(m_editName->text().toStdString(), m_editAddress->text().toStdString())));
    changed->setData(kUnsavedRole, true);
    m_listBookmarks->insertItem(nRow, changed);
    // Nothing stays selected after the change.
    m_listBookmarks->clearSelection();
}

void CBookmarksDlg::OnDelete()
{
    const int nRow = SelectedRow();
    if (nRow < 0)
        return;
    // The file is removed from the folder now in the box, even if the list was loaded from another
    // folder.
    const std::string folder = m_editFolder->text().toStdString();
    std::string item;
    {
        const QSignalBlocker blocker(m_listBookmarks);
        // The unique_ptr frees the taken item when the block ends.
        std::unique_ptr<QListWidgetItem> taken(m_listBookmarks->takeItem(nRow));
        item = taken->text().toStdString();
        m_listBookmarks->clearSelection();
    }
    // The file OK writes for the item, also for an item without an address.
    try {
        CParamStore().Remove(SavedBookmarkParts(item).name + ".url", folder);
    } catch (const CFileException& e) {
        // The item stays out of the list even when its file could not be removed.
        ShowMessage(QMessageBox::Critical, QGuiApplication::applicationDisplayName(),
                    QStringLiteral("Cannot remove the bookmark file ") + QString::fromStdString(e.what()));
    }
}

void CBookmarksDlg::accept()
{
    // A folder of fewer than 3 characters, such as "" or "/", counts as no folder in both tests
    // below.
    const std::string folder = m_editFolder->text().toStdString();
    // Listed bookmarks need a folder to go to: the dialog stays open until one is set.
    if (folder.size() < 3 && m_listBookmarks->count() > 0) {
        ShowMessage(QMessageBox::Warning, QGuiApplication::applicationDisplayName(),
                    QStringLiteral("Missing path: choose the folder of the bookmarks."));
        return;
    }
    CParamStore store;
    if (folder.size() >= 3) {
        // The folder is created, then every listed item is written, loaded ones as well as unsaved
        // ones. An item whose file CreateEmpty fails on is skipped.
        CDirTools().MakeDirs(folder);
        for (int nRow = 0; nRow < m_listBookmarks->count(); ++nRow) {
            const BookmarkParts parts = SavedBookmarkParts(m_listBookmarks->item(nRow)->text().toStdString());
            const std::string file = parts.name + ".url";
            // Written whole, however long the address.
            if (store.CreateEmpty(file, folder))
                store.Append(ShortcutText(parts.address), file, folder);
        }
    }
    // The folder is saved even when it is short or empty, so with an empty list a blank folder is
    // kept for the next opening.
    if (store.CreateEmpty("_Signet.txt", m_strAppFolder))
        store.Append(folder, "_Signet.txt", m_strAppFolder);
    // Taken from the address box as a selection, a double click or SetStartAddress left it.
    m_strAddress = m_editAddress->text().toStdString();
    QDialog::accept();
}
