/*
 * Checks how Variant converts, compares, indexes arrays and passes through QVariant, mostly with
 * tables of named rows. Conversion rows go through convert, which turns the two expected exception
 * types into an Outcome, so values and failures share one loop. Round trips go through expectSame,
 * which walks nested arrays. Number and date texts depend on process-wide format settings, so the
 * tests run on a fixture that restores them. In the tables the C++ type of a literal selects the
 * stored type, which is why many integers carry an explicit cast.
 */
#include "platform/rtl/exception.h"
#include "platform/rtl/variant.h"

#include <QDateTime>
#include <QPoint>
#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// The ways a conversion in the tables may end. An exception of another type has no entry here and
// fails the test.
enum class Outcome { Value, TypeCast, Overflow };

// Whole days are counted from 30/12/1899 and the fraction is the time of day, so adding 0.5 means
// noon and 0.25 means six in the morning.
const TDateTime may12 = 45058; // 12/05/2023

// Takes the amount in ten-thousandths: 12345 stands for 1.2345 and 25000 for 2.5.
Variant currency(int64_t scaled)
{
    return Variant(rtl::Currency{scaled});
}

// Runs a conversion and tells which way it ended, so one table covers values and failures.
template <typename T> Outcome convert(const std::function<T()> &conversion, T &out)
{
    // On failure out keeps the value the caller gave it. Callers write T explicitly because it
    // cannot be deduced from a lambda passed as std::function.
    try {
        out = conversion();
        return Outcome::Value;
    } catch (const EVariantTypeCastError &) {
        return Outcome::TypeCast;
    } catch (const EVariantOverflowError &) {
        return Outcome::Overflow;
    }
}

// The process settings are shared; every test leaves them as it found them.
class VariantTest : public ::testing::Test
{
protected:
    void TearDown() override { rtl::FormatSettings() = m_saved; }
    // Changes both separators together, so the point does not remain the decimal sign while it
    // also groups thousands. TearDown undoes it.
    void useCommaLocale()
    {
        rtl::FormatSettings().DecimalSeparator = u',';
        rtl::FormatSettings().ThousandSeparator = u'.';
    }

private:
    // Copied when the fixture is built, before the test body can change anything. The framework
    // builds a new fixture for each test.
    rtl::TFormatSettings m_saved = rtl::FormatSettings();
};

// One row of the integer table. The expected number is compared only when the outcome is Value, so
// the zeros in failing rows are fillers.
struct IntegerCase
{
    const char *name;
    Variant value;
    VarType target; // varSmallint, varInteger or varInt64
    Outcome outcome;
    int64_t expected;
};

