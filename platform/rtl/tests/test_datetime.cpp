/*
 * Pins down the rtl date and time functions with tables of inputs and exact results. A TDateTime
 * counts days from 30 December 1899 and carries the time of day as its fraction, which for
 * negative values still runs forward from midnight. Small helpers split a value into parts,
 * capture the text of an EConvertError and build the settings the parsing tests share. Encoding
 * and decoding come first, because later tables build their expected values with EncodeDate and
 * EncodeTime. After them come calendar arithmetic, formatting, parsing, the Qt conversions and the
 * clock.
 */
#include "platform/rtl/datetime.h"
#include "platform/rtl/exception.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace rtl;

// GoogleTest finds this overload through argument-dependent lookup, so it has to stay in the
// global namespace with QString; failed comparisons then show the text itself.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// An aggregate, so that the tables can write a date as {2024, 3, 1}.
struct Ymd
{
    uint16_t year, month, day;
};

Ymd decodeDate(TDateTime value)
{
    Ymd d{};
    DecodeDate(value, d.year, d.month, d.day);
    return d;
}

// "hh:nn:ss.zzz" of a value, checked through DecodeTime rather than the formatter.
QString decodeTimeText(TDateTime value)
{
    uint16_t h, m, s, ms;
    DecodeTime(value, h, m, s, ms);
    return QString::asprintf("%02d:%02d:%02d.%03d", h, m, s, ms);
}

// Runs the call and returns the message of the EConvertError it throws. The marker returned when
// nothing is thrown differs from the messages the tests expect, so a missing exception shows up as
// a failed comparison. An exception of another type passes through to GoogleTest.
template <class F> QString convertErrorOf(F call)
{
    try {
        call();
    } catch (const EConvertError &e) {
        return e.Message;
    }
    return QStringLiteral("<no EConvertError>");
}

// Sets the two fields that steer date parsing and leaves the rest at their defaults, which the
// date and time tests need for the time and decimal separators.
TFormatSettings settings(const QString &shortDateFormat, QChar dateSeparator)
{
    TFormatSettings fs;
    fs.ShortDateFormat = shortDateFormat;
    fs.DateSeparator = dateSeparator;
    return fs;
}

// Tables below hold references and pointers to these objects, so they need a lifetime longer than
// any one test.
const TFormatSettings dayMonthYear = settings("dd/mm/yyyy", u'/');
const TFormatSettings monthDayYear = settings("mm-dd-yyyy", u'-');
const TFormatSettings yearMonthDay = settings("yyyy-mm-dd", u'-');

} // namespace

TEST(EncodeDate, KnownSerialNumbers)
{
    // Each row is checked in both directions. 1 March 1900 is 61 because 1900 has no 29 February:
    // 2 for 1 January, plus 31, plus 28.
    const struct
    {
        Ymd date;
        double serial;
    } cases[] = {
        {{1899, 12, 30}, 0},   {{1899, 12, 29}, -1},   {{1900, 1, 1}, 2},    {{1900, 3, 1}, 61},
        {{2024, 3, 1}, 45352}, {{2000, 2, 29}, 36585}, {{1, 1, 1}, -693593}, {{9999, 12, 31}, 2958465},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(EncodeDate(c.date.year, c.date.month, c.date.day), c.serial)
            << c.date.year << "-" << c.date.month;
        const Ymd back = decodeDate(c.serial);
        EXPECT_EQ(back.year, c.date.year);
        EXPECT_EQ(back.month, c.date.month);
        EXPECT_EQ(back.day, c.date.day);
    }
}

TEST(EncodeDate, EveryDayOfTheCalendarRoundTripsAndFollowsTheDayBefore)
{
    Ymd previous = decodeDate(-693593); // 1 Jan 0001
    // The loop starts on 2 January 0001, so that previous already holds a valid neighbour.
    for (int day = -693592; day <= 2958465; ++day) {
        const Ymd d = decodeDate(day);
        // ASSERT ends the test at the first bad day; EXPECT could report millions of them.
        ASSERT_EQ(EncodeDate(d.year, d.month, d.day), day);
        // Comparing neighbours catches what the round trip alone would miss: an encoder and a
        // decoder that agree with each other but skip or repeat a day.
        const bool nextDay =
            d.year == previous.year && d.month == previous.month && d.day == previous.day + 1;
        // A month may turn only after its last day. 29 February to 1 March 2024 passes through the
        // same-year branch, 31 December 2023 to 1 January 2024 through the other.
        const bool nextMonth = d.day == 1 && previous.day == DaysInAMonth(previous.year, previous.month) &&
                               ((d.year == previous.year && d.month == previous.month + 1) ||
                                (d.year == previous.year + 1 && d.month == 1 && previous.month == 12));
        ASSERT_TRUE(nextDay || nextMonth) << d.year << "-" << d.month << "-" << d.day;
        previous = d;
    }
}

