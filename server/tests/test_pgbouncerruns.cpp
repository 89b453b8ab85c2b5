// The hours run through PgBouncer in transaction mode, where each transaction may get another
// PostgreSQL connection: the module's list, "Procesar" with "Progreso" asked meanwhile, "Cancelar", and
// several clerks at once on fewer database connections than they are.

#include "server/process/testing/hoursserver.h"
#include "server/tests/pgbouncerworld.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace hoursdata;

namespace {

static auto *const pgEnv = ::testing::AddGlobalTestEnvironment(new PgTestEnvironment);
static auto *const bouncerEnv = ::testing::AddGlobalTestEnvironment(new TPgBouncerEnvironment);

constexpr int WaitMs = 60'000;

// PostgreSQL's own count of the connections to the database, straight to the cluster.
int Backends(const QString &database)
{
    const std::unique_ptr<TDbConnection> admin =
        TServerDatabase(PgServerSettings(PgTestEnvironment::Cluster()->Params())).OpenConnection();
    TDbQuery query;
    query.SetConnection(admin.get());
    query.SQL() << QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = :D");
    query.ParamByName(QStringLiteral("D")).SetAsString(database);
    query.Open();
    return query.Fields()[0]->AsInteger();
}

TEST(PgBouncerRuns, ListRunProgressAndCancelOfSeveralClerksGoThroughFewConnections)
{
    ZM_REQUIRE_PGBOUNCER();
    const TServerDatabaseSettings settings = ThroughBouncer(FreshPgDatabase());
    const THoursSeed seed{.Employees = 400, .ConceptsPerEmployee = 3, .Periods = 2, .DaysPerPeriod = 2};
    THoursServer world(settings, seed);

    // The module's list, under the company's reader role, which PgBouncer looks up in the cluster.
    auto form = world.Client();
    TParams listParams;
    listParams.CreateParam(ftSmallint, QStringLiteral("P_COD_PROH"), ptInput).SetAsSmallInt(ProtoHours);
    listParams.CreateParam(ftSmallint, QStringLiteral("P_COD_PROS"), ptInput).SetAsSmallInt(ProtoOvertime);
    listParams.CreateParam(ftDate, QStringLiteral("P_FEC_INIC"), ptInput).SetAsDate(FirstDay());
    listParams.CreateParam(ftDate, QStringLiteral("P_FEC_FINA"), ptInput).SetAsDate(seed.LastDay());
    EXPECT_EQ(form->Rpc.OpenProvider(QStringLiteral("SPrvdrInfo"), listParams, HoursStatement).RowCount(),
              seed.Rows());

    // Clerks of both companies run at once, each asking for its progress meanwhile; the other
    // company's hours are all above the day's limit, so its run ends with an error on every row.
    struct TClerk
    {
        QString User;
        int16_t Company;
        TPayroll Published;
    };
    const TClerk clerks[] = {{QStringLiteral("ANA"), Company, ExpectedPayroll(seed)},
                             {QStringLiteral("LUIS"), OtherCompany, {}}};
    std::vector<std::unique_ptr<THoursClient>> forms;
    std::vector<std::unique_ptr<TBackgroundRun>> runs;
    for (const TClerk &clerk : clerks) {
        forms.push_back(world.Client(clerk.User, clerk.Company));
        runs.push_back(std::make_unique<TBackgroundRun>(world, *forms.back(), seed.LastDay()));
    }
    int most = 0;
    int progressAnswers = 0;
    QElapsedTimer clock;
    clock.start();
    const auto running = [&] {
        return std::any_of(runs.begin(), runs.end(), [](const auto &run) { return !run->Finished(); });
    };
    while (running() && clock.elapsed() < WaitMs) {
        for (size_t i = 0; i < runs.size(); ++i)
            progressAnswers += forms[i]->Progreso(runs[i]->Guid()).Result == 0;
        most = std::max(most, Backends(settings.Database));
        QThread::msleep(20);
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        SCOPED_TRACE(clerks[i].User.toStdString());
        const TGenericAnswer &answer = runs[i]->Answer();
        EXPECT_EQ(answer.Result, clerks[i].Published.empty() ? 1 : 0)
            << answer.Answer[0].AsString().toStdString();
        EXPECT_EQ(ReadPayroll(*world.Db, clerks[i].Company), clerks[i].Published);
    }
    EXPECT_GT(progressAnswers, 0);
    // the server's user and the two reader roles, each with its pool; the run's watch and heartbeat
    // share the server user's
    EXPECT_LE(most, 3 * BouncerPoolSize);

    // A cancelled rerun leaves the payroll as the first run loaded it.
    TBackgroundRun rerun(world, *form, seed.LastDay());
    int accepted = -1;
    while (accepted != 0 && !rerun.Finished() && clock.elapsed() < 2 * WaitMs)
        accepted = form->Generic(rtl::VarArrayOf({"Cancelar"})).Result;
    ASSERT_EQ(accepted, 0) << "the rerun ended before a cancel reached it";
    // A cancel that comes once the run publishes is too late for it (publishing is one step), and the
    // rerun then loads what the first did; either way the payroll is whole.
    const TGenericAnswer &cancelled = rerun.Answer();
    if (cancelled.Result != 0) {
        EXPECT_EQ(cancelled.Answer[0].AsString(),
                  QStringLiteral("Proceso cancelado por el usuario; no se publicó nada."));
    }
    EXPECT_EQ(ReadPayroll(*world.Db), ExpectedPayroll(seed));
}

} // namespace
