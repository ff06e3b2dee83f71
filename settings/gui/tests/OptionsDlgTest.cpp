/*
 * Drives the options dialog as a user would, through its child widgets found by object name, and
 * checks what lands in the settings files. Each test writes the files it needs into its own
 * TempAppFolder, opens the dialog with Open, and acts with clicks, typed keys and setters. It then
 * reads the files back, or inspects the grid cells and the label Save writes to. MessageRecorder
 * answers the dialog's message boxes and keeps them, so prompts can be counted and answered
 * without a user, and Open counts the settingsSaved signals. A renamed widget fails at Find rather
 * than being passed over unseen.
 */
#include "OptionsDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "FetchSettings.h"
#include "MSFlexGrid.h"
#include "MessageRecorder.h"
#include "ParamStore.h"
#include "TempAppFolder.h"

namespace {

// Builds one file-type record in the format the dialog saves, so expectations compare byte for
// byte with "_mime.txt".
std::string TypeRecord(const std::string& mime, const std::string& type, const std::string& ext,
                       const std::string& state)
{
    return FormatFileTypeRecord({mime, type, ext, state});
}

// Concatenates nCount records numbered from 1, all with state Capture; Records(2) is mime/1,
// Type1, e1 then mime/2, Type2, e2, and Records(0) is empty.
std::string Records(int nCount)
{
    std::string text;
    for (int k = 1; k <= nCount; ++k) {
        const std::string n = std::to_string(k);
        text += TypeRecord("mime/" + n, "Type" + n, "e" + n, "Capture");
    }
    return text;
}

class OptionsDlgTest : public ::testing::Test {
protected:
    // Constructs and shows the dialog, as the Options command does.
    std::unique_ptr<COptionsDlg> Open()
    {
        // Built on the folder's path, so the dialog reads whatever the test wrote before calling
        // Open.
        auto dlg = std::make_unique<COptionsDlg>(m_app.Path());
        // Each Save that emits settingsSaved adds one; the lambda uses the fixture, which lives
        // longer than the dialogs a test opens.
        QObject::connect(dlg.get(), &COptionsDlg::settingsSaved, [this] { ++m_nSaves; });
        dlg->show();
        // Lets the showing run before the test acts, including a message said once the dialog
        // shows, such as the one about dropped types.
        QCoreApplication::processEvents();
        return dlg;
    }

