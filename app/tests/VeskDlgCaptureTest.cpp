// Capture control without a network: the checks before a start, the timers, Stop.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "AppFixture.h"
#include "CaptureClock.h"
#include "ParamRecord.h"

namespace {

// Builds a local time_t from calendar fields; tm_isdst set to -1 lets mktime work out daylight
// saving, so the hour given is the wall-clock hour in either season.
std::time_t Local(int nYear, int nMonth, int nDay, int nHour, int nMinute)
{
    std::tm tm{};
    tm.tm_year = nYear - 1900;
    tm.tm_mon = nMonth - 1;
    tm.tm_mday = nDay;
    tm.tm_hour = nHour;
    tm.tm_min = nMinute;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

}  // namespace

using VeskDlgCaptureTest = AppFixture;

TEST(CaptureClockTest, TriggerTimeOverDayHourAndMinute)
{
    // 2024-06-03 is a Monday (day 2); 2024-06-09 a Sunday (day 1).
    struct Case {
        // The trigger's day, hour and minute, then a day of June 2024 with its hour and minute,
        // and whether the trigger should fire at that moment.
        int nTrigDay, nTrigHour, nTrigMinute;
        int nDay, nHour, nMinute;
        bool bFires;
    } cases[] = {
        {0, 14, 5, 3, 14, 5, true},    // every day
        {0, 14, 5, 9, 14, 5, true},
        {0, 14, 5, 3, 14, 6, false},   // a minute late
        {0, 14, 5, 3, 15, 5, false},   // an hour late
        {2, 14, 5, 3, 14, 5, true},    // Monday on a Monday
        {2, 14, 5, 4, 14, 5, false},   // Monday on a Tuesday
        {1, 0, 0, 9, 0, 0, true},      // Sunday at midnight
        {7, 23, 59, 8, 23, 59, true},  // Saturday
        {7, 23, 59, 9, 23, 59, false},
    };
    for (const Case& c : cases) {
        // The weekday comes from the calendar through LocalTime, so a case only names the date;
        // trigger day 0 matches any day, and the hour and minute must match exactly.
        const std::tm now = LocalTime(Local(2024, 6, c.nDay, c.nHour, c.nMinute));
        EXPECT_EQ(IsTriggerTime(c.nTrigDay, c.nTrigHour, c.nTrigMinute, now), c.bFires)
            << c.nTrigDay << " " << c.nTrigHour << ":" << c.nTrigMinute << " on day " << c.nDay << " at " << c.nHour
            << ":" << c.nMinute;
    }
}

TEST(CaptureClockTest, Formats)
{
    EXPECT_EQ(FormatElapsed(0), "00:00:00");
    EXPECT_EQ(FormatElapsed(3 * 3600 + 4 * 60 + 5), "03:04:05");
    // Hours wrap at a day: 25 hours shows as 01:00:00, so the hours field never passes 23.
    EXPECT_EQ(FormatElapsed(25 * 3600), "01:00:00");
    // The clock text is day/month/year followed by hours, minutes and seconds.
    EXPECT_EQ(FormatClock(Local(2024, 6, 3, 14, 5)), "03/06/2024 14:05:00");
}

TEST_F(VeskDlgCaptureTest, TheClockTimerAlternatesTheAnimationFrames)
{
    CVeskDlg& dlg = Open();
    // At state 3 each tick of timer 2 swaps the visible frame, first A and then B.
    g_nAnimState = 3;
    dlg.OnTimer(2);
    EXPECT_TRUE(Picture("m_picAnimA")->isVisibleTo(&dlg));
    dlg.OnTimer(2);
    EXPECT_TRUE(Picture("m_picAnimB")->isVisibleTo(&dlg));
    EXPECT_FALSE(Picture("m_picAnimA")->isVisibleTo(&dlg));
    // At state 4 a tick leaves frame B showing, and the clock box is filled whatever the state.
    g_nAnimState = 4;
    dlg.OnTimer(2);
    EXPECT_TRUE(Picture("m_picAnimB")->isVisibleTo(&dlg));
    EXPECT_FALSE(Box("m_editClock")->text().isEmpty());
}

// A capture that cannot start says why and touches nothing: no question, no emptying,
// no folder, no working file, no worker; an older capture in the destination stays.
TEST_F(VeskDlgCaptureTest, ACaptureThatCannotStartSaysWhyAndTouchesNothing)
{
    // An older capture with a report page and a site page, which every refusal must leave as it
    // is.
    const fs::path old = m_root / "old";
    WriteFile(old / "_StatHtml.htm", "report");
    WriteFile(old / "site" / "index.htm", "page");
    WriteFile(m_root / "file.txt", "a file");
    // A plain file, used as a destination that is not a folder and as the parent of one that
    // cannot be made.
    const std::string file = (m_root / "file.txt").string();
    // A fresh folder that a refused start must not create.
    const std::string fresh = (m_root / "fresh").string();
    // Paths are judged after trimming, so "  /a  " counts as "/a" and is as short as "/ab"; line
    // numbers count blank lines, so the third line holds the bad address in the fifth case.
    struct Case {
        const char* urls;
        std::string path;
        const char* caption;
        std::string text;
    } cases[] = {
        {"", old.string(), "Address error", "Type at least one address to capture."},
        {" \n\t\n", old.string(), "Address error", "Type at least one address to capture."},
        {"a.test/\nhttp://", old.string(), "Address error", "Line 2 is not a web address: http://"},
        {"htp:/x", fresh, "Address error", "Line 1 is not a web address: htp:/x"},
        {"\n\n http://[::1 ", fresh, "Address error", "Line 3 is not a web address: http://[::1"},
        {"a.test/", "/ab", "Path error", "Length of path name is too short"},
        {"a.test/", "    ", "Path error", "Length of path name is too short"},
        {"a.test/", "  /a  ", "Path error", "Length of path name is too short"},
        {"a.test/", "", "Path error", "Length of path name is too short"},
        {"a.test/", file, "Path error", "Cannot capture into \"" + file + "\": it is a file, not a folder."},
        {"a.test/", file + "/sub", "Path error",
         "Cannot capture into \"" + file + "/sub\": it cannot be made: \"" + file + "\" is a file, not a folder."},
    };
    CVeskDlg& dlg = Open();
    m_nextAnswer = QMessageBox::Yes;  // a question about the old capture would be answered Yes
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.urls) + " into \"" + c.path + "\"");
        m_messages.clear();
        Urls()->setPlainText(c.urls);
        PathBox()->setEditText(QString::fromStdString(c.path));
        // Both starts are tried in each case, so every case must give exactly two messages, each
        // with the same caption and text.
        dlg.OnImmediateCapture();
        dlg.OnDelayedCapture();
        ASSERT_EQ(m_messages.size(), 2u);
        for (const Message& message : m_messages) {
            EXPECT_EQ(message.caption, c.caption);
            EXPECT_EQ(message.text.toStdString(), c.text);
        }
        // After each refusal nothing runs or waits, the buttons are back at rest and the status
        // line stays empty.
        EXPECT_FALSE(dlg.WorkerRunning());
        EXPECT_FALSE(dlg.DelayedCaptureWaits());
        EXPECT_TRUE(Button("m_btnCapture")->isEnabled());
        EXPECT_FALSE(Button("m_btnStop")->isEnabled());
        EXPECT_EQ(Status(), "");
    }
    // Once all cases have run, the old capture is unchanged, no report picture was copied in, the
    // fresh folder was never made and neither working file was written.
    EXPECT_EQ(ReadFile(old / "_StatHtml.htm"), "report");
    EXPECT_EQ(ReadFile(old / "site" / "index.htm"), "page");
    EXPECT_FALSE(fs::exists(old / "bar.gif"));
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(ReadFile(m_root / "file.txt"), "a file");
    EXPECT_FALSE(fs::exists(m_appDir / "_url.txt"));
    EXPECT_FALSE(fs::exists(m_appDir / "_path.txt"));
}

