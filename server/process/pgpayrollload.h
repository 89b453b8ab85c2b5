#pragma once

#include "platform/db/dbtransaction.h"
#include "server/process/payrollload.h"

class TPgCopy;

// The load on PostgreSQL: the run's transaction begins with the load, which deletes what the run
// replaces, and every row goes straight into NM_NOVHO by COPY FROM STDIN in the binary format as it
// comes; Publish sends the last rows and commits. The rows travel in batches, each under a savepoint and kept
// until the database has taken it: a batch that meets a row another period's run published under the same key
// is rolled back and sent again through a temporary table of the transaction and an upsert, the only way a
// copied row replaces another.
class TPgPayrollLoad : public TPayrollLoad
{
public:
    TPgPayrollLoad(TDbConnection &connection, TPayrollRun run);
    ~TPgPayrollLoad() override;

    void Add(const THoursRow &row, int16_t codProt) override;
    int Publish(const std::function<void(int)> &written) override;
    void Discard() override;
    bool PublishLocksOutWriters() const override { return false; }

    static constexpr qsizetype BatchBytes = qsizetype(8) << 20;
    static constexpr qsizetype SendBytes = qsizetype(256) << 10; // the database works on them meanwhile

private:
    void endBatch();
    void upsertBatch();

    TDbConnection &m_connection;
    const TPayrollRun m_run;
    const QByteArray m_copyColumns;
    QByteArray m_runValues; // the end of every row: the run's columns
    std::unique_ptr<TPgCopy> m_copy;
    QByteArray m_batch;
    qsizetype m_sent = 0;
    int m_rows = 0;
    TDbTransaction m_transaction;
    QString m_contract;
    QByteArray m_contractText;
};