    template <typename T>
    static T* Find(COptionsDlg& dlg, const char* name)
    {
        // findChild searches the whole tree by object name; a missing name records a failure that
        // names it, and the test goes on.
        T* widget = dlg.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    static QString Text(COptionsDlg& dlg, const char* name) { return Find<QLineEdit>(dlg, name)->text(); }
    static void SetText(COptionsDlg& dlg, const char* name, const QString& text)
    {
        Find<QLineEdit>(dlg, name)->setText(text);
    }
    static void Click(COptionsDlg& dlg, const char* name) { Find<QPushButton>(dlg, name)->click(); }

    // A click of the mouse on a cell of the file-type grid.
    static void ClickRow(COptionsDlg& dlg, int nRow)
    {
        // Scrolls the row into view first, so the centre of its cell lies inside the viewport
        // where the click can land.
        CMSFlexGrid* grid = Find<CMSFlexGrid>(dlg, "m_gridTypes");
        QModelIndex index = grid->IndexOf(nRow, 1);
        grid->scrollTo(index);
        // Clicks column 1 of the row, which makes it the selected row and copies its fields into
        // the boxes.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(index).center());
    }
    static QString Cell(COptionsDlg& dlg, int nRow, int nCol)
    {
        return Find<CMSFlexGrid>(dlg, "m_gridTypes")->TextMatrix(nRow, nCol);
    }
    static void FillTypeBoxes(COptionsDlg& dlg, const QString& mime, const QString& type, const QString& ext,
                              const QString& state)
    {
        SetText(dlg, "m_editMime", mime);
        SetText(dlg, "m_editType", type);
        SetText(dlg, "m_editExt", ext);
        Find<QComboBox>(dlg, "m_comboState")->setCurrentText(state);
    }

    // Fixture members are built before the test body, so the recorder answers from before any
    // dialog opens until after each one is gone.
    TempAppFolder m_app;
    MessageRecorder m_messages;
    int m_nSaves = 0;  // Save presses the dialogs told of
};

TEST_F(OptionsDlgTest, FreshProgramShowsTheDefaultsAndSavesThemAsOneRecord)
{
    auto dlg = Open();
    EXPECT_EQ(Text(*dlg, "m_editMaxLevels"), "1");
    EXPECT_EQ(Text(*dlg, "m_editMaxFiles"), "1000");
    EXPECT_EQ(Text(*dlg, "m_editMaxMinutes"), "1000");
    EXPECT_EQ(Text(*dlg, "m_editMaxSize"), "100000");
    EXPECT_FALSE(Find<QCheckBox>(*dlg, "m_checkEmail")->isChecked());
    EXPECT_EQ(Find<QComboBox>(*dlg, "m_comboDay")->currentText(), "Every day");
    EXPECT_EQ(Text(*dlg, "m_editHour"), "0");
    EXPECT_EQ(Text(*dlg, "m_editMinute"), "0");
    EXPECT_EQ(Cell(*dlg, 0, 1), "Mime");
    EXPECT_EQ(Cell(*dlg, 0, 4), "State");
    EXPECT_EQ(Cell(*dlg, 1, 1), "");

    // Save writes every file even when nothing was edited, so a fresh folder gets all five.
    Click(*dlg, "btnSave");
    EXPECT_TRUE(dlg->isVisible());  // Save leaves the dialog open
    // Fixed width: size in 12 digits, levels, files and minutes in 5 each, the email flag in 1,
    // then day, hour and minute in 2 each, here 100000, 1, 1000, 1000, 0, 0, 0, 0.
    EXPECT_EQ(m_app.Read("_param.txt"),
              "000000100000"
              "00001"
              "01000"
              "01000"
              "0"
              "00"
              "00"
              "00");
    // Read gives "<missing>" for an absent file, so an empty string shows each file was written
    // empty.
    EXPECT_EQ(m_app.Read("_mime.txt"), "");
    EXPECT_EQ(m_app.Read("Mots.txt"), "");
    EXPECT_EQ(m_app.Read("Program.txt"), "");
    // Defaults: 6 connections, no delay, robots on, outside links to the error page, no archive,
    // no rendering, each line ending in CR LF.
    EXPECT_EQ(m_app.Read("_fetch.txt"),
              "connections=6\r\ndelay=0\r\nrobots=1\r\noutside-links=error-page\r\nwarc=0\r\nrender=0\r\n");
    EXPECT_EQ(m_nSaves, 1);
    // Only the prefix is fixed, so only the start of the label is compared.
    EXPECT_TRUE(Find<QLabel>(*dlg, "m_labelSaved")->text().startsWith("Settings saved at "));
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(OptionsDlgTest, FetchSettingsAreShownAndSavedWithinTheirRanges)
{
    // Every key away from its default, so each control's first state shows it was read.
    m_app.Write("_fetch.txt",
                "connections=9\r\ndelay=250\r\nrobots=0\r\noutside-links=original\r\nwarc=1\r\nrender=1\r\n");
    auto dlg = Open();
    auto* connections = Find<QSpinBox>(*dlg, "m_spinConnections");
    auto* delay = Find<QSpinBox>(*dlg, "m_spinDelay");
    auto* robots = Find<QCheckBox>(*dlg, "m_checkRobots");
    auto* original = Find<QCheckBox>(*dlg, "m_checkOriginalLinks");
    auto* warc = Find<QCheckBox>(*dlg, "m_checkWarc");
    auto* render = Find<QCheckBox>(*dlg, "m_checkRender");
    EXPECT_EQ(connections->value(), 9);
    EXPECT_EQ(delay->value(), 250);
    EXPECT_FALSE(robots->isChecked());
    EXPECT_TRUE(original->isChecked());
    EXPECT_TRUE(warc->isChecked());
    EXPECT_EQ(warc->text(), "Also write a web archive");
    EXPECT_TRUE(render->isChecked());
    EXPECT_EQ(render->text(), "Run the pages' scripts (needs Chromium)");

    // setValue clamps to the spin box range: 40 becomes the top, 16, and -5 becomes 0, as the
    // saved settings show.
    connections->setValue(40);  // beyond the range: its top
    delay->setValue(-5);
    robots->setChecked(true);
    original->setChecked(false);
    warc->setChecked(false);
    render->setChecked(false);
    Click(*dlg, "btnSave");
    EXPECT_EQ(ReadFetchSettings(m_app.Path()), (CFetchSettings{16, 0, true, OutsideLinks::ErrorPage, false}));

    // Typed through the box's own input instead of setValue; 12 and 60000 are both taken as typed,
    // so both are within range.
    connections->clear();
    QTest::keyClicks(connections, "12");
    delay->clear();
    QTest::keyClicks(delay, "60000");
    original->setChecked(true);
    Click(*dlg, "btnSave");
    EXPECT_EQ(ReadFetchSettings(m_app.Path()), (CFetchSettings{12, 60000, true, OutsideLinks::Original, false}));
}

TEST_F(OptionsDlgTest, ASaveThatCannotWriteSaysWhichFiles)
{
    auto dlg = Open();
    // A folder at the file's path makes writing that file fail while the others can still be
    // written.
    std::filesystem::create_directory(m_app.PathOf("_fetch.txt"));  // a folder where the file goes
    Click(*dlg, "btnSave");
    const QString said = Find<QLabel>(*dlg, "m_labelSaved")->text();
    // The label names each file that failed after a colon.
    EXPECT_TRUE(said.startsWith("Not saved at ")) << said.toStdString();
    EXPECT_TRUE(said.endsWith(": _fetch.txt")) << said.toStdString();
}

TEST_F(OptionsDlgTest, TheAddRowFieldsAreLabelledAndTheMinutesLabelIsOneLine)
{
    auto dlg = Open();
    QStringList labels;
    QLabel* minutes = nullptr;
    for (QLabel* label : dlg->findChildren<QLabel*>()) {
        labels << label->text();
        if (label->text() == "Maximum minutes :")
            minutes = label;
    }
    for (const char* text : {"Mime", "Type", "Extensions", "State", "Connections :", "Delay between requests (ms) :"})
        EXPECT_TRUE(labels.contains(text)) << text;
    ASSERT_NE(minutes, nullptr);
    // A label no taller than one line of text at its width does not wrap; the +1 allows for
    // rounding, and a label that never wraps gives -1, which passes too.
    EXPECT_LE(minutes->heightForWidth(minutes->width()), minutes->fontMetrics().height() + 1);
}

TEST_F(OptionsDlgTest, ShowsTheSavedValuesAndTheDefaultsWithoutTheFile)
{
    // Every field away from its default so each can be traced to its box: size 250000, levels 3,
    // files 500, minutes 60, email on, day 4, hour 14, minute 5.
    m_app.Write("_param.txt",
                "000000250000"
                "00003"
                "00500"
                "00060"
                "1"
                "04"
                "14"
                "05");
    {
        auto dlg = Open();
        EXPECT_EQ(Text(*dlg, "m_editMaxLevels"), "3");
        EXPECT_EQ(Text(*dlg, "m_editMaxFiles"), "500");
        EXPECT_EQ(Text(*dlg, "m_editMaxMinutes"), "60");
        EXPECT_EQ(Text(*dlg, "m_editMaxSize"), "250000");
        EXPECT_TRUE(Find<QCheckBox>(*dlg, "m_checkEmail")->isChecked());
        EXPECT_EQ(Find<QComboBox>(*dlg, "m_comboDay")->currentText(), "Wednesday");
        // The list starts with Every day at 0 and Sunday at 1, so 4 is Wednesday, as the save
        // cases below also show.
        EXPECT_EQ(Find<QComboBox>(*dlg, "m_comboDay")->currentIndex(), 4);
        EXPECT_EQ(Text(*dlg, "m_editHour"), "14");
        // The stored 05 is shown without its leading zero.
        EXPECT_EQ(Text(*dlg, "m_editMinute"), "5");
    }
    // Without the file every value is its default again.
    std::filesystem::remove(m_app.PathOf("_param.txt"));
    auto dlg = Open();
    EXPECT_EQ(Text(*dlg, "m_editMaxLevels"), "1");
    EXPECT_EQ(Text(*dlg, "m_editMaxSize"), "100000");
    EXPECT_FALSE(Find<QCheckBox>(*dlg, "m_checkEmail")->isChecked());
    EXPECT_EQ(Find<QComboBox>(*dlg, "m_comboDay")->currentText(), "Every day");
    EXPECT_EQ(Text(*dlg, "m_editHour"), "0");

    // So does a record with a value that cannot be read (a day that names no day): none
    // of its fields is taken.
    m_app.Write("_param.txt", FormatParamRecord({250000, 3, 500, 60, 0, 9, 10, 5}));
    // Day 9 lies past Saturday at 7, so the record is refused and the valid hour 10 and minute 5
    // are dropped with it.
    dlg = Open();
    EXPECT_EQ(Text(*dlg, "m_editMaxLevels"), "1");
    EXPECT_FALSE(Find<QCheckBox>(*dlg, "m_checkEmail")->isChecked());
    EXPECT_EQ(Find<QComboBox>(*dlg, "m_comboDay")->currentText(), "Every day");
    EXPECT_EQ(Text(*dlg, "m_editHour"), "0");
}

// A value out of its range is named and nothing is written: never stored as another.
TEST_F(OptionsDlgTest, SaveTakesTheDayInEnglishOrFrenchAndRefusesWhatIsOutOfRange)
{
    // The stored day is 3, so the case with an empty day box shows whether the day read from the
    // file survives.
    const std::string before = FormatParamRecord({100000, 1, 1000, 1000, 0, 3, 0, 0});
    // nHour, nMinute and nDay are the values expected in the file; refused cases leave them 0 and
    // never read them.
    struct Case {
        const char* hour;
        const char* minute;
        const char* day;
        const char* refused;  // what the dialog says, or nullptr when saved
        int nHour = 0, nMinute = 0, nDay = 0;
    } cases[] = {
        {"23", "59", "Mercredi", nullptr, 23, 59, 4},
        {"7", "30", "Samedi", nullptr, 7, 30, 7},
        {"1", "2", "Sunday", nullptr, 1, 2, 1},
        {"0", "0", "Every day", nullptr, 0, 0, 0},
        {"12", "5", "", nullptr, 12, 5, 3},  // an empty day box keeps the day read from the file
        {"25", "0", "Sunday", "the hour must be a whole number from 0 to 23"},
        {"24", "0", "Sunday", "the hour must be a whole number from 0 to 23"},
        {"", "0", "Sunday", "the hour must be a whole number from 0 to 23"},
        {"0", "99", "Sunday", "the minutes must be a whole number from 0 to 59"},
        {"0", "60", "Sunday", "the minutes must be a whole number from 0 to 59"},
        {"0", "0", "wednesday", "the day must be one of the list"},
        {"0", "0", "9", "the day must be one of the list"},
    };
    // Each case opens a new dialog over the same starting files, so a refused save shows as both
    // files unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.hour) + " " + c.minute + " " + c.day);
        m_app.Write("_param.txt", before);
        m_app.Write("Mots.txt", "old");
        auto dlg = Open();
        // setText skips the checks made on each keystroke, so hours and minutes out of range reach
        // the check made at Save.
        SetText(*dlg, "m_editHour", QString::fromLatin1(c.hour));
        SetText(*dlg, "m_editMinute", QString::fromLatin1(c.minute));
        // A French name gives the same index as the English one, Mercredi 4 like Wednesday, while
        // lowercase wednesday matches no entry.
        Find<QComboBox>(*dlg, "m_comboDay")->setCurrentText(QString::fromLatin1(c.day));
        // Tokens are edited too, so a refused save can be seen not to write "Mots.txt" either.
        Find<QPlainTextEdit>(*dlg, "m_editTokens")->setPlainText("new");
        Click(*dlg, "btnSave");
        const QString said = Find<QLabel>(*dlg, "m_labelSaved")->text();
        if (c.refused) {
            EXPECT_TRUE(said.endsWith(QString(": ") + c.refused + ".")) << said.toStdString();
            EXPECT_EQ(m_app.Read("_param.txt"), before);
            EXPECT_EQ(m_app.Read("Mots.txt"), "old");  // nothing at all is written
            continue;
        }
        EXPECT_TRUE(said.startsWith("Settings saved at ")) << said.toStdString();
        // Read back with the program's own parser and compared field by field, not as raw text.
        const CSettingsResult<ParamRecord> saved = ParseParamRecord(m_app.Read("_param.txt"), ParamForm::Whole);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->TrigHour, c.nHour);
        EXPECT_EQ(saved->TrigMinute, c.nMinute);
        EXPECT_EQ(saved->TrigDay, c.nDay);
    }
}

TEST_F(OptionsDlgTest, LimitBoxesTakeDigitsOnlyUpToTheirLengths)
{
    auto dlg = Open();
    struct Case {
        const char* name;
        const char* typed;
        const char* shown;
    } cases[] = {
        {"m_editMaxLevels", "12a345678", "12345"},  {"m_editMaxFiles", "-99", "99"}, {"m_editMaxMinutes", " 6 0", "60"},
        {"m_editMaxSize", "123456789", "12345678"}, {"m_editHour", "123", "12"},     {"m_editMinute", "5x", "5"},
        {"m_editHour", "25", "2"},                  {"m_editMinute", "99", "9"},
    };
    // A keystroke that would make the text invalid is dropped: a letter, a minus, a space, a digit
    // past the box's length (5 for levels, 8 for size), and for hour and minute a digit that
    // leaves their range, so 25 leaves 2 and 99 leaves 9.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* edit = Find<QLineEdit>(*dlg, c.name);
        // Cleared first, so each typed string starts from empty and not after the loaded default.
        edit->clear();
        QTest::keyClicks(edit, QString::fromLatin1(c.typed));
        EXPECT_EQ(edit->text(), c.shown);
    }
    Click(*dlg, "btnSave");
    const CSettingsResult<ParamRecord> saved = ParseParamRecord(m_app.Read("_param.txt"), ParamForm::Whole);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->MaxLevels, 12345);
    EXPECT_EQ(saved->MaxFiles, 99);
    EXPECT_EQ(saved->MaxMinutes, 60);
    EXPECT_EQ(saved->MaxFileSize, 12345678);
    // The last case for each box wins: hour 2 from typing 25 after 12, minute 9 from typing 99
    // after 5.
    EXPECT_EQ(saved->TrigHour, 2);
    EXPECT_EQ(saved->TrigMinute, 9);
}

