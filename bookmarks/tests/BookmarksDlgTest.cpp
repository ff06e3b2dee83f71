/*
 * Drives CBookmarksDlg through its child widgets, found by object name, in a temporary application
 * folder. That folder's "marks" folder holds shortcut files in several shapes, and its
 * "_Signet.txt" names that folder. Each test opens the dialog with Open and clicks buttons or list
 * rows as a user would. It then checks the boxes, the list order, the result and address handed
 * back, the files on disk and the messages read from m_messages. The helpers read names back
 * through SavedBookmarkParts, so an item without an address still yields its name.
 */
#include "BookmarksDlg.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "MessageRecorder.h"
#include "PathDlg.h"
#include "Shortcut.h"
#include "TempAppFolder.h"

namespace fs = std::filesystem;

namespace {

std::string Shortcut(const std::string& url)
{
    return "[InternetShortcut]\r\nURL=" + url + "\r\nModified=A0CE749E298ABE01F2";
}

class BookmarksDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each file tests one rule: an upper-case extension (Old.URL), a name cut at the first
        // ".url" (a.url.bak lists as "a"), an entry never listed (Notes.txt), no URL key (NoUrl),
        // a BASEURL line ahead of URL (Base), and bare LF line ends (Lf).
        m_app.Write("marks/News.url", "[InternetShortcut]\r\nURL=http://news.example/today\r\nModified=1\r\n");
        m_app.Write("marks/Old.URL", "[InternetShortcut]\r\nURL=http://old.example/\r\n");
        m_app.Write("marks/a.url.bak", "URL=a.example");
        m_app.Write("marks/Notes.txt", "URL=http://notes.example/");
        m_app.Write("marks/NoUrl.url", "[InternetShortcut]\r\nIconFile=x.ico\r\n");
        m_app.Write("marks/Base.url",
                    "[DEFAULT]\r\nBASEURL=http://base.example/\r\n[InternetShortcut]\r\nURL=http://real/");
        m_app.Write("marks/Lf.url", "[InternetShortcut]\nURL=http://lf.example/\nModified=1\n");
        m_strMarks = m_app.PathOf("marks");
        // The folder file holds the marks path, so every dialog from Open lists that folder at
        // once.
        m_app.Write("_Signet.txt", m_strMarks);
    }

    std::unique_ptr<CBookmarksDlg> Open(const std::string& start = "http://start.example/")
    {
        auto dlg = std::make_unique<CBookmarksDlg>(m_app.Path());
        dlg->SetStartAddress(start);
        dlg->show();
        // The dialog is shown and pending events handled before any test clicks in it.
        QCoreApplication::processEvents();
        return dlg;
    }
    static QListWidget* List(CBookmarksDlg& dlg) { return dlg.findChild<QListWidget*>("m_listBookmarks"); }
    static QLineEdit* Edit(CBookmarksDlg& dlg, const char* name) { return dlg.findChild<QLineEdit*>(name); }
    static void Click(CBookmarksDlg& dlg, const char* name) { dlg.findChild<QPushButton*>(name)->click(); }
    // The names of the list, in its order.
    static std::vector<std::string> Names(CBookmarksDlg& dlg)
    {
        std::vector<std::string> names;
        for (int i = 0; i < List(dlg)->count(); ++i)
            names.push_back(SavedBookmarkParts(List(dlg)->item(i)->text().toStdString()).name);
        return names;
    }
    // A click of the mouse on the bookmark of that name.
    static void Select(CBookmarksDlg& dlg, const std::string& name)
    {
        QListWidget* list = List(dlg);
        for (int i = 0; i < list->count(); ++i) {
            if (SavedBookmarkParts(list->item(i)->text().toStdString()).name == name) {
                // A real click at the row's center, so the dialog reacts as it would to the mouse
                // rather than to a current row set in code.
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(i)).center());
                return;
            }
        }
        // A missing name fails the test but carries on, so later checks still report.
        ADD_FAILURE() << "no bookmark " << name;
    }

    TempAppFolder m_app;
    MessageRecorder m_messages;
    std::string m_strMarks;
};

