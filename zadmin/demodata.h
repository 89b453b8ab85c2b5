#pragma once

#include <QDate>

class TDbConnection;

// What `zadmin demo` makes: company 1 with an ordinary-hours prototype 10 and an overtime prototype
// 11, Employees active employees, and for each of them and each of Days days from From an ordinary
// row of 8 h and an overtime row of 0.5 to 2 h in NM_ACUMU. The accrual period of a row is its
// calendar month cut to the demo's days, so no period exceeds 10 h a day. Then Errors rows that
// break one rule of the hours process each (in turn: negative, above 24 h a day, start after end,
// inactive employee, missing, infinite) and Warnings rows of 13 h in a one-day period; each of
// them in a contract of its own, so that it forms a group of its own when the process sums.
struct TDemoOptions
{
    int Employees = 0;
    QDate From;
    int Days = 0;
    int Errors = 3;
    int Warnings = 5;
    // Refuse (Exception naming what is there) to replace company 1 when it holds data that the demo
    // did not make: rows written by another than the demo, prototypes or concepts other than its own.
    bool KeepOthersData = false;
};

struct TDemoSummary
{
    qint64 Employees = 0; // rows in BI_EMPLE, the inactive ones of the faults included
    qint64 HoursRows = 0; // rows in NM_ACUMU
};

// Replaces company 1's employees, prototypes, concept names and hours in one transaction; other
// companies and the payroll table stay as they are. The rows it writes carry ACT_USUA "ZDEMO".
TDemoSummary LoadDemo(TDbConnection &connection, const TDemoOptions &options);
