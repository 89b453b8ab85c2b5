/*
 * Pins down the rounding, formatting, text and type-checking helpers of TDtmGnLibre, mostly as
 * tables of inputs with expected results. The helpers are called directly on an object owned by
 * the fixture, without server or database. The one thing shared beyond it is the process-wide
 * FormatSettings, which decides how numbers are written and read. Tests that need a decimal comma
 * use a fixture that changes those settings and restores them afterwards.
 */
#include "library/ugnlibre.h"

#include "platform/rtl/exception.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class Redondeo : public ::testing::Test
{
protected:
    TDtmGnLibre lib;
};

// Runs a test under a locale with a decimal comma and puts the user's settings back.
class RedondeoComa : public Redondeo
{
protected:
    void SetUp() override
    {
        // Both separators are swapped together, so the point never stands for decimals and
        // thousands at once.
        rtl::FormatSettings().DecimalSeparator = u',';
        rtl::FormatSettings().ThousandSeparator = u'.';
    }
    void TearDown() override { rtl::FormatSettings() = anterior; }

    // A copy taken while the fixture is constructed, before SetUp changes the settings; TearDown
    // puts it back even when a test fails.
    const rtl::TFormatSettings anterior = rtl::FormatSettings();
};

// The number is rounded to a multiple of ten to the power of potencia; a negative power means
// decimals.
struct Potencia
{
    double numero;
    int16_t potencia;
    double esperado;
};

TEST_F(Redondeo, RedondearFloatHalvesUpToAPowerOfTen)
{
    // A positive quotient rounds its half up: 12500 / 1000 = 12.5 becomes 13, so 13000. A negative
    // one just loses its fraction: -2.7 gives -2, and -250 to hundreds gives -200. Power 38 is the
    // largest that still fits single precision.
    const Potencia casos[] = {
        {2.5, 0, 3},
        {2.4999, 0, 2},
        {149.99, 2, 100},
        {150, 2, 200},
        {-2.7, 0, -2},
        {-2.5, 0, -2},
        {-0.4, 0, 0},
        {12345, 3, 12000},
        {12500, 3, 13000},
        {0, 2, 0},
        {7.5, 0, 8},
        {1234.5678, 1, 1230},
        {0.5, 0, 1},
        {-0.5, 0, 0},
        {-149.99, 2, -100},
        {-250, 2, -200},
        {123456789.5, 0, 123456790},
        {1e15 + 0.5, 0, 1e15 + 1},
        {-1e15 - 0.5, 0, -1e15},
        {1e300, 0, 1e300},
        {5, 38, 0},
    };
    for (const Potencia &c : casos) {
        SCOPED_TRACE(testing::Message() << c.numero << " 10^" << c.potencia);
        // At 1e15 and beyond neighbouring doubles lie further apart than this tolerance, so those
        // rows demand the exact value.
        EXPECT_NEAR(double(lib.RedondearFloat(c.numero, c.potencia)), c.esperado, 1e-6);
    }
}

// Stored amounts were computed with a single-precision 0.01; the error must come out the same.
TEST_F(Redondeo, RedondearFloatCarriesTheSinglePrecisionPowerError)
{
    // 0.01 in single precision is about 0.0099999997765, so 1.004 becomes 100 times that,
    // 0.99999997765. For 0.1 the error goes the other way: 1.25 divided by a power slightly above
    // 0.1 falls just short of 12.5, so it rounds to 12 and not 13.
    const Potencia casos[] = {
        {1.004, -2, 0.99999997765}, {1.005, -2, 1.0099999774}, {2.5, -2, 2.4999999441},
        {1, -2, 0.99999997765},     {1.25, -1, 1.2000000179},
    };
    for (const Potencia &c : casos) {
        SCOPED_TRACE(testing::Message() << c.numero << " 10^" << c.potencia);
        // Tight enough to tell 0.99999997765 from 1, a difference of about 2e-8.
        EXPECT_NEAR(double(lib.RedondearFloat(c.numero, c.potencia)), c.esperado, 1e-10);
    }
    // The cast comes before the product, so the multiplication runs in extended precision on the
    // single-precision factor, as the exact comparison requires.
    EXPECT_EQ(lib.RedondearFloat(1.004, -2), 100 * static_cast<Extended>(0.01f));
}

