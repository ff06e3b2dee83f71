#include <stdexcept>

#include "AsciiText.h"
#include "HtmlEscape.h"
#include "LinkScanner.h"

namespace {

// The text copied into the output up to a position, with the blank owed before the ">"
// of a tag whose last attribute edit is behind.
class CSplice {
public:
    CSplice(std::string_view text, std::string& out) : m_text(text), m_out(out) {}

    void CopyTo(size_t to)
    {
        if (m_bOwed && m_tagEnd < to) {
            m_bOwed = false;
            Copy(m_tagEnd);
            // The rest of the tag must not touch OLDREF's closing quote, and a "/>"
            // stays whole.
            std::string_view rest = m_text.substr(m_restStart, m_tagEnd - m_restStart);
            if (!rest.empty() && rest.back() != '/' && !IsSpace(rest.back()))
                m_out += ' ';
        }
        Copy(to);
    }

    void Skip(size_t to) { m_copied = to; }
    size_t Copied() const { return m_copied; }

    // After an attribute edit whose blank ends at restStart, in the tag closed at tagEnd.
    void OweTagEnd(size_t restStart, size_t tagEnd)
    {
        m_bOwed = true;
        m_restStart = restStart;
        m_tagEnd = tagEnd;
    }

private:
    void Copy(size_t to)
    {
        m_out.append(m_text.substr(m_copied, to - m_copied));
        m_copied = to;
    }

    std::string_view m_text;
    std::string& m_out;
    size_t m_copied = 0;
    bool m_bOwed = false;
    size_t m_restStart = 0;
    size_t m_tagEnd = 0;
};

}  // namespace

std::string RewriteLinks(std::string_view text, const std::vector<CFoundLink>& links,
                         const std::vector<std::optional<CLinkEdit>>& edits, std::vector<CPlacedName>& placed)
{
    if (edits.size() != links.size())
        throw std::invalid_argument("RewriteLinks: one edit per link");
    size_t grown = 0;
    for (const std::optional<CLinkEdit>& edit : edits)
        if (edit)
            grown += edit->strLocal.size() + edit->strAddress.size() + 16;
    std::string out;
    out.reserve(text.size() + grown);
    placed.assign(links.size(), CPlacedName{});

    CSplice splice(text, out);
    for (size_t i = 0; i < links.size(); ++i) {
        if (!edits[i])
            continue;
        const CFoundLink& link = links[i];
        const CLinkEdit& edit = *edits[i];
        const bool bAttribute = link.form == LinkForm::Attribute;
        if (link.nStart < splice.Copied() || link.nEnd < link.nStart || link.nEnd > text.size() ||
            (bAttribute && (link.nTagEnd < link.nEnd || link.nTagEnd >= text.size())))
            throw std::invalid_argument("RewriteLinks: links out of order or outside the text");
        splice.CopyTo(link.nStart);
        if (!bAttribute) {
            placed[i] = {out.size(), edit.strLocal.size()};
            out += edit.strLocal;
            splice.Skip(link.nEnd);
            continue;
        }
        out += '"';
        placed[i] = {out.size(), edit.strLocal.size()};
        out += edit.strLocal;
        out += "\" OLDREF=\"";
        AppendHtmlEscaped(out, edit.strAddress);
        out += "\" ";
        // The blank takes the place of a white space that followed the value.
        const size_t rest = link.nEnd < link.nTagEnd && IsSpace(text[link.nEnd]) ? link.nEnd + 1 : link.nEnd;
        splice.Skip(rest);
        splice.OweTagEnd(rest, link.nTagEnd);
    }
    splice.CopyTo(text.size());
    return out;
}
