#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The local names already given to dynamic addresses in the current site.
//
// The map answers exactly as a text of entries "address|local name|" searched for
// "address|" would: the answer is the text after the first match up to the next "|".
// So an address also finds an earlier entry whose address merely ends with it (a
// redirector's "go?to=http://other/x" answers for "http://other/x"). The entries are
// indexed by their tails from each "//" on, so a lookup costs about the length of the
// address, not of the map.
class CNameMap {
public:
    void Clear();
    std::optional<std::string> Lookup(std::string_view address) const;
    void Add(std::string_view address, std::string_view localName);

private:
    void IndexPiece(size_t nPiece);
    std::string_view Piece(size_t nPiece) const;

    std::string m_text;                // the entries one after the other
    std::vector<size_t> m_pieceStart;  // each "|"-ended piece of m_text
    // Hash of a piece's tail from a "//" on -> (piece, where that "//" stands).
    std::unordered_map<uint64_t, std::vector<std::pair<size_t, size_t>>> m_tails;
};
