#include <stdexcept>

#include "AsciiText.h"
#include "HtmlEscape.h"
#include "LinkScanner.h"

namespace {

// The text copied into the output up to a position, with the blank owed before the ">"
// of a tag whose last attribute edit is behind.
class CSplice {
public:
    CSplice(std::string_view text, CTextOut& out) : m_text(text), m_out(out) {}

    void CopyTo(size_t to)
    {
        if (m_bOwed && m_tagEnd < to) {
            m_bOwed = false;
            Copy(m_tagEnd);
            // The rest of the tag must not touch OLDREF's closing quote, and a "/>"
            // stays whole.
            std::string_view rest = m_text.substr(m_restStart, m_tagEnd - m_restStart);
            if (!rest.empty() && rest.back() != '/' && !IsSpace(rest.back()))
                Write(" ");
        }
        Copy(to);
    }

    void Write(std::string_view piece)
    {
        m_out.Append(piece);
        m_nWritten += piece.size();
    }
    size_t Written() const { return m_nWritten; }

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
        if (to > m_copied)
            Write(m_text.substr(m_copied, to - m_copied));
        m_copied = to;
    }

    std::string_view m_text;
    CTextOut& m_out;
    size_t m_nWritten = 0;
    size_t m_copied = 0;
    bool m_bOwed = false;
    size_t m_restStart = 0;
    size_t m_tagEnd = 0;
};

class CStringOut : public CTextOut {
public:
    explicit CStringOut(std::string& text) : m_text(text) {}
    void Append(std::string_view piece) override { m_text.append(piece); }

private:
    std::string& m_text;
};

}  // namespace

void RewriteLinks(std::string_view text, const CFoundLinks& links, const LinkEditor& edit,
                  CTextOut& out, const NamePlaced& placed)
{
    CSplice splice(text, out);
    std::string oldref;
    for (size_t i = 0; i < links.size(); ++i) {
        const std::optional<CLinkEdit> linkEdit = edit(i);
        if (!linkEdit)
            continue;
        const CFoundLink& link = links[i];
        const bool bAttribute = link.form == LinkForm::Attribute;
        if (link.nStart < splice.Copied() || link.nEnd < link.nStart || link.nEnd > text.size() ||
            (bAttribute && (link.nTagEnd < link.nEnd || link.nTagEnd >= text.size())))
            throw std::invalid_argument("RewriteLinks: links out of order or outside the text");
        splice.CopyTo(link.nStart);
        if (!bAttribute) {
            if (placed)
                placed(i, {splice.Written(), linkEdit->strLocal.size()});
            splice.Write(linkEdit->strLocal);
            splice.Skip(link.nEnd);
            continue;
        }
        splice.Write("\"");
        if (placed)
            placed(i, {splice.Written(), linkEdit->strLocal.size()});
        splice.Write(linkEdit->strLocal);
        oldref = "\" OLDREF=\"";
        AppendHtmlEscaped(oldref, linkEdit->strAddress);
        oldref += "\" ";
        splice.Write(oldref);
        // The blank takes the place of a white space that followed the value.
        const size_t rest = link.nEnd < link.nTagEnd && IsSpace(text[link.nEnd]) ? link.nEnd + 1 : link.nEnd;
        splice.Skip(rest);
        splice.OweTagEnd(rest, link.nTagEnd);
    }
    splice.CopyTo(text.size());
}

std::string RewriteLinks(std::string_view text, const CFoundLinks& links,
                         const std::vector<std::optional<CLinkEdit>>& edits, std::vector<CPlacedName>& placed)
{
    if (edits.size() != links.size())
        throw std::invalid_argument("RewriteLinks: one edit per link");
    size_t grown = 0;
    for (const std::optional<CLinkEdit>& edit : edits)
        if (edit)
            grown += edit->strLocal.size() + edit->strAddress.size() + 16;
    std::string rewritten;
    rewritten.reserve(text.size() + grown);
    CStringOut out(rewritten);
    placed.assign(links.size(), CPlacedName{});
    RewriteLinks(
        text, links, [&edits](size_t i) { return edits[i]; }, out,
        [&placed](size_t i, const CPlacedName& name) { placed[i] = name; });
    return rewritten;
}
