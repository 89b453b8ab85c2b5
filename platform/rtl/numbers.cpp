/*
 * Converts integers and floats to and from text and writes floats by pattern. The parsers return
 * an empty optional on bad input; the Try functions then leave their output untouched, StrToIntDef
 * gives the default and the plain functions raise EConvertError. Finite floats are written from
 * DecimalDigits: the digits are taken from the value once, rounded as decimal text and then read
 * place by place. FormatFloat picks a section, scans its layout, rounds to its places and lets
 * SectionWriter walk the same section again, so the scan and the writer must read a pattern alike.
 */
#include "numbers.h"

#include "exception.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <optional>
#include <string>

namespace rtl {

namespace {

// QChar::isDigit would also take digits of other scripts, which parseFloat could not narrow to
// char.
bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Skips U+0020 only; a tab or a no-break space stays and makes the parse fail.
qsizetype skipBlanks(QStringView text, qsizetype i)
{
    while (i < text.size() && text[i] == u' ')
        ++i;
    return i;
}

// ---- Integers ----

int digitValue(QChar c, unsigned base)
{
    const char16_t code = c.unicode();
    if (code >= u'0' && code <= u'9')
        return code - u'0';
    // Setting bit 0x20 folds 'A'..'F' onto 'a'..'f' and brings no other character into that range.
    const char16_t lower = code | 0x20;
    if (base == 16 && lower >= u'a' && lower <= u'f')
        return lower - u'a' + 10;
    return -1;
}

// Leading blanks, a sign, "$" or "0x" for hexadecimal, then digits up to the end. Hexadecimal
// texts may use the full unsigned width and wrap to negative ("$FFFFFFFF" is -1), as the platform's.
std::optional<int64_t> parseInteger(QStringView text, int bits)
{
    qsizetype i = skipBlanks(text, 0);
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    unsigned base = 10;
    if (i < text.size() && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < text.size() && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // A bare sign or prefix has no digits and is refused. Trailing blanks fail too, in the loop
    // below, because a blank has no digit value.
    if (i == text.size())
        return std::nullopt;

    const uint64_t signedMax = (uint64_t(1) << (bits - 1)) - 1;
    // With 32 bits the limit is 2147483647, one more after a minus sign so that the lowest value
    // can be read, and 4294967295 for hexadecimal.
    const uint64_t limit = base == 16 ? (signedMax << 1) + 1 : signedMax + (negative ? 1 : 0);
    uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int digit = digitValue(text[i], base);
        // Tests before multiplying, so magnitude cannot wrap. With limit 2147483647 and magnitude
        // 214748364, digit 7 gives (limit - 7) / 10 = 214748364 and passes; digit 8 gives
        // 214748363 and fails.
        if (digit < 0 || magnitude > (limit - digit) / base)
            return std::nullopt;
        magnitude = magnitude * base + digit;
    }
    // Negating as unsigned keeps the lowest value defined, as its positive counterpart does not
    // fit the signed type. The narrowing below then extends the sign of 32-bit results.
    const uint64_t twosComplement = negative ? uint64_t(0) - magnitude : magnitude;
    return bits == 32 ? int64_t(int32_t(uint32_t(twosComplement))) : int64_t(twosComplement);
}

[[noreturn]] void throwInvalidInteger(const QString &text)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}

// ---- Decimal digits of a float ----

// value = ±0.digits × 10^exponent; digits carry no trailing zeros and are empty for zero.
struct DecimalDigits
{
    std::string digits;
    int exponent = 0;
    bool negative = false;
};

// The 18 significant digits that an 80-bit float holds, as the platform takes them before any
// rounding to fewer digits.
constexpr int ExtendedDigits = 18;
// FloatToStr rounds to this many digits to hide the binary tail: 0.1 held as a double has the 18
// digits 100000000000000006, which shrink to "1".
constexpr int GeneralDigits = 15;

// The exponent stays as it is, because it counts from the front of the digits.
void stripTrailingZeros(DecimalDigits &d)
{
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
}

// Needs a finite value. 1234.5 prints as 1.2345...e+03 and becomes digits "12345" with exponent 4,
// one above the printed one because the point moves ahead of the first digit. Negative zero gives
// empty digits with negative set, so callers test for empty digits before writing a sign.
DecimalDigits decimalDigitsOf(Extended value)
{
    DecimalDigits d;
    d.negative = std::signbit(value);
    char text[48];
    std::snprintf(text, sizeof text, "%.*Le", ExtendedDigits - 1, std::fabs(value));
    // "d.ddddddddddddddddde±x"
    d.digits.push_back(text[0]);
    // fabs leaves no sign in the text, so the offsets are fixed: the point at 1, the 17 decimals
    // from 2, 'e' at 19 and the exponent's sign at 20.
    d.digits.append(text + 2, ExtendedDigits - 1);
    d.exponent = std::atoi(text + ExtendedDigits + 2) + 1;
    stripTrailingZeros(d);
    if (d.digits.empty())
        d.exponent = 0;
    return d;
}

// Keeps `count` significant digits, halves away from zero.
void roundToSignificant(DecimalDigits &d, int count)
{
    // A negative count means the value lies below a tenth of the last place kept: 0.04 at 0
    // decimals has exponent -1, count -1, and becomes zero. Count 0 can still round up: 0.6
    // becomes "1" with exponent 1.
    if (count < 0) {
        d.digits.clear();
    } else if (count < int(d.digits.size())) {
        const bool up = d.digits[count] >= '5';
        d.digits.resize(count);
        if (up) {
            // Nines that carry would turn into trailing zeros, which this form does not hold, so
            // they are dropped. 9.996 cut to 3 digits leaves "999", loses them all and becomes "1"
            // with exponent 2, which is 10.
            while (!d.digits.empty() && d.digits.back() == '9')
                d.digits.pop_back();
            if (d.digits.empty()) {
                d.digits.assign(1, '1');
                ++d.exponent;
            } else {
                ++d.digits.back();
            }
        }
        stripTrailingZeros(d);
    }
    if (d.digits.empty())
        d.exponent = 0;
}

// Digits before the point count as significant too: 12.345 at 2 decimals keeps 2 + 2 = 4 digits.
// Since the stored value decides, a double 1.005 (1.00499999999999989) gives 1.00.
void roundToDecimals(DecimalDigits &d, int decimals)
{
    if (!d.digits.empty())
        roundToSignificant(d, d.exponent + decimals);
}

// The digit `position` places left of the point (negative: right of it).
char digitAt(const DecimalDigits &d, int position)
{
    // For 1234.5 (exponent 4), position 0 is index 3, the '4', and position -1 is index 4, the
    // '5'. Places outside the digits read as '0', which supplies leading and trailing zeros.
    const int index = d.exponent - 1 - position;
    return index >= 0 && index < int(d.digits.size()) ? d.digits[index] : '0';
}

QString specialText(Extended value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// ---- Float parsing ----

locale_t cLocale()
{
    // Made once and kept for the life of the process. parseFloat always hands over '.', so parsing
    // must not follow the decimal point of the process locale.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

// Each type has its own parser so that a double is rounded once, straight from the text; going
// through Extended could round twice and end on a neighbouring value.
template <typename Float> Float parseCText(const char *text);
template <> Extended parseCText<Extended>(const char *text)
{
    return strtold_l(text, nullptr, cLocale());
}
template <> double parseCText<double>(const char *text)
{
    return strtod_l(text, nullptr, cLocale());
}

// Blanks, sign, digits with the locale's decimal separator, an optional exponent, blanks. The words
// NAN and INF that FloatToStr writes are refused: a loose value must never pass as an amount.
template <typename Float> std::optional<Float> parseFloat(QStringView text, const TFormatSettings &fs)
{
    // Rebuilds the number in C syntax while checking it. The thousand separator is not accepted:
    // with the default settings "1,234.5" stops at the comma and fails the end check.
    std::string c;
    qsizetype i = skipBlanks(text, 0);
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        c.push_back(char(text[i].unicode()));
        ++i;
    }
    int mantissaDigits = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        if (isAsciiDigit(text[i])) {
            ++mantissaDigits;
            c.push_back(char(text[i].unicode()));
        } else if (text[i] == fs.DecimalSeparator && !point) {
            point = true;
            c.push_back('.');
        } else {
            break;
        }
    }
    // Accepts "5." and ".5" but refuses a lone separator.
    if (mantissaDigits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == u'E' || text[i] == u'e')) {
        c.push_back('e');
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            c.push_back(char(text[i++].unicode()));
        const qsizetype exponentStart = i;
        for (; i < text.size() && isAsciiDigit(text[i]); ++i)
            c.push_back(char(text[i].unicode()));
        if (i == exponentStart)
            return std::nullopt;
    }
    if (skipBlanks(text, i) != text.size())
        return std::nullopt;
    const Float value = parseCText<Float>(c.c_str());
    // Too large a number comes back as infinity and is refused; one too small to hold passes as
    // zero or a tiny value.
    if (std::isinf(value))
        return std::nullopt;
    return value;
}