// A "_param.txt" value that cannot be read is named with its file and field, and the
// capture is not started: neither start makes or asks anything; a wrong trigger stops
// only the delayed one.
TEST_F(VeskDlgCaptureTest, ASettingsValueThatCannotBeReadStartsNoCapture)
{
    const fs::path dest = m_root / "dest";
    const std::string param = (m_appDir / "_param.txt").string();
    // bImmediateRefused marks a fault that also stops an immediate start; a bad trigger hour
    // matters only to the delayed one, so the immediate start is not tried for that case, where it
    // would begin a capture.
    struct Case {
        std::string record;
        bool bImmediateRefused;
        std::string text;
    } cases[] = {
        {"-00000000001" "00004" "02000" "00060" "0" "00" "00" "00", true,
         "\"" + param + "\": the size field holds \"-00000000001\", not a whole number from 0 to 999999999999 in 12 digits"},
        {"000000100000" "00004" "02000" "00060" "0" "00" "24" "00", false,
         "\"" + param + "\": the hour field holds \"24\", not a whole number from 0 to 23 in 2 digits"},
    };
    CVeskDlg& dlg = Open();
    Urls()->setPlainText("a.test/");
    PathBox()->setEditText(QString::fromStdString(dest.string()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        WriteFile(m_appDir / "_param.txt", c.record);
        m_messages.clear();
        // Only the starts the case expects to be refused are tried.
        if (c.bImmediateRefused)
            dlg.OnImmediateCapture();
        dlg.OnDelayedCapture();
        // One message for each start tried: two when the immediate start is refused too, otherwise
        // one.
        ASSERT_EQ(m_messages.size(), c.bImmediateRefused ? 2u : 1u);
        for (const Message& message : m_messages) {
            EXPECT_EQ(message.caption, "Settings error");
            // Each message names the file and the field with the value it holds; only the text up
            // to ". The " is checked.
            EXPECT_TRUE(message.text.startsWith(QString::fromStdString(c.text) + ". The ")) << message.text.toStdString();
        }
        EXPECT_FALSE(dlg.WorkerRunning());
        EXPECT_FALSE(dlg.DelayedCaptureWaits());
        EXPECT_TRUE(Button("m_btnCapture")->isEnabled());
        EXPECT_FALSE(fs::exists(dest));
        EXPECT_FALSE(fs::exists(m_appDir / "_url.txt"));
    }

    // A delayed capture reads the limits again at its time: spoilt while it waited, the
    // file is named and nothing starts.
    WriteFile(m_appDir / "_param.txt", FormatParamRecord({100000, 1, 10, 10, 0, 0, 14, 5}));
    m_messages.clear();
    // The valid record lets the delayed capture begin waiting.
    dlg.OnDelayedCapture();
    ASSERT_TRUE(dlg.DelayedCaptureWaits());
    // The record is then spoilt in its one-character e-mail flag field while the capture waits.
    WriteFile(m_appDir / "_param.txt", "000000100000" "00001" "00010" "00010" "x" "00" "14" "05");
    // A fixed clock at 14:05 on a Monday matches the trigger, so timer 3 finds it due and reads
    // the limits again.
    dlg.m_clock = [] { return Local(2024, 6, 3, 14, 5); };
    dlg.OnTimer(3);
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_TRUE(m_messages[0].text.contains("the e-mail flag field holds \"x\"")) << m_messages[0].text.toStdString();
    // The bad field ends the wait: nothing waits or runs, the buttons are back at rest and no
    // working file was written.
    EXPECT_FALSE(dlg.DelayedCaptureWaits());
    EXPECT_FALSE(dlg.WorkerRunning());
    EXPECT_TRUE(Button("m_btnCapture")->isEnabled());
    EXPECT_FALSE(Button("m_btnStop")->isEnabled());
    EXPECT_FALSE(fs::exists(m_appDir / "_url.txt"));
}

// A capture that is to run the pages' scripts and finds no browser that starts says so,
// naming the package: neither start makes or asks anything.
TEST_F(VeskDlgCaptureTest, NoUsableBrowserForThePagesScriptsStartsNothing)
{
    const fs::path dest = m_root / "dest";
    WriteFile(m_appDir / "_param.txt", FormatParamRecord({100000, 1, 10, 10, 0, 0, 0, 0}));
    // render=1 asks for the pages' scripts to be run, which needs a browser.
    WriteFile(m_appDir / "_fetch.txt", "render=1\r\n");
    CVeskDlg& dlg = Open();
    Urls()->setPlainText("a.test/");
    PathBox()->setEditText(QString::fromStdString(dest.string()));
    // The browser is pointed at a program that does not exist, so the check before each start
    // fails.
    setenv("TRAWLEX_BROWSER", "/nonexistent/chromium", 1);
    dlg.OnImmediateCapture();
    dlg.OnDelayedCapture();
    // The variable is unset once both starts have been tried, so it does not reach later tests in
    // the same process.
    unsetenv("TRAWLEX_BROWSER");
    ASSERT_EQ(m_messages.size(), 2u);
    for (const Message& message : m_messages) {
        EXPECT_EQ(message.caption, "Browser error");
        // The message names the package, then the path with the system's reason it cannot be run;
        // the text after that is not checked.
        EXPECT_TRUE(message.text.startsWith("Running the pages' scripts needs Chromium (the Debian package chromium): "
                                            "/nonexistent/chromium cannot be run: No such file or directory. "))
            << message.text.toStdString();
    }
    EXPECT_FALSE(dlg.WorkerRunning());
    EXPECT_FALSE(dlg.DelayedCaptureWaits());
    EXPECT_TRUE(Button("m_btnCapture")->isEnabled());
    EXPECT_FALSE(fs::exists(dest));
    EXPECT_FALSE(fs::exists(m_appDir / "_url.txt"));
}

TEST_F(VeskDlgCaptureTest, AnExistingCaptureIsAskedAboutAndCancelLeavesEverything)
{
    const fs::path dest = m_root / "dest";
    WriteFile(dest / "_StatHtml.htm", "report");
    WriteFile(dest / "site" / "index.htm", "page");
    WriteFile(m_appDir / "_param.txt", FormatParamRecord({100000, 1, 10, 10, 0, 0, 0, 0}));
    CVeskDlg& dlg = Open();
    Urls()->setPlainText("a.test/");
    PathBox()->setEditText(QString::fromStdString(dest.string()));
    // Cancel is the answer to the question about the capture already in the destination.
    m_nextAnswer = QMessageBox::Cancel;
    dlg.OnImmediateCapture();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].caption, "Existing capture");
    EXPECT_TRUE(m_messages[0].text.startsWith(QString("Capture already exists in \"%1\": 0 files of the capture.")
                                                  .arg(QString::fromStdString(dest.string()))))
        << m_messages[0].text.toStdString();
    // The question's three buttons are Update on Yes, Replace on Discard and Cancel on Cancel.
    EXPECT_EQ(m_messages[0].words, (ButtonWords{{QMessageBox::Yes, "Update"},
                                                {QMessageBox::Discard, "Replace"},
                                                {QMessageBox::Cancel, "Cancel"}}));
    // Cancel leaves the old files untouched, writes no working file and starts nothing.
    EXPECT_EQ(ReadFile(dest / "_StatHtml.htm"), "report");
    EXPECT_EQ(ReadFile(dest / "site" / "index.htm"), "page");
    EXPECT_FALSE(fs::exists(m_appDir / "_url.txt"));
    EXPECT_FALSE(dlg.WorkerRunning());
    EXPECT_TRUE(Button("m_btnCapture")->isEnabled());
    EXPECT_FALSE(Button("m_btnStop")->isEnabled());
}