TEST_F(Redondeo, RedondearFloatOutsideSinglePrecisionFails)
{
    // The power is built in single precision: 10^39 is too large for it, and 10^-50 becomes zero.
    // Dividing by that zero fails as a zero division for 1 and as an invalid operation for 0.
    EXPECT_THROW(lib.RedondearFloat(1, 39), EOverflow);
    EXPECT_THROW(lib.RedondearFloat(1, -50), EZeroDivide);
    EXPECT_THROW(lib.RedondearFloat(0, -50), EInvalidOp);
}

// One rounding to a multiple of paso; tipo picks nearest, up or down.
struct Paso
{
    double numero;
    int32_t paso;
    TTipoRedondeo tipo;
    double esperado;
};

TEST_F(Redondeo, RedondearValorToAStepInADirection)
{
    // The number is divided by the step, the quotient rounded and multiplied back: 12.5 / 5 = 2.5
    // becomes 3, giving 15, while 12.49 / 5 = 2.498 gives 10. The sign of the quotient decides,
    // not that of the number: 150 / -100 is negative and stays 150, but -150 / -100 = 1.5 becomes
    // 2, giving -200.
    const Paso casos[] = {
        {150, 100, trNormal, 200},
        {149.99, 100, trNormal, 100},
        {101, 100, trPorArriba, 200},
        {100, 100, trPorArriba, 100},
        {199, 100, trPorAbajo, 100},
        {12.5, 5, trNormal, 15},
        {12.49, 5, trNormal, 10},
        {7, 2, trNormal, 8},
        {7, 2, trPorAbajo, 6},
        {6, 2, trPorArriba, 6},
        {0.01, 1000, trPorArriba, 1000},
        {0, 50, trPorArriba, 0},
        {250, 100, trNormal, 300},
        {0.5, 1, trNormal, 1},
        {0.5, 1, trPorAbajo, 0},
        {1e15 + 50, 100, trNormal, 1e15 + 100},
        {1e308, 1, trPorArriba, 1e308},
        {1, INT32_MAX, trPorArriba, 2147483647},
        {-4294967296.0, INT32_MIN, trNormal, -4294967296.0},
        {-0.5, 1, trPorArriba, -0.5},
        {-149.99, 100, trPorAbajo, -149.99},
        // A negative quotient is kept as it is, whatever the direction.
        {-150, 100, trNormal, -150},
        {-150, 100, trPorArriba, -150},
        {-150, 100, trPorAbajo, -150},
        {150, -100, trNormal, 150},
        {-150, -100, trNormal, -200},
        {-149, -100, trPorAbajo, -100},
    };
    for (const Paso &c : casos) {
        SCOPED_TRACE(testing::Message() << c.numero << " step " << c.paso << " kind " << c.tipo);
        EXPECT_DOUBLE_EQ(double(lib.RedondearValor(c.numero, c.paso, c.tipo)), c.esperado);
    }
}

TEST_F(Redondeo, RedondearValorWithoutStepIsAFloatingPointDivisionError)
{
    // A zero step is left to the floating-point division: a nonzero number raises a zero division
    // whatever its sign or direction, 0 / 0 an invalid operation.
    EXPECT_THROW(lib.RedondearValor(150, 0, trNormal), EZeroDivide);
    EXPECT_THROW(lib.RedondearValor(-1, 0, trPorArriba), EZeroDivide);
    EXPECT_THROW(lib.RedondearValor(0, 0, trPorAbajo), EInvalidOp);
}

