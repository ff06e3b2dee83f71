// Whole captures started from the window against a local HTTP server: the grid, the
// counters, the buttons, the end notice, Stop and the broken capture that it leaves.
#include <QAction>
#include <QElapsedTimer>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "AppFixture.h"
#include "Report.h"

namespace {

constexpr const char* kEndNotice = "End of capture , click results";
constexpr const char* kNothingSavedNotice = "End of capture: nothing was saved. The log shows why.";

const char* const kIndex =
    "<html><body><a href=\"page2.htm\">next</a> <img src=\"pic.gif\"></body></html>";
const char* const kPage2 = "<html><body>second page</body></html>";

}  // namespace

class CaptureThroughWindowTest : public AppFixture {
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // The shipped settings: limits that take a small site whole.
        fs::copy(TRAWLEX_APPFOLDER, m_appDir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        m_server.Get("/site/index.htm", [this](const httplib::Request&, httplib::Response& res) {
            ++m_nSiteRequests;
            res.set_content(kIndex, "text/html");
        });
        m_server.Get("/site/page2.htm", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kPage2, "text/html");
        });
        m_server.Get("/site/pic.gif", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("GIF89a-picture", "image/gif");
        });
        // Answers only when the test lets it: a capture caught in the middle.
        m_server.Get("/slow/index.htm", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(m_mutex);
            m_bSlowAsked = true;
            m_cv.notify_all();
            m_cv.wait_for(lock, std::chrono::seconds(60), [this] { return m_bSlowReleased; });
            res.set_content(kIndex, "text/html");
        });
        m_server.set_tcp_nodelay(true);  // small answers are not held back for an acknowledgement
        m_nPort = m_server.bind_to_any_port("127.0.0.1");
        ASSERT_GT(m_nPort, 0);
        m_serverThread = std::thread([this] { m_server.listen_after_bind(); });
        m_dest = m_root / "dest";
    }

    void TearDown() override
    {
        ReleaseSlow();
        m_dlg.reset();  // waits for a worker that is still ending
        m_server.stop();
        m_serverThread.join();
        AppFixture::TearDown();
    }

    QString Address(const char* szPath) const { return QString("127.0.0.1:%1%2").arg(m_nPort).arg(szPath); }

    void ReleaseSlow()
    {
        std::lock_guard lock(m_mutex);
        m_bSlowReleased = true;
        m_cv.notify_all();
    }

    void WaitForSlowRequest()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_bSlowAsked; });
    }

    // The report pages have their ends: the last page closed, the last link written.
    bool ReportsComplete() const
    {
        return ReadFile(m_dest / "_StatLN.htm").ends_with(kReportFooter) &&
               ReadFile(m_dest / "_StatUrl.htm").find("_StatLN.htm") != std::string::npos;
    }

    int EndNotices() const
    {
        int n = 0;
        for (const Message& message : m_messages)
            n += message.text == kEndNotice || message.text == kNothingSavedNotice;
        return n;
    }

    CVeskDlg& OpenWith(const QString& urls)
    {
        CVeskDlg& dlg = Open();
        dlg.m_editUrls->setPlainText(urls);
        dlg.m_comboPath->setEditText(QString::fromStdString(m_dest.string()));
        return dlg;
    }

    httplib::Server m_server;
    std::thread m_serverThread;
    int m_nPort = 0;
    fs::path m_dest;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bSlowAsked = false;
    bool m_bSlowReleased = false;
    std::atomic<int> m_nSiteRequests{0};
};

