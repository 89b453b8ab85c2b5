/*
 * Tests the rtl number conversions: integers and floating point to and from text, pattern
 * formatting and the scaled Currency type. Tables pair inputs with exact results; tables of bad
 * texts check that the Try forms return false and keep their output while the plain forms throw. A
 * literal with the L suffix is read as an extended value and one without it as a double first, and
 * several expected results depend on that difference. Tests that pass no settings use the
 * process-wide ones and expect "." for decimals and "," for thousands, so whoever changes those
 * has to restore them.
 */
#include "platform/rtl/exception.h"
#include "platform/rtl/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rtl;

// Has to stay in the global namespace, where GoogleTest's argument-dependent lookup for QString
// finds it.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

constexpr Extended Inf = std::numeric_limits<Extended>::infinity();
constexpr Extended NaN = std::numeric_limits<Extended>::quiet_NaN();

// Switches the process-wide settings to a comma locale and puts the old ones back.
class CommaLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The copy has to be taken first, because FormatSettings() refers to the shared object
        // that the next two lines change.
        m_saved = FormatSettings();
        FormatSettings().DecimalSeparator = u',';
        FormatSettings().ThousandSeparator = u'.';
    }
    // GoogleTest also runs this after a failed assertion in the test body, so the comma settings
    // do not leak into later tests.
    void TearDown() override { FormatSettings() = m_saved; }

private:
    TFormatSettings m_saved;
};

// The value is 64 bits wide so that the 32-bit and 64-bit tests can share the type.
struct IntCase
{
    const char *text;
    int64_t value;
};

TEST(Numbers, StrToIntReadsSignsBlanksAndHex)
{
    // Hexadecimal may fill all 32 bits, so "$FFFFFFFF" wraps to -1 and "$80000000" to the smallest
    // value. A sign may still precede it: "-$10" is -16.
    const IntCase cases[] = {
        {"0", 0},
        {"42", 42},
        {"-42", -42},
        {"+7", 7},
        {"   12", 12},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483648LL},
        {"$FF", 255},
        {"$ff", 255},
        {"0x1A", 26},
        {"0X1a", 26},
        {"-$10", -16},
        {"$FFFFFFFF", -1},
        {"$80000000", -2147483648LL},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
        int32_t out = 0;
        EXPECT_TRUE(TryStrToInt(c.text, out)) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }
}

TEST(Numbers, StrToIntRejectsBadAndOutOfRangeTexts)
{
    // Blanks may lead but not follow, nor stand between sign and digits. Decimal texts fail one
    // step past either limit, and hexadecimal fails once it needs a 33rd bit. Digits of other
    // scripts are refused.
    const char *bad[] = {"",
                         "   ",
                         "12 ",
                         "1.5",
                         "abc",
                         "1,000",
                         "- 5",
                         "--5",
                         "$",
                         "0x",
                         "$G1",
                         "2147483648",
                         "-2147483649",
                         "$100000000",
                         "1e3",
                         "12a",
                         "\xd9\xa1\xd9\xa2" /* Arabic-Indic digits */};
    for (const char *text : bad) {
        int32_t out = 99;
        EXPECT_FALSE(TryStrToInt(QString::fromUtf8(text), out)) << text;
        EXPECT_EQ(out, 99) << "failed conversion must leave the output alone: " << text;
        EXPECT_EQ(StrToIntDef(QString::fromUtf8(text), -7), -7) << text;
        EXPECT_THROW(StrToInt(QString::fromUtf8(text)), EConvertError) << text;
    }
}

TEST(Numbers, StrToIntMessageQuotesTheText)
{
    try {
        StrToInt(QStringLiteral("12x"));
        FAIL() << "no exception";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message, QStringLiteral("'12x' is not a valid integer value"));
    }
    // Twenty digits overflow 64 bits; overflow gives the same message as a malformed text.
    try {
        StrToInt64(QStringLiteral("99999999999999999999"));
        FAIL() << "no exception";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message, QStringLiteral("'99999999999999999999' is not a valid integer value"));
    }
}