TEST_F(VariantTest, IntegerConversions)
{
    // Halves go to the even neighbour, and the range is checked after rounding: 2147483647.5
    // becomes 2147483648 and overflows, while 2147483646.5 becomes 2147483646 and fits. The
    // largest int64 text must come back exactly, which rules out a detour through double, where it
    // would turn into 2^63. Empty counts as 0, but Null and empty text are cast errors. A number
    // too large for the target is an overflow, not a cast error.
    const IntegerCase cases[] = {
        {"empty", Variant(), varInteger, Outcome::Value, 0},
        {"null", Variant::Null(), varInteger, Outcome::TypeCast, 0},
        {"true", true, varInteger, Outcome::Value, -1},
        {"false", false, varSmallint, Outcome::Value, 0},
        {"half down to even", 2.5, varInteger, Outcome::Value, 2},
        {"half up to even", 3.5, varInteger, Outcome::Value, 4},
        {"negative half", -2.5, varInteger, Outcome::Value, -2},
        {"below half", 2.4999, varInteger, Outcome::Value, 2},
        {"above half", -2.6, varInt64, Outcome::Value, -3},
        {"smallint max", int32_t(32767), varSmallint, Outcome::Value, 32767},
        {"smallint overflow", int32_t(32768), varSmallint, Outcome::Overflow, 0},
        {"smallint underflow", int64_t(-32769), varSmallint, Outcome::Overflow, 0},
        {"integer overflow after rounding", 2147483647.5, varInteger, Outcome::Overflow, 0},
        {"integer max after rounding", 2147483646.5, varInteger, Outcome::Value, 2147483646},
        {"int64 to integer", int64_t(1) << 40, varInteger, Outcome::Overflow, 0},
        {"double beyond int64", 1e19, varInt64, Outcome::Overflow, 0},
        {"currency half", currency(25000), varInteger, Outcome::Value, 2},
        {"currency rounds", currency(15001), varInteger, Outcome::Value, 2},
        {"date drops time", Variant::FromDate(may12 + 0.5), varInteger, Outcome::Value, 45058},
        {"text", "123", varInteger, Outcome::Value, 123},
        {"text with blanks", " 42 ", varSmallint, Outcome::Value, 42},
        {"text float rounds", "2.5", varInteger, Outcome::Value, 2},
        {"text exponent", "1e3", varInteger, Outcome::Value, 1000},
        {"text int64 max exact", "9223372036854775807", varInt64, Outcome::Value,
         std::numeric_limits<int64_t>::max()},
        {"text beyond int64", "9223372036854775808", varInt64, Outcome::Overflow, 0},
        {"text not a number", "abc", varInteger, Outcome::TypeCast, 0},
        {"empty text", "", varInteger, Outcome::TypeCast, 0},
        {"array", rtl::VarArrayOf({1}), varInteger, Outcome::TypeCast, 0},
    };
    for (const IntegerCase &c : cases) {
        SCOPED_TRACE(c.name);
        int64_t out = 0;
        // The accessor is chosen by the target so that its own range check is the one tested. The
        // results are widened to int64_t, and the lambda names that return type because its three
        // returns differ in type.
        const Outcome outcome = convert<int64_t>(
            [&]() -> int64_t {
                switch (c.target) {
                case varSmallint:
                    return c.value.AsSmallint();
                case varInteger:
                    return c.value.AsInteger();
                default:
                    return c.value.AsInt64();
                }
            },
            out);
        EXPECT_EQ(outcome, c.outcome);
        // After a failure out still holds its initial 0, which says nothing about the conversion.
        if (c.outcome == Outcome::Value) {
            EXPECT_EQ(out, c.expected);
        }
    }
}

struct DoubleCase
{
    const char *name;
    Variant value;
    Outcome outcome;
    double expected;
};

TEST_F(VariantTest, DoubleConversions)
{
    // The settings in force here use a decimal point, so 1,5 is refused as text. 1e400 is a
    // well-formed number above the double limit of about 1.8e308, hence an overflow, while 12a is
    // no number at all and gives a cast error. True is -1 here too.
    const DoubleCase cases[] = {
        {"empty", Variant(), Outcome::Value, 0},
        {"null", Variant::Null(), Outcome::TypeCast, 0},
        {"true", true, Outcome::Value, -1},
        {"smallint", int16_t(-7), Outcome::Value, -7},
        {"int64", int64_t(1) << 40, Outcome::Value, 1099511627776.0},
        {"currency", currency(12345), Outcome::Value, 1.2345},
        {"date", Variant::FromDate(may12 + 0.25), Outcome::Value, 45058.25},
        {"text", "12.5", Outcome::Value, 12.5},
        {"text negative exponent", "-1.5E2", Outcome::Value, -150},
        {"text with comma in a point locale", "1,5", Outcome::TypeCast, 0},
        {"text beyond double", "1e400", Outcome::Overflow, 0},
        {"text not a number", "12a", Outcome::TypeCast, 0},
        {"array", rtl::VarArrayCreate(0, 1), Outcome::TypeCast, 0},
    };
    for (const DoubleCase &c : cases) {
        SCOPED_TRACE(c.name);
        double out = 0;
        EXPECT_EQ(convert<double>([&] { return c.value.AsDouble(); }, out), c.outcome);
        if (c.outcome == Outcome::Value) {
            // Allows a difference of a few units in the last place, since values such as 1.2345
            // have no exact binary form.
            EXPECT_DOUBLE_EQ(out, c.expected);
        }
    }
}

