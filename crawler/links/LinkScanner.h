#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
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
    Related,         // a <link> of a relation that may name a page (next, index, search...)
};

// How the link is written back.
enum class LinkForm : uint8_t {
    Attribute,  // an attribute's whole value, quotes included: becomes "LOCAL" OLDREF="ADDRESS"
    InText,     // a URL inside a value or a style sheet (srcset, url(), @import, refresh): becomes LOCAL
};

struct CFoundLink {
    uint32_t nStart = 0;    // the text the rewrite replaces: [nStart, nEnd) of the scanned text
    uint32_t nEnd = 0;
    uint32_t nTagEnd = 0;   // a link of a tag: where the tag's closing ">" stands; a link of
                            // a style sheet or a <style> block: 0
    LinkKind kind = LinkKind::Href;
    LinkRole role = LinkRole::Page;
    LinkForm form = LinkForm::Attribute;
    std::string_view value;  // the URL as meant: character references (HTML) or escapes
                             // (CSS) decoded, surrounding white space removed
};

// The links of one text (of at most 4 GB), in text order. A value that reads as written
// is a view of the text; the list keeps a copy of the others, decoded. So a link costs a
// few words whatever its length, the text must outlive the list, and the list is moved,
// never copied.
class CFoundLinks {
public:
    explicit CFoundLinks(std::string_view text) : m_text(text) {}
    CFoundLinks(CFoundLinks&&) = default;
    CFoundLinks& operator=(CFoundLinks&&) = default;
    CFoundLinks(const CFoundLinks&) = delete;
    CFoundLinks& operator=(const CFoundLinks&) = delete;

    // Adds the link with `value` as its value: a view when value lies in the text, a
    // copy otherwise.
    void Add(CFoundLink link, std::string_view value);

    size_t size() const { return m_links.size(); }
    bool empty() const { return m_links.empty(); }
    const CFoundLink& operator[](size_t i) const { return m_links[i]; }
    CFoundLink& operator[](size_t i) { return m_links[i]; }
    std::vector<CFoundLink>::const_iterator begin() const { return m_links.begin(); }
    std::vector<CFoundLink>::const_iterator end() const { return m_links.end(); }

private:
    std::string_view m_text;
    std::vector<CFoundLink> m_links;
    std::deque<std::string> m_copies;  // its strings stay where they are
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
CFoundLinks ScanHtml(std::string_view page);
CFoundLinks ScanHtml(std::string&& page) = delete;  // the links would outlive the page

// Every url() and @import of a style sheet, in order. data: URLs are not links.
CFoundLinks ScanCss(std::string_view sheet);
CFoundLinks ScanCss(std::string&& sheet) = delete;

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

// Where a rewrite writes its text, piece by piece.
class CTextOut {
public:
    virtual ~CTextOut() = default;
    virtual void Append(std::string_view piece) = 0;
};

// What link nLink becomes; nothing leaves it as it is. Asked once per link, in order.
using LinkEditor = std::function<std::optional<CLinkEdit>(size_t nLink)>;
// Where the local name of link nLink was written in the output.
using NamePlaced = std::function<void(size_t nLink, const CPlacedName& placed)>;

// The text with each link's edit applied, in one pass, written to `out`. An Attribute
// edit turns the value into "LOCAL" OLDREF="ADDRESS" and one blank, which takes the place
// of a white space right after the old value:
//     <img src=p.gif width=2>   ->  <img src="LOCAL" OLDREF="ADDRESS" width=2 >
// After the last Attribute edit of a tag, what remains of the tag gets a blank before
// its ">" unless it is empty or ends with "/" or white space ("/>" stays whole).
// An InText edit replaces [nStart, nEnd) with LOCAL alone. links must be in text order,
// as the scanners give them (std::invalid_argument otherwise). The links' edits are
// asked for as the text is written, so no more than one is held at a time.
void RewriteLinks(std::string_view text, const CFoundLinks& links, const LinkEditor& edit,
                  CTextOut& out, const NamePlaced& placed = {});

// The same with the edits given at once (as many as links: std::invalid_argument
// otherwise), into a string; `placed[i]` tells where the local name of edits[i] was
// written (length 0 for an empty edit).
std::string RewriteLinks(std::string_view text, const CFoundLinks& links,
                         const std::vector<std::optional<CLinkEdit>>& edits, std::vector<CPlacedName>& placed);
