// PostgreSQL stopped in the middle of a run and started again: the run ends saying the connection was
// lost, nothing is published, and the same server (the same client connection even) runs the period
// once the database is back.

#include "server/process/runregistry.h"
#include "server/process/testing/hoursserver.h"
#include "server/sessionregistry.h"

#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace hoursdata;

static auto *const pgEnv = ::testing::AddGlobalTestEnvironment(new PgTestEnvironment);

namespace {

const THoursSeed Seed{.Employees = 100, .ConceptsPerEmployee = 5, .Periods = 2, .DaysPerPeriod = 1};
const QString Lost = QStringLiteral("Se perdió la conexión con la base de datos: ");

// Waits, bounded, until `done` holds; whether it did.
template <typename Condition> bool WaitFor(Condition done)
{
    const QDeadlineTimer deadline(60'000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

QString RegistryDescription(TDbConnection &db, qint32 session)
{
    try {
        return TRunRegistry::Read(db, {Company, session, QStringLiteral("ANA"), QStringLiteral("ZNmPcaht")})
            .value_or(TRunState{})
            .Description;
    } catch (const EDatabaseError &) {
        return {}; // the database is still coming back
    }
}

TEST(PgLost, RunEndsWithTheLostConnectionAndTheServerRecovers)
{
    ZM_REQUIRE_PG();
    // A progress write for every row keeps the run at work long enough to stop the database under it.
    THoursServer world(FreshPgDatabase(), Seed,
                       {QStringLiteral("--progress-ms"), QStringLiteral("0"), QStringLiteral("--lease-ms"),
                        QStringLiteral("2000")});
    const std::unique_ptr<THoursClient> form = world.Client();
    ASSERT_EQ(form->Procesar(rtl::CreateGUIDString(), FirstDay(), Seed.LastDay()).Result, 0);
    world.Db->ExecSQL(QStringLiteral("UPDATE NM_ACUMU SET CAN_ACUM = CAN_ACUM + 1 WHERE COD_EMPR = 1"));
    const TPayroll before = ReadPayroll(*world.Db);

    TGenericAnswer failed;
    std::atomic<bool> finished = false;
    std::atomic<qint32> runSession = 0; // the run connection's own, closed when it goes
    std::thread runner([&] {
        try {
            const std::unique_ptr<THoursClient> run = world.Client();
            runSession = run->Session;
            run->Session = form->Session;
            failed = run->Procesar(rtl::CreateGUIDString(), FirstDay(), Seed.LastDay());
        } catch (const std::exception &error) {
            failed.Answer = Variant(QString::fromUtf8(error.what()));
        }
        finished = true;
    });
    const bool working = WaitFor([&] {
        return finished || RegistryDescription(*world.Db, form->Session) == QStringLiteral("Validando horas");
    });
    const bool endedEarly = finished;
    PgTestEnvironment::Cluster()->StopImmediately();
    runner.join();
    ASSERT_TRUE(working);
    ASSERT_FALSE(endedEarly) << "the run ended before the database stopped";
    const QString summary =
        rtl::VarIsArray(failed.Answer) ? failed.Answer[0].AsString() : failed.Answer.AsString();
    EXPECT_EQ(failed.Result, 1);
    EXPECT_TRUE(summary.startsWith(Lost)) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QStringLiteral("(El log de errores no se pudo escribir: ")))
        << "the database is away, so the log cannot take the reason: " << summary.toStdString();
    EXPECT_TRUE(world.Server.Running());
    EXPECT_TRUE(world.Server.ErrorOutput().contains(QStringLiteral("terminó sin publicar: ") + Lost));

    PgTestEnvironment::Cluster()->Restart();
    EXPECT_EQ(ReadPayroll(*world.Db), before) << "nothing of the run was published";
    // the run's last state, kept while the database was away, reaches its registry row
    EXPECT_TRUE(WaitFor([&] { return RegistryDescription(*world.Db, form->Session).startsWith(Lost); }))
        << RegistryDescription(*world.Db, form->Session).toStdString();
    // and so does the close of the session whose connection ended while the database was away
    EXPECT_TRUE(WaitFor(
        [&] { return !TSessionRegistry(*world.Db).IsOpenSessionOf(runSession, QStringLiteral("ANA")); }));

    const TGenericAnswer again = form->Procesar(rtl::CreateGUIDString(), FirstDay(), Seed.LastDay());
    ASSERT_EQ(again.Result, 0) << again.Answer[0].AsString().toStdString();
    TPayroll after = before;
    for (auto &[key, value] : after)
        value.CanAcum += Seed.DaysPerPeriod;
    EXPECT_EQ(ReadPayroll(*world.Db), after);
}

} // namespace
