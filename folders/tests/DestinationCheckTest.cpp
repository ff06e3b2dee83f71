/*
 * Tests DestinationProblem, which returns no text for a folder that exists or could be made, and
 * otherwise a sentence giving the reason. The first test runs a table of cases and compares
 * snapshots of the tree taken before and after, to show that the check itself makes no folder. The
 * second test takes write permission away from a folder to get the "Permission denied" wording.
 */
#include "DestinationCheck.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "FileText.h"
#include "TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Every path below root at any depth, so two snapshots are equal only when no entry was added or
// removed.
std::set<fs::path> Tree(const fs::path& root)
{
    std::set<fs::path> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        entries.insert(entry.path());
    return entries;
}

}  // namespace

TEST(DestinationCheckTest, FoldersThatAreOrCanBeMadeAndWhyOthersCannot)
{
    CTempFolder temp("trawlex-dest-");
    const fs::path root = temp.Path();
    fs::create_directories(root / "made");
    WriteFile(root / "file.txt", "x");
    // The message quotes the blocking file, so the expected text wraps its path in double quotes.
    const std::string file = '"' + (root / "file.txt").string() + '"';
    struct Case {
        fs::path folder;
        std::optional<std::string> problem;
    } cases[] = {
        {root / "made", std::nullopt},
        {root / "made/", std::nullopt},
        {root / "new", std::nullopt},
        {root / "new" / "deeper" / "still", std::nullopt},
        {root / "file.txt", "it is a file, not a folder"},
        {root / "file.txt" / "sub", "it cannot be made: " + file + " is a file, not a folder"},
        {root / "file.txt" / "sub" / "deeper", "it cannot be made: " + file + " is a file, not a folder"},
    };
    const std::set<fs::path> before = Tree(root);
    for (const Case& c : cases)
        EXPECT_EQ(DestinationProblem(c.folder.string()), c.problem) << c.folder;
    EXPECT_EQ(Tree(root), before);  // nothing made
}

TEST(DestinationCheckTest, AFolderThatCannotBeWrittenIsNamedWithTheReason)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the super-user";
    CTempFolder temp("trawlex-dest-");
    const fs::path locked = temp.Path() / "locked";
    fs::create_directories(locked);
    // Read and exec still let the folder be entered and listed, but making an entry in it fails
    // with EACCES.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_EQ(DestinationProblem(locked.string()), "the folder cannot be written (Permission denied)");
    EXPECT_EQ(DestinationProblem((locked / "new").string()),
              "it cannot be made in \"" + locked.string() + "\" (Permission denied)");
    // Gives write back before the temporary folder is removed.
    fs::permissions(locked, fs::perms::owner_all);
}
