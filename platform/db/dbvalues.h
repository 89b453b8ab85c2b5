#pragma once

#include "platform/data/fieldtype.h"
#include "platform/db/dbdriver.h"
#include "platform/rtl/variant.h"

#include <QVariant>

// The value to bind for a parameter or field of the declared type: the Variant is converted to that
// type first (conversion errors are the Variant's); ftUnknown and ftVariant go by the Variant's own
// type. Null and Empty bind as NULL. Dates and times travel as text on SQLite and PostgreSQL in one
// canonical form, "yyyy-MM-dd" at midnight, else "yyyy-MM-dd hh:mm:ss" with ".zzz" when there are
// milliseconds, so that SQLite compares stored dates as texts in their order; the other drivers get
// a QDateTime. Arrays cannot be bound (EDatabaseError naming `what`).
QVariant DbBindValue(const Variant &value, TFieldType declaredType, TDbDriver driver, const QString &what);

// A value read from the database for a field of the given type. Date and time kinds accept QDateTime,
// QDate, QTime, the canonical text above (also with 'T' and without seconds) and numbers (TDateTime
// days); other texts raise EDatabaseError naming `what`.
Variant DbFieldValue(const QVariant &value, TFieldType type, const QString &what);

// The canonical date text (see DbBindValue); ftDate drops the time, ftTime the date.
QString DbDateText(TDateTime value, TFieldType type);
