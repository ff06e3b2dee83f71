/*
 * Pins down two fixed-width formats: the parameter record and the blank-padded file-type table. A
 * record is eight zero-padded fields in 34 characters: size in 12; levels, files and minutes in 5
 * each; the e-mail flag in 1; then the trigger day, hour and minute in 2 each. ParseParamRecord
 * reads the first five alone under ParamForm::Limits, or all eight under ParamForm::Whole. It
 * names the first field it refuses, with the text found there, and CSettingsError turns that into
 * the message shown.
 */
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
    // The second row traced: 250000 becomes "000000250000", 3 becomes "00003", 500 and 60 become
    // "00500" and "00060", then "1", "02", "14" and "05"; a negative size keeps its minus as the
    // first of its twelve places.
    for (const Case& c : cases)
        EXPECT_EQ(FormatParamRecord(c.rec), c.text);
    // 34 = 12 + 5 + 5 + 5 + 1 + 2 + 2 + 2, the record's fixed width.
    EXPECT_EQ(FormatParamRecord(cases[0].rec).size(), 34u);
}

TEST(ParamRecord, ReadsTheLimitsOrTheWholeRecord)
{
    const char* const full = "0000002500000000300500000601021405";
    const CSettingsResult<ParamRecord> whole = ParseParamRecord(full, ParamForm::Whole);
    ASSERT_TRUE(whole);
    EXPECT_EQ(FormatParamRecord(*whole), full);
    // The limits alone: the trigger is neither read nor needed.
    for (const char* text : {full, "0000002500000000300500000601", "0000002500000000300500000601xx"}) {
        SCOPED_TRACE(text);
        // The limits take the first 28 characters (12 + 5 + 5 + 5 + 1), so the Limits form needs
        // nothing after them and ignores whatever follows.
        const CSettingsResult<ParamRecord> limits = ParseParamRecord(text, ParamForm::Limits);
        ASSERT_TRUE(limits);
        EXPECT_EQ(LimitsOf(*limits), (CCaptureLimits{250000, 3, 500, 60, true}));
        EXPECT_EQ(limits->TrigHour, 0);
    }
    // What follows the record is not part of it (a line end added by an editor).
    EXPECT_TRUE(ParseParamRecord(std::string(full) + "\n", ParamForm::Whole));
}

// A value that cannot be read is never taken in part or in its place: the first wrong
// field is named with what it holds.
TEST(ParamRecord, RefusesTheFirstFieldThatIsNotItsWidthOfDigitsInRange)
{
    // The five limit fields alone, 28 characters; each Whole case adds trigger digits: "08" is a
    // day past 7, "0224" an hour of 24, "022360" a minute of 60.
    const std::string limits = "000000250000" "00004" "00200" "00060" "0";
    struct Case {
        std::string text;
        ParamForm form;
        const char* field;
        const char* found;
    } cases[] = {
        {"-000000000010000400200000600000000", ParamForm::Limits, "size", "-00000000001"},
        {"+000000000010000400200000600000000", ParamForm::Limits, "size", "+00000000001"},
        {" 000000000010000400200000600000000", ParamForm::Limits, "size", " 00000000001"},
        {"000000250000x0003", ParamForm::Limits, "levels", "x0003"},
        {"00000025000000-01", ParamForm::Limits, "levels", "00-01"},
        {"000000250000000040020", ParamForm::Limits, "files", "0020"},
        {"0000002500000000400200000 6", ParamForm::Limits, "minutes", "000 6"},
        {"0000002500000000400200000602", ParamForm::Limits, "e-mail flag", "2"},
        {"000000250000000040020000060", ParamForm::Limits, "e-mail flag", ""},
        {limits, ParamForm::Whole, "day", ""},
        {limits + "08", ParamForm::Whole, "day", "08"},
        {limits + "0224", ParamForm::Whole, "hour", "24"},
        {limits + "022360", ParamForm::Whole, "minute", "60"},
        {limits + "02230", ParamForm::Whole, "minute", "0"},
        {"garbage", ParamForm::Limits, "size", "garbage"},
        {"", ParamForm::Whole, "size", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CSettingsResult<ParamRecord> rec = ParseParamRecord(c.text, c.form);
        ASSERT_FALSE(rec);
        // A field cut short by the end of the text shows what is left of it, such as "0020" for
        // files, and "" when nothing is left.
        EXPECT_EQ(rec.Error().strField, c.field);
        EXPECT_EQ(rec.Error().strFound, c.found);
    }
    // A wrong trigger does not stand in the way of the limits.
    EXPECT_TRUE(ParseParamRecord(limits + "08", ParamForm::Limits));
}

// Twelve digits hold more than 32 bits: sizes past 2^31 - 1 must neither wrap nor cut.
TEST(ParamRecord, SizesBeyondThirtyTwoBitsReadBackWhole)
{
    // 2^31 and 2^32 are the first sizes that a 32-bit signed or unsigned value would lose.
    for (int64_t size : {int64_t{2147483648}, int64_t{4294967296}, CCaptureLimits::kMaxFileSize}) {
        const CSettingsResult<ParamRecord> back =
            ParseParamRecord(FormatParamRecord({size, 4, 2000, 60, 0, 0, 0, 0}), ParamForm::Whole);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->MaxFileSize, size);
    }
}

TEST(SettingsError, NamesTheFileAndTheFieldAndShowsOddBytes)
{
    EXPECT_EQ((CSettingsError{"/app/_param.txt", "e-mail flag", "\x7f", "a whole number from 0 to 1 in 1 digit"})
                  .Message(),
              "\"/app/_param.txt\": the e-mail flag field holds \"\\x7f\", not a whole number from 0 to 1 in 1 digit");
    EXPECT_EQ((CSettingsError{"/app/_param.txt", "day", "", "a whole number from 0 to 7 in 2 digits"}).Message(),
              "\"/app/_param.txt\": the day field is missing (a whole number from 0 to 7 in 2 digits)");
    // With no field named, the message says only that the file cannot be read.
    EXPECT_EQ((CSettingsError{"/app/_param.txt", "", "", ""}).Message(), "\"/app/_param.txt\" cannot be read");
}

TEST(FileTypeRecord, IsExactlyOneHundredCharactersPaddedWithBlanks)
{
    std::string rec = FormatFileTypeRecord({"image/gif", "Image", "gif", "Capture"});
    // Widths traced: 9 + 41 = 50 for the MIME type, 5 + 15 = 20 for the type, 3 + 7 = 10 for the
    // extensions, 7 + 13 = 20 for the state, 100 in all.
    EXPECT_EQ(rec, "image/gif" + std::string(41, ' ') + "Image" + std::string(15, ' ') + "gif" + std::string(7, ' ') +
                       "Capture" + std::string(13, ' '));
}

TEST(FileTypeRecord, SplitsRecordsAtEveryHundredCharacters)
{
    std::string text = FormatFileTypeRecord({"text/html", "Page", "html", "Capture"}) +
                       FormatFileTypeRecord({"image/gif", "Image", "gif", "No capture"}) + "text/plain";
    // Text past the last whole 100 characters gives one more record holding what there is: here a
    // MIME type with empty later fields.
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
    // A case-sensitive prefix test on "Capture", so trailing blanks and longer words pass.
    EXPECT_TRUE(IsCaptureState("Capture             "));
    EXPECT_TRUE(IsCaptureState("Captured"));
    EXPECT_FALSE(IsCaptureState("capture"));
    EXPECT_FALSE(IsCaptureState("No capture"));
    EXPECT_FALSE(IsCaptureState("Captur"));
}
