#pragma once

// PgBouncer in transaction mode in front of the test PostgreSQL cluster, one per test program, for the
// servers of its tests to reach the database through.

#include "platform/db/testing/pgbouncerprocess.h"
#include "server/testing/pgserversettings.h"

// PostgreSQL connections PgBouncer holds per database user: fewer than the servers' clients, so that
// they share them.
constexpr int BouncerPoolSize = 3;

class TPgBouncerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        s_problem = TPgBouncerProcess::Missing();
        s_missing = !s_problem.isEmpty();
        if (s_missing || !PgTestEnvironment::Cluster())
            return;
        try {
            s_bouncer =
                std::make_unique<TPgBouncerProcess>(PgTestEnvironment::Cluster()->Params(), BouncerPoolSize);
            s_bouncer->Start();
        } catch (const std::exception &error) {
            s_problem = QString::fromStdString(error.what());
            s_bouncer.reset();
        }
    }
    void TearDown() override { s_bouncer.reset(); }

    static TPgBouncerProcess *Bouncer() { return s_bouncer.get(); }
    static const QString &Problem() { return s_problem; }
    static bool Missing() { return s_missing; }

private:
    static inline std::unique_ptr<TPgBouncerProcess> s_bouncer;
    static inline QString s_problem;
    static inline bool s_missing = false;
};

// Like ZM_REQUIRE_PG, for PgBouncer too: a missing PgBouncer skips the test, except under CI.
#define ZM_REQUIRE_PGBOUNCER()                                                                               \
    ZM_REQUIRE_PG();                                                                                         \
    if (!TPgBouncerEnvironment::Bouncer()) {                                                                 \
        if (TPgBouncerEnvironment::Missing() && !qEnvironmentVariableIsSet("CI"))                            \
            GTEST_SKIP() << TPgBouncerEnvironment::Problem().toStdString();                                  \
        FAIL() << TPgBouncerEnvironment::Problem().toStdString();                                            \
    }

// The same database settings, through PgBouncer.
inline TServerDatabaseSettings ThroughBouncer(TServerDatabaseSettings settings)
{
    settings.Port = TPgBouncerEnvironment::Bouncer()->Params().Port;
    return settings;
}
