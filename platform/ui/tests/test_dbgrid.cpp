/*
 * Exercises the grid and its table model on an in-memory dataset reached through a data source.
 * Some tests move the dataset's cursor and look at the grid, others set a cell or the current
 * index and look at the dataset, since both must stay on the same record. RecNo counts from 1 and
 * model rows from 0, so record 2 is row 1 throughout.
 */
#include "platform/data/clientdataset.h"
#include "platform/ui/dbgrid.h"
#include "platform/ui/messageboxrecorder.h"
#include "platform/ui/testing/guitestmain.h"

#include <QVBoxLayout>

namespace {

// Three different colours, so that a check can tell which rule painted a cell.
const QColor rowA(Qt::white), rowB(255, 255, 225), focus(0, 120, 215);

class HoursGrid : public testing::Test
{
protected:
    void SetUp() override
    {
        hours.FieldDefs().Add("COD_EMPL", ftInteger);
        hours.FieldDefs().Add("APE_EMPL", ftString, 20);
        hours.FieldDefs().Add("CAN_ACUM", ftFloat);
        hours.CreateDataSet();
        hours.AppendRecord({Variant(101), Variant(QString("Quispe")), Variant(8.5)});
        hours.AppendRecord({Variant(102), Variant(QString("Mamani")), Variant(4.0)});
        hours.AppendRecord({Variant(103), Variant(QString("Flores")), Variant(12.25)});
        hours.FieldByName("APE_EMPL").DisplayLabel = "Apellidos";
        source.SetDataSet(&hours);
        grid.SetColorFilaA(rowA);
        grid.SetColorFilaB(rowB);
        grid.SetColorFoco(focus);
        grid.SetDataSource(&source);
        // Appending leaves the cursor on the last record; the tests count on starting at record 1,
        // row 0.
        hours.First();
    }

    // Asks the model directly, as a view would, so the fixture's grid need not be shown.
    QVariant cell(int row, int column, int role = Qt::DisplayRole)
    {
        return model().data(model().index(row, column), role);
    }
    TDataSetModel &model() { return grid.Model(); }

    TClientDataSet hours;
    TDataSource source;
    TDBGrid grid;
    TMessageBoxRecorder boxes;
};

} // namespace

TEST_F(HoursGrid, ShowsEveryRecordAndFieldWithDisplayLabels)
{
    ASSERT_EQ(model().rowCount(), 3);
    ASSERT_EQ(model().columnCount(), 3);
    EXPECT_EQ(model().headerData(0, Qt::Horizontal).toString(), "COD_EMPL");
    EXPECT_EQ(model().headerData(1, Qt::Horizontal).toString(), "Apellidos");
    EXPECT_EQ(cell(0, 0).toString(), "101");
    EXPECT_EQ(cell(1, 1).toString(), "Mamani");
    EXPECT_EQ(cell(2, 2).toString(), "12.25");
    EXPECT_EQ(hours.RecNo(), 1); // reading rows leaves the cursor alone
}