// ---- Pattern formatting ----

// What one section of a pattern asks for, found by a first scan.
struct SectionLayout
{
    int integerPlaces = 0;    // '0' and '#' before the point
    int requiredInteger = 0;  // from the first '0' before the point up to the point
    int decimalPlaces = 0;    // '0' and '#' after the point
    int requiredDecimals = 0; // up to the last '0' after the point
    // Set by a comma anywhere outside quotes; its place in the pattern has no effect.
    bool grouping = false;
    bool scientific = false;
};

// Index of the quote that closes the literal opened at `i` (the end when it is not closed).
qsizetype literalEnd(QStringView section, qsizetype i)
{
    const qsizetype close = section.indexOf(section[i], i + 1);
    return close < 0 ? section.size() : close;
}

// An 'E' without a sign after it is an ordinary literal.
bool isExponentAt(QStringView section, qsizetype i)
{
    return (section[i] == u'E' || section[i] == u'e') && i + 1 < section.size() &&
           (section[i + 1] == u'+' || section[i + 1] == u'-');
}

// "#,##0.0#" gives 4 integer places with the first zero at index 3, so 1 required integer digit,
// then 2 decimal places of which 1 is required, and grouping on.
SectionLayout scanSection(QStringView section)
{
    SectionLayout layout;
    int firstZero = -1;
    bool inFraction = false;
    for (qsizetype i = 0; i < section.size();) {
        const QChar c = section[i];
        if (c == u'"' || c == u'\'') {
            // An unclosed quote moves i past the end, which the loop condition allows for.
            i = literalEnd(section, i) + 1;
            continue;
        }
        if (isExponentAt(section, i)) {
            layout.scientific = true;
            break;
        }
        if (c == u'0' || c == u'#') {
            if (inFraction) {
                ++layout.decimalPlaces;
                if (c == u'0')
                    layout.requiredDecimals = layout.decimalPlaces;
            } else {
                if (c == u'0' && firstZero < 0)
                    firstZero = layout.integerPlaces;
                ++layout.integerPlaces;
            }
        } else if (c == u'.') {
            inFraction = true;
        } else if (c == u',') {
            layout.grouping = true;
        }
        ++i;
    }
    layout.requiredInteger = firstZero < 0 ? 0 : layout.integerPlaces - firstZero;
    // In scientific form the exponent is chosen to fill all integer places, so '#' there counts as
    // '0'.
    if (layout.scientific)
        layout.requiredInteger = layout.integerPlaces;
    return layout;
}

