#pragma once

#include "platform/rtl/exception.h"

#include <QString>

ZM_DECLARE_EXCEPTION(EDialectError, Exception) // a statement whose dialect blocks cannot be resolved

// Limits on statement text; anything larger is refused rather than scanned.
constexpr qsizetype MaxDialectTextChars = 1024 * 1024;
constexpr qsizetype MaxDialectTextLines = 100'000;

// Resolves the dialect blocks of a statement: the lines between a "{IF NAME}" line and the next
// "{FI}" line are kept only when NAME equals driverName (both compared without case; "{fi}" too);
// the tag lines and the blocks of other dialects are dropped, lines outside blocks are kept. A tag is
// a line holding only the tag (blanks around it allowed). Lines are joined with "\n".
// Raises EDialectError for a "{FI}" without its "{IF}", a block inside a block, a block left open,
// a malformed "{IF" tag, and text above the limits. One pass, linear in the text's length.
QString ResolveDialect(const QString &text, const QString &driverName);