TEST_F(CaptureThroughWindowTest, AFullCaptureFillsTheGridCountersAndReports)
{
    CVeskDlg& dlg = OpenWith(Address("/site/index.htm"));
    dlg.OnImmediateCapture();
    EXPECT_FALSE(dlg.m_btnCapture->isEnabled());
    EXPECT_FALSE(dlg.m_btnDelayed->isEnabled());
    EXPECT_FALSE(dlg.m_btnResults->isEnabled());
    EXPECT_TRUE(dlg.m_btnStop->isEnabled());
    EXPECT_FALSE(dlg.m_actOpen->isEnabled());
    EXPECT_FALSE(dlg.m_actQuit->isEnabled());
    EXPECT_TRUE(dlg.m_timer1.isActive());
    EXPECT_EQ(dlg.m_editElapsed->text(), "00:00:00");  // from the first second
    EXPECT_EQ(g_bModified, 1);
    EXPECT_EQ(ReadFile(m_appDir / "_url.txt"), Address("/site/index.htm").toStdString());
    EXPECT_EQ(ReadFile(m_appDir / "_path.txt"), m_dest.string() + "\r\n" + (m_home / "Trawlex").string());

    ProcessUntil([&] { return EndNotices() == 1; });
    EXPECT_TRUE(fs::exists(m_dest / "bar.gif"));
    EXPECT_EQ(m_messages.back().caption, "Trawlex");
    EXPECT_TRUE(dlg.m_btnCapture->isEnabled());
    EXPECT_TRUE(dlg.m_btnDelayed->isEnabled());
    EXPECT_TRUE(dlg.m_btnResults->isEnabled());
    EXPECT_FALSE(dlg.m_btnStop->isEnabled());
    EXPECT_TRUE(dlg.m_actOpen->isEnabled());
    EXPECT_TRUE(dlg.m_actQuit->isEnabled());
    EXPECT_FALSE(dlg.m_timer1.isActive());
    EXPECT_EQ(dlg.m_editStatus->text(), "");
    EXPECT_TRUE(dlg.m_picIdle->isVisibleTo(&dlg));

    // Three files: the two pages and the picture, each in a row with its saved copy.
    EXPECT_EQ(dlg.m_editFiles->text(), "3");
    EXPECT_EQ(dlg.m_editUnresolved->text(), "0");
    EXPECT_GT(dlg.m_editVolume->text().toLongLong(), 0);
    int nRows = 0;
    for (int nRow = 1; nRow < dlg.m_grid->rowCount() && !dlg.m_grid->TextMatrix(nRow, 0).isEmpty(); ++nRow) {
        ++nRows;
        EXPECT_TRUE(dlg.m_grid->TextMatrix(nRow, 0).contains("127.0.0.1")) << nRow;
        EXPECT_TRUE(fs::exists(dlg.m_grid->TextMatrix(nRow, 5).toStdString())) << nRow;
    }
    EXPECT_EQ(nRows, 3);
    EXPECT_EQ(dlg.m_grid->TextMatrix(nRows + 1, 1), "Terminated");
    // The last rows are on top now; the header row, all six titles, stays in view above them.
    EXPECT_TRUE(dlg.m_grid->horizontalHeader()->isVisibleTo(dlg.m_grid));
    EXPECT_EQ(dlg.m_grid->horizontalHeaderItem(0)->text(), "Server");
    EXPECT_EQ(dlg.m_grid->horizontalHeaderItem(5)->text(), "URL");

    EXPECT_TRUE(fs::exists(m_dest / "_StatUrl.htm"));
    EXPECT_TRUE(fs::exists(m_dest / "_StatHtml.htm"));
    EXPECT_FALSE(fs::exists(m_appDir / "_reprise.txt"));

    dlg.OnResults();
    ASSERT_EQ(m_started.size(), 1u);
    EXPECT_EQ(m_started[0], (QStringList{"xdg-open", QString::fromStdString((m_dest / "_StatUrl.htm").string())}));
}

TEST_F(CaptureThroughWindowTest, StopLeavesTheMarkerAndTheNextStartAsks)
{
    CVeskDlg& dlg = OpenWith(Address("/slow/index.htm") + "\n" + Address("/site/index.htm"));
    dlg.OnImmediateCapture();
    WaitForSlowRequest();
    dlg.OnStopCapture();
    EXPECT_EQ(dlg.m_editStatus->text(), "Please wait ...");
    dlg.OnStopCapture();  // a second Stop frees nothing before the worker has ended
    EXPECT_FALSE(dlg.m_btnCapture->isEnabled());
    EXPECT_TRUE(dlg.m_btnStop->isEnabled());
    ReleaseSlow();
    ProcessUntil([&] { return EndNotices() == 1; });
    EXPECT_TRUE(dlg.m_btnCapture->isEnabled());
    EXPECT_TRUE(fs::exists(m_appDir / "_reprise.txt"));
    EXPECT_TRUE(ReportsComplete());  // all the same
    EXPECT_EQ(m_nSiteRequests, 0);  // the second start address was passed over

    m_dlg.reset();
    m_messages.clear();
    m_nextAnswer = QMessageBox::No;
    Open();
    ASSERT_EQ(m_messages.size(), 1u);
    EXPECT_EQ(m_messages[0].caption, "Broken capture");
    EXPECT_EQ(m_messages[0].text, "Restart broken capture ?");
    EXPECT_FALSE(fs::exists(m_appDir / "_reprise.txt"));
}