TEST_F(OptionsDlgTest, AddFillsTheNextRowOnlyWithAMime)
{
    m_app.Write("_mime.txt", Records(3));
    auto dlg = Open();
    // Records(3) fills rows 1 to 3; column 3 holds the extensions.
    EXPECT_EQ(Cell(*dlg, 3, 3), "e3");

    // With no mime, Add changes nothing, so row 4 stays empty even in its Type column.
    FillTypeBoxes(*dlg, "", "Image", "gif", "Capture");
    Click(*dlg, "btnAdd");
    EXPECT_EQ(Cell(*dlg, 4, 2), "");

    // Add fills row 4, the first row after the three loaded from the file.
    FillTypeBoxes(*dlg, "image/gif", "Image", "gif", "No capture");
    Click(*dlg, "btnAdd");
    EXPECT_EQ(Cell(*dlg, 4, 1), "image/gif");
    EXPECT_EQ(Cell(*dlg, 4, 4), "No capture");

    Click(*dlg, "btnSave");
    // Save writes the added record after the loaded ones, in row order.
    EXPECT_EQ(m_app.Read("_mime.txt"), Records(3) + TypeRecord("image/gif", "Image", "gif", "No capture"));
}

TEST_F(OptionsDlgTest, ARowJustAddedIsScrolledIntoView)
{
    // Thirty rows overflow the rows in view, so the new row 31 lies out of view unless Add scrolls
    // to it.
    m_app.Write("_mime.txt", Records(30));
    auto dlg = Open();
    FillTypeBoxes(*dlg, "image/gif", "Image", "gif", "Capture");
    Click(*dlg, "btnAdd");
    CMSFlexGrid* grid = Find<CMSFlexGrid>(*dlg, "m_gridTypes");
    // The cell's whole rectangle must lie in the viewport, not only part of it.
    EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(grid->IndexOf(31, 1))));
}

