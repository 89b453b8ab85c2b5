/*
 * Checks how a TDBEdit ties a text box to one field of the current record. The fixture joins an
 * in-memory dataset, a data source and two edits; the tests type with simulated keys and then call
 * UpdateRecord() to store the text. A refused value must make UpdateRecord() return false, leave a
 * message in the box recorder and bring the stored text back.
 */
#include "platform/data/clientdataset.h"
#include "platform/ui/dbedit.h"
#include "platform/ui/messageboxrecorder.h"
#include "platform/ui/testing/guitestmain.h"

#include <QTest>

namespace {

// A prototype buffer as the process form binds it: code and name, the code checked on assignment.
class PrototypeEdit : public testing::Test
{
protected:
    void SetUp() override
    {
        prototypes.setObjectName("SClntNmTproH");
        prototypes.FieldDefs().Add("COD_PROT", ftSmallint);
        prototypes.FieldDefs().Add("NOM_PROT", ftString, 10);
        prototypes.CreateDataSet();
        prototypes.AppendRecord({Variant(int16_t(3)), Variant(QString("Ordinarias"))});
        // Codes above 100 are refused by throwing, so 12 gets stored and 500 does not. The
        // exception has to end as a message box and not reach the caller of UpdateRecord().
        prototypes.FieldByName("COD_PROT").OnValidate = [](TField &field) {
            if (field.AsInteger() > 100)
                throw Exception("Prototipo no existe");
        };
        source.SetDataSet(&prototypes);
        code.SetDataSource(&source);
        code.SetDataField("COD_PROT");
        name.SetDataSource(&source);
        name.SetDataField("NOM_PROT");
    }

    // Selecting everything first makes the keys replace the old text; otherwise a typed 12 would
    // join the 3 already shown.
    void retype(TDBEdit &edit, const QString &text)
    {
        edit.selectAll();
        QTest::keyClicks(&edit, text);
    }

    // Members are destroyed in reverse order, so the edits go before the source and the source
    // before the dataset it points to.
    TClientDataSet prototypes;
    TDataSource source;
    TDBEdit code, name;
    TMessageBoxRecorder boxes;
};

} // namespace

TEST_F(PrototypeEdit, ShowsTheFieldOfTheCurrentRecord)
{
    EXPECT_EQ(code.Text(), "3");
    EXPECT_EQ(name.Text(), "Ordinarias");
    EXPECT_FALSE(code.isReadOnly());

    // Appending makes the new record the current one, so the edit must follow without any call on
    // it.
    prototypes.AppendRecord({Variant(int16_t(7)), Variant(QString("Extras"))});
    EXPECT_EQ(code.Text(), "7");
    prototypes.First();
    EXPECT_EQ(name.Text(), "Ordinarias");
}

TEST_F(PrototypeEdit, TypingEditsTheRecordAndLeavingStoresTheText)
{
    retype(code, "12");
    EXPECT_EQ(prototypes.State(), dsEdit);
    EXPECT_EQ(code.Text(), "12"); // entering Edit must not reset what is being typed
    // The typed text stays in the edit until UpdateRecord(): the field still holds 3 while the
    // edit shows 12.
    EXPECT_EQ(prototypes.FieldByName("COD_PROT").AsInteger(), 3);
    EXPECT_TRUE(code.UpdateRecord());
    EXPECT_EQ(prototypes.FieldByName("COD_PROT").AsInteger(), 12);
    EXPECT_TRUE(boxes.Boxes().empty());
}

TEST_F(PrototypeEdit, ATextLongerThanTheFieldShowsAsStored)
{
    // NOM_PROT holds 10 characters, so the 16 typed here are cut to "Horas Ordi", and the edit
    // must show what was kept.
    retype(name, "Horas Ordinarias");
    EXPECT_TRUE(name.UpdateRecord());
    EXPECT_EQ(name.Text(), "Horas Ordi");
}

TEST_F(PrototypeEdit, ARefusedValueIsShownAndTheOldTextComesBack)
{
    retype(code, "500");
    EXPECT_FALSE(code.UpdateRecord());
    // An assertion, not an expectation, because the next line indexes the first box.
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Prototipo no existe");
    EXPECT_EQ(code.Text(), "3");
    EXPECT_EQ(prototypes.FieldByName("COD_PROT").AsInteger(), 3);
}

TEST_F(PrototypeEdit, ANonNumericCodeIsRefusedByTheConversion)
{
    retype(code, "abc");
    EXPECT_FALSE(code.UpdateRecord());
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(code.Text(), "3");
}

TEST_F(PrototypeEdit, ShowsAValueWrittenInCodeIntoAnInsertedRecord)
{
    // The lookup dialog fills the inserted record; the edits show it at once.
    prototypes.Insert();
    // The inserted record is blank, so the 3 of the former record has to disappear from the edit.
    EXPECT_EQ(code.Text(), "");
    prototypes.FieldByName("COD_PROT").SetAsInteger(9);
    prototypes.FieldByName("NOM_PROT").SetAsString("Nocturnas");
    EXPECT_EQ(code.Text(), "9");
    EXPECT_EQ(name.Text(), "Nocturnas");
}

struct ReadOnlyCase
{
    const char *name;
    // Gets a set, source and edit already bound to an editable field, and changes one of them so
    // that editing is no longer possible.
    std::function<void(TClientDataSet &, TDataSource &, TDBEdit &)> arrange;
};

TEST_F(PrototypeEdit, IsReadOnlyWithNothingEditableToShow)
{
    const ReadOnlyCase cases[] = {
        {"closed dataset", [](TClientDataSet &set, TDataSource &, TDBEdit &) { set.Close(); }},
        {"read-only field",
         [](TClientDataSet &set, TDataSource &source, TDBEdit &edit) {
             set.FieldByName("COD_PROT").ReadOnly = true;
             edit.SetDataSource(&source); // rebinding shows the field again
         }},
        {"unknown field", [](TClientDataSet &, TDataSource &, TDBEdit &edit) { edit.SetDataField("XYZ"); }},
        {"disabled source",
         [](TClientDataSet &, TDataSource &source, TDBEdit &) { source.SetEnabled(false); }},
    };
    for (const ReadOnlyCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, because arrange closes, disables or rebinds what it is given
        // and the change would carry over to the next case.
        TClientDataSet set;
        set.FieldDefs().Add("COD_PROT", ftSmallint);
        set.CreateDataSet();
        set.AppendRecord({Variant(int16_t(1))});
        TDataSource source;
        source.SetDataSet(&set);
        TDBEdit edit;
        edit.SetDataSource(&source);
        edit.SetDataField("COD_PROT");
        c.arrange(set, source, edit);
        EXPECT_TRUE(edit.isReadOnly());
        // Besides the read-only flag, the keystroke itself must not put the dataset into Edit.
        QTest::keyClicks(&edit, "5");
        EXPECT_NE(set.State(), dsEdit);
    }
}
