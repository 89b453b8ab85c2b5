#pragma once

#include <QStringList>

// Runs one zadmin command line (arguments without the program name) and returns the exit status:
// 0 done, 1 a fault in the data or the database, 2 a command line it cannot run. The result goes
// to standard output, faults to standard error.
int RunZadmin(const QStringList &arguments);
