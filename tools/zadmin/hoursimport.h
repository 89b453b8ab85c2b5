#pragma once

#include <QString>
#include <QStringList>

class TDbConnection;

// Loads NM_ACUMU rows from a CSV file whose header row names the columns (any NM_ACUMU column, at
// least COD_EMPR, COD_EMPL, NRO_CONT, COD_CONC, FEC_ACUM, CAN_ACUM, FEC_INIC and FEC_FINA; audit
// columns left out or empty get zadmin's). Checks form only: columns, field counts, integers, numbers,
// dates, text lengths, values present but for CAN_ACUM, companies that GN_EMPRE knows and a key that
// no other line of the file repeats; whether
// the hours make sense is the hours process's judgement. All rows or none, in one transaction;
// every fault raises Exception "línea N: ...". Employees that BI_EMPLE lacks are loaded but named
// in the warnings, once each: the hours list leaves their hours out.
struct THoursImported
{
    qint64 Rows = 0;
    QStringList Warnings; // "línea N: ..."
};
THoursImported ImportHours(TDbConnection &connection, const QString &path);