TEST_F(HoursGrid, RowsAlternateAndTheCurrentRecordHasTheFocusColour)
{
    // Record 2 is row 1. As an odd row it would have colour B, but the current row takes the focus
    // colour and white text instead; rows 0 and 2 are even and keep colour A.
    hours.SetRecNo(2);
    EXPECT_EQ(model().CurrentRow(), 1);
    EXPECT_EQ(cell(0, 0, Qt::BackgroundRole).value<QColor>(), rowA);
    EXPECT_EQ(cell(1, 2, Qt::BackgroundRole).value<QColor>(), focus);
    EXPECT_EQ(cell(1, 2, Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(cell(2, 0, Qt::BackgroundRole).value<QColor>(), rowA);
    // Once the cursor leaves, row 1 gets its stripe back and row 0 gives up its own for the focus
    // colour.
    hours.First();
    EXPECT_EQ(cell(1, 0, Qt::BackgroundRole).value<QColor>(), rowB);
    EXPECT_EQ(cell(0, 0, Qt::BackgroundRole).value<QColor>(), focus);
}

TEST_F(HoursGrid, TheCurrentCellFollowsTheCursorBothWays)
{
    hours.Last();
    EXPECT_EQ(grid.currentIndex().row(), 2);
    // The right-pointing triangle in the vertical header marks the current record; the header of
    // another row is empty.
    EXPECT_EQ(model().headerData(2, Qt::Vertical).toString(), QStringLiteral("\u25B6"));
    EXPECT_EQ(model().headerData(0, Qt::Vertical).toString(), "");

    grid.setCurrentIndex(model().index(1, 1)); // the user picks a row
    EXPECT_EQ(hours.RecNo(), 2);
    EXPECT_EQ(hours.FieldByName("APE_EMPL").AsString(), "Mamani");
}

TEST_F(HoursGrid, BoundBeforeItIsShownItStartsAtTheTop)
{
    // Bound while it had no size yet, the grid must not keep a scroll made for an empty viewport.
    for (int i = 0; i < 20; ++i)
        hours.AppendRecord({Variant(200 + i), Variant(QString("Rojas")), Variant(1.0)});
    // The third of 23 records is near the top, so the view can show it without scrolling.
    hours.SetRecNo(3);
    QWidget window;
    // The window owns this grid as its child and frees it when it goes out of scope, before the
    // fixture's source.
    auto *late = new TDBGrid(&window);
    late->SetDataSource(&source);
    (new QVBoxLayout(&window))->addWidget(late);
    window.resize(400, 200);
    window.show();
    EXPECT_EQ(late->currentIndex().row(), 2);
    // rowAt(0) is the row at the top edge of the viewport, so 0 means that nothing was scrolled
    // out of sight.
    EXPECT_EQ(late->rowAt(0), 0);
}

TEST_F(HoursGrid, ARefusedMoveKeepsTheGridOnTheDatasetRow)
{
    // A required field left empty cannot be posted, and moving to another record has to post
    // first. The move to row 2 must therefore fail with one message, and the grid must return to
    // row 0, or it would mark a record the dataset is not on.
    hours.FieldByName("APE_EMPL").Required = true;
    hours.Edit();
    hours.FieldByName("APE_EMPL").Clear(); // the pending edit cannot be posted
    grid.setCurrentIndex(model().index(2, 0));
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(hours.RecNo(), 1);
    EXPECT_EQ(grid.currentIndex().row(), 0);
}

TEST_F(HoursGrid, RecordCountChangesAndReopeningRefreshTheView)
{
    hours.AppendRecord({Variant(104), Variant(QString("Rojas")), Variant(1.0)});
    EXPECT_EQ(model().rowCount(), 4);
    EXPECT_EQ(cell(3, 1).toString(), "Rojas");
    EXPECT_EQ(model().CurrentRow(), 3);
    hours.First();
    // Deleting the first record, 101, moves the others up, so Mamani takes row 0.
    hours.Delete();
    EXPECT_EQ(model().rowCount(), 3);
    EXPECT_EQ(cell(0, 1).toString(), "Mamani");

    // A closed dataset leaves no rows or columns, and asking for a cell must give an invalid value
    // instead of an error.
    hours.Close();
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_EQ(model().columnCount(), 0);
    EXPECT_FALSE(cell(0, 0).isValid());
}

TEST_F(HoursGrid, AFilterHidesRows)
{
    // 8.5 and 12.25 are above 5 and 4.0 is not, so Mamani is hidden and Flores moves from row 2 to
    // row 1.
    hours.SetFilterFunction([](const TDataSet &set) { return set.FieldByName("CAN_ACUM").AsFloat() > 5; });
    hours.SetFiltered(true);
    ASSERT_EQ(model().rowCount(), 2);
    EXPECT_EQ(cell(1, 1).toString(), "Flores");
}

TEST_F(HoursGrid, EditingACellWritesTheFieldAndShowsThePendingValue)
{
    // The cursor is on record 1, so writing to row 2 has to move the dataset to record 3 before it
    // enters Edit. The new text must show while it is still pending and stay after Post().
    ASSERT_TRUE(model().setData(model().index(2, 1), "Flores Ruiz"));
    EXPECT_EQ(hours.State(), dsEdit);
    EXPECT_EQ(hours.RecNo(), 3);
    EXPECT_EQ(cell(2, 1).toString(), "Flores Ruiz");
    hours.Post();
    EXPECT_EQ(cell(2, 1).toString(), "Flores Ruiz");

    // "ocho" cannot be converted for the float field, so setData() returns false, one message
    // appears and the cell shows 8.5 again.
    EXPECT_FALSE(model().setData(model().index(0, 2), "ocho"));
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(cell(0, 2).toString(), "8.5");
}

TEST_F(HoursGrid, ChosenColumnsInTheirOrderAndReadOnlyGrid)
{
    // MISSING matches no field and is left out, which gives two columns. COD_EMPL is now column 1,
    // so cell(0, 1) reads 101.
    grid.SetColumns({"CAN_ACUM", "COD_EMPL", "MISSING"});
    ASSERT_EQ(model().columnCount(), 2);
    EXPECT_EQ(model().headerData(0, Qt::Horizontal).toString(), "CAN_ACUM");
    EXPECT_EQ(cell(0, 1).toString(), "101");
    EXPECT_TRUE(model().flags(model().index(0, 0)) & Qt::ItemIsEditable);
    // Read-only has to hold in two places: the flag keeps views from opening an editor, and
    // setData() refuses a direct call.
    grid.SetReadOnly(true);
    EXPECT_FALSE(model().flags(model().index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model().setData(model().index(0, 0), "1"));
}

TEST(DBGridLarge, AHundredThousandRowsAreReadOnDemand)
{
    TClientDataSet rows;
    rows.FieldDefs().Add("N", ftInteger);
    rows.CreateDataSet();
    for (int i = 0; i < 100000; ++i)
        rows.AppendRecord({Variant(i)});
    TDataSource source;
    source.SetDataSet(&rows);
    TDBGrid grid;
    grid.SetDataSource(&source);
    grid.resize(300, 200);
    grid.show();
    EXPECT_EQ(grid.Model().rowCount(), 100000);
    // Appending left the cursor on the last record, so the grid starts there when it is bound.
    EXPECT_EQ(grid.currentIndex().row(), 99999);
    // Each record holds its own row index, so a row taken from the middle shows at once whether
    // the right record was read.
    EXPECT_EQ(grid.Model().data(grid.Model().index(54321, 0)).toString(), "54321");
    rows.First();
    EXPECT_EQ(grid.currentIndex().row(), 0);
}