// The quotient is held as a double: one beyond its range must fail, not come back as an infinity.
TEST_F(Redondeo, RedondearValorQuotientBeyondADoubleOverflows)
{
    // 1e309 fits the extended argument but not a double. The second value is negative, so it would
    // not be rounded at all, and must still fail.
    EXPECT_THROW(lib.RedondearValor(1e308L * 10, 1, trNormal), EOverflow);
    EXPECT_THROW(lib.RedondearValor(-1e4000L, 100, trPorArriba), EOverflow);
}

TEST_F(Redondeo, RedondearVenezLooksAheadAtTheThousandths)
{
    // A positive amount behaves as if rounded to thousandths first and to hundredths after that:
    // 1.2346 becomes 1.235 and then 1.24, while 1.2341 becomes 1.234 and then 1.23. A negative one
    // gets no such carry: -1.2346 stops at -1.23, and -1.2356 reaches -1.24 through its own third
    // decimal.
    const struct
    {
        double numero;
        double esperado;
    } casos[] = {
        {1.234, 1.23},
        {1.235, 1.24},
        {1.2345, 1.23},
        {1.2346, 1.24},
        {1.9949, 2.00},
        {100.1249, 100.13},
        {-1.2346, -1.23},
        {-1.2356, -1.24},
        {1.2349, 1.24},
        {1.2341, 1.23},
        {0.125, 0.13},
        {2.675, 2.68},
        {5, 5},
        {0, 0},
        {12.3456, 12.35},
        {-0.005, -0.01},
        {-2.675, -2.67},
        {0.994, 0.99},
        // Carries into the units, thousandths judged from the double's digits, huge and tiny amounts.
        {0.999, 1.00},
        {9.9951, 10.00},
        {0.0055, 0.01},
        {0.0005, 0},
        {-0.0049, 0},
        {-0.125, -0.13},
        {1e15, 1e15},
        {-1e15, -1e15},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.numero);
        EXPECT_NEAR(double(lib.RedondearVenez(c.numero)), c.esperado, 1e-12);
    }
}

TEST_F(Redondeo, FormatearFloatRoundsByPattern)
{
    // The number is written with the pattern and the text read back, so the pattern decides the
    // decimals. Halves go away from zero: 2.5 gives 3 and -7.25 gives -7.3.
    EXPECT_DOUBLE_EQ(double(lib.FormatearFloat(QStringLiteral("0.00"), 2.3456)), 2.35);
    EXPECT_DOUBLE_EQ(double(lib.FormatearFloat(QStringLiteral("0"), 2.5)), 3);
    EXPECT_DOUBLE_EQ(double(lib.FormatearFloat(QStringLiteral("0.0"), -7.25)), -7.3);
    EXPECT_DOUBLE_EQ(double(lib.FormatearFloat(QStringLiteral("#.###"), 1234.56789)), 1234.568);
}

TEST_F(Redondeo, FormatearFloatFailsWhenTheTextDoesNotReadBack)
{
    // The pattern yields "1,234.50", and the thousands separator is not accepted when the text is
    // converted back; the literal "$" fails for the same reason.
    EXPECT_THROW(lib.FormatearFloat(QStringLiteral("#,##0.00"), 1234.5), EConvertError);
    EXPECT_THROW(lib.FormatearFloat(QStringLiteral("\"$\"0.00"), 12), EConvertError);
}

TEST_F(RedondeoComa, FormatearFloatReadsBackInTheUsersLocale)
{
    // Writing and reading share the same settings, so the intermediate "2,35" converts back
    // without trouble.
    EXPECT_DOUBLE_EQ(double(lib.FormatearFloat(QStringLiteral("0.00"), 2.3456)), 2.35);
}

