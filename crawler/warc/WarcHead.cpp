/*
 * Builds the heads of WARC records, the date stamp they carry and random record ids. A CWarcHead
 * starts with the version line and its type, id and date fields, and takes more fields through
 * chained Add calls. Text then ends the head with Content-Length and the empty line. CRecordIds
 * seeds one generator once and turns each pair of 64-bit draws into a UUID.
 */
#include "WarcHead.h"

#include <cstdio>
#include <ctime>

CWarcHead::CWarcHead(std::string_view type, std::string_view recordId, std::string_view date)
{
    m_text = "WARC/1.1\r\n";
    Add("WARC-Type", type);
    Add("WARC-Record-ID", recordId);
    Add("WARC-Date", date);
}

CWarcHead& CWarcHead::Add(std::string_view name, std::string_view value)
{
    m_text.append(name).append(": ").append(value).append("\r\n");
    return *this;
}

std::string CWarcHead::Text(int64_t nContentLength) const
{
    // m_text is left unchanged, so Content-Length always comes after every added field and Text
    // can be called again with another length.
    return m_text + "Content-Length: " + std::to_string(nContentLength) + "\r\n\r\n";
}

std::string WarcDate(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    const auto micros = duration_cast<microseconds>(when.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(micros % 1000000));
    return text;
}

CRecordIds::CRecordIds()
{
    std::random_device device;
    std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
    m_random.seed(seed);
}

std::string CRecordIds::Next()
{
    uint64_t high = m_random(), low = m_random();
    // Bits 12 to 15 of high become 4, and the top two bits of low become 10.
    high = (high & ~uint64_t{0xF000}) | 0x4000;                      // version 4
    low = (low & ~(uint64_t{0xC} << 60)) | (uint64_t{0x8} << 60);  // the RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id = "<urn:uuid:xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx>";
    int nBit = 128;
    for (char& c : id) {
        if (c != 'x')
            continue;
        nBit -= 4;
        // nBit falls by 4 from 124 for each of the 32 digits, so the first 16 digits take high,
        // shifted by 60, 56 … 0, and the rest take low.
        const uint64_t half = nBit >= 64 ? high : low;
        c = kHex[(half >> (nBit % 64)) & 0xF];
    }
    return id;
}
