#pragma once

#include "platform/data/params.h"
#include "platform/db/dbfault.h"

#include <QSqlQuery>

class TDbConnection;
class TPgStatementResult;

// A statement ready to run on a connection: dialect blocks resolved by the connection's dialect
// name, :NAME markers turned into positional placeholders, prepared. Every marker is bound with the
// value of the parameter of that name, converted by the parameter's declared type; values never
// enter the text. A marker without a parameter raises EDatabaseError "Parameter '<name>' not found".
// On PostgreSQL nothing is prepared in the database session: each run sends the text and its values
// at once (see TPgStatementResult), so that a pooler in transaction mode may stand in front.
class TDbStatement
{
public:
    // `streamed`: the rows come from the database as they are read, never held whole (PostgreSQL
    // then names no column's table); SQLite always streams.
    TDbStatement(TDbConnection &connection, const QString &sql, bool streamed = false);

    // Binds and runs; on failure EDbEngineError with the database's text, or the fault's own exception
    // (see RaiseDbError).
    void Exec(const TParams &params);
    QSqlQuery &Query() { return m_query; }
    int RowsAffected() const { return m_query.numRowsAffected(); }

private:
    QVariantList boundValues(const TParams &params) const;

    TDbConnection &m_connection;
    TPgStatementResult *m_pg = nullptr; // owned by m_query, on PostgreSQL
    QSqlQuery m_query;
    QString m_text;        // resolved, with positional placeholders
    QStringList m_markers; // parameter name of each placeholder, in order
};
