/*
 * Pins down the date arithmetic of TDtmGnLibre with tables of inputs and expected results, and the
 * server date format read from a settings file. Two calendars run through it: the actual one, and
 * the commercial one of 30-day months, chosen by the letters A and C. The library's leap rule is
 * plain division by four, while dates are composed on the real calendar, so the rows around
 * February 1900 and 2100 show where the two part. The settings tests redirect environment
 * variables to a temporary folder and restore them afterwards.
 */
#include "library/ugnlibre.h"

#include "platform/rtl/exception.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace {

// Midnight of the day, so a whole number of days; table rows can be compared exactly.
TDateTime fecha(uint16_t ano, uint16_t mes, uint16_t dia)
{
    return rtl::EncodeDate(ano, mes, dia);
}

TDateTime fechaHora(uint16_t ano, uint16_t mes, uint16_t dia, uint16_t hora, uint16_t minuto)
{
    return rtl::EncodeDateTime(ano, mes, dia, hora, minuto, 0, 0);
}

// In this format nn is the minutes, as mm is the month. Used to label failures with the row's
// dates.
std::string texto(TDateTime valor)
{
    return rtl::FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn"), valor).toStdString();
}

class Calendario : public ::testing::Test
{
protected:
    TDtmGnLibre lib;
};

// One span with the result expected of each count, DiasEntre and DiasEntreConsol, which differ in
// the February case and in reversed actual spans.
struct Periodo
{
    TDateTime ini;
    TDateTime fin;
    // The counts are 16-bit values, and CountsWrapAsSixteenBitValues shows them wrapping.
    int16_t diasEntre;
    int16_t diasConsol;
};

// The ordinary count is 360 per year, 30 per month, the difference of days, plus 1. A 31st becomes
// 30 on either side, but February's last day becomes 30 just at the end: 28 February to 15 March
// 2023 is 30 + 15 - 28 + 1 = 18. The February case, from a last day of February to the day before
// a last day, works out as the end moved on one day and no plus 1. For 28 February 2023 to 28
// February 2024, DiasEntre gives 360 + 30 - 30 = 360 and DiasEntreConsol 360 + 30 - 28 = 362.
TEST_F(Calendario, CommercialCountsThirtyDayMonths)
{
    const Periodo casos[] = {
        {fecha(2023, 1, 1), fecha(2023, 1, 31), 30, 30},
        {fecha(2023, 2, 1), fecha(2023, 2, 28), 30, 30},
        {fecha(2024, 2, 1), fecha(2024, 2, 29), 30, 30},
        {fecha(2024, 2, 1), fecha(2024, 2, 28), 28, 28},
        {fecha(2023, 2, 16), fecha(2023, 2, 28), 15, 15},
        {fecha(2023, 2, 28), fecha(2023, 2, 28), 3, 3},
        {fecha(2023, 2, 28), fecha(2023, 3, 15), 18, 18},
        {fecha(2023, 1, 31), fecha(2023, 2, 15), 16, 16},
        {fecha(2023, 3, 31), fecha(2023, 3, 31), 1, 1},
        {fecha(2023, 1, 1), fecha(2023, 12, 31), 360, 360},
        {fecha(2023, 2, 28), fecha(2024, 2, 28), 360, 362},
        {fecha(2024, 2, 29), fecha(2025, 2, 27), 360, 361},
        {fecha(2024, 2, 29), fecha(2025, 2, 28), 362, 362},
        {fecha(2023, 5, 10), fecha(2023, 5, 1), -8, -8},
        // Month ends: 30-day months are whole, a 31st is day 30.
        {fecha(2023, 4, 1), fecha(2023, 4, 30), 30, 30},
        {fecha(2023, 3, 1), fecha(2023, 3, 31), 30, 30},
        {fecha(2023, 3, 31), fecha(2023, 4, 30), 31, 31},
        {fecha(2023, 1, 15), fecha(2023, 2, 14), 30, 30},
        // 2100 is leap by the library's rule, so its real last day of February (28th) is not day 30.
        {fecha(2100, 2, 1), fecha(2100, 2, 28), 28, 28},
        {fecha(1900, 2, 1), fecha(1900, 2, 28), 28, 28},
        // The time of day plays no part in the commercial count.
        {fechaHora(2023, 1, 1, 18, 0), fechaHora(2023, 1, 31, 6, 0), 30, 30},
        // The February case within one February, the end before the start: no day for the end.
        {fecha(2024, 2, 29), fecha(2024, 2, 28), 0, 1},
        {fecha(2023, 2, 28), fecha(2023, 2, 27), 0, 2},
        // Its end in 2100, whose 28 February the library's leap rule does not move to day 30.
        {fecha(2099, 2, 28), fecha(2100, 2, 27), 358, 360},
        // Only at midnight: a time of day on either end leaves the ordinary count.
        {fechaHora(2023, 2, 28, 12, 0), fecha(2024, 2, 28), 361, 361},
        {fecha(2023, 2, 28), fechaHora(2024, 2, 28, 12, 0), 361, 361},
        // Not the day before the end's last day: a February start keeps its real day.
        {fecha(2023, 2, 28), fecha(2025, 2, 28), 723, 723},
        {fecha(2024, 2, 29), fecha(2024, 3, 31), 32, 32},
        {fecha(2023, 1, 31), fecha(2023, 2, 28), 31, 31},
        {fecha(2023, 3, 1), fecha(2023, 2, 28), 0, 0},
        {fecha(2023, 12, 15), fecha(2024, 1, 14), 30, 30},
        {fecha(2023, 12, 31), fecha(2023, 12, 31), 1, 1},
    };
    for (const Periodo &c : casos) {
        // The trace names the row in the failure message, as the check's own line is the same for
        // all of them.
        SCOPED_TRACE(texto(c.ini) + " .. " + texto(c.fin));
        EXPECT_EQ(lib.DiasEntre(c.ini, c.fin, QStringLiteral("C")), c.diasEntre);
        EXPECT_EQ(lib.DiasEntreConsol(c.ini, c.fin, QStringLiteral("C")), c.diasConsol);
    }
}

