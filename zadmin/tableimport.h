#pragma once

#include "zadmin/importtables.h"

#include <QString>
#include <functional>

class TDbConnection;

struct TImportSummary
{
    qint64 Rows = 0;     // rows written
    qint64 Replaced = 0; // of them, rows whose key the table held (with Replace)
};

// Loads a table's rows from a CSV file (see TCsvReader and csvvalues.h for the forms it reads)
// whose header row names the columns. The whole file is checked first: the header, every field,
// a key that the file repeats or that the table already holds (unless `replace`), and the rows the
// table's references need. Any fault raises Exception with every fault found (TImportFaults) and
// loads nothing; else all rows are written in one transaction, with `replace` updating the rows
// whose key the table held (the columns the file names). Warnings (ignored columns, a file that is
// not UTF-8, references that are only warned about) go to `warn` as they are found.
TImportSummary ImportTable(TDbConnection &connection, const TImportTable &table, const QString &path,
                           bool replace, const std::function<void(const QString &)> &warn);
