// The zappserver cases on PostgreSQL: a real server process on a throwaway cluster.

#include "server/tests/appservercases.h"

static auto *const pgEnv = ::testing::AddGlobalTestEnvironment(new PgTestEnvironment);

INSTANTIATE_TEST_SUITE_P(PG, AppServer, ::testing::Values(QStringLiteral("PG")));
