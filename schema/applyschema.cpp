/*
 * Brings a database up to date by running the schema scripts whose version is not yet recorded in
 * ZM_SCHEMA_VERSION. ApplySchema creates that table if needed, reads the recorded versions and
 * passes each missing script to ApplyScript. There the script's statements and its version row
 * share one transaction.
 */
#include "schemascripts.h"

#include "platform/db/dbconnection.h"
#include "platform/db/dbrows.h"
#include "platform/db/dbtransaction.h"

#include <QFileInfo>
#include <QSet>

namespace {

QSet<int> AppliedVersions(TDbConnection &connection)
{
    QSet<int> versions;
    ForEachRow(connection, QStringLiteral("SELECT VERSION FROM ZM_SCHEMA_VERSION"), {},
               [&](const TDataSet &row) {
                   versions.insert(row.FieldByName(QStringLiteral("VERSION")).AsInteger());
               });
    return versions;
}

// PostgreSQL: a second process upgrading the same database at the same moment waits for the first
// (SQLite's transactions already take the write lock at their start).
void LockSchema(TDbConnection &connection)
{
    // The lock belongs to the transaction and PostgreSQL releases it at commit or rollback, so it
    // must be taken after the transaction has begun.
    if (connection.Driver() == TDbDriver::PG)
        connection.ExecSQL(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext('ZM_SCHEMA_VERSION'))"));
}

void ApplyScript(TDbConnection &connection, const QString &path)
{
    const int version = SchemaScriptVersion(path);
    TDbTransaction transaction(connection);
    LockSchema(connection);
    // Read again under the lock: if two processes both found version 7 missing, the second waits,
    // then sees it recorded and skips the script.
    if (!AppliedVersions(connection).contains(version)) {
        for (const QString &statement : SchemaScriptStatements(path, SchemaDialect(connection.Driver())))
            connection.ExecSQL(statement);
        TParams params;
        params.CreateParam(ftInteger, QStringLiteral("P_VERSION"), ptInput).SetAsInteger(version);
        params.CreateParam(ftString, QStringLiteral("P_SCRIPT"), ptInput)
            .SetAsString(QFileInfo(path).fileName());
        connection.ExecSQL(QStringLiteral("INSERT INTO ZM_SCHEMA_VERSION (VERSION, SCRIPT, APPLIED_AT) "
                                          "VALUES (:P_VERSION, :P_SCRIPT, CURRENT_TIMESTAMP)"),
                           params);
    }
    transaction.Commit();
}

} // namespace

void ApplySchema(TDbConnection &connection)
{
    // Checked before anything is written, so an unsupported driver leaves the database as it was.
    if (SchemaDialect(connection.Driver()).isEmpty())
        throw EDatabaseError(
            QStringLiteral("No schema scripts for the database driver %1").arg(connection.DriverName()));
    connection.ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS ZM_SCHEMA_VERSION ("
                                      "VERSION INTEGER NOT NULL PRIMARY KEY, "
                                      "SCRIPT VARCHAR(100) NOT NULL, "
                                      "APPLIED_AT TIMESTAMP NOT NULL)"));
    const QSet<int> applied = AppliedVersions(connection);
    // Each script commits separately: if 2 succeeds and 3 raises, the loop ends, 2 stays recorded
    // and the next start resumes with 3.
    for (const QString &path : SchemaScripts()) {
        if (!applied.contains(SchemaScriptVersion(path)))
            ApplyScript(connection, path);
    }
}
