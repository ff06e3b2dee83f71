#include "StartAddress.h"

#include <gtest/gtest.h>

TEST(StartAddress, LinesOfTheAddressBox)
{
    struct Case {
        std::string line, address;
    } cases[] = {
        {"", ""},
        {" \t \r", ""},
        {"server/index.htm", "http://server/index.htm"},
        {"  server/index.htm \r", "http://server/index.htm"},
        {"Http://server/a.htm", "Http://server/a.htm"},
        {"HTTPS://server/", "HTTPS://server/"},
        {"https://server/", "https://server/"},
        {"server/go?to=http://other/", "server/go?to=http://other/"},
        {"ftp://server/", "http://ftp://server/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StartAddress(c.line), c.address) << c.line;
}

TEST(StartAddress, OnlyTheLineBufferIsRead)
{
    std::string line = "server/" + std::string(kLineBufferSize, 'a');
    // The line is seven characters longer than the buffer, so its last seven 'a's are dropped.
    EXPECT_EQ(StartAddress(line), "http://" + line.substr(0, kLineBufferSize));
}