TEST_F(OptionsDlgTest, AFieldOfWideCharactersIsCutToItsWidthInTheFile)
{
    auto dlg = Open();
    FillTypeBoxes(*dlg, QString(50, QChar(0xE9)), "T", "e", "Capture");  // 50 characters, 100 bytes
    Click(*dlg, "btnAdd");
    FillTypeBoxes(*dlg, "text/html", "Page", "htm", "Capture");
    Click(*dlg, "btnAdd");
    Click(*dlg, "btnSave");
    std::string text = m_app.Read("_mime.txt");
    // Two records of 100 bytes each: the long mime is cut so its record keeps the fixed width.
    ASSERT_EQ(text.size(), 200u);
    // Only the first 25 characters remain, whole ones, once the trailing padding is trimmed.
    EXPECT_EQ(TrimRight(SplitFileTypes(text)[0].Mime), QString(25, QChar(0xE9)).toStdString());
    // The second record starts at byte 100, so the cut did not shift it.
    EXPECT_EQ(text.substr(100), TypeRecord("text/html", "Page", "htm", "Capture"));
}

TEST_F(OptionsDlgTest, DeleteThenSavePacksTheRecords)
{
    m_app.Write("_mime.txt", Records(3));
    {
        auto dlg = Open();
        // Clicking row 2 copies its fields into the boxes and makes it the row Delete acts on.
        ClickRow(*dlg, 2);
        EXPECT_EQ(Text(*dlg, "m_editMime"), "mime/2");
        EXPECT_EQ(Find<QComboBox>(*dlg, "m_comboState")->currentText(), "Capture");
        Click(*dlg, "btnDelete");
        EXPECT_EQ(Cell(*dlg, 2, 1), "");  // the row stays, empty
        // Save skips empty rows, so mime/3 moves up to second place in the file.
        Click(*dlg, "btnSave");
    }
    EXPECT_EQ(m_app.Read("_mime.txt"), Records(1) + TypeRecord("mime/3", "Type3", "e3", "Capture"));
    auto dlg = Open();
    // Reopened, the packed file puts mime/3 in row 2 and leaves row 3 empty.
    EXPECT_EQ(Cell(*dlg, 2, 1), "mime/3");
    EXPECT_EQ(Cell(*dlg, 3, 1), "");
}

