#include "MSFlexGrid.h"

#include <QCoreApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// A growing grid keeps its newest rows in view while its end is in view, as it grows
// and when it is made smaller; scrolled up by the user, it stays where it is.
TEST(MSFlexGridTest, AGrowingGridFollowsItsNewestRowsUnlessTheUserScrolledAway)
{
    CMSFlexGrid grid(1, 2, nullptr, CMSFlexGrid::Growth::Growing);
    grid.resize(300, 200);
    grid.show();
    QScrollBar* bar = grid.verticalScrollBar();
    for (int nRow = 1; nRow <= 2000; ++nRow) {
        grid.SetTextMatrix(nRow, 1, QString("row %1").arg(nRow));
        if (nRow % 100 == 0)
            QCoreApplication::processEvents();
    }
    EXPECT_EQ(grid.Rows(), 2001);
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    grid.resize(300, 120);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());

    bar->setValue(10);  // the user reads older rows
    grid.GrowTo(2100);
    grid.SetTextMatrix(2100, 1, "newest");
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), 10);

    // Emptied at the end of the rows, as when a second capture starts: it follows again.
    bar->setValue(bar->maximum());
    grid.Clear();
    EXPECT_EQ(grid.Rows(), 1);
    EXPECT_EQ(grid.TextMatrix(0, 1), "");
    for (int nRow = 1; nRow <= 500; ++nRow)
        grid.SetTextMatrix(nRow, 0, QString("again %1").arg(nRow));
    QCoreApplication::processEvents();
    EXPECT_EQ(grid.Rows(), 501);
    EXPECT_EQ(grid.TextMatrix(500, 0), "again 500");
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(MSFlexGridTest, AFixedGridKeepsItsSizeAndShowsTheTextItsColumnGives)
{
    CMSFlexGrid grid(5, 3);
    grid.SetTextMatrix(0, 1, "Header");
    grid.SetTextMatrix(9, 1, "outside");
    grid.SetTextMatrix(4, 2, "1234");
    grid.SetDisplay(2, [](const QString& text) { return text + " bytes"; });
    EXPECT_EQ(grid.Rows(), 5);
    EXPECT_EQ(grid.TextMatrix(9, 1), "");
    EXPECT_EQ(grid.TextMatrix(0, 1), "Header");
    EXPECT_EQ(grid.model()->headerData(1, Qt::Horizontal).toString(), "Header");
    EXPECT_EQ(grid.TextMatrix(4, 2), "1234");
    EXPECT_EQ(grid.model()->data(grid.IndexOf(4, 2)).toString(), "1234 bytes");
    grid.Clear();
    EXPECT_EQ(grid.Rows(), 5);
    EXPECT_EQ(grid.TextMatrix(4, 2), "");
}

}  // namespace
