/*
 * Pins down elapsed-time texts, the stopwatch slots and time-of-day addition, mostly through
 * tables of inputs and expected results. Stopwatch tests start a slot, read it back and compare it
 * with the clock to within one second. The slots belong to the process and not to an instance, so
 * a start made in one test is still there in the next. Tests therefore start the slot they use,
 * and slot 5 has to stay unstarted.
 */
#include "library/tiempotranscurrido.h"
#include "library/ugnlibre.h"
#include "platform/rtl/exception.h"

#include <gtest/gtest.h>

#include <limits>

// GoogleTest finds this printer by argument-dependent lookup on QString, so it has to stay outside
// the unnamed namespace below; otherwise a failed comparison would not print the text readably.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << text.toStdString();
}

namespace {

// TDateTime counts days, so a second is this fraction of one. It also serves as the tolerance of
// the clock comparisons.
constexpr double UnSegundo = 1.0 / 86400.0;
constexpr double UnaHora = 1.0 / 24.0;

TEST(TiempoTranscurrido, WritesEveryPartTruncatedTowardZero)
{
    struct Caso
    {
        double diferencia;
        const char *texto;
    };
    // Each part is taken from what the larger ones leave. 1.75 days is 151,200,000 ms: one day
    // leaves 64,800,000, which is 18 hours. The sign stays with the remainder, so -90.5 seconds
    // gives -1 minute and then -30 seconds, the half second being dropped.
    const Caso casos[] = {
        {0.0, "0D:0H:0M:0S."},
        {0.5, "0D:12H:0M:0S."},
        {1.75, "1D:18H:0M:0S."},
        {100.0, "100D:0H:0M:0S."},
        {(3 * 3600 + 7 * 60 + 9.8) / 86400.0, "0D:3H:7M:9S."},
        {-0.75, "0D:-18H:0M:0S."},
        {-90.5 / 86400.0, "0D:0H:-1M:-30S."},
        {-1.75, "-1D:-18H:0M:0S."},
        {(10 * 3600 + 5 * 60 + 7.5) / 86400.0 + 20000, "20000D:10H:5M:7S."},
        // One second taken as 1/86400 is a hair short of 1000 ms in extended precision.
        {UnSegundo, "0D:0H:0M:0S."},
        {2 * UnSegundo, "0D:0H:0M:1S."},
        {59.999 * UnSegundo, "0D:0H:0M:59S."},
        {1.0 - 0.001 * UnSegundo, "0D:23H:59M:59S."},
        {-100.0, "-100D:0H:0M:0S."},
        {-(3 * 3600 + 7 * 60 + 9.8) / 86400.0, "0D:-3H:-7M:-9S."},
        // The whole calendar, first to last day, has no bound on the days.
        {2958465.0 + 693593.0, "3652058D:0H:0M:0S."},
    };
    for (const Caso &caso : casos) {
        EXPECT_EQ(TiempoTranscurrido(0.0, caso.diferencia), QString::fromUtf8(caso.texto)) << caso.diferencia;
    }
}

// A span no truncation to 64 bits can hold is the platform's invalid operation, not a wrapped text.
TEST(TiempoTranscurrido, ImpossibleSpanRaises)
{
    // 1e12 days is 8.64e19 ms, past the 64-bit limit of about 9.22e18. NaN fails every comparison,
    // so it is refused by the same range check.
    for (const double fin : {1e12, -1e12, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_THROW(TiempoTranscurrido(0.0, fin), EInvalidOp) << fin;
}

TEST(TiempoTranscurrido, TakesStartFirstAndEndSecond)
{
    EXPECT_EQ(TiempoTranscurrido(45000.0, 45000.0 + 2 * UnaHora), QStringLiteral("0D:2H:0M:0S."));
    EXPECT_EQ(TiempoTranscurrido(45000.0 + 2 * UnaHora, 45000.0), QStringLiteral("0D:-2H:0M:0S."));
    // The span is 2 days, 2 hours, 30 minutes and 45.5 seconds. Truncation toward zero drops the
    // half second both ways, so swapping the ends only changes the signs.
    const TDateTime inicio = rtl::EncodeDateTime(2024, 3, 1, 8, 0, 0, 0);
    const TDateTime fin = rtl::EncodeDateTime(2024, 3, 3, 10, 30, 45, 500);
    EXPECT_EQ(TiempoTranscurrido(inicio, fin), QStringLiteral("2D:2H:30M:45S."));
    EXPECT_EQ(TiempoTranscurrido(fin, inicio), QStringLiteral("-2D:-2H:-30M:-45S."));
}

// Elapsed time of a read against the start it should be measured from, within one second.
void ExpectStartedAt(TDtmGnLibre &libre, uint8_t slot, TDateTime inicio)
{
    // Now less the elapsed time gives back the stored start. The clock is read twice here, hence a
    // tolerance instead of equality.
    EXPECT_NEAR(rtl::Now() - libre.GetTiempoCronometro(slot), inicio, UnSegundo) << int(slot);
}

TEST(Cronometro, StartStoresNowAndReadGivesTheTimeSince)
{
    TDtmGnLibre libre;
    const TDateTime antes = rtl::Now();
    const TDateTime inicio = libre.Cronometro(2, u'I');
    EXPECT_NEAR(inicio, antes, UnSegundo);

    // Reading leaves the stored start as it was, so a slot can be read repeatedly.
    const TDateTime transcurrido = libre.Cronometro(2, u'R');
    EXPECT_GE(transcurrido, 0.0);
    EXPECT_LT(transcurrido, UnSegundo);
}

TEST(Cronometro, SlotsAreIndependent)
{
    TDtmGnLibre libre;
    const TDateTime inicio2 = libre.Cronometro(2, u'I');
    const TDateTime inicio3 = libre.Cronometro(3, u'I');
    ExpectStartedAt(libre, 2, inicio2);
    ExpectStartedAt(libre, 3, inicio3);
    // Equal values are accepted, because two starts in a row may get the same clock reading.
    EXPECT_GE(inicio3, inicio2);
}

TEST(Cronometro, TableIsSharedByEveryInstance)
{
    TDtmGnLibre primero;
    TDtmGnLibre segundo;
    // Started through one instance and read through the other.
    const TDateTime inicio = primero.Cronometro(4, u'I');
    ExpectStartedAt(segundo, 4, inicio);
}

TEST(Cronometro, NeverStartedSlotReadsAsTheCurrentDateTime)
{
    TDtmGnLibre libre; // slot 5 is started by no test
    // The table starts out as zeros, so the elapsed time is Now less 0, the current date and time
    // itself. Starting slot 5 in another test would break this when both run in one process.
    EXPECT_NEAR(libre.GetTiempoCronometro(5), rtl::Now(), UnSegundo);
}

TEST(Cronometro, StartAndReadHelpersUseTheSameSlot)
{
    TDtmGnLibre libre;
    libre.IniciarCronometro(1);
    const TDateTime transcurrido = libre.GetTiempoCronometro(1);
    EXPECT_GE(transcurrido, 0.0);
    EXPECT_LT(transcurrido, UnSegundo);
}

TEST(Cronometro, OtherActionLettersRaiseAndLeaveTheSlot)
{
    TDtmGnLibre libre;
    // A known start is stored first, so that the last check can tell whether a refused action
    // changed it.
    const TDateTime inicio = libre.Cronometro(1, u'I');
    // The action letter is case-sensitive, unlike the unit letter of SumaATiempo: a lower-case i
    // or r is refused like any unknown letter.
    for (QChar accion : {u'i', u'r', u'X', u' '}) {
        try {
            libre.Cronometro(1, accion);
            ADD_FAILURE() << "no exception for " << accion.toLatin1();
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message, QStringLiteral("Accion inválida para la función Cronometro"));
        }
    }
    ExpectStartedAt(libre, 1, inicio);
}

TEST(Cronometro, SlotOutsideOneToFiveRaises)
{
    TDtmGnLibre libre;
    // These are the neighbours of the valid range and the largest uint8_t. The slot is checked
    // before the action, so starting and reading fail alike.
    for (uint8_t slot : {0, 6, 255}) {
        EXPECT_THROW(libre.Cronometro(slot, u'I'), Exception) << int(slot);
        EXPECT_THROW(libre.Cronometro(slot, u'R'), Exception) << int(slot);
        EXPECT_THROW(libre.IniciarCronometro(slot), Exception) << int(slot);
    }
}

// Rounds to whole milliseconds, so that two times built by different arithmetic compare equal
// despite differences in the last bits of the double.
int64_t MsecsOfDay(TDateTime hora)
{
    return qRound64(hora * rtl::MSecsPerDay);
}

TEST(SumaATiempo, AddsToOneFieldAndCarriesUpwards)
{
    struct Caso
    {
        int16_t cantidad;
        char16_t unidad;
        TDateTime tiempo;
        TDateTime esperado;
    };
    const TDateTime primeroDeMarzo = rtl::EncodeDate(2024, 3, 1);
    // Only the named field gets the amount, then the excess moves up. 10:45 plus 90 minutes makes
    // 135 minutes, which is 2 hours to carry and 15 left, so 12:15. An unknown unit such as X adds
    // nothing, and a date in the input is dropped from the result.
    const Caso casos[] = {
        {90, u'm', rtl::EncodeTime(10, 45, 0, 0), rtl::EncodeTime(12, 15, 0, 0)},
        {1500, u'L', rtl::EncodeTime(0, 0, 59, 0), rtl::EncodeTime(0, 1, 0, 500)},
        {5, u'X', primeroDeMarzo + rtl::EncodeTime(8, 30, 0, 0), rtl::EncodeTime(8, 30, 0, 0)},
        {3, u'h', primeroDeMarzo + rtl::EncodeTime(8, 30, 0, 0), rtl::EncodeTime(11, 30, 0, 0)},
        {3601, u'S', rtl::EncodeTime(20, 59, 59, 0), rtl::EncodeTime(22, 0, 0, 0)},
        {32767, u'L', rtl::EncodeTime(0, 0, 0, 999), rtl::EncodeTime(0, 0, 33, 766)},
        {-15, u'M', rtl::EncodeTime(10, 45, 0, 0), rtl::EncodeTime(10, 30, 0, 0)},
        {-23, u'H', rtl::EncodeTime(23, 0, 0, 0), 0.0},
        {0, u'H', rtl::EncodeTime(23, 59, 59, 999), rtl::EncodeTime(23, 59, 59, 999)},
        {59, u'M', rtl::EncodeTime(23, 0, 0, 0), rtl::EncodeTime(23, 59, 0, 0)},
        {32767, u's', 0.0, rtl::EncodeTime(9, 6, 7, 0)},
        {-999, u'l', rtl::EncodeTime(0, 0, 0, 999), 0.0},
        // A date before 1899-12-30 still holds its time of day in the fraction's size.
        {1, u'H', -1.25, rtl::EncodeTime(7, 0, 0, 0)},
    };
    const TDtmGnLibre libre;
    for (const Caso &caso : casos) {
        const TDateTime suma = libre.SumaATiempo(caso.cantidad, caso.unidad, caso.tiempo);
        // The result is a bare time of day, so it stays below one whole day even when the input
        // carried a date.
        EXPECT_GE(suma, 0.0);
        EXPECT_LT(suma, 1.0);
        EXPECT_EQ(MsecsOfDay(suma), MsecsOfDay(caso.esperado)) << caso.cantidad << " " << char(caso.unidad);
    }
}

TEST(SumaATiempo, HoursPastTheDayOrBelowZeroRaiseTheInvalidTimeError)
{
    struct Caso
    {
        int16_t cantidad;
        char16_t unidad;
        TDateTime tiempo;
    };
    // There are two ways to fail. A carry may push the hour past 23, as 23:59:59 plus one second
    // does. Or the named field itself may fall below zero: 10:15 less 30 minutes leaves -15
    // minutes and is refused, because nothing is borrowed from the hour.
    const Caso casos[] = {
        {2, u'H', rtl::EncodeTime(23, 0, 0, 0)},
        {1, u'S', rtl::EncodeTime(23, 59, 59, 0)},
        {-30, u'M', rtl::EncodeTime(10, 15, 0, 0)},
        {1, u'L', rtl::EncodeTime(23, 59, 59, 999)},
        {32767, u'M', rtl::EncodeTime(1, 0, 0, 0)},
        {-1, u'H', rtl::EncodeTime(0, 30, 0, 0)},
        // A 16-bit wrap would make these 18:12:15 and 00:01:05.535.
        {-1, u'S', 0.0},
        {-1, u'L', 0.0},
    };
    const TDtmGnLibre libre;
    for (const Caso &caso : casos) {
        try {
            libre.SumaATiempo(caso.cantidad, caso.unidad, caso.tiempo);
            ADD_FAILURE() << "no error for " << caso.cantidad << " " << char(caso.unidad);
        } catch (const EConvertError &e) {
            // The negative-field check and the time encoding raise the same text, so callers see
            // one error for both.
            EXPECT_EQ(e.Message, QStringLiteral("Invalid argument to time encode"));
        }
    }
}

} // namespace
