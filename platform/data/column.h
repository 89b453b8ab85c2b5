#pragma once

#include "platform/data/fieldtype.h"
#include "platform/rtl/variant.h"

#include <QString>
#include <cstdint>
#include <vector>

// The values of one field for every stored record, in the narrowest form its type allows: numbers
// and dates as 8 bytes, texts as QString, ftVariant as whole Variants; nulls as a bit per record.
// Values are given already coerced to the field's type (TField::Coerce).
class TColumn
{
public:
    enum Kind { Integer, Real, Text, Any };

    explicit TColumn(TFieldType type);

    TFieldType Type() const { return m_type; }
    Kind StorageKind() const { return m_kind; }
    size_t Size() const { return m_nulls.size(); }
    void Reserve(size_t count);
    void Clear();

    void Append(const Variant &value);
    void Set(size_t row, const Variant &value);
    Variant Get(size_t row) const;
    bool IsNull(size_t row) const { return m_nulls[row]; }
    // Compares a stored value with value 0 of key (a column of the same type): texts by prefix when
    // partial and without case when caseInsensitive, everything else by value; Null equals Null.
    bool Matches(size_t row, const TColumn &key, bool partial, bool caseInsensitive) const;

    // Raw access for scans; valid only for the matching kind and a non-null row.
    int64_t IntegerAt(size_t row) const { return m_ints[row]; }
    double RealAt(size_t row) const { return m_reals[row]; }
    const QString &TextAt(size_t row) const { return m_texts[row]; }
    const Variant &AnyAt(size_t row) const { return m_any[row]; }

private:
    TFieldType m_type;
    Kind m_kind;
    std::vector<bool> m_nulls;
    std::vector<int64_t> m_ints;
    std::vector<double> m_reals;
    std::vector<QString> m_texts;
    std::vector<Variant> m_any;
};
