/*
 * Runs the shared SecuenciasGnLibre cases with PG, under a PgTestEnvironment.
 */
#include "library/testing/casos_rmt.h"

// Googletest owns the environment and deletes it.
static auto *const pgEnv = ::testing::AddGlobalTestEnvironment(new PgTestEnvironment);

INSTANTIATE_TEST_SUITE_P(PG, SecuenciasGnLibre, ::testing::Values(QStringLiteral("PG")));
