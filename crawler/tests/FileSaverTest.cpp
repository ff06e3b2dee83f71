/*
 * Checks SaveFile and ExistsLocally against an empty destination folder inside a temporary folder.
 * The fixture points the state's destination root at "dest" and its site folder at "h:80/d", so
 * each saved file is meant to land at dest/h:80/d/<folder>/<name>. Each test calls SaveFile with a
 * row number, then reads the file on disk, the cells the recording view kept for that row, and the
 * state's counters. The cases are a first and a repeated write, empty names and runs of slashes,
 * climbs with "..", and a write that fails.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "CrawlState.h"
#include "FileSaver.h"
#include "RecordingView.h"
#include "TempFolder.h"
#include "TestSite.h"

namespace fs = std::filesystem;

namespace {

struct FileSaverTest : ::testing::Test {
    CTempFolder temp{"trawlex-crawler-"};
    CRecordingView view;
    // The three strings are left empty; the constructor body sets only the two fields that
    // SaveFile reads here.
    CCrawlState state{view, "", "", ""};
    // The view row SaveFile reports into, passed by reference; the first test moves it from 3 to 4
    // to keep each save's cells apart.
    int nRow = 3;

    FileSaverTest()
    {
        // The "dest" folder is not created beforehand, so every test also shows that SaveFile
        // creates the missing folders on the way.
        state.g_strDestRoot = temp.Path().string() + "/dest";
        state.g_strSiteFolder = "h:80/d";
    }
};

TEST_F(FileSaverTest, WritesAFileOnceAndCountsIt)
{
    // The body holds a zero byte and has length 3, so the file is written by length and not cut at
    // the zero.
    SaveFile(state, std::string("a\0b", 3), "sub", "x.gif", nRow);
    const std::string path = temp.Path().string() + "/dest/h:80/d/sub/x.gif";
    EXPECT_EQ(ReadFile(path), std::string("a\0b", 3));
    // Row joins the row's cells with " | ": three empty cells, the size 3, the status, then the
    // full path.
    EXPECT_EQ(view.Row(3), " |  |  | 3 | ok | " + path);
    EXPECT_EQ(state.g_nSavedFiles, 1);
    EXPECT_EQ(state.Count(Counter::Files), 1);
    EXPECT_EQ(state.Count(Counter::Volume), 3);
    EXPECT_TRUE(ExistsLocally(state, "sub", "x.gif"));
    EXPECT_FALSE(ExistsLocally(state, "sub", "y.gif"));

    // The same local path again: kept as it is, not counted.
    nRow = 4;
    // Same folder and name with a different body: the file on disk keeps its first bytes, cell 4
    // says "<-- Ok", and no counter moves.
    SaveFile(state, "other", "sub", "x.gif", nRow);
    EXPECT_EQ(ReadFile(path), std::string("a\0b", 3));
    EXPECT_EQ(view.Cell(4, 4), "<-- Ok");
    EXPECT_EQ(state.g_nSavedFiles, 1);
    EXPECT_EQ(state.Count(Counter::Volume), 3);

    // Nothing but the file is left in its folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path().string() + "/dest/h:80/d/sub"), fs::directory_iterator()),
              1);
}

TEST_F(FileSaverTest, AnEmptyNameIsTheIndexAndRunsOfSlashesCollapse)
{
    // Leading, doubled and trailing slashes fold to a/b, and the empty name becomes Index.htm;
    // cell 3 is the body size, 0.
    SaveFile(state, "", "/a//b/", "", nRow);
    const std::string path = temp.Path().string() + "/dest/h:80/d/a/b/Index.htm";
    EXPECT_TRUE(fs::exists(path));
    EXPECT_EQ(view.Cell(3, 5), path);
    EXPECT_EQ(view.Cell(3, 3), "0");
}

TEST_F(FileSaverTest, AClimbInsideTheDestinationIsFollowed)
{
    // "/../img" climbs from h:80/d to h:80 and stays below dest, so it is followed, and the d
    // folder is never made.
    SaveFile(state, "pic", "/../img", "x.gif", nRow);
    EXPECT_EQ(ReadFile(temp.Path().string() + "/dest/h:80/img/x.gif"), "pic");
    EXPECT_FALSE(fs::exists(temp.Path().string() + "/dest/h:80/d"));
}

TEST_F(FileSaverTest, NothingIsWrittenOutsideTheDestination)
{
    // Each of these climbs above dest, or into the sibling "dest2", whose path merely begins with
    // the same text.
    const char* folders[] = {"../../..", "/../../../escape", "a/../../../../..", "../../../dest2"};
    for (const char* folder : folders) {
        SaveFile(state, "evil", folder, "x.gif", nRow);
        EXPECT_EQ(view.Cell(3, 4), "outside destination") << folder;
        EXPECT_FALSE(ExistsLocally(state, folder, "x.gif"));
    }
    // A name of ".." and a site folder of "../.." are refused in the same way.
    SaveFile(state, "evil", "", "..", nRow);
    state.g_strSiteFolder = "../..";
    SaveFile(state, "evil", "", "x.gif", nRow);
    EXPECT_EQ(state.g_nSavedFiles, 0);
    EXPECT_EQ(state.Count(Counter::Files), 0);
    std::vector<std::string> left;
    // The walk must find nothing at all under the temporary folder, not even an empty "dest".
    for (const auto& entry : fs::recursive_directory_iterator(temp.Path()))
        left.push_back(entry.path().string());
    EXPECT_TRUE(left.empty()) << left.front();
}

TEST_F(FileSaverTest, AFileThatCannotBeWrittenLeavesNoTrace)
{
    // A folder already takes the file's name, so opening the file fails.
    fs::create_directories(temp.Path().string() + "/dest/h:80/d/x.gif");  // a folder holds the name
    SaveFile(state, "pic", "", "x.gif", nRow);
    // Every cell stays empty: a failed write reports no status, size or path.
    EXPECT_EQ(view.Row(3), " |  |  |  |  | ");
    EXPECT_EQ(state.g_nSavedFiles, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.Path().string() + "/dest/h:80/d"), fs::directory_iterator()),
              1);
}

}  // namespace
