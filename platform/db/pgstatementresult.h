#pragma once

#include <QHash>
#include <QSqlRecord>
#include <QSqlResult>
#include <QVariantList>

struct pg_conn;
struct pg_result;

// A PostgreSQL statement run through libpq's unnamed extended protocol (one Parse, Bind and Execute per
// run, the values bound apart from the text), so that nothing of it outlives the statement in the
// database session: a pooler that hands each transaction another server connection may stand between.
// Qt's own driver prepares by name with SQL PREPARE, which such a pooler loses. Read through the
// QSqlQuery that owns it; a forward-only statement comes row by row (single-row mode) and then holds
// the current row alone, else the whole result, whose columns name their tables.
//
// A statement run on the connection while another one still streams ends the other first, as libpq
// serves one at a time.
class TPgStatementResult : public QSqlResult
{
public:
    explicit TPgStatementResult(const QSqlDriver *driver);
    ~TPgStatementResult() override;

    // Runs `text` ($1, $2, ... for the values; without values it may hold several statements).
    bool Run(const QString &text, const QVariantList &values);

protected:
    QVariant handle() const override;
    QVariant data(int column) override;
    bool isNull(int column) override;
    bool reset(const QString &text) override;
    bool fetch(int row) override;
    bool fetchNext() override;
    bool fetchFirst() override;
    bool fetchLast() override;
    int size() override;
    int numRowsAffected() override;
    QSqlRecord record() const override;
    void detachFromResultSet() override;

private:
    bool send(const QString &text, const QVariantList &values);
    bool takeFirstResult();
    bool failed(pg_result *result);
    void describe();
    QString tableName(unsigned oid);
    int currentRow() const;
    void drain();
    void clear();

    pg_result *m_result = nullptr;
    bool m_streaming = false;    // more rows to come from the connection
    bool m_firstPending = false; // the first streamed row is held but not yet fetched
    pg_conn *m_streamingOn = nullptr;
    int m_rowsAffected = -1;
    QSqlRecord m_record;
    QHash<unsigned, QString> m_tables;
};
