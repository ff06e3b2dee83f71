#pragma once
#include <chrono>

// How long the transfers of a capture wait, at most, on a server. Tests shrink them.
struct CTransferTimes {
    // The pause before a failed request is asked again; twice that before a second time.
    std::chrono::milliseconds retryPause{1000};
    // A transfer that receives less than a byte a second for this long has stalled.
    std::chrono::seconds stall{30};
    // The longest Retry-After waited for.
    std::chrono::milliseconds maxRetryAfter{60000};
    // The time a server's robots.txt gets, retries included.
    std::chrono::milliseconds robots{10000};
};
