/*
 * Implements a tagged value whose type tag selects which field holds the data, along with its
 * conversions, arrays and comparisons. Numeric conversions meet in number, which yields an
 * Extended; toInteger and AsCurrency add rounding and range checks, while integers bypass floating
 * point to stay exact. VarCompareValue picks a common type from both tags and calls these
 * conversions, so comparing can raise their errors, and the relational operators only interpret
 * its result. Conversion to and from QVariant recurses through array elements.
 */
#include "variant.h"

#include "exception.h"

#include <QDateTime>
#include <QVariantList>
#include <QVariantMap>
#include <cfloat>
#include <cmath>
#include <limits>

namespace {

QString typeName(VarType type)
{
    // Indexed by the tag, so the order must match the VarType enum; a new tag needs its name at
    // the same position.
    static const char *const names[] = {"Empty",    "Null", "Smallint", "Integer",       "Int64", "Double",
                                        "Currency", "Date", "Boolean",  "UnicodeString", "Array"};
    return QString::fromLatin1(names[type]);
}

bool isIntegerKind(VarType type)
{
    return type == varSmallint || type == varInteger || type == varInt64 || type == varBoolean;
}

// Halves to even, as the platform's FPU rounding does.
Extended roundHalfEven(Extended x)
{
    const Extended floor = std::floor(x);
    const Extended fraction = x - floor;
    // On a tie the floor is kept if even, else the next integer is taken: 2.5 gives 2, 3.5 gives
    // 4, and -2.5 has floor -3, which is odd, so it gives -2. NaN fails both tests and comes back
    // as NaN, which AsCurrency relies on.
    if (fraction > 0.5L || (fraction == 0.5L && std::fmod(floor, 2.0L) != 0))
        return floor + 1;
    return floor;
}

// Uses only comparisons, so for NaN all three fail and the result is vrNotEqual, not an order.
template <typename T> TVariantRelationship relation(T a, T b)
{
    if (a < b)
        return vrLessThan;
    if (b < a)
        return vrGreaterThan;
    return a == b ? vrEqual : vrNotEqual; // NaN
}

const QString lowKey = QStringLiteral("low");
const QString itemsKey = QStringLiteral("items");

} // namespace

Variant Variant::Null()
{
    Variant v;
    v.m_type = varNull;
    return v;
}

Variant Variant::FromDate(TDateTime value)
{
    // The double constructor stores the value in m_real; only the tag has to change.
    Variant v(value);
    v.m_type = varDate;
    return v;
}

void Variant::castError(::VarType target) const
{
    throw EVariantTypeCastError(QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                                    .arg(typeName(m_type), typeName(target)));
}

void Variant::overflowError(::VarType target) const
{
    throw EVariantOverflowError(
        QStringLiteral("Overflow while converting variant of type (%1) into type (%2)")
            .arg(typeName(m_type), typeName(target)));
}

// The target serves only to name the wanted type in the error. Null, arrays and text that does not
// parse as a number leave the switch and raise the cast error.
Extended Variant::number(::VarType target) const
{
    switch (m_type) {
    case varEmpty:
        return 0;
    case varSmallint:
    case varInteger:
    case varInt64:
    case varBoolean:
        return Extended(m_int);
    case varCurrency:
        // Currency is held as an integer count of ten-thousandths: 12345 stands for 1.2345.
        return Extended(m_int) / 10000;
    case varDouble:
    case varDate:
        return m_real;
    case varString: {
        Extended value = 0;
        if (rtl::TryStrToFloat(m_text, value))
            return value;
        break;
    }
    case varNull:
    case varArray:
        break;
    }
    castError(target);
}

