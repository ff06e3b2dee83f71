// The main window: what it shows when it opens, its layout, keys and edits.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "AppFixture.h"
#include "DialogUnits.h"

namespace {

QString HomeTrawlex()
{
    return QString::fromLocal8Bit(qgetenv("HOME")) + "/Trawlex";
}

}  // namespace

using VeskDlgTest = AppFixture;

TEST_F(VeskDlgTest, OpensEmptyWithTheHomeDestinationWithoutWorkingFiles)
{
    CVeskDlg& dlg = Open();
    EXPECT_EQ(dlg.m_editUrls->toPlainText(), "");
    EXPECT_EQ(dlg.m_comboPath->currentText(), HomeTrawlex());
    EXPECT_EQ(dlg.m_comboPath->count(), 1);
    EXPECT_EQ(dlg.m_strPath, HomeTrawlex().toStdString());
    EXPECT_TRUE(fs::is_directory(m_appDir / "web"));
    EXPECT_EQ(g_bModified, 0);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(VeskDlgTest, OpensWithTheLastAddressesAndDestinations)
{
    WriteFile(m_appDir / "_url.txt", "http://a.test/\r\nb.test/x/");
    WriteFile(m_appDir / "_path.txt", "/tmp/one\r\n/tmp/two");
    CVeskDlg& dlg = Open();
    EXPECT_EQ(dlg.m_editUrls->toPlainText(), "http://a.test/\nb.test/x/");
    EXPECT_EQ(dlg.m_comboPath->currentText(), "/tmp/one");
    EXPECT_EQ(dlg.m_comboPath->count(), 2);
    EXPECT_EQ(dlg.m_strUrls, "http://a.test/\r\nb.test/x/");
    EXPECT_EQ(g_bModified, 0);  // the program's own loads change no project
}

TEST_F(VeskDlgTest, CaptionsMenusGridAndStates)
{
    CVeskDlg& dlg = Open();
    EXPECT_EQ(dlg.windowTitle(), "Trawlex ");
    EXPECT_EQ(dlg.m_btnCapture->text(), "Immediate capture");
    EXPECT_EQ(dlg.m_btnDelayed->text(), "Delayed capture");
    EXPECT_EQ(dlg.m_btnStop->text(), "Stop capture");
    EXPECT_EQ(dlg.m_btnResults->text(), "Results");
    EXPECT_EQ(dlg.m_btnBookmarks->text(), "Bookmarks");
    EXPECT_EQ(dlg.m_btnBrowse->text(), "...");

    QStringList labels;
    for (QLabel* label : dlg.findChildren<QLabel*>())
        if (!label->text().isEmpty())
            labels << label->text();
    for (const char* text : {"URL:", "Files :", "Volume:", "Path:", "Elapsed time :", "Unresolved links :"})
        EXPECT_TRUE(labels.contains(text)) << text;
    QStringList groups;
    for (QGroupBox* group : dlg.findChildren<QGroupBox*>())
        groups << group->title();
    EXPECT_EQ(groups, (QStringList{"Capture one or more WEB sites", "Log"}));

    QStringList menus;
    for (QAction* menu : dlg.findChild<QMenuBar*>()->actions()) {
        menus << menu->text();
        for (QAction* item : menu->menu()->actions())
            menus << (item->isSeparator() ? "-" : item->text());
    }
    EXPECT_EQ(menus, (QStringList{"Files", "New", "Open", "Save", "Save as ...", "-", "Options", "-", "Quit", "Help",
                                  "Index", "About ...", "Suggestions", "Contact, update"}));

    EXPECT_EQ(dlg.m_grid->rowCount(), 200);
    EXPECT_EQ(dlg.m_grid->columnCount(), 6);
    QStringList headers;
    for (int nCol = 0; nCol < 6; ++nCol)
        headers << dlg.m_grid->TextMatrix(0, nCol);
    EXPECT_EQ(headers, (QStringList{"Server", "URL", "Statement", "Size", "Saved", "URL"}));

    EXPECT_TRUE(dlg.m_btnCapture->isEnabled());
    EXPECT_TRUE(dlg.m_btnDelayed->isEnabled());
    EXPECT_FALSE(dlg.m_btnStop->isEnabled());
    EXPECT_FALSE(dlg.m_btnResults->isEnabled());
    for (QAction* item : {dlg.m_actNew, dlg.m_actOpen, dlg.m_actSave, dlg.m_actSaveAs, dlg.m_actOptions, dlg.m_actQuit})
        EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(dlg.m_picIdle->isVisibleTo(&dlg));
    for (QLabel* picture : {dlg.m_picStart, dlg.m_picAnimA, dlg.m_picAnimB})
        EXPECT_FALSE(picture->isVisibleTo(&dlg));
    EXPECT_TRUE(dlg.m_timer2.isActive());
    EXPECT_FALSE(dlg.m_timer1.isActive());
    EXPECT_FALSE(dlg.m_timer3.isActive());
}

TEST_F(VeskDlgTest, ControlsLieAtTheTemplatePositionsInDialogUnits)
{
    CVeskDlg& dlg = Open();
    const CDialogUnits units(dlg.font());
    EXPECT_EQ(dlg.m_btnCapture->geometry(), units.Rect(297, 15, 69, 19));
    EXPECT_EQ(dlg.m_grid->geometry(), units.Rect(21, 97, 218, 103));
    EXPECT_EQ(dlg.m_editStatus->geometry(), units.Rect(14, 227, 357, 12));
    EXPECT_EQ(dlg.m_picIdle->geometry(), dlg.m_picStart->geometry());
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize());  // not resizable
    EXPECT_EQ(dlg.width(), units.X(384));
}

