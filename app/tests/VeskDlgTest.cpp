// The main window: what it shows when it opens, its layout, keys and edits.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <map>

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
        for (QAction* item : menu->menu()->actions()) {
            const QString shortcut = item->shortcut().toString();
            menus << (item->isSeparator() ? "-" : item->text() + (shortcut.isEmpty() ? "" : " " + shortcut));
        }
    }
    EXPECT_EQ(menus, (QStringList{"&Files", "&New Ctrl+N", "&Open Ctrl+O", "&Save Ctrl+S", "Save &as ...", "-",
                                  "O&ptions", "-", "&Quit Ctrl+Q", "&Help", "&Index", "&About ...", "&Suggestions",
                                  "&Contact, update"}));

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
    EXPECT_EQ(dlg.size(), dlg.minimumSize());  // the template's size is the smallest
    EXPECT_EQ(dlg.width(), units.X(384));
}

TEST_F(VeskDlgTest, TwiceTheSizeKeepsEveryControlInViewAndGivesTheRoomToTheAddressBoxAndTheGrid)
{
    CVeskDlg& dlg = Open();
    dlg.show();
    QWidget* client = dlg.m_editUrls->parentWidget();
    const QList<QWidget*> controls = client->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    std::map<QWidget*, QRect> smallest;
    for (QWidget* control : controls)
        smallest[control] = control->geometry();
    const QSize extra = dlg.size();
    dlg.resize(dlg.size() * 2);
    QCoreApplication::processEvents();
    ASSERT_EQ(dlg.size(), extra * 2);

    std::vector<QWidget*> focusable;
    for (QWidget* control : controls) {
        if (!control->isVisibleTo(&dlg))
            continue;
        const QRect rect = control->geometry();
        EXPECT_TRUE(client->rect().contains(rect)) << control->objectName().toStdString();
        EXPECT_TRUE(dlg.rect().contains(QRect(client->mapTo(&dlg, rect.topLeft()), rect.size())));
        if (control->focusPolicy() != Qt::NoFocus)
            focusable.push_back(control);
    }
    for (size_t i = 0; i < focusable.size(); ++i)
        for (size_t j = i + 1; j < focusable.size(); ++j)
            EXPECT_FALSE(focusable[i]->geometry().intersects(focusable[j]->geometry()))
                << focusable[i]->objectName().toStdString() << " " << focusable[j]->objectName().toStdString();

    // The address box and the grid take all the extra width and share the extra height;
    // the buttons, counters and pictures keep their sizes.
    auto grown = [&](QWidget* control) { return control->size() - smallest[control].size(); };
    EXPECT_EQ(grown(dlg.m_editUrls).width(), extra.width());
    EXPECT_EQ(grown(dlg.m_grid).width(), extra.width());
    EXPECT_GT(grown(dlg.m_editUrls).height(), 0);
    EXPECT_GT(grown(dlg.m_grid).height(), grown(dlg.m_editUrls).height());
    EXPECT_EQ(grown(dlg.m_editUrls).height() + grown(dlg.m_grid).height(), extra.height());
    for (QWidget* fixed : std::initializer_list<QWidget*>{dlg.m_btnCapture, dlg.m_btnStop, dlg.m_btnResults,
                                                         dlg.m_btnBookmarks, dlg.m_btnBrowse, dlg.m_editFiles,
                                                         dlg.m_editClock, dlg.m_picIdle})
        EXPECT_EQ(grown(fixed), QSize(0, 0)) << fixed->objectName().toStdString();
    // The buttons keep to the right edge.
    EXPECT_EQ(dlg.m_btnCapture->geometry().right(), smallest[dlg.m_btnCapture].right() + extra.width());

    dlg.resize(dlg.minimumSize());
    QCoreApplication::processEvents();
    for (QWidget* control : controls)
        EXPECT_EQ(control->geometry(), smallest[control]) << control->objectName().toStdString();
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

TEST_F(VeskDlgTest, NeitherEnterInABoxNorEscapeClosesTheWindow)
{
    CVeskDlg& dlg = Open();
    g_bModified = 1;
    dlg.show();
    QTest::keyClick(dlg.m_comboPath->lineEdit(), Qt::Key_Return);
    QTest::keyClick(dlg.m_comboPath->lineEdit(), Qt::Key_Enter);
    QTest::keyClick(dlg.m_comboPath->lineEdit(), Qt::Key_Escape);
    QTest::keyClick(dlg.m_editUrls, Qt::Key_Escape);
    QTest::keyClick(dlg.m_editFiles, Qt::Key_Return);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.m_comboPath->count(), 1);  // Enter adds nothing to the list
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(m_dialogs.empty());
}

