// Statements sent as text by an attacker, on PostgreSQL.

#include "server/tests/textattackcases.h"

static auto *const pgEnv = ::testing::AddGlobalTestEnvironment(new PgTestEnvironment);

namespace textattack {

INSTANTIATE_TEST_SUITE_P(PostgreSQL, TextAttack,
                         ::testing::Values(TAttackDatabase{"PostgreSQL", &FreshPgDatabase, [] {
                                                               return PgTestEnvironment::Cluster() != nullptr;
                                                           }}));

} // namespace textattack