// Both ends are counted. For 10 May back to 1 May, DiasEntre takes the distance, 9 + 1 = 10, and
// DiasEntreConsol keeps the sign, -9 + 1 = -8. With half days, 4 May 06:00 back to 1 May 18:00 is
// -2.5: the first gives 2 + 1 = 3, the second truncates -1.5 toward zero to -1.
TEST_F(Calendario, ActualCountsAbsoluteOrSigned)
{
    const Periodo casos[] = {
        {fecha(2023, 1, 1), fecha(2023, 1, 31), 31, 31},
        {fecha(2023, 2, 1), fecha(2023, 2, 28), 28, 28},
        {fecha(2024, 2, 1), fecha(2024, 2, 29), 29, 29},
        {fecha(2023, 5, 10), fecha(2023, 5, 1), 10, -8},
        {fecha(2023, 5, 1), fecha(2023, 5, 1), 1, 1},
        // Half a day: DiasEntre drops the fraction of the distance, DiasEntreConsol of the signed sum.
        {fechaHora(2023, 5, 1, 6, 0), fechaHora(2023, 5, 2, 18, 0), 2, 2},
        {fechaHora(2023, 5, 2, 6, 0), fechaHora(2023, 5, 1, 18, 0), 1, 0},
        {fechaHora(2023, 5, 4, 6, 0), fechaHora(2023, 5, 1, 18, 0), 3, -1},
        {fechaHora(2023, 5, 1, 18, 0), fechaHora(2023, 5, 1, 6, 0), 1, 0},
        {fecha(2024, 1, 1), fecha(2024, 12, 31), 366, 366},
        // The actual calendar is the real one: 1900 has no 29 February.
        {fecha(1900, 1, 1), fecha(1900, 3, 1), 60, 60},
        {fecha(1899, 12, 1), fecha(1900, 1, 31), 62, 62},
    };
    for (const Periodo &c : casos) {
        SCOPED_TRACE(texto(c.ini) + " .. " + texto(c.fin));
        EXPECT_EQ(lib.DiasEntre(c.ini, c.fin, QStringLiteral("A")), c.diasEntre);
        EXPECT_EQ(lib.DiasEntreConsol(c.ini, c.fin, QStringLiteral("A")), c.diasConsol);
    }
}

// The rest of the word is ignored, but case and a leading space matter. An unknown or empty
// calendar gives 0 and no exception, so callers cannot tell it from a real count of 0.
TEST_F(Calendario, CalendarTakenFromFirstLetterExactCase)
{
    const TDateTime ini = fecha(2023, 1, 1);
    const TDateTime fin = fecha(2023, 1, 31);
    EXPECT_EQ(lib.DiasEntre(ini, fin, QStringLiteral("Comercial")), 30);
    EXPECT_EQ(lib.DiasEntreConsol(ini, fin, QStringLiteral("Actual")), 31);
    for (const char *tipo : {"c", "a", "X", " C", ""}) {
        SCOPED_TRACE(tipo);
        EXPECT_EQ(lib.DiasEntre(ini, fin, QString::fromLatin1(tipo)), 0);
        EXPECT_EQ(lib.DiasEntreConsol(ini, fin, QString::fromLatin1(tipo)), 0);
    }
}