TEST_F(BookmarksDlgTest, ListsTheShortcutFilesOfTheFolderByName)
{
    auto dlg = Open();
    EXPECT_EQ(dlg->windowTitle(), "Bookmarks");
    EXPECT_EQ(Edit(*dlg, "m_editFolder")->text().toStdString(), m_strMarks);
    EXPECT_EQ(Edit(*dlg, "m_editAddress")->text(), "http://start.example/");
    EXPECT_EQ(Edit(*dlg, "m_editName")->text(), "");
    // Six of the seven files are listed. "a" before "Base" shows that the order does not follow
    // byte values.
    EXPECT_EQ(Names(*dlg), (std::vector<std::string>{"a", "Base", "Lf", "News", "NoUrl", "Old"}));
    // Row 3 holds the whole item, with the address behind the separator.
    EXPECT_EQ(List(*dlg)->item(3)->text().toStdString(), BookmarkItem("News", "http://news.example/today"));

    struct Case {
        const char* name;
        const char* address;
    } cases[] = {
        {"News", "http://news.example/today"},
        {"Old", "http://old.example/"},
        {"a", "a.example"},
        {"Base", "http://base.example/"},            // the BASEURL line comes first
        {"Lf", "http://lf.example/\nModified=1\n"},  // no CR LF: to the end of the text
        {"NoUrl", ""},                               // listed by name alone: both boxes emptied
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Select(*dlg, c.name);
        // A bookmark without an address empties the name box too.
        EXPECT_EQ(Edit(*dlg, "m_editName")->text(), c.address[0] ? c.name : "");
        EXPECT_EQ(Edit(*dlg, "m_editAddress")->text(), c.address);
    }
}

TEST_F(BookmarksDlgTest, OkRewritesEveryListedBookmarkAndHandsBackTheAddress)
{
    auto dlg = Open();
    Select(*dlg, "News");
    Click(*dlg, "btnOK");
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->Address(), "http://news.example/today");
    EXPECT_EQ(m_app.Read("_Signet.txt"), m_strMarks);
    EXPECT_EQ(m_app.Read("marks/News.url"), Shortcut("http://news.example/today"));
    EXPECT_EQ(m_app.Read("marks/a.url"), Shortcut("http://a.example"));
    // NoUrl had no address, so its rewritten file holds only the prefix. a.url is new, written
    // under the name "a" that came from a.url.bak.
    EXPECT_EQ(m_app.Read("marks/NoUrl.url"), Shortcut("http://"));
    EXPECT_EQ(m_app.Read("marks/Base.url"), Shortcut("http://base.example/"));
    EXPECT_EQ(m_app.Read("marks/Lf.url"), Shortcut("http://lf.example/\nModified=1\n"));
    EXPECT_EQ(m_app.Read("marks/a.url.bak"), "URL=a.example");  // only listed names are written
    EXPECT_EQ(m_app.Read("marks/Notes.txt"), "URL=http://notes.example/");
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(BookmarksDlgTest, DoubleClickSelectsSavesAndCloses)
{
    auto dlg = Open();
    QListWidget* list = List(*dlg);
    const QPoint at = list->visualItemRect(list->item(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);  // the first click of a double click
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->Address(), "a.example");
    EXPECT_EQ(m_app.Read("marks/a.url"), Shortcut("http://a.example"));
}

TEST_F(BookmarksDlgTest, AddAndModifyEditTheListOnlyUntilOk)
{
    auto dlg = Open();
    Edit(*dlg, "m_editName")->setText("Added");
    Edit(*dlg, "m_editAddress")->setText("added.example");
    Click(*dlg, "btnAdd");
    // Added is placed in order among the others but written nowhere until OK.
    EXPECT_EQ(Names(*dlg), (std::vector<std::string>{"a", "Added", "Base", "Lf", "News", "NoUrl", "Old"}));
    EXPECT_FALSE(m_app.Exists("marks/Added.url"));

    Select(*dlg, "News");
    Edit(*dlg, "m_editName")->setText("Zdaily");
    Click(*dlg, "btnModify");  // in place: not sorted again
    // Zdaily keeps News's row 4 and its address.
    EXPECT_EQ(Names(*dlg), (std::vector<std::string>{"a", "Added", "Base", "Lf", "Zdaily", "NoUrl", "Old"}));
    Click(*dlg, "btnModify");  // nothing selected any more
    EXPECT_EQ(Names(*dlg).size(), 7u);

    Click(*dlg, "btnOK");
    EXPECT_EQ(m_app.Read("marks/Added.url"), Shortcut("http://added.example"));
    EXPECT_EQ(m_app.Read("marks/Zdaily.url"), Shortcut("http://news.example/today"));
    // The file of the old name stays, so the next opening lists both (and "a" of
    // a.url.bak next to the a.url that OK wrote).
    EXPECT_TRUE(m_app.Exists("marks/News.url"));
    // Ten rows come back. a.url and a.url.bak both give "a", and Old.URL and the Old.url that OK
    // wrote both give "Old". News.url also stayed beside Zdaily.url.
    auto next = Open();
    EXPECT_EQ(Names(*next),
              (std::vector<std::string>{"a", "a", "Added", "Base", "Lf", "News", "NoUrl", "Old", "Old", "Zdaily"}));
}