TEST_F(VariantTest, NullAndOverflowMessagesNameBothTypes)
{
    // The wording is compared in full, with the source type before the target. FAIL leaves the
    // whole test, so a missing exception here also skips the blocks below.
    try {
        Variant::Null().AsDouble();
        FAIL() << "no exception";
    } catch (const EVariantTypeCastError &e) {
        EXPECT_EQ(e.Message, "Could not convert variant of type (Null) into type (Double)");
    }
    // The names in the messages are not those of the C++ types: text is reported as UnicodeString
    // and the target of AsDateTime as Date.
    try {
        Variant("x").AsDateTime();
        FAIL() << "no exception";
    } catch (const EVariantTypeCastError &e) {
        EXPECT_EQ(e.Message, "Could not convert variant of type (UnicodeString) into type (Date)");
    }
    // 70000 is above the smallint limit of 32767.
    try {
        Variant(int32_t(70000)).AsSmallint();
        FAIL() << "no exception";
    } catch (const EVariantOverflowError &e) {
        EXPECT_EQ(e.Message, "Overflow while converting variant of type (Integer) into type (Smallint)");
    }
}

TEST_F(VariantTest, ExtendedKeepsTheTextsPrecision)
{
    EXPECT_EQ(Variant("0.1").AsExtended(), rtl::StrToFloat("0.1"));
    // 0.1 has no exact binary form, so parsing it in the wider type gives a closer value than
    // widening the double. The two differ only where Extended is more precise than double.
    EXPECT_NE(Variant("0.1").AsExtended(), Extended(0.1));
    // This is 2^53 + 1, the first positive integer a double cannot hold, so a step through double
    // would lose the last unit.
    EXPECT_EQ(Variant(int64_t(9007199254740993)).AsExtended(), Extended(9007199254740993LL));
}

struct StringCase
{
    const char *name;
    Variant value;
    Outcome outcome;
    QString expected;
};

TEST_F(VariantTest, StringConversions)
{
    // The date row takes its expected text from DateTimeToStr, so it follows the current settings
    // instead of fixing a format. The smallest int64 is a case of its own because its magnitude
    // does not fit in the same type.
    const StringCase cases[] = {
        {"empty", Variant(), Outcome::Value, ""},
        {"null", Variant::Null(), Outcome::TypeCast, ""},
        {"smallint", int16_t(-5), Outcome::Value, "-5"},
        {"int64", std::numeric_limits<int64_t>::min(), Outcome::Value, "-9223372036854775808"},
        {"double", 1.5, Outcome::Value, "1.5"},
        {"currency", currency(12345), Outcome::Value, "1.2345"},
        {"true", true, Outcome::Value, "True"},
        {"false", false, Outcome::Value, "False"},
        {"date", Variant::FromDate(may12 + 0.5), Outcome::Value, rtl::DateTimeToStr(may12 + 0.5)},
        {"text", "ñandú", Outcome::Value, QStringLiteral("ñandú")},
        {"array", rtl::VarArrayOf({"a"}), Outcome::TypeCast, ""},
    };
    for (const StringCase &c : cases) {
        SCOPED_TRACE(c.name);
        QString out;
        EXPECT_EQ(convert<QString>([&] { return c.value.AsString(); }, out), c.outcome);
        if (c.outcome == Outcome::Value) {
            EXPECT_EQ(out, c.expected);
        }
    }
    // VarToStr is the lenient way to text: Null gives an empty string, where AsString raises.
    EXPECT_EQ(rtl::VarToStr(Variant::Null()), "");
    EXPECT_EQ(rtl::VarToStr(Variant()), "");
    EXPECT_EQ(rtl::VarToStr(int32_t(7)), "7");
}

