#pragma once
#include <cstdint>
#include <string>

class CCrawlState;

// What one fetch gave.
struct CFetchResult {
    enum Outcome {
        Rejected,     // the address parser rejected the address
        ClientError,  // the client failed: the step ends quietly
        Unresolved,   // an answer other than 200, with its announced length
        TooLarge,     // a 200 body longer than the read limit: nothing kept
        Fetched,      // status 200: strContent holds the body
    };
    Outcome outcome = Rejected;
    int64_t nAnnounced = 0;
    std::string strContent;
    std::string strPageFolder;  // the address without scheme and without its last "/" on
};

// Asks the address with GET and shows the fetch in a new grid row (server, local name,
// "Connection", then "...." and the size while reading, "ok" at the end) and in the
// progress bar, which climbs by 10 for every block of g_nReadBlock - 1 bytes, starts
// again at 10 after 100 and ends at 100. The read limit is lMaxFileSize + 20000 bytes.
CFetchResult FetchAddress(CCrawlState& state, int32_t lMaxFileSize, const std::string& address,
                          const std::string& localName, int& nRow);
