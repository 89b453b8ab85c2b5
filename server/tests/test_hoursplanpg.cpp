// The hours list planned by the server on a real PostgreSQL: same rows, order, values and column
// types as the statement as written, for random data and lists; look-alike statements run as written.

#include "hoursplancases.h"

static auto *const pgEnvironment = ::testing::AddGlobalTestEnvironment(new PgTestEnvironment);

namespace hoursplan {

INSTANTIATE_TEST_SUITE_P(PG, HoursPlan, ::testing::Values(QStringLiteral("PG")));

} // namespace hoursplan
