// The main window: what it shows when it opens, its layout, keys and edits.
#include <QAbstractItemView>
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

// The default destination is Trawlex under $HOME. It is read from the environment so the
// expectation follows the HOME of the test run.
QString HomeTrawlex()
{
    return QString::fromLocal8Bit(qgetenv("HOME")) + "/Trawlex";
}

}  // namespace

using VeskDlgTest = AppFixture;

TEST_F(VeskDlgTest, OpensEmptyWithTheHomeDestinationWithoutWorkingFiles)
{
    CVeskDlg& dlg = Open();
    EXPECT_EQ(Urls()->toPlainText(), "");
    EXPECT_EQ(PathBox()->currentText(), HomeTrawlex());
    // Without a _path.txt, the list holds only the default destination.
    EXPECT_EQ(PathBox()->count(), 1);
    EXPECT_EQ(dlg.m_strPath, HomeTrawlex().toStdString());
    // Opening the window creates the web folder where projects are kept.
    EXPECT_TRUE(fs::is_directory(m_appDir / "web"));
    EXPECT_EQ(g_bModified, 0);
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(VeskDlgTest, OpensWithTheLastAddressesAndDestinations)
{
    WriteFile(m_appDir / "_url.txt", "http://a.test/\r\nb.test/x/");
    WriteFile(m_appDir / "_path.txt", "/tmp/one\r\n/tmp/two");
    CVeskDlg& dlg = Open();
    // CR LF in the file becomes a plain line break in the box, while m_strUrls keeps the CR LF.
    EXPECT_EQ(Urls()->toPlainText(), "http://a.test/\nb.test/x/");
    EXPECT_EQ(PathBox()->currentText(), "/tmp/one");
    EXPECT_EQ(PathBox()->count(), 2);
    EXPECT_EQ(dlg.m_strUrls, "http://a.test/\r\nb.test/x/");
    EXPECT_EQ(g_bModified, 0);  // the program's own loads change no project
}

// The drop-down list of destinations shows each whole, however long.
TEST_F(VeskDlgTest, TheDestinationListIsAsWideAsItsLongestEntry)
{
    // The 150 x's make this entry wider than the destination box itself.
    const std::string longPath = "/tmp/" + std::string(150, 'x') + "/end";
    WriteFile(m_appDir / "_path.txt", "/tmp/short\r\n" + longPath);
    Open();
    QAbstractItemView* list = PathBox()->view();
    // The drop-down list is at least as wide as its longest entry. Text that still does not fit is
    // cut on the left, so the end of the path stays visible.
    EXPECT_GT(list->minimumWidth(), list->fontMetrics().horizontalAdvance(QString::fromStdString(longPath)));
    EXPECT_GT(list->minimumWidth(), PathBox()->width());
    EXPECT_EQ(list->textElideMode(), Qt::ElideLeft);
}

TEST_F(VeskDlgTest, CaptionsMenusGridAndStates)
{
    CVeskDlg& dlg = Open();
    EXPECT_EQ(dlg.windowTitle(), "Trawlex");
    EXPECT_EQ(Button("m_btnCapture")->text(), "Immediate capture");
    EXPECT_EQ(Button("m_btnDelayed")->text(), "Delayed capture");
    EXPECT_EQ(Button("m_btnStop")->text(), "Stop capture");
    EXPECT_EQ(Button("m_btnResults")->text(), "Results");
    EXPECT_EQ(Button("m_btnOpenCopy")->text(), "Open copy");
    EXPECT_EQ(Button("m_btnBookmarks")->text(), "Bookmarks");
    EXPECT_EQ(Button("m_btnBrowse")->text(), "...");

    QStringList labels;
    for (QLabel* label : dlg.findChildren<QLabel*>())
        if (!label->text().isEmpty())
            labels << label->text();
    // The captions are matched exactly as written, including the blanks before some colons.
    for (const char* text : {"URL:", "Files :", "Volume:", "Path:", "Elapsed time :", "Unresolved links :", "File:"})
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
    // The menus are flattened as each top menu followed by its items. A separator is "-" and a
    // shortcut follows its item after a blank.
    EXPECT_EQ(menus, (QStringList{"&Files", "&New Ctrl+N", "&Open Ctrl+O", "&Save Ctrl+S", "Save &as ...", "-",
                                  "O&ptions", "-", "&Quit Ctrl+Q", "&Help", "&Index F1", "&About ..."}));

    EXPECT_EQ(Grid()->Rows(), 1);  // the header row; the log grows with the capture
    EXPECT_EQ(Grid()->Cols(), 6);
    QStringList headers;
    for (int nCol = 0; nCol < 6; ++nCol)
        headers << Grid()->TextMatrix(0, nCol);
    EXPECT_EQ(headers, (QStringList{"Server", "Name", "Statement", "Size", "Saved", "Local copy"}));

    EXPECT_TRUE(Button("m_btnCapture")->isEnabled());
    EXPECT_TRUE(Button("m_btnDelayed")->isEnabled());
    EXPECT_FALSE(Button("m_btnStop")->isEnabled());
    EXPECT_FALSE(Button("m_btnResults")->isEnabled());
    EXPECT_FALSE(Button("m_btnOpenCopy")->isEnabled());
    for (QAction* item : {Action("m_actNew"), Action("m_actOpen"), Action("m_actSave"), Action("m_actSaveAs"), Action("m_actOptions"), Action("m_actQuit")})
        EXPECT_TRUE(item->isEnabled());
    // At rest, only the idle picture is shown and the start and animation pictures are hidden.
    EXPECT_TRUE(Picture("m_picIdle")->isVisibleTo(&dlg));
    for (QLabel* picture : {Picture("m_picStart"), Picture("m_picAnimA"), Picture("m_picAnimB")})
        EXPECT_FALSE(picture->isVisibleTo(&dlg));
    // Only timer 2 runs once the window is open.
    EXPECT_TRUE(Timer(2)->isActive());
    EXPECT_FALSE(Timer(1)->isActive());
    EXPECT_FALSE(Timer(3)->isActive());
}

TEST_F(VeskDlgTest, ControlsLieAtTheTemplatePositionsInDialogUnits)
{
    CVeskDlg& dlg = Open();
    dlg.resize(dlg.minimumSize());  // the template's size is the smallest
    QCoreApplication::processEvents();
    // Dialog units are computed from the window font, so the expected rectangles follow whatever
    // font is in use.
    const CDialogUnits units(dlg.font());
    EXPECT_EQ(Button("m_btnCapture")->geometry(), units.Rect(297, 15, 69, 19));
    EXPECT_EQ(Grid()->geometry(), units.Rect(21, 97, 218, 103));
    EXPECT_EQ(Box("m_editStatus")->geometry(), units.Rect(14, 227, 357, 12));
    EXPECT_EQ(Picture("m_picIdle")->geometry(), Picture("m_picStart")->geometry());
    // The smallest window width is 384 dialog units.
    EXPECT_EQ(dlg.minimumWidth(), units.X(384));
}

// The first start opens larger than the template; then the window opens as it was
// closed, maximised or not. A file that is not of the form is passed over.
TEST_F(VeskDlgTest, TheWindowOpensAtTheSizeAndStateItWasClosedIn)
{
    // With no _window.txt, the window opens larger than its minimum.
    CVeskDlg& first = Open();
    const QSize firstSize = first.size();
    EXPECT_GT(firstSize.width(), first.minimumWidth());
    EXPECT_GT(firstSize.height(), first.minimumHeight());
    first.show();
    const QSize chosen = first.minimumSize() + QSize(123, 45);
    first.resize(chosen);
    // Closing writes the width, the height and a maximised flag of 0 or 1.
    first.close();
    EXPECT_EQ(ReadFile(m_appDir / "_window.txt"),
              std::to_string(chosen.width()) + " " + std::to_string(chosen.height()) + " 0\n");
    EXPECT_EQ(Open().size(), chosen);

    WriteFile(m_appDir / "_window.txt", std::to_string(chosen.width()) + " " + std::to_string(chosen.height()) + " 1\n");
    EXPECT_TRUE(Open().windowState() & Qt::WindowMaximized);

    // Each text is rejected and gives the first-start size, not maximised: empty, too few fields,
    // not numbers, a flag other than 0 or 1, a negative width, or an oversized height.
    for (const char* text : {"", "12", "x y 0", "800 600 2", "-5 600 0", "800 600000000 0"}) {
        WriteFile(m_appDir / "_window.txt", text);
        CVeskDlg& dlg = Open();
        EXPECT_EQ(dlg.size(), firstSize) << text;
        EXPECT_FALSE(dlg.windowState() & Qt::WindowMaximized) << text;
    }
}

TEST_F(VeskDlgTest, TwiceTheSizeKeepsEveryControlInViewAndGivesTheRoomToTheAddressBoxAndTheGrid)
{
    CVeskDlg& dlg = Open();
    dlg.resize(dlg.minimumSize());
    dlg.show();
    QWidget* client = Urls()->parentWidget();
    // Only direct children of the client area are taken, so their geometries are in client
    // coordinates.
    const QList<QWidget*> controls = client->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    std::map<QWidget*, QRect> smallest;
    for (QWidget* control : controls)
        smallest[control] = control->geometry();
    // Doubling the minimum size adds exactly the minimum size again, so extra is the growth in
    // each direction.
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
        // Each control is also mapped to window coordinates and must lie inside the window.
        EXPECT_TRUE(dlg.rect().contains(QRect(client->mapTo(&dlg, rect.topLeft()), rect.size())));
        // Only controls that take focus are checked for overlap, because the idle and start
        // pictures share one rectangle.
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
    EXPECT_EQ(grown(Urls()).width(), extra.width());
    EXPECT_EQ(grown(Grid()).width(), extra.width());
    EXPECT_GT(grown(Urls()).height(), 0);
    EXPECT_GT(grown(Grid()).height(), grown(Urls()).height());
    // Together the two heights take all of the extra height, and the grid's share is the larger
    // one.
    EXPECT_EQ(grown(Urls()).height() + grown(Grid()).height(), extra.height());
    for (QWidget* fixed : std::initializer_list<QWidget*>{Button("m_btnCapture"), Button("m_btnStop"), Button("m_btnResults"),
                                                         Button("m_btnBookmarks"), Button("m_btnBrowse"), Box("m_editFiles"),
                                                         Box("m_editClock"), Picture("m_picIdle")})
        EXPECT_EQ(grown(fixed), QSize(0, 0)) << fixed->objectName().toStdString();
    // The buttons keep to the right edge.
    EXPECT_EQ(Button("m_btnCapture")->geometry().right(), smallest[Button("m_btnCapture")].right() + extra.width());

    // Shrinking back restores every control's rectangle exactly, so the layout depends only on the
    // window size.
    dlg.resize(dlg.minimumSize());
    QCoreApplication::processEvents();
    for (QWidget* control : controls)
        EXPECT_EQ(control->geometry(), smallest[control]) << control->objectName().toStdString();
}

TEST_F(VeskDlgTest, TypingInEitherBoxMarksTheProject)
{
    Open();
    QTest::keyClicks(Urls(), "x");
    EXPECT_EQ(g_bModified, 1);
    // The flag is cleared between the two boxes so the second check does not pass on the first
    // box's mark.
    g_bModified = 0;
    QTest::keyClicks(PathBox()->lineEdit(), "y");
    EXPECT_EQ(g_bModified, 1);
}

TEST_F(VeskDlgTest, NeitherEnterInABoxNorEscapeClosesTheWindow)
{
    CVeskDlg& dlg = Open();
    // The flag is set so that any attempt to close would ask a question. An empty m_messages then
    // shows that none was made.
    g_bModified = 1;
    dlg.show();
    QTest::keyClick(PathBox()->lineEdit(), Qt::Key_Return);
    QTest::keyClick(PathBox()->lineEdit(), Qt::Key_Enter);
    QTest::keyClick(PathBox()->lineEdit(), Qt::Key_Escape);
    QTest::keyClick(Urls(), Qt::Key_Escape);
    QTest::keyClick(Box("m_editFiles"), Qt::Key_Return);
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(PathBox()->count(), 1);  // Enter adds nothing to the list
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(m_dialogs.empty());
}

TEST_F(VeskDlgTest, TheDestinationBoxDoesNotCompleteWhatIsTyped)
{
    WriteFile(m_appDir / "_path.txt", "/tmp/older-capture");
    CVeskDlg& dlg = Open();
    dlg.show();
    dlg.activateWindow();
    // Key clicks reach the box only once the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    PathBox()->lineEdit()->clear();
    PathBox()->setFocus();
    // With completion, "/tm" would be filled out to the listed entry. The text stays exactly as
    // typed.
    QTest::keyClicks(PathBox()->lineEdit(), "/tm");
    EXPECT_EQ(PathBox()->currentText().toStdString(), "/tm");
    EXPECT_EQ(PathBox()->itemText(0).toStdString(), "/tmp/older-capture");  // still in the list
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
        // The project file is removed each round so its presence reflects only this round's
        // answer.
        fs::remove(m_appDir / "web" / "q.www");
        m_messages.clear();
        m_nextAnswer = c.answer;
        if (c.bSaveAsAnswered)
            AnswerFileDialog(m_appDir / "web" / "q.www");
        CVeskDlg& dlg = Open();
        dlg.show();
        Urls()->setPlainText("http://a.test/");  // typed: marks the project
        Action("m_actQuit")->trigger();
        ASSERT_EQ(m_messages.size(), 1u);
        // The question is captioned "Project".
        EXPECT_EQ(m_messages[0].caption, "Project");
        EXPECT_EQ(m_messages[0].text, "Save the addresses and settings as a new project?");
        EXPECT_EQ(dlg.isVisible(), !c.bClosed);
        EXPECT_EQ(fs::exists(m_appDir / "web" / "q.www"), c.bSaved);
        EXPECT_EQ(g_bModified, c.bSaved ? 0 : 1);
        // In every case the addresses stay in the box, whether the window closed or not.
        EXPECT_EQ(Urls()->toPlainText(), "http://a.test/");
    }
    // Nothing changed, nothing asked.
    m_messages.clear();
    CVeskDlg& dlg = Open();
    dlg.show();
    Action("m_actQuit")->trigger();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(VeskDlgTest, TheUserWidensAGridColumnByDraggingItsEdge)
{
    CVeskDlg& dlg = Open();
    dlg.show();
    QHeaderView* header = Grid()->horizontalHeader();
    ASSERT_TRUE(header->isVisible());
    const int nBefore = header->sectionSize(1);
    // The press lands one pixel inside the right edge of column 1 and drags it 40 pixels to the
    // right.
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
    // Stop is disabled at rest. Enabling it gives a known focus point just before the grid in the
    // tab order.
    Button("m_btnStop")->setEnabled(true);
    Button("m_btnStop")->setFocus();
    QTest::keyClick(Button("m_btnStop"), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Grid());
    // The grid takes a single Tab stop and does not move Tab from cell to cell.
    QTest::keyClick(Grid(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), Grid());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Q, Qt::ControlModifier);  // Quit, unchanged: no question
    EXPECT_FALSE(dlg.isVisible());
}