// Takes one of two routes. Integer kinds, and text that parses as an integer, are range-checked as
// int64_t with no rounding. Everything else goes through number and is rounded half to even, so
// the text "2.5" becomes 2. The range is checked after rounding: 32767.4 fits a Smallint, while
// 32767.5 rounds to 32768 and overflows.
int64_t Variant::toInteger(::VarType target, int64_t min, int64_t max) const
{
    int64_t exact = 0;
    if (isIntegerKind(m_type) || (m_type == varString && rtl::TryStrToInt64(m_text, exact))) {
        // For text, TryStrToInt64 has already filled exact; the integer kinds still have to be
        // copied from m_int.
        if (isIntegerKind(m_type))
            exact = m_int;
        if (exact < min || exact > max)
            overflowError(target);
        return exact;
    }
    const Extended value = number(target);
    // Tested apart because NaN would otherwise fail the range check below and be reported as an
    // overflow.
    if (std::isnan(value))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    const Extended rounded = roundHalfEven(value);
    // Infinities end up here as overflows. The check must precede the cast, since converting an
    // out-of-range floating value to int64_t is undefined.
    if (!(rounded >= Extended(min) && rounded <= Extended(max)))
        overflowError(target);
    return int64_t(rounded);
}

int16_t Variant::AsSmallint() const
{
    return int16_t(toInteger(varSmallint, INT16_MIN, INT16_MAX));
}

int32_t Variant::AsInteger() const
{
    return int32_t(toInteger(varInteger, INT32_MIN, INT32_MAX));
}

int64_t Variant::AsInt64() const
{
    return toInteger(varInt64, INT64_MIN, INT64_MAX);
}

double Variant::AsDouble() const
{
    const Extended value = number(varDouble);
    // Only finite values too large for a double are refused; infinities and NaN pass through
    // unchanged.
    if (std::isfinite(value) && std::fabs(value) > DBL_MAX)
        overflowError(varDouble);
    return double(value);
}

Extended Variant::AsExtended() const
{
    return number(varDouble);
}

rtl::Currency Variant::AsCurrency() const
{
    // Returned as stored, so an existing Currency is not divided by 10000 and scaled up again.
    if (m_type == varCurrency)
        return rtl::Currency{m_int};
    // Scaled in extended precision, as the platform does: 0.00005 becomes 0.0001.
    const Extended scaled = roundHalfEven(number(varCurrency) * 10000);
    if (std::isnan(scaled))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    if (!(scaled >= Extended(INT64_MIN) && scaled <= Extended(INT64_MAX)))
        overflowError(varCurrency);
    return rtl::Currency{int64_t(scaled)};
}

TDateTime Variant::AsDateTime() const
{
    // Text is parsed as a date and never reaches number, so it is not read as a day count; other
    // types give their numeric value as the date.
    if (m_type != varString)
        return double(number(varDate));
    TDateTime value = 0;
    if (!rtl::TryStrToDateTime(m_text, value))
        castError(varDate);
    return value;
}

