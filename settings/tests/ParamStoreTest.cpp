#include "ParamStore.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "ProcessValues.h"
#include "TempFolder.h"
#include "FileText.h"

namespace fs = std::filesystem;

class ParamStoreTest : public ::testing::Test {
protected:
    void SetUp() override { g_szAppDir = m_dir.string(); }

    std::string ReadFile(const std::string& name) { return ::ReadFile(m_dir / name); }
    void WriteFile(const std::string& name, const std::string& text) { ::WriteFile(m_dir / name, text); }

    CTempFolder m_temp{"trawlex-store-"};
    const fs::path m_dir = m_temp.Path();
    CParamStore m_store;
};

TEST_F(ParamStoreTest, WritesAndReadsTheParamRecord)
{
    ASSERT_TRUE(m_store.WriteParams({250000, 3, 500, 60, 1, 2, 14, 5}));
    EXPECT_EQ(ReadFile("_param.txt"), "0000002500000000300500000601021405");

    int64_t size = 0;
    int levels = 0, files = 0, minutes = 0, email = 0;
    ASSERT_TRUE(m_store.ReadLimits(size, levels, files, minutes, email));
    EXPECT_EQ(size, 250000);
    EXPECT_EQ(levels, 3);
    EXPECT_EQ(files, 500);
    EXPECT_EQ(minutes, 60);
    EXPECT_EQ(email, 1);

    ParamRecord rec{};
    ASSERT_TRUE(m_store.ReadParams(rec));
    EXPECT_EQ(FormatParamRecord(rec), "0000002500000000300500000601021405");
}

TEST_F(ParamStoreTest, MissingParamFileLeavesTheCallersValues)
{
    ParamRecord rec{1, 2, 3, 4, 0, 5, 6, 7};
    EXPECT_FALSE(m_store.ReadParams(rec));
    EXPECT_EQ(FormatParamRecord(rec), FormatParamRecord({1, 2, 3, 4, 0, 5, 6, 7}));
}

TEST_F(ParamStoreTest, ReadsStopAtTheirLimits)
{
    WriteFile("Mots.txt", std::string(6000, 'a'));
    std::string tokens;
    ASSERT_TRUE(m_store.ReadTokens(tokens));
    EXPECT_EQ(tokens.size(), 5000u);

    WriteFile("_param.txt", "0000002500000000300500000601021405" + std::string(200, '9'));
    ParamRecord rec{};
    ASSERT_TRUE(m_store.ReadParams(rec));
    EXPECT_EQ(rec.TrigMinute, 5);

    WriteFile("note.txt", "0123456789");
    std::string text;
    ASSERT_TRUE(m_store.ReadText("note.txt", m_dir.string(), text, 4));
    EXPECT_EQ(text, "0123");
}

TEST_F(ParamStoreTest, AppendNeverCreates)
{
    std::string dir = m_dir.string();
    EXPECT_FALSE(m_store.Append("x", "report.htm", dir));
    EXPECT_FALSE(fs::exists(m_dir / "report.htm"));
    ASSERT_TRUE(m_store.CreateEmpty("report.htm", dir));
    EXPECT_TRUE(m_store.Append("ab", "report.htm", dir));
    EXPECT_TRUE(m_store.Append("c\r\n", "report.htm", dir));
    EXPECT_EQ(ReadFile("report.htm"), "abc\r\n");
    ASSERT_TRUE(m_store.CreateEmpty("report.htm", dir));
    EXPECT_EQ(ReadFile("report.htm"), "");
}

TEST_F(ParamStoreTest, ExistsOnlyForReadableFiles)
{
    std::string dir = m_dir.string();
    fs::create_directory(m_dir / "folder");
    EXPECT_FALSE(m_store.Exists("folder", dir));
    EXPECT_FALSE(m_store.Exists("missing", dir));
    WriteFile("file", "");
    EXPECT_TRUE(m_store.Exists("file", dir));
}

TEST_F(ParamStoreTest, RemoveReportsAFailedDelete)
{
    std::string dir = m_dir.string();
    WriteFile("_reprise.txt", "");
    m_store.Remove("_reprise.txt", dir);
    EXPECT_FALSE(fs::exists(m_dir / "_reprise.txt"));
    EXPECT_THROW(m_store.Remove("_reprise.txt", dir), CFileException);
}

TEST_F(ParamStoreTest, WritesReplaceTheWholeFile)
{
    WriteFile("_mime.txt", std::string(300, 'x'));
    std::string table = FormatFileTypeRecord({"image/gif", "Image", "gif", "Capture"});
    ASSERT_TRUE(m_store.WriteFileTypes(table));
    std::string read;
    ASSERT_TRUE(m_store.ReadFileTypes(read));
    EXPECT_EQ(read, table);
    ASSERT_TRUE(m_store.WriteForms("a\r\nb"));
    ASSERT_TRUE(m_store.ReadForms(read));
    EXPECT_EQ(read, "a\r\nb");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 2);  // no temporary left
}
