// Whole captures started from the window against a local HTTP server: the log, the
// counters and figures, the buttons, the end summary, Stop and the broken capture that
// it leaves.
#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <regex>
#include <set>
#include <thread>

#include "AppFixture.h"
#include "ProgressBar.h"
#include "Report.h"

namespace {

// Links a page, a picture and a page that is not there.
const char* const kIndex =
    "<html><body><a href=\"page2.htm\">next</a> <img src=\"pic.gif\"> <a href=\"gone.htm\">gone</a></body></html>";
const char* const kPage2 = "<html><body>second page</body></html>";
constexpr int kBigSitePages = 1100;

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
        // A start page linking many small pages: a log of more than a thousand rows.
        m_server.Get("/big/index.htm", [](const httplib::Request&, httplib::Response& res) {
            std::string page = "<html><body>";
            for (int i = 1; i <= kBigSitePages; ++i)
                page += "<a href=\"p" + std::to_string(i) + ".htm\">" + std::to_string(i) + "</a>\n";
            res.set_content(page + "</body></html>", "text/html");
        });
        m_server.Get(R"(/big/p(\d+)\.htm)", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("<html>page " + req.matches[1].str() + "</html>", "text/html");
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

    // The end summaries shown in a message.
    std::vector<QString> EndNotices() const
    {
        std::vector<QString> notices;
        for (const Message& message : m_messages)
            if (message.caption == "Trawlex" && message.text.startsWith("Capture "))
                notices.push_back(message.text);
        return notices;
    }

    CVeskDlg& OpenWith(const QString& urls)
    {
        CVeskDlg& dlg = Open();
        Urls()->setPlainText(urls);
        PathBox()->setEditText(QString::fromStdString(m_dest.string()));
        return dlg;
    }

    // The rows of the log, from 1 to the last.
    std::vector<QString> Column(int nCol) const
    {
        std::vector<QString> cells;
        for (int nRow = 1; nRow < Grid()->Rows(); ++nRow)
            cells.push_back(Grid()->TextMatrix(nRow, nCol));
        return cells;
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

TEST_F(CaptureThroughWindowTest, AFullCaptureFillsTheLogCountersFiguresAndReports)
{
    CVeskDlg& dlg = OpenWith(Address("/site/index.htm"));
    dlg.OnImmediateCapture();
    EXPECT_FALSE(Button("m_btnCapture")->isEnabled());
    EXPECT_FALSE(Button("m_btnDelayed")->isEnabled());
    EXPECT_FALSE(Button("m_btnResults")->isEnabled());
    EXPECT_FALSE(Button("m_btnOpenCopy")->isEnabled());
    EXPECT_TRUE(Button("m_btnStop")->isEnabled());
    EXPECT_FALSE(Action("m_actOpen")->isEnabled());
    EXPECT_TRUE(Action("m_actQuit")->isEnabled());  // Quit asks first
    EXPECT_TRUE(Timer(1)->isActive());
    EXPECT_EQ(Box("m_editElapsed")->text(), "00:00:00");  // from the first second
    EXPECT_EQ(g_bModified, 1);
    EXPECT_EQ(ReadFile(m_appDir / "_url.txt"), Address("/site/index.htm").toStdString());
    EXPECT_EQ(ReadFile(m_appDir / "_path.txt"), m_dest.string() + "\r\n" + (m_home / "Trawlex").string());

    ASSERT_TRUE(ProcessUntil([&] { return EndNotices().size() == 1; }));
    EXPECT_TRUE(fs::exists(m_dest / "bar.gif"));  // the reports' picture comes with the reports
    EXPECT_TRUE(Button("m_btnCapture")->isEnabled());
    EXPECT_TRUE(Button("m_btnDelayed")->isEnabled());
    EXPECT_TRUE(Button("m_btnResults")->isEnabled());
    EXPECT_TRUE(Button("m_btnOpenCopy")->isEnabled());
    EXPECT_FALSE(Button("m_btnStop")->isEnabled());
    EXPECT_TRUE(Action("m_actOpen")->isEnabled());
    EXPECT_FALSE(Timer(1)->isActive());
    EXPECT_TRUE(Picture("m_picIdle")->isVisibleTo(&dlg));

    // The two pages and the picture saved, each in a row with its copy; the page that
    // is not there in a row of its own, unresolved.
    int64_t nBytes = 0;  // on disk: the end of the site rewrites the link to the missing page
    for (int nRow = 1; nRow <= 3; ++nRow)
        nBytes += static_cast<int64_t>(fs::file_size(Grid()->TextMatrix(nRow, 5).toStdString()));
    EXPECT_EQ(Box("m_editFiles")->text(), "3");
    EXPECT_EQ(Box("m_editUnresolved")->text(), "1");
    EXPECT_EQ(Box("m_editVolume")->text(), QString("%1 bytes").arg(nBytes));
    EXPECT_EQ(Column(1), (std::vector<QString>{"index.htm", "pic.gif", "page2.htm", "gone.htm", "Terminated"}));
    EXPECT_EQ(Column(2)[3], "URL not found");
    for (int nRow = 1; nRow <= 3; ++nRow) {
        EXPECT_EQ(Grid()->TextMatrix(nRow, 0), "127.0.0.1") << nRow;
        EXPECT_EQ(Grid()->TextMatrix(nRow, 4), "ok") << nRow;
        EXPECT_TRUE(fs::exists(Grid()->TextMatrix(nRow, 5).toStdString())) << nRow;
    }
    EXPECT_EQ(Grid()->model()->data(Grid()->IndexOf(2, 3)).toString(), "14 bytes");  // shown readable
    EXPECT_EQ(Grid()->TextMatrix(2, 3), "14");
    EXPECT_TRUE(Grid()->horizontalHeader()->isVisibleTo(Grid()));

    // The figures: 4 planned, 3 saved, 1 not saved, and the summary says the same.
    EXPECT_EQ(Child<CProgressBar>("m_progressCapture")->format(), "4 of 4 files done");
    const QString summary = EndNotices()[0];
    EXPECT_TRUE(std::regex_match(summary.toStdString(),
                                 std::regex("Capture complete in [0-9.]+ s: 3 files \\(" + std::to_string(nBytes) +
                                            " bytes\\), 1 not in the copy \\(1 not found\\), at .*/s")))
        << summary.toStdString();
    EXPECT_EQ(Status(), summary);

    EXPECT_TRUE(fs::exists(m_dest / "_StatUrl.htm"));
    EXPECT_FALSE(fs::exists(m_appDir / "_reprise.txt"));
    dlg.OnResults();
    dlg.OnOpenCopy();
    ASSERT_EQ(m_started.size(), 2u);
    EXPECT_EQ(m_started[0], (QStringList{"xdg-open", QString::fromStdString((m_dest / "_StatUrl.htm").string())}));
    EXPECT_EQ(m_started[1], (QStringList{"xdg-open", Grid()->TextMatrix(1, 5)}));
}

// The log keeps every row of a capture of more than a thousand files, and the newest
// rows stay in view while the capture runs.
TEST_F(CaptureThroughWindowTest, TheLogKeepsEveryRowOfALargeCapture)
{
    CVeskDlg& dlg = OpenWith(Address("/big/index.htm"));
    dlg.show();
    dlg.OnImmediateCapture();
    ASSERT_TRUE(ProcessUntil([&] { return EndNotices().size() == 1; }, 120000));
    const std::vector<QString> names = Column(1);
    ASSERT_EQ(names.size(), static_cast<size_t>(kBigSitePages + 2));
    EXPECT_EQ(names.front(), "index.htm");
    EXPECT_EQ(names.back(), "Terminated");
    std::set<QString> distinct(names.begin() + 1, names.end() - 1);
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kBigSitePages));
    for (int i : {1, 2, kBigSitePages / 2, kBigSitePages})
        EXPECT_TRUE(distinct.contains(QString("p%1.htm").arg(i))) << i;
    EXPECT_EQ(Box("m_editFiles")->text(), QString::number(kBigSitePages + 1));
    EXPECT_EQ(Child<CProgressBar>("m_progressCapture")->format(), "1,101 of 1,101 files done");
    QScrollBar* bar = Grid()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());  // the last rows in view
}

