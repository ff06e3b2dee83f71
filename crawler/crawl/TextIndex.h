#pragma once
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

// Ids found by a text each of them has, the texts being held by their owner, who says
// with keyOf(id) which is an id's. A large capture indexes hundreds of thousands of
// addresses and paths: a map of views takes some 56 bytes an entry, this table 8 a slot
// (at most half of them used), and a lookup reads one array.
//
// Open addressing with linear probing; an erased id's slot is refilled from the run
// after it, so no marker of a removed id ever lengthens a search.
class CTextIndex {
public:
    static constexpr uint32_t kNone = UINT32_MAX;

    template <class TKeyOf>
    uint32_t Find(std::string_view key, const TKeyOf& keyOf) const
    {
        if (m_slots.empty())
            return kNone;
        const uint32_t nHash = HashOf(key);
        for (size_t i = nHash & Mask(); m_slots[i].nId != kNone; i = (i + 1) & Mask())
            if (m_slots[i].nHash == nHash && keyOf(m_slots[i].nId) == key)
                return m_slots[i].nId;
        return kNone;
    }

    // Adds an id whose text no id of the index has.
    template <class TKeyOf>
    void Insert(uint32_t nId, const TKeyOf& keyOf)
    {
        if (2 * (m_nSize + 1) > m_slots.size())
            Grow();
        Place({HashOf(keyOf(nId)), nId});
        ++m_nSize;
    }

    // Removes the id, found by its text as it was when inserted; nothing when it is not in
    // the index.
    template <class TKeyOf>
    void Erase(uint32_t nId, const TKeyOf& keyOf)
    {
        if (m_slots.empty())
            return;
        size_t i = HashOf(keyOf(nId)) & Mask();
        for (; m_slots[i].nId != nId; i = (i + 1) & Mask())
            if (m_slots[i].nId == kNone)
                return;
        // An entry further along the run moves up into the hole when the hole lies between
        // its home slot and where it stands, so that a search for it still meets it.
        for (size_t j = (i + 1) & Mask(); m_slots[j].nId != kNone; j = (j + 1) & Mask()) {
            const size_t nFromHome = (j - (m_slots[j].nHash & Mask())) & Mask();
            if (nFromHome >= ((j - i) & Mask())) {
                m_slots[i] = m_slots[j];
                i = j;
            }
        }
        m_slots[i].nId = kNone;
        --m_nSize;
    }

    size_t Size() const { return m_nSize; }

private:
    struct CSlot {
        uint32_t nHash = 0;
        uint32_t nId = kNone;
    };

    static uint32_t HashOf(std::string_view key)
    {
        const size_t nHash = std::hash<std::string_view>()(key);
        return static_cast<uint32_t>(nHash ^ (nHash >> 32));
    }
    size_t Mask() const { return m_slots.size() - 1; }
    void Place(CSlot slot)
    {
        size_t i = slot.nHash & Mask();
        while (m_slots[i].nId != kNone)
            i = (i + 1) & Mask();
        m_slots[i] = slot;
    }
    void Grow()
    {
        std::vector<CSlot> old = std::exchange(m_slots, std::vector<CSlot>(m_slots.empty() ? 16 : 2 * m_slots.size()));
        for (const CSlot& slot : old)
            if (slot.nId != kNone)
                Place(slot);
    }

    std::vector<CSlot> m_slots;  // a power of two of them
    size_t m_nSize = 0;
};
