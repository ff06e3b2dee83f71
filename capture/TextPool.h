#pragma once
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

// Texts kept side by side in large blocks, for lists of hundreds of thousands of short
// texts that each a std::string would cost 32 bytes and an allocation more. A view of a
// text kept stays valid as long as the pool.
class CTextPool {
public:
    std::string_view Keep(std::string_view text)
    {
        if (text.size() > m_nFree) {
            const size_t nBlock = std::max(kBlock, text.size());
            m_blocks.push_back(std::make_unique_for_overwrite<char[]>(nBlock));
            m_pNext = m_blocks.back().get();
            m_nFree = nBlock;
        }
        if (!text.empty())
            std::memcpy(m_pNext, text.data(), text.size());
        const std::string_view kept(m_pNext, text.size());
        m_pNext += text.size();
        m_nFree -= text.size();
        return kept;
    }

private:
    static constexpr size_t kBlock = 256 * 1024;
    std::vector<std::unique_ptr<char[]>> m_blocks;
    char* m_pNext = nullptr;
    size_t m_nFree = 0;
};