struct BooleanCase
{
    const char *name;
    Variant value;
    Outcome outcome;
    bool expected;
};

TEST_F(VariantTest, BooleanConversions)
{
    // Text may be true or false in any case, or else a number that is tested against zero. That
    // makes 0.5 true, while yes is a cast error. Numbers are not rounded first, so 0.1 is true
    // although it would round to 0.
    const BooleanCase cases[] = {
        {"empty", Variant(), Outcome::Value, false},
        {"null", Variant::Null(), Outcome::TypeCast, false},
        {"text true", "true", Outcome::Value, true},
        {"text FALSE", "FALSE", Outcome::Value, false},
        {"text one", "1", Outcome::Value, true},
        {"text zero", "0", Outcome::Value, false},
        {"text fraction", "0.5", Outcome::Value, true},
        {"text yes", "yes", Outcome::TypeCast, false},
        {"zero double", 0.0, Outcome::Value, false},
        {"small double", 0.1, Outcome::Value, true},
        {"negative integer", int32_t(-3), Outcome::Value, true},
        {"zero currency", currency(0), Outcome::Value, false},
    };
    for (const BooleanCase &c : cases) {
        SCOPED_TRACE(c.name);
        bool out = false;
        EXPECT_EQ(convert<bool>([&] { return c.value.AsBoolean(); }, out), c.outcome);
        if (c.outcome == Outcome::Value) {
            EXPECT_EQ(out, c.expected);
        }
    }
}

// One row of the currency table, with the expected amount in ten-thousandths.
struct CurrencyCase
{
    const char *name;
    Variant value;
    Outcome outcome;
    int64_t scaled;
};

TEST_F(VariantTest, CurrencyConversions)
{
    // Scaling multiplies by 10000 and sends exact halves to the even neighbour: 0.03125 gives
    // 312.5 and so 312, while 0.09375 gives 937.5 and so 938. The double nearest to 0.00005 lies
    // slightly above it, so in extended precision the product is just over 0.5 and becomes 1. In
    // double it would round to exactly 0.5 and end as 0.
    const CurrencyCase cases[] = {
        {"empty", Variant(), Outcome::Value, 0},
        {"null", Variant::Null(), Outcome::TypeCast, 0},
        {"true", true, Outcome::Value, -10000},
        {"double", 1.5, Outcome::Value, 15000},
        {"double scaled in extended precision", 0.00005, Outcome::Value, 1},
        {"half a ten-thousandth down to even", 0.03125, Outcome::Value, 312},
        {"half a ten-thousandth up to even", 0.09375, Outcome::Value, 938},
        {"text", "12.3456", Outcome::Value, 123456},
        {"int64 beyond the range", std::numeric_limits<int64_t>::max(), Outcome::Overflow, 0},
        {"text not a number", "1.2.3", Outcome::TypeCast, 0},
    };
    for (const CurrencyCase &c : cases) {
        SCOPED_TRACE(c.name);
        rtl::Currency out;
        EXPECT_EQ(convert<rtl::Currency>([&] { return c.value.AsCurrency(); }, out), c.outcome);
        if (c.outcome == Outcome::Value) {
            EXPECT_EQ(out.scaled, c.scaled);
        }
    }
}

struct DateCase
{
    const char *name;
    Variant value;
    Outcome outcome;
    TDateTime expected;
};

