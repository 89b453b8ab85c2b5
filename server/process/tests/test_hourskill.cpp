// SIGKILL zappserver at random moments of a large run: after each restart the payroll table holds the
// period as before the run or as after it, never part of it, and the database file is sound.

#include "server/process/testing/hoursserver.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <random>
#include <thread>

using namespace hoursdata;

namespace {

const THoursSeed Seed{.Employees = 2000, .ConceptsPerEmployee = 5, .Periods = 2, .DaysPerPeriod = 1};
constexpr int Kills = 12;

QString IntegrityCheck(TDbConnection &db)
{
    QSqlQuery query = db.SqlDatabase().exec(QStringLiteral("PRAGMA integrity_check"));
    return query.next() ? query.value(0).toString() : query.lastError().text();
}

TEST(HoursKill, PayrollIsBeforeOrAfterWhateverMomentTheServerDies)
{
    THoursServer world({}, Seed);
    const auto form = world.Client();
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(form->Procesar(rtl::CreateGUIDString(), FirstDay(), Seed.LastDay()).Result, 0);
    const qint64 runMs = clock.elapsed();
    ASSERT_EQ(ReadPayroll(*world.Db), ExpectedPayroll(Seed));

    const unsigned seed = std::random_device{}();
    SCOPED_TRACE(testing::Message() << "random seed " << seed << ", clean run " << runMs << " ms");
    std::mt19937 random(seed);
    std::uniform_int_distribution<qint64> moment(0, runMs + runMs / 5);
    for (int kill = 0; kill < Kills; ++kill) {
        SCOPED_TRACE(testing::Message() << "kill " << kill);
        // Every run changes every row, so "after" differs from "before".
        const double delta = kill % 2 ? -1 : 1;
        world.Db->ExecSQL(
            QStringLiteral("UPDATE NM_ACUMU SET CAN_ACUM = CAN_ACUM + %1 WHERE COD_EMPR = 1").arg(delta));
        const TPayroll before = ReadPayroll(*world.Db);
        TPayroll after = before;
        for (auto &[key, value] : after)
            value.CanAcum += delta * Seed.DaysPerPeriod;

        const qint32 session = form->Session;
        std::thread runner([&] {
            try {
                world.Client(QStringLiteral("ANA"), Company, session)
                    ->Procesar(rtl::CreateGUIDString(), FirstDay(), Seed.LastDay());
            } catch (const std::exception &) {
                // the connection dies with the server
            }
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(moment(random)));
        world.Server.Kill();
        runner.join();

        const TPayroll now = ReadPayroll(*world.Db);
        EXPECT_TRUE(now == before || now == after) << "payroll holds part of a run";
        EXPECT_EQ(IntegrityCheck(*world.Db), QStringLiteral("ok"));
        world.Server.Start();
    }

    // The changes cancel out over an even number of kills; the restarted server runs the period to the end.
    static_assert(Kills % 2 == 0);
    const TGenericAnswer last = world.Client()->Procesar(rtl::CreateGUIDString(), FirstDay(), Seed.LastDay());
    ASSERT_EQ(last.Result, 0) << last.Answer[0].AsString().toStdString();
    EXPECT_EQ(ReadPayroll(*world.Db), ExpectedPayroll(Seed));
}

} // namespace
