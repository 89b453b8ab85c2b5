#pragma once

#include "platform/data/fieldtype.h"
#include "platform/rtl/variant.h"

#include <QStringList>
#include <deque>

enum TParamType { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };

// A statement parameter. IsNull() holds for Null and for Empty (never assigned). The typed setters
// set DataType too; SetValue sets it only while it is ftUnknown, from the value's variant type.
class TParam
{
public:
    TParam() = default;
    TParam(TFieldType type, const QString &name, TParamType paramType)
        : ParamType(paramType), m_name(name), m_dataType(type)
    {
    }

    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    TFieldType DataType() const { return m_dataType; }
    void SetDataType(TFieldType type) { m_dataType = type; }

    const Variant &Value() const { return m_value; }
    void SetValue(const Variant &value);
    bool IsNull() const;
    void Clear() { m_value = Variant(); }

    // A parameter without a value reads as "", 0 or false, as a field does.
    QString AsString() const { return IsNull() ? QString() : m_value.AsString(); }
    int32_t AsInteger() const { return IsNull() ? 0 : m_value.AsInteger(); }
    int16_t AsSmallInt() const { return IsNull() ? int16_t(0) : m_value.AsSmallint(); }
    double AsFloat() const { return IsNull() ? 0 : m_value.AsDouble(); }
    TDateTime AsDateTime() const { return IsNull() ? 0 : m_value.AsDateTime(); }
    TDateTime AsDate() const { return AsDateTime(); }
    bool AsBoolean() const { return !IsNull() && m_value.AsBoolean(); }

    void SetAsString(const QString &value) { assign(ftString, Variant(value)); }
    void SetAsInteger(int32_t value) { assign(ftInteger, Variant(value)); }
    void SetAsSmallInt(int16_t value) { assign(ftSmallint, Variant(value)); }
    void SetAsFloat(double value) { assign(ftFloat, Variant(value)); }
    void SetAsDate(TDateTime value) { assign(ftDate, Variant::FromDate(value)); }
    void SetAsDateTime(TDateTime value) { assign(ftDateTime, Variant::FromDate(value)); }
    void SetAsBoolean(bool value) { assign(ftBoolean, Variant(value)); }

    TParamType ParamType = ptUnknown;
    int Size = 0;

private:
    void assign(TFieldType type, Variant value);

    QString m_name;
    TFieldType m_dataType = ftUnknown;
    Variant m_value;
};

// An ordered list of parameters. Several entries may share a name; lookups by name are
// case-insensitive and find the first entry. References stay valid while entries are added.
class TParams
{
public:
    int Count() const { return int(m_items.size()); }
    // EListError "List index out of bounds (%d)" outside 0..Count()-1.
    TParam &Items(int index);
    const TParam &Items(int index) const;
    TParam &operator[](int index) { return Items(index); }
    const TParam &operator[](int index) const { return Items(index); }

    // EDatabaseError "Parameter '<name>' not found" when absent.
    TParam &ParamByName(const QString &name);
    const TParam &ParamByName(const QString &name) const;
    TParam *FindParam(const QString &name);
    const TParam *FindParam(const QString &name) const;

    TParam &CreateParam(TFieldType type, const QString &name, TParamType paramType);
    void Clear() { m_items.clear(); }

    // Reads the :NAME markers of a statement, in order, skipping quoted texts ('...' with '' inside,
    // "..."), comments (-- to the end of the line, /* ... */) and '::' casts. With doCreate, adds an
    // input parameter of unknown type for every name not yet in the list (a repeated name gives one).
    // Returns the statement with each marker replaced by '?' (numbered: '$1', '$2', ... as PostgreSQL
    // numbers them); occurrences, when given, receives every marker's name in order, repeats included,
    // for positional binding.
    QString ParseSQL(const QString &sql, bool doCreate, QStringList *occurrences = nullptr,
                     bool numbered = false);

    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::deque<TParam> m_items;
};