TEST(Numbers, StrToInt64CoversTheWholeRange)
{
    // Wrapping depends on the width of the target: "$FFFFFFFF" is -1 for StrToInt but 4294967295
    // here, where it takes sixteen F digits to reach -1.
    const IntCase cases[] = {
        {"3000000000", 3000000000LL},
        {"9223372036854775807", std::numeric_limits<int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<int64_t>::min()},
        {"$FFFFFFFFFFFFFFFF", -1},
        {"$FFFFFFFF", 4294967295LL},
        {"  -0x10", -16},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StrToInt64(c.text), c.value) << c.text;
        int64_t out = 0;
        EXPECT_TRUE(TryStrToInt64(c.text, out)) << c.text;
        EXPECT_EQ(out, c.value) << c.text;
    }
    int64_t out = 0;
    EXPECT_FALSE(TryStrToInt64("9223372036854775808", out));
    EXPECT_FALSE(TryStrToInt64("-9223372036854775809", out));
    EXPECT_FALSE(TryStrToInt64("$10000000000000000", out));
    EXPECT_EQ(StrToIntDef("3000000000", 5), 5) << "beyond 32 bits";
}

TEST(Numbers, IntToStr)
{
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-5), "-5");
    // The smallest value has no positive counterpart in 64 bits, so code that negates before
    // writing digits would overflow here.
    EXPECT_EQ(IntToStr(std::numeric_limits<int64_t>::min()), "-9223372036854775808");
}

// Extended holds both kinds of literal unchanged: a double widens exactly and an L literal keeps
// its extra digits.
struct FloatTextCase
{
    Extended value;
    const char *text;
};

TEST(Numbers, FloatToStrGeneralForm)
{
    // Rounding to 15 digits comes before the choice of form: 999999999999999 stays plain, while
    // 999999999999999.9L rounds up and becomes 1E15. At the small end 0.0001 is still plain and
    // 0.00001 is 1E-5. Negative zero loses its sign.
    const FloatTextCase cases[] = {
        {0.1, "0.1"},
        {0.3, "0.3"},
        {1.0L / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {100, "100"},
        {-2.5, "-2.5"},
        {0, "0"},
        {-0.0, "0"},
        {999999999999999, "999999999999999"},
        {999999999999999.9L, "1E15"},
        {1e15, "1E15"},
        {-1e15, "-1E15"},
        {123456789012345678.0L, "1.23456789012346E17"},
        {1.5e300, "1.5E300"},
        {0.0001, "0.0001"},
        {1e-5, "1E-5"},
        {-1.5e-5, "-1.5E-5"},
        {1234.5678, "1234.5678"},
        {0.00012345L, "0.00012345"},
        {1234567890123456.0L, "1.23456789012346E15"},
        {100.0L / 3, "33.3333333333333"},
        {0.9999999999999999L, "1"},
        {NaN, "NAN"},
        {Inf, "INF"},
        {-Inf, "-INF"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FloatToStr(c.value), c.text) << c.text;
}

TEST(Numbers, FloatToStrReadsBack)
{
    const Extended values[] = {0.1, 1.0L / 3, -1234.5678, 1e15, 1.5e-7, 123456789012345.0};
    for (const Extended v : values) {
        const QString text = FloatToStr(v);
        // Texts are compared because 15 digits cannot carry a whole extended value: 1.0L / 3 reads
        // back as 0.333333333333333, a different number with the same text.
        EXPECT_EQ(FloatToStr(StrToFloat(text)), text);
    }
}

struct ParseCase
{
    const char *text;
    Extended value;
};

TEST(Numbers, StrToFloatAcceptsThePlatformsForms)
{
    // Fractions such as 0.01L need the suffix, since the nearest double differs from the extended
    // value that is read. "1e-5000" is too small even for extended and gives 0.
    const ParseCase cases[] = {
        {"1.5", 1.5L},   {" -2.25 ", -2.25L}, {"+3", 3},          {"1e3", 1000}, {"1E-2", 0.01L},
        {"2.5E+2", 250}, {".5", 0.5L},        {"5.", 5},          {"007", 7},    {"1e-5000", 0},
        {"+.5", 0.5L},   {"-.5e1", -5},       {"0.1e-2", 0.001L},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StrToFloat(c.text), c.value) << c.text;
        Extended out = 0;
        EXPECT_TRUE(TryStrToFloat(c.text, out)) << c.text;
    }
}

TEST(Numbers, StrToFloatRejectsBadTexts)
{
    // Digits may be missing on one side of the point but not on both, and an exponent needs at
    // least one digit. Overflow fails, unlike the underflow accepted above.
    const char *bad[] = {"",    "  ",  "1,5", "1,000.5", "1e",     "1e+",     "e5",   ".",    "1.2.3",
                         "abc", "--1", "1 2", "- 1",     "1e5000", "-1e5000", "1.5x", "NANA", "0x10",
                         "$10", "١",   "NAN", " nan ",   "INF",    "-Inf",    "+inf"};
    for (const char *text : bad) {
        Extended out = 42;
        EXPECT_FALSE(TryStrToFloat(QString::fromUtf8(text), out)) << text;
        EXPECT_EQ(out, 42) << text;
        EXPECT_THROW(StrToFloat(QString::fromUtf8(text)), EConvertError) << text;
    }
    try {
        StrToFloat(QStringLiteral("1,5"));
        FAIL() << "no exception";
    } catch (const EConvertError &e) {
        EXPECT_EQ(e.Message, QStringLiteral("'1,5' is not a valid floating point value"));
    }
}

TEST(Numbers, StrToFloatDoubleChecksTheDoubleRange)
{
    // The type of the output picks the overload and with it the range: 1e400 is beyond a double,
    // which ends near 1.8E308, yet fits an Extended.
    double d = 0;
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("0.1"), d));
    EXPECT_EQ(d, 0.1) << "read straight into a double, correctly rounded";
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("1e400"), d));
    EXPECT_FALSE(TryStrToFloat(QStringLiteral("-1e400"), d));
    Extended x = 0;
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("1e400"), x)) << "inside the extended range";
    EXPECT_TRUE(TryStrToFloat(QStringLiteral("1e-400"), d));
    EXPECT_EQ(d, 0.0) << "underflow reads as zero";
}

