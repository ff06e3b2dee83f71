#include <gtest/gtest.h>

#include "CharacterReferences.h"

namespace {

TEST(DecodeCharacterReferences, Table)
{
    struct Case {
        const char* raw;
        const char* decoded;
    } cases[] = {
        {"a&amp;b", "a&b"},
        {"&lt;&gt;&quot;&apos;", "<>\"'"},
        {"&nbsp;&copy;&eacute;&Eacute;&yuml;", "\xC2\xA0\xC2\xA9\xC3\xA9\xC3\x89\xC3\xBF"},
        {"&hellip;&euro;", "\xE2\x80\xA6\xE2\x82\xAC"},
        {"&#45;&#x2D;&#X2d;", "---"},
        {"&#45x", "-x"},  // a numeric reference needs no ";"
        {"&#;&#x;&#xg;", "&#;&#x;&#xg;"},
        {"&#0;&#x110000;&#xD800;&#99999999999999999999;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"&amp &lt", "& <"},      // known without ";"
        {"?a=1&copy=2", "?a=1&copy=2"},  // but not before "="
        {"&ampx &copy2", "&ampx &copy2"},  // nor when the name runs on
        {"&apos &hellip", "&apos &hellip"},  // names browsers need ";" for
        {"&unknown; & amp; &&amp;", "&unknown; & amp; &&"},
        {"&AMP;&Amp;", "&&Amp;"},  // names keep their case
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeCharacterReferences(c.raw), c.decoded) << c.raw;
}

TEST(CDecodedText, KnowsWhereEachByteCameFrom)
{
    const std::string_view raw = "a&amp;b&#233;c";
    const CDecodedText decoded(raw);
    EXPECT_EQ(decoded.Text(), "a&b\xC3\xA9" "c");
    const size_t expected[] = {0, 1, 6, 7, 7, 13, 14};
    for (size_t at = 0; at < std::size(expected); ++at)
        EXPECT_EQ(decoded.RawPosition(at), expected[at]) << at;

    const CDecodedText plain("no references");
    EXPECT_EQ(plain.Text(), "no references");
    EXPECT_EQ(plain.RawPosition(13), 13u);
}

}  // namespace
