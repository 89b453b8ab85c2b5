#pragma once

#include "datetime.h"
#include "numbers.h"

#include <QVariant>
#include <cstdint>
#include <initializer_list>
#include <vector>

enum VarType {
    varEmpty,
    varNull,
    varSmallint,
    varInteger,
    varInt64,
    varDouble,
    varCurrency,
    varDate,
    varBoolean,
    varString,
    varArray
};

class Variant;

namespace rtl {
Variant VarArrayCreate(int low, int high);                // high - low + 1 empty elements
Variant VarArrayOf(std::initializer_list<Variant> items); // low bound 0
int VarArrayLowBound(const Variant &value);
int VarArrayHighBound(const Variant &value);
} // namespace rtl

// The platform's tagged value. Empty (unassigned) converts to 0, "", false and date 0; Null converts
// to nothing. Failed conversions raise EVariantTypeCastError "Could not convert variant of type
// (Null) into type (Double)", out-of-range ones EVariantOverflowError. Text converts with the
// process FormatSettings(). Booleans are -1 and 0 as numbers. Arrays are one-dimensional with their
// own bounds; an element may be an array again. Copies are independent values.
class Variant
{
public:
    Variant() = default;
    Variant(int16_t value) : m_type(varSmallint), m_int(value) {}
    Variant(int32_t value) : m_type(varInteger), m_int(value) {}
    Variant(int64_t value) : m_type(varInt64), m_int(value) {}
    Variant(double value) : m_type(varDouble), m_real(value) {}
    Variant(rtl::Currency value) : m_type(varCurrency), m_int(value.scaled) {}
    Variant(bool value) : m_type(varBoolean), m_int(value ? -1 : 0) {}
    Variant(QString value) : m_type(varString), m_text(std::move(value)) {}
    Variant(const char *utf8) : Variant(QString::fromUtf8(utf8)) {}

    static Variant Null();
    static Variant FromDate(TDateTime value);

    ::VarType Type() const { return m_type; }

    int16_t AsSmallint() const;
    int32_t AsInteger() const;
    int64_t AsInt64() const;
    double AsDouble() const;
    Extended AsExtended() const;
    rtl::Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    bool AsBoolean() const;
    QString AsString() const;

    // Elements by index within the array's bounds; EVariantBadIndexError outside them.
    const Variant &operator[](int index) const;
    Variant &operator[](int index);

    // Empty is an invalid QVariant; Null a null one (std::nullptr_t); Currency the rtl::Currency
    // type; Date a local QDateTime (millisecond precision); an array with low bound 0 a QVariantList,
    // any other a QVariantMap {"low": int, "items": QVariantList}. fromQVariant also takes a null
    // QVariant of any type (as database drivers give), QDate, the other integer widths and float.
    QVariant toQVariant() const;
    static Variant fromQVariant(const QVariant &value);

private:
    friend Variant rtl::VarArrayCreate(int low, int high);
    friend Variant rtl::VarArrayOf(std::initializer_list<Variant> items);
    friend int rtl::VarArrayLowBound(const Variant &value);
    friend int rtl::VarArrayHighBound(const Variant &value);

    Extended number(::VarType target) const;
    int64_t toInteger(::VarType target, int64_t min, int64_t max) const;
    [[noreturn]] void castError(::VarType target) const;
    [[noreturn]] void overflowError(::VarType target) const;
    size_t offset(int index) const;

    ::VarType m_type = varEmpty;
    int64_t m_int = 0; // integers, Boolean, Currency (scaled)
    double m_real = 0; // Double, Date
    QString m_text;
    int m_low = 0;
    std::vector<Variant> m_items;
};

enum TVariantRelationship { vrEqual, vrLessThan, vrGreaterThan, vrNotEqual };

namespace rtl {

bool VarIsArray(const Variant &value);
bool VarIsNull(const Variant &value);
bool VarIsEmpty(const Variant &value);
::VarType VarType(const Variant &value);
QString VarToStr(const Variant &value); // "" for Null and Empty

// Empty equals Empty and Null equals Null; either against anything else is vrNotEqual (not ordered).
// Integer kinds (Smallint, Integer, Int64, Boolean) compare exactly; a Date with a text compares as
// dates; two texts compare by character codes, case-sensitive; anything else with a number compares
// as doubles, the other side converted (a text that is no number raises EVariantTypeCastError).
// Arrays are not comparable (EVariantError).
TVariantRelationship VarCompareValue(const Variant &a, const Variant &b);

} // namespace rtl

bool operator==(const Variant &a, const Variant &b);
bool operator<(const Variant &a, const Variant &b);
bool operator<=(const Variant &a, const Variant &b);
bool operator>(const Variant &a, const Variant &b);
bool operator>=(const Variant &a, const Variant &b);
