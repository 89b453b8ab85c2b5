#pragma once

// The library's database fixture on the test PostgreSQL cluster; the executable registers
// PgTestEnvironment.

#include "library/testing/gnlibredb.h"
#include "platform/db/testing/pgcluster.h"

class FixtureGnLibrePg : public FixtureGnLibre
{
protected:
    void SetUp() override
    {
        ZM_REQUIRE_PG();
        FixtureGnLibre::SetUp();
    }

    ParametrosBD Base() override
    {
        const PgConnectionParams &pg = PgTestEnvironment::Cluster()->Params();
        return {QStringLiteral("PG"), pg.Host, pg.Port, pg.Database, pg.UserName, pg.Password};
    }
};