TEST_F(CaptureThroughWindowTest, StopCutsTheTransferSaysSoAndTheNextStartAsks)
{
    CVeskDlg& dlg = OpenWith(Address("/slow/index.htm") + "\n" + Address("/site/index.htm"));
    dlg.OnImmediateCapture();
    WaitForSlowRequest();
    dlg.OnStopCapture();
    EXPECT_EQ(Status(), "Stopping: transfers under way are cut, the report pages completed ...");
    dlg.OnStopCapture();  // a second Stop frees nothing before the worker has ended
    EXPECT_FALSE(Button("m_btnCapture")->isEnabled());
    EXPECT_TRUE(Button("m_btnStop")->isEnabled());
    ASSERT_TRUE(ProcessUntil([&] { return EndNotices().size() == 1; }));
    ReleaseSlow();
    EXPECT_TRUE(Button("m_btnCapture")->isEnabled());
    EXPECT_TRUE(std::regex_match(EndNotices()[0].toStdString(),
                                 std::regex("Capture stopped after [0-9.]+ s: 0 files saved \\(0 bytes\\), 1 transfer cut")))
        << EndNotices()[0].toStdString();
    EXPECT_EQ(Status(), EndNotices()[0]);
    EXPECT_EQ(Column(4)[0], "cut");  // the row of the transfer cut says so
    EXPECT_FALSE(Button("m_btnOpenCopy")->isEnabled());  // nothing to open
    EXPECT_TRUE(fs::exists(m_appDir / "_reprise.txt"));
    EXPECT_TRUE(ReportsComplete());  // all the same
    EXPECT_EQ(m_nSiteRequests, 0);   // the second start address was passed over

    // The next start names what was broken off; Continue finishes it.
    m_dlg.reset();
    m_messages.clear();
    m_nextAnswer = QMessageBox::Yes;
    ReleaseSlow();
    CVeskDlg& again = Open();
    ASSERT_FALSE(m_messages.empty());
    EXPECT_EQ(m_messages[0].caption, "Broken capture");
    EXPECT_EQ(m_messages[0].text,
              QString("The capture of http://%1 and http://%2 into \"%3\" was broken off with 0 files saved.\n\n"
                      "Continue finishes it: nothing saved is fetched again.\nStart again captures anew.")
                  .arg(Address("/slow/index.htm"), Address("/site/index.htm"), QString::fromStdString(m_dest.string())));
    ASSERT_TRUE(ProcessUntil([&] { return EndNotices().size() == 1; }));
    EXPECT_TRUE(EndNotices()[0].startsWith("Capture complete")) << EndNotices()[0].toStdString();
    EXPECT_EQ(Column(1)[0], "index.htm");
    EXPECT_FALSE(fs::exists(m_appDir / "_reprise.txt"));
    EXPECT_TRUE(Button("m_btnOpenCopy")->isEnabled());
    again.OnOpenCopy();
    EXPECT_EQ(m_started.back().back().toStdString(),
              (m_dest / Address("/slow/index.htm").toStdString()).string());
}

