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
    EXPECT_EQ(FormatElapsed(25 * 3600), "01:00:00");
    EXPECT_EQ(FormatClock(Local(2024, 6, 3, 14, 5)), "03/06/2024 14:05:00");
}

TEST_F(VeskDlgCaptureTest, ElapsedTimeAfterTwentyFiveHours)
{
    CVeskDlg& dlg = Open();
    const std::time_t start = Local(2024, 6, 3, 10, 0);
    dlg.m_timeStart = start;
    dlg.m_clock = [start] { return start + 25 * 3600; };
    dlg.OnTimer(1);
    EXPECT_EQ(dlg.m_editElapsed->text(), "01:00:00");
}

TEST_F(VeskDlgCaptureTest, TheClockTimerAlternatesTheAnimationFrames)
{
    CVeskDlg& dlg = Open();
    g_nAnimState = 3;
    dlg.OnTimer(2);
    EXPECT_TRUE(dlg.m_picAnimA->isVisibleTo(&dlg));
    dlg.OnTimer(2);
    EXPECT_TRUE(dlg.m_picAnimB->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.m_picAnimA->isVisibleTo(&dlg));
    g_nAnimState = 4;
    dlg.OnTimer(2);
    EXPECT_TRUE(dlg.m_picAnimB->isVisibleTo(&dlg));
    EXPECT_FALSE(dlg.m_editClock->text().isEmpty());
}

// A capture that cannot start says why and touches nothing: no question, no emptying,
// no folder, no working file, no worker; an older capture in the destination stays.
TEST_F(VeskDlgCaptureTest, ACaptureThatCannotStartSaysWhyAndTouchesNothing)
{
    const fs::path old = m_root / "old";
    WriteFile(old / "_StatHtml.htm", "report");
    WriteFile(old / "site" / "index.htm", "page");
    WriteFile(m_root / "file.txt", "a file");
    const std::string file = (m_root / "file.txt").string();
    const std::string fresh = (m_root / "fresh").string();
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
        dlg.m_editUrls->setPlainText(c.urls);
        dlg.m_comboPath->setEditText(QString::fromStdString(c.path));
        dlg.OnImmediateCapture();
        dlg.OnDelayedCapture();
        ASSERT_EQ(m_messages.size(), 2u);
        for (const Message& message : m_messages) {
            EXPECT_EQ(message.caption, c.caption);
            EXPECT_EQ(message.text.toStdString(), c.text);
        }
        EXPECT_FALSE(dlg.m_pThread);
        EXPECT_FALSE(dlg.m_timer3.isActive());
        EXPECT_TRUE(dlg.m_btnCapture->isEnabled());
        EXPECT_FALSE(dlg.m_btnStop->isEnabled());
        EXPECT_EQ(dlg.m_editStatus->text(), "");
    }
    EXPECT_EQ(ReadFile(old / "_StatHtml.htm"), "report");
    EXPECT_EQ(ReadFile(old / "site" / "index.htm"), "page");
    EXPECT_FALSE(fs::exists(old / "bar.gif"));
    EXPECT_FALSE(fs::exists(fresh));
    EXPECT_EQ(ReadFile(m_root / "file.txt"), "a file");
    EXPECT_FALSE(fs::exists(m_appDir / "_url.txt"));
    EXPECT_FALSE(fs::exists(m_appDir / "_path.txt"));
}

TEST_F(VeskDlgCaptureTest, AnExistingCaptureIsAskedAboutAndNoLeavesEverything)
{
    const fs::path dest = m_root / "dest";
    WriteFile(dest / "_StatHtml.htm", "report");
    WriteFile(dest / "site" / "index.htm", "page");
    CVeskDlg& dlg = Open();
    dlg.m_editUrls->setPlainText("a.test/");
    dlg.m_comboPath->setEditText(QString::fromStdString(dest.string()));
    m_nextAnswer = QMessageBox::No;
    dlg.OnImmediateCapture();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].caption, "Existing capture");
    EXPECT_EQ(m_messages[0].text, "Capture already exists, delete it ?");
    EXPECT_EQ(ReadFile(dest / "_StatHtml.htm"), "report");
    EXPECT_EQ(ReadFile(dest / "site" / "index.htm"), "page");
    EXPECT_FALSE(fs::exists(m_appDir / "_url.txt"));
    EXPECT_FALSE(dlg.m_pThread);
    EXPECT_TRUE(dlg.m_btnCapture->isEnabled());
    EXPECT_FALSE(dlg.m_btnStop->isEnabled());
}

