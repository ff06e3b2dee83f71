/*
 * Wraps one zlib deflate stream that is reset for each gzip member, so a single initialisation
 * serves many members. Begin points the output at a caller's string, Add feeds input, and End
 * finishes the member. Deflate drains zlib through a fixed 64 KiB buffer into that string and
 * counts the bytes in m_nLength.
 */
#include "GzipMembers.h"

#include <zlib.h>

#include <stdexcept>

namespace {
constexpr size_t kBufferBytes = 64 * 1024;
constexpr int kGzipWindow = 15 + 16;  // the largest window, with a gzip header and trailer
}  // namespace

CGzipMembers::CGzipMembers(int nLevel) : m_stream(std::make_unique<z_stream>()), m_buffer(kBufferBytes, '\0')
{
    if (deflateInit2(m_stream.get(), nLevel, Z_DEFLATED, kGzipWindow, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("zlib cannot compress");
}

CGzipMembers::~CGzipMembers()
{
    deflateEnd(m_stream.get());
}

void CGzipMembers::Begin(std::string& out)
{
    // deflateReset keeps the level and window set at construction but starts a fresh gzip header,
    // so each member stands alone.
    deflateReset(m_stream.get());
    m_pOut = &out;
    m_nLength = 0;
}

void CGzipMembers::Deflate(int flush)
{
    int result = Z_OK;
    // A full buffer may mean more output is held back, so the loop runs while avail_out reaches
    // zero; under Z_FINISH it also runs until zlib reports the trailer written.
    do {
        m_stream->next_out = reinterpret_cast<Bytef*>(m_buffer.data());
        m_stream->avail_out = static_cast<uInt>(m_buffer.size());
        result = deflate(m_stream.get(), flush);
        const size_t n = m_buffer.size() - m_stream->avail_out;
        m_pOut->append(m_buffer.data(), n);
        m_nLength += static_cast<int64_t>(n);
    } while (m_stream->avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
}

void CGzipMembers::Add(std::string_view bytes)
{
    // avail_in is 32 bits wide: large pieces go in parts.
    constexpr size_t kMaxPiece = size_t{1} << 30;
    while (!bytes.empty()) {
        const std::string_view piece = bytes.substr(0, kMaxPiece);
        m_stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
        m_stream->avail_in = static_cast<uInt>(piece.size());
        Deflate(Z_NO_FLUSH);
        bytes.remove_prefix(piece.size());
    }
}

void CGzipMembers::End()
{
    m_stream->next_in = nullptr;
    m_stream->avail_in = 0;
    Deflate(Z_FINISH);
}
