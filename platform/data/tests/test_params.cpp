/*
 * Checks the parameter list used for SQL statements: lookup by name, the type and null state of
 * single parameters, and the parsing of named markers. ParseSQL turns the ":NAME" markers of a
 * text into placeholders, and can fill the list and report the order of the markers on the way.
 * The tests work on strings and lists alone, with no database connection.
 */
#include "platform/data/params.h"

#include "platform/data/dataerrors.h"

#include <gtest/gtest.h>

namespace {

TEST(Params, ByNameFindsTheFirstOfTheName)
{
    TParams params;
    // Two rounds give four parameters with each name present twice, at indexes 0 and 2 and at 1
    // and 3. The list accepts duplicates, and a lookup by name returns the lower index.
    for (int round = 0; round < 2; ++round) {
        params.CreateParam(ftSmallint, "P_COD_PROH", ptInput);
        params.CreateParam(ftDate, "P_FEC_INIC", ptInput);
    }
    params.ParamByName("p_cod_proh").SetAsSmallInt(7);
    EXPECT_EQ(params[0].AsSmallInt(), 7);
    EXPECT_TRUE(params[2].IsNull());
    EXPECT_EQ(params.FindParam("P_FEC_INIC"), &params[1]);
    try {
        params.ParamByName("NOPE");
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message, "Parameter 'NOPE' not found");
    }
    try {
        // With four entries, index 4 is the first one out of range.
        params[4];
        FAIL();
    } catch (const EListError &e) {
        EXPECT_EQ(e.Message, "List index out of bounds (4)");
    }
}

TEST(Params, SettersSetTheTypeAndNullState)
{
    TParam param(ftUnknown, "P", ptInput);
    EXPECT_TRUE(param.IsNull());
    param.SetValue(Variant::Null());
    EXPECT_TRUE(param.IsNull());
    // A parameter of unknown type takes its type from the value, here ftInteger. The typed setters
    // below override even a known type, unlike SetValue.
    param.SetValue(Variant(int32_t(5)));
    EXPECT_EQ(param.DataType(), ftInteger);
    param.SetValue(Variant("x")); // a known type stays
    EXPECT_EQ(param.DataType(), ftInteger);
    param.SetAsDate(45000);
    EXPECT_EQ(param.DataType(), ftDate);
    EXPECT_EQ(param.Value().Type(), varDate);
    param.SetAsString("abc");
    EXPECT_EQ(param.DataType(), ftString);
    EXPECT_FALSE(param.IsNull());
    param.Clear();
    EXPECT_TRUE(param.IsNull());
}

// Unassigned and null parameters read as nothing instead of failing the conversion.
TEST(Params, WithoutValueReadsAsNothing)
{
    // Both kinds of missing value must behave alike, although the parameter has a declared type.
    for (const Variant &value : {Variant(), Variant::Null()}) {
        TParam param(ftInteger, "P", ptInput);
        param.SetValue(value);
        EXPECT_TRUE(param.IsNull());
        EXPECT_EQ(param.AsString(), "");
        EXPECT_EQ(param.AsInteger(), 0);
        EXPECT_EQ(param.AsSmallInt(), 0);
        EXPECT_EQ(param.AsFloat(), 0);
        EXPECT_EQ(param.AsDateTime(), 0);
        EXPECT_EQ(param.AsDate(), 0);
        EXPECT_FALSE(param.AsBoolean());
    }
}

// created lists the parameters made, one per distinct name; occurrences lists one name per marker,
// in text order and as spelled there.
struct ParseCase
{
    const char *sql;
    QStringList created;
    QStringList occurrences;
    const char *rewritten;
};

TEST(Params, ParseSQLCases)
{
    // Markers count only in plain SQL text. Colons inside quotes, comments, a "::" cast or before
    // a blank stay untouched, a doubled quote does not end a string, and an unclosed string runs
    // to the end of the text.
    const ParseCase cases[] = {
        {"SELECT * FROM T WHERE A = :P_A AND B = :P_B",
         {"P_A", "P_B"},
         {"P_A", "P_B"},
         "SELECT * FROM T WHERE A = ? AND B = ?"},
        {"(COD_PROT = :P_COD_PROH or COD_PROT = :P_COD_PROS) AND X=:p_cod_proh",
         {"P_COD_PROH", "P_COD_PROS"},
         {"P_COD_PROH", "P_COD_PROS", "p_cod_proh"},
         "(COD_PROT = ? or COD_PROT = ?) AND X=?"},
        {"SELECT ':NOT', \"a:b\" FROM T WHERE X = :REAL",
         {"REAL"},
         {"REAL"},
         "SELECT ':NOT', \"a:b\" FROM T WHERE X = ?"},
        {"SELECT 'it''s :NO' , :YES", {"YES"}, {"YES"}, "SELECT 'it''s :NO' , ?"},
        {"SELECT x::int FROM T -- :COMMENT\nWHERE /* :BLOCK */ y = :Y",
         {"Y"},
         {"Y"},
         "SELECT x::int FROM T -- :COMMENT\nWHERE /* :BLOCK */ y = ?"},
        {"SELECT ':open", {}, {}, "SELECT ':open"},
        {"a = : b", {}, {}, "a = : b"},
    };
    for (const ParseCase &c : cases) {
        TParams params;
        QStringList occurrences;
        // A repeated name makes one parameter but several placeholders. In the second case two
        // parameters serve three "?", so binding by position needs the occurrences list.
        const QString out = params.ParseSQL(c.sql, true, &occurrences);
        QStringList names;
        for (const TParam &p : params)
            names << p.Name();
        EXPECT_EQ(names, c.created) << c.sql;
        EXPECT_EQ(occurrences, c.occurrences) << c.sql;
        EXPECT_EQ(out, c.rewritten) << c.sql;
        for (const TParam &p : params)
            EXPECT_EQ(p.ParamType, ptInput);
    }
}

// PostgreSQL's numbered markers: a '?' or '$1' of the text itself stays as it is.
TEST(Params, ParseSQLNumbersTheMarkers)
{
    // Numbers follow the occurrences and not the names: the second :A becomes $3 and does not
    // reuse $1.
    const std::pair<const char *, const char *> cases[] = {
        {"SELECT :A, :B, :A", "SELECT $1, $2, $3"},
        {"SELECT '?', '$1' FROM T WHERE X = :X -- :Y ?", "SELECT '?', '$1' FROM T WHERE X = $1 -- :Y ?"},
    };
    for (const auto &[sql, numbered] : cases) {
        TParams params;
        EXPECT_EQ(params.ParseSQL(sql, false, nullptr, true), numbered) << sql;
    }
}

TEST(Params, ParseSQLWithoutCreateLeavesTheList)
{
    TParams params;
    // With the second argument false the text is still rewritten, but no parameters are created.
    params.ParseSQL("SELECT :A", false);
    EXPECT_EQ(params.Count(), 0);
}

} // namespace
