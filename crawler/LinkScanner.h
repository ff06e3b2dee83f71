#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The links of a page or a style sheet, found and rewritten without knowing anything of
// the crawl: the scanner hands back where each link stands and what it says; the crawl
// decides what each one becomes; the rewriter splices the new values in, one pass.

// What a link asks of the crawl.
enum class LinkRole : uint8_t {
    Page,       // a, area, frame, iframe, link (other rels), meta refresh, href of any other tag
    Form,       // form action
    Requisite,  // what the page needs to show: pictures, style sheets, scripts, fonts, objects
    Base,       // base href: the address later links resolve against
};

// How the link is written back.
enum class LinkForm : uint8_t {
    Attribute,  // an attribute's whole value, quotes included: becomes "LOCAL" OLDREF="ADDRESS"
    InText,     // a URL inside a value or a style sheet (srcset, url(), @import, refresh): becomes LOCAL
};

struct CFoundLink {
    size_t nStart = 0;     // the text the rewrite replaces: [nStart, nEnd) of the scanned text
    size_t nEnd = 0;
    std::string strValue;  // the URL as meant: character references (HTML) or escapes (CSS)
                           // decoded, surrounding white space removed
    int nKind = 0;         // 1 form action, 2 href, 3 frame/iframe src, 4 picture, 5 background,
                           // 6 other src/data/poster, 8 refresh URL, 9 style-sheet url()/@import
    LinkRole role = LinkRole::Page;
    LinkForm form = LinkForm::Attribute;
    size_t nTagEnd = 0;    // Attribute form: where the tag's closing ">" stands (the text's
                           // size when the tag has none)
};

// Every link of an HTML page in document order. A tag runs from "<" to the first ">"
// outside a quoted attribute value; script bodies are skipped up to "</script";
// <style> blocks and style="" attributes are read as style sheets; tags inside comments
// are found like any other, but never past the comment's end. data: URLs are not links.
std::vector<CFoundLink> ScanHtml(std::string_view page);

// Every url() and @import of a style sheet, in order. data: URLs are not links.
std::vector<CFoundLink> ScanCss(std::string_view sheet);

// What one link becomes. strLocal is written as given (the caller makes it safe for every
// context: no quote, blank, comma, parenthesis or backslash); strAddress goes into OLDREF
// HTML-escaped.
struct CLinkEdit {
    std::string strLocal;
    std::string strAddress;
};

// Where a written local name stands in the rewritten text: [nStart, nStart + nLength).
struct CPlacedName {
    size_t nStart = 0;
    size_t nLength = 0;
};

// The text with edits[i] applied to links[i] (nothing for an empty edit), in one pass.
// An Attribute edit gives ="LOCAL" OLDREF="ADDRESS" followed by a blank and the rest of
// the tag, whose ">" gets a blank before it. `placed[i]` tells where the local name of
// edits[i] was written (length 0 for an empty edit). links must be in text order, as the
// scanners give them.
std::string RewriteLinks(std::string_view text, const std::vector<CFoundLink>& links,
                         const std::vector<std::optional<CLinkEdit>>& edits, std::vector<CPlacedName>& placed);
