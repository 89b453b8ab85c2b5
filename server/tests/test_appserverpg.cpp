// The zappserver cases on PostgreSQL: a real server process on a throwaway cluster.

#include "platform/db/testing/pgcluster.h"
#include "server/testing/pgserversettings.h"

#define ZM_APPSERVER_REQUIRE() ZM_REQUIRE_PG()
#include "server/tests/appservercases.h"

static auto *const pgEnv = ::testing::AddGlobalTestEnvironment(new PgTestEnvironment);

TServerDatabaseSettings AppServerDatabase()
{
    return PgServerSettings(PgTestEnvironment::Cluster()->Params());
}

bool AppServerDatabaseReady()
{
    return PgTestEnvironment::Cluster() != nullptr;
}
