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

// Where a link stands, which tells what it is likely to lead to.
enum class LinkKind : uint8_t {
    FormAction = 1,  // form action
    Href,            // href
    Frame,           // frame, iframe src
    Picture,         // img and input src, srcset, video poster, svg image
    Background,      // background attribute
    OtherSource,     // other src, object data, svg use
    Refresh = 8,     // the URL of a refresh
    StyleUrl,        // a style sheet's url() or @import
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
    LinkKind kind = LinkKind::Href;
    LinkRole role = LinkRole::Page;
    LinkForm form = LinkForm::Attribute;
    size_t nTagEnd = 0;    // a link of a tag: where the tag's closing ">" stands; a link of
                           // a style sheet or a <style> block: 0
};

// Every link of an HTML page in document order, every link attribute of a tag in the
// order written (srcset: each candidate's URL). A tag runs from "<" to the first ">"
// outside a quoted attribute value; script bodies are skipped up to "</script", and so
// are those of <textarea> and <title>; <style> blocks and style="" attributes are read
// as style sheets; tags inside comments are found like any other, but never past the
// comment's end. A tag the text ends in (no ">", or an unclosed quote) gives no link and
// ends the scan (inside a comment: the comment's), as browsers drop it; so does a script
// without its end. data: URLs are not links; an attribute without "=" has no value to
// rewrite and is none either.
// Fragments, mailto:, javascript: and empty values are links: the crawl decides.
std::vector<CFoundLink> ScanHtml(std::string_view page);

// Every url() and @import of a style sheet, in order. data: URLs are not links.
std::vector<CFoundLink> ScanCss(std::string_view sheet);

// What one link becomes. strLocal is written as given (the caller makes it safe for every
// context: no quote, blank, comma, parenthesis, backslash, "<", ">" or "&"); strAddress
// goes into OLDREF HTML-escaped.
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
// An Attribute edit turns the value into "LOCAL" OLDREF="ADDRESS" and one blank, which
// takes the place of a white space right after the old value:
//     <img src=p.gif width=2>   ->  <img src="LOCAL" OLDREF="ADDRESS" width=2 >
// After the last Attribute edit of a tag, what remains of the tag gets a blank before
// its ">" unless it is empty or ends with "/" or white space ("/>" stays whole).
// An InText edit replaces [nStart, nEnd) with LOCAL alone. `placed[i]` tells where the
// local name of edits[i] was written (length 0 for an empty edit). links must be in text
// order and edits as many as links (std::invalid_argument otherwise), as the scanners
// give them.
std::string RewriteLinks(std::string_view text, const std::vector<CFoundLink>& links,
                         const std::vector<std::optional<CLinkEdit>>& edits, std::vector<CPlacedName>& placed);
