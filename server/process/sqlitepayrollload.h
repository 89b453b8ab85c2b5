#pragma once

#include "server/process/payrollload.h"

#include <map>

struct sqlite3;
struct sqlite3_stmt;

// The load on SQLite, which lets one connection write at a time: a run that held the database's write
// lock from its first row to its last would keep the registry row, the log and every other user's login
// waiting all along. So the rows are staged, by one prepared statement with reused bindings and typed
// values, in a temporary table of the run's connection, which lies outside the database file and takes
// no lock of it; Publish then moves them into NM_NOVHO within SQLite in one transaction, a slice at a
// time so that it can tell how far it has come, and holds the write lock only for that.
class TSqlitePayrollLoad : public TPayrollLoad
{
public:
    TSqlitePayrollLoad(TDbConnection &connection, TPayrollRun run);
    ~TSqlitePayrollLoad() override;

    void Add(const THoursRow &row, int16_t codProt) override;
    int Publish(const std::function<void(int)> &written) override;
    void Discard() override;
    bool PublishLocksOutWriters() const override { return true; }

    static constexpr int SliceRows = 50'000;

private:
    void exec(const char *sql);
    [[noreturn]] void raise(const QString &what);
    void endStaging(const char *how);
    const QByteArray &dateText(TDateTime date);

    TDbConnection &m_connection;
    const TPayrollRun m_run;
    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_insert = nullptr;
    bool m_staging = false; // the temporary table's transaction is open
    int m_rows = 0;
    QString m_contract;
    QByteArray m_contractText;
    std::map<TDateTime, QByteArray> m_dates; // the few period dates of a run, as SQLite keeps dates
};