bool hasPlaceholders(const SectionLayout &layout)
{
    return layout.integerPlaces + layout.decimalPlaces > 0;
}

// Writes one section with the rounded digits; the sign, if any, is already written.
class SectionWriter
{
public:
    // Keeps references and a view, so the arguments must outlive the writer. The counters are not
    // reset, so one object serves one writeTo call.
    SectionWriter(QStringView section, const SectionLayout &layout, const DecimalDigits &digits, int exponent,
                  const TFormatSettings &fs)
        : m_section(section), m_layout(layout), m_digits(digits), m_exponent(exponent), m_fs(fs)
    {
        // Decimals the value really has: 1234.5 gives 5 - 4 = 1, 0.05 gives 1 + 1 = 2, and 1200
        // gives a negative number that becomes 0.
        const int significantDecimals = std::max(0, int(digits.digits.size()) - digits.exponent);
        // A section without digit places (a zero section "Zero") writes only its literals.
        if (hasPlaceholders(layout))
            m_shownInteger = std::max(std::max(digits.exponent, 0), layout.requiredInteger);
        // Required places pad and optional ones follow the value: 1234.5 in "0.00#" shows max(2,
        // 1) = 2 decimals, "1234.50".
        m_shownDecimals =
            std::min(layout.decimalPlaces, std::max(layout.requiredDecimals, significantDecimals));
    }