TEST_F(BookmarksDlgTest, DeleteRemovesTheFileAtOnceOrSaysWhichFileItCouldNotRemove)
{
    auto dlg = Open();
    Select(*dlg, "News");
    Click(*dlg, "btnDelete");
    EXPECT_FALSE(m_app.Exists("marks/News.url"));
    EXPECT_TRUE(m_messages.Messages().empty());

    Select(*dlg, "NoUrl");  // no address: its file is still the one of its name
    Click(*dlg, "btnDelete");
    EXPECT_FALSE(m_app.Exists("marks/NoUrl.url"));

    Edit(*dlg, "m_editName")->setText("Fresh");
    Edit(*dlg, "m_editAddress")->setText("fresh.example");
    Click(*dlg, "btnAdd");
    // Fresh was never written, so removing its file fails and one critical message names the path.
    // The row still leaves the list, and the dialog stays open.
    Select(*dlg, "Fresh");
    Click(*dlg, "btnDelete");
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages()[0].icon, QMessageBox::Critical);
    EXPECT_TRUE(m_messages.Messages()[0].text.contains(QString::fromStdString(m_strMarks + "/Fresh.url")));
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(Names(*dlg), (std::vector<std::string>{"a", "Base", "Lf", "Old"}));

    // Cancel keeps what Delete removed removed, and writes nothing else.
    Click(*dlg, "btnCancel");
    // Cancel hands back no address, and a.url, which only OK would have written, is absent.
    EXPECT_EQ(dlg->result(), QDialog::Rejected);
    EXPECT_EQ(dlg->Address(), "");
    EXPECT_FALSE(m_app.Exists("marks/a.url"));
    EXPECT_EQ(m_app.Read("marks/Old.URL"), "[InternetShortcut]\r\nURL=http://old.example/\r\n");
    EXPECT_EQ(m_app.Read("_Signet.txt"), m_strMarks);
}

TEST_F(BookmarksDlgTest, OkWritesIntoTheFolderOfTheBoxAndRemembersIt)
{
    m_app.Write("other/Elsewhere.url", "URL=http://elsewhere.example/");
    const std::string other = m_app.PathOf("other");
    const std::string fresh = m_app.PathOf("new/deeper");
    {
        auto dlg = Open();
        Edit(*dlg, "m_editFolder")->setText(QString::fromStdString(other));
        Click(*dlg, "btnSet");
        // Set replaces the list with the bookmarks of the folder typed.
        EXPECT_EQ(Names(*dlg), std::vector<std::string>{"Elsewhere"});
        // Another folder without Set: the listed bookmarks go there, made if missing.
        Edit(*dlg, "m_editFolder")->setText(QString::fromStdString(fresh));
        Click(*dlg, "btnOK");
        // No row was selected, so the start address comes back unchanged.
        EXPECT_EQ(dlg->Address(), "http://start.example/");
    }
    // Read after the dialog's scope has ended; the nested folder was made and is named in the
    // folder file.
    EXPECT_EQ(m_app.Read("new/deeper/Elsewhere.url"), Shortcut("http://elsewhere.example/"));
    EXPECT_EQ(m_app.Read("_Signet.txt"), fresh);
}

// Set never loses a bookmark just added: a folder that does not exist is named and the
// list stays; another folder lists its bookmarks and keeps the ones not saved yet.
TEST_F(BookmarksDlgTest, SetKeepsTheBookmarksNotSavedYet)
{
    m_app.Write("other/Elsewhere.url", "URL=http://elsewhere.example/");
    auto dlg = Open();
    Edit(*dlg, "m_editName")->setText("Fresh");
    Edit(*dlg, "m_editAddress")->setText("fresh.example/");
    Click(*dlg, "btnAdd");
    Select(*dlg, "Old");
    Edit(*dlg, "m_editName")->setText("Renamed");
    Click(*dlg, "btnModify");
    const std::vector<std::string> listed = Names(*dlg);

    Edit(*dlg, "m_editFolder")->setText(QString::fromStdString(m_app.PathOf("missing")));
    Click(*dlg, "btnSet");
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages()[0].text.toStdString(),
              "There is no folder \"" + m_app.PathOf("missing") + "\": the list stays as it is.");
    EXPECT_EQ(Names(*dlg), listed);

    Edit(*dlg, "m_editFolder")->setText(QString::fromStdString(m_app.PathOf("other")));
    Click(*dlg, "btnSet");
    // Fresh and Renamed were not saved yet, so they stay beside the new folder's Elsewhere. Old,
    // which was read from disk, goes.
    EXPECT_EQ(Names(*dlg), (std::vector<std::string>{"Elsewhere", "Fresh", "Renamed"}));
    Click(*dlg, "btnOK");
    EXPECT_EQ(m_app.Read("other/Fresh.url"), Shortcut("http://fresh.example/"));
    // Renamed keeps the address it had as Old.
    EXPECT_EQ(m_app.Read("other/Renamed.url"), Shortcut("http://old.example/"));
}

