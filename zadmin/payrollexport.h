#pragma once

#include <QDate>
#include <QString>

class TDbConnection;

enum class TExportFormat { Csv, Xlsx };

// Writes the payroll rows (NM_NOVHO) of a company whose accrual period lies within [from, to] to a
// file: COD_EMPR, COD_EMPL, NRO_CONT, COD_CONC, FEC_ACUM, CAN_ACUM, FEC_INIC, FEC_FINA, with FEC_ACUM
// the period's last day (the payroll row is the sum of its period), then for the reader APE_EMPL,
// NOM_EMPL, NOM_CONC, COD_PROT and NOM_PROT, which `import-hours` ignores. As CSV `import-hours`
// reads it back; as xlsx it is a spreadsheet with the same columns. The file appears whole or not at
// all. Returns the number of rows written.
qint64 ExportPayroll(TDbConnection &connection, qint16 company, QDate from, QDate to, const QString &path,
                     TExportFormat format);
