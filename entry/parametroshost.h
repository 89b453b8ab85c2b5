#pragma once

#include <QString>
#include <QStringView>

// The host's run-time indexes this string with 16-bit positions.
inline constexpr qsizetype kMaxParametrosHost = 32767;

// Drops leading and trailing characters with codes up to 32 (blanks and control characters).
QString RecortarBlancos(QStringView text);

// Splits the host parameter string pStParametros into gSlParams (a new list) and leaves in
// pStParametros only the condition clause, the first parameter that begins with AND in any case, or
// nothing. Blanks and double quotes separate; a quoted text is one parameter. Longer than
// kMaxParametrosHost characters: Exception, and neither pStParametros nor gSlParams changes.
void SepararParametros(QString &pStParametros);
