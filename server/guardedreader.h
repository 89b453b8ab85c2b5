#pragma once

#include "platform/db/dbtransaction.h"
#include "platform/rtl/exception.h"
#include "server/servercontext.h"

#include <QSqlQuery>
#include <functional>
#include <memory>
#include <optional>

class TSqliteReadGuard;
struct sqlite3_stmt;

// A statement that arrived as text and was refused: outside the subset, off the allow-list, or too
// many rows, bytes or too much time.
ZM_DECLARE_EXCEPTION(EReadOnlyQueryError, Exception)

// The rows of a statement run by TGuardedReader, read straight off the database's cursor.
class TReadOnlyCursor
{
public:
    TReadOnlyCursor(QSqlQuery &query, int maxRows) : m_query(query), m_maxRows(maxRows) {}

    // Steps to the next row; false after the last. Raises EReadOnlyQueryError past the row cap.
    bool Next();
    // The current row's values (QSqlQuery::value) and the columns (QSqlQuery::record).
    const QSqlQuery &Query() const { return m_query; }

    // On SQLite, the statement itself, for a reader of many rows that takes their values straight from
    // it (sqlite3_column_*) rather than from Query(), which holds every column of every row converted:
    // such a reader steps with NextSqlite alone, and Query()'s values then stay those of the first row.
    // Null on other databases.
    sqlite3_stmt *SqliteStatement() const;
    // As Next, stepping the SQLite statement itself after the first row.
    bool NextSqlite();

private:
    bool counted();

    QSqlQuery &m_query;
    const int m_maxRows;
    int m_rows = 0;
};

// The calling thread's reading connection for one company, with its database's guard in place for the
// reader's lifetime: on SQLite the company views and the authorizer (TSqliteReadGuard), on PostgreSQL
// the company's own login role (PgReaders) in a read-only transaction with a statement time-out. What
// runs here is always the server's own text: a statement written back from its syntax tree. The guard
// holds even when that text is not what it should be.
class TGuardedReader
{
public:
    TGuardedReader(TServerDatabase &database, qint16 company, int timeoutMs);
    ~TGuardedReader();
    TGuardedReader(const TGuardedReader &) = delete;
    TGuardedReader &operator=(const TGuardedReader &) = delete;

    TDbDriver Driver() const { return m_connection.Driver(); }
    // The connection, for queries that need the platform's own field building; the guard holds for them too.
    TDbConnection &Connection() const { return m_connection; }
    // The text that stands for a readable table in a statement of this reader.
    QString TableSource(const QString &table) const;

    // Runs the statement with its parameters bound by name and hands the cursor to `read`. A
    // parameter the statement names but `params` lacks raises EReadOnlyQueryError; so does what the
    // database refuses.
    void Scan(const QString &statement, const TParams &params, int maxRows,
              const std::function<void(TReadOnlyCursor &)> &read);

private:
    TDbConnection &m_connection;
    const qint16 m_company;
    std::unique_ptr<TSqliteReadGuard> m_sqliteGuard;
    std::optional<TDbTransaction> m_readTransaction; // PostgreSQL's, never committed
};