TEST_F(VariantTest, DateConversions)
{
    // Numbers are taken as day counts, with the fraction as the time. Texts are read day first, so
    // 12/05/2023 is 12 May. A well-formed text for a day that does not exist, such as 31/02/2023,
    // is a cast error and does not roll over into March.
    const DateCase cases[] = {
        {"empty", Variant(), Outcome::Value, 0},
        {"null", Variant::Null(), Outcome::TypeCast, 0},
        {"double", 45058.75, Outcome::Value, 45058.75},
        {"integer", int32_t(45058), Outcome::Value, may12},
        {"text date", "12/05/2023", Outcome::Value, may12},
        {"text impossible date", "31/02/2023", Outcome::TypeCast, 0},
        {"text not a date", "mañana", Outcome::TypeCast, 0},
    };
    for (const DateCase &c : cases) {
        SCOPED_TRACE(c.name);
        TDateTime out = 0;
        EXPECT_EQ(convert<TDateTime>([&] { return c.value.AsDateTime(); }, out), c.outcome);
        if (c.outcome == Outcome::Value) {
            EXPECT_DOUBLE_EQ(out, c.expected);
        }
    }
    // A date keeps its own type although its value is a plain number of days.
    EXPECT_EQ(Variant::FromDate(may12).Type(), varDate);
}

TEST_F(VariantTest, TextsFollowTheProcessDecimalSeparator)
{
    useCommaLocale();
    EXPECT_DOUBLE_EQ(Variant("1,5").AsDouble(), 1.5);
    // The point is no longer accepted as a decimal sign, and it is not skipped as a thousands
    // separator either.
    EXPECT_THROW(Variant("1.5").AsDouble(), EVariantTypeCastError);
    EXPECT_EQ(Variant(1.5).AsString(), "1,5");
    EXPECT_EQ(Variant(currency(25000)).AsString(), "2,5");
    // 2,5 is read as 2.5 and then goes to the even neighbour, 2.
    EXPECT_EQ(Variant("2,5").AsInteger(), 2);
    // The smallest currency step, one ten-thousandth.
    EXPECT_EQ(Variant("0,0001").AsCurrency().scaled, 1);
}

// One pair to compare. vrNotEqual marks pairs that differ without either being the smaller.
struct CompareCase
{
    const char *name;
    Variant a;
    Variant b;
    TVariantRelationship expected;
};

TEST_F(VariantTest, CompareValue)
{
    // In double, 2^53 + 1 rounds back to 2^53, so the row using both passes only if two integers
    // are compared as integers.
    const int64_t big = int64_t(1) << 53;
    // Empty differs from 0 and from empty text here, although it converts to both. Text beside a
    // number is compared as a number, so 10 is above 9, while two texts go by character code,
    // which puts B (66) before a (97). Text beside a date is read as a date. A currency of 0.1
    // equals the double 0.1 even though that double is not exact.
    const CompareCase cases[] = {
        {"empty empty", Variant(), Variant(), vrEqual},
        {"null null", Variant::Null(), Variant::Null(), vrEqual},
        {"empty null", Variant(), Variant::Null(), vrNotEqual},
        {"null number", Variant::Null(), int32_t(0), vrNotEqual},
        {"number null", int32_t(0), Variant::Null(), vrNotEqual},
        {"empty number", Variant(), int32_t(0), vrNotEqual},
        {"empty text", Variant(), "", vrNotEqual},
        {"integers", int32_t(1), int32_t(2), vrLessThan},
        {"double integer", 2.5, int16_t(2), vrGreaterThan},
        {"smallint double equal", int16_t(5), 5.0, vrEqual},
        {"int64 beyond double precision", big + 1, big, vrGreaterThan},
        {"texts", "abc", "abd", vrLessThan},
        {"texts by case", "B", "a", vrLessThan},
        {"text with number", "10", int32_t(9), vrGreaterThan},
        {"currency with double", currency(1000), 0.1, vrEqual},
        {"currencies", currency(1), currency(2), vrLessThan},
        {"date with text", Variant::FromDate(may12), "12/05/2023", vrEqual},
        {"date with double", Variant::FromDate(may12), 45058.5, vrLessThan},
        {"true is minus one", true, int32_t(-1), vrEqual},
    };
    for (const CompareCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rtl::VarCompareValue(c.a, c.b), c.expected);
    }
    // Text that is no number raises when compared with one; it does not come back as vrNotEqual.
    EXPECT_THROW(rtl::VarCompareValue("abc", int32_t(1)), EVariantTypeCastError);
    // Arrays have no comparison, not even with identical contents, which is why expectSame walks
    // them itself.
    EXPECT_THROW(rtl::VarCompareValue(rtl::VarArrayOf({1}), rtl::VarArrayOf({1})), EVariantError);
}

