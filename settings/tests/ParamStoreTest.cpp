/*
 * Exercises CParamStore against a temporary application folder. Each test starts with an empty
 * folder and a fresh store, writes or reads settings files through the store, and checks the bytes
 * on disk with the fixture's ReadFile and WriteFile helpers. The tests cover the parameter record,
 * messages naming the file and field, read caps, appending only to existing files, existence of
 * regular files, failed deletes and whole-file replacement.
 */
#include "ParamStore.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TempFolder.h"
#include "FileText.h"

namespace fs = std::filesystem;

class ParamStoreTest : public ::testing::Test {
protected:
    // Both helpers take a name inside the temporary folder and call the global functions of the
    // same name, hence the :: prefix.
    std::string ReadFile(const std::string& name) { return ::ReadFile(m_dir / name); }
    void WriteFile(const std::string& name, const std::string& text) { ::WriteFile(m_dir / name, text); }

    CTempFolder m_temp{"trawlex-store-"};
    // Declared after m_temp, so the folder exists before its path is taken; members start in
    // declaration order.
    const fs::path m_dir = m_temp.Path();
    const std::string m_folder = m_dir.string();  // the application folder
    CParamStore m_store;
};

TEST_F(ParamStoreTest, WritesAndReadsTheParamRecord)
{
    ASSERT_TRUE(m_store.WriteParams({250000, 3, 500, 60, 1, 2, 14, 5}, m_folder));
    EXPECT_EQ(ReadFile("_param.txt"), "0000002500000000300500000601021405");

    const CSettingsResult<CCaptureLimits> limits = m_store.ReadLimits(m_folder);
    ASSERT_TRUE(limits);
    EXPECT_EQ(*limits, (CCaptureLimits{250000, 3, 500, 60, true}));

    const CSettingsResult<ParamRecord> rec = m_store.ReadParams(m_folder);
    ASSERT_TRUE(rec);
    EXPECT_EQ(FormatParamRecord(*rec), "0000002500000000300500000601021405");
}

// The messages the programs show: the file by its path, the field by its name.
TEST_F(ParamStoreTest, AParamFileThatCannotBeReadIsNamedWithItsField)
{
    const std::string path = m_folder + "/_param.txt";
    // Nothing has been written yet, so the store finds no _param.txt.
    const CSettingsResult<ParamRecord> missing = m_store.ReadParams(m_folder);
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.Error().Message(), "\"" + path + "\" cannot be read");

    WriteFile("_param.txt", "-000000000010000400200000600000000");
    const CSettingsResult<CCaptureLimits> limits = m_store.ReadLimits(m_folder);
    ASSERT_FALSE(limits);
    EXPECT_EQ(limits.Error().Message(), "\"" + path +
                                            "\": the size field holds \"-00000000001\", not a whole number from 0 to "
                                            "999999999999 in 12 digits");
}

TEST_F(ParamStoreTest, ReadsStopAtTheirLimits)
{
    // 6000 characters against a cap of 5000 on the token file.
    WriteFile("Mots.txt", std::string(6000, 'a'));
    std::string tokens;
    ASSERT_TRUE(m_store.ReadTokens(tokens, m_folder));
    EXPECT_EQ(tokens.size(), 5000u);

    // The record followed by 200 digits still reads; the trigger minute 5 is the last field of the
    // first 34 characters.
    WriteFile("_param.txt", "0000002500000000300500000601021405" + std::string(200, '9'));
    const CSettingsResult<ParamRecord> rec = m_store.ReadParams(m_folder);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->TrigMinute, 5);

    WriteFile("note.txt", "0123456789");
    std::string text;
    // The last argument caps the characters read: 4 gives "0123".
    ASSERT_TRUE(m_store.ReadText("note.txt", m_dir.string(), text, 4));
    EXPECT_EQ(text, "0123");
}

TEST_F(ParamStoreTest, AppendNeverCreates)
{
    std::string dir = m_dir.string();
    // Append on a missing file fails and leaves no file; CreateEmpty makes it, and a second
    // CreateEmpty empties it again.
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
    // A second Remove of a file already gone throws rather than returning.
    EXPECT_THROW(m_store.Remove("_reprise.txt", dir), CFileException);
}

TEST_F(ParamStoreTest, WritesReplaceTheWholeFile)
{
    WriteFile("_mime.txt", std::string(300, 'x'));
    std::string table = FormatFileTypeRecord({"image/gif", "Image", "gif", "Capture"});
    ASSERT_TRUE(m_store.WriteFileTypes(table, m_folder));
    std::string read;
    ASSERT_TRUE(m_store.ReadFileTypes(read, m_folder));
    EXPECT_EQ(read, table);
    ASSERT_TRUE(m_store.WriteForms("a\r\nb", m_folder));
    ASSERT_TRUE(m_store.ReadForms(read, m_folder));
    EXPECT_EQ(read, "a\r\nb");
    // Only the type table and the forms file remain, so each write leaves no extra file beside its
    // target.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 2);  // no temporary left
}