TEST_F(Redondeo, FormatFloatDefFallsBackToTheDefault)
{
    const QString patron = QStringLiteral("0.00");
    // What can't be converted takes the default 9.99: Null, empty or non-numeric text, and 1e400,
    // which exceeds a double. An unassigned value counts as 0 and true as -1. A result that rounds
    // to zero loses its minus sign, so "-0.001" gives "0.00".
    const struct
    {
        Variant valor;
        const char *esperado;
    } casos[] = {
        {Variant(12.5), "12.50"},
        {Variant("7.125"), "7.13"},
        {Variant(int32_t(3)), "3.00"},
        {Variant(), "0.00"},
        {Variant::Null(), "9.99"},
        {Variant("abc"), "9.99"},
        {Variant(""), "9.99"},
        {Variant(true), "-1.00"},
        {Variant(" 2.5 "), "2.50"},
        {Variant("-0.001"), "0.00"},
        {Variant("1e400"), "9.99"},
        {Variant(rtl::Currency{12345}), "1.23"},
        {Variant::FromDate(45000.5), "45000.50"},
        {Variant(int64_t(1) << 40), "1099511627776.00"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.esperado);
        EXPECT_EQ(lib.FormatFloatDef(patron, c.valor, 9.99), QString::fromLatin1(c.esperado));
    }
}

TEST_F(RedondeoComa, FStFormatearFlotanteWritesAPointForSql)
{
    // The settings ask for a comma, yet the text must carry a point. A third shows the limit of 15
    // significant digits, and 1.5e20 the switch to exponent form without a plus sign.
    const struct
    {
        double numero;
        const char *esperado;
    } casos[] = {{234.5, "234.5"}, {-1234.25, "-1234.25"},         {0.1, "0.1"},       {7, "7"},
                 {0, "0"},         {1.0 / 3, "0.333333333333333"}, {1.5e20, "1.5E20"}, {-0.0001, "-0.0001"}};
    for (const auto &c : casos) {
        EXPECT_EQ(lib.FStFormatearFlotante(c.numero), QString::fromLatin1(c.esperado)) << c.numero;
    }
}

TEST_F(Redondeo, FStFormatearFlotanteWithAPointLocale)
{
    EXPECT_EQ(lib.FStFormatearFlotante(234.5), QStringLiteral("234.5"));
}

// Input and expected text for FormatearNumero; decimales is the number of places the fraction is
// rounded to.
struct Numero
{
    double numero;
    const char *separador;
    int16_t decimales;
    const char *esperado;
};

TEST_F(Redondeo, FormatearNumeroJoinsWholeAndDecimals)
{
    // The fraction is rounded to a whole number and padded with zeros on the left: 2.05 gives "05"
    // and not "5". A fraction of zero is written as a single 0, so 5 with two decimals is "5,0".
    // An empty separator simply joins the parts, turning 7.25 into "725".
    const Numero casos[] = {
        {234.56, ",", 2, "234,56"},
        {2.05, ".", 2, "2.05"},
        {5, ",", 2, "5,0"},
        {7.25, "", 2, "725"},
        {5.25, ".", 1, "5.3"},
        {0.5, ",", 1, "0,5"},
        {12.345, ",", 3, "12,345"},
        {1.001, ".", 3, "1.001"},
        {1234567.89, " ", 2, "1234567 89"},
        {3.14159, "--", 4, "3--1416"},
        {0.07, ",", 2, "0,07"},
        {0, ",", 2, "0,0"},
        {0.25, ".", 1, "0.3"},
        {0.125, ",", 2, "0,13"},
        {5.001, ".", 3, "5.001"},
        {9.5, "", 1, "95"},
        {3.5, ".", 10, "3.5000000000"},
        {12345678901234.5, ",", 1, "12345678901234,5"},
    };
    for (const Numero &c : casos) {
        SCOPED_TRACE(c.esperado);
        EXPECT_EQ(lib.FormatearNumero(c.numero, QString::fromLatin1(c.separador), c.decimales),
                  QString::fromLatin1(c.esperado));
    }
}

