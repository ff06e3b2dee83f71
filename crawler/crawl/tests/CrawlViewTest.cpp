#include <gtest/gtest.h>

#include "RecordingView.h"

namespace {

TEST(SetGridCell, KeepsTheRowInViewAndStartsOverAt198)
{
    CRecordingView view;
    SetGridCell(view, "a", Column::Statement, 8);
    EXPECT_EQ(view.Cell(8, 2), "a");
    EXPECT_EQ(view.topRow, 0);  // rows up to 8 need no scrolling

    SetGridCell(view, "b", Column::Name, 9);
    EXPECT_EQ(view.topRow, 2);

    EXPECT_EQ(SetGridCell(view, "c", Column::Server, 198), 1);
    EXPECT_EQ(view.calls.back(), "cell 1,0 c");
    EXPECT_EQ(view.calls[view.calls.size() - 2], "clear");
    EXPECT_EQ(view.Cell(9, 1), "");
}

}  // namespace
