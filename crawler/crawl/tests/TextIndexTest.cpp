/*
 * Checks CTextIndex against std::unordered_map over a seeded random run. The index stores only ids
 * and reads each id's text through keyOf, so texts must hold an id's current text whenever Insert,
 * Erase or Find runs.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "TextIndex.h"

namespace {

// Random inserts, erases and moves (erase, new text, insert again) against a map doing the
// same: every id stays findable by its text through growth, wrapping runs and holes
// refilled.
TEST(TextIndex, FindsWhatAMapFindsThroughInsertsAndErases)
{
    std::vector<std::string> texts;
    // The move branch changes texts[nId] only after Erase and before the Insert that follows,
    // keeping this view consistent for both calls.
    auto keyOf = [&texts](uint32_t nId) -> std::string_view { return texts[nId]; };
    CTextIndex index;
    std::unordered_map<std::string, uint32_t> expected;
    std::mt19937 random(7);
    // Only 3000 distinct texts exist, so repeats and lookups that miss are common.
    auto text = [&random] { return std::string("t").append(std::to_string(random() % 3000)); };

    for (int nStep = 0; nStep < 40000; ++nStep) {
        const uint32_t nChoice = random() % 4;
        // Choices 0 and 1 insert, 2 erases, and 3 erases then reinserts under new text. An empty
        // texts forces an insert, since random() % 0 would be undefined.
        if (nChoice < 2 || texts.empty()) {
            std::string added = text();
            if (expected.contains(added))
                continue;
            texts.push_back(added);
            const auto nId = static_cast<uint32_t>(texts.size() - 1);
            index.Insert(nId, keyOf);
            expected.emplace(added, nId);
        } else {
            const auto nId = static_cast<uint32_t>(random() % texts.size());
            // An id erased earlier fails this check, even when a later id has taken its text.
            if (expected.contains(texts[nId]) && expected[texts[nId]] == nId) {
                index.Erase(nId, keyOf);
                expected.erase(texts[nId]);
                if (std::string moved = text(); nChoice == 3 && !expected.contains(moved)) {
                    texts[nId] = moved;
                    index.Insert(nId, keyOf);
                    expected.emplace(moved, nId);
                }
            } else {
                index.Erase(nId, keyOf);  // not in the index: nothing changes
            }
        }
        if (nStep % 97 == 0)
            for (int nKey = 0; nKey < 3000; ++nKey) {
                const std::string key = std::string("t").append(std::to_string(nKey));
                const auto it = expected.find(key);
                ASSERT_EQ(index.Find(key, keyOf), it == expected.end() ? CTextIndex::kNone : it->second)
                    << key << " at step " << nStep;
            }
    }
    EXPECT_EQ(index.Size(), expected.size());
}

}  // namespace
