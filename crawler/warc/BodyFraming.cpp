/*
 * Follows where an HTTP response body ends as its bytes arrive: the kind is fixed from the parsed
 * head at construction, and each received slice goes through Take, which hands the payload part to
 * the callback. A length counts down; chunked framing runs a state machine over size lines, data,
 * the line ending a chunk and trailer lines, with EndLine deciding each transition when a line
 * completes. Ended and Broken report the state left by the calls so far.
 */
#include "BodyFraming.h"

#include <algorithm>
#include <charconv>

#include "AsciiText.h"

namespace {

// The most hex digits of a chunk size: its value fits in 60 bits.
constexpr size_t kMaxSizeDigits = 15;

CBodyFraming::Kind KindOf(const CHttpHead& head)
{
    // The status is checked first, so a 204 or 304 has no body even when its head announces a
    // length or chunks.
    if ((head.nStatus >= 100 && head.nStatus < 200) || head.nStatus == 204 || head.nStatus == 304)
        return CBodyFraming::Kind::None;
    if (head.bTransferCoded)
        return head.bChunked ? CBodyFraming::Kind::Chunked : CBodyFraming::Kind::UntilClose;
    // An absent length means the body runs until close; a present length of 0 gives Length with
    // nothing left, so Ended is true at once.
    return head.nContentLength ? CBodyFraming::Kind::Length : CBodyFraming::Kind::UntilClose;
}

}  // namespace

CBodyFraming::CBodyFraming(const CHttpHead& head) : m_kind(KindOf(head))
{
    if (m_kind == Kind::Length)
        m_nLeft = *head.nContentLength;
}

bool CBodyFraming::Ended() const
{
    switch (m_kind) {
    case Kind::None: return true;
    case Kind::Length: return m_nLeft == 0;
    case Kind::Chunked: return m_state == State::Done;
    case Kind::UntilClose: return false;
    }
    return false;
}

// A whole line of the chunked framing has come (its LF taken off).
void CBodyFraming::EndLine()
{
    std::string_view line = m_line;
    // The CR is dropped, so lines ending in a bare LF are accepted as well.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    switch (m_state) {
    case State::SizeLine: {
        // "1a2b;name=value": the size, then extensions
        const std::string_view digits = TrimSpace(line.substr(0, line.find(';')));
        uint64_t size = 0;
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
        // Fifteen hex digits keep the value below 2^60, so the cast to int64_t stays positive:
        // "1A;x=1" gives 26 and Data, "0" gives Trailer, while an empty, sixteen-digit or non-hex
        // size breaks the framing.
        if (digits.empty() || digits.size() > kMaxSizeDigits || ec != std::errc() ||
            end != digits.data() + digits.size()) {
            m_state = State::Broken;
        } else {
            m_nLeft = static_cast<int64_t>(size);
            m_state = size == 0 ? State::Trailer : State::Data;
        }
        break;
    }
    case State::DataEnd:
        // After a chunk's data only an empty line is accepted.
        m_state = line.empty() ? State::SizeLine : State::Broken;
        break;
    case State::Trailer:
        // Trailer fields are skipped; only the empty line ends the body.
        if (line.empty())
            m_state = State::Done;
        break;
    default:
        break;
    }
    m_line.clear();
}

void CBodyFraming::Take(std::string_view bytes, const std::function<void(std::string_view)>& payload)
{
    if (m_kind == Kind::UntilClose) {
        payload(bytes);
        return;
    }
    if (m_kind == Kind::Length) {
        // Bytes beyond the announced length are not payload and are left out.
        const auto n = static_cast<size_t>(std::min<int64_t>(m_nLeft, static_cast<int64_t>(bytes.size())));
        if (n > 0)
            payload(bytes.substr(0, n));
        m_nLeft -= static_cast<int64_t>(n);
        return;
    }
    if (m_kind == Kind::None)
        return;
    // One slice may hold several chunks, so the loop runs until the bytes are used up; once Done
    // or Broken, the remaining bytes are ignored.
    while (!bytes.empty() && m_state != State::Done && m_state != State::Broken) {
        if (m_state == State::Data) {
            const auto n = static_cast<size_t>(std::min<int64_t>(m_nLeft, static_cast<int64_t>(bytes.size())));
            payload(bytes.substr(0, n));
            bytes.remove_prefix(n);
            m_nLeft -= static_cast<int64_t>(n);
            if (m_nLeft == 0)
                m_state = State::DataEnd;
            continue;
        }
        const size_t lf = bytes.find('\n');
        const std::string_view part = bytes.substr(0, lf);
        // A line may arrive across several slices and gathers in m_line until its LF; past
        // kMaxLineBytes the framing breaks instead of growing without limit.
        if (m_line.size() + part.size() > kMaxLineBytes) {
            m_state = State::Broken;
            break;
        }
        m_line.append(part);
        if (lf == std::string_view::npos)
            break;
        bytes.remove_prefix(lf + 1);
        EndLine();
    }
}