TEST_F(VeskDlgTest, ReadingTooLongTextsFailsAndLeavesTheFollowingMembers)
{
    CVeskDlg& dlg = Open();
    const std::string strBefore = dlg.m_strPath;
    Urls()->setPlainText(QString(CVeskDlg::kMaxUrlsChars + 1, 'a'));
    PathBox()->setEditText("/tmp/new");
    // UpdateData stops at the first text that is too long. The path box is read after the address
    // box, so m_strPath keeps its earlier value.
    EXPECT_FALSE(dlg.UpdateData());
    EXPECT_EQ(dlg.m_strPath, strBefore);  // read after the address box, so not read
    Urls()->clear();
    PathBox()->setEditText(QString(CVeskDlg::kMaxPathChars + 1, 'p'));
    EXPECT_FALSE(dlg.UpdateData());
    ASSERT_EQ(m_messages.size(), 2u);
    // Each failing read shows one message giving that box's limit.
    EXPECT_EQ(m_messages[0].text, "Please enter no more than 4900 characters.");
    EXPECT_EQ(m_messages[1].text, "Please enter no more than 200 characters.");
}

// The limit is said where the text goes in, not only when a capture starts.
TEST_F(VeskDlgTest, TypingStopsAtTheAddressBoxLimitAndTheStatusLineSaysSo)
{
    Open();
    // The box starts two short of the limit. Of "bcde", only b and c fit, so the text ends in
    // "abc". The status reports the last rejected key: e, 1 character.
    Urls()->setPlainText(QString(CVeskDlg::kMaxUrlsChars - 2, 'a'));
    EXPECT_EQ(Status(), "");
    Urls()->moveCursor(QTextCursor::End);
    QTest::keyClicks(Urls(), "bcde");
    EXPECT_EQ(Urls()->toPlainText().size(), CVeskDlg::kMaxUrlsChars);
    EXPECT_TRUE(Urls()->toPlainText().endsWith("abc"));
    EXPECT_EQ(Status(), "The address box holds at most 4,900 characters: 1 character typed or pasted was left out.");
    // One insertion of ten characters that is refused entirely is reported as 10 characters left
    // out.
    Urls()->insertPlainText("0123456789");
    EXPECT_EQ(Urls()->toPlainText().size(), CVeskDlg::kMaxUrlsChars);
    EXPECT_EQ(Status(), "The address box holds at most 4,900 characters: 10 characters typed or pasted were left out.");
}
