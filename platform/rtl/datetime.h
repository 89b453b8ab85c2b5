#pragma once

#include "formatsettings.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

// TDateTime: whole days since 30 December 1899, fraction = time of day. A duration is a difference.
// Negative values count back from 1899-12-30; their fraction is still the time of day (-1.25 is
// 29 Dec 1899 06:00), as the platform defines it.
using TDateTime = double;

namespace rtl {

constexpr double MSecsPerDay = 86400000.0;
constexpr int MinYear = 1;
constexpr int MaxYear = 9999;
// Two-digit years typed into a date fall within this many years of the current year.
constexpr int TwoDigitYearCenturyWindow = 50;

// Composing. Invalid parts raise EConvertError with the platform's texts
// ("Invalid argument to date encode", "Invalid argument to time encode").
TDateTime EncodeDate(uint16_t year, uint16_t month, uint16_t day);
TDateTime EncodeTime(uint16_t hour, uint16_t min, uint16_t sec, uint16_t msec);
TDateTime EncodeDateTime(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t min,
                         uint16_t sec, uint16_t msec);
bool TryEncodeDate(uint16_t year, uint16_t month, uint16_t day, TDateTime &out);
bool TryEncodeTime(uint16_t hour, uint16_t min, uint16_t sec, uint16_t msec, TDateTime &out);

// Splitting (real Gregorian calendar), after rounding the whole value to the millisecond. A value
// outside years 1..9999 (or NaN) splits into zeros; functions that build a new value from it raise
// EConvertError "Invalid argument to date encode".
void DecodeDate(TDateTime value, uint16_t &year, uint16_t &month, uint16_t &day);
void DecodeTime(TDateTime value, uint16_t &hour, uint16_t &min, uint16_t &sec, uint16_t &msec);
void DecodeDateTime(TDateTime value, uint16_t &year, uint16_t &month, uint16_t &day, uint16_t &hour,
                    uint16_t &min, uint16_t &sec, uint16_t &msec);

bool IsLeapYear(uint16_t year); // Gregorian rule
uint16_t DaysInAMonth(uint16_t year, uint16_t month);
int DayOfWeek(TDateTime value);    // 1 = Sunday ... 7 = Saturday; 0 outside the calendar
TDateTime DateOf(TDateTime value); // midnight of the same day
TDateTime TimeOf(TDateTime value); // time of day only
TDateTime IncDay(TDateTime value, int days = 1);
TDateTime IncMonth(TDateTime value, int months = 1); // clamps to the month's last day, keeps the time
TDateTime IncYear(TDateTime value, int years = 1);

TDateTime Now();
TDateTime Date();
TDateTime Time();

// Formatting with the platform's tokens: d dd ddd dddd ddddd dddddd, m mm mmm mmmm, yy yyyy, h hh, n nn,
// s ss, z zzz, t tt, c, am/pm a/p ampm, / and : (locale separators), "..." and '...' literals.
// "m" right after "h"/"hh" means minutes. An empty format is "c".
QString FormatDateTime(const QString &format, TDateTime value, const TFormatSettings &fs = FormatSettings());
QString DateToStr(TDateTime value, const TFormatSettings &fs = FormatSettings());
QString TimeToStr(TDateTime value, const TFormatSettings &fs = FormatSettings());
QString DateTimeToStr(TDateTime value, const TFormatSettings &fs = FormatSettings());

// Parsing by the short date format's order of day, month and year and the date separator; the
// year may be left out (current year) or given with two digits (TwoDigitYearCenturyWindow). A time
// reads "h:n[:s[.z]]" with an optional am/pm. Failures raise EConvertError
// "'<text>' is not a valid date" ("... valid date and time", "... valid time").
TDateTime StrToDate(const QString &text, const TFormatSettings &fs = FormatSettings());
bool TryStrToDate(const QString &text, TDateTime &out, const TFormatSettings &fs = FormatSettings());
TDateTime StrToDateTime(const QString &text, const TFormatSettings &fs = FormatSettings());
bool TryStrToDateTime(const QString &text, TDateTime &out, const TFormatSettings &fs = FormatSettings());
TDateTime StrToTime(const QString &text, const TFormatSettings &fs = FormatSettings());
bool TryStrToTime(const QString &text, TDateTime &out, const TFormatSettings &fs = FormatSettings());

// Bridges to Qt (local time, millisecond precision). An invalid QDateTime/QDate (a null field)
// becomes 0; a value outside the calendar becomes an invalid QDateTime/QDate.
QDateTime DateTimeToQDateTime(TDateTime value);
TDateTime QDateTimeToDateTime(const QDateTime &value);
QDate DateTimeToQDate(TDateTime value);
TDateTime QDateToDateTime(QDate value);

} // namespace rtl
