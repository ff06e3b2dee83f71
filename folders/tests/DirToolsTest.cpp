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

    EXPECT_FALSE(m_tools.MakeDirs((m_dir / "x" / "page.htm").string()));
    EXPECT_TRUE(fs::is_directory(m_dir / "x" / "page.htm"));
}

TEST_F(DirToolsTest, MakeDirsWorksWithLongPaths)
{
    fs::path deep = m_dir;
    for (int i = 0; i < 40; ++i)
        deep /= "a-rather-long-folder-name-" + std::to_string(i);
    EXPECT_FALSE(m_tools.MakeDirs(deep.string()));
    EXPECT_TRUE(fs::is_directory(deep));
}

TEST_F(DirToolsTest, CopyIntoReplacesTheTargetAndCreatesItsFolder)
{
    Touch(m_dir / "src" / "bar.gif", "new");
    Touch(m_dir / "dst" / "bar.gif", "old and longer");
    EXPECT_TRUE(m_tools.CopyInto((m_dir / "src").string(), "bar.gif", (m_dir / "dst").string(), "bar.gif"));
    EXPECT_EQ(ReadFile(m_dir / "dst" / "bar.gif"), "new");

    EXPECT_FALSE(m_tools.CopyInto((m_dir / "src").string(), "missing.gif", (m_dir / "new" / "dst").string(), "x"));
    EXPECT_TRUE(fs::is_directory(m_dir / "new" / "dst"));
    EXPECT_FALSE(fs::exists(m_dir / "new" / "dst" / "x"));
}

TEST_F(DirToolsTest, EmptyFolderRemovesEverythingInsideButTheFolder)
{
    Touch(m_dir / "cap" / "a.htm");
    Touch(m_dir / "cap" / "site" / "sub" / "deeper" / "b.gif");
    fs::create_directories(m_dir / "cap" / "empty");
    EXPECT_TRUE(m_tools.EmptyFolder((m_dir / "cap").string()));
    EXPECT_TRUE(fs::is_directory(m_dir / "cap"));
    EXPECT_TRUE(fs::is_empty(m_dir / "cap"));
    EXPECT_TRUE(m_tools.EmptyFolder((m_dir / "missing").string()));
}

TEST_F(DirToolsTest, EmptyFolderRemovesLinksWithoutTouchingTheirTargets)
{
    Touch(m_dir / "outside" / "keep.txt");
    Touch(m_dir / "outside" / "inner" / "keep2.txt");
    Touch(m_dir / "cap" / "a.htm");
    fs::create_directory_symlink(m_dir / "outside", m_dir / "cap" / "link-to-folder");
    fs::create_symlink(m_dir / "outside" / "keep.txt", m_dir / "cap" / "link-to-file");
    m_tools.EmptyFolder((m_dir / "cap").string());
    EXPECT_TRUE(fs::is_empty(m_dir / "cap"));
    EXPECT_EQ(ReadFile(m_dir / "outside" / "keep.txt"), "x");
    EXPECT_TRUE(fs::exists(m_dir / "outside" / "inner" / "keep2.txt"));
}