TEST_F(VeskDlgTest, TypingInEitherBoxMarksTheProject)
{
    CVeskDlg& dlg = Open();
    QTest::keyClicks(dlg.m_editUrls, "x");
    EXPECT_EQ(g_bModified, 1);
    g_bModified = 0;
    QTest::keyClicks(dlg.m_comboPath->lineEdit(), "y");
    EXPECT_EQ(g_bModified, 1);
}

TEST_F(VeskDlgTest, EnterInTheDestinationBoxEndsWithoutSavingOrAsking)
{
    CVeskDlg& dlg = Open();
    g_bModified = 1;
    g_bCapturing = 1;
    dlg.show();
    QSignalSpy accepted(&dlg, &QDialog::accepted);
    QTest::keyClick(dlg.m_comboPath->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(dlg.m_comboPath->count(), 1);  // Enter adds nothing to the list
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(m_dialogs.empty());
    EXPECT_EQ(g_bCapturing, 1);  // Enter does not stop a capture
}

TEST_F(VeskDlgTest, EscapeAndQuitStopTheCaptureAndQuitSavesAChangedProject)
{
    CVeskDlg& dlg = Open();
    dlg.show();
    g_bCapturing = 1;
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(g_bCapturing, 0);
    EXPECT_TRUE(m_dialogs.empty());

    g_bCapturing = 1;
    g_bModified = 1;
    AnswerFileDialog(m_appDir / "web" / "q.www");
    dlg.OnFileQuit();
    EXPECT_EQ(g_bCapturing, 0);
    EXPECT_EQ(ReadFile(m_appDir / "web" / "q.www"), "q");
    EXPECT_EQ(g_bModified, 0);
}

TEST_F(VeskDlgTest, ReadingTooLongTextsFailsAndLeavesTheFollowingMembers)
{
    CVeskDlg& dlg = Open();
    const std::string strBefore = dlg.m_strPath;
    dlg.m_editUrls->setPlainText(QString(CVeskDlg::kMaxUrlsChars + 1, 'a'));
    dlg.m_comboPath->setEditText("/tmp/new");
    EXPECT_FALSE(dlg.UpdateData());
    EXPECT_EQ(dlg.m_strPath, strBefore);  // read after the address box, so not read
    dlg.m_editUrls->clear();
    dlg.m_comboPath->setEditText(QString(CVeskDlg::kMaxPathChars + 1, 'p'));
    EXPECT_FALSE(dlg.UpdateData());
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[0].text, "Please enter no more than 4900 characters.");
    EXPECT_EQ(m_messages[1].text, "Please enter no more than 200 characters.");
}

TEST_F(VeskDlgTest, TypingStopsAtTheAddressBoxLimit)
{
    CVeskDlg& dlg = Open();
    dlg.m_editUrls->setPlainText(QString(CVeskDlg::kMaxUrlsChars - 2, 'a'));
    dlg.m_editUrls->moveCursor(QTextCursor::End);
    QTest::keyClicks(dlg.m_editUrls, "bcde");
    EXPECT_EQ(dlg.m_editUrls->toPlainText().size(), CVeskDlg::kMaxUrlsChars);
    EXPECT_TRUE(dlg.m_editUrls->toPlainText().endsWith("abc"));
}
