#pragma once

#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>
#include <optional>

class TDbConnection;

// Rows appended to one table through multi-row INSERT statements, each prepared once and reused:
// far fewer round trips than one statement per row. Runs inside the caller's transaction. Each
// statement runs under a savepoint, so when one is refused its rows are tried again one by one and
// the error names the row's line (when the caller gave one).
class TBatchInsert
{
public:
    // Values are bound as given: convert them with DbBindValue first. `onConflict` ends each
    // statement ("ON CONFLICT (...) DO ..."), so that rows whose key the table holds are updated.
    TBatchInsert(TDbConnection &connection, const QString &table, const QStringList &columns,
                 const QString &onConflict = {}, int rowsPerStatement = 512);

    void Add(const QVariantList &values, int line = 0);
    // Writes the rows still pending; call before committing.
    void Finish();
    qint64 Count() const { return m_count; }

private:
    struct TRow
    {
        QVariantList Values;
        int Line;
    };

    QString insertText(int rows) const;
    void prepare(QSqlQuery &query, int rows);
    void run(QSqlQuery &query, const std::vector<TRow> &rows);
    void writePending();
    void runUnderSavepoint(QSqlQuery &query, const std::vector<TRow> &rows);

    TDbConnection &m_connection;
    QString m_table;
    QStringList m_columns;
    QString m_onConflict;
    int m_rowsPerStatement;
    QSqlQuery m_batch;
    QSqlQuery m_single;
    bool m_batchPrepared = false;
    bool m_singlePrepared = false;
    std::vector<TRow> m_pending;
    qint64 m_count = 0;
};
