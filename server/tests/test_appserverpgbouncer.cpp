// The zappserver cases on PostgreSQL behind PgBouncer in transaction mode: logins, the providers,
// the statements sent as text under the company reader roles, twenty clients at once.

#include "server/tests/pgbouncerworld.h"

#define ZM_APPSERVER_REQUIRE() ZM_REQUIRE_PGBOUNCER()
#include "server/tests/appservercases.h"

static auto *const pgEnv = ::testing::AddGlobalTestEnvironment(new PgTestEnvironment);
static auto *const bouncerEnv = ::testing::AddGlobalTestEnvironment(new TPgBouncerEnvironment);

TServerDatabaseSettings AppServerDatabase()
{
    return ThroughBouncer(PgServerSettings(PgTestEnvironment::Cluster()->Params()));
}

bool AppServerDatabaseReady()
{
    return TPgBouncerEnvironment::Bouncer() != nullptr;
}
