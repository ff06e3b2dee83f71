/*
 * Drives CPathDlg as a user would, with real mouse clicks, double clicks and key presses, over a
 * temporary tree holding the folders A, A/B, A/Zeta, the hidden A/.hidden and the file A/file.txt.
 * The fixture shows a dialog opened on the root before each test and checks afterwards that the
 * process's current directory was never changed. WalkTo enters the tree one level per double click
 * from the root, and NewPath drives the name dialog that opens modally over it.
 */
#include "PathDlg.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "NewPathDlg.h"

namespace fs = std::filesystem;

namespace {

class PathDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        // Canonical form drops symbolic links, "." and ".." from the temporary path, so each of
        // its components is a folder name that the list shows at its level.
        m_strTop = fs::canonical(m_tmp.path().toStdString()).string();
        fs::create_directories(m_strTop + "/A/B");
        fs::create_directories(m_strTop + "/A/.hidden");
        fs::create_directories(m_strTop + "/A/Zeta");
        // A plain file next to the folders, which the list must leave out.
        std::ofstream(m_strTop + "/A/file.txt") << "x";
        m_strCwd = fs::current_path().string();
        m_dlg.show();
        // Lets the shown dialog lay itself out, so list items have a place to be clicked.
        QCoreApplication::processEvents();
    }
    // The process's current directory belongs to the capture thread: never changed.
    void TearDown() override { EXPECT_EQ(fs::current_path().string(), m_strCwd); }

    QString PathBox() { return m_dlg.findChild<QLineEdit*>("m_editPath")->text(); }
    QListWidget* Folders() { return m_dlg.findChild<QListWidget*>("m_listFolders"); }
    QStringList FolderNames()
    {
        QStringList names;
        for (int i = 0; i < Folders()->count(); ++i)
            names.append(Folders()->item(i)->text());
        return names;
    }
    // Where a folder of the list is shown.
    QPoint Place(const std::string& name)
    {
        QList<QListWidgetItem*> items = Folders()->findItems(QString::fromStdString(name), Qt::MatchExactly);
        EXPECT_EQ(items.size(), 1) << name;
        if (items.isEmpty())
            return {};
        // Scrolled into view first, so that the click lands on the item and not beside the list.
        Folders()->scrollToItem(items.front());
        return Folders()->visualItemRect(items.front()).center();
    }
    // A click on a folder of the list: selects it.
    void Select(const std::string& name)
    {
        QTest::mouseClick(Folders()->viewport(), Qt::LeftButton, {}, Place(name));
        QCoreApplication::processEvents();
    }
    // A double click on a folder of the list: enters it.
    void Enter(const std::string& name)
    {
        const QPoint place = Place(name);
        // The single click selects the item; the double click then enters it through a queued
        // call, which processEvents runs.
        QTest::mouseClick(Folders()->viewport(), Qt::LeftButton, {}, place);
        QTest::mouseDClick(Folders()->viewport(), Qt::LeftButton, {}, place);
        QCoreApplication::processEvents();
    }
    // From "/" down to the folder, one double click per level.
    void WalkTo(const std::string& folder)
    {
        // relative_path drops the leading "/"; e.g. /tmp/pathdlg-x/A is entered as tmp, then
        // pathdlg-x, then A.
        for (const fs::path& part : fs::path(folder).relative_path())
            Enter(part.string());
        ASSERT_EQ(PathBox().toStdString(), folder);
    }
    void NewPath(const QString& name, bool bOK = true)
    {
        m_dlg.findChild<QPushButton*>("m_btnNewPath")->click();
        CNewPathDlg* newDlg = nullptr;
        // Earlier name dialogs are deleted later and may still be children, so only the visible
        // one is taken.
        for (CNewPathDlg* child : m_dlg.findChildren<CNewPathDlg*>())
            if (child->isVisible())
                newDlg = child;
        ASSERT_NE(newDlg, nullptr);
        EXPECT_TRUE(newDlg->isModal());
        newDlg->findChild<QLineEdit*>("m_editName")->setText(name);
        newDlg->findChild<QPushButton*>(bOK ? "m_btnOK" : "m_btnCancel")->click();
        QCoreApplication::processEvents();
    }

    // QTemporaryDir fills in the X's and removes the tree when the fixture is destroyed.
    QTemporaryDir m_tmp{QDir::tempPath() + "/pathdlg-XXXXXX"};
    std::string m_strTop;
    std::string m_strCwd;
    CPathDlg m_dlg;
};

