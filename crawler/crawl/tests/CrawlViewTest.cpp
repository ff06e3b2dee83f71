/*
 * Checks that SetGridCell writes Column::Statement (column 2) on small, near-200 and very large
 * rows, returning each row given, and logs each call in order.
 */
#include <gtest/gtest.h>

#include "RecordingView.h"

namespace {

TEST(SetGridCell, WritesEveryRowWhereverItIs)
{
    CRecordingView view;
    for (int nRow : {1, 198, 199, 100000})
        EXPECT_EQ(SetGridCell(view, std::string("r").append(std::to_string(nRow)), Column::Statement, nRow), nRow);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"cell 1,2 r1", "cell 198,2 r198", "cell 199,2 r199",
                                                    "cell 100000,2 r100000"}));
}

}  // namespace
