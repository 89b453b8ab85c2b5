#pragma once

// The library's database fixture for the cases that every database must pass, parameterized by the
// driver name ("SQLite" or "PG"):
//   INSTANTIATE_TEST_SUITE_P(SQLite, LogGnLibre, ::testing::Values(QStringLiteral("SQLite")));
// A PostgreSQL suite registers PgTestEnvironment too.

#include "library/testing/gnlibredb.h"
#include "platform/db/testing/pgcluster.h"

class CasosGnLibre : public FixtureGnLibre, public ::testing::WithParamInterface<QString>
{
protected:
    void SetUp() override
    {
        if (GetParam() == u"PG")
            ZM_REQUIRE_PG();
        FixtureGnLibre::SetUp();
    }

    ParametrosBD Base() override
    {
        if (GetParam() != u"PG")
            return BaseSQLite();
        const PgConnectionParams &pg = PgTestEnvironment::Cluster()->Params();
        return {QStringLiteral("PG"), pg.Host, pg.Port, pg.Database, pg.UserName, pg.Password};
    }
};
