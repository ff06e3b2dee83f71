#pragma once
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

// The head of one WARC/1.1 record: "WARC/1.1", its named fields in the order added,
// Content-Length, and the empty line. Values must hold no line end.
class CWarcHead {
public:
    CWarcHead(std::string_view type, std::string_view recordId, std::string_view date);
    CWarcHead& Add(std::string_view name, std::string_view value);
    std::string Text(int64_t nContentLength) const;

private:
    std::string m_text;
};

// "2024-05-01T12:34:56.123456Z": UTC, to the microsecond.
std::string WarcDate(std::chrono::system_clock::time_point when);

// Record ids "<urn:uuid:...>": random (version 4) UUIDs.
class CRecordIds {
public:
    CRecordIds();
    std::string Next();

private:
    std::mt19937_64 m_random;
};
