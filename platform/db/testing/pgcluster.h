#pragma once

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// Where and how to reach a database of a throwaway PostgreSQL cluster.
struct PgConnectionParams
{
    QString Host; // always 127.0.0.1
    int Port = 0;
    QString Database;
    QString UserName;
    QString Password;
};

// A throwaway PostgreSQL cluster for tests: initdb into a temporary folder, a free port on 127.0.0.1,
// its own socket folder, one database. The destructor stops the server and removes everything.
// Runs the server binaries as the `postgres` user when the process is root (the server refuses root).
class PgTestCluster
{
public:
    // The folder of initdb/pg_ctl: $ZM_PG_BIN, else the Debian place off the PATH.
    static QString BinDir();
    // Empty when initdb and pg_ctl are there; otherwise why the cluster cannot run.
    static QString MissingBinaries();

    // Starts the cluster and creates `database`; raises std::runtime_error with the server's log on
    // failure. Every wait is bounded.
    explicit PgTestCluster(const QString &database = QStringLiteral("zm_test"));
    ~PgTestCluster();
    PgTestCluster(const PgTestCluster &) = delete;
    PgTestCluster &operator=(const PgTestCluster &) = delete;

    const PgConnectionParams &Params() const { return m_params; }

    // Stops the server as a crash would (pg_ctl stop -m immediate: no client is told); bounded.
    void StopImmediately() { stopServer(QStringLiteral("immediate")); }
    // Starts the stopped server again on the same port.
    void Restart() { runServer(); }

private:
    void runTool(const QString &tool, const QStringList &arguments, bool asServerUser) const;
    void startServer();
    void runServer();
    void stopServer(const QString &mode = QStringLiteral("fast"));

    QTemporaryDir m_dir;
    PgConnectionParams m_params;
};

// The command line that runs `program` as the server user when the process is root (PostgreSQL and its
// pooler refuse root), else as it stands; and the hand-over of a path to that user.
QStringList AsServerUser(const QString &program, const QStringList &arguments);
void GiveToServerUser(const QString &path);

// One cluster per test executable. Register it in the test file with
//   static auto *const pgEnv = ::testing::AddGlobalTestEnvironment(new PgTestEnvironment);
// and start each test with ZM_REQUIRE_PG().
class PgTestEnvironment : public ::testing::Environment
{
public:
    void SetUp() override;
    void TearDown() override;

    static PgTestCluster *Cluster() { return s_cluster.get(); }
    // Why there is no cluster (binaries missing or start failed); empty when it runs.
    static const QString &Problem() { return s_problem; }
    static bool BinariesMissing() { return s_binariesMissing; }

private:
    static inline std::unique_ptr<PgTestCluster> s_cluster;
    static inline QString s_problem;
    static inline bool s_binariesMissing = false;
};

// Missing PostgreSQL binaries skip the test, except under CI (environment variable CI set), where they
// fail it; a cluster that did not start always fails it.
#define ZM_REQUIRE_PG()                                                                                      \
    do {                                                                                                     \
        if (!PgTestEnvironment::Cluster()) {                                                                 \
            if (PgTestEnvironment::BinariesMissing() && !qEnvironmentVariableIsSet("CI"))                    \
                GTEST_SKIP() << PgTestEnvironment::Problem().toStdString();                                  \
            FAIL() << PgTestEnvironment::Problem().toStdString();                                            \
        }                                                                                                    \
    } while (false)
