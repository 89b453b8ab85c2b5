#include "csvvalues.h"

#include "platform/rtl/exception.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace {

enum class TKind { Integer, Number, Date, Text, Other };

TKind KindOf(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftShortint:
    case ftByte:
    case ftLongWord:
        return TKind::Integer;
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
    case ftSingle:
        return TKind::Number;
    case ftDate:
    case ftDateTime:
    case ftTimeStamp:
        return TKind::Date;
    case ftString:
    case ftFixedChar:
    case ftWideString:
    case ftMemo:
    case ftWideMemo:
        return TKind::Text;
    default:
        return TKind::Other;
    }
}

struct TRange
{
    qint64 Min;
    qint64 Max;
};

TRange RangeOf(TFieldType type)
{
    switch (type) {
    case ftSmallint:
        return {std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()};
    case ftInteger:
        return {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
    case ftWord:
        return {0, std::numeric_limits<uint16_t>::max()};
    case ftShortint:
        return {std::numeric_limits<int8_t>::min(), std::numeric_limits<int8_t>::max()};
    case ftByte:
        return {0, std::numeric_limits<uint8_t>::max()};
    case ftLongWord:
        return {0, std::numeric_limits<uint32_t>::max()};
    default:
        return {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()};
    }
}

Variant ParseInteger(const QString &text, TFieldType type)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = form.match(text).hasMatch();
    const qint64 value = ok ? text.toLongLong(&ok) : 0;
    if (!ok)
        throw Exception(QStringLiteral("entero inválido \"%1\"").arg(text));
    const TRange range = RangeOf(type);
    if (value < range.Min || value > range.Max)
        throw Exception(QStringLiteral("%1 fuera del rango %2 a %3").arg(text).arg(range.Min).arg(range.Max));
    return Variant(int64_t(value));
}

Variant ParseNumber(const QString &text)
{
    static const QRegularExpression form(
        QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]+)?$"));
    bool ok = form.match(text).hasMatch();
    const double value = ok ? text.toDouble(&ok) : 0;
    if (!ok || !std::isfinite(value))
        throw Exception(
            QStringLiteral("número inválido \"%1\" (se escribe con punto decimal, p. ej. 7.5)").arg(text));
    return Variant(value);
}

Variant ParseDate(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{4}-[0-9]{2}-[0-9]{2}$"));
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    if (!form.match(text).hasMatch() || !date.isValid())
        throw Exception(QStringLiteral("fecha inválida \"%1\" (se escribe AAAA-MM-DD)").arg(text));
    return Variant::FromDate(rtl::QDateToDateTime(date));
}

QString FormatNumber(double value)
{
    // Whole numbers without an exponent, so that codes read as codes.
    if (std::trunc(value) == value && std::fabs(value) < 9.0e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

bool IsCsvType(TFieldType type)
{
    return KindOf(type) != TKind::Other;
}

Variant ParseCsvValue(const QString &text, TFieldType type, int size)
{
    if (text.isEmpty())
        return Variant::Null();
    switch (KindOf(type)) {
    case TKind::Integer:
        return ParseInteger(text, type);
    case TKind::Number:
        return ParseNumber(text);
    case TKind::Date:
        return ParseDate(text);
    case TKind::Text:
        if (size > 0 && text.size() > size)
            throw Exception(QStringLiteral("más de %1 caracteres").arg(size));
        return Variant(text);
    case TKind::Other:
        break;
    }
    throw Exception(QStringLiteral("tipo de columna que un archivo CSV no lleva"));
}

QString FormatCsvValue(const Variant &value, TFieldType type)
{
    if (rtl::VarIsNull(value) || rtl::VarIsEmpty(value))
        return {};
    switch (KindOf(type)) {
    case TKind::Integer:
        return QString::number(value.AsInt64());
    case TKind::Number:
        return FormatNumber(value.AsDouble());
    case TKind::Date:
        return rtl::DateTimeToQDate(value.AsDateTime()).toString(QStringLiteral("yyyy-MM-dd"));
    case TKind::Text:
    case TKind::Other:
        break;
    }
    return value.AsString();
}
