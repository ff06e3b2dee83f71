#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "CdxjIndex.h"

// What the scan of an archive file found.
struct CWarcScan {
    int64_t nWholeBytes = 0;  // the bytes to keep: whole gzip members, no request left without its answer
    int64_t nFileBytes = 0;   // the file's size: more when its last member was cut short
    std::string strError;     // why the file is no archive to append to; empty when it is
};

// Reads an archive file written one record per gzip member, from its start, up to its
// end or to the first member that is cut short or damaged (the trace of a capture
// killed while writing): the part that a continued capture cuts off, with a last request
// record whose response is missing. Each whole
// response record that is not marked truncated is handed to onEntry (its strFilename
// left empty). A file that does not begin as such an archive is an error, never cut.
// Memory stays within a few blocks, whatever the size of the records.
CWarcScan ScanWarcFile(const std::string& path, const std::function<void(const CIndexEntry&)>& onEntry);
