// The worker's view of the window: updates made on another thread reach the widgets
// on the window's thread, the latest of each, and nothing once the window is cut off.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <thread>

#include "AppFixture.h"
#include "WindowView.h"

using WindowViewTest = AppFixture;

TEST_F(WindowViewTest, AFastWorkerReachesTheWindowLatestValueFirst)
{
    CVeskDlg& dlg = Open();
    CWindowView view(dlg, CVeskDlg::kGridRows, CVeskDlg::kGridCols);
    dlg.m_timer1.start();
    view.StartFlushing();
    constexpr int kFiles = 10000;
    std::thread worker([&view] {
        for (int i = 0; i < kFiles; ++i) {
            view.SetCell(i % 198 + 1, 1, "file " + std::to_string(i));
            view.SetCounter(Counter::Files, i + 1);
            view.SetCounter(Counter::Volume, 100LL * (i + 1));
            view.SetProgress(static_cast<float>(i % 10 * 10));
        }
        view.SetCell(500, 1, "outside the grid");
        view.ClearGrid();
        view.SetCell(5, 1, "after the clear");
        view.SetCell(5, 4, "ok");
        view.SetCell(197, 4, "ok");  // a fetch of the row before the clear ends: its row is gone
        view.SetTopRow(4);
        view.SetProgress(0.1f);
        view.ShowIdle();
        view.StopElapsedTimer();
        view.EndOfCapture();
    });
    ProcessUntil([&] { return Asked("End of capture , click results"); });
    worker.join();

    EXPECT_TRUE(view.HasEnded());
    EXPECT_EQ(dlg.m_grid->TextMatrix(5, 1), "after the clear");
    EXPECT_EQ(dlg.m_grid->TextMatrix(5, 4), "ok");
    EXPECT_EQ(dlg.m_grid->TextMatrix(6, 1), "");  // written before the clear
    EXPECT_EQ(dlg.m_grid->TextMatrix(197, 4), "");
    EXPECT_EQ(dlg.m_grid->TextMatrix(0, 0), "Server");  // the header row stays
    EXPECT_EQ(dlg.m_grid->TextMatrix(0, 5), "URL");
    EXPECT_EQ(dlg.m_editFiles->text(), "10000");
    EXPECT_EQ(dlg.m_editVolume->text(), "1000000");
    EXPECT_FLOAT_EQ(dlg.m_progress->Value(), 0.1f);
    EXPECT_TRUE(dlg.m_picIdle->isVisibleTo(&dlg));
    EXPECT_EQ(g_nAnimState, 4);
    EXPECT_FALSE(dlg.m_timer1.isActive());
    EXPECT_TRUE(dlg.m_btnCapture->isEnabled());
    EXPECT_TRUE(dlg.m_btnResults->isEnabled());
    EXPECT_FALSE(dlg.m_btnStop->isEnabled());
}

TEST_F(WindowViewTest, NothingReachesACutOffWindow)
{
    CVeskDlg& dlg = Open();
    CWindowView view(dlg, CVeskDlg::kGridRows, CVeskDlg::kGridCols);
    view.StartFlushing();
    view.SetCell(1, 1, "before");
    view.Detach();
    view.SetCell(2, 1, "after");
    view.SetCounter(Counter::Files, 3);
    view.EndOfCapture();
    view.Flush();
    EXPECT_TRUE(view.HasEnded());
    EXPECT_EQ(dlg.m_grid->TextMatrix(1, 1), "");
    EXPECT_EQ(dlg.m_grid->TextMatrix(2, 1), "");
    EXPECT_EQ(dlg.m_editFiles->text(), "");
    EXPECT_TRUE(m_messages.empty());
}

TEST_F(WindowViewTest, AddressLinesComeFromTheBoxText)
{
    CVeskDlg& dlg = Open();
    CWindowView view(dlg, CVeskDlg::kGridRows, CVeskDlg::kGridCols);
    EXPECT_EQ(view.AddressLineCount(), 1);  // an empty box has one empty line
    EXPECT_EQ(view.AddressLine(0), "");
    view.SetAddressText("a.test/\n\n  b.test/ ");
    EXPECT_EQ(view.AddressLineCount(), 3);
    EXPECT_EQ(view.AddressLine(0), "a.test/");
    EXPECT_EQ(view.AddressLine(1), "");
    EXPECT_EQ(view.AddressLine(2), "  b.test/ ");
    EXPECT_EQ(view.AddressLine(3), "");
}
