// A run cancelled by the form's session as soon as the server has it: it stops while it still reads
// the hours list, publishes nothing and says why in its answer, in the log and in its registry row.

#include "server/process/testing/hoursserver.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace hoursdata;

namespace {

static auto *const pgEnv = ::testing::AddGlobalTestEnvironment(new PgTestEnvironment);

const QString Cancelled = QStringLiteral("Proceso cancelado por el usuario; no se publicó nada.");

class HoursCancel : public ::testing::TestWithParam<QString>
{
};

TEST_P(HoursCancel, ACancelWhileTheListIsReadStopsTheRunAndPublishesNothing)
{
    TServerDatabaseSettings settings;
    if (GetParam() == u"PG") {
        ZM_REQUIRE_PG();
        settings = FreshPgDatabase();
    }
    const THoursSeed seed{.Employees = 5000, .ConceptsPerEmployee = 3, .Periods = 2, .DaysPerPeriod = 1};
    THoursServer world(settings, seed);
    auto form = world.Client();

    TBackgroundRun run(world, *form, seed.LastDay());
    // Asked again until the server has the run: 0 says it was asked to stop.
    int accepted = -1;
    QElapsedTimer clock;
    clock.start();
    while (accepted != 0 && !run.Finished() && clock.elapsed() < 60'000)
        accepted = form->Generic(rtl::VarArrayOf({"Cancelar"})).Result;

    ASSERT_EQ(accepted, 0) << "the run ended before a cancel reached it";
    EXPECT_NE(run.Answer().Result, 0);
    EXPECT_EQ(run.Answer().Answer[0].AsString(), Cancelled);
    EXPECT_TRUE(ReadPayroll(*world.Db).empty());
    EXPECT_EQ(world.LogTexts(form->Session), QStringList{Cancelled});
    // The registry row, there from the run's start, ends with the cancel.
    QSqlQuery registry = world.Db->SqlDatabase().exec(
        QStringLiteral("SELECT DES_RGPR FROM GN_RGPRO WHERE RMT_IPRO = %1").arg(form->Session));
    ASSERT_TRUE(registry.next());
    EXPECT_EQ(registry.value(0).toString(), Cancelled);
    EXPECT_FALSE(registry.next());
}

INSTANTIATE_TEST_SUITE_P(Databases, HoursCancel,
                         ::testing::Values(QStringLiteral("SQLite"), QStringLiteral("PG")),
                         [](const auto &info) { return info.param.toStdString(); });

} // namespace
