#pragma once
#include <string>

#include "CrawlState.h"

// One crawl step: checks the limits, fetches the address, scans and rewrites a page,
// saves what passes the filters, writes its grid row and records, then runs one step
// for each link it kept (non-page files first, then linked pages one level deeper).
// The constructor does all the work; the object is spent when it returns.
//
// strAddress and strLocalName are in/out: a start address may gain a trailing "/",
// and the first step of a site fills the local name. nLinkMark is 0 for a start
// address, the link table's marker otherwise. nRow is the grid row in use; 0 marks
// the first step of a site.
class CSiteCrawler {
public:
    CSiteCrawler(CCrawlState& state, const CCrawlSettings& settings, std::string& strAddress,
                 std::string& strLocalName, int nLinkMark, int& nRow);
};