// Modify and Delete act on the row clicked last, and on none before a click: not on a
// row the user did not pick, nor on one picked at an earlier opening.
TEST_F(OptionsDlgTest, ModifyAndDeleteActOnTheRowClickedInThisOpeningOnly)
{
    m_app.Write("_mime.txt", Records(6));
    {
        auto dlg = Open();
        // Before any click the selected row is 0, the header row, which Modify and Delete leave
        // alone.
        FillTypeBoxes(*dlg, "first", "", "", "");
        Click(*dlg, "btnModify");
        Click(*dlg, "btnDelete");
        EXPECT_EQ(Cell(*dlg, 1, 1), "mime/1");
        ClickRow(*dlg, 5);
        // The header row selects nothing.
        CMSFlexGrid* grid = Find<CMSFlexGrid>(*dlg, "m_gridTypes");
        QHeaderView* header = grid->horizontalHeader();
        // Clicks column 1's header section; row 5 must stay the selected row.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(1) + 5, header->height() / 2));
        FillTypeBoxes(*dlg, "fifth", "", "x", "No capture");
        Click(*dlg, "btnModify");
        EXPECT_EQ(Cell(*dlg, 5, 1), "fifth");
        EXPECT_EQ(Cell(*dlg, 5, 2), "");  // empty texts are written too
        EXPECT_EQ(Cell(*dlg, 5, 4), "No capture");
    }
    // A new dialog starts with no selection, checked on row 5, picked before, and on rows 1 and 0.
    auto dlg = Open();
    FillTypeBoxes(*dlg, "again", "T", "x", "No capture");
    Click(*dlg, "btnModify");
    EXPECT_EQ(Cell(*dlg, 5, 1), "mime/5");
    EXPECT_EQ(Cell(*dlg, 1, 1), "mime/1");
    EXPECT_EQ(Cell(*dlg, 0, 1), "Mime");
}