bool Variant::AsBoolean() const
{
    // Other text falls through to number: "0" is false, "2" is true, and text that is no number
    // raises the cast error.
    if (m_type == varString) {
        if (m_text.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        if (m_text.compare(u"false", Qt::CaseInsensitive) == 0)
            return false;
    }
    return number(varBoolean) != 0;
}

QString Variant::AsString() const
{
    switch (m_type) {
    case varEmpty:
        return QString();
    case varSmallint:
    case varInteger:
    case varInt64:
        return rtl::IntToStr(m_int);
    case varDouble:
        return rtl::FloatToStr(m_real);
    case varCurrency:
        return rtl::FloatToStr(Extended(m_int) / 10000);
    case varDate:
        return rtl::DateTimeToStr(m_real);
    case varBoolean:
        return m_int ? QStringLiteral("True") : QStringLiteral("False");
    case varString:
        return m_text;
    case varNull:
    case varArray:
        break;
    }
    castError(varString);
}

// Turns an index within the array's own bounds into a vector position: with low bound 5, index 7
// gives 2. The subtraction is done in 64 bits so that extreme bounds cannot overflow. Both index
// operators go through here, so indexing a value that is not an array raises the cast error.
size_t Variant::offset(int index) const
{
    if (m_type != varArray)
        castError(varArray);
    const int64_t position = int64_t(index) - m_low;
    if (position < 0 || position >= int64_t(m_items.size()))
        throw EVariantBadIndexError(QStringLiteral("Variant or safe array index out of bounds"));
    return size_t(position);
}

const Variant &Variant::operator[](int index) const
{
    return m_items[offset(index)];
}

Variant &Variant::operator[](int index)
{
    return m_items[offset(index)];
}

QVariant Variant::toQVariant() const
{
    // Each case returns except varArray, which leaves the switch for the list code below.
    switch (m_type) {
    case varEmpty:
        return QVariant();
    case varNull:
        return QVariant::fromValue(nullptr);
    case varSmallint:
        return QVariant::fromValue(int16_t(m_int));
    case varInteger:
        return QVariant(int(m_int));
    case varInt64:
        return QVariant(qlonglong(m_int));
    case varDouble:
        return QVariant(m_real);
    case varCurrency:
        return QVariant::fromValue(rtl::Currency{m_int});
    case varDate:
        return QVariant(rtl::DateTimeToQDateTime(m_real));
    case varBoolean:
        return QVariant(m_int != 0);
    case varString:
        return QVariant(m_text);
    case varArray:
        break;
    }
    QVariantList items;
    items.reserve(qsizetype(m_items.size()));
    for (const Variant &item : m_items)
        items.append(item.toQVariant());
    if (m_low == 0)
        return items;
    // A plain list cannot carry a low bound, so it travels beside the items; fromQVariant
    // recognises this shape.
    return QVariantMap{{lowKey, m_low}, {itemsKey, items}};
}

Variant Variant::fromQVariant(const QVariant &value)
{
    if (!value.isValid())
        return Variant();
    // Must come before the type tests, or a null of a known type would be converted as a value of
    // that type.
    if (value.isNull())
        return Null();
    if (value.metaType() == QMetaType::fromType<rtl::Currency>())
        return value.value<rtl::Currency>();
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Short:
        return int16_t(value.toInt());
    case QMetaType::Int:
    // An unsigned short always fits 32 bits, whereas unsigned int is widened to Int64 because its
    // upper half would not.
    case QMetaType::UShort:
        return int32_t(value.toInt());
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return int64_t(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Checked while still unsigned, as larger values have no Int64 counterpart.
        if (value.toULongLong() > uint64_t(INT64_MAX))
            throw EVariantOverflowError(QStringLiteral("Overflow while converting %1 into type (Int64)")
                                            .arg(QString::fromLatin1(value.metaType().name())));
        return int64_t(value.toLongLong());
    case QMetaType::Float:
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QDate:
        return FromDate(rtl::QDateToDateTime(value.toDate()));
    case QMetaType::QDateTime:
        return FromDate(rtl::QDateTimeToDateTime(value.toDateTime()));
    case QMetaType::QVariantList: {
        const QVariantList items = value.toList();
        // An empty list asks for bounds 0 to -1, which VarArrayCreate accepts as an array with no
        // elements.
        Variant array = rtl::VarArrayCreate(0, int(items.size()) - 1);
        for (qsizetype i = 0; i < items.size(); ++i)
            array.m_items[size_t(i)] = fromQVariant(items[i]);
        return array;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        // Only a map of exactly these two keys, with a list under the second, is taken as an
        // array; any other map raises the cast error at the end.
        if (map.size() == 2 && map.contains(lowKey) &&
            map.value(itemsKey).metaType().id() == QMetaType::QVariantList) {
            // The list case builds the array with low bound 0; the stored bound then replaces it
            // without moving elements.
            Variant array = fromQVariant(map.value(itemsKey));
            array.m_low = map.value(lowKey).toInt();
            return array;
        }
        break;
    }
    default:
        break;
    }
    throw EVariantTypeCastError(QStringLiteral("Could not convert %1 into a variant")
                                    .arg(QString::fromLatin1(value.metaType().name())));
}

namespace rtl {

Variant VarArrayCreate(int low, int high)
{
    // A high bound one below the low one is allowed and means no elements; anything lower is
    // refused. Bounds 1 to 3 give three elements, 3 to 2 none. The 64-bit arithmetic keeps low - 1
    // from overflowing at INT_MIN.
    if (int64_t(high) < int64_t(low) - 1)
        throw EVariantError(QStringLiteral("Invalid variant array bounds [%1..%2]").arg(low).arg(high));
    Variant array;
    array.m_type = varArray;
    array.m_low = low;
    array.m_items.resize(size_t(int64_t(high) - low + 1));
    return array;
}

Variant VarArrayOf(std::initializer_list<Variant> items)
{
    Variant array;
    array.m_type = varArray;
    array.m_items.assign(items);
    return array;
}

int VarArrayLowBound(const Variant &value)
{
    if (!VarIsArray(value))
        value.castError(varArray);
    return value.m_low;
}

// Relies on VarArrayLowBound to reject values that are not arrays. An empty array yields its low
// bound minus one.
int VarArrayHighBound(const Variant &value)
{
    // 64-bit sum: an array ending at INT_MAX must not overflow on the way
    return int(int64_t(VarArrayLowBound(value)) + int64_t(value.m_items.size()) - 1);
}

bool VarIsArray(const Variant &value)
{
    return value.Type() == varArray;
}

bool VarIsNull(const Variant &value)
{
    return value.Type() == varNull;
}

bool VarIsEmpty(const Variant &value)
{
    return value.Type() == varEmpty;
}

::VarType VarType(const Variant &value)
{
    return value.Type();
}

// Only Null is special here, since AsString would raise for it; an array still raises.
QString VarToStr(const Variant &value)
{
    return VarIsNull(value) ? QString() : value.AsString();
}

// The order of the tests matters: Empty and Null are settled before any conversion, so Empty
// against 0 is vrNotEqual although Empty converts to 0, and Null never reaches a conversion that
// would raise.
TVariantRelationship VarCompareValue(const Variant &a, const Variant &b)
{
    const ::VarType ta = a.Type();
    const ::VarType tb = b.Type();
    if (ta == varEmpty || ta == varNull || tb == varEmpty || tb == varNull)
        return ta == tb ? vrEqual : vrNotEqual;
    if (ta == varArray || tb == varArray)
        throw EVariantError(QStringLiteral("Invalid variant operation"));
    // QString::compare gives a negative, zero or positive number, which relation turns into an
    // order by comparing it with 0.
    if (ta == varString && tb == varString)
        return relation(QString::compare(a.AsString(), b.AsString(), Qt::CaseSensitive), 0);
    if (isIntegerKind(ta) && isIntegerKind(tb))
        return relation(a.AsInt64(), b.AsInt64());
    // Compares the scaled integers, so no digits are lost to a double; Currency against another
    // numeric type takes the double route at the end.
    if (ta == varCurrency && tb == varCurrency)
        return relation(a.AsCurrency().scaled, b.AsCurrency().scaled);
    if ((ta == varDate && tb == varString) || (ta == varString && tb == varDate))
        return relation(a.AsDateTime(), b.AsDateTime());
    return relation(a.AsDouble(), b.AsDouble());
}

} // namespace rtl

bool operator==(const Variant &a, const Variant &b)
{
    return rtl::VarCompareValue(a, b) == vrEqual;
}

bool operator<(const Variant &a, const Variant &b)
{
    return rtl::VarCompareValue(a, b) == vrLessThan;
}

// Not written as the negation of greater-than, because vrNotEqual must give false: Null <= 5 and
// Null > 5 are both false.
bool operator<=(const Variant &a, const Variant &b)
{
    const TVariantRelationship r = rtl::VarCompareValue(a, b);
    return r == vrLessThan || r == vrEqual;
}

bool operator>(const Variant &a, const Variant &b)
{
    return rtl::VarCompareValue(a, b) == vrGreaterThan;
}

// Names both accepted results for the same reason, so a comparison involving NaN is false here
// too.
bool operator>=(const Variant &a, const Variant &b)
{
    const TVariantRelationship r = rtl::VarCompareValue(a, b);
    return r == vrGreaterThan || r == vrEqual;
}
