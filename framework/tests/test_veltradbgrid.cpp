// The suite's grid: its row and focus colours by default and after a change.

#include "framework/veltradbgrid.h"
#include "platform/data/clientdataset.h"
#include "platform/ui/testing/guitestmain.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

class VeltraGrid : public testing::Test
{
protected:
    // Each test places the cursor itself, because the colour of the current record hides the
    // alternating colour of its row.
    void SetUp() override
    {
        rows.FieldDefs().Add("N", ftInteger);
        rows.CreateDataSet();
        for (int n = 1; n <= 4; ++n)
            rows.AppendRecord({Variant(n)});
        source.SetDataSet(&rows);
        grid.SetDataSource(&source);
    }

    QColor background(int row)
    {
        // Asks the grid's model for the colour, so that no window has to be shown and no pixels
        // compared.
        return grid.Model().data(grid.Model().index(row, 0), Qt::BackgroundRole).value<QColor>();
    }

    // Members are destroyed in reverse order: the grid goes before its data source, and the source
    // before the dataset.
    TClientDataSet rows;
    TDataSource source;
    TVeltraDBgrid grid;
};

TEST_F(VeltraGrid, RowsAlternateWhiteAndTooltipAndTheCurrentRecordIsHighlighted)
{
    const QPalette palette = QGuiApplication::palette();
    // The current record is row 0, so colour A can be seen only on row 2, while rows 1 and 3 both
    // show colour B.
    rows.First();
    EXPECT_EQ(grid.ColorFilaA(), QColor(Qt::white));
    EXPECT_EQ(grid.ColorFilaB(), palette.color(QPalette::ToolTipBase));
    EXPECT_EQ(grid.ColorFoco(), palette.color(QPalette::Highlight));
    EXPECT_EQ(background(0), grid.ColorFoco());
    EXPECT_EQ(background(1), grid.ColorFilaB());
    EXPECT_EQ(background(2), grid.ColorFilaA());
    EXPECT_EQ(background(3), grid.ColorFilaB());
}

TEST_F(VeltraGrid, ChangedColoursArePainted)
{
    grid.SetColorFilaA(QColor(1, 2, 3));
    grid.SetColorFilaB(QColor(4, 5, 6));
    grid.SetColorFoco(QColor(7, 8, 9));
    // Moving to the last record frees row 0 to show colour A; row 3 would have colour B but takes
    // the focus colour.
    rows.Last();
    EXPECT_EQ(background(0), QColor(1, 2, 3));
    EXPECT_EQ(background(1), QColor(4, 5, 6));
    EXPECT_EQ(background(3), QColor(7, 8, 9));
}

} // namespace
