// The zappserver cases on PostgreSQL behind PgBouncer in transaction mode: logins, the providers,
// the statements sent as text under the company reader roles, twenty clients at once.

#include "server/tests/appservercases.h"

static auto *const pgEnv = ::testing::AddGlobalTestEnvironment(new PgTestEnvironment);
static auto *const bouncerEnv = ::testing::AddGlobalTestEnvironment(new TPgBouncerEnvironment);

INSTANTIATE_TEST_SUITE_P(PGBouncer, AppServer, ::testing::Values(QStringLiteral("PGBouncer")));