TEST(EncodeDate, ImpossibleDatesRaiseTheEncodeError)
{
    // Months and days start at 1, and years run from 1 to 9999. 1900 is here because a century not
    // divisible by 400 has no 29 February.
    const Ymd cases[] = {{2023, 2, 29}, {1900, 2, 29}, {2024, 2, 30}, {2024, 4, 31}, {2024, 1, 32},
                         {2024, 13, 1}, {2024, 0, 1},  {2024, 1, 0},  {0, 1, 1},     {10000, 1, 1}};
    for (const Ymd &c : cases) {
        EXPECT_EQ(convertErrorOf([&] { EncodeDate(c.year, c.month, c.day); }),
                  "Invalid argument to date encode")
            << c.year << "-" << c.month << "-" << c.day;
        // The time is valid here, so the error has to name the date.
        EXPECT_EQ(convertErrorOf([&] { EncodeDateTime(c.year, c.month, c.day, 0, 0, 0, 0); }),
                  "Invalid argument to date encode");
        // The starting value 7 shows that a failed try leaves its output untouched.
        TDateTime out = 7;
        EXPECT_FALSE(TryEncodeDate(c.year, c.month, c.day, out));
        EXPECT_EQ(out, 7);
    }
}

TEST(EncodeTime, OutOfRangePartsRaiseTheTimeEncodeError)
{
    const struct
    {
        // Every row puts one part just past its top value; 24:00 and a leap second 60 are both
        // refused.
        uint16_t h, m, s, ms;
    } cases[] = {{24, 0, 0, 0}, {0, 60, 0, 0}, {0, 0, 60, 0}, {0, 0, 0, 1000}};
    for (const auto &c : cases) {
        EXPECT_EQ(convertErrorOf([&] { EncodeTime(c.h, c.m, c.s, c.ms); }),
                  "Invalid argument to time encode");
        // The date is valid here, so the time's own message has to come through.
        EXPECT_EQ(convertErrorOf([&] { EncodeDateTime(2024, 3, 1, c.h, c.m, c.s, c.ms); }),
                  "Invalid argument to time encode");
        TDateTime out;
        EXPECT_FALSE(TryEncodeTime(c.h, c.m, c.s, c.ms, out));
    }
}

TEST(DecodeTime, RoundsTheWholeValueToTheMillisecond)
{
    // Rounding to the millisecond comes before the split into date and time. 0.99999999999 is less
    // than a thousandth of a millisecond short of midnight, so it decodes as 31 December at 00:00.
    // The last two rows sit on either side of half a millisecond.
    const struct
    {
        TDateTime value;
        Ymd date;
        const char *time;
    } cases[] = {
        {EncodeTime(23, 59, 59, 999), {1899, 12, 30}, "23:59:59.999"},
        {45352 + EncodeTime(23, 59, 59, 999), {2024, 3, 1}, "23:59:59.999"},
        {0.99999999999, {1899, 12, 31}, "00:00:00.000"},
        {45352.999999999, {2024, 3, 2}, "00:00:00.000"},
        {45352 + EncodeTime(10, 30, 15, 250), {2024, 3, 1}, "10:30:15.250"},
        {0.5 + 0.4 / MSecsPerDay, {1899, 12, 30}, "12:00:00.000"},
        {0.5 + 0.6 / MSecsPerDay, {1899, 12, 30}, "12:00:00.001"},
    };
    // Date and time come from separate functions that must round alike. If only the time were
    // rounded, a value just before midnight would decode as 00:00 of the day that is ending.
    for (const auto &c : cases) {
        const Ymd d = decodeDate(c.value);
        EXPECT_EQ(d.year, c.date.year) << c.value;
        EXPECT_EQ(d.month, c.date.month) << c.value;
        EXPECT_EQ(d.day, c.date.day) << c.value;
        EXPECT_EQ(decodeTimeText(c.value), c.time) << c.value;
    }
}

