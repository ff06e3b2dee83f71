/*
 * Feeds byte-exact texts through ReadLogLine and ReadLogLines and compares the lines, with their
 * too-long marks, against what a text-mode read gives.
 */
#include "UninstallLog.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// tmpfile opens in binary mode, so CR LF bytes reach the reader exactly as written; rewind puts
// the reader back at the first byte.
FilePtr LogOf(const std::string& text)
{
    FilePtr f(std::tmpfile(), &std::fclose);
    std::fwrite(text.data(), 1, text.size(), f.get());
    std::rewind(f.get());
    return f;
}

// Every line the file gives, read to its end.
std::vector<LogLine> AllLines(const std::string& text)
{
    FilePtr f = LogOf(text);
    // 100 is far more lines than any case holds, so each text is read to its end.
    return ReadLogLines(f.get(), 100);
}

}  // namespace

// Lets gtest print a LogLine in a failed comparison as its text and mark.
void PrintTo(const LogLine& line, std::ostream* os)
{
    *os << '"' << line.text << '"' << (line.tooLong ? " (too long)" : "");
}

TEST(UninstallLogTest, LinesAsATextModeReadGivesThem)
{
    // The limit is 499, so these sit at it and just below it.
    const std::string x498(498, 'x'), x499(499, 'x');
    struct Case {
        const char* what;
        std::string text;
        std::vector<LogLine> lines;
    } cases[] = {
        {"LF ends", "/opt/a\ncache\n/var/b\n", {{"/opt/a"}, {"cache"}, {"/var/b"}}},
        {"CR LF ends", "/opt/a\r\ncache\r\n/var/b\r\n", {{"/opt/a"}, {"cache"}, {"/var/b"}}},
        {"last line without end", "/opt/a\ncache\n/var/b", {{"/opt/a"}, {"cache"}, {"/var/b"}}},
        {"lone CR stays", "a\rb\nc", {{"a\rb"}, {"c"}}},
        {"CR at the end of the file stays", "a\r", {{"a\r"}}},
        {"empty lines", "\n\r\n\n", {{""}, {""}, {""}}},
        {"empty file", "", {}},
        {"long line read to its end and marked", std::string(600, 'x') + "\ny", {{x499, true}, {"y"}}},
        {"long last line", x499 + "x", {{x499, true}}},
        {"line of exactly 499 characters is whole", x499 + "\ny", {{x499}, {"y"}}},
        {"CR LF after 499 characters is its end", x499 + "\r\ny", {{x499}, {"y"}}},
        {"CR LF does not count towards the limit", x498 + "\r\ny", {{x498}, {"y"}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AllLines(c.text), c.lines) << c.what;
}

TEST(UninstallLogTest, ReadsNothingBeyondTheLinesAskedFor)
{
    FilePtr f = LogOf("one\ntwo\nthree\nfour\n");
    EXPECT_EQ(ReadLogLines(f.get(), 3), (std::vector<LogLine>{{"one"}, {"two"}, {"three"}}));
    // The fourth line is still unread after asking for three.
    EXPECT_EQ(ReadLogLine(f.get()), LogLine{"four"});
    EXPECT_EQ(ReadLogLine(f.get()), std::nullopt);
}
