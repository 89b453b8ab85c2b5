/*
 * Runs the shared SecuenciasGnLibre cases with the SQLite parameter.
 */
#include "library/testing/casos_rmt.h"

INSTANTIATE_TEST_SUITE_P(SQLite, SecuenciasGnLibre, ::testing::Values(QStringLiteral("SQLite")));