TEST_F(CaptureThroughWindowTest, QuitOrClosingDuringACaptureAsksThenStopsItAndCompletesTheReports)
{
    CVeskDlg& dlg = OpenWith(Address("/slow/index.htm") + "\n" + Address("/site/index.htm"));
    dlg.show();
    dlg.OnImmediateCapture();
    WaitForSlowRequest();
    const QString question = "A capture is running. Stop it and quit?";

    m_nextAnswer = QMessageBox::No;
    Action("m_actQuit")->trigger();
    dlg.close();
    ASSERT_EQ(m_messages.size(), 2u);
    EXPECT_EQ(m_messages[0].text, question);
    EXPECT_EQ(m_messages[1].text, question);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.WorkerRunning());

    // Yes to both questions; the project is not saved (No). The slow page is let go
    // only once the window has asked, so the window waits for a capture in flight.
    m_messages.clear();
    SetMessageAnswerer([this, question](QMessageBox::Icon, const QString& caption, const QString& text,
                                        QMessageBox::StandardButtons, const ButtonWords&) {
        m_messages.push_back({caption, text, {}});
        if (text == question)
            ReleaseSlow();
        return text == question ? QMessageBox::Yes : QMessageBox::No;
    });
    dlg.close();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.WorkerRunning());
    EXPECT_TRUE(Asked("Save the addresses and settings as a new project?"));
    EXPECT_TRUE(ReportsComplete());
    EXPECT_TRUE(fs::exists(m_appDir / "_reprise.txt"));  // stopped: offered again at the next start
    EXPECT_EQ(m_nSiteRequests, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(EndNotices().empty());  // the window that went shows no end notice
}

TEST_F(CaptureThroughWindowTest, ACaptureThatEndsWhileTheCloseQuestionIsOpenWaitsForTheAnswer)
{
    CVeskDlg& dlg = OpenWith(Address("/slow/index.htm"));
    dlg.show();
    dlg.OnImmediateCapture();
    WaitForSlowRequest();
    int nNoticesWhileAsked = -1;
    SetMessageAnswerer([&](QMessageBox::Icon, const QString& caption, const QString& text,
                           QMessageBox::StandardButtons, const ButtonWords&) {
        m_messages.push_back({caption, text, {}});
        if (text != "A capture is running. Stop it and quit?")
            return QMessageBox::Ok;
        // The capture ends while the question is open, and the window's loop goes on.
        ReleaseSlow();
        EXPECT_TRUE(ProcessUntil([&] { return !dlg.WorkerRunning(); }));
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(ProcessUntil([&] { return timer.elapsed() > 4 * CWindowView::kFlushIntervalMs; }));
        nNoticesWhileAsked = static_cast<int>(EndNotices().size());
        return QMessageBox::No;
    });
    dlg.close();
    EXPECT_EQ(nNoticesWhileAsked, 0);
    EXPECT_TRUE(dlg.isVisible());
    ASSERT_TRUE(ProcessUntil([&] { return EndNotices().size() == 1; }));  // after the answer
    EXPECT_TRUE(Button("m_btnCapture")->isEnabled());
}

