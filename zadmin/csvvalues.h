#pragma once

#include "platform/data/fieldtype.h"
#include "platform/rtl/variant.h"

#include <QString>

// The text forms of column values in zadmin's CSV files. Read as offices write them: spaces around
// a value dropped, numbers with '.' or ',' as the decimal mark (no thousands separator), dates as
// YYYY-MM-DD or dd/mm/aaaa, texts as they are; an empty field is NULL. Written in one form that
// every locale reads back: whole numbers as digits, other numbers with '.', dates as YYYY-MM-DD.

// Whether a column of this type can travel in a CSV file.
bool IsCsvType(TFieldType type);

// The value of a field for a column of the given type and size (characters; 0 = no limit). Raises
// Exception saying what is wrong with the text (the caller says where and which text).
Variant ParseCsvValue(const QString &text, TFieldType type, int size);

// The field for a value read from such a column.
QString FormatCsvValue(const Variant &value, TFieldType type);

// A value in a form that is equal for equal column values, whichever side it was read from: the
// file's text or the database's row (PostgreSQL pads CHAR columns; a time of day is kept).
QString CsvKeyText(const Variant &value, TFieldType type);
