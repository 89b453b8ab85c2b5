#pragma once

#include <QString>
#include <cstdint>
#include <vector>

enum TFieldType {
    ftUnknown,
    ftString,
    ftFixedChar,
    ftWideString,
    ftSmallint,
    ftInteger,
    ftWord,
    ftLargeint,
    ftAutoInc,
    ftFloat,
    ftCurrency,
    ftBCD,
    ftFMTBcd,
    ftSingle,
    ftDate,
    ftTime,
    ftDateTime,
    ftTimeStamp,
    ftBoolean,
    ftMemo,
    ftWideMemo,
    ftBlob,
    ftGraphic,
    ftShortint,
    ftByte,
    ftLongWord,
    ftVariant
};
constexpr int FieldTypeCount = ftVariant + 1;

// Strings of this size when a definition gives none (a string field needs a size).
constexpr int DefaultStringSize = 20;

struct TFieldDef
{
    QString Name;
    TFieldType DataType = ftUnknown;
    int Size = 0; // characters for string types; 0 = no limit for memos and non-strings
    bool Required = false;
};

// Ordered field definitions; names compare case-insensitively.
class TFieldDefs
{
public:
    TFieldDef &Add(const QString &name, TFieldType type, int size = 0, bool required = false);
    void Add(const TFieldDef &def) { m_items.push_back(def); }
    int Count() const { return int(m_items.size()); }
    // EListError "List index out of bounds (%d)" outside 0..Count()-1.
    const TFieldDef &Items(int index) const;
    TFieldDef &Items(int index);
    const TFieldDef &operator[](int index) const { return Items(index); }
    int IndexOf(const QString &name) const; // -1 when absent
    const TFieldDef *Find(const QString &name) const;
    void Clear() { m_items.clear(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }
    friend bool operator==(const TFieldDefs &a, const TFieldDefs &b);

private:
    std::vector<TFieldDef> m_items;
};

bool operator==(const TFieldDef &a, const TFieldDef &b);

// What a type's values are, for code that treats a whole family of types alike.
enum class TFieldFamily {
    Text,     // ftString, ftFixedChar, ftWideString, ftMemo, ftWideMemo
    Integer,  // ftSmallint, ftInteger, ftWord, ftLargeint, ftAutoInc, ftShortint, ftByte, ftLongWord
    Real,     // ftFloat, ftCurrency, ftBCD, ftFMTBcd, ftSingle
    DateTime, // ftDate, ftTime, ftDateTime, ftTimeStamp
    Boolean,  // ftBoolean
    Binary,   // ftBlob, ftGraphic
    Other     // ftUnknown, ftVariant
};
TFieldFamily FieldFamily(TFieldType type);

// True for the types whose values are text and whose Size limits the length.
inline bool IsStringFieldType(TFieldType type)
{
    return FieldFamily(type) == TFieldFamily::Text;
}

inline bool IsNumericFieldType(TFieldType type)
{
    const TFieldFamily family = FieldFamily(type);
    return family == TFieldFamily::Integer || family == TFieldFamily::Real;
}

// The values an integer type can hold; the 64-bit range for every other type.
struct TIntegerRange
{
    int64_t Min;
    int64_t Max;
};
TIntegerRange IntegerRange(TFieldType type);