TEST_F(VeskDlgTest, TheDestinationBoxDoesNotCompleteWhatIsTyped)
{
    WriteFile(m_appDir / "_path.txt", "/tmp/older-capture");
    CVeskDlg& dlg = Open();
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.m_comboPath->lineEdit()->clear();
    dlg.m_comboPath->setFocus();
    QTest::keyClicks(dlg.m_comboPath->lineEdit(), "/tm");
    EXPECT_EQ(dlg.m_comboPath->currentText().toStdString(), "/tm");
    EXPECT_EQ(dlg.m_comboPath->itemText(0).toStdString(), "/tmp/older-capture");  // still in the list
}

TEST_F(VeskDlgTest, QuitAsksToSaveChangesAndCancelKeepsEverything)
{
    struct Case {
        const char* name;
        QMessageBox::StandardButton answer;
        bool bSaveAsAnswered;
        bool bClosed;
        bool bSaved;
    } cases[] = {
        {"Cancel", QMessageBox::Cancel, false, false, false},
        {"Yes, then Save as cancelled", QMessageBox::Yes, false, false, false},
        {"Yes", QMessageBox::Yes, true, true, true},
        {"No", QMessageBox::No, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(m_appDir / "web" / "q.www");
        m_messages.clear();
        m_nextAnswer = c.answer;
        if (c.bSaveAsAnswered)
            AnswerFileDialog(m_appDir / "web" / "q.www");
        CVeskDlg& dlg = Open();
        dlg.show();
        dlg.m_editUrls->setPlainText("http://a.test/");  // typed: marks the project
        dlg.m_actQuit->trigger();
        ASSERT_EQ(m_messages.size(), 1u);
        EXPECT_EQ(m_messages[0].caption, "Project");
        EXPECT_EQ(m_messages[0].text, "Save changes to the project?");
        EXPECT_EQ(dlg.isVisible(), !c.bClosed);
        EXPECT_EQ(fs::exists(m_appDir / "web" / "q.www"), c.bSaved);
        EXPECT_EQ(g_bModified, c.bSaved ? 0 : 1);
        EXPECT_EQ(dlg.m_editUrls->toPlainText(), "http://a.test/");
    }
    // Nothing changed, nothing asked.
    m_messages.clear();
    CVeskDlg& dlg = Open();
    dlg.show();
    dlg.m_actQuit->trigger();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(VeskDlgTest, TheUserWidensAGridColumnByDraggingItsEdge)
{
    CVeskDlg& dlg = Open();
    dlg.show();
    QHeaderView* header = dlg.m_grid->horizontalHeader();
    ASSERT_TRUE(header->isVisible());
    const int nBefore = header->sectionSize(1);
    const QPoint edge(header->sectionViewportPosition(1) + nBefore - 1, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(header->viewport(), edge + QPoint(40, 0));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, edge + QPoint(40, 0));
    EXPECT_EQ(header->sectionSize(1), nBefore + 40);
}

TEST_F(VeskDlgTest, TabEntersTheLogGridOnceAndLeavesItWithTheNextTab)
{
    CVeskDlg& dlg = Open();
    dlg.show();
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.m_btnStop->setEnabled(true);
    dlg.m_btnStop->setFocus();
    QTest::keyClick(dlg.m_btnStop, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dlg.m_grid);
    QTest::keyClick(dlg.m_grid, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), dlg.m_grid);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);  // Quit, unchanged: no question
    EXPECT_FALSE(dlg.isVisible());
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
