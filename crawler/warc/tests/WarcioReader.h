#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The archive tests' reference reader: warcio, from the npm registry, run by Node.js
// (warcio-check.cjs). "./build.sh test" installs it in the build tree; without it these
// calls throw, saying how to install it.

// One record as warcio reads it. Block and payload: "ok" when the digest computed from
// what was read matches the one the record states, "bad" when not, "-" when it states
// none (for the payload: a record that is no request or response).
struct CReadRecord {
    std::string strFile;  // the file, as given
    int64_t nOffset = 0;
    std::string strType, strUri, strStatus, strBlock, strPayload, strTruncated, strId, strConcurrentTo,
        strContentType, strPayloadDigest, strBlockDigest, strContentEncoding;
};

struct CWarcioRead {
    std::vector<CReadRecord> records;
    std::vector<std::string> errors;  // "FILE message": a file that could not be read to its end
};

CWarcioRead ReadWithWarcio(const std::vector<std::string>& files);

// For each index: one line per index line, "ok" or "bad LINE: why" (the record at its
// offset, read alone, is not the response it names), then "same" when warcio's own
// indexer gives exactly the same lines in the same order, else "differs" and both.
std::vector<std::vector<std::string>> CheckIndexesWithWarcio(const std::vector<std::string>& cdxjFiles);
