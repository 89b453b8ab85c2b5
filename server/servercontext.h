#pragma once

#include "platform/db/dbconnection.h"
#include "server/dbconnectionpool.h"
#include "server/loginproof.h"

#include <QString>
#include <QThreadStorage>

// Where the server keeps its data: an SQLite file or a PostgreSQL database (from settings).
struct TServerDatabaseSettings
{
    QString Driver = QStringLiteral("SQLite"); // "SQLite" or "PG"
    QString Server;
    int Port = 0;
    QString Database; // the file path for SQLite
    QString UserName;
    QString Password;
    int PoolConnections = 20; // the most the server's calls hold open at once
    int PoolWaitMs = 10'000;  // how long a call waits for one of them
};

// The server's database. A worker thread takes a connection from the server's pool on first use and
// holds it until ReleaseThreadConnections (the end of each call) or its end; a session the database
// dropped (a restart) ends when the connection is next handed out, and the next statement opens a new one.
// Statements resolve dialect blocks as "MSSQL": the plain ANSI select lists of the module's texts fit SQLite
// and PostgreSQL.
class TServerDatabase
{
public:
    explicit TServerDatabase(TServerDatabaseSettings settings);

    // Creates or upgrades the schema and the rows the server needs; call once before serving.
    void Prepare();
    // The calling thread's connection.
    TDbConnection &ThreadConnection();
    // The calling thread's connection for statements that arrive as text, reading for the company
    // (see TGuardedReader): on PostgreSQL it logs in as the company's reader, so a change of
    // company opens a new one.
    TDbConnection &ThreadReadOnlyConnection(qint16 company);
    // Gives the calling thread's connections back to the pool.
    void ReleaseThreadConnections();
    const TDbConnectionPool &Pool() const { return *m_pool; }
    // A new connection to the same database, owned by the caller, outside the pool.
    std::unique_ptr<TDbConnection> OpenConnection() const;
    // The same, logged in as another user of the database.
    std::unique_ptr<TDbConnection> OpenConnectionAs(const QString &userName, const QString &password) const;
    const TServerDatabaseSettings &Settings() const { return m_settings; }

private:
    // A thread's connection from the pool, given back when it ends; the pool outlives the database
    // object for threads that end after it.
    struct TLease
    {
        std::shared_ptr<TDbConnectionPool> Pool;
        QString Login;
        std::unique_ptr<TDbConnection> Connection;
        ~TLease() { Pool->Give(Login, std::move(Connection)); }
    };

    // Not yet connected: it connects on first use, so that a database away fails that statement.
    std::unique_ptr<TDbConnection> newConnection(const QString &userName, const QString &password) const;
    TDbConnection &lease(QThreadStorage<TLease *> &storage, const QString &login,
                         const TDbConnectionPool::TOpen &open);

    const TServerDatabaseSettings m_settings;
    std::shared_ptr<TDbConnectionPool> m_pool;
    QThreadStorage<TLease *> m_connections;
    QThreadStorage<TLease *> m_readOnlyConnections;
};

// What the server allows and how often it reports, from its settings.
struct TServerLimits
{
    int MaxRows = 2'000'000;      // rows a statement sent as text may answer, page by page or to a run
    int ProgressIntervalMs = 100; // least time between two writes of a run's registry row
};

// Who is calling: the authenticated connection's session. Filled by the server for every call.
struct TCallContext
{
    qint32 SessionNumber = 0;
    QString UserCode;
    QString UserType;
    qint16 CompanyCode = 0; // the company the session works in (set by ProgramLogin)
    QString ProgramName;    // set by ProgramLogin, e.g. "ZNmPcaht"
    QString ClientAddress;
    TServerDatabase *Database = nullptr;
    TServerLimits Limits;
    TLoginProof LoginProof; // of the password the connection logged in with
};