TEST_F(VariantTest, NullIsNeitherEqualNorOrdered)
{
    const Variant null = Variant::Null();
    const Variant one = int32_t(1);
    // Against a value, Null answers true only to the not-equal operator. A false less-than
    // therefore does not imply greater-or-equal, and code that negates a comparison must allow for
    // Null.
    EXPECT_FALSE(null == one);
    EXPECT_TRUE(null != one);
    EXPECT_FALSE(null < one);
    EXPECT_FALSE(null <= one);
    EXPECT_FALSE(null > one);
    EXPECT_FALSE(null >= one);
    EXPECT_FALSE(one < null);
    EXPECT_TRUE(null == Variant::Null());
    // Two Nulls are equal, so less-or-equal holds for them as well.
    EXPECT_TRUE(null <= Variant::Null());

    EXPECT_TRUE(Variant(int32_t(5)) <= 5.0);
    EXPECT_TRUE(Variant(int32_t(5)) >= int16_t(4));
    EXPECT_TRUE(Variant("a") < "b");
    EXPECT_TRUE(Variant(2.0) == int32_t(2));
}

TEST_F(VariantTest, ArrayBounds)
{
    // Both bounds are inclusive, so this makes three elements, which start out empty.
    Variant array = rtl::VarArrayCreate(1, 3);
    ASSERT_TRUE(rtl::VarIsArray(array));
    EXPECT_EQ(rtl::VarType(array), varArray);
    EXPECT_EQ(rtl::VarArrayLowBound(array), 1);
    EXPECT_EQ(rtl::VarArrayHighBound(array), 3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_TRUE(rtl::VarIsEmpty(array[i]));
    EXPECT_THROW(array[0], EVariantBadIndexError);
    EXPECT_THROW(array[4], EVariantBadIndexError);
    const Variant &constArray = array;
    // Subtracting the low bound 1 from this index would overflow an int, so the bounds check must
    // not rest on that subtraction.
    EXPECT_THROW(constArray[std::numeric_limits<int>::min()], EVariantBadIndexError);

    // Indexing a non-const array gives a reference to the element itself, so the assignment is
    // visible through constArray, which is the same object.
    array[2] = "dos";
    EXPECT_EQ(constArray[2].AsString(), "dos");

    // A high bound one below the low bound is the valid form of an array without elements. A
    // larger gap, such as 5 to 3, raises.
    const Variant none = rtl::VarArrayCreate(5, 4);
    EXPECT_EQ(rtl::VarArrayLowBound(none), 5);
    EXPECT_EQ(rtl::VarArrayHighBound(none), 4);
    EXPECT_THROW(none[5], EVariantBadIndexError);
    EXPECT_THROW(rtl::VarArrayCreate(5, 3), EVariantError);

    constexpr int maxInt = std::numeric_limits<int>::max();
    // One element at the largest index. High bound plus one does not fit in an int here, so the
    // size has to be worked out without that sum.
    const Variant atTheTop = rtl::VarArrayCreate(maxInt, maxInt);
    EXPECT_EQ(rtl::VarArrayHighBound(atTheTop), maxInt);

    // Indexing something that is no array is a type error, not a bad index, even for index 0.
    EXPECT_THROW(Variant(int32_t(1))[0], EVariantTypeCastError);
    EXPECT_THROW(rtl::VarArrayLowBound(Variant("x")), EVariantTypeCastError);
    EXPECT_FALSE(rtl::VarIsArray(Variant()));
}

TEST_F(VariantTest, NestedArraysAreValuesNotShared)
{
    Variant request = rtl::VarArrayOf({"Procesar", int32_t(17), rtl::VarArrayOf({"a", 2.5})});
    EXPECT_EQ(rtl::VarArrayLowBound(request), 0);
    EXPECT_EQ(rtl::VarArrayHighBound(request), 2);
    EXPECT_EQ(request[2][0].AsString(), "a");
    EXPECT_DOUBLE_EQ(request[2][1].AsDouble(), 2.5);

    // A copy takes the inner arrays along. Writing two levels down in it must leave the original's
    // inner array alone, just as replacing a top-level element does.
    Variant copy = request;
    copy[2][0] = "changed";
    copy[1] = Variant::Null();
    EXPECT_EQ(request[2][0].AsString(), "a");
    EXPECT_EQ(request[1].AsInteger(), 17);
}

TEST_F(VariantTest, TypeTests)
{
    EXPECT_TRUE(rtl::VarIsEmpty(Variant()));
    EXPECT_FALSE(rtl::VarIsNull(Variant()));
    EXPECT_TRUE(rtl::VarIsNull(Variant::Null()));
    EXPECT_FALSE(rtl::VarIsEmpty(Variant::Null()));
    EXPECT_EQ(rtl::VarType(int16_t(1)), varSmallint);
    EXPECT_EQ(rtl::VarType(int32_t(1)), varInteger);
    EXPECT_EQ(rtl::VarType(int64_t(1)), varInt64);
    EXPECT_EQ(rtl::VarType(1.0), varDouble);
    EXPECT_EQ(rtl::VarType(currency(1)), varCurrency);
    EXPECT_EQ(rtl::VarType(true), varBoolean);
    // Overload rules prefer turning a pointer into bool over building a class such as QString, so
    // a literal has to be taken as text explicitly or it would be stored as a boolean.
    EXPECT_EQ(rtl::VarType("x"), varString);
    EXPECT_EQ(rtl::VarType(QStringLiteral("x")), varString);
}

// Same type and value, arrays with the same bounds, element by element.
void expectSame(const Variant &a, const Variant &b)
{
    // Types are checked first because VarCompareValue also calls values of different types equal,
    // such as a smallint 5 and a double 5.0. A failed assertion leaves only the current level of
    // the recursion.
    ASSERT_EQ(a.Type(), b.Type());
    // Arrays are handled apart since VarCompareValue raises for them. For an array without
    // elements the high bound is below the low one and the loop does not run.
    if (rtl::VarIsArray(a)) {
        ASSERT_EQ(rtl::VarArrayLowBound(a), rtl::VarArrayLowBound(b));
        ASSERT_EQ(rtl::VarArrayHighBound(a), rtl::VarArrayHighBound(b));
        for (int i = rtl::VarArrayLowBound(a); i <= rtl::VarArrayHighBound(a); ++i)
            expectSame(a[i], b[i]);
        return;
    }
    // VarToStr is used for the message because AsString would raise for Null.
    EXPECT_EQ(rtl::VarCompareValue(a, b), vrEqual) << rtl::VarToStr(a).toStdString();
}

TEST_F(VariantTest, QVariantRoundTripKeepsEveryType)
{
    const TDateTime withMilliseconds = rtl::EncodeDateTime(2023, 5, 12, 13, 45, 30, 250);
    // Covers the limits of the integer types, a negative currency, a date with milliseconds and
    // one at midnight, empty text, and arrays with no elements or with a low bound other than 0.
    // These are the cases where a detour through QVariant could lose the type, the precision or
    // the bounds.
    const Variant values[] = {
        Variant(),
        Variant::Null(),
        int16_t(-32768),
        std::numeric_limits<int32_t>::max(),
        std::numeric_limits<int64_t>::min(),
        0.1,
        currency(-123456789),
        Variant::FromDate(withMilliseconds),
        Variant::FromDate(may12),
        true,
        false,
        "texto ñ",
        "",
        rtl::VarArrayOf({}),
        rtl::VarArrayOf({int32_t(1), "dos", Variant::Null(), Variant()}),
        rtl::VarArrayCreate(-2, 1),
    };
    for (const Variant &value : values) {
        SCOPED_TRACE(rtl::VarType(value));
        expectSame(Variant::fromQVariant(value.toQVariant()), value);
    }

    // Mixes bounds at three levels: 1 to 3 outside, 0 to 1 within, and 7 to 7 innermost.
    Variant nested = rtl::VarArrayCreate(1, 3);
    nested[1] = Variant::FromDate(withMilliseconds);
    nested[2] = rtl::VarArrayOf({currency(5), rtl::VarArrayCreate(7, 7)});
    nested[3] = Variant::Null();
    // The indexing writes through to the innermost array, so this sets its only element, at index
    // 7.
    nested[2][1][7] = int16_t(3);
    expectSame(Variant::fromQVariant(nested.toQVariant()), nested);
}

TEST_F(VariantTest, QVariantShapes)
{
    // Empty becomes an invalid QVariant, while Null becomes a valid one that is null. The two must
    // stay apart for the round trip to tell them from each other.
    EXPECT_FALSE(Variant().toQVariant().isValid());
    EXPECT_TRUE(Variant::Null().toQVariant().isValid());
    EXPECT_TRUE(Variant::Null().toQVariant().isNull());
    // An array that starts at 0 is a plain list. Another low bound needs the map form, where low
    // holds the bound and items the elements.
    EXPECT_EQ(rtl::VarArrayOf({1}).toQVariant().metaType().id(), QMetaType::QVariantList);
    const QVariant bounded = rtl::VarArrayCreate(1, 2).toQVariant();
    ASSERT_EQ(bounded.metaType().id(), QMetaType::QVariantMap);
    EXPECT_EQ(bounded.toMap().value("low").toInt(), 1);
    EXPECT_EQ(bounded.toMap().value("items").toList().size(), 2);
    EXPECT_EQ(Variant::FromDate(may12).toQVariant().toDateTime(), QDateTime(QDate(2023, 5, 12), QTime(0, 0)));
}

TEST_F(VariantTest, FromQVariantOfDriverValues)
{
    // A typed QVariant without a value becomes Null whatever its type.
    EXPECT_TRUE(rtl::VarIsNull(Variant::fromQVariant(QVariant(QMetaType::fromType<int>()))));
    EXPECT_TRUE(rtl::VarIsNull(Variant::fromQVariant(QVariant(QMetaType::fromType<QString>()))));
    // A QVariant built from a null QString does hold a value, so it stays text and does not become
    // Null.
    EXPECT_EQ(rtl::VarType(Variant::fromQVariant(QVariant(QString()))), varString);

    // A QDate carries no time, so the result is a whole number of days.
    const Variant date = Variant::fromQVariant(QVariant(QDate(2023, 5, 12)));
    EXPECT_EQ(rtl::VarType(date), varDate);
    EXPECT_DOUBLE_EQ(date.AsDateTime(), may12);

    // 4000000000 is above the int32 limit of 2147483647, so an unsigned value needs the 64-bit
    // type to keep its sign.
    const Variant unsignedValue = Variant::fromQVariant(QVariant(4000000000u));
    EXPECT_EQ(rtl::VarType(unsignedValue), varInt64);
    EXPECT_EQ(unsignedValue.AsInt64(), 4000000000);
    EXPECT_EQ(rtl::VarType(Variant::fromQVariant(QVariant(1.5f))), varDouble);
    // The largest unsigned 64-bit value is about twice the int64 limit. It raises instead of
    // wrapping to a negative number.
    EXPECT_THROW(Variant::fromQVariant(QVariant(std::numeric_limits<qulonglong>::max())),
                 EVariantOverflowError);
    EXPECT_THROW(Variant::fromQVariant(QVariant(QPoint(1, 2))), EVariantTypeCastError);
    // A map stands only for an array with bounds, so one without the expected entries is refused
    // like a type that has no counterpart.
    EXPECT_THROW(Variant::fromQVariant(QVariantMap{{"other", 1}}), EVariantTypeCastError);
}

} // namespace