// 1 January 1900 to 1 January 2000 is 36524 days apart, so 36525 counted, which is above 32767 and
// comes out as -29011. The commercial count of 36001 becomes -29535, and its reverse, -35999,
// becomes 29537.
TEST_F(Calendario, CountsWrapAsSixteenBitValues)
{
    const TDateTime ini = fecha(1900, 1, 1);
    const TDateTime fin = fecha(2000, 1, 1);
    EXPECT_EQ(lib.DiasEntre(ini, fin, QStringLiteral("A")), int16_t(36525 - 65536));
    EXPECT_EQ(lib.DiasEntreConsol(ini, fin, QStringLiteral("A")), int16_t(36525 - 65536));
    EXPECT_EQ(lib.DiasEntre(ini, fin, QStringLiteral("C")), int16_t(36001 - 65536));
    EXPECT_EQ(lib.DiasEntreConsol(fin, ini, QStringLiteral("C")), int16_t(-35999 + 65536));
    // 65535 + 1 is exactly 65536, which wraps to 0.
    EXPECT_EQ(lib.DiasEntre(0, 65535, QStringLiteral("A")), 0);
    // 1000000001 leaves 51713 when divided by 65536, and 51713 - 65536 is -13823.
    EXPECT_EQ(lib.DiasEntre(0, 1e9, QStringLiteral("A")), -13823);
}

