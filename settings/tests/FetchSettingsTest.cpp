/*
 * Checks the fetch settings text both ways. First ParseFetchSettings runs on hand-written texts,
 * including damaged ones that must leave the defaults of 6 connections, no delay and robots
 * honoured. Then FormatFetchSettings output goes back through the parser, and last
 * ReadFetchSettings and WriteFetchSettings run on a temporary folder.
 */
#include "FetchSettings.h"

#include <gtest/gtest.h>

#include "FileText.h"
#include "TempFolder.h"

TEST(FetchSettings, ReadsWhatItWritesAndDefaultsWhatIsDamaged)
{
    struct Case {
        const char* text;
        CFetchSettings expected;
    } cases[] = {
        {"", {6, 0, true}},
        {"connections=8\r\ndelay=250\r\nrobots=0\r\nrender=1\r\n", {8, 250, false, OutsideLinks::ErrorPage, false, true}},
        {"outside-links=original\r\n", {6, 0, true, OutsideLinks::Original}},
        {"outside-links=error-page\n", {6, 0, true, OutsideLinks::ErrorPage}},
        {"warc=1\r\n", {6, 0, true, OutsideLinks::ErrorPage, true}},
        {"robots=0\nconnections = 16 \n", {16, 0, false}},
        // Out of range, not a number, cut short, unknown: the defaults stand.
        {"connections=17\r\ndelay=-1\r\nrobots=2\r\nwarc=2\r\nrender=2\r\n", {6, 0, true}},
        {"connections=4x\r\ndelay=99999999999999\r\nspeed=9\r\n", {6, 0, true}},
        {"connections=", {6, 0, true}},
        {"outside-links=Original\r\n", {6, 0, true}},
        {"\x01\xff=\r\n\r\n====", {6, 0, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseFetchSettings(c.text), c.expected) << c.text;

    // Every value is away from the defaults, delay 60000 included, so a field the round trip
    // dropped or swapped would show.
    const CFetchSettings odd{1, 60000, false, OutsideLinks::Original, true, true};
    EXPECT_EQ(ParseFetchSettings(FormatFetchSettings(odd)), odd);
    EXPECT_EQ(FormatFetchSettings(CFetchSettings{}),
              "connections=6\r\ndelay=0\r\nrobots=1\r\noutside-links=error-page\r\nwarc=0\r\nrender=0\r\n");

    CTempFolder folder("trawlex-fetch-");
    // A folder with no settings file reads as the defaults.
    EXPECT_EQ(ReadFetchSettings(folder.Path().string()), CFetchSettings{});
    ASSERT_TRUE(WriteFetchSettings(folder.Path().string(), odd));
    EXPECT_EQ(ReadFetchSettings(folder.Path().string()), odd);
    // Writing into a folder that does not exist must report failure.
    EXPECT_FALSE(WriteFetchSettings((folder.Path() / "missing").string(), odd));
}