TEST_F(CaptureThroughWindowTest, ClosingDuringACaptureAsksThenStopsItAndCompletesTheReports)
{
    CVeskDlg& dlg = OpenWith(Address("/slow/index.htm") + "\n" + Address("/site/index.htm"));
    dlg.show();
    dlg.OnImmediateCapture();
    WaitForSlowRequest();
    const QString question = "A capture is running. Stop it and quit?";

    m_nextAnswer = QMessageBox::No;
    dlg.close();
    EXPECT_TRUE(Asked(question));
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.WorkerRunning());

    // Yes to both questions; the project is not saved (No). The slow page is let go
    // only once the window has asked, so the window waits for a capture in flight.
    m_messages.clear();
    SetMessageAnswerer([this, question](QMessageBox::Icon, const QString& caption, const QString& text,
                                        QMessageBox::StandardButtons) {
        m_messages.push_back({caption, text});
        if (text == question)
            ReleaseSlow();
        return text == question ? QMessageBox::Yes : QMessageBox::No;
    });
    dlg.close();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.WorkerRunning());
    EXPECT_TRUE(Asked("Save changes to the project?"));
    EXPECT_TRUE(ReportsComplete());
    EXPECT_TRUE(fs::exists(m_appDir / "_reprise.txt"));  // stopped: offered again at the next start
    EXPECT_EQ(m_nSiteRequests, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(EndNotices(), 0);  // the window that went shows no end notice
}

TEST_F(CaptureThroughWindowTest, ACaptureThatEndsWhileTheCloseQuestionIsOpenWaitsForTheAnswer)
{
    CVeskDlg& dlg = OpenWith(Address("/slow/index.htm"));
    dlg.show();
    dlg.OnImmediateCapture();
    WaitForSlowRequest();
    int nNoticesWhileAsked = -1;
    SetMessageAnswerer([&](QMessageBox::Icon, const QString& caption, const QString& text,
                           QMessageBox::StandardButtons) {
        m_messages.push_back({caption, text});
        if (text != "A capture is running. Stop it and quit?")
            return QMessageBox::Ok;
        // The capture ends while the question is open, and the window's loop goes on.
        ReleaseSlow();
        ProcessUntil([&] { return !dlg.WorkerRunning(); });
        QElapsedTimer timer;
        timer.start();
        ProcessUntil([&] { return timer.elapsed() > 4 * CWindowView::kFlushIntervalMs; });
        nNoticesWhileAsked = EndNotices();
        return QMessageBox::No;
    });
    dlg.close();
    EXPECT_EQ(nNoticesWhileAsked, 0);
    EXPECT_TRUE(dlg.isVisible());
    ProcessUntil([&] { return EndNotices() == 1; });  // after the answer
    EXPECT_TRUE(dlg.m_btnCapture->isEnabled());
}

TEST_F(CaptureThroughWindowTest, ACaptureThatSavesNothingSaysSo)
{
    CVeskDlg& dlg = OpenWith("127.0.0.1:1/index.htm");  // no server there
    dlg.OnImmediateCapture();
    ProcessUntil([&] { return dlg.m_btnCapture->isEnabled(); });
    EXPECT_EQ(dlg.m_editFiles->text(), "0");
    EXPECT_EQ(dlg.m_editStatus->text(), "Nothing was saved: the Statement column of the log says why.");
    EXPECT_TRUE(Asked("End of capture: nothing was saved. The log shows why."));
    EXPECT_FALSE(Asked(kEndNotice));
}

TEST_F(CaptureThroughWindowTest, TheDestinationIsTrimmedOnceForTheQuestionTheEmptyingAndTheCapture)
{
    // "dest " with a trailing blank and "dest" are two folders; the capture goes to "dest".
    const fs::path blank = m_root / "dest ";
    WriteFile(blank / "_StatHtml.htm", "other report");
    WriteFile(blank / "keep.htm", "kept");
    WriteFile(m_dest / "_StatHtml.htm", "old report");
    WriteFile(m_dest / "old.htm", "old");
    CVeskDlg& dlg = OpenWith(Address("/site/index.htm"));
    dlg.m_comboPath->setEditText(QString::fromStdString(blank.string()));
    m_nextAnswer = QMessageBox::Yes;
    dlg.OnImmediateCapture();
    EXPECT_TRUE(Asked("Capture already exists, delete it ?"));
    EXPECT_EQ(dlg.m_comboPath->currentText().toStdString(), m_dest.string());
    ProcessUntil([&] { return EndNotices() == 1; });
    EXPECT_FALSE(fs::exists(m_dest / "old.htm"));
    EXPECT_TRUE(fs::exists(m_dest / "_StatUrl.htm"));
    EXPECT_EQ(ReadFile(blank / "keep.htm"), "kept");
    EXPECT_EQ(ReadFile(blank / "_StatHtml.htm"), "other report");
    EXPECT_FALSE(fs::exists(blank / "_StatUrl.htm"));
    EXPECT_EQ(ReadFile(m_appDir / "_path.txt").substr(0, m_dest.string().size() + 2), m_dest.string() + "\r\n");
}