TEST(DecodeDateTime, NegativeValuesCountBackWithTheFractionAsTime)
{
    // The integer part, cut towards zero, gives the day, and the size of the fraction gives the
    // time: -1.25 is day -1 at 06:00, not day -2 at 18:00. Hence -0.5 means noon on day 0, just as
    // 0.5 does. -1.99999999999 rounds to -2 before the split and so becomes 28 December at 00:00.
    const struct
    {
        TDateTime value;
        Ymd date;
        const char *time;
    } cases[] = {
        {-1.25, {1899, 12, 29}, "06:00:00.000"}, {-0.5, {1899, 12, 30}, "12:00:00.000"},
        {-2.75, {1899, 12, 28}, "18:00:00.000"}, {-1.99999999999, {1899, 12, 28}, "00:00:00.000"},
        {-693593.5, {1, 1, 1}, "12:00:00.000"},
    };
    for (const auto &c : cases) {
        const Ymd d = decodeDate(c.value);
        EXPECT_EQ(d.year, c.date.year) << c.value;
        EXPECT_EQ(d.month, c.date.month) << c.value;
        EXPECT_EQ(d.day, c.date.day) << c.value;
        EXPECT_EQ(decodeTimeText(c.value), c.time) << c.value;
    }
    // On a negative day the encoder has to subtract the time: -1 and 06:00 give -1 - 0.25.
    // Quarters and halves are exact in binary, so comparing with == is sound.
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), -1.25);
    EXPECT_EQ(EncodeDateTime(1, 1, 1, 12, 0, 0, 0), -693593.5);
}

TEST(DecodeDateTime, ValuesOutsideTheCalendarSplitIntoZeros)
{
    // 2958466 and -693594 lie one day beyond either end of the calendar. Infinity and 1e300 do not
    // fit an integer, so the range has to be checked before any conversion to one.
    for (TDateTime value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                            2958466.0, -693594.0, 1e300}) {
        // Starting every part at 1 proves that zeros are written. The parts are unsigned, so their
        // sum is 0 only when each of them is.
        uint16_t y = 1, mo = 1, d = 1, h = 1, mi = 1, s = 1, ms = 1;
        DecodeDateTime(value, y, mo, d, h, mi, s, ms);
        EXPECT_EQ(y + mo + d + h + mi + s + ms, 0) << value;
        EXPECT_EQ(DayOfWeek(value), 0) << value;
        // DateOf has to throw, because a returned 0 would read as 30 December 1899.
        EXPECT_EQ(convertErrorOf([&] { DateOf(value); }), "Invalid argument to date encode") << value;
        EXPECT_FALSE(DateTimeToQDateTime(value).isValid()) << value;
    }
}

TEST(Calendar, LeapYearsAndMonthLengthsFollowTheGregorianRule)
{
    // A year divisible by 4 is leap unless it is a century not divisible by 400: 1600 and 2000
    // are, 1900 and 2100 are not. Year 4 shows that the rule also reaches back before the
    // Gregorian calendar existed.
    const struct
    {
        uint16_t year;
        bool leap;
    } years[] = {{2000, true},  {1900, false}, {2024, true}, {2023, false},
                 {2100, false}, {1600, true},  {4, true}};
    for (const auto &c : years) {
        EXPECT_EQ(IsLeapYear(c.year), c.leap) << c.year;
        EXPECT_EQ(DaysInAMonth(c.year, 2), c.leap ? 29 : 28) << c.year;
    }
    EXPECT_EQ(DaysInAMonth(2023, 4), 30);
    EXPECT_EQ(DaysInAMonth(2023, 12), 31);
    // Month 13 gives 0 days instead of an exception.
    EXPECT_EQ(DaysInAMonth(2023, 13), 0);
}

TEST(Calendar, DayOfWeekCountsFromSunday)
{
    // The day is cut towards zero here as well: -1.25 stays on Friday the 29th, where rounding
    // down to -2 would give Thursday.
    const struct
    {
        TDateTime value;
        int dayOfWeek;
    } cases[] = {
        {0, 7},             // Saturday 30 Dec 1899
        {-1.25, 6},         // Friday 29 Dec 1899, 06:00
        {45347, 1},         // Sunday 25 Feb 2024
        {45352.9, 6},       // Friday 1 Mar 2024, evening
        {0.99999999999, 1}, // rounds into Sunday
        {-693593, 2},       // Monday 1 Jan 0001
    };
    for (const auto &c : cases)
        EXPECT_EQ(DayOfWeek(c.value), c.dayOfWeek) << c.value;
}

