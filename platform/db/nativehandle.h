#pragma once

class QSqlDriver;
class QSqlResult;
struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;

// The database library's own connection behind a Qt driver, for what Qt does not offer; null when the
// driver is of another kind or not connected.
sqlite3 *SqliteHandleOf(const QSqlDriver *driver);
pg_conn *PgHandleOf(const QSqlDriver *driver);
// The result PostgreSQL's driver holds for a query: in single-row mode (a forward-only query) the
// current row alone. Null for other drivers and before the query has run.
pg_result *PgResultOf(const QSqlResult *result);
// The statement SQLite's driver holds for a query; null for other drivers.
sqlite3_stmt *SqliteStatementOf(const QSqlResult *result);