// A span that no truncation to 64 bits can hold is the platform's invalid operation, not a count.
TEST_F(Calendario, ActualCountOfAnImpossibleSpanRaises)
{
    // A signed 64-bit integer ends near 9.22e18, so 1e19 is out of range on both sides, and NaN
    // has no integer value at all.
    for (const double fin : {1e19, -1e19, std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(fin);
        EXPECT_THROW(lib.DiasEntre(0, fin, QStringLiteral("A")), EInvalidOp);
        EXPECT_THROW(lib.DiasEntreConsol(0, fin, QStringLiteral("A")), EInvalidOp);
    }
}

// A date in parts, not necessarily a real one, with the day expected from ValidarLimFecCalCom and
// from ValidarLimFecCalComInic.
struct Partes
{
    uint16_t ano, mes, dia;
    uint16_t diaCom;
    uint16_t diaComInic;
};

// The first validator moves February's last day to 30, the second leaves it alone: 28 February
// 2023 gives 30 and 28. Both turn a 31st into 30, except that the first leaves an impossible 31
// February as it is. The last day follows the divide-by-four rule, so in 2100 it is the 29th that
// moves and the 28th that stays.
TEST_F(Calendario, DayValidatorsMoveOnlyTheLastDays)
{
    const Partes casos[] = {
        {2023, 2, 28, 30, 28}, {2024, 2, 28, 28, 28}, {2024, 2, 29, 30, 29},  {2023, 2, 27, 27, 27},
        {2100, 2, 28, 28, 28}, {2100, 2, 29, 30, 29}, {1900, 2, 29, 30, 29},  {2023, 2, 31, 31, 30},
        {2023, 1, 31, 30, 30}, {2023, 4, 30, 30, 30}, {2023, 12, 31, 30, 30}, {2023, 7, 15, 15, 15},
    };
    for (const Partes &c : casos) {
        SCOPED_TRACE(testing::Message() << c.ano << "-" << c.mes << "-" << c.dia);
        uint16_t ano = c.ano, mes = c.mes, dia = c.dia;
        lib.ValidarLimFecCalCom(ano, mes, dia);
        EXPECT_EQ(dia, c.diaCom);
        EXPECT_EQ(ano, c.ano);
        EXPECT_EQ(mes, c.mes);
        // The validators change the day in place, so it is put back before the second one runs.
        dia = c.dia;
        lib.ValidarLimFecCalComInic(ano, mes, dia);
        EXPECT_EQ(dia, c.diaComInic);
        EXPECT_EQ(ano, c.ano);
        EXPECT_EQ(mes, c.mes);
    }
}

// The parts are signed because EncodeDateC accepts months of zero and below, counted back from
// January.
struct Composicion
{
    int16_t ano, mes, dia;
    TDateTime esperado;
};

// The month is carried into the year first, and the day is cut to the month's end after that.
// Month 14 of 2023 is February 2024, where day 31 becomes 29. Month 0 is December of the year
// before, and -12 is December two years before. The last two rows take the month to its 16-bit
// limits: 5000 with month -32768 lands in April 2269, so the sum must not wrap.
TEST_F(Calendario, EncodeDateCNormalisesMonthAndClampsMonthEnd)
{
    const Composicion casos[] = {
        {2023, 14, 31, fecha(2024, 2, 29)},     {2023, 0, 15, fecha(2022, 12, 15)},
        {2023, -1, 31, fecha(2022, 11, 30)},    {2023, 2, 31, fecha(2023, 2, 28)},
        {2023, 12, 31, fecha(2023, 12, 31)},    {2023, 13, 1, fecha(2024, 1, 1)},
        {2023, -12, 5, fecha(2021, 12, 5)},     {2023, 25, 1, fecha(2025, 1, 1)},
        {2023, 24, 1, fecha(2024, 12, 1)},      {2023, 4, 31, fecha(2023, 4, 30)},
        {2023, 6, 31, fecha(2023, 6, 30)},      {2023, 9, 31, fecha(2023, 9, 30)},
        {2023, 11, 31, fecha(2023, 11, 30)},    {2024, 2, 30, fecha(2024, 2, 29)},
        {2023, 2, 29, fecha(2023, 2, 28)},      {2000, 2, 31, fecha(2000, 2, 29)},
        {2023, 1, 31, fecha(2023, 1, 31)},      {2023, -11, 10, fecha(2022, 1, 10)},
        {2023, 26, 30, fecha(2025, 2, 28)},     {1999, 14, 29, fecha(2000, 2, 29)},
        {2024, 2, 28, fecha(2024, 2, 28)},      {2023, 8, 31, fecha(2023, 8, 31)},
        {5000, -32768, 15, fecha(2269, 4, 15)}, {5000, 32767, 31, fecha(7730, 7, 31)},
    };
    for (const Composicion &c : casos) {
        SCOPED_TRACE(testing::Message() << c.ano << "/" << c.mes << "/" << c.dia);
        EXPECT_EQ(lib.EncodeDateC(c.ano, c.mes, c.dia), c.esperado);
    }
}

// Clamping covers days up to 31; a 32nd, a zero or a negative day is an error. The year is checked
// after the month has been carried: month 13 of 9999 falls in year 10000 and month -1 of year 1 in
// year 0. The expected value of 0 in these rows is not used.
TEST_F(Calendario, EncodeDateCRejectsImpossibleDates)
{
    const Composicion casos[] = {
        {1900, 2, 29, 0}, // leap by the library's rule, not in the real calendar
        {1900, 2, 31, 0},
        {2100, 2, 30, 0},
        {2023, 1, 32, 0},
        {2023, 1, 0, 0},
        {2023, 3, -1, 0},
        {0, 1, 1, 0},
        {9999, 13, 1, 0},
        {1, -1, 1, 0},
        {2099, 14, 29, 0}, // February 2100 clamped to
                           // the 29th it lacks
        {2023, 4, 32, 0},
        {-1, 1, 1, 0},
        {10000, 1, 1, 0},
        {2023, 1, -32768, 0},
    };
    for (const Composicion &c : casos) {
        SCOPED_TRACE(testing::Message() << c.ano << "/" << c.mes << "/" << c.dia);
        EXPECT_THROW(lib.EncodeDateC(c.ano, c.mes, c.dia), EConvertError);
    }
}

// One call of a date sum: amount, unit letter, start date, adjustment flag, and the result.
struct Suma
{
    int16_t cantidad;
    char16_t unidad;
    TDateTime fecha;
    bool ajuste;
    TDateTime esperado;
};

// Units are D for days, S for weeks, M for months, and A or Y for years, in either case. The
// adjustment adds one day to the start before the sum, not to the result: 30 January 2023 plus a
// month becomes 31 January plus a month, 28 February, whereas adjusting last would give 1 March.
// Likewise 28 February 2023 plus a year starts from 1 March and ends on 1 March 2024.
TEST_F(Calendario, SumaAFechaClampsToMonthEnd)
{
    const Suma casos[] = {
        {1, u'M', fecha(2023, 1, 31), false, fecha(2023, 2, 28)},
        {1, u'M', fecha(2024, 1, 31), false, fecha(2024, 2, 29)},
        {1, u'M', fecha(2023, 3, 31), false, fecha(2023, 4, 30)},
        {-1, u'M', fecha(2023, 3, 31), false, fecha(2023, 2, 28)},
        {-13, u'M', fecha(2023, 1, 31), false, fecha(2021, 12, 31)},
        {1, u'A', fecha(2024, 2, 29), false, fecha(2025, 2, 28)},
        {1, u'Y', fecha(2024, 2, 29), false, fecha(2025, 2, 28)},
        {4, u'a', fecha(2024, 2, 29), false, fecha(2028, 2, 29)},
        {2, u'S', fecha(2023, 1, 1), false, fecha(2023, 1, 15)},
        {1, u'M', fecha(2023, 1, 30), true, fecha(2023, 2, 28)},
        {1, u'D', fecha(2023, 1, 31), true, fecha(2023, 2, 2)},
        {-1, u's', fecha(2023, 1, 1), true, fecha(2022, 12, 26)},
        {0, u'M', fecha(2023, 12, 31), true, fecha(2024, 1, 1)},
        // Days and weeks keep the time of day; months and years compose at midnight.
        {3, u'd', fechaHora(2023, 1, 30, 10, 30), false, fechaHora(2023, 2, 2, 10, 30)},
        {1, u'S', fechaHora(2023, 1, 30, 10, 30), false, fechaHora(2023, 2, 6, 10, 30)},
        {1, u'm', fechaHora(2023, 1, 31, 10, 30), false, fecha(2023, 2, 28)},
        {1, u'y', fechaHora(2023, 1, 31, 10, 30), false, fecha(2024, 1, 31)},
        {12, u'M', fecha(2023, 1, 31), false, fecha(2024, 1, 31)},
        {-2, u'M', fecha(2023, 1, 31), false, fecha(2022, 11, 30)},
        {-1, u'A', fecha(2024, 2, 29), false, fecha(2023, 2, 28)},
        {1, u'Y', fecha(2096, 2, 29), false, fecha(2097, 2, 28)},
        {1, u'A', fecha(2023, 2, 28), true, fecha(2024, 3, 1)},
        {0, u'D', fechaHora(2023, 5, 1, 8, 0), false, fechaHora(2023, 5, 1, 8, 0)},
        {-31, u'D', fecha(2023, 3, 1), false, fecha(2023, 1, 29)},
        // Week sums do not wrap at 16 bits: 5000 weeks are 35000 days.
        {5000, u'S', fecha(2023, 1, 1), false, fecha(2023, 1, 1) + 35000},
        {-5000, u'S', fecha(2023, 1, 1), false, fecha(2023, 1, 1) - 35000},
    };
    for (const Suma &c : casos) {
        SCOPED_TRACE(testing::Message() << c.cantidad << char(c.unidad) << " " << texto(c.fecha));
        // Times of day are binary fractions, so the comparison allows for rounding in the last
        // places.
        EXPECT_DOUBLE_EQ(lib.SumaAFecha(c.cantidad, c.unidad, c.fecha, c.ajuste), c.esperado);
    }
}

// The month and year sums compose their result: a 29 February of a century year fails as a date.
TEST_F(Calendario, SumaAFechaRaisesForDatesTheCalendarLacks)
{
    // In order: 29 February 2100 twice, reached by months and by years, then year 10000, then year
    // 0.
    const Suma casos[] = {
        {13, u'M', fecha(2099, 1, 29), false, 0},
        {4, u'Y', fecha(2096, 2, 29), false, 0},
        {1, u'M', fecha(9999, 12, 1), false, 0},
        {-1, u'A', fecha(1, 6, 1), false, 0},
    };
    for (const Suma &c : casos) {
        SCOPED_TRACE(testing::Message() << c.cantidad << char(c.unidad) << " " << texto(c.fecha));
        EXPECT_THROW(lib.SumaAFecha(c.cantidad, c.unidad, c.fecha, c.ajuste), EConvertError);
        // Months and years go through the same composition under the commercial calendar, so the
        // same rows must fail there.
        EXPECT_THROW(lib.SumaAFechaComerc(c.cantidad, c.unidad, c.fecha, c.ajuste, u'C'), EConvertError);
    }
}

// The plain sum is made first, then one day is added for each 31st from the start through that
// sum, both included. 1 January 2023 plus 365 days is 1 January 2024; seven 31sts make it 8
// January. The added days are not checked again: 1 July plus 60 is 30 August, and the 31 July
// passed moves it to 31 August, where it stays. The adjustment comes first here too, so 30 January
// with an amount of 0 goes to the 31st and on to 1 February.
TEST_F(Calendario, SumaAFechaComercSkipsThirtyFirsts)
{
    const Suma casos[] = {
        {6, u'D', fecha(2023, 1, 25), false, fecha(2023, 2, 1)},
        {0, u'D', fecha(2023, 1, 31), false, fecha(2023, 2, 1)},
        {30, u'D', fecha(2023, 1, 1), false, fecha(2023, 2, 1)},
        {60, u'D', fecha(2023, 7, 1), false, fecha(2023, 8, 31)},
        {-10, u'D', fecha(2023, 2, 5), false, fecha(2023, 1, 26)},
        {1, u'd', fecha(2023, 1, 30), false, fecha(2023, 2, 1)},
        {0, u'D', fecha(2023, 1, 30), true, fecha(2023, 2, 1)},
        {365, u'D', fecha(2023, 1, 1), false, fecha(2024, 1, 8)},
        // February's missing days are not made up.
        {30, u'D', fecha(2023, 2, 1), false, fecha(2023, 3, 3)},
        // A negative amount counts no 31st, even one it lands on.
        {-1, u'D', fecha(2023, 2, 1), false, fecha(2023, 1, 31)},
        {1, u'D', fecha(2023, 3, 30), false, fecha(2023, 4, 1)},
        {29, u'D', fecha(2023, 4, 1), false, fecha(2023, 4, 30)},
        {1, u'D', fechaHora(2023, 1, 30, 10, 30), false, fechaHora(2023, 2, 1, 10, 30)},
    };
    for (const Suma &c : casos) {
        SCOPED_TRACE(testing::Message() << c.cantidad << char(c.unidad) << " " << texto(c.fecha));
        EXPECT_DOUBLE_EQ(lib.SumaAFechaComerc(c.cantidad, c.unidad, c.fecha, c.ajuste, u'C'), c.esperado);
    }
}

// Skipping 31sts needs a capital C; a lowercase c behaves like the actual calendar, so 1 January
// plus 30 days is 31 January here and 1 February there.
TEST_F(Calendario, SumaAFechaComercOtherwiseAsSumaAFecha)
{
    const Suma casos[] = {
        {30, u'D', fecha(2023, 1, 1), false, fecha(2023, 1, 31)},
        {1, u'M', fecha(2023, 1, 31), false, fecha(2023, 2, 28)},
        {1, u'S', fecha(2023, 1, 25), false, fecha(2023, 2, 1)},
        {1, u'A', fecha(2024, 2, 29), true, fecha(2025, 3, 1)},
    };
    for (const char16_t calendario : {u'A', u'c'}) {
        for (const Suma &c : casos) {
            SCOPED_TRACE(testing::Message()
                         << char(calendario) << " " << c.cantidad << char(c.unidad) << " " << texto(c.fecha));
            EXPECT_DOUBLE_EQ(lib.SumaAFechaComerc(c.cantidad, c.unidad, c.fecha, c.ajuste, calendario),
                             c.esperado);
        }
    }
    // Even under C, a sum of months follows SumaAFecha, since the skipping concerns day amounts.
    EXPECT_EQ(lib.SumaAFechaComerc(1, u'M', fecha(2023, 1, 31), false, u'C'), fecha(2023, 2, 28));
}

// W is not accepted for weeks, which are S, and there is no unit for hours. The message names
// SumaAFecha whichever of the two sums was called.
TEST_F(Calendario, UnknownUnitRaisesTheSameMessageInBothSums)
{
    const QString mensaje = QStringLiteral("Unidad de Tiempo inválida para la función SumaAFecha");
    for (const char16_t unidad : {u'X', u'H', u' ', u'W'}) {
        SCOPED_TRACE(char(unidad));
        // EXPECT_THROW would check the type but not the text, so the exception is caught by hand.
        try {
            lib.SumaAFecha(1, unidad, fecha(2023, 1, 1), false);
            // Reached just when nothing was thrown; without it, an accepted unit would pass
            // unnoticed.
            ADD_FAILURE() << "SumaAFecha accepted the unit";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message, mensaje);
        }
        for (const char16_t calendario : {u'C', u'A'}) {
            try {
                lib.SumaAFechaComerc(1, unidad, fecha(2023, 1, 1), false, calendario);
                ADD_FAILURE() << "SumaAFechaComerc accepted the unit";
            } catch (const Exception &e) {
                EXPECT_EQ(e.Message, mensaje);
            }
        }
    }
}

