#pragma once

#include <QString>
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

// True for the types whose values are text and whose Size limits the length.
bool IsStringFieldType(TFieldType type);
