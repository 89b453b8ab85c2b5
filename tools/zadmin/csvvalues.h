#pragma once

#include "platform/data/fieldtype.h"
#include "platform/rtl/variant.h"

#include <QString>

// The text forms of column values in zadmin's CSV files, the same for reading and writing: whole
// numbers as digits, other numbers with '.' as the decimal point, dates as YYYY-MM-DD, texts as
// they are; an empty field is NULL.

// Whether a column of this type can travel in a CSV file.
bool IsCsvType(TFieldType type);

// The value of a field for a column of the given type and size (characters; 0 = no limit). Raises
// Exception saying what is wrong with the text (the caller adds where).
Variant ParseCsvValue(const QString &text, TFieldType type, int size);

// The field for a value read from such a column.
QString FormatCsvValue(const Variant &value, TFieldType type);