TEST(Calendar, DateOfAndTimeOfSplitTheValue)
{
    EXPECT_EQ(DateOf(45352.75), 45352);
    EXPECT_EQ(TimeOf(45352.75), 0.75);
    // The two parts of a negative value cannot simply be added back: -1 + 0.25 is -0.75, which is
    // another moment.
    EXPECT_EQ(DateOf(-1.25), -1);
    EXPECT_EQ(TimeOf(-1.25), 0.25);
    // Both functions round to the millisecond first, so together they name midnight of the next
    // day.
    EXPECT_EQ(DateOf(45352.999999999), 45353);
    EXPECT_EQ(TimeOf(45352.999999999), 0);
}

TEST(Calendar, IncMonthClampsToTheMonthEndAndKeepsTheTime)
{
    // 10:30 is 0.4375 of a day, exact in binary, so the sums in the table can be compared with ==.
    const TDateTime morning = EncodeTime(10, 30, 0, 0);
    // The last two rows cross day 0, where the time changes sign: 29 December 1899 06:00 is -1.25,
    // and a month later is 30.25. The time therefore has to be split off before the date moves and
    // joined again afterwards. Going back 13 months from January 2023 crosses two year ends and
    // lands in December 2021.
    const struct
    {
        TDateTime from;
        int months;
        TDateTime expected;
    } cases[] = {
        {EncodeDate(2023, 1, 31), 1, EncodeDate(2023, 2, 28)},
        {EncodeDate(2024, 1, 31), 1, EncodeDate(2024, 2, 29)},
        {EncodeDate(2023, 3, 31), 1, EncodeDate(2023, 4, 30)},
        {EncodeDate(2023, 3, 31), -1, EncodeDate(2023, 2, 28)},
        {EncodeDate(2023, 1, 31), -13, EncodeDate(2021, 12, 31)},
        {EncodeDate(2023, 12, 15), 1, EncodeDate(2024, 1, 15)},
        {EncodeDate(2023, 1, 31) + morning, 1, EncodeDate(2023, 2, 28) + morning},
        {EncodeDateTime(1899, 12, 29, 6, 0, 0, 0), 1, EncodeDateTime(1900, 1, 29, 6, 0, 0, 0)},
        {EncodeDateTime(1900, 1, 29, 6, 0, 0, 0), -1, -1.25},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IncMonth(c.from, c.months), c.expected) << c.from << " + " << c.months;

    // Without a count IncYear moves one year. 29 February falls back to the 28th in 2025 but is
    // kept in 2028, which is leap.
    EXPECT_EQ(IncYear(EncodeDate(2024, 2, 29)), EncodeDate(2025, 2, 28));
    EXPECT_EQ(IncYear(EncodeDate(2024, 2, 29), 4), EncodeDate(2028, 2, 29));
    // A step past either end of the calendar raises the encoder's error instead of stopping at the
    // last valid date.
    EXPECT_EQ(convertErrorOf([] { IncMonth(EncodeDate(9999, 12, 1), 1); }),
              "Invalid argument to date encode");
    EXPECT_EQ(convertErrorOf([] { IncYear(EncodeDate(1, 6, 1), -1); }), "Invalid argument to date encode");
}

TEST(Calendar, IncDayKeepsTheTimeOfDayAcrossTheEpoch)
{
    EXPECT_EQ(IncDay(45352.25, 3), 45355.25);
    EXPECT_EQ(IncDay(45352.25), 45353.25);
    // Plain addition would give 0.75, which is 18:00 on 30 December; the day and the time have to
    // be handled apart.
    EXPECT_EQ(IncDay(-1.25, 2), 1.25); // 29 Dec 1899 06:00 + 2 days is 31 Dec 1899 06:00
    EXPECT_EQ(IncDay(1.25, -2), -1.25);
    EXPECT_EQ(convertErrorOf([] { IncDay(EncodeDate(9999, 12, 31)); }), "Invalid argument to date encode");
}

