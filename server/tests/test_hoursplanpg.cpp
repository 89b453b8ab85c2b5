// The hours list planned by the server on a real PostgreSQL: same rows, order, values and column
// types as the statement as written, for random data and lists; look-alike statements run as written.

#include "hoursplancases.h"
#include "server/testing/pgserversettings.h"

namespace {

using namespace hoursplan;

static auto *const pgEnvironment = ::testing::AddGlobalTestEnvironment(new PgTestEnvironment);

class HoursPlanPg : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ZM_REQUIRE_PG();
        if (!s_world) {
            s_seed = TestSeed();
            s_world = new THoursPlanWorld(PgServerSettings(PgTestEnvironment::Cluster()->Params()), s_seed);
        }
        RecordProperty("seed", std::to_string(s_seed));
    }

    static inline unsigned s_seed = 0;
    static inline THoursPlanWorld *s_world =
        nullptr; // lives until the process ends, as a server's database does
};

TEST_F(HoursPlanPg, RandomListsAnswerAsWritten)
{
    SCOPED_TRACE("ZM_TEST_SEED=" + std::to_string(s_seed));
    ExpectPlannedListsAnswerAsWritten(*s_world, 150);
}

TEST_F(HoursPlanPg, LookAlikesRunAsWritten)
{
    for (const TLookAlike &lookAlike : LookAlikes()) {
        SCOPED_TRACE(lookAlike.Name);
        ExpectLookAlikeRunsAsWritten(*s_world, lookAlike);
    }
}

} // namespace