    void writeTo(QString &out)
    {
        bool inFraction = false;
        for (qsizetype i = 0; i < m_section.size();) {
            const QChar c = m_section[i];
            if (c == u'"' || c == u'\'') {
                const qsizetype end = literalEnd(m_section, i);
                out += m_section.mid(i + 1, end - i - 1);
                i = end + 1;
                continue;
            }
            if (isExponentAt(m_section, i)) {
                writeIntegerOnce(out);
                i = writeExponent(out, i);
                out += m_section.mid(i);
                return;
            }
            if ((c == u'0' || c == u'#') && !inFraction) {
                writeIntegerOnce(out);
                // Places are numbered from the left down to 0, so literals between them keep their
                // spot: 5551234 in "000-0000" gives "555-1234".
                writeIntegerPlace(out, m_layout.integerPlaces - 1 - m_integerSeen++);
            } else if ((c == u'0' || c == u'#') && inFraction) {
                if (m_fractionSeen < m_shownDecimals)
                    out += QLatin1Char(digitAt(m_digits, -1 - m_fractionSeen));
                ++m_fractionSeen;
            } else if (c == u'.' && !inFraction) {
                // A pattern such as ".00" has no integer place, so the 12 of 12.5 is written here.
                writeIntegerOnce(out);
                inFraction = true;
                // No separator is left dangling: 5 in "0.##" gives "5".
                if (m_shownDecimals > 0)
                    out += m_fs.DecimalSeparator;
            } else if (c != u',') {
                out += c;
            }
            ++i;
        }
        writeIntegerOnce(out);
    }

private:
    // The separator follows a digit whose position is a multiple of 3 above 0: in 1234567 those
    // are positions 6 and 3, giving "1,234,567".
    void writeDigit(QString &out, int position)
    {
        out += QLatin1Char(digitAt(m_digits, position));
        if (m_layout.grouping && position > 0 && position % 3 == 0)
            out += m_fs.ThousandSeparator;
    }

    // The digits that have no place of their own go where the first place is (or at the point).
    void writeIntegerOnce(QString &out)
    {
        if (m_integerWritten)
            return;
        m_integerWritten = true;
        // 1234567 in "#,##0" shows 7 digits over 4 places, so positions 6, 5 and 4 are written
        // here and the places take 3 to 0.
        for (int position = m_shownInteger - 1; position >= m_layout.integerPlaces; --position)
            writeDigit(out, position);
    }

    void writeIntegerPlace(QString &out, int position)
    {
        // Places above the shown digits write nothing, not even a separator: 5 in "#,##0" gives
        // "5".
        if (position < m_shownInteger)
            writeDigit(out, position);
    }

    // Writes "E+00" and the like; returns the index after the exponent's digit places.
    qsizetype writeExponent(QString &out, qsizetype i)
    {
        // "E+" writes a sign for either direction, "E-" only for negative exponents. The zeros set
        // a least width: exponent 4 in "E+00" gives "E+04", while 123 keeps its three digits.
        const bool alwaysSign = m_section[i + 1] == u'+';
        out += m_section[i];
        if (m_exponent < 0)
            out += u'-';
        else if (alwaysSign)
            out += u'+';
        i += 2;
        int places = 0;
        for (; i < m_section.size() && m_section[i] == u'0'; ++i)
            ++places;
        out += QString::number(std::abs(m_exponent)).rightJustified(places, u'0');
        return i;
    }

