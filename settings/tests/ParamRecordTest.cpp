#include "ParamRecord.h"

#include <gtest/gtest.h>

TEST(ParamRecord, FormatsFieldsZeroPaddedToTheirWidths)
{
    struct Case {
        ParamRecord rec;
        const char* text;
    } cases[] = {
        {{100000, 1, 1000, 1000, 0, 0, 0, 0}, "0000001000000000101000010000000000"},
        {{250000, 3, 500, 60, 1, 2, 14, 5}, "0000002500000000300500000601021405"},
        {{-5, 1, 1, 1, 0, 0, 0, 0}, "-000000000050000100001000010000000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatParamRecord(c.rec), c.text);
    EXPECT_EQ(FormatParamRecord(cases[0].rec).size(), 34u);
}

TEST(ParamRecord, ParsesShortAndFullFormsKeepingUnreadFields)
{
    ParamRecord full{};
    EXPECT_EQ(ParseParamRecord("0000002500000000300500000601021405", full, 8), 8);
    EXPECT_EQ(FormatParamRecord(full), "0000002500000000300500000601021405");

    ParamRecord shortForm{0, 0, 0, 0, 0, 6, 22, 33};
    EXPECT_EQ(ParseParamRecord("0000002500000000300500000601", shortForm, 8), 5);
    EXPECT_EQ(shortForm.MaxFiles, 500);
    EXPECT_EQ(shortForm.CollectEmail, 1);
    EXPECT_EQ(shortForm.TrigDay, 6);
    EXPECT_EQ(shortForm.TrigHour, 22);
    EXPECT_EQ(shortForm.TrigMinute, 33);

    ParamRecord limitsOnly{0, 0, 0, 0, 0, 6, 22, 33};
    EXPECT_EQ(ParseParamRecord("0000002500000000300500000601021405", limitsOnly, 5), 5);
    EXPECT_EQ(limitsOnly.TrigDay, 6);

    ParamRecord damaged{7, 7, 7, 7, 7, 7, 7, 7};
    EXPECT_EQ(ParseParamRecord("000000250000x0003", damaged, 8), 1);
    EXPECT_EQ(damaged.MaxFileSize, 250000);
    EXPECT_EQ(damaged.MaxLevels, 7);
    EXPECT_EQ(ParseParamRecord("garbage", damaged, 8), 0);
    EXPECT_EQ(damaged.MaxFileSize, 250000);
}

// Twelve digits hold more than 32 bits: sizes past 2^31 - 1 must neither wrap nor cut.
TEST(ParamRecord, SizesBeyondThirtyTwoBitsReadBackWhole)
{
    for (int64_t size : {int64_t{2147483648}, int64_t{4294967296}, int64_t{999999999999}}) {
        ParamRecord rec{size, 4, 2000, 60, 0, 0, 0, 0};
        ParamRecord back{};
        EXPECT_EQ(ParseParamRecord(FormatParamRecord(rec), back, 8), 8);
        EXPECT_EQ(back.MaxFileSize, size);
    }
}

TEST(FileTypeRecord, IsExactlyOneHundredCharactersPaddedWithBlanks)
{
    std::string rec = FormatFileTypeRecord({"image/gif", "Image", "gif", "Capture"});
    EXPECT_EQ(rec, "image/gif" + std::string(41, ' ') + "Image" + std::string(15, ' ') + "gif" + std::string(7, ' ') +
                       "Capture" + std::string(13, ' '));
}

TEST(FileTypeRecord, SplitsRecordsAtEveryHundredCharacters)
{
    std::string text = FormatFileTypeRecord({"text/html", "Page", "html", "Capture"}) +
                       FormatFileTypeRecord({"image/gif", "Image", "gif", "No capture"}) + "text/plain";
    std::vector<FileTypeRecord> recs = SplitFileTypes(text);
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(TrimRight(recs[0].Extensions), "html");
    EXPECT_EQ(TrimRight(recs[1].State), "No capture");
    EXPECT_EQ(recs[2].Mime, "text/plain");
    EXPECT_EQ(recs[2].Extensions, "");
    EXPECT_TRUE(SplitFileTypes("").empty());
}

TEST(FileTypeRecord, CaptureStateBeginsWithCaptureWithCase)
{
    EXPECT_TRUE(IsCaptureState("Capture             "));
    EXPECT_TRUE(IsCaptureState("Captured"));
    EXPECT_FALSE(IsCaptureState("capture"));
    EXPECT_FALSE(IsCaptureState("No capture"));
    EXPECT_FALSE(IsCaptureState("Captur"));
}
