#pragma once

#include <QString>

// The database kinds a connection can reach, by the driver names the suite uses.
enum class TDbDriver { MSSQL, ORA, SQLite, PG };

// "MSSQL", "ORA", "SQLite", "PG" in any case; EDatabaseError "Unknown database driver '<name>'" else.
TDbDriver ParseDriverName(const QString &name);
// The Qt SQL driver behind a kind: QODBC, QOCI, QSQLITE, QPSQL.
QString QtDriverOf(TDbDriver driver);

// Savepoint statements; name must be a plain identifier.
QString SavepointStatement(TDbDriver driver, const QString &name);
QString RollbackToSavepointStatement(TDbDriver driver, const QString &name);
// Empty where the database has no release (a savepoint then lives until the transaction ends).
QString ReleaseSavepointStatement(TDbDriver driver, const QString &name);