// Enter keeps the edit and closes nothing; the ways out ask when something is unsaved.
TEST_F(OptionsDlgTest, EnterKeepsTheEditAndTheWaysOutAskBeforeLosingIt)
{
    const std::string mime = Records(2);
    m_app.Write("_mime.txt", mime);
    {
        auto dlg = Open();
        QLineEdit* hour = Find<QLineEdit>(*dlg, "m_editHour");
        hour->clear();
        // A typed, unsaved hour that Enter must neither undo nor commit by closing the dialog.
        QTest::keyClicks(hour, "7");
        // Both Return and keypad Enter, in a limit box, a trigger box and a type box; a QDialog
        // would otherwise press its default button on Enter.
        for (const char* name : {"m_editHour", "m_editMaxFiles", "m_editMime"}) {
            QTest::keyClick(Find<QLineEdit>(*dlg, name), Qt::Key_Return);
            QTest::keyClick(Find<QLineEdit>(*dlg, name), Qt::Key_Enter);
        }
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(hour->text(), "7");
        // No prompt either, so Enter never reached a way out.
        EXPECT_TRUE(m_messages.Messages().empty());
    }
    // Each answer to the save prompt, with whether the dialog should then be gone and the files
    // written.
    struct Case {
        const char* how;
        QMessageBox::StandardButton answer;
        bool bClosed;
        bool bSaved;
    } cases[] = {
        {"Cancel", QMessageBox::Cancel, false, false},
        {"No", QMessageBox::No, true, false},
        {"Yes", QMessageBox::Yes, true, true},
    };
    // Each way out meets all three answers: the Quit button, Escape in a box, and close(), as the
    // close box does.
    const std::pair<const char*, std::function<void(COptionsDlg&)>> ways[] = {
        {"Quit", [](COptionsDlg& dlg) { Click(dlg, "btnQuit"); }},
        {"Escape", [](COptionsDlg& dlg) { QTest::keyClick(Find<QLineEdit>(dlg, "m_editHour"), Qt::Key_Escape); }},
        {"close box", [](COptionsDlg& dlg) { dlg.close(); }},
    };
    for (const auto& [way, close] : ways) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(way) + ", " + c.how);
            // Each run restores the type file and removes "Mots.txt", so Read gives "<missing>"
            // unless Yes saved it.
            m_app.Write("_mime.txt", mime);
            std::filesystem::remove(m_app.PathOf("Mots.txt"));
            m_messages.Clear();
            m_messages.SetAnswer(c.answer);
            auto dlg = Open();
            // Two edits, a type row and the tokens, so Yes shows in both files.
            FillTypeBoxes(*dlg, "image/png", "Image", "png", "Capture");
            Click(*dlg, "btnAdd");
            Find<QPlainTextEdit>(*dlg, "m_editTokens")->setPlainText("word");
            close(*dlg);
            // One prompt for the way out, however many changes were made.
            ASSERT_EQ(m_messages.Messages().size(), 1u);
            EXPECT_EQ(m_messages.Messages()[0].text, "Save the changes to the options?");
            EXPECT_EQ(dlg->isVisible(), !c.bClosed);
            EXPECT_EQ(m_app.Read("Mots.txt"), c.bSaved ? "word" : "<missing>");
            // The type file differs from its start only when Yes saved the added row.
            EXPECT_EQ(m_app.Read("_mime.txt") == mime, !c.bSaved);
        }
        // Nothing changed, or all saved: nothing asked.
        SCOPED_TRACE(way);
        m_messages.Clear();
        // Opened and closed untouched: no prompt.
        auto dlg = Open();
        close(*dlg);
        EXPECT_FALSE(dlg->isVisible());
        // The hidden dialog can still be edited and saved; after Save nothing is unsaved, so
        // closing again asks nothing.
        Find<QPlainTextEdit>(*dlg, "m_editTokens")->setPlainText("saved");
        Click(*dlg, "btnSave");
        close(*dlg);
        EXPECT_TRUE(m_messages.Messages().empty());
    }
    // Yes with an hour out of range keeps the dialog open and says why.
    m_messages.SetAnswer(QMessageBox::Yes);
    // Yes runs the save, which refuses hour 31, so the dialog stays open with the reason in its
    // label.
    auto dlg = Open();
    SetText(*dlg, "m_editHour", "31");
    Find<QPlainTextEdit>(*dlg, "m_editTokens")->setPlainText("x");
    Click(*dlg, "btnQuit");
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_TRUE(Find<QLabel>(*dlg, "m_labelSaved")->text().contains("the hour"));
}

