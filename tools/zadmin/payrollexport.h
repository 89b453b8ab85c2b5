#pragma once

#include <QDate>
#include <QString>

class TDbConnection;

// Writes the payroll rows (NM_NOVHO) of a company whose accrual period lies within [from, to] to a
// CSV file that `import-hours` reads back: COD_EMPR, COD_EMPL, NRO_CONT, COD_CONC, FEC_ACUM,
// CAN_ACUM, FEC_INIC, FEC_FINA, with FEC_ACUM the period's last day (the payroll row is the sum of
// its period). The file appears whole or not at all. Returns the number of rows written.
qint64 ExportPayroll(TDbConnection &connection, qint16 company, QDate from, QDate to, const QString &path);
