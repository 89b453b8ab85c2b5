#pragma once

#include "formatsettings.h"

#include <QString>
#include <cstdint>

// Extended precision as the platform's 80-bit float (long double on x86-64 Linux).
using Extended = long double;

namespace rtl {

// Integers.
QString IntToStr(int64_t value);
// Leading blanks, a sign, decimal digits or "$"/"0x" hexadecimal (which may use the full unsigned
// width: "$FFFFFFFF" is -1); nothing after the digits. EConvertError "'<text>' is not a valid integer value".
int32_t StrToInt(const QString &text);
int64_t StrToInt64(const QString &text);
int32_t StrToIntDef(const QString &text, int32_t defaultValue);
bool TryStrToInt(const QString &text, int32_t &out);
bool TryStrToInt64(const QString &text, int64_t &out);

// Floats. The general form: shortest text that reads back, up to 15 significant digits, the
// locale's decimal separator, exponent form "1.5E20" outside the plain range.
QString FloatToStr(Extended value, const TFormatSettings &fs = FormatSettings());
// Reads an optional sign, digits with the locale's decimal separator, an optional exponent;
// blanks around are allowed, thousands separators are not. "NAN" and "INF" are refused, so that no
// text passes as a number that is not finite. Values beyond the target type's range fail; values too small
// for it read as zero. EConvertError "'<text>' is not a valid floating point value".
Extended StrToFloat(const QString &text, const TFormatSettings &fs = FormatSettings());
bool TryStrToFloat(const QString &text, Extended &out, const TFormatSettings &fs = FormatSettings());
bool TryStrToFloat(const QString &text, double &out, const TFormatSettings &fs = FormatSettings());

// Pattern formatting: '0' digit or zero, '#' digit or nothing, '.' decimal point (locale separator out),
// ',' thousands grouping (locale separator out), 'E+' 'E-' 'e+' 'e-' exponent, "..." '...' literals,
// ';' separates the positive, negative and zero sections. Rounds halves away from zero on the 18
// significant digits of the extended value (the platform's rule: 2.675L gives "2.68", the double
// 2.675, 2.67499999999999982..., gives "2.67"). A value that rounds to zero takes the zero section,
// else the first one without a sign. Fixed patterns give FloatToStr beyond 18 integer digits, and
// an empty pattern or section gives FloatToStr.
QString FormatFloat(const QString &format, Extended value, const TFormatSettings &fs = FormatSettings());

// Currency: a 64-bit integer scaled by 10,000, as the platform stores it.
struct Currency
{
    int64_t scaled = 0;
    // Rounds to 4 decimals, halves to even; outside the 64-bit range EOverflow, NaN EInvalidOp.
    static Currency fromDouble(double v);
    double toDouble() const { return double(scaled) / 10000.0; }
    friend bool operator==(Currency a, Currency b) { return a.scaled == b.scaled; }
};

} // namespace rtl
