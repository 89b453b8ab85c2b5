// The hours list planned by the server on SQLite: same rows, order, values and column types as the
// statement as written, for random data and lists; look-alike statements run as written.

#include "hoursplancases.h"

namespace hoursplan {

INSTANTIATE_TEST_SUITE_P(SQLite, HoursPlan, ::testing::Values(QStringLiteral("SQLite")));

} // namespace hoursplan
