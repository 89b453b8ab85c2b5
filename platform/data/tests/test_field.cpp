/*
 * Checks how TField converts, validates and stores values. The FieldTest cases share an empty
 * in-memory dataset with a required code, limited to 100 by a validator, and a ten-character name;
 * they insert a record and assign through its fields. The FieldCoerce cases call Coerce directly
 * on free-standing fields, apart from any record.
 */
#include "platform/data/clientdataset.h"

#include <gtest/gtest.h>

namespace {

// A one-row buffer like the prototype buffers: COD_PROT validated against a list.
class FieldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        buffer.setObjectName("Buffer");
        // No FieldDefs are given here: CreateDataSet takes the structure from the fields added
        // before it, so these calls must come first.
        TField &code = buffer.AddField("COD_PROT", ftSmallint, 0, true);
        buffer.AddField("NOM_PROT", ftFixedChar, 10);
        // A validator refuses a value by throwing; returning normally accepts it.
        code.OnValidate = [](TField &field) {
            if (field.AsInteger() > 100)
                throw Exception("Prototipo de Pago invalido..");
        };
        buffer.CreateDataSet();
    }
    TClientDataSet buffer;
};

TEST_F(FieldTest, ValidationRefusesAndKeepsOldValue)
{
    buffer.Insert();
    TField &code = buffer.FieldByName("cod_prot");
    code.SetAsInteger(7);
    try {
        code.SetAsInteger(200);
        FAIL() << "assignment accepted";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message, "Prototipo de Pago invalido..");
    }
    // The refused 200 must leave the earlier 7 in place, and the record must still be fit to post.
    EXPECT_EQ(code.AsInteger(), 7);
    buffer.Post();
    EXPECT_EQ(buffer.FieldByName("COD_PROT").Value(), Variant(int16_t(7)));
}

TEST_F(FieldTest, ValidatorSeesNewValueAndMayFillOtherFields)
{
    // Replaces the validator from SetUp. It runs when the field already holds the new value, so 5
    // yields "P5". On the second assignment the name is no longer null and stays "P5".
    buffer.FieldByName("COD_PROT").OnValidate = [](TField &field) {
        TField &name = field.DataSet().FieldByName("NOM_PROT");
        if (name.IsNull())
            name.SetAsString("P" + field.AsString());
    };
    buffer.Insert();
    buffer.FieldByName("COD_PROT").SetAsInteger(5);
    buffer.FieldByName("COD_PROT").SetAsInteger(6);
    EXPECT_EQ(buffer.FieldByName("NOM_PROT").AsString(), "P5");
}

TEST_F(FieldTest, AssignmentOutsideEditRaises)
{
    // AppendRecord also posts, so the dataset is back in browse state and a direct assignment has
    // to be refused.
    buffer.AppendRecord({Variant(int16_t(1)), Variant("A")});
    try {
        buffer.FieldByName("NOM_PROT").SetAsString("B");
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message, "Dataset not in edit or insert mode");
    }
    EXPECT_EQ(buffer.FieldByName("NOM_PROT").AsString(), "A");
}

TEST_F(FieldTest, UnknownFieldNamesTheDataSet)
{
    try {
        buffer.FieldByName("NOPE");
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message, "Buffer: Field 'NOPE' not found");
    }
    // FindField answers null for an unknown name, where FieldByName throws.
    EXPECT_EQ(buffer.FindField("NOPE"), nullptr);
}

TEST_F(FieldTest, StringsAreCutToSize)
{
    buffer.Insert();
    buffer.FieldByName("NOM_PROT").SetAsString("ABCDEFGHIJKLMN");
    // Fourteen characters go in and the first ten are kept, without an error.
    EXPECT_EQ(buffer.FieldByName("NOM_PROT").AsString(), "ABCDEFGHIJ");
}

TEST_F(FieldTest, NullHandling)
{
    buffer.Insert();
    TField &name = buffer.FieldByName("NOM_PROT");
    EXPECT_TRUE(name.IsNull());
    // A null field reads as an empty string or 0 through the typed getters; only IsNull and Value
    // tell it from a real empty value.
    EXPECT_EQ(name.AsString(), "");
    EXPECT_EQ(buffer.FieldByName("COD_PROT").AsInteger(), 0);
    name.SetAsString("X");
    name.Clear();
    EXPECT_TRUE(name.IsNull());
    EXPECT_TRUE(rtl::VarIsNull(name.Value()));
}

TEST_F(FieldTest, RequiredFieldBlocksPost)
{
    buffer.Insert();
    buffer.FieldByName("NOM_PROT").SetAsString("X");
    // COD_PROT was left null. The failed post keeps the insert state, so the record can still be
    // completed or cancelled.
    EXPECT_THROW(buffer.Post(), EDatabaseError);
    EXPECT_EQ(buffer.State(), dsInsert);
}

TEST_F(FieldTest, ReadOnlyFieldRefusesAssignment)
{
    buffer.FieldByName("NOM_PROT").ReadOnly = true;
    buffer.Insert();
    EXPECT_THROW(buffer.FieldByName("NOM_PROT").SetAsString("X"), EDatabaseError);
}

struct CoerceCase
{
    TFieldType type;
    Variant in;
    Variant expected;
};

TEST(FieldCoerce, ConvertsToTheFieldType)
{
    // Each case checks the resulting variant type as well as the value. A date loses its time
    // part, 45000.75 becoming 45000; a byte is held as a 32-bit integer; null stays null whatever
    // the field type.
    const CoerceCase cases[] = {
        {ftSmallint, Variant("12"), Variant(int16_t(12))},
        {ftInteger, Variant(int64_t(40)), Variant(int32_t(40))},
        {ftLargeint, Variant(int32_t(3)), Variant(int64_t(3))},
        {ftFloat, Variant(int32_t(2)), Variant(2.0)},
        {ftBoolean, Variant(int32_t(1)), Variant(true)},
        {ftDate, Variant::FromDate(45000.75), Variant::FromDate(45000)},
        {ftString, Variant(int32_t(5)), Variant("5")},
        {ftByte, Variant(int32_t(255)), Variant(int32_t(255))},
        {ftInteger, Variant::Null(), Variant::Null()},
    };
    TClientDataSet ds;
    for (const CoerceCase &c : cases) {
        TField field(&ds, "F", c.type, 0, false);
        const Variant out = field.Coerce(c.in);
        EXPECT_EQ(out.Type(), c.expected.Type()) << c.type;
        if (!rtl::VarIsNull(out)) {
            EXPECT_TRUE(out == c.expected) << c.type;
        }
    }
}

TEST(FieldCoerce, RefusesOutOfRange)
{
    TClientDataSet ds;
    TField byte(&ds, "B", ftByte, 0, false);
    // 256 fits an integer but not a byte, so the field's range check raises EDatabaseError. 70000
    // does not fit 16 bits, and there the variant conversion raises its own overflow error.
    EXPECT_THROW(byte.Coerce(Variant(int32_t(256))), EDatabaseError);
    TField small(&ds, "S", ftSmallint, 0, false);
    EXPECT_THROW(small.Coerce(Variant(int32_t(70000))), EVariantOverflowError);
}

} // namespace