// A date and the four boundaries expected for it: first and last day of its year, then of its
// month.
struct Limites
{
    TDateTime fecha;
    TDateTime enero, diciembre, primero, ultimo;
};

// The time of day is dropped: 30 April at 23:59 still gives 30 April at midnight as the month's
// end. Month ends come from the real calendar, so February 1900 and 2100 end on the 28th although
// EsBisiesto calls both years leap.
TEST_F(Calendario, MonthAndYearBoundariesAtMidnight)
{
    const Limites casos[] = {
        {fecha(2023, 2, 10), fecha(2023, 1, 1), fecha(2023, 12, 31), fecha(2023, 2, 1), fecha(2023, 2, 28)},
        {fecha(2024, 2, 10), fecha(2024, 1, 1), fecha(2024, 12, 31), fecha(2024, 2, 1), fecha(2024, 2, 29)},
        {fecha(2023, 12, 5), fecha(2023, 1, 1), fecha(2023, 12, 31), fecha(2023, 12, 1), fecha(2023, 12, 31)},
        {fechaHora(2023, 4, 30, 23, 59), fecha(2023, 1, 1), fecha(2023, 12, 31), fecha(2023, 4, 1),
         fecha(2023, 4, 30)},
        {fechaHora(2023, 1, 31, 12, 0), fecha(2023, 1, 1), fecha(2023, 12, 31), fecha(2023, 1, 1),
         fecha(2023, 1, 31)},
        {fecha(2100, 2, 1), fecha(2100, 1, 1), fecha(2100, 12, 31), fecha(2100, 2, 1), fecha(2100, 2, 28)},
        {fecha(1900, 2, 1), fecha(1900, 1, 1), fecha(1900, 12, 31), fecha(1900, 2, 1), fecha(1900, 2, 28)},
        // A step of one month from these days would clamp to a 29 February that 2100 and 1900 lack.
        {fecha(2100, 1, 31), fecha(2100, 1, 1), fecha(2100, 12, 31), fecha(2100, 1, 1), fecha(2100, 1, 31)},
        {fechaHora(1900, 1, 29, 9, 0), fecha(1900, 1, 1), fecha(1900, 12, 31), fecha(1900, 1, 1),
         fecha(1900, 1, 31)},
        {fecha(1899, 11, 15), fecha(1899, 1, 1), fecha(1899, 12, 31), fecha(1899, 11, 1),
         fecha(1899, 11, 30)},
        {fecha(9999, 11, 30), fecha(9999, 1, 1), fecha(9999, 12, 31), fecha(9999, 11, 1),
         fecha(9999, 11, 30)},
    };
    for (const Limites &c : casos) {
        SCOPED_TRACE(texto(c.fecha));
        EXPECT_EQ(lib.EneroPrimero(c.fecha), c.enero);
        EXPECT_EQ(lib.DiciembreUltimo(c.fecha), c.diciembre);
        EXPECT_EQ(lib.PrimerDiaDelMes(c.fecha), c.primero);
        EXPECT_EQ(lib.UltimoDiaDelMes(c.fecha), c.ultimo);
    }
}