struct PatternCase
{
    const char *pattern;
    Extended value;
    const char *expected;
};

TEST(Numbers, FormatFloatPatterns)
{
    // Places left of the point set a minimum, not a limit: "00#" turns 7 into 007 but prints 1234
    // whole. With "#" alone an empty integer part prints nothing, so 0.5 becomes ".5" and 0 an
    // empty text. Rounding comes before grouping and sign: 999.995L carries into "1,000.00", and
    // -0.4 becomes 0 without a minus.
    const PatternCase cases[] = {
        {"", 1234, "1234"},
        {"", 0.5, "0.5"},
        {"0", 1234, "1234"},
        {"0", -1234, "-1234"},
        {"0", 0.5, "1"},
        {"0", -0.5, "-1"},
        {"0", 2.5, "3"},
        {"0", 0, "0"},
        {"0", -0.4, "0"},
        {"00#", 7, "007"},
        {"00#", 42, "042"},
        {"00#", 0, "000"},
        {"00#", 1234, "1234"},
        {"0.00", 1234, "1234.00"},
        {"0.00", -1234, "-1234.00"},
        {"0.00", 0.5, "0.50"},
        {"0.00", 0, "0.00"},
        {"0.00", 0.125, "0.13"},
        {"0.00", -0.125, "-0.13"},
        {"0.00", -0.001, "0.00"},
        {"#0.00", 0.5, "0.50"},
        {"#0.00", 12.345L, "12.35"},
        {"#.##", 1234, "1234"},
        {"#.##", -1234, "-1234"},
        {"#.##", 0.5, ".5"},
        {"#.##", 0, ""},
        {"#.##", 1.236, "1.24"},
        {"0.###", 1.5, "1.5"},
        {"0.###", 2, "2"},
        {"0.###", 1.23456, "1.235"},
        {"0.###", 0, "0"},
        {".00", 12.5, "12.50"},
        {"#,##0", 1234567.891, "1,234,568"},
        {"#,##0", 999, "999"},
        {"#,##0", -1000, "-1,000"},
        {"#,##0", 0, "0"},
        {"#,##0.00", 1234, "1,234.00"},
        {"#,##0.00", -1234, "-1,234.00"},
        {"#,##0.00", 0.5, "0.50"},
        {"#,##0.00", 0, "0.00"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", -1234567.891, "-1,234,567.89"},
        {"#,##0.00", 123456, "123,456.00"},
        {"#,##0.00", 999.995L, "1,000.00"},
        {"#,##0.00", 123456789012345678.0L, "123,456,789,012,345,678.00"},
        {"0.0##", 1.23456L, "1.235"},
        {"00.00", 1.5, "01.50"},
        {"#.00", 0.5, ".50"},
        {"0", 1.5, "2"},
        {"0", -2.5, "-3"},
        {"0,000", 12, "0,012"},
        {"0%", 5, "5%"},
        {"0.00", 123456789.125L, "123456789.13"},
        {"0", 999999999999999999.0L, "999999999999999999"},
        {"#,##0.00", 1e18L, "1E18"}, // 19 integer digits: the general form
        {"0.00", 1e19, "1E19"},
        {"0.00", NaN, "NAN"},
        {"0.00", -Inf, "-INF"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected) << c.pattern << " " << double(c.value);
}

TEST(Numbers, FormatFloatSectionsAndLiterals)
{
    // A negative section prints the magnitude and supplies its own sign, hence "(1,234.00)"; when
    // it is empty, the first section is used with a minus in front. The choice follows rounding,
    // so 0.001 counts as zero under two decimals. A fourth section is ignored.
    const PatternCase cases[] = {
        {"#,##0.00;(#,##0.00)", 1234, "1,234.00"},
        {"#,##0.00;(#,##0.00)", -1234, "(1,234.00)"},
        {"#,##0.00;(#,##0.00)", 0, "0.00"},
        {"#,##0.00;(#,##0.00)", -0.001, "0.00"},
        {"#,##0.00;;Zero", 0, "Zero"},
        {"#,##0.00;;Zero", -1234, "-1,234.00"},
        {"#,##0.00;;Zero", 0.001, "Zero"},
        {"0.00;-0.00;\"nada\"", 0, "nada"},
        {"0;neg", -5, "neg"},
        {"0;(0);zero;more", 0, "zero"},
        {"0;(0);zero;more", -3, "(3)"},
        {";;Zero", 5, "5"},
        {"\"$\"#,##0.00", -5, "-$5.00"},
        {"0.00 'kg'", 1.5, "1.50 kg"},
        {"0' ; '0", 5, "0 ; 5"},
        {"'#'0", 5, "#5"},
        {"0.0 \"unclosed", 2, "2.0 unclosed"},
        {"0.000E+00", 1234, "1.234E+03"},
        {"0.000E+00", -1234, "-1.234E+03"},
        {"0.000E+00", 0.5, "5.000E-01"},
        {"0.000E+00", 0, "0.000E+00"},
        {"0.000E+00", 99995, "1.000E+05"},
        {"#.###E-0", 1234, "1.234E3"},
        {"#.###E-0", 0.5, "5E-1"},
        {"#.###E-0", 0, "0E0"},
        {"0.00e+000", 1e19, "1.00e+019"},
    };
    // In the exponent rows rounding can raise the exponent: 99995 to four digits is 10.000E4,
    // written as 1.000E+05. "E+" writes the sign in both directions, "E-" only when it is
    // negative. The 18-digit limit of fixed patterns does not apply, so 1e19 still follows its
    // pattern.
    for (const auto &c : cases)
        EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected) << c.pattern << " " << double(c.value);
}

// Halves are judged on the 18 significant digits of the extended value, as the platform does:
// an extended 2.675 is a half, a double 2.675 (2.67499999999999982236...) is not.
TEST(Numbers, FormatFloatRoundsHalvesOnTheExtendedDigits)
{
    // 0.49999999999999999L has to print 0: rounding it to 15 digits first would make it 0.5, which
    // then rounds up to 1.
    const PatternCase cases[] = {
        {"0.00", 2.675L, "2.68"},   {"0.00", 2.675, "2.67"}, {"0.00", 1.005L, "1.01"},
        {"0.00", -1.005L, "-1.01"}, {"0.00", 1.005, "1.00"}, {"0", 0.49999999999999999L, "0"},
        {"0.00", 0.995L, "1.00"},   {"0.0", 0.05L, "0.1"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatFloat(c.pattern, c.value), c.expected) << c.pattern << " " << double(c.value);
}

TEST(Numbers, ExplicitSettingsLeaveTheGlobalOnesAlone)
{
    TFormatSettings fs;
    fs.DecimalSeparator = u',';
    fs.ThousandSeparator = u' ';
    EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891, fs), "1 234 567,89");
    EXPECT_EQ(FloatToStr(0.5, fs), "0,5");
    EXPECT_EQ(StrToFloat("0,5", fs), 0.5L);
    // Without an argument the global settings apply, and they must still have the point.
    EXPECT_EQ(FloatToStr(0.5), "0.5");
}

