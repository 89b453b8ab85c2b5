#pragma once

#include "platform/rtl/exception.h"

// A command line that zadmin cannot run: exit status 2. Every other Exception is a fault in the
// data or the database: exit status 1.
ZM_DECLARE_EXCEPTION(EUsageError, Exception)

// A fault in the given line of an input file, as the user reads it: "línea 7: ...".
inline Exception LineError(int line, const QString &what)
{
    return Exception(QStringLiteral("línea %1: %2").arg(line).arg(what));
}
