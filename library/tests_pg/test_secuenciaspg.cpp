/*
 * Runs the shared casos_rmt.inc cases on the FixtureGnLibrePg fixture.
 */
#include "library/testing/gnlibrepg.h"

// Registered before main runs; GoogleTest owns and deletes the environment.
static auto *const pgEnv = ::testing::AddGlobalTestEnvironment(new PgTestEnvironment);

using CasosGnLibre = FixtureGnLibrePg;

#include "library/testing/casos_rmt.inc"