TEST(FormatDateTime, Patterns)
{
    const TFormatSettings fs; // Spanish names, "/" and ":"
    // Parts below 10 make the padding visible: "zzz" writes 007 where "z" writes 7.
    const TDateTime friday = EncodeDateTime(2024, 3, 1, 14, 5, 9, 7);
    // An "m" means minutes when it follows an hour code, even across a literal as in "hh'h'mm",
    // and the month elsewhere, as in "mm hh:nn". Letters are read without regard to case, so "MM"
    // follows the same rule. Quoted text is copied as it is, and an unclosed quote runs to the end
    // of the pattern.
    const struct
    {
        const char *pattern;
        TDateTime value;
        const char *expected;
    } cases[] = {
        {"dd/mm/yyyy", friday, "01/03/2024"},
        {"DD/MM/YYYY", friday, "01/03/2024"},
        {"d/m/yy", friday, "1/3/24"},
        {"yyyy-mm-dd", friday, "2024-03-01"},
        {"mm/dd/yyyy", friday, "03/01/2024"},
        {"yyyymmdd", friday, "20240301"},
        {"y yyy", friday, "24 2024"},
        {"dd/mm/yyyy hh:nn:ss", friday, "01/03/2024 14:05:09"},
        {"DD/MM/YYYY HH:MM:SS", friday, "01/03/2024 14:05:09"},
        {"hh:mm", friday, "14:05"},
        {"hh'h'mm", friday, "14h05"},
        {"mm hh:nn", friday, "03 14:05"},
        {"h:n:s.z", friday, "14:5:9.7"},
        {"hh:nn:ss.zzz", friday, "14:05:09.007"},
        {"ddd dddd", friday, "vie viernes"},
        {"mmm MMMM", friday, "mar marzo"},
        {"ddddd", friday, "01/03/2024"},
        {"dddddd", friday, "viernes, 1 de marzo de 2024"},
        {"c", friday, "01/03/2024 14:05:09"},
        {"c", EncodeDate(2024, 3, 1), "01/03/2024"},
        {"", friday, "01/03/2024 14:05:09"},
        {"t|tt", friday, "14:05|14:05:09"},
        {"'dd' \"mm\" yyyy", friday, "dd mm 2024"},
        {"yyyy 'de' mm", friday, "2024 de 03"},
        {"yyyy 'mm", friday, "2024 mm"},
        {"[dd]-x", friday, "[01]-x"},
        {"yyyy", EncodeDate(1, 1, 1), "0001"},
        {"dd/mm/yyyy hh:nn:ss.zzz", 0.99999999999, "31/12/1899 00:00:00.000"},
        {"hh:nn:ss.zzz", EncodeTime(23, 59, 59, 999), "23:59:59.999"},
        {"dd/mm/yyyy hh:nn", -1.25, "29/12/1899 06:00"},
    };
    // "c" and the empty pattern write the short date and the long time, but "c" leaves the time
    // out at midnight. The row with 0.99999999999 checks that the formatter rounds before it
    // splits, as the decoders do.
    for (const auto &c : cases)
        EXPECT_EQ(FormatDateTime(c.pattern, c.value, fs), c.expected) << c.pattern;
}

