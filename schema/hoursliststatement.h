#pragma once

#include <QStringList>

// The hours list as the process form sends it and the server knows it: NM_ACUMU with BI_EMPLE over
// the concepts of two prototypes in a date range, one entry per line. A select list per dialect
// block ("MSSQL" plain, "ORA" with the concept cast), the same tables and conditions in both; the
// last line is empty.
QStringList HoursListStatement();

// The grouping and the ordering, one line each, that the form adds when it opens the list (after
// its query-by-example conditions).
QStringList HoursListGrouping();