    QStringView m_section;
    const SectionLayout &m_layout;
    const DecimalDigits &m_digits;
    int m_exponent;
    const TFormatSettings &m_fs;
    int m_shownInteger = 0;
    int m_shownDecimals = 0;
    int m_integerSeen = 0;
    int m_fractionSeen = 0;
    bool m_integerWritten = false;
};

// Splits at ';' outside quotes into the positive, negative and zero sections; missing ones are
// empty and any further ones are ignored.
std::array<QStringView, 3> splitSections(QStringView format)
{
    // The views point into format, which must outlive them.
    std::array<QStringView, 3> sections;
    size_t count = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < format.size() && count < sections.size();) {
        if (format[i] == u'"' || format[i] == u'\'') {
            i = literalEnd(format, i) + 1;
        } else if (format[i] == u';') {
            sections[count++] = format.mid(start, i - start);
            start = ++i;
        } else {
            ++i;
        }
    }
    // Stores the text after the last ';', or the whole format when there is none. After three full
    // sections there is no slot left and the rest is dropped.
    if (count < sections.size())
        sections[count] = format.mid(start);
    return sections;
}

// The platform writes fixed patterns with at most 18 integer digits; larger values get the
// general form.
constexpr int MaxFixedIntegerDigits = 18;

} // namespace

QString IntToStr(int64_t value)
{
    return QString::number(value);
}

int32_t StrToInt(const QString &text)
{
    int32_t value;
    if (!TryStrToInt(text, value))
        throwInvalidInteger(text);
    return value;
}

int64_t StrToInt64(const QString &text)
{
    int64_t value;
    if (!TryStrToInt64(text, value))
        throwInvalidInteger(text);
    return value;
}

int32_t StrToIntDef(const QString &text, int32_t defaultValue)
{
    int32_t value;
    return TryStrToInt(text, value) ? value : defaultValue;
}

bool TryStrToInt(const QString &text, int32_t &out)
{
    // The width sets the range: "2147483648" fails, while "$80000000" reads as -2147483648.
    const auto value = parseInteger(text, 32);
    if (value)
        out = int32_t(*value);
    return value.has_value();
}

bool TryStrToInt64(const QString &text, int64_t &out)
{
    const auto value = parseInteger(text, 64);
    if (value)
        out = *value;
    return value.has_value();
}

QString FloatToStr(Extended value, const TFormatSettings &fs)
{
    if (!std::isfinite(value))
        return specialText(value);
    DecimalDigits d = decimalDigitsOf(value);
    roundToSignificant(d, GeneralDigits);
    // Leaves before the sign is looked at, so negative zero is written "0".
    if (d.digits.empty())
        return QStringLiteral("0");

    QString out;
    if (d.negative)
        out += u'-';
    // 0.0001 has exponent -3 and stays plain, 0.00001 becomes "1E-5"; 1E15 has exponent 16 and is
    // the first power of ten in this form.
    if (d.exponent > GeneralDigits || d.exponent < -3) {
        out += QLatin1Char(d.digits[0]);
        if (d.digits.size() > 1)
            out += fs.DecimalSeparator + QLatin1StringView(d.digits.data() + 1, d.digits.size() - 1);
        out += u'E' + QString::number(d.exponent - 1);
        return out;
    }
    // At least one integer digit is written, so 0.05 gets its leading zero from digitAt.
    const int integerDigits = std::max(d.exponent, 1);
    for (int position = integerDigits - 1; position >= 0; --position)
        out += QLatin1Char(digitAt(d, position));
    // Negative for values such as 1200 (2 digits, exponent 4), which then get no separator and no
    // decimals.
    const int decimals = int(d.digits.size()) - d.exponent;
    if (decimals > 0)
        out += fs.DecimalSeparator;
    for (int i = 1; i <= decimals; ++i)
        out += QLatin1Char(digitAt(d, -i));
    return out;
}

