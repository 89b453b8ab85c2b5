#pragma once

#include "platform/data/datapacket.h"
#include "platform/db/dbconnection.h"
#include "server/process/runidentity.h"

#include <QElapsedTimer>
#include <QMutex>
#include <functional>
#include <map>
#include <optional>
#include <tuple>

// The run's state as the registry row holds it.
struct TRunState
{
    int Done = 0;  // NRO_REGI
    int Total = 0; // NUM_RGPR
    QString Description;
};

// The process-registry row (GN_RGPRO) of one run, written on a connection other than the run's in short
// transactions, so that a monitor on another connection sees it change while the run works.
//
// While the run works the row carries the server instance that runs it (RMT_SERV) and the run's GUID;
// the run's last state releases it. A last state that cannot be written (a full disk, a lost
// connection) is kept and written later (see TPendingWrites), so that no row keeps saying the run works.
//
// While the database takes no other writer than the run (SQLite while a run publishes) the state is
// held in this process instead (Hold), and what reads the row here (Read, the monitor's provider
// through WithHeldStates) sees that state until the row can be written again.
class TRunRegistry
{
public:
    // `connection` outlives the registry.
    TRunRegistry(TDbConnection &connection, TRunIdentity identity, QString runGuid, int reportIntervalMs);

    // Replaces a row that an earlier run of the same key left behind.
    void Start(int total, const QString &description);
    // The total (NUM_RGPR) that the next writes carry.
    void SetTotal(int total) { m_total = total; }
    // Writes the state when `force` or when the last write is older than the report interval.
    void Report(int done, double codEmpl, const QString &nomEmpl, const QString &description,
                bool force = false);
    // Holds the state in this process, as often as Report writes it, for while no row can be written.
    void Hold(int done, double codEmpl, const QString &nomEmpl, const QString &description);
    // The state of a run that ended; raises nothing.
    void Finish(int done, double codEmpl, const QString &nomEmpl, const QString &description);
    // The run raised `reason`: that becomes the description, unless the run's rows are in NM_NOVHO after
    // all (a commit whose answer the connection lost); raises nothing.
    void Abandon(const QString &reason);

    // The row of the identity, when there is one, or the state this process holds for it.
    static std::optional<TRunState> Read(TDbConnection &connection, const TRunIdentity &identity);
    // Registry rows (the columns of GN_RGPRO) with the states this process holds in place of theirs.
    static TDataPacket WithHeldStates(const TDataPacket &rows);
    // Ends the rows of the runs a dead server instance was working on; answers how many.
    static int EndRunsOf(TDbConnection &connection, qint32 instance);

    static inline const QString Interrupted =
        QStringLiteral("Proceso interrumpido: el servidor se detuvo antes de terminar; no se publicó nada.");

private:
    // A held state, and the row it stands for: company, session, user and program (in upper case).
    struct THeld
    {
        int Done = 0;
        int Total = 0;
        double CodEmpl = 0;
        QString NomEmpl;
        QString Description;
        TDateTime At = 0;
    };
    using THeldKey = std::tuple<int16_t, int32_t, QString, QString>;
    static THeldKey heldKey(int16_t company, int32_t session, const QString &user, const QString &program);
    bool due(bool force) const;
    void release();
    void writeLast(std::function<void(TDbConnection &)> write);

    static inline QMutex s_heldMutex;
    static inline std::map<THeldKey, THeld> s_held;

    TDbConnection &m_connection;
    const TRunIdentity m_identity;
    const QString m_runGuid;
    const int m_reportIntervalMs;
    int m_total = 0;
    QElapsedTimer m_sinceReport;
    bool m_holding = false;
};