// The dialog can be made larger; the table of file types takes the room, and it shows
// a dozen rows from the start.
TEST_F(OptionsDlgTest, TheTableOfTypesShowsADozenRowsAndGrowsWithTheDialog)
{
    // Thirty rows, more than fit, so the rows in view are bounded by the viewport and not by the
    // data.
    m_app.Write("_mime.txt", Records(30));
    auto dlg = Open();
    CMSFlexGrid* grid = Find<CMSFlexGrid>(*dlg, "m_gridTypes");
    // Rows that fit, as viewport height over the first row's height; 400 pixels over 25 gives 16.
    auto rowsInView = [grid] { return grid->viewport()->height() / grid->rowHeight(0); };
    EXPECT_GE(rowsInView(), 12);
    const int nBefore = rowsInView();
    const QRect save = Find<QPushButton>(*dlg, "btnSave")->geometry();
    // The dialog grows by 200 each way; the grid takes the height, so Save keeps its size and only
    // moves down by 200.
    dlg->resize(dlg->size() + QSize(200, 200));
    QCoreApplication::processEvents();
    EXPECT_GT(rowsInView(), nBefore + 5);
    EXPECT_EQ(Find<QPushButton>(*dlg, "btnSave")->geometry(), save.translated(0, 200));
    // Column 1, the mime, gets more than an eighth of the dialog's minimum width.
    EXPECT_GT(grid->columnWidth(1), dlg->minimumWidth() / 8);
}