Extended StrToFloat(const QString &text, const TFormatSettings &fs)
{
    Extended value;
    if (!TryStrToFloat(text, value, fs))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

bool TryStrToFloat(const QString &text, Extended &out, const TFormatSettings &fs)
{
    const auto value = parseFloat<Extended>(text, fs);
    if (value)
        out = *value;
    return value.has_value();
}

bool TryStrToFloat(const QString &text, double &out, const TFormatSettings &fs)
{
    const auto value = parseFloat<double>(text, fs);
    if (value)
        out = *value;
    return value.has_value();
}

QString FormatFloat(const QString &format, Extended value, const TFormatSettings &fs)
{
    if (!std::isfinite(value))
        return specialText(value);
    const std::array<QStringView, 3> sections = splitSections(format);
    const auto present = [&](size_t index) { return !sections[index].isEmpty(); };

    // A missing negative or zero section falls back to the first one.
    size_t chosen = 0;
    if (value < 0 && present(1))
        chosen = 1;
    else if (value == 0 && present(2))
        chosen = 2;
    if (sections[chosen].isEmpty())
        return FloatToStr(value, fs);

    // Kept unrounded because the zero section may ask for a second rounding to its own decimals.
    const DecimalDigits exact = decimalDigitsOf(value);
    SectionLayout layout = scanSection(sections[chosen]);
    if (!layout.scientific && exact.exponent > MaxFixedIntegerDigits)
        return FloatToStr(value, fs);

    DecimalDigits d = exact;
    int exponent = 0;
    // Rounds first, as a carry can raise the exponent. In "0.00E+00", 12345 becomes "123" with
    // exponent 5, so 5 - 1 = 4 is written: "1.23E+04". 9.999 carries to "1" with exponent 2 and
    // gives "1.00E+01".
    if (layout.scientific) {
        roundToSignificant(d, layout.integerPlaces + layout.decimalPlaces);
        if (!d.digits.empty()) {
            exponent = d.exponent - layout.integerPlaces;
            d.exponent = layout.integerPlaces;
        }
    } else if (hasPlaceholders(layout)) {
        roundToDecimals(d, layout.decimalPlaces);
        // A value that rounds to zero is written as zero: the zero section, else the first one unsigned.
        if (d.digits.empty() && chosen != 2) {
            // -0.004 in "0.00;(0.00)" rounds to zero and is written "0.00", not "(0.00)".
            chosen = present(2) ? 2 : 0;
            layout = scanSection(sections[chosen]);
            d = exact;
            roundToDecimals(d, layout.decimalPlaces);
        }
    }

    QString out;
    out.reserve(sections[chosen].size() + 2 * MaxFixedIntegerDigits);
    // The negative section brings its own marks, so a minus is added for the first section only,
    // and not when no digits are left.
    if (chosen == 0 && !d.digits.empty() && d.negative)
        out += u'-';
    SectionWriter(sections[chosen], layout, d, exponent, fs).writeTo(out);
    return out;
}

// Stores ten-thousandths in an int64_t: 12.34 becomes 123400, and 0.03125, scaled to the tie
// 312.5, becomes 312. NaN is caught first because it would pass both range comparisons below.
Currency Currency::fromDouble(double v)
{
    if (std::isnan(v))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    // Scaled in extended precision and rounded in the default mode, to nearest with halves to even.
    const Extended scaled = std::nearbyint(Extended(v) * 10000.0L);
    // 2^63 itself does not fit int64_t but -2^63 does, hence >= on one side and < on the other.
    // Infinities fail here as well.
    constexpr Extended limit = 9223372036854775808.0L; // 2^63
    if (scaled >= limit || scaled < -limit)
        throw EOverflow(QStringLiteral("Floating point overflow"));
    return Currency{int64_t(scaled)};
}

} // namespace rtl
