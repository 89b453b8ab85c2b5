#include "library/testing/gnlibredb.h"
#include "platform/db/testing/pgcluster.h"

static auto *const pgEnv = ::testing::AddGlobalTestEnvironment(new PgTestEnvironment);

class CasosGnLibre : public FixtureGnLibre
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

#include "library/testing/casos_rmt.inc"