TEST_F(VeskDlgCaptureTest, StopWhileADelayedCaptureWaits)
{
    const fs::path dest = m_root / "later";
    ParamRecord rec;
    rec.MaxFiles = 7;
    rec.TrigDay = 0;
    rec.TrigHour = 14;
    rec.TrigMinute = 5;
    WriteFile(m_appDir / "_param.txt", FormatParamRecord(rec));
    CVeskDlg& dlg = Open();
    dlg.m_editUrls->setPlainText("a.test/");
    dlg.m_comboPath->setEditText(QString::fromStdString(dest.string()));

    dlg.OnDelayedCapture();
    EXPECT_EQ(dlg.m_editStatus->text(), "Postpone capture is starting...");
    EXPECT_TRUE(dlg.m_timer3.isActive());
    EXPECT_FALSE(dlg.m_btnCapture->isEnabled());
    EXPECT_FALSE(dlg.m_btnResults->isEnabled());
    EXPECT_TRUE(dlg.m_btnStop->isEnabled());
    EXPECT_TRUE(dlg.m_actNew->isEnabled());  // the menu stays enabled while it waits
    // The folder is made now; the report's pictures come with the report, at the start.
    EXPECT_TRUE(fs::is_directory(dest));
    EXPECT_FALSE(fs::exists(dest / "bar.gif"));
    EXPECT_EQ(g_nTrigHour, 14);
    EXPECT_EQ(g_nTrigMinute, 5);
    EXPECT_EQ(g_nMaxFiles, 7);

    dlg.m_clock = [] { return Local(2024, 6, 3, 14, 4); };
    dlg.OnTimer(3);  // not yet
    EXPECT_FALSE(dlg.m_pThread);

    dlg.OnStopCapture();
    EXPECT_FALSE(dlg.m_timer3.isActive());
    EXPECT_TRUE(dlg.m_btnCapture->isEnabled());
    EXPECT_TRUE(dlg.m_btnDelayed->isEnabled());
    EXPECT_TRUE(dlg.m_btnResults->isEnabled());
    EXPECT_FALSE(dlg.m_btnStop->isEnabled());
    EXPECT_EQ(dlg.m_editStatus->text(), "");
    EXPECT_FALSE(dlg.m_pThread);
    EXPECT_FALSE(fs::exists(m_appDir / "_reprise.txt"));
}

TEST_F(VeskDlgCaptureTest, AMarkerWithoutADestinationAsksNothing)
{
    WriteFile(m_appDir / "_reprise.txt", "");
    WriteFile(m_appDir / "_path.txt", "/ab");
    Open();
    EXPECT_TRUE(m_messages.empty());
    EXPECT_TRUE(fs::exists(m_appDir / "_reprise.txt"));
}

TEST_F(VeskDlgCaptureTest, NoToABrokenCaptureRemovesTheMarker)
{
    WriteFile(m_appDir / "_reprise.txt", "");
    WriteFile(m_appDir / "_path.txt", (m_root / "dest").string());
    WriteFile(m_root / "dest" / "kept.htm", "kept");
    m_nextAnswer = QMessageBox::No;
    CVeskDlg& dlg = Open();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].caption, "Broken capture");
    EXPECT_EQ(m_messages[0].text, "Restart broken capture ?");
    EXPECT_FALSE(fs::exists(m_appDir / "_reprise.txt"));
    EXPECT_TRUE(fs::exists(m_root / "dest" / "kept.htm"));
    EXPECT_FALSE(dlg.m_pThread);
}

TEST_F(VeskDlgCaptureTest, YesToABrokenCaptureThatCannotStartEmptiesNothing)
{
    WriteFile(m_appDir / "_reprise.txt", "");
    WriteFile(m_appDir / "_path.txt", (m_root / "dest").string());
    WriteFile(m_root / "dest" / "kept.htm", "kept");  // no address in the box
    m_nextAnswer = QMessageBox::Yes;
    CVeskDlg& dlg = Open();
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[1].text, "Type at least one address to capture.");
    EXPECT_EQ(ReadFile(m_root / "dest" / "kept.htm"), "kept");
    EXPECT_TRUE(fs::exists(m_appDir / "_reprise.txt"));  // asked again at the next start
    EXPECT_FALSE(dlg.m_pThread);
}