TEST_F(BookmarksDlgTest, WithoutAFolderOkKeepsTheDialogAndItsBookmarksUntilOneIsSet)
{
    auto dlg = Open();
    Edit(*dlg, "m_editName")->setText("Fresh");
    Edit(*dlg, "m_editAddress")->setText("fresh.example/");
    Click(*dlg, "btnAdd");
    // "/a" is two characters, under the three a folder needs, so OK refuses.
    Edit(*dlg, "m_editFolder")->setText("/a");
    Click(*dlg, "btnOK");
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_EQ(m_messages.Messages()[0].text, "Missing path: choose the folder of the bookmarks.");
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(Names(*dlg).size(), 7u);  // nothing dropped
    // Nothing was accepted, so the folder file is unchanged and the address is still empty.
    EXPECT_EQ(m_app.Read("_Signet.txt"), m_strMarks);
    EXPECT_EQ(dlg->Address(), "");

    // The chosen folder does not exist yet; OK makes it and writes the bookmark there.
    Edit(*dlg, "m_editFolder")->setText(QString::fromStdString(m_app.PathOf("chosen")));
    Click(*dlg, "btnOK");
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(m_app.Read("chosen/Fresh.url"), Shortcut("http://fresh.example/"));
    EXPECT_EQ(m_app.Read("_Signet.txt"), m_app.PathOf("chosen"));
}

TEST_F(BookmarksDlgTest, WithoutAFolderOrBookmarksOkHandsBackTheAddress)
{
    fs::remove_all(m_app.PathOf("marks"));
    fs::remove(m_app.PathOf("_Signet.txt"));
    auto dlg = Open();
    // With no folder file and no marks folder nothing is listed, so OK needs no folder.
    ASSERT_EQ(Names(*dlg).size(), 0u);
    Click(*dlg, "btnOK");
    EXPECT_TRUE(m_messages.Messages().empty());
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_EQ(dlg->Address(), "http://start.example/");
}

TEST_F(BookmarksDlgTest, ALongAddressIsWrittenWhole)
{
    // Longer than kShortcutReadLimit, yet the file is still written in full.
    const std::string address = "http://long.example/" + std::string(2000, 'x');
    auto dlg = Open();
    Edit(*dlg, "m_editName")->setText("Long");
    Edit(*dlg, "m_editAddress")->setText(QString::fromStdString(address));
    Click(*dlg, "btnAdd");
    Click(*dlg, "btnOK");
    EXPECT_EQ(m_app.Read("marks/Long.url"), Shortcut(address));
}

TEST_F(BookmarksDlgTest, WithoutAFolderFileTheFolderBoxIsEmpty)
{
    fs::remove(m_app.PathOf("_Signet.txt"));
    // With no folder file the folder box starts empty, and an empty start address leaves the
    // address box empty.
    auto dlg = Open("");
    EXPECT_EQ(Edit(*dlg, "m_editFolder")->text(), "");
    EXPECT_EQ(Edit(*dlg, "m_editAddress")->text(), "");
}

TEST_F(BookmarksDlgTest, BrowseFillsTheFolderBoxWithoutReloading)
{
    auto dlg = Open();
    Click(*dlg, "btnBrowse");
    CPathDlg* pathDlg = dlg->findChild<CPathDlg*>();
    ASSERT_NE(pathDlg, nullptr);
    EXPECT_TRUE(pathDlg->isModal());
    // The chooser opens on the folder of the box; its parent is chosen.
    auto* folders = pathDlg->findChild<QListWidget*>("m_listFolders");
    // The chooser starts in the marks folder, so ".." picks the application folder.
    folders->setCurrentItem(folders->findItems("..", Qt::MatchExactly).front());
    pathDlg->findChild<QPushButton*>("m_btnOK")->click();
    EXPECT_EQ(Edit(*dlg, "m_editFolder")->text().toStdString(), m_app.Path());
    // Choosing a folder only fills the box; the six rows of marks stay until Set.
    EXPECT_EQ(Names(*dlg).size(), 6u);
}

}  // namespace
