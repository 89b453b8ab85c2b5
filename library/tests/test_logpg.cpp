/*
 * Runs the LogGnLibre suite with driver PG under PgTestEnvironment.
 */
#include "library/testing/casos_log.h"

// Registered during static initialisation, before the test run starts; GoogleTest owns the object.
static auto *const pgEnv = ::testing::AddGlobalTestEnvironment(new PgTestEnvironment);

INSTANTIATE_TEST_SUITE_P(PG, LogGnLibre, ::testing::Values(QStringLiteral("PG")));
