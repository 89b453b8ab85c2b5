// A zappserver on PostgreSQL that dies: the next start and the servers that survive it clean up after it.

#include "platform/db/testing/pgcluster.h"

#define ZM_CRASH_REQUIRE() ZM_REQUIRE_PG()
#include "server/tests/crashcases.h"

static auto *const pgEnv = ::testing::AddGlobalTestEnvironment(new PgTestEnvironment);

TServerDatabaseSettings CrashDatabase()
{
    return FreshPgDatabase();
}
