#pragma once

#include "platform/db/testing/pgcluster.h"

#include <QProcess>
#include <QTemporaryDir>
#include <memory>

// Debian's PgBouncer in transaction mode in front of a test cluster, on 127.0.0.1 and a free port, set
// up from packaging/pgbouncer.ini.in: the cluster's user through the auth file, every other role
// (the company readers) looked up in the cluster with that user. Start waits (bounded) until it
// listens; the destructor stops it.
class TPgBouncerProcess
{
public:
    // poolSize: PostgreSQL connections per database user.
    TPgBouncerProcess(const PgConnectionParams &cluster, int poolSize);
    ~TPgBouncerProcess();
    TPgBouncerProcess(const TPgBouncerProcess &) = delete;
    TPgBouncerProcess &operator=(const TPgBouncerProcess &) = delete;

    // $ZM_PGBOUNCER, else /usr/sbin/pgbouncer.
    static QString Program();
    // Empty when PgBouncer is there; otherwise why it cannot run.
    static QString Missing();

    // Raises std::runtime_error with PgBouncer's log when it does not come up.
    void Start();
    void Stop();
    // The cluster's database and user, reached through PgBouncer.
    PgConnectionParams Params() const;

private:
    QString writeConfig() const;

    QTemporaryDir m_dir;
    const PgConnectionParams m_cluster;
    const int m_poolSize;
    quint16 m_port = 0;
    std::unique_ptr<QProcess> m_process;
};
