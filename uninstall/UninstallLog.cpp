/*
 * Reads uninstall log lines from a C stream, turning CR LF into LF one character at a time, so
 * either line end gives the same lines.
 */
#include "UninstallLog.h"

namespace {

// One character as a text-mode read gives it: CR LF becomes LF.
int GetTextChar(std::FILE* f)
{
    int c = std::getc(f);
    if (c != '\r')
        return c;
    int next = std::getc(f);
    if (next == '\n')
        return '\n';
    // A CR not followed by LF stays in the line; the character after it is pushed back to be read
    // next.
    if (next != EOF)
        std::ungetc(next, f);
    return c;
}

}  // namespace

std::optional<LogLine> ReadLogLine(std::FILE* f)
{
    int c = GetTextChar(f);
    if (c == EOF)
        return std::nullopt;
    LogLine line;
    for (; c != '\n' && c != EOF; c = GetTextChar(f)) {
        // Later characters are still consumed, so the next call starts on the next line.
        if (line.text.size() < kLogLineLimit)
            line.text.push_back(static_cast<char>(c));
        else
            line.tooLong = true;
    }
    return line;
}

std::vector<LogLine> ReadLogLines(std::FILE* f, size_t count)
{
    std::vector<LogLine> lines;
    while (lines.size() < count) {
        std::optional<LogLine> line = ReadLogLine(f);
        if (!line)
            break;
        lines.push_back(std::move(*line));
    }
    return lines;
}