TEST_F(OptionsDlgTest, TextBoxesKeepTheirLineEndsAndTheirLimit)
{
    // CR LF between the two words in the file.
    m_app.Write("Mots.txt", "sport\r\nnews");
    // Leading spaces and a doubled ampersand show the text is read as it stands.
    m_app.Write("Program.txt", "  http://h/f?a=1&&b=2\r\n");
    auto dlg = Open();
    auto* tokens = Find<QPlainTextEdit>(*dlg, "m_editTokens");
    // CR LF shows as a single line break in the box.
    EXPECT_EQ(tokens->toPlainText(), "sport\nnews");

    // 1000 characters at most, as written with CR LF line ends.
    tokens->setPlainText(QString(997, 'a') + "\n");  // 999 in the file
    tokens->moveCursor(QTextCursor::End);
    QTest::keyClick(tokens, Qt::Key_Return);  // would make 1001
    QTest::keyClicks(tokens, "bc");
    // Return is refused since its CR LF would make 1001, then b fits as the 1000th character and c
    // is refused.
    EXPECT_EQ(tokens->toPlainText(), QString(997, 'a') + "\nb");

    Find<QPlainTextEdit>(*dlg, "m_editForms")->setPlainText(" http://x/p?q=1\nhttp://y/p?r=2 ");
    Click(*dlg, "btnSave");
    // Each line break is written back as CR LF: 997 + 2 + 1 = 1000 bytes.
    EXPECT_EQ(m_app.Read("Mots.txt"), std::string(997, 'a') + "\r\nb");
    // The forms text keeps its leading and trailing spaces.
    EXPECT_EQ(m_app.Read("Program.txt"), " http://x/p?q=1\r\nhttp://y/p?r=2 ");

    // An emptied box writes an empty file rather than leaving the old text.
    tokens->clear();
    Click(*dlg, "btnSave");
    EXPECT_EQ(m_app.Read("Mots.txt"), "");
}

TEST_F(OptionsDlgTest, MoreTypesThanRowsShowsTheFirst97AndSaysSo)
{
    // 100 records for 97 rows: the three beyond are dropped when loading.
    m_app.Write("_mime.txt", Records(100));
    auto dlg = Open();
    // One message on showing, about the dropped records.
    ASSERT_EQ(m_messages.Messages().size(), 1u);
    EXPECT_TRUE(m_messages.Messages()[0].text.contains("will not be kept"));
    EXPECT_EQ(Cell(*dlg, 97, 1), "mime/97");

    FillTypeBoxes(*dlg, "image/png", "Image", "png", "Capture");
    // With all 97 rows filled, Add refuses, says the grid is full and changes no cell.
    Click(*dlg, "btnAdd");
    ASSERT_EQ(m_messages.Messages().size(), 2u);
    EXPECT_TRUE(m_messages.Messages()[1].text.contains("full"));
    EXPECT_EQ(Cell(*dlg, 97, 1), "mime/97");

    Click(*dlg, "btnSave");
    // Save writes only the 97 kept records; records 98 to 100 are gone from the file.
    EXPECT_EQ(m_app.Read("_mime.txt"), Records(97));
}

}  // namespace