// Half an hour before midnight must not round up to the next day. The day after 28 February 1900
// is 1 March, whatever EsBisiesto says of that year.
TEST_F(Calendario, DatePartsFollowTheRealCalendar)
{
    const TDateTime valor = fechaHora(2024, 2, 29, 23, 30);
    EXPECT_EQ(lib.Year(valor), 2024);
    EXPECT_EQ(lib.Month(valor), 2);
    EXPECT_EQ(lib.Day(valor), 29);
    EXPECT_EQ(lib.Day(fecha(1900, 2, 28) + 1), 1);
}

// There is no century exception: 1900 and 2100 count as leap, and so does year 0. The commercial
// counts and day validators above expect this same rule, so correcting it here would change their
// results.
TEST_F(Calendario, LeapYearIsDivisibleByFour)
{
    const struct
    {
        uint16_t ano;
        bool bisiesto;
    } casos[] = {{2023, false}, {2024, true}, {2000, true}, {1900, true},  {2100, true},
                 {2022, false}, {0, true},    {1, false},   {65532, true}, {65535, false}};
    for (const auto &c : casos) {
        EXPECT_EQ(lib.EsBisiesto(c.ano), c.bisiesto) << c.ano;
    }
}

// Any other letter tried, lowercase c included, gives the three-letter form. A month outside 1 to
// 12 gives an empty name, tested up to the 16-bit limits, where computing an index could overflow.
TEST_F(Calendario, MonthNamesFullOnlyForCapitalC)
{
    const char *completos[] = {"ENERO", "FEBRERO", "MARZO",      "ABRIL",   "MAYO",      "JUNIO",
                               "JULIO", "AGOSTO",  "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};
    const char *abreviados[] = {"ENE", "FEB", "MAR", "ABR", "MAY", "JUN",
                                "JUL", "AGO", "SEP", "OCT", "NOV", "DIC"};
    for (int16_t mes = 1; mes <= 12; ++mes) {
        SCOPED_TRACE(mes);
        EXPECT_EQ(lib.NombreMes(mes, u'C'), QString::fromLatin1(completos[mes - 1]));
        EXPECT_EQ(lib.NombreMes(mes, u'c'), QString::fromLatin1(abreviados[mes - 1]));
        EXPECT_EQ(lib.NombreMes(mes, u'A'), QString::fromLatin1(abreviados[mes - 1]));
    }
    for (const int16_t mes : {0, 13, -1, 32767, -32768}) {
        EXPECT_TRUE(lib.NombreMes(mes, u'C').isEmpty()) << mes;
        EXPECT_TRUE(lib.NombreMes(mes, u'c').isEmpty()) << mes;
    }
}

// Sets an environment variable for a scope and puts the old value back.
class VariableEntorno
{
public:
    VariableEntorno(const char *nombre, const QString &valor) : m_nombre(nombre)
    {
        // A variable that was set but empty is kept as an empty value, distinct from one that was
        // not set, so the destructor knows whether to restore or remove it.
        if (qEnvironmentVariableIsSet(nombre))
            m_anterior = qgetenv(nombre);
        qputenv(nombre, valor.toLocal8Bit());
    }
    ~VariableEntorno()
    {
        if (m_anterior)
            qputenv(m_nombre, *m_anterior);
        else
            qunsetenv(m_nombre);
    }

private:
    // Just the pointer is kept, so the name must outlive the object; the uses below pass string
    // literals.
    const char *m_nombre;
    std::optional<QByteArray> m_anterior;
};

// The settings file is a temporary one; no other candidate can be found instead.
class FechaServidor : public Calendario
{
protected:
    QString ruta() const { return dir.filePath(QStringLiteral("Textos.ini")); }
    // Truncates, so each case replaces the settings of the one before.
    void escribir(const QByteArray &contenido)
    {
        QFile f(ruta());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenido);
    }

    // Must come before the two variables, whose initialisers use its path. They are destroyed
    // first, so the environment is restored before the folder goes. The inherited lib is built
    // before all three, so these tests pass only if the settings are looked up at the call and not
    // when the module is created.
    QTemporaryDir dir;
    VariableEntorno configuracion{"XDG_CONFIG_HOME", dir.path()};
    VariableEntorno ajustes{"ZM_SETTINGS", ruta()};
};

