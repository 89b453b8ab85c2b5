#pragma once

#include "platform/data/dataerrors.h"

#include <QString>

ZM_DECLARE_EXCEPTION(EInvalidIdentifier, EDatabaseError) // a name refused as a table or column name

// Longest accepted name: PostgreSQL keeps 63 bytes of a name and would silently cut a longer one.
constexpr qsizetype MaxIdentifierLength = 63;

// A plain identifier: ASCII letters, digits and underscores, not starting with a digit, 1 to
// MaxIdentifierLength characters. Only such names may be put into a statement's text; they need no
// quoting on any of the supported databases.
bool IsPlainIdentifier(QStringView name);

// Raises EInvalidIdentifier "Invalid identifier for <what>: \"<name>\"" (the name cut short) unless plain.
void CheckIdentifier(const QString &name, const QString &what = QStringLiteral("a table or column"));
