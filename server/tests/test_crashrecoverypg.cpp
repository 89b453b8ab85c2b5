// A zappserver on PostgreSQL that dies: the next start and the servers that survive it clean up after it.

#include "server/tests/crashcases.h"

static auto *const pgEnv = ::testing::AddGlobalTestEnvironment(new PgTestEnvironment);

INSTANTIATE_TEST_SUITE_P(PG, CrashKill,
                         ::testing::Combine(::testing::Values(QStringLiteral("PG")), crash::Moments()));
INSTANTIATE_TEST_SUITE_P(PG, Peers, ::testing::Values(QStringLiteral("PG")));
INSTANTIATE_TEST_SUITE_P(PG, CrashUpgrade, ::testing::Values(QStringLiteral("PG")));
