/*
 * Checks that AppendRow and TakeRow round-trip rows. A recorded CStoredTask and a planned
 * CPlannedTask go into one string batch, then come back in order from a string_view that TakeRow
 * consumes.
 */
#include "TaskRecord.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Packs every compared field into one tuple so a single EXPECT_EQ checks them all; enums are cast
// to int to compare as plain numbers.
auto Fields(const CStoredTask& t)
{
    return std::tuple(t.nId, t.nSite, t.nLevel, t.strAddress, t.strLocalPath, t.nFlags, t.nRedirects, t.nSameAs,
                      static_cast<int>(t.state), static_cast<int>(t.fate), t.nRecorded, t.nStatus, t.strReason,
                      t.strType, t.nSize, t.strETag, t.strLastModified, t.nHash, t.nBodyHash, t.strEmails,
                      static_cast<int>(t.why), t.links, t.patches);
}

// Rows read back into one reused row: every field as written, and a planned row after a
// recorded one keeps nothing of it.
TEST(TaskRecord, ABatchGivesBackItsRowsFieldForField)
{
    CPlannedTask planned;
    planned.nId = 7;
    planned.nSite = 2;
    planned.nLevel = 3;
    planned.strAddress = "http://h/" + std::string(300, 'a');
    planned.strLocalPath = "h/a.htm";
    planned.nFlags = CPlannedTask::Page | CPlannedTask::Start;
    planned.nSameAs = 5;

    CStoredTask recorded;
    // Values at or near their type limits check that wide numbers come back unchanged.
    recorded.nId = UINT32_MAX - 1;
    recorded.strAddress = "http://h/b";
    recorded.state = CStoredTask::State::Recorded;
    recorded.fate = CStoredTask::Fate::NotSaved;
    recorded.nRecorded = 9;
    recorded.nStatus = -1;  // decided without an answer
    recorded.strReason = "robots.txt";
    recorded.strType = "htm";
    recorded.nSize = int64_t{1} << 40;
    recorded.strETag = "\"e\"";
    recorded.strLastModified = "Tue, 15 Dec 2026 10:00:00 GMT";
    recorded.nHash = UINT64_MAX;
    recorded.nBodyHash = 1;
    recorded.strEmails = "a@b.org\n";
    recorded.why = LeftOut::Robots;
    // The eight bytes begin with a NUL, so the links blob must travel by its length.
    recorded.links.assign("\0\1\2links", 8);
    recorded.patches.assign(2, 'p');

    std::string batch;
    AppendRow(batch, recorded);
    AppendRow(batch, planned);
    CStoredTask expectedPlanned;
    // Only the CPlannedTask part is copied, so every field that only a recorded row has must read
    // back at its default.
    static_cast<CPlannedTask&>(expectedPlanned) = planned;

    std::string_view rest = batch;
    CStoredTask row;
    ASSERT_TRUE(TakeRow(rest, row));
    EXPECT_EQ(Fields(row), Fields(recorded));
    ASSERT_TRUE(TakeRow(rest, row));
    EXPECT_EQ(Fields(row), Fields(expectedPlanned));
    EXPECT_TRUE(rest.empty());
    EXPECT_FALSE(TakeRow(rest, row));

    // Without its last byte the first row stays whole and the second is cut, so TakeRow must
    // return false.
    std::string_view cut = std::string_view(batch).substr(0, batch.size() - 1);
    ASSERT_TRUE(TakeRow(cut, row));
    EXPECT_FALSE(TakeRow(cut, row));
}

}  // namespace