// Outside the intended range: negative amounts keep their sign in front, and decimals that round to a
// whole unit carry into the whole part instead of being cut to "10".
TEST_F(Redondeo, FormatearNumeroNegativeAmountsAndCarry)
{
    // With two decimals, 2.999 has a fraction that rounds to 100, which adds one to the whole
    // part. The carried result fills both places, "3.00", unlike the "5,0" of a plain whole
    // number. An amount that rounds to zero drops its sign: -0.001 gives "0,0".
    const Numero casos[] = {
        {-2.05, ".", 2, "-2.05"}, {-0.5, ",", 1, "-0,5"}, {-5, ",", 2, "-5,0"},      {-0.001, ",", 2, "0,0"},
        {2.999, ".", 2, "3.00"},  {9.96, ".", 1, "10.0"}, {-2.999, ".", 2, "-3.00"},
    };
    for (const Numero &c : casos) {
        SCOPED_TRACE(c.esperado);
        EXPECT_EQ(lib.FormatearNumero(c.numero, QString::fromLatin1(c.separador), c.decimales),
                  QString::fromLatin1(c.esperado));
    }
}

// The whole part beyond 64 bits is the platform's invalid truncation; the power of ten is single precision.
TEST_F(Redondeo, FormatearNumeroOutsideItsRangeFails)
{
    // 1e20 lies above the 64-bit limit of about 9.2e18; in the next call 10^39 lies above that of
    // single precision.
    EXPECT_THROW(lib.FormatearNumero(1e20, QStringLiteral(","), 2), EInvalidOp);
    EXPECT_THROW(lib.FormatearNumero(1.5, QStringLiteral(","), 39), EOverflow);
}

TEST_F(Redondeo, FormatearFechaIgnoresTheCaseOfThePattern)
{
    const TDateTime valor = rtl::EncodeDateTime(2023, 3, 7, 14, 5, 9, 0);
    EXPECT_EQ(lib.FormatearFecha(valor, QStringLiteral("DD/MM/YYYY")), QStringLiteral("07/03/2023"));
    EXPECT_EQ(lib.FormatearFecha(valor, QStringLiteral("YYYY-MM-DD HH:NN:SS")),
              QStringLiteral("2023-03-07 14:05:09"));
    // Compares two spellings of one pattern, so mixed capitals are covered too.
    EXPECT_EQ(lib.FormatearFecha(valor, QStringLiteral("Yyyymmdd")),
              lib.FormatearFecha(valor, QStringLiteral("yyyymmdd")));
}

TEST_F(Redondeo, FormatearFechaReadsCapitalTokensAsSmallOnes)
{
    const TDateTime valor = rtl::EncodeDateTime(2023, 3, 7, 14, 5, 9, 0);
    // M means month, except right after the hour, where it gives the minutes. AM/PM switches HH to
    // twelve hours, so 14:05 becomes 02:05. C alone writes date and time in the locale's formats.
    const struct
    {
        const char *patron;
        const char *esperado;
    } casos[] = {
        {"HH:MM", "14:05"}, // minutes right after the hour
        {"HH:NN AM/PM", "02:05 pm"},
        {"D/M/YY", "7/3/23"},
        {"C", "07/03/2023 14:05:09"},
    };
    for (const auto &c : casos) {
        EXPECT_EQ(lib.FormatearFecha(valor, QString::fromLatin1(c.patron)), QString::fromLatin1(c.esperado))
            << c.patron;
    }
}

// The three letters are the side to cut, the fill character and the side to align to.
struct Ajuste
{
    int16_t longitud;
    const char *cadena;
    char16_t truncamiento, relleno, justificacion;
    const char *esperado;
};