TEST_F(PathDlgTest, OpensOnTheRootWithTheRootSelected)
{
    EXPECT_EQ(PathBox(), "/");
    auto* places = m_dlg.findChild<QComboBox*>("m_comboPlaces");
    EXPECT_EQ(places->currentText(), "/");
    // "Go to:" leads home, to the root, then to the other mounted file systems in order.
    QStringList roots;
    // Entries from index 2 on are the other mounted file systems, which must come sorted.
    for (int i = 2; i < places->count(); ++i)
        roots.append(places->itemText(i));
    EXPECT_EQ(places->itemText(0), QDir::homePath());
    EXPECT_EQ(places->itemText(1), "/");
    EXPECT_TRUE(std::is_sorted(roots.begin(), roots.end()));
    QStringList names = FolderNames();
    ASSERT_GE(names.size(), 2);
    EXPECT_EQ(names.mid(0, 2), QStringList({".", ".."}));
    // Either folder shows that the list is the root's own.
    EXPECT_TRUE(names.contains("tmp") || names.contains("usr"));
    for (const QString& name : names.mid(2))
        EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
}

TEST_F(PathDlgTest, EnteringFoldersMovesThePathBoxAndListsOnlyVisibleFolders)
{
    WalkTo(m_strTop + "/A");
    // The sorted list puts "." and ".." first; .hidden and file.txt are not listed.
    EXPECT_EQ(FolderNames(), QStringList({".", "..", "B", "Zeta"}));
    Enter("B");
    EXPECT_EQ(PathBox().toStdString(), m_strTop + "/A/B");
    EXPECT_EQ(FolderNames(), QStringList({".", ".."}));
    Enter("..");
    EXPECT_EQ(PathBox().toStdString(), m_strTop + "/A");
    Enter(".");
    EXPECT_EQ(PathBox().toStdString(), m_strTop + "/A");

    // A folder that went away meanwhile cannot be entered: the dialog stays where it was.
    fs::remove(m_strTop + "/A/Zeta");
    // Zeta is still in the stale list, so it can be double clicked; entering fails, the folder
    // stays, and the refill drops it.
    Enter("Zeta");
    EXPECT_EQ(PathBox().toStdString(), m_strTop + "/A");
    EXPECT_EQ(FolderNames(), QStringList({".", "..", "B"}));
}

TEST_F(PathDlgTest, TheParentOfTheRootIsTheRoot)
{
    WalkTo(m_strTop);
    const fs::path top(m_strTop);
    // One ".." per component after the root; e.g. three components give three steps back to "/".
    for (auto part = std::next(top.begin()); part != top.end(); ++part)
        Enter("..");
    EXPECT_EQ(PathBox(), "/");
    // The lexically normal form of "/.." is "/", so the root stays.
    Enter("..");
    EXPECT_EQ(PathBox(), "/");
    EXPECT_TRUE(FolderNames().contains("tmp") || FolderNames().contains("usr"));
}

TEST_F(PathDlgTest, GoingToAPlaceShowsIt)
{
    WalkTo(m_strTop + "/A");
    auto* places = m_dlg.findChild<QComboBox*>("m_comboPlaces");
    // Changing the index runs GoToPlace; the later Enter(".") shows that the home folder became
    // the current one.
    places->setCurrentIndex(0);
    EXPECT_EQ(PathBox(), QDir::homePath());
    Enter(".");
    EXPECT_EQ(PathBox(), QDir::homePath());
    places->setCurrentIndex(1);
    EXPECT_EQ(PathBox(), "/");
    EXPECT_TRUE(FolderNames().contains("tmp") || FolderNames().contains("usr"));
}