// A delayed capture makes nothing while it waits: Stop cancels it without a trace, and
// closing the window asks first.
TEST_F(VeskDlgCaptureTest, ADelayedCaptureMakesNothingWhileItWaitsAndClosingAsks)
{
    const fs::path dest = m_root / "later";
    ParamRecord rec;
    rec.MaxFiles = 7;
    // Trigger day 2 with 05:53 means Monday at 05:53, as the status line then shows.
    rec.TrigDay = 2;
    rec.TrigHour = 5;
    rec.TrigMinute = 53;
    WriteFile(m_appDir / "_param.txt", FormatParamRecord(rec));
    CVeskDlg& dlg = Open();
    dlg.show();
    Urls()->setPlainText("a.test/");
    PathBox()->setEditText(QString::fromStdString(dest.string()));

    dlg.OnDelayedCapture();
    EXPECT_EQ(Status(), "Waiting to start the capture on Monday at 05:53 (Files > Options sets the time).");
    EXPECT_TRUE(dlg.DelayedCaptureWaits());
    EXPECT_FALSE(Button("m_btnCapture")->isEnabled());
    EXPECT_FALSE(Button("m_btnResults")->isEnabled());
    EXPECT_TRUE(Button("m_btnStop")->isEnabled());
    EXPECT_TRUE(Action("m_actNew")->isEnabled());  // the menu stays enabled while it waits
    // Waiting makes neither the destination folder nor the address file.
    EXPECT_FALSE(fs::exists(dest));
    EXPECT_FALSE(fs::exists(m_appDir / "_url.txt"));
    // The limits are read from _param.txt when the wait begins, as the file count of 7 shows.
    EXPECT_EQ(g_captureLimits.nMaxFiles, 7);

    dlg.m_clock = [] { return Local(2024, 6, 3, 5, 52); };  // a Monday, a minute early
    // One minute early, timer 3 starts no capture.
    dlg.OnTimer(3);
    EXPECT_FALSE(dlg.WorkerRunning());

    // No to the closing question keeps both the window and the wait.
    m_nextAnswer = QMessageBox::No;
    dlg.close();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].caption, "Capture waiting");
    EXPECT_EQ(m_messages[0].text, "A capture is waiting to start on Monday at 05:53. Quit and cancel it?");
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.DelayedCaptureWaits());

    // Stop cancels the wait itself.
    dlg.OnStopCapture();
    EXPECT_FALSE(dlg.DelayedCaptureWaits());
    EXPECT_TRUE(Button("m_btnCapture")->isEnabled());
    EXPECT_TRUE(Button("m_btnDelayed")->isEnabled());
    EXPECT_FALSE(Button("m_btnStop")->isEnabled());
    EXPECT_EQ(Status(), "The delayed capture was cancelled; nothing was made.");
    EXPECT_FALSE(dlg.WorkerRunning());
    EXPECT_FALSE(fs::exists(dest));
    // No marker for a broken capture is left, as no capture ever started.
    EXPECT_FALSE(fs::exists(m_appDir / "_reprise.txt"));

    // Every day: the question gives the time alone; Yes closes the window.
    rec.TrigDay = 0;
    WriteFile(m_appDir / "_param.txt", FormatParamRecord(rec));
    // A new wait is begun, reading the changed record.
    dlg.OnDelayedCapture();
    m_messages.clear();
    m_nextAnswer = QMessageBox::Yes;
    g_bModified = 0;  // no project question after this one
    Action("m_actQuit")->trigger();
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages[0].text, "A capture is waiting to start at 05:53. Quit and cancel it?");
    // Yes hides the window and ends the wait, still without making the folder.
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.DelayedCaptureWaits());
    EXPECT_FALSE(fs::exists(dest));
}