TEST_F(Redondeo, CorregirLongitudFitsTextToAWidth)
{
    const Ajuste casos[] = {
        {5, "abc", u'D', u'*', u'D', "**abc"},   {5, "abc", u'D', u'*', u'I', "abc**"},
        {4, "abcdef", u'D', u'*', u'D', "abcd"}, {4, "abcdef", u'I', u'*', u'D', "cdef"},
        {3, "abc", u'x', u'*', u'x', "abc"},     {5, "abc", u'D', u'*', u'd', ""},
        {4, "abcdef", u'd', u'*', u'D', ""},     {4, "abcdef", u'X', u'*', u'D', ""},
        {0, "abc", u'D', u'*', u'D', ""},        {0, "", u'x', u'*', u'x', ""},
        {-1, "abc", u'D', u'*', u'D', ""},       {-1, "abc", u'I', u'*', u'D', ""},
        {3, "", u'D', u'0', u'D', "000"},        {6, "12", u'D', u' ', u'I', "12    "},
    };
    for (const Ajuste &c : casos) {
        SCOPED_TRACE(testing::Message() << c.longitud << " '" << c.cadena << "'");
        EXPECT_EQ(lib.CorregirLongitud(c.longitud, QString::fromLatin1(c.cadena), c.truncamiento, c.relleno,
                                       c.justificacion),
                  QString::fromLatin1(c.esperado));
    }
}

TEST_F(Redondeo, SepararPalabrasSplitsAtBlanksOnly)
{
    // A tab or line break attached to a word stays part of it, but a tab on its own before a blank
    // yields no word. The literals with \xa0 are split in two because the "d" of "dos" would
    // otherwise be read as a hexadecimal digit of the escape.
    const struct
    {
        const char *frase;
        std::vector<const char *> palabras;
    } casos[] = {
        {"  uno  dos tres  ", {"uno", "dos", "tres"}},
        {"", {}},
        {"     ", {}},
        {"uno\tdos", {"uno\tdos"}},
        {"\t uno", {"uno"}},
        {" \tuno\n dos", {"\tuno\n", "dos"}},
        {"uno", {"uno"}},
        {"uno\xa0"
         "dos",
         {"uno\xa0"
          "dos"}}, // only code 32 separates
        {" a b ", {"a", "b"}},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.frase);
        TArrayPalabras esperado;
        // Latin-1 maps the byte 0xa0 to the non-breaking space, which plain ASCII could not hold.
        for (const char *p : c.palabras)
            esperado.append(QString::fromLatin1(p));
        EXPECT_EQ(lib.SepararPalabras(QString::fromLatin1(c.frase)), esperado);
    }
}

TEST_F(Redondeo, SepararPalabrasWalksLongTexts)
{
    // One word is longer than 32767 characters and the whole text longer than 65535, so a 16-bit
    // position would not get through it.
    const QString palabra(40000, u'x');
    EXPECT_EQ(lib.SepararPalabras(palabra + u' ' + palabra), TArrayPalabras({palabra, palabra}));
}

TEST_F(Redondeo, IntersecRangNumOfClosedRanges)
{
    // The result runs from the larger left end to the smaller right end: 1..10 and 5..20 give
    // 5..10. Ranges that only touch share one point, as in 1..5 and 5..9. Ends are compared as
    // variants, so letters work as well as numbers.
    const struct
    {
        Variant i1, d1, i2, d2;
        Variant izquierda, derecha;
    } casos[] = {
        {1, 10, 5, 20, 5, 10},    {1, 5, 5, 9, 5, 5},      {5, 20, 1, 10, 5, 10},
        {1, 9, 1, 9, 1, 9},       {2, 3, 1, 9, 2, 3},      {1.5, 2.5, 2.0, 3.0, 2.0, 2.5},
        {-10, -1, -5, 3, -5, -1}, {"1", 10, 5, 20, 5, 10}, {"a", "m", "f", "z", "f", "m"},
    };
    for (const auto &c : casos) {
        const TArrayVar r = lib.IntersecRangNum(c.i1, c.d1, c.i2, c.d2);
        // The loop variable must remain a reference; the case number comes from its address within
        // the array.
        EXPECT_TRUE(r[0] == c.izquierda) << "case " << &c - casos;
        EXPECT_TRUE(r[1] == c.derecha) << "case " << &c - casos;
    }
}

