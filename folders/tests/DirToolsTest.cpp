/*
 * Tests CDirTools against real folders, each test in its own temporary folder. MakeDirs returns
 * true only when the whole path already existed. CopyInto fails for a missing source but still
 * makes the destination folder.
 */
#include "DirTools.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TempFolder.h"
#include "FileText.h"

namespace fs = std::filesystem;

class DirToolsTest : public ::testing::Test {
protected:
    void Touch(const fs::path& p, const std::string& text = "x") { WriteFile(p, text); }

    CTempFolder m_temp{"trawlex-dirs-"};
    // m_temp is declared first, so it is built before this line reads its path.
    const fs::path m_dir = m_temp.Path();
    CDirTools m_tools;
};

TEST_F(DirToolsTest, MakeDirsCreatesEveryMissingFolderAndSaysWhetherItCreatedAny)
{
    fs::create_directory(m_dir / "x");
    std::string path = (m_dir / "x" / "y" / "z").string();
    EXPECT_FALSE(m_tools.MakeDirs(path));
    EXPECT_TRUE(fs::is_directory(path));
    EXPECT_TRUE(m_tools.MakeDirs(path));
    EXPECT_TRUE(m_tools.MakeDirs(path + "/"));

    // A last name with a dot is still made as a folder.
    EXPECT_FALSE(m_tools.MakeDirs((m_dir / "x" / "page.htm").string()));
    EXPECT_TRUE(fs::is_directory(m_dir / "x" / "page.htm"));
}

TEST_F(DirToolsTest, MakeDirsWorksWithLongPaths)
{
    fs::path deep = m_dir;
    // Forty names of 28 or 29 characters each make a path of more than 1,100 characters below the
    // temporary folder.
    for (int i = 0; i < 40; ++i)
        deep /= "a-rather-long-folder-name-" + std::to_string(i);
    EXPECT_FALSE(m_tools.MakeDirs(deep.string()));
    EXPECT_TRUE(fs::is_directory(deep));
}

TEST_F(DirToolsTest, CopyIntoReplacesTheTargetAndCreatesItsFolder)
{
    Touch(m_dir / "src" / "bar.gif", "new");
    Touch(m_dir / "dst" / "bar.gif", "old and longer");
    // Putting the shorter "new" over the longer old text shows that the target is replaced whole,
    // with nothing of the old text left at its end.
    EXPECT_TRUE(m_tools.CopyInto((m_dir / "src").string(), "bar.gif", (m_dir / "dst").string(), "bar.gif"));
    EXPECT_EQ(ReadFile(m_dir / "dst" / "bar.gif"), "new");

    EXPECT_FALSE(m_tools.CopyInto((m_dir / "src").string(), "missing.gif", (m_dir / "new" / "dst").string(), "x"));
    EXPECT_TRUE(fs::is_directory(m_dir / "new" / "dst"));
    // The folder is made before the copy fails, and no partial target is left behind.
    EXPECT_FALSE(fs::exists(m_dir / "new" / "dst" / "x"));
}

