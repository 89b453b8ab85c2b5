#pragma once

#include <QString>

class TDbConnection;

// Loads NM_ACUMU rows from a CSV file whose header row names the columns (any NM_ACUMU column, at
// least COD_EMPR, COD_EMPL, NRO_CONT, COD_CONC, FEC_ACUM, CAN_ACUM, FEC_INIC and FEC_FINA; audit
// columns left out or empty get zadmin's). Checks form only: columns, field counts, integers, numbers,
// dates, text lengths, values present but for CAN_ACUM, and companies that GN_EMPRE knows; whether
// the hours make sense is the hours process's judgement. All rows or none, in one transaction;
// every fault raises Exception "línea N: ...". Returns the number of rows loaded.
qint64 ImportHours(TDbConnection &connection, const QString &path);
