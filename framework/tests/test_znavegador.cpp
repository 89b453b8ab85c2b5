// The navigator moving through its data source's dataset.

#include "framework/znavegador.h"
#include "platform/data/clientdataset.h"
#include "platform/data/datasource.h"
#include "platform/ui/testing/guitestmain.h"

namespace {

TEST(ZNavegador, MovesTheCursorAndDisablesTheMovesThatGoNowhere)
{
    TClientDataSet rows;
    rows.FieldDefs().Add("N", ftInteger);
    rows.CreateDataSet();
    for (int n = 1; n <= 3; ++n)
        rows.AppendRecord({Variant(n)});
    rows.First();
    TDataSource source;
    source.SetDataSet(&rows);
    TZNavegador navigator;
    navigator.SetDataSource(&source);

    struct TStep
    {
        TButton *Button;
        int RecNo;
    };
    // Starting at record 1, the clicks lead to 3, 2, 1, 2 and 3. The path ends on the last record
    // because the checks after the loop depend on it.
    const TStep steps[] = {{navigator.BtnUltimo, 3},
                           {navigator.BtnAnterior, 2},
                           {navigator.BtnPrimero, 1},
                           {navigator.BtnSiguiente, 2},
                           {navigator.BtnUltimo, 3}};
    for (const TStep &step : steps) {
        step.Button->Click();
        EXPECT_EQ(rows.FieldByName("N").AsInteger(), step.RecNo);
    }
    // Last sets Eof, which disables the two forward moves and leaves the backward ones usable.
    EXPECT_FALSE(navigator.BtnSiguiente->Enabled());
    EXPECT_FALSE(navigator.BtnUltimo->Enabled());
    EXPECT_TRUE(navigator.BtnPrimero->Enabled());

    rows.Close();
    // No button is clicked after the closing, so the navigator has to learn of it from the data
    // source's signals.
    EXPECT_FALSE(navigator.BtnPrimero->Enabled());
    navigator.BtnSiguiente->Click(); // a closed dataset: nothing to move
}

} // namespace