TEST_F(PathDlgTest, AClickOrALetterSelectsAFolderWithoutEnteringIt)
{
    WalkTo(m_strTop + "/A");
    // A single click only shows the selection in the path box; the list stays on A.
    Select("B");
    EXPECT_EQ(PathBox().toStdString(), m_strTop + "/A/B");  // what OK hands back
    EXPECT_EQ(FolderNames(), QStringList({".", "..", "B", "Zeta"}));
    // Keyboard search in the list selects the first folder starting with Z.
    QTest::keyClick(Folders(), Qt::Key_Z);
    EXPECT_EQ(PathBox().toStdString(), m_strTop + "/A/Zeta");
    EXPECT_EQ(FolderNames(), QStringList({".", "..", "B", "Zeta"}));
    Select("..");
    EXPECT_EQ(PathBox().toStdString(), m_strTop);
    m_dlg.findChild<QPushButton*>("m_btnOK")->click();
    EXPECT_EQ(m_dlg.Path(), m_strTop);
}

TEST_F(PathDlgTest, OpensOnTheFolderItIsGivenOrOnTheNearestOneAbove)
{
    // An existing start, and one two levels below it that does not exist; both list A's folders.
    for (const std::string& start : {m_strTop + "/A", m_strTop + "/A/new/deeper"}) {
        SCOPED_TRACE(start);
        CPathDlg dlg(nullptr, start);
        dlg.show();
        EXPECT_EQ(dlg.findChild<QLineEdit*>("m_editPath")->text().toStdString(), start);
        QStringList names;
        auto* list = dlg.findChild<QListWidget*>("m_listFolders");
        for (int i = 0; i < list->count(); ++i)
            names.append(list->item(i)->text());
        EXPECT_EQ(names, QStringList({".", "..", "B", "Zeta"}));
        dlg.findChild<QPushButton*>("m_btnOK")->click();
        EXPECT_EQ(dlg.Path(), start);  // OK alone keeps it, though it does not exist yet
    }
    EXPECT_FALSE(fs::exists(m_strTop + "/A/new"));
}

TEST_F(PathDlgTest, TheListShowsAtLeastTenFoldersAndGrowsWithTheDialog)
{
    QListWidget* list = Folders();
    const int nRow = list->sizeHintForRow(0);
    ASSERT_GT(nRow, 0);
    // The dialog opens larger than its minimum, giving the list room for at least ten rows.
    EXPECT_GE(list->viewport()->height() / nRow, 10);
    const QSize before = list->size();
    m_dlg.resize(m_dlg.size() + QSize(100, 200));
    QCoreApplication::processEvents();
    // The list is anchored on all four sides, so it takes the whole growth.
    EXPECT_EQ(list->size(), before + QSize(100, 200));
}

TEST_F(PathDlgTest, NewPathComposesWithOneSlashAndCreatesNothing)
{
    NewPath("site1");
    // The root's path box already ends in "/", so no second slash is added.
    EXPECT_EQ(PathBox(), "/site1");

    WalkTo(m_strTop + "/A");
    NewPath("site1");
    EXPECT_EQ(PathBox().toStdString(), m_strTop + "/A/site1");
    EXPECT_FALSE(fs::exists(m_strTop + "/A/site1"));
    NewPath("ignored", false);  // Cancel changes nothing
    EXPECT_EQ(PathBox().toStdString(), m_strTop + "/A/site1");

    Select(".");  // a selection shows the folder again
    // An empty name leaves only the slash that was added.
    NewPath("");
    EXPECT_EQ(PathBox().toStdString(), m_strTop + "/A/");

    // The path box already ends in "/", so web follows it directly.
    NewPath("web");
    m_dlg.findChild<QPushButton*>("m_btnOK")->click();
    EXPECT_EQ(m_dlg.Path(), m_strTop + "/A/web");  // handed back though it does not exist
    EXPECT_EQ(m_dlg.result(), QDialog::Accepted);
}

TEST_F(PathDlgTest, CancelAndEscapeHandBackNothing)
{
    m_dlg.findChild<QPushButton*>("m_btnCancel")->click();
    EXPECT_EQ(m_dlg.Path(), "");
    EXPECT_EQ(m_dlg.result(), QDialog::Rejected);

    CPathDlg again(nullptr, "/tmp");
    again.show();
    // Escape goes through reject, which clears the result and hides the dialog.
    QTest::keyClick(&again, Qt::Key_Escape);
    EXPECT_EQ(again.Path(), "");
    EXPECT_FALSE(again.isVisible());
}

}  // namespace