TEST(FormatDateTime, TwelveHourClock)
{
    const TFormatSettings fs;
    // The marker comes after the hour code yet changes it, so the formatter has to know of it
    // beforehand: hour 14 becomes 02. Hours 0 and 12 both print as 12. The case of the output
    // follows the pattern, and a quoted 'am/pm' is plain text that leaves the 24-hour clock on.
    const struct
    {
        const char *pattern;
        uint16_t hour;
        const char *expected;
    } cases[] = {
        {"hh:nn am/pm", 14, "02:05 pm"}, {"h:nn AM/PM", 14, "2:05 PM"},  {"h:nn Am/Pm", 9, "9:05 Am"},
        {"h:nn am/pm", 0, "12:05 am"},   {"h:nn am/pm", 12, "12:05 pm"}, {"h a/p", 14, "2 p"},
        {"h A/P", 11, "11 A"},           {"h ampm", 14, "2 p.m."},       {"h ampm", 3, "3 a.m."},
        {"hh 'am/pm'", 14, "14 am/pm"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatDateTime(c.pattern, EncodeTime(c.hour, 5, 0, 0), fs), c.expected) << c.pattern;
}

TEST(FormatDateTime, SeparatorsAndNestedFormatsComeFromTheSettings)
{
    TFormatSettings fs;
    fs.DateSeparator = u'-';
    fs.TimeSeparator = u'.';
    const TDateTime value = EncodeDateTime(2024, 3, 1, 14, 5, 0, 0);
    // In a pattern "/" and ":" stand for the separators of the settings, whereas a "-" is copied
    // literally.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy hh:nn", value, fs), "01-03-2024 14.05");
    EXPECT_EQ(DateTimeToStr(value, fs), "01-03-2024 14.05.00");

    fs.ShortDateFormat = "ddddd[c]"; // names itself: expands once, never loops
    // The outer "ddddd" expands to "ddddd[c]". Inside that expansion both codes would expand
    // again, so they write nothing and only the brackets remain.
    EXPECT_EQ(FormatDateTime("ddddd", DateOf(value), fs), "[]");
}

TEST(FormatDateTime, StrFunctionsUseShortDateAndLongTimeFormats)
{
    TFormatSettings fs;
    fs.ShortDateFormat = "yyyy-mm-dd";
    fs.LongTimeFormat = "hh:nn:ss";
    const TDateTime value = EncodeDateTime(2024, 3, 1, 8, 7, 6, 0);
    EXPECT_EQ(DateToStr(value, fs), "2024-03-01");
    EXPECT_EQ(TimeToStr(value, fs), "08:07:06");
    EXPECT_EQ(DateTimeToStr(value, fs), "2024-03-01 08:07:06");
    // At midnight the time is left out, so a bare date and a midnight value give the same text.
    EXPECT_EQ(DateTimeToStr(DateOf(value), fs), "2024-03-01");
}

TEST(StrToDate, ReadsByTheOrderAndSeparatorOfTheSettings)
{
    const TDateTime march1 = EncodeDate(2024, 3, 1);
    // ShortDateFormat decides the order of the parts and DateSeparator the character between them;
    // leading zeros and surrounding blanks are optional. The result for "01/03/24" depends on the
    // current year, through the window tested further down.
    const struct
    {
        const TFormatSettings &fs;
        const char *text;
        TDateTime expected;
    } cases[] = {
        {dayMonthYear, "01/03/2024", march1},
        {dayMonthYear, "1/3/2024", march1},
        {dayMonthYear, "  01/03/2024 ", march1},
        {dayMonthYear, "01/03/24", march1},
        {dayMonthYear, "29/02/2024", EncodeDate(2024, 2, 29)},
        {dayMonthYear, "29/12/1899", -1},
        {dayMonthYear, "31/12/9999", 2958465},
        {monthDayYear, "03-01-2024", march1},
        {monthDayYear, "3-1-2024", march1},
        {monthDayYear, "12-31-2023", EncodeDate(2023, 12, 31)},
        {yearMonthDay, "2024-03-01", march1},
        {yearMonthDay, "2024-3-1", march1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StrToDate(c.text, c.fs), c.expected) << c.text;
        // None of the expected dates is -7, so the comparison proves that the output was written.
        TDateTime out = -7;
        EXPECT_TRUE(TryStrToDate(c.text, out, c.fs)) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(StrToDate, DayAndMonthAloneMeanThisYear)
{
    const int thisYear = QDate::currentDate().year();
    // 15 June exists in every year, so the test does not depend on when it runs. Day and month
    // still follow the order of the settings.
    EXPECT_EQ(StrToDate("15/06", dayMonthYear), EncodeDate(thisYear, 6, 15));
    EXPECT_EQ(StrToDate("06-15", monthDayYear), EncodeDate(thisYear, 6, 15));
}

TEST(StrToDate, TwoDigitYearsFallWithinFiftyYearsOfNow)
{
    const int thisYear = QDate::currentDate().year();
    // The window includes its lower end and excludes its upper one, so with fifty years to each
    // side every two-digit year has exactly one match. In 2030, for example, 80 would read as 1980
    // and 79 as 2079.
    for (int yy = 0; yy < 100; ++yy) {
        const Ymd d = decodeDate(StrToDate(QString::asprintf("01/01/%02d", yy), dayMonthYear));
        EXPECT_EQ(d.year % 100, yy);
        EXPECT_GE(d.year, thisYear - TwoDigitYearCenturyWindow) << yy;
        EXPECT_LT(d.year, thisYear + TwoDigitYearCenturyWindow) << yy;
    }
}

TEST(StrToDate, InvalidTextsRaiseTheConversionError)
{
    // Blanks are accepted around the text but not inside it, day and month take at most two
    // digits, and a time after the date is refused. With year first, "01-03-2024" fails because
    // 2024 lands in the day's place.
    const struct
    {
        const TFormatSettings &fs;
        const char *text;
    } cases[] = {
        {dayMonthYear, ""},
        {dayMonthYear, "   "},
        {dayMonthYear, "01-03-2024"},
        {dayMonthYear, "31/04/2024"},
        {dayMonthYear, "29/02/2023"},
        {dayMonthYear, "29/02/1900"},
        {dayMonthYear, "32/01/2024"},
        {dayMonthYear, "01/13/2024"},
        {dayMonthYear, "0/03/2024"},
        {dayMonthYear, "ab/03/2024"},
        {dayMonthYear, "01/03/2024x"},
        {dayMonthYear, "001/03/2024"},
        {dayMonthYear, "01//2024"},
        {dayMonthYear, "01/03/"},
        {dayMonthYear, "01/03/12345"},
        {dayMonthYear, "01"},
        {dayMonthYear, "01/03/2024 10:00"},
        {dayMonthYear, "01 /03/2024"},
        {monthDayYear, "01/03/2024"},
        {monthDayYear, "13-01-2024"},
        {yearMonthDay, "01-03-2024"},
    };
    for (const auto &c : cases) {
        // The message quotes the text exactly as passed, so a text of blanks keeps its blanks.
        EXPECT_EQ(convertErrorOf([&] { StrToDate(c.text, c.fs); }),
                  QString("'%1' is not a valid date").arg(c.text));
        TDateTime out = -7;
        EXPECT_FALSE(TryStrToDate(c.text, out, c.fs)) << c.text;
        EXPECT_EQ(out, -7);
    }
}

TEST(StrToDateTime, ReadsADateWithAnOptionalTimeOrATimeAlone)
{
    const TDateTime march1 = EncodeDate(2024, 3, 1);
    // Digits after the decimal separator are a fraction of a second: ".5" is 500 ms and ".007" is
    // 7 ms. 12:30 am is half past midnight. The 1899 row needs the time subtracted, since -1 +
    // 0.25 would be wrong.
    const struct
    {
        const char *text;
        TDateTime expected;
    } cases[] = {
        {"01/03/2024", march1},
        {"01/03/2024 14:05", march1 + EncodeTime(14, 5, 0, 0)},
        {"01/03/2024   14:05:09", march1 + EncodeTime(14, 5, 9, 0)},
        {"01/03/2024 14:05:09.007", march1 + EncodeTime(14, 5, 9, 7)},
        {"01/03/2024 14:05:09.5", march1 + EncodeTime(14, 5, 9, 500)},
        {"01/03/2024 2:05 pm", march1 + EncodeTime(14, 5, 0, 0)},
        {"01/03/2024 02:05 P.M.", march1 + EncodeTime(14, 5, 0, 0)},
        {"01/03/2024 12:30 am", march1 + EncodeTime(0, 30, 0, 0)},
        {"01/03/2024 12:30 a.m.", march1 + EncodeTime(0, 30, 0, 0)},
        {"29/12/1899 06:00", -1.25},
        {"14:05", EncodeTime(14, 5, 0, 0)},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(StrToDateTime(c.text, dayMonthYear), c.expected) << c.text;
        TDateTime out = -7;
        EXPECT_TRUE(TryStrToDateTime(c.text, out, dayMonthYear)) << c.text;
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

TEST(StrToDateTime, InvalidTextsRaiseTheConversionError)
{
    // With am or pm the hour must lie between 1 and 12, so "13:00 pm" and "0:30 am" fail. A time
    // needs at least hours and minutes, its fraction takes one to three digits, and "T" does not
    // separate date from time.
    const char *cases[] = {"",
                           "01/03/2024 25:00",
                           "01/03/2024 14",
                           "01/03/2024 14:05 xm",
                           "01/03/2024T14:05",
                           "01/03/2024 13:00 pm",
                           "01/03/2024 0:30 am",
                           "31/04/2024 10:00",
                           "01/03/2024 14:05:09.",
                           "01/03/2024 14:05:09.1234"};
    for (const char *text : cases) {
        // The message is the same whether the date or the time is at fault.
        EXPECT_EQ(convertErrorOf([&] { StrToDateTime(text, dayMonthYear); }),
                  QString("'%1' is not a valid date and time").arg(text));
        TDateTime out = -7;
        EXPECT_FALSE(TryStrToDateTime(text, out, dayMonthYear)) << text;
    }
}

TEST(StrToTime, ReadsHoursMinutesAndOptionalSecondsAndAmPm)
{
    // With "." between the parts and "," before the fraction, "14.05.09,25" reads as 250 ms, and
    // the usual "14:05" is refused.
    TFormatSettings fs;
    fs.TimeSeparator = u'.';
    fs.DecimalSeparator = u',';
    EXPECT_EQ(StrToTime("14.05", fs), EncodeTime(14, 5, 0, 0));
    EXPECT_EQ(StrToTime("14.05.09,25", fs), EncodeTime(14, 5, 9, 250));
    EXPECT_EQ(StrToTime(" 2.05 PM ", fs), EncodeTime(14, 5, 0, 0));
    EXPECT_EQ(StrToTime("12.00 AM", fs), 0);
    for (const char *text : {"", "24.00", "14.60", "14", "14:05", "0.30 pm", "14.05 p"}) {
        EXPECT_EQ(convertErrorOf([&] { StrToTime(text, fs); }),
                  QString("'%1' is not a valid time").arg(text));
        TDateTime out;
        EXPECT_FALSE(TryStrToTime(text, out, fs)) << text;
    }
}

TEST(StrToDate, ReadsBackWhatTheShortDateFormatWrites)
{
    for (const TFormatSettings *fs : {&dayMonthYear, &monthDayYear, &yearMonthDay}) {
        // The range takes in 29 February 2000 and two year ends. Adding 1 to a whole day number is
        // exact in a double, so the loop does not drift.
        for (TDateTime date = EncodeDate(1999, 12, 25); date < EncodeDate(2001, 3, 5); date += 1)
            ASSERT_EQ(StrToDate(DateToStr(date, *fs), *fs), date) << DateToStr(date, *fs).toStdString();
    }
}

TEST(QtBridges, ConvertBothWaysToTheMillisecond)
{
    const struct
    {
        TDateTime value;
        QDateTime qt;
    } cases[] = {
        {EncodeDateTime(2024, 3, 1, 14, 5, 9, 7), QDateTime(QDate(2024, 3, 1), QTime(14, 5, 9, 7))},
        {0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
        {EncodeDateTime(1, 1, 1, 12, 0, 0, 0), QDateTime(QDate(1, 1, 1), QTime(12, 0))},
        {EncodeDateTime(9999, 12, 31, 23, 59, 59, 999),
         QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999))},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(DateTimeToQDateTime(c.value), c.qt) << c.value;
        EXPECT_EQ(QDateTimeToDateTime(c.qt), c.value) << c.value;
        EXPECT_EQ(DateTimeToQDate(c.value), c.qt.date()) << c.value;
        // Going through QDate loses the time, so the result is compared with DateOf: for -1.25
        // both are -1.
        EXPECT_EQ(QDateToDateTime(c.qt.date()), DateOf(c.value)) << c.value;
    }
    // An invalid Qt value becomes 0, which a caller cannot tell apart from 30 December 1899.
    EXPECT_EQ(QDateTimeToDateTime(QDateTime()), 0);
    EXPECT_EQ(QDateToDateTime(QDate()), 0);
    // A UTC value is turned into local time first. Comparing it with its own toLocalTime() holds
    // in whatever zone the test runs.
    EXPECT_EQ(QDateTimeToDateTime(QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC)),
              QDateTimeToDateTime(QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC).toLocalTime()));
}

TEST(Clock, NowIsTheLocalTimeSplitIntoDateAndTime)
{
    // Now() is bracketed by two readings of the same clock, so no fixed time is needed.
    const TDateTime before = QDateTimeToDateTime(QDateTime::currentDateTime());
    const TDateTime now = Now();
    const TDateTime after = QDateTimeToDateTime(QDateTime::currentDateTime());
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
    const TDateTime date = Date();
    EXPECT_EQ(date, std::floor(date));
    // Midnight may fall between the two readings, so either day is accepted.
    EXPECT_TRUE(date == DateOf(now) || date == DateOf(after));
    EXPECT_GE(Time(), 0);
    EXPECT_LT(Time(), 1);
}