// A server that refuses the start address: nothing saved, the address counted as
// unresolved, and the window says where the log tells why.
TEST_F(CaptureThroughWindowTest, ACaptureThatSavesNothingSaysSo)
{
    CVeskDlg& dlg = OpenWith("127.0.0.1:1/index.htm");  // no server there
    dlg.OnImmediateCapture();
    ASSERT_TRUE(ProcessUntil([&] { return Button("m_btnCapture")->isEnabled(); }));
    EXPECT_EQ(Box("m_editFiles")->text(), "0");
    EXPECT_EQ(Box("m_editUnresolved")->text(), "1");
    EXPECT_EQ(Column(4)[0], "refused");
    ASSERT_EQ(EndNotices().size(), 1u);
    EXPECT_TRUE(std::regex_match(EndNotices()[0].toStdString(),
                                 std::regex("Capture complete in [0-9.]+ s: 0 files \\(0 bytes\\), 1 not in the copy "
                                            "\\(1 no answer\\)\\. The Statement and Saved columns of the log say why\\.")))
        << EndNotices()[0].toStdString();
    EXPECT_EQ(Status(), EndNotices()[0]);
}

// A capture already in the destination is updated, or replaced with its files named
// first: the user's own files beside and inside it stay, whatever the answer.
TEST_F(CaptureThroughWindowTest, AnExistingCaptureIsUpdatedOrReplacedAndNothingElseIsTouched)
{
    CVeskDlg& dlg = OpenWith(Address("/site/index.htm"));
    dlg.OnImmediateCapture();
    ASSERT_TRUE(ProcessUntil([&] { return EndNotices().size() == 1; }));
    const fs::path site = m_dest / Address("/site").toStdString();
    WriteFile(m_dest / "mine.txt", "mine");
    WriteFile(site / "notes.txt", "notes");
    const QString question = QString("Capture already exists in \"%1\": 3 files of the capture of http://%2.")
                                 .arg(QString::fromStdString(m_dest.string()), Address("/site/index.htm"));

    // Update: the site answers without validators, and sends the same bytes again.
    m_nextAnswer = QMessageBox::Yes;
    dlg.OnImmediateCapture();
    ASSERT_TRUE(ProcessUntil([&] { return EndNotices().size() == 2; }));
    EXPECT_TRUE(m_messages[1].text.startsWith(question)) << m_messages[1].text.toStdString();
    EXPECT_EQ(m_messages[1].words.front(), std::make_pair(QMessageBox::Yes, QString("Update")));
    EXPECT_TRUE(EndNotices()[1].contains(", 1 not in the copy (1 not found)")) << EndNotices()[1].toStdString();
    EXPECT_TRUE(EndNotices()[1].endsWith("Update: 0 new, 0 changed, 3 unchanged, 0 gone from the server (kept)"))
        << EndNotices()[1].toStdString();
    EXPECT_EQ(Box("m_editUnresolved")->text(), "1");

    // Replace, with a trailing blank in the box: "dest " is another folder, and the
    // destination is the trimmed one for the question, the removal and the capture.
    const fs::path blank = m_root / "dest ";
    WriteFile(blank / "keep.htm", "kept");
    WriteFile(site / "page2.htm", "the capture's own, changed by hand");
    Urls()->setPlainText(Address("/big/p1.htm"));
    PathBox()->setEditText(QString::fromStdString(blank.string()));
    m_nextAnswer = QMessageBox::Discard;
    dlg.OnImmediateCapture();
    ASSERT_TRUE(ProcessUntil([&] { return EndNotices().size() == 3; }));
    EXPECT_TRUE(m_messages[3].text.contains("Replace removes the 3 files of the capture of http://" +
                                            Address("/site/index.htm") + ", and nothing else"))
        << m_messages[3].text.toStdString();
    EXPECT_EQ(PathBox()->currentText().toStdString(), m_dest.string());
    EXPECT_FALSE(fs::exists(site / "index.htm"));
    EXPECT_FALSE(fs::exists(site / "page2.htm"));
    EXPECT_TRUE(fs::exists(m_dest / Address("/big/p1.htm").toStdString()));
    EXPECT_EQ(ReadFile(m_dest / "mine.txt"), "mine");
    EXPECT_EQ(ReadFile(site / "notes.txt"), "notes");
    EXPECT_EQ(ReadFile(blank / "keep.htm"), "kept");
    EXPECT_FALSE(fs::exists(blank / "_StatUrl.htm"));
    EXPECT_EQ(ReadFile(m_appDir / "_path.txt").substr(0, m_dest.string().size() + 2), m_dest.string() + "\r\n");
}
