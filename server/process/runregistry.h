#pragma once

#include "platform/db/dbconnection.h"
#include "server/process/runidentity.h"

#include <QElapsedTimer>
#include <memory>
#include <optional>

// The run's state as the registry row holds it.
struct TRunState
{
    int Done = 0;  // NRO_REGI
    int Total = 0; // NUM_RGPR
    QString Description;
};

// The process-registry row (GN_RGPRO) of one run, written on a connection of its own in short
// transactions, so that a monitor on another connection sees it change while the run works.
class TRunRegistry
{
public:
    TRunRegistry(std::unique_ptr<TDbConnection> connection, TRunIdentity identity, int reportIntervalMs);

    // Replaces a row that an earlier run of the same key left behind.
    void Start(int total, const QString &description);
    // Writes the state when `force` or when the last write is older than the report interval.
    void Report(int done, double codEmpl, const QString &nomEmpl, const QString &description,
                bool force = false);

    // The row of the identity, when there is one.
    static std::optional<TRunState> Read(TDbConnection &connection, const TRunIdentity &identity);

private:
    std::unique_ptr<TDbConnection> m_connection;
    const TRunIdentity m_identity;
    const int m_reportIntervalMs;
    QElapsedTimer m_sinceReport;
};
