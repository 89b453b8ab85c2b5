#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// A row of another table that an imported row needs, found by some of the row's columns (the other
// table's columns have the same names).
struct TImportReference
{
    QStringList Columns;
    QString Table;
    // The text when the row is missing, with %1, %2 ... the values of Columns.
    QString Missing;
    // A missing row is a warning, given once for each value, instead of a fault.
    bool WarningOnly = false;
};

// What the CSV import of one table checks. Every column the file names must be one of the table's;
// others are ignored with a warning. Audit columns (ACT_USUA, ACT_HORA, ACT_ESTA) the file leaves out
// or empty get zadmin's values.
struct TImportTable
{
    QString Table = {};
    QStringList Key = {};        // named by the header, given on every line, once in a file
    QStringList Required = {};   // further columns the header names, given on every line
    QStringList MayBeEmpty = {}; // of Required, those whose value may be left empty (NULL)
    // A date column of the key: the rows the table holds are looked up within the file's range of it.
    QString RangeColumn = {};
    // The only values a column takes (upper case; the file may write them in lower case).
    QHash<QString, QStringList> Allowed = {};
    QList<TImportReference> References = {};
};

// NM_ACUMU, the accumulated hours: a missing quantity is for the hours process to report, and an
// employee that BI_EMPLE lacks is only a warning, since the hours list leaves such hours out.
const TImportTable &HoursTable();
// The master data a company needs before its hours: GN_EMPRE, BI_EMPLE, NM_TPROT, NM_PROTO (the
// concepts of each prototype) and NM_CONCE (the concepts' names).
const TImportTable &CompaniesTable();
const TImportTable &EmployeesTable();
const TImportTable &PrototypesTable();
const TImportTable &ConceptsTable();
const TImportTable &ConceptNamesTable();
