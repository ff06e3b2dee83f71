#pragma once
#include <string>
#include <string_view>
#include <vector>

class CCrawlState;

// One entry of a step's link table.
struct CLink {
    std::string strAddress;    // absolute address
    std::string strLocalName;  // local name written into the page
    int nMark = -1;            // attribute kind (1 to 8), or generated number + 20
};

// Searches `open` in src from pos. Absent: out is emptied, npos returned, pos kept.
// Otherwise pos becomes the index of `open` + 1 and `close` is searched from pos +
// the length of `open`; absent: npos (pos stays moved, out unchanged); found: out
// becomes src from `open` through the first character of `close`, and the new pos is
// returned. out views src.
size_t ExtractBetween(std::string_view& out, std::string_view src, size_t& pos, std::string_view open,
                      std::string_view close);

// The first of the link attribute patterns found in the tag (without regard to case)
// and where it stands: 1 " ACTION=", 2 " HREF=", 3 "FRAME SRC=", 4 "IMG SRC=",
// 5 "GROUND=", 6 "SRC=", 7 "BODY BACKGROUND=" (never reached), 8 "URL=".
struct CAttribute {
    size_t nPos = std::string_view::npos;
    int nKind = -1;
};
CAttribute AttributeKind(std::string_view tag);

// The link of a tag: its address and local name (resolved; generated for programmed
// forms and dynamic addresses, numbered with g_nGenName; cut at "?"; taken from the
// name map when the address is known there) and its marker. Dynamic addresses enter
// the name map.
CLink NameLink(CCrawlState& state, std::string_view pageFolder, std::string_view tag, CAttribute attribute);

// Reads the page from start to end, resolves every link found in a tag with the
// address rules, gives dynamic links generated names, rewrites each link in the page
// and records it in `links`, at most state.g_nLinkTableSize of them (further links
// are still rewritten). Script blocks up to "</SCRIPT" are skipped; tags inside
// comments are handled like any other.
//
// The result is exactly that of rewriting the page text link by link and searching
// on from each rewritten tag, but the work is linear in the page's size.
void ScanPage(CCrawlState& state, std::string_view pageFolder, std::vector<CLink>& links, std::string& page);