TEST_F(Redondeo, IntersecRangNumDisjointGivesNulls)
{
    // Covers the first range lying before the second, the reverse order, negative ends, and a gap
    // of only 0.0000001.
    for (const auto &r :
         {lib.IntersecRangNum(1, 4, 5, 9), lib.IntersecRangNum(5, 9, 1, 4),
          lib.IntersecRangNum(-9, -5, -4, -1), lib.IntersecRangNum(1.0, 2.0, 2.0000001, 3.0)}) {
        EXPECT_EQ(r[0].Type(), varNull);
        EXPECT_EQ(r[1].Type(), varNull);
    }
}

TEST_F(Redondeo, IntersecRangNumTakesTheSecondRangeOnATie)
{
    // The ends are equal in value and differ only in type, so a double in the result shows which
    // range supplied it.
    const TArrayVar r = lib.IntersecRangNum(int32_t(1), int32_t(9), 1.0, 9.0);
    EXPECT_EQ(r[0].Type(), varDouble);
    EXPECT_EQ(r[1].Type(), varDouble);
}

TEST_F(Redondeo, EsNumeroAcceptsWhatConvertsToADouble)
{
    // An unassigned value counts as a number, while Null, empty text and an array don't. Text must
    // convert completely: surrounding blanks are allowed, but a blank between digits, a currency
    // sign or a comma under the point locale is not.
    const struct
    {
        Variant valor;
        bool numero;
    } casos[] = {
        {Variant("12"), true},
        {Variant("12.5"), true},
        {Variant(" 7 "), true},
        {Variant("abc"), false},
        {Variant(""), false},
        {Variant("12,5"), false},
        {Variant("NAN"), false},
        {Variant("INF"), false},
        {Variant("1e3"), true},
        {Variant("-.5"), true},
        {Variant("12."), true},
        {Variant("1e-400"), true}, // too small for a double: reads as zero
        {Variant("1e400"), false}, // too large for a double
        {Variant("1 000"), false},
        {Variant("$10"), false},
        {Variant::Null(), false},
        {Variant(), true},
        {Variant(int16_t(3)), true},
        {Variant(int64_t(1) << 40), true},
        {Variant(2.5), true},
        {Variant(true), true},
        {Variant::FromDate(rtl::EncodeDate(2023, 1, 1)), true},
        {Variant(rtl::Currency{12345}), true},
        {rtl::VarArrayOf({1, 2}), false},
    };
    for (const auto &c : casos) {
        EXPECT_EQ(lib.EsNumero(c.valor), c.numero) << "case " << &c - casos;
    }
}

TEST_F(RedondeoComa, EsNumeroReadsTextInTheUsersLocale)
{
    // The same two texts give the opposite answers under the point locale, so the result depends
    // on the current settings.
    EXPECT_TRUE(lib.EsNumero(Variant("12,5")));
    EXPECT_FALSE(lib.EsNumero(Variant("12.5")));
}

TEST_F(Redondeo, EsFechaAcceptsWhatConvertsToADate)
{
    // Text is read day first, so "25/12/2023" is valid, and the day must exist: 31 February is
    // refused. Numbers and booleans pass because they convert to a date, and so does an unassigned
    // value, but not Null.
    const struct
    {
        Variant valor;
        bool esFecha;
    } casos[] = {
        {Variant::FromDate(rtl::EncodeDate(2023, 1, 1)), true},
        {Variant(45000.5), true},
        {Variant(int32_t(45000)), true},
        {Variant("25/12/2023"), true},
        {Variant("31/02/2023"), false},
        {Variant("25/12/2023 10:30"), true},
        {Variant(""), false},
        {Variant(true), true},
        {Variant(rtl::Currency{10000}), true},
        {Variant("abc"), false},
        {Variant::Null(), false},
        {Variant(), true},
        {rtl::VarArrayOf({1, 2}), false},
    };
    for (const auto &c : casos) {
        EXPECT_EQ(lib.EsFecha(c.valor), c.esFecha) << "case " << &c - casos;
    }
}

} // namespace
