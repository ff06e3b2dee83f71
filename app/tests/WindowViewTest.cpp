// The worker's view of the window: updates made on another thread reach the window on
// its own thread, the latest of each, every row of the log, and nothing once the window
// is cut off. The window here is a recording of what it is told.
#include <thread>

#include "AppFixture.h"
#include "WindowView.h"

namespace {

// Records what the view tells the window so the tests can check it afterwards; nothing here draws
// anything.
class CRecordingWindow : public CCaptureWindow {
public:
    void ShowCells(const Cells& shown) override
    {
        // A cell shown again overwrites its earlier text, so the map holds the latest text of each
        // cell, while nBatches counts calls, not cells.
        for (const auto& [cell, text] : shown)
            cells[cell] = text;
        ++nBatches;
    }
    // Progress and figures keep every value in arrival order, counters keep only the latest per
    // counter, and calls keep the order of the three closing calls.
    void ShowFileProgress(float fValue) override { progress.push_back(fValue); }
    void ShowCounter(Counter which, int64_t nValue) override { counters[which] = nValue; }
    void ShowFigures(const CCaptureFigures& shown) override { figures.push_back(shown); }
    void ShowIdlePicture() override { calls.push_back("idle"); }
    void StopElapsedTimer() override { calls.push_back("timer"); }
    void EndOfCapture() override { calls.push_back("end"); }

    Cells cells;
    int nBatches = 0;
    std::vector<float> progress;
    std::map<Counter, int64_t> counters;
    std::vector<CCaptureFigures> figures;
    std::vector<std::string> calls;
};

}  // namespace

using WindowViewTest = AppFixture;

TEST_F(WindowViewTest, AFastWorkerReachesTheWindowWithEveryRowAndTheLatestOfTheRest)
{
    CRecordingWindow window;
    CWindowView view(window, CVeskDlg::kGridCols);
    view.StartFlushing();
    // Twenty thousand rounds of updates, so the view must gather many of them into each delivery
    // to keep up.
    constexpr int kFiles = 20000;
    std::thread worker([&view] {
        for (int i = 1; i <= kFiles; ++i) {
            view.SetCell(i, 1, "file " + std::to_string(i));
            view.SetCounter(Counter::Files, i);
            view.SetCounter(Counter::Volume, 100LL * i);
            // i % 10 * 10 cycles through 0, 10, ..., 90; the 0.1f set after the loop must be the
            // last progress the window sees.
            view.SetProgress(static_cast<float>(i % 10 * 10));
            view.ShowFigures({i + 10, i, 0, 100LL * i, 4});
        }
        // Row 0 and column 6 must never reach the window: the cell count checked below stays
        // exactly kFiles.
        view.SetCell(0, 1, "the header row is not the crawl's");
        view.SetCell(5, 6, "outside the columns");
        view.SetProgress(0.1f);
        view.ShowIdle();
        view.StopElapsedTimer();
        view.EndOfCapture();
    });
    // Waits for "end" to reach the window before reading its members; the worker is joined only
    // after that.
    ASSERT_TRUE(ProcessUntil([&] { return !window.calls.empty() && window.calls.back() == "end"; }));
    worker.join();

    EXPECT_TRUE(view.HasEnded());
    ASSERT_EQ(window.cells.size(), static_cast<size_t>(kFiles));
    EXPECT_EQ(window.cells.begin()->second, "file 1");
    EXPECT_EQ(window.cells.rbegin()->second, "file 20000");
    // Fewer ShowCells calls than rows shows that rows arrived in batches.
    EXPECT_LT(window.nBatches, kFiles);  // many rows at a time
    EXPECT_EQ(window.counters[Counter::Files], kFiles);
    EXPECT_EQ(window.counters[Counter::Volume], 100LL * kFiles);
    EXPECT_FLOAT_EQ(window.progress.back(), 0.1f);
    EXPECT_EQ(window.figures.back().nSaved, kFiles);
    // Fewer figures than rounds: between deliveries only the latest figures reach the window.
    EXPECT_LT(window.figures.size(), static_cast<size_t>(kFiles));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"idle", "timer", "end"}));
}

TEST_F(WindowViewTest, NothingReachesACutOffWindow)
{
    CRecordingWindow window;
    CWindowView view(window, CVeskDlg::kGridCols);
    view.StartFlushing();
    view.SetCell(1, 1, "before");
    // Even "before", set ahead of Detach, must not arrive, so Detach also drops updates still
    // waiting.
    view.Detach();
    view.SetCell(2, 1, "after");
    view.SetCounter(Counter::Files, 3);
    view.EndOfCapture();
    // HasEnded holds after EndOfCapture even though the window never got the call.
    view.Flush();
    EXPECT_TRUE(view.HasEnded());
    EXPECT_TRUE(window.cells.empty());
    EXPECT_TRUE(window.counters.empty());
    EXPECT_TRUE(window.calls.empty());
}

TEST_F(WindowViewTest, AddressLinesComeFromTheBoxText)
{
    CRecordingWindow window;
    CWindowView view(window, CVeskDlg::kGridCols);
    // The text is split at each '\n' and lines are kept untrimmed; an index past the last line
    // gives an empty string.
    EXPECT_EQ(view.AddressLineCount(), 1);  // an empty box has one empty line
    EXPECT_EQ(view.AddressLine(0), "");
    view.SetAddressText("a.test/\n\n  b.test/ ");
    EXPECT_EQ(view.AddressLineCount(), 3);
    EXPECT_EQ(view.AddressLine(0), "a.test/");
    EXPECT_EQ(view.AddressLine(1), "");
    EXPECT_EQ(view.AddressLine(2), "  b.test/ ");
    EXPECT_EQ(view.AddressLine(3), "");
}
