#include "library/testing/gnlibredb.h"

using CasosGnLibre = FixtureGnLibreSQLite;

#include "library/testing/casos_rmt.inc"
