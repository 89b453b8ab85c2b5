// The hours list planned by the server on SQLite: same rows, order, values and column types as the
// statement as written, for random data and lists; look-alike statements run as written.

#include "hoursplancases.h"

#include <QTemporaryDir>

namespace {

using namespace hoursplan;

class HoursPlanSqlite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_seed = TestSeed();
        TServerDatabaseSettings settings;
        settings.Database = s_dir->filePath(QStringLiteral("hours.sqlite"));
        s_world = new THoursPlanWorld(settings, s_seed);
    }

    void SetUp() override { RecordProperty("seed", std::to_string(s_seed)); }

    static inline unsigned s_seed = 0;
    static inline QTemporaryDir *s_dir = nullptr;
    static inline THoursPlanWorld *s_world =
        nullptr; // lives until the process ends, as a server's database does
};

TEST_F(HoursPlanSqlite, RandomListsAnswerAsWritten)
{
    SCOPED_TRACE("ZM_TEST_SEED=" + std::to_string(s_seed));
    ExpectPlannedListsAnswerAsWritten(*s_world, 150);
}

TEST_F(HoursPlanSqlite, LookAlikesRunAsWritten)
{
    for (const TLookAlike &lookAlike : LookAlikes()) {
        SCOPED_TRACE(lookAlike.Name);
        ExpectLookAlikeRunsAsWritten(*s_world, lookAlike);
    }
}

} // namespace
