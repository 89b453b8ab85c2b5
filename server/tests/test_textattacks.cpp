// Statements sent as text by an attacker, on SQLite.

#include "server/tests/textattackcases.h"

namespace textattack {

INSTANTIATE_TEST_SUITE_P(SQLite, TextAttack,
                         ::testing::Values(TAttackDatabase{"SQLite", [] { return TServerDatabaseSettings{}; },
                                                           [] { return true; }}));

} // namespace textattack
