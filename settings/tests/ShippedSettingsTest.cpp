#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "FetchSettings.h"
#include "ParamStore.h"

// The settings files that ship with the program must read back whole in their
// fixed-width formats: a slip of one character shifts every field after it.
TEST(ShippedSettings, ReadBackInTheirExactFormats)
{
    const std::string folder = TRAWLEX_APPFOLDER;
    CParamStore store;
    std::string ref, work;

    ASSERT_TRUE(store.ReadText("_Refparam.txt", folder, ref, 100));
    ASSERT_TRUE(store.ReadText("_param.txt", folder, work, 100));
    EXPECT_EQ(ref, work);
    const CSettingsResult<ParamRecord> rec = ParseParamRecord(work, ParamForm::Whole);
    ASSERT_TRUE(rec);
    EXPECT_EQ(FormatParamRecord(*rec), work);
    EXPECT_GT(rec->MaxLevels, 0);
    EXPECT_GT(rec->MaxFiles, 0);

    ASSERT_TRUE(store.ReadText("_Refmime.txt", folder, ref, 50000));
    ASSERT_TRUE(store.ReadFileTypes(work, folder));
    EXPECT_EQ(ref, work);
    EXPECT_EQ(work.size() % kFileTypeRecordSize, 0u);
    std::vector<std::string> captured;
    for (const FileTypeRecord& r : SplitFileTypes(work)) {
        EXPECT_EQ(FormatFileTypeRecord({TrimRight(r.Mime), TrimRight(r.Type), TrimRight(r.Extensions),
                                        TrimRight(r.State)}),
                  r.Mime + r.Type + r.Extensions + r.State);
        EXPECT_NE(TrimRight(r.Mime).find('/'), std::string::npos) << r.Extensions;  // a MIME type
        if (IsCaptureState(r.State))
            captured.push_back(TrimRight(r.Extensions));
    }
    // What the pages of today need to show, and what documentation links to, taken by
    // default; archives (copies of what the site shows, or software) are not.
    for (const char* type : {"html", "htm", "css", "js", "gif", "jpg", "jpeg", "png", "svg", "webp", "avif", "ico",
                             "woff2", "woff", "ttf", "otf", "eot", "pdf", "epub", "txt", "py", "json", "xml", "csv",
                             "mp3", "ogg", "mp4", "webm", "bin"})
        EXPECT_NE(std::find(captured.begin(), captured.end(), type), captured.end()) << type;
    for (const char* type : {"zip", "gz", "tgz", "bz2", "xz", "7z", "iso", "exe"})
        EXPECT_EQ(std::find(captured.begin(), captured.end(), type), captured.end()) << type;
    // The type test is a substring test, first match wins: "html" must come first.
    auto html = std::find(captured.begin(), captured.end(), "html");
    auto htm = std::find(captured.begin(), captured.end(), "htm");
    ASSERT_NE(html, captured.end());
    ASSERT_NE(htm, captured.end());
    EXPECT_LT(html, htm);

    const std::pair<const char*, const char*> copies[] = {{"_RefMots.txt", "Mots.txt"}, {"_Program.txt", "Program.txt"}};
    for (const auto& [reference, working] : copies) {
        ASSERT_TRUE(store.ReadText(reference, folder, ref, 5000));
        ASSERT_TRUE(store.ReadText(working, folder, work, 5000));
        EXPECT_EQ(ref, work);
    }

    ASSERT_TRUE(store.ReadText(kFetchSettingsReference, folder, ref, 5000));
    ASSERT_TRUE(store.ReadText(kFetchSettingsFile, folder, work, 5000));
    EXPECT_EQ(ref, work);
    EXPECT_EQ(FormatFetchSettings(ParseFetchSettings(work)), work);
}