TEST_F(VeskDlgCaptureTest, AMarkerWithoutADestinationAsksNothing)
{
    // "/ab" is a path the start checks reject as too short; with it as the destination, the
    // broken-capture question is not asked and the marker stays.
    WriteFile(m_appDir / "_reprise.txt", "");
    WriteFile(m_appDir / "_path.txt", "/ab");
    Open();
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(fs::exists(m_appDir / "_reprise.txt"));
}

TEST_F(VeskDlgCaptureTest, CancelToABrokenCaptureRemovesTheMarkerAndNothingElse)
{
    WriteFile(m_appDir / "_reprise.txt", "");
    // With no address file, the question names only the destination folder and not the addresses.
    WriteFile(m_appDir / "_path.txt", (m_root / "dest").string());
    WriteFile(m_root / "dest" / "kept.htm", "kept");
    m_nextAnswer = QMessageBox::Cancel;
    CVeskDlg& dlg = Open();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].caption, "Broken capture");
    EXPECT_EQ(m_messages[0].text, QString("The capture into \"%1\" was broken off with 0 files saved.\n\n"
                                          "Continue finishes it: nothing saved is fetched again.\n"
                                          "Start again captures anew.")
                                      .arg(QString::fromStdString((m_root / "dest").string())));
    // Continue is Yes, Start again is Reset and Cancel is Cancel.
    EXPECT_EQ(m_messages[0].words, (ButtonWords{{QMessageBox::Yes, "Continue"},
                                                {QMessageBox::Reset, "Start again"},
                                                {QMessageBox::Cancel, "Cancel"}}));
    // Cancel removes the marker but keeps the files already in the destination, and starts
    // nothing.
    EXPECT_FALSE(fs::exists(m_appDir / "_reprise.txt"));
    EXPECT_TRUE(fs::exists(m_root / "dest" / "kept.htm"));
    EXPECT_FALSE(dlg.WorkerRunning());
}

TEST_F(VeskDlgCaptureTest, ABrokenCaptureThatCannotStartRemovesNothing)
{
    // Continue and Start again each go through the usual start checks, and here both fail because
    // the address box is empty.
    for (QMessageBox::StandardButton answer : {QMessageBox::Yes, QMessageBox::Reset}) {
        SCOPED_TRACE(answer);
        WriteFile(m_appDir / "_reprise.txt", "");
        WriteFile(m_appDir / "_path.txt", (m_root / "dest").string());
        WriteFile(m_root / "dest" / "kept.htm", "kept");  // no address in the box
        m_messages.clear();
        m_nextAnswer = answer;
        CVeskDlg& dlg = Open();
        // The first message is the broken-capture question and the second is the address error.
        ASSERT_EQ(m_messages.size(), 2u);
        EXPECT_EQ(m_messages[1].text, "Type at least one address to capture.");
        // Start again removes nothing from the destination before the checks have passed.
        EXPECT_EQ(ReadFile(m_root / "dest" / "kept.htm"), "kept");
        EXPECT_TRUE(fs::exists(m_appDir / "_reprise.txt"));  // asked again at the next start
        EXPECT_FALSE(dlg.WorkerRunning());
    }
}