// The same lib object serves every row, so each call must read the file afresh. MM means the month
// in a date but the minutes right after HH, which is why the all-capitals pattern still gives
// 14:05. Spaces around the value are dropped.
TEST_F(FechaServidor, FormatsWithTheConfiguredPattern)
{
    const struct
    {
        const char *patron;
        const char *esperado;
    } casos[] = {
        {"yyyy-mm-dd hh:nn:ss", "2024-02-29 14:05:09"},
        {"yyyymmdd", "20240229"},
        {"dd/mm/yyyy", "29/02/2024"},
        {"mm/dd/yyyy hh:nn:ss", "02/29/2024 14:05:09"},
        {"YYYY-MM-DD HH:MM:SS", "2024-02-29 14:05:09"},
        {"\"yyyy-mm-dd\"", "2024-02-29"}, // the reader drops the quotes around a value
        {"  dd.mm.yyyy  ", "29.02.2024"},
    };
    const TDateTime valor = rtl::EncodeDateTime(2024, 2, 29, 14, 5, 9, 0);
    for (const auto &c : casos) {
        SCOPED_TRACE(c.patron);
        // Another section comes first, so the reader has to find the right one and not just the
        // first key.
        escribir(QByteArray("[VERSION]\nMSSQL=1\n[FormatoFechaServidor]\nFormato=") + c.patron + "\n");
        EXPECT_EQ(lib.FechaServidor(valor), QString::fromLatin1(c.esperado));
    }
}

// An empty value counts as no pattern, and a key of the right name in another section does not
// help.
TEST_F(FechaServidor, MissingPatternRaises)
{
    const QByteArray contenidos[] = {
        "",                                          // no section
        "[FormatoFechaServidor]\nOtro=dd/mm/yyyy\n", // no key
        "[FormatoFechaServidor]\nFormato=\n",        // empty value
        "[Otra]\nFormato=dd/mm/yyyy\n",              // key in another section
    };
    for (const QByteArray &contenido : contenidos) {
        SCOPED_TRACE(contenido.toStdString());
        escribir(contenido);
        try {
            lib.FechaServidor(fecha(2023, 1, 1));
            ADD_FAILURE() << "no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message, QStringLiteral("No se ha configurado un formato para fecha de servidor"));
        }
    }
}

// No settings file is written here, and its absence gives the same message as a missing pattern,
// not a separate file error.
TEST_F(FechaServidor, MissingFileRaises)
{
    try {
        lib.FechaServidor(fecha(2023, 1, 1));
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message, QStringLiteral("No se ha configurado un formato para fecha de servidor"));
    }
}

} // namespace
