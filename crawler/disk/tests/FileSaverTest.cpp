/*
 * Tests of CDestination as a file saver. A path is written whole, kept on a second save unless
 * replacing, and its folders are made again if removed. Streamed partial files are committed or
 * leave nothing, and left-over temporary files are cleared. Paths that climb out of the
 * destination are refused, and errno values map to reasons and a fatal flag.
 */
#include "FileSaver.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "FileText.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh temporary folder with the destination below it as "dest".
struct FileSaverTest : ::testing::Test {
    CTempFolder temp{"trawlex-crawler-"};
    std::string dest = temp.Path().string() + "/dest";
    CDestination destination{dest};

    // Everything below the temporary folder but the partial-files folder.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(temp.Path()))
            if (entry.is_regular_file())
                files.push_back(fs::relative(entry.path(), temp.Path()).string());
        // Files() lists every regular file, so a temporary file left behind would show in the
        // comparisons. Sorting keeps them from depending on directory order.
        std::sort(files.begin(), files.end());
        return files;
    }
};

TEST_F(FileSaverTest, WritesAFileOnceThroughATemporaryFile)
{
    EXPECT_FALSE(destination.Holds("h:80/d/sub/x.gif"));
    // The three-byte text holds a NUL, checking that bytes are written as they are rather than as
    // a C string.
    EXPECT_EQ(destination.Save("h:80/d/sub/x.gif", std::string("a\0b", 3)).outcome, CSaveResult::Written);
    EXPECT_EQ(ReadFile(dest + "/h:80/d/sub/x.gif"), std::string("a\0b", 3));
    EXPECT_TRUE(destination.Holds("h:80/d/sub/x.gif"));
    EXPECT_FALSE(destination.Holds("h:80/d/sub"));

    // The same local path again: kept as it is, unless replaced on purpose.
    EXPECT_EQ(destination.Save("h:80/d/sub/x.gif", "other").outcome, CSaveResult::Existed);
    EXPECT_EQ(ReadFile(dest + "/h:80/d/sub/x.gif"), std::string("a\0b", 3));
    EXPECT_EQ(destination.Save("h:80/d/sub/x.gif", "new", true).outcome, CSaveResult::Written);
    std::string text;
    ASSERT_TRUE(destination.Read("h:80/d/sub/x.gif", text));
    EXPECT_EQ(text, "new");

    // A folder the capture made that went away is made again.
    fs::remove_all(dest + "/h:80/d/sub");
    EXPECT_EQ(destination.Save("h:80/d/sub/y.gif", "y").outcome, CSaveResult::Written);
    EXPECT_EQ(destination.Save("h:80/empty.gif", "").outcome, CSaveResult::Written);
    EXPECT_EQ(Files(), (std::vector<std::string>{"dest/h:80/d/sub/y.gif", "dest/h:80/empty.gif"}));
}

TEST_F(FileSaverTest, StreamedFilesAndWhatIsLeftBehind)
{
    {
        CPartialFile file(destination);
        ASSERT_EQ(file.Write("part one, "), 0);
        ASSERT_EQ(file.Write("part two"), 0);
        // 18 is the sum of both writes, 10 bytes and 8.
        EXPECT_EQ(file.Size(), 18);
        EXPECT_EQ(file.Commit("h/big.bin").outcome, CSaveResult::Written);
    }
    {
        // Never committed: the check below shows it leaves no file once gone.
        CPartialFile abandoned(destination);
        ASSERT_EQ(abandoned.Write("never kept"), 0);
    }
    EXPECT_EQ(ReadFile(dest + "/h/big.bin"), "part one, part two");
    EXPECT_EQ(Files(), std::vector<std::string>{"dest/h/big.bin"});

    // A temporary file of a capture that was killed goes at the next one.
    WriteFile(dest + "/" + std::string(kPartialFolder) + "/123-4", "left over");
    // The leftover "123-4" must be gone afterwards, leaving only the committed file.
    ClearPartialFiles(dest);
    EXPECT_EQ(Files(), std::vector<std::string>{"dest/h/big.bin"});
}

TEST_F(FileSaverTest, NothingIsWrittenOutsideTheDestination)
{
    // Each path's dot segments climb above the destination or end at it ("h/..", ".."). All must
    // fail as "outside destination".
    const char* paths[] = {"../../../x.gif", "h/../../escape/x.gif", "h/a/../../../../x.gif", "../dest2/x.gif",
                           "h/..", ".."};
    for (const char* path : paths) {
        const CSaveResult result = destination.Save(path, "evil");
        EXPECT_EQ(result.outcome, CSaveResult::Failed) << path;
        EXPECT_EQ(result.Reason(), "outside destination") << path;
    }
    // The message naming the first stray file is built only when the check fails, so front() is
    // not called on an empty list.
    EXPECT_TRUE(Files().empty()) << Files().front();
}

TEST_F(FileSaverTest, FailuresSayWhy)
{
    // A folder in the way is a failure that does not stop the crawl.
    fs::create_directories(dest + "/h/d/x.gif");  // a folder holds the name
    const CSaveResult folder = destination.Save("h/d/x.gif", "pic");
    EXPECT_EQ(folder.outcome, CSaveResult::Failed);
    EXPECT_FALSE(folder.Fatal());
    EXPECT_EQ(folder.Reason(), "a folder has this name");

    // Writing below a file fails, and the list shows no file or folder was made for it.
    WriteFile(dest + "/h/file", "a file");  // a file where a folder must be
    const CSaveResult notFolder = destination.Save("h/file/y.gif", "pic");
    EXPECT_EQ(notFolder.Reason(), "not a folder");
    EXPECT_EQ(Files(), std::vector<std::string>{"dest/h/file"});

    struct Case {
        int nError;
        bool bFatal;
        const char* reason;
    } cases[] = {{ENOSPC, true, "disk full"},      {EDQUOT, true, "disk quota exceeded"},
                 {EIO, true, "I/O error"},         {EROFS, true, "read-only file system"},
                 {EACCES, false, "permission denied"}, {ENAMETOOLONG, false, "name too long"}};
    // Results are built straight from an errno, without the disk. Storage errors are fatal;
    // permission and name errors are not.
    for (const Case& c : cases) {
        const CSaveResult result{CSaveResult::Failed, c.nError};
        EXPECT_EQ(result.Fatal(), c.bFatal) << c.reason;
        EXPECT_EQ(result.Reason(), c.reason);
    }
}

}  // namespace
