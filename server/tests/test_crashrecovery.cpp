// A zappserver on SQLite that dies: the next start and the servers that survive it clean up after it.

#include "server/tests/crashcases.h"

INSTANTIATE_TEST_SUITE_P(SQLite, CrashKill,
                         ::testing::Combine(::testing::Values(QStringLiteral("SQLite")), crash::Moments()));
INSTANTIATE_TEST_SUITE_P(SQLite, Peers, ::testing::Values(QStringLiteral("SQLite")));
INSTANTIATE_TEST_SUITE_P(SQLite, CrashUpgrade, ::testing::Values(QStringLiteral("SQLite")));
