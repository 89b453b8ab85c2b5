/*
 * Converts column values to and from CSV text by way of a few kinds that KindOf derives from the
 * field type. Parsing, formatting and key text each switch on that kind, so moving a type to
 * another kind changes all three, and IsCsvType with them. A parse fault is raised with its reason
 * only.
 */
#include "csvvalues.h"

#include "platform/db/dbvalues.h"
#include "platform/rtl/exception.h"

#include <QDate>
#include <QRegularExpression>
#include <cmath>

namespace {

enum class TKind { Integer, Number, Date, Text, Other };

// Dates travel as days; a time of day and a generated key have no CSV form.
TKind KindOf(TFieldType type)
{
    switch (FieldFamily(type)) {
    case TFieldFamily::Integer:
        // ftAutoInc is in the integer family and ftTime in the date family, so both have to be
        // singled out by name.
        return type == ftAutoInc ? TKind::Other : TKind::Integer;
    case TFieldFamily::Real:
        return TKind::Number;
    case TFieldFamily::DateTime:
        return type == ftTime ? TKind::Other : TKind::Date;
    case TFieldFamily::Text:
        return TKind::Text;
    default:
        return TKind::Other;
    }
}

Variant ParseInteger(const QString &text, TFieldType type)
{
    static const QRegularExpression form(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = form.match(text).hasMatch();
    // toLongLong clears ok on overflow, so a number of 30 digits is reported as no integer, not as
    // out of range.
    const qint64 value = ok ? text.toLongLong(&ok) : 0;
    if (!ok)
        throw Exception(QStringLiteral("no es un número entero"));
    const TIntegerRange range = IntegerRange(type);
    if (value < range.Min || value > range.Max)
        throw Exception(QStringLiteral("fuera del rango %1 a %2").arg(range.Min).arg(range.Max));
    return Variant(int64_t(value));
}

// One decimal mark, a point or a comma; a number that holds both has a thousands separator, which
// would make "1.234" mean one thing in one file and another in the next.
Variant ParseNumber(const QString &text)
{
    // Takes "7,5", ".5", "7." and "1e3" and refuses "1,234.5". A single mark is always the decimal
    // one: "1,234" is 1.234.
    static const QRegularExpression form(
        QStringLiteral("^[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)([eE][+-]?[0-9]+)?$"));
    bool ok = form.match(text).hasMatch();
    const double value = ok ? QString(text).replace(u',', u'.').toDouble(&ok) : 0;
    if (!ok || !std::isfinite(value))
        throw Exception(QStringLiteral("no es un número (se escribe 7.5 o 7,5, sin separador de miles)"));
    return Variant(value);
}

Variant ParseDate(const QString &text)
{
    static const QRegularExpression iso(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
    // The year may have any number of digits here so that 05/03/24 gets the message about four
    // digits and not the general one.
    static const QRegularExpression dayFirst(QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})/([0-9]+)$"));
    QDate date;
    if (const QRegularExpressionMatch match = iso.match(text); match.hasMatch()) {
        date = QDate(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    } else if (const QRegularExpressionMatch match = dayFirst.match(text); match.hasMatch()) {
        if (match.captured(3).size() != 4)
            throw Exception(QStringLiteral("el año se escribe con cuatro cifras (dd/mm/aaaa)"));
        // Day first: 05/03/2024 is 5 March.
        date = QDate(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    } else {
        throw Exception(QStringLiteral("no es una fecha (se escribe AAAA-MM-DD o dd/mm/aaaa)"));
    }
    // The patterns check digits only; 2023-02-29 matches and is refused here.
    if (!date.isValid())
        throw Exception(QStringLiteral("esa fecha no existe"));
    return Variant::FromDate(rtl::QDateToDateTime(date));
}

// Below 9.0e15 a double holds whole numbers exactly and the cast to qint64 cannot overflow.
// 1200000 is written as digits, where the 'g' format would give 1.2e+06.
QString FormatNumber(double value)
{
    // Whole numbers without an exponent, so that codes read as codes.
    if (std::trunc(value) == value && std::fabs(value) < 9.0e15)
        return QString::number(qint64(value));
    // The fewest digits that read back as the same double: 0.1 stays 0.1.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

bool IsCsvType(TFieldType type)
{
    return KindOf(type) != TKind::Other;
}

Variant ParseCsvValue(const QString &field, TFieldType type, int size)
{
    // Texts lose their outer spaces too, and a field of spaces alone becomes NULL.
    const QString text = field.trimmed();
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
    // Reached only by a field with text in it; an empty one has returned NULL above, whatever the
    // column's type.
    throw Exception(QStringLiteral("tipo de columna que un archivo CSV no lleva"));
}

QString FormatCsvValue(const Variant &value, TFieldType type)
{
    // NULL and an empty text both come out as an empty field, which reads back as NULL.
    if (rtl::VarIsNull(value) || rtl::VarIsEmpty(value))
        return {};
    switch (KindOf(type)) {
    case TKind::Integer:
        return QString::number(value.AsInt64());
    case TKind::Number:
        return FormatNumber(value.AsDouble());
    case TKind::Date:
        // A time of day is dropped here; CsvKeyText keeps it.
        return rtl::DateTimeToQDate(value.AsDateTime()).toString(QStringLiteral("yyyy-MM-dd"));
    case TKind::Text:
    case TKind::Other:
        break;
    }
    return value.AsString();
}

QString CsvKeyText(const Variant &value, TFieldType type)
{
    if (rtl::VarIsNull(value) || rtl::VarIsEmpty(value))
        return {};
    switch (KindOf(type)) {
    case TKind::Date:
        // The type is fixed to ftDateTime, whatever the column's own, so that a date from the file
        // and one from a row get the same form.
        return DbDateText(value.AsDateTime(), ftDateTime);
    case TKind::Text: {
        // Only trailing spaces go: "AB  " and "AB" give one key, while " AB" stays different.
        QString text = value.AsString();
        while (text.endsWith(u' '))
            text.chop(1);
        return text;
    }
    default:
        return FormatCsvValue(value, type);
    }
}