TEST_F(CommaLocale, FormatsAndReadsWithTheLocaleSeparators)
{
    // The default argument is evaluated at every call, so these calls see the separators that
    // SetUp put in place.
    EXPECT_EQ(FormatFloat("#,##0.00", 1234567.891), "1.234.567,89");
    EXPECT_EQ(FormatFloat("0.00", -0.5), "-0,50");
    EXPECT_EQ(FloatToStr(1234.5), "1234,5");
    EXPECT_EQ(FloatToStr(1.5e20), "1,5E20");
    EXPECT_EQ(StrToFloat(" 1,5 "), 1.5L);
    double d = 0;
    EXPECT_TRUE(TryStrToFloat("-0,25", d));
    EXPECT_EQ(d, -0.25);
    // Grouped text that FormatFloat writes is not read back: "1.000,5" is refused because of its
    // thousands separator.
    for (const char *bad : {"1.5", "1.000,5", "1,2,3"})
        EXPECT_THROW(StrToFloat(bad), EConvertError) << bad;
}

TEST(Numbers, CurrencyRoundsToFourDecimalsHalvesToEven)
{
    struct CurrencyCase
    {
        double value;
        int64_t scaled;
    };
    // 0.03125 and 0.09375 are exact in binary, so scaling gives true halves: 312.5 goes down to
    // 312 and 937.5 up to 938, the even neighbour each time. The last two rows come within a
    // thousand units of the 64-bit limits.
    const CurrencyCase cases[] = {
        {1.5, 15000},
        {0.0001, 1},
        {-12.3456, -123456},
        {0.03125, 312},
        {0.09375, 938},
        {-0.03125, -312},
        {-0.09375, -938},
        {0, 0},
        {922337203685477.5, 9223372036854775000},
        {-922337203685477.5, -9223372036854775000},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(Currency::fromDouble(c.value).scaled, c.scaled) << c.value;
        EXPECT_EQ(Currency::fromDouble(c.value).toDouble(), double(c.scaled) / 10000.0);
    }
}

TEST(Numbers, CurrencyOutOfRangeOverflows)
{
    // Doubles of this size are 0.125 apart, so 922337203685477.625 is the first one past the
    // limit: scaled it would be 9223372036854776250, above 9223372036854775807.
    for (const double v : {922337203685477.625, -922337203685477.75, 1e15, -1e300, double(Inf), -double(Inf)})
        EXPECT_THROW(Currency::fromDouble(v), EOverflow) << v;
    // NaN compares false with both limits, so a range check alone does not reliably catch it; it
    // has its own exception type.
    EXPECT_THROW(Currency::fromDouble(double(NaN)), EInvalidOp);
}

} // namespace
