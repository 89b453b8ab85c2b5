#pragma once

#include "formatsettings.h"

#include <QString>
#include <cstdint>

// Extended precision as the platform's 80-bit float (long double on x86-64 Linux).
using Extended = long double;

namespace rtl {

// Integers.
QString IntToStr(int64_t value);
int32_t StrToInt(const QString &text);          // EConvertError "'<text>' is not a valid integer value"
int64_t StrToInt64(const QString &text);
int32_t StrToIntDef(const QString &text, int32_t defaultValue);
bool TryStrToInt(const QString &text, int32_t &out);
bool TryStrToInt64(const QString &text, int64_t &out);

// Floats. The general form: shortest text that reads back, up to 15 significant digits, the
// locale's decimal separator, exponent form "1.5E20" outside the plain range.
QString FloatToStr(Extended value, const TFormatSettings &fs = FormatSettings());
// Reads an optional sign, digits with the locale's decimal separator, an optional exponent;
// blanks around are allowed, thousands separators are not. EConvertError
// "'<text>' is not a valid floating point value".
Extended StrToFloat(const QString &text, const TFormatSettings &fs = FormatSettings());
bool TryStrToFloat(const QString &text, Extended &out, const TFormatSettings &fs = FormatSettings());
bool TryStrToFloat(const QString &text, double &out, const TFormatSettings &fs = FormatSettings());

// Pattern formatting: '0' digit or zero, '#' digit or nothing, '.' decimal point (locale separator out),
// ',' thousands grouping (locale separator out), 'E+' 'E-' 'e+' 'e-' exponent, "..." '...' literals,
// ';' separates the positive, negative and zero sections. Rounds halves away from zero on the
// decimal value of the number (the platform's rule). An empty pattern gives FloatToStr.
QString FormatFloat(const QString &format, Extended value, const TFormatSettings &fs = FormatSettings());

// Currency: a 64-bit integer scaled by 10,000, as the platform stores it.
struct Currency
{
    int64_t scaled = 0;
    static Currency fromDouble(double v); // rounds to 4 decimals, halves to even; ERangeError-free: EOverflow
    double toDouble() const { return double(scaled) / 10000.0; }
    friend bool operator==(Currency a, Currency b) { return a.scaled == b.scaled; }
};

} // namespace rtl
