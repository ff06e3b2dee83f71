/*
 * Keeps address-to-local-name entries in one growing text and answers lookups as a search of that
 * text would. Add appends "address|local|" and indexes the tails of each piece that start at a
 * "//". Lookup hashes the address from its first "//", confirms the candidates by comparing text,
 * and returns the piece that follows the first match.
 */
#include "NameMap.h"

namespace {

// Tails are hashed from their end, so every tail of a piece is hashed in one pass.
uint64_t Extend(uint64_t h, char c)
{
    // The +1 makes a zero byte change the hash even while h is still 0.
    return h * 0x100000001b3ULL + static_cast<unsigned char>(c) + 1;
}

uint64_t Key(uint64_t h, size_t length)
{
    // TailKey and IndexPiece must build keys the same way, from the end and with this length, or
    // lookups miss.
    return h ^ (length * 0x9e3779b97f4a7c15ULL);
}

uint64_t TailKey(std::string_view text)
{
    uint64_t h = 0;
    for (size_t i = text.size(); i-- > 0;)
        h = Extend(h, text[i]);
    return Key(h, text.size());
}

}  // namespace

void CNameMap::Clear()
{
    m_text.clear();
    m_pieceStart.clear();
    m_tails.clear();
}

std::string_view CNameMap::Piece(size_t nPiece) const
{
    size_t start = m_pieceStart[nPiece];
    // Every piece ends with a "|", so the search always finds one.
    return std::string_view(m_text).substr(start, m_text.find('|', start) - start);
}

void CNameMap::Add(std::string_view address, std::string_view localName)
{
    size_t start = m_text.size();
    // An address holding "|" splits into several pieces. Add("a|b", "c") gives the pieces "a", "b"
    // and "c".
    m_text.append(address).append("|").append(localName).append("|");
    for (size_t bar = m_text.find('|', start); bar != std::string::npos; bar = m_text.find('|', start)) {
        m_pieceStart.push_back(start);
        IndexPiece(m_pieceStart.size() - 1);
        start = bar + 1;
    }
}

void CNameMap::IndexPiece(size_t nPiece)
{
    std::string_view piece = Piece(nPiece);
    uint64_t h = 0;
    for (size_t i = piece.size(); i-- > 0;) {
        h = Extend(h, piece[i]);
        if (piece.substr(i, 2) == "//")
            m_tails[Key(h, piece.size() - i)].emplace_back(nPiece, i);
    }
}

std::optional<std::string> CNameMap::Lookup(std::string_view address) const
{
    size_t slashes = address.find("//");
    if (address.find('|') != std::string_view::npos || slashes == std::string_view::npos) {
        // Such an address may match across pieces: search the text itself.
        size_t p = m_text.find(std::string(address) + "|");
        if (p == std::string::npos)
            return std::nullopt;
        size_t start = p + address.size() + 1;
        size_t bar = m_text.find('|', start);
        if (bar == std::string::npos)
            return std::nullopt;
        return m_text.substr(start, bar - start);
    }

    // The first piece that ends with the address: its tail from the address's first
    // "//" is indexed.
    auto it = m_tails.find(TailKey(address.substr(slashes)));
    if (it == m_tails.end())
        return std::nullopt;
    // Candidates come in piece order, so the earliest entry wins, as in the text search. The
    // comparison rejects hash collisions and pieces in which the address would have to start
    // before the piece does.
    for (auto [nPiece, at] : it->second) {
        std::string_view piece = Piece(nPiece);
        if (at < slashes || piece.size() - (at - slashes) != address.size() ||
            piece.substr(at - slashes) != address)
            continue;
        // After the last piece no "|"-ended text follows, so the text search would find nothing
        // either.
        if (nPiece + 1 >= m_pieceStart.size())
            return std::nullopt;
        return std::string(Piece(nPiece + 1));
    }
    return std::nullopt;
}
