/*
 * Collects rows in m_pending and writes them as one INSERT once a statement's worth has gathered.
 * Add triggers the write of a full batch, Finish writes the remainder row by row, and both go
 * through writePending, which chooses between the two prepared queries. A refused batch is rolled
 * back to its savepoint and replayed singly to find the failing row.
 */
#include "batchinsert.h"

#include "platform/db/dbconnection.h"
#include "platform/db/dbstatement.h"
#include "platform/db/identifier.h"
#include "zadmin/adminerrors.h"

#include <QSqlError>

namespace {
const QString BatchSavepoint = QStringLiteral("ZADMIN_LOTE");
}

TBatchInsert::TBatchInsert(TDbConnection &connection, const QString &table, const QStringList &columns,
                           const QString &onConflict, int rowsPerStatement)
    : m_connection(connection), m_table(table), m_columns(columns), m_onConflict(onConflict),
      m_rowsPerStatement(rowsPerStatement), m_batch(connection.SqlDatabase()),
      m_single(connection.SqlDatabase())
{
    // Table and column names are joined into the SQL text, where markers cannot stand, so each is
    // checked first; onConflict goes in as given.
    CheckIdentifier(table);
    for (const QString &column : columns)
        CheckIdentifier(column);
    m_pending.reserve(rowsPerStatement);
}

QString TBatchInsert::insertText(int rows) const
{
    // Two columns and three rows give "(?,?),(?,?),(?,?)" after VALUES.
    const QString tuple = u'(' + QStringList(m_columns.size(), QStringLiteral("?")).join(u',') + u')';
    return QStringLiteral("INSERT INTO %1 (%2) VALUES %3 %4")
        .arg(m_table, m_columns.join(QStringLiteral(", ")), QStringList(rows, tuple).join(u','), m_onConflict)
        .trimmed();
}

void TBatchInsert::prepare(QSqlQuery &query, int rows)
{
    if (!query.prepare(insertText(rows)))
        RaiseDbError(QStringLiteral("no se puede preparar la inserción en %1").arg(m_table),
                     query.lastError());
}

void TBatchInsert::Add(const QVariantList &values, int line)
{
    Q_ASSERT(values.size() == m_columns.size());
    m_pending.push_back({values, line});
    if (int(m_pending.size()) == m_rowsPerStatement)
        writePending();
}

void TBatchInsert::Finish()
{
    writePending();
}

void TBatchInsert::run(QSqlQuery &query, const std::vector<TRow> &rows)
{
    // Markers are numbered straight through the rows: with 9 columns, the third row's first value
    // binds at position 18.
    int position = 0;
    for (const TRow &row : rows) {
        for (const QVariant &value : row.Values)
            query.bindValue(position++, value);
    }
    if (!query.exec())
        RaiseDbError(QStringLiteral("no se pudo agregar la fila a %1").arg(m_table), query.lastError());
    query.finish();
}

void TBatchInsert::runUnderSavepoint(QSqlQuery &query, const std::vector<TRow> &rows)
{
    const TDbDriver driver = m_connection.Driver();
    // In PostgreSQL a failed statement blocks the rest of the transaction until a rollback; the
    // savepoint limits that rollback to this batch.
    m_connection.ExecSQL(SavepointStatement(driver, BatchSavepoint));
    try {
        run(query, rows);
    } catch (const Exception &) {
        m_connection.ExecSQL(RollbackToSavepointStatement(driver, BatchSavepoint));
        // Rolling back to a savepoint leaves it defined, so it is released here too.
        m_connection.ExecSQL(ReleaseSavepointStatement(driver, BatchSavepoint));
        throw;
    }
    m_connection.ExecSQL(ReleaseSavepointStatement(driver, BatchSavepoint));
}

void TBatchInsert::writePending()
{
    if (m_pending.empty())
        return;
    m_connection.CheckThread();
    // With one row per statement a retry would only repeat the same INSERT, so the batch path is
    // skipped.
    const bool full = int(m_pending.size()) == m_rowsPerStatement && m_rowsPerStatement > 1;
    if (full) {
        if (!m_batchPrepared)
            prepare(m_batch, m_rowsPerStatement);
        m_batchPrepared = true;
        try {
            runUnderSavepoint(m_batch, m_pending);
            m_count += qint64(m_pending.size());
            m_pending.clear();
            return;
        } catch (const Exception &) {
            // Find the row that was refused: the loop below raises on it.
        }
    }
    if (!m_singlePrepared)
        prepare(m_single, 1);
    m_singlePrepared = true;
    // A refused batch can still pass here: PostgreSQL rejects an ON CONFLICT DO UPDATE that meets
    // the same key twice in one statement, but takes the rows one by one.
    for (const TRow &row : m_pending) {
        try {
            run(m_single, {row});
        } catch (const Exception &error) {
            m_pending.clear();
            if (row.Line > 0)
                throw LineError(row.Line, error.Message);
            throw;
        }
        ++m_count;
    }
    m_pending.clear();
}
