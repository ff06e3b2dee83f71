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
    if (next != EOF)
        std::ungetc(next, f);
    return c;
}

}  // namespace

std::optional<std::string> ReadLogLine(std::FILE* f)
{
    std::string line;
    while (line.size() < kLogPieceSize) {
        int c = GetTextChar(f);
        if (c == '\n')
            return line;
        if (c == EOF)
            break;
        line.push_back(static_cast<char>(c));
    }
    if (line.empty())
        return std::nullopt;
    return line;
}

std::vector<std::string> ReadLogLines(std::FILE* f, size_t count)
{
    std::vector<std::string> lines;
    while (lines.size() < count) {
        std::optional<std::string> line = ReadLogLine(f);
        if (!line)
            break;
        lines.push_back(std::move(*line));
    }
    return lines;
}
