// How the hours load grows with the company, on a real zappserver over SQLite and over a throwaway
// PostgreSQL cluster: the demo's company 1 with N employees × D days (an ordinary and an overtime row
// a day: 2·N·D NM_ACUMU rows, and 2·N rows in the list when the days lie in one month), the hours
// list through "SPrvdrInfo" whole and as the window reads it (its count and first page), "Procesar"
// through `Generic`, called as the module calls them, and the whole run as a clerk starts it headless
// (zmenu --batch: login, list, run, summary), against the same jobs done as one statement each
// straight on the database (THoursJob) or, for the batch run, "Procesar" alone:
//   List/<db>/<N>x<D>      vs SelectGrouped/<db>/<N>x<D>
//   Window/<db>/<N>x<D>    vs SelectGrouped/<db>/<N>x<D>
//   Procesar/<db>/<N>x<D>  vs InsertSelect/<db>/<N>x<D>
//   Batch/<db>/<N>x<D>     vs Procesar/<db>/<N>x<D>
// Each reports the wall time of one call, rows/s (rows of the list) and, for the server's calls,
// server_peak_MiB: the peak resident memory (VmHWM) of the zappserver process during the benchmark;
// Batch also client_peak_MiB, the peak resident memory of zmenu.
//
// Sizes: 1,000 and 10,000 employees × 30 days by default. ZM_BENCH_SCALE=full adds 50,000 employees
// × 30 days (3,000,000 NM_ACUMU rows, a list of 100,000) and a list of 1,000,000 rows (500,000
// employees × 1 day); they take many minutes, so run them by hand rather than under ctest:
//   ZM_BENCH_SCALE=full build/tools/bench/bench_scaling
// The whole 1,000,000-row list is larger than one answer may be (32 MiB), so its List case ends with
// that error: the window reads it in pages (Window, Batch).

#include "platform/data/clientdataset.h"
#include "platform/db/testing/pgcluster.h"
#include "platform/rpc/rpcprovider.h"
#include "process/dnmpcaht.h"
#include "server/process/testing/hoursclient.h"
#include "server/testing/pgserversettings.h"
#include "server/testing/serverprocess.h"
#include "tools/bench/batchrun.h"
#include "tools/bench/hoursjob.h"
#include "tools/bench/ratioreporter.h"
#include "tools/bench/servermemory.h"
#include "tools/bench/wallclock.h"
#include "zadmin/demodata.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <memory>

using namespace hoursdata;

namespace {

const QString User = QStringLiteral("BENCH");
const QString Password = QStringLiteral("clave-escala-1");
const QDate From(2024, 3, 1); // 30 days stay in one month: one accrual period

// Rows the statements of the process may answer, above the largest list here, so that the server's
// default cap of 500,000 does not end the big cases before they show what they cost.
const QString MaxRows = QStringLiteral("2000000");

struct TScaleCase
{
    int Employees;
    int Days;
    bool Full; // only with ZM_BENCH_SCALE=full

    int ListRows() const { return 2 * Employees; }
    std::string Name() const { return std::to_string(Employees) + "x" + std::to_string(Days); }
    // A few calls for the small case, one for the others: each lasts long enough to time alone.
    int Iterations() const { return std::max(1, 5'000 / Employees); }
};

const TScaleCase Cases[] = {{1'000, 30, false}, {10'000, 30, false}, {50'000, 30, true}, {500'000, 1, true}};

// A server with the demo data of one case on a database of its own.
class TScaleWorld
{
public:
    TScaleWorld(const TServerDatabaseSettings &settings, const TScaleCase &scale)
        : Server(settings), Job{.From = rtl::QDateToDateTime(From),
                                .To = rtl::QDateToDateTime(From.addDays(scale.Days - 1)),
                                .RunGuid = rtl::CreateGUIDString(),
                                .User = User}
    {
        Server.AddUser(User, Password, QStringLiteral("A"), {Company});
        Db = TServerDatabase(Server.Database()).OpenConnection();
        QElapsedTimer loading;
        loading.start();
        LoadDemo(
            *Db,
            {.Employees = scale.Employees, .From = From, .Days = scale.Days, .Errors = 0, .Warnings = 0});
        // A live PostgreSQL has statistics by the time anyone reads the hours (autovacuum).
        if (Db->Driver() == TDbDriver::PG)
            Db->ExecSQL(QStringLiteral("ANALYZE"));
        std::fprintf(stderr, "%s %s: demo data loaded in %.1f s\n", qPrintable(settings.Driver),
                     scale.Name().c_str(), loading.nsecsElapsed() / 1e9);
        Server.Start({QStringLiteral("--max-rows"), MaxRows});
        Memory = std::make_unique<TServerMemory>(Server.Port());
        Client = std::make_unique<THoursClient>(Server.Host(), Server.Port(), User, Password);
    }

    TServerProcess Server;
    std::unique_ptr<TDbConnection> Db;
    std::unique_ptr<TServerMemory> Memory;
    std::unique_ptr<THoursClient> Client;
    THoursJob Job;
};

// The world of one database and case, made when its first benchmark runs and freed after its last,
// so that only one set of demo data is on disk at a time.
class TScaleGroup
{
public:
    TScaleGroup(std::function<TServerDatabaseSettings()> database, std::string databaseName,
                const TScaleCase &scale)
        : Scale(scale), DatabaseName(std::move(databaseName)), m_database(std::move(database))
    {
    }

    TScaleWorld &World()
    {
        if (!m_world)
            m_world = std::make_unique<TScaleWorld>(m_database(), Scale);
        return *m_world;
    }
    void Release() { m_world.reset(); }
    std::string Name(const char *benchmark) const
    {
        return std::string(benchmark) + "/" + DatabaseName + "/" + Scale.Name();
    }

    const TScaleCase Scale;
    const std::string DatabaseName;

private:
    std::function<TServerDatabaseSettings()> m_database;
    std::unique_ptr<TScaleWorld> m_world;
};

// `call` answers the rows it handled, which must be the list's; `prepare` runs untimed before it.
using TWork = std::function<void(TScaleWorld &)>;
using TCall = std::function<int(TScaleWorld &)>;

void timeCalls(benchmark::State &state, TScaleGroup &group, const TWork &prepare, const TCall &call,
               bool serverWork)
{
    const int expected = group.Scale.ListRows();
    SkipOnException(state, [&] {
        TScaleWorld &world = group.World();
        if (serverWork)
            world.Memory->ResetPeak();
        TimeEachCall(
            state, [&] { prepare(world); }, [&] { return call(world); },
            [&](int rows) {
                return rows == expected
                           ? std::string()
                           : "handled " + std::to_string(rows) + " rows of " + std::to_string(expected);
            });
        state.counters["rows"] = expected;
        state.counters["rows/s"] =
            benchmark::Counter(double(expected) * double(state.iterations()), benchmark::Counter::kIsRate);
        if (serverWork)
            state.counters["server_peak_MiB"] = world.Memory->PeakMiB();
    });
}

void nothing(TScaleWorld &) {}

void clearPayroll(TScaleWorld &world)
{
    world.Db->ExecSQL(QStringLiteral("DELETE FROM NM_NOVHO"));
}

void List(benchmark::State &state, TScaleGroup &group)
{
    timeCalls(
        state, group, nothing,
        [](TScaleWorld &world) {
            return world.Client->Rpc
                .OpenProvider(QStringLiteral("SPrvdrInfo"), world.Job.ListParams(), HoursStatement)
                .RowCount();
        },
        true);
}

// As the window's paged hours list opens: the count, then the first page.
void Window(benchmark::State &state, TScaleGroup &group)
{
    timeCalls(
        state, group, nothing,
        [](TScaleWorld &world) {
            TRpcProvider provider(world.Client->Rpc);
            TClientDataSet hours;
            hours.RemoteServer = &provider;
            hours.ProviderName = QStringLiteral("SPrvdrInfo");
            hours.CommandText = HoursStatement;
            hours.PacketRecords = TDtmNmPcaht::FilasPorPagina;
            const TParams params = world.Job.ListParams();
            for (const TParam &param : params)
                hours.Params().CreateParam(param.DataType(), param.Name(), ptInput).SetValue(param.Value());
            hours.Open();
            return hours.RecordCount();
        },
        true);
}

void SelectGrouped(benchmark::State &state, TScaleGroup &group)
{
    timeCalls(
        state, group, nothing, [](TScaleWorld &world) { return world.Job.SelectGrouped(*world.Db); }, false);
}

void Procesar(benchmark::State &state, TScaleGroup &group)
{
    timeCalls(
        state, group, clearPayroll,
        [](TScaleWorld &world) {
            const TGenericAnswer run =
                world.Client->Procesar(rtl::CreateGUIDString(), world.Job.From, world.Job.To);
            if (run.Result != 0)
                throw Exception(run.Answer[0].AsString());
            return run.Answer[3].AsInteger();
        },
        true);
}

// zmenu --batch over the case's period, as a clerk starts it.
void Batch(benchmark::State &state, TScaleGroup &group)
{
    SkipOnException(state, [&] {
        TScaleWorld &world = group.World();
        world.Memory->ResetPeak();
        const QString day = QStringLiteral("yyyy-MM-dd");
        const QStringList arguments{QStringLiteral("--batch"),
                                    QStringLiteral("--server"),
                                    QStringLiteral("%1:%2").arg(world.Server.Host()).arg(world.Server.Port()),
                                    QStringLiteral("--user"),
                                    User,
                                    QStringLiteral("--password-stdin"),
                                    QStringLiteral("--company"),
                                    QString::number(Company),
                                    QStringLiteral("--from"),
                                    rtl::DateTimeToQDate(world.Job.From).toString(day),
                                    QStringLiteral("--to"),
                                    rtl::DateTimeToQDate(world.Job.To).toString(day),
                                    QStringLiteral("--ordinary"),
                                    QString::number(ProtoHours),
                                    QStringLiteral("--overtime"),
                                    QString::number(ProtoOvertime)};
        double clientPeak = 0;
        TimeEachCall(
            state, [&] { clearPayroll(world); },
            [&] {
                TBatchRun run = RunToTheEnd(QStringLiteral(ZMENU_PATH), arguments, Password.toUtf8() + '\n');
                clientPeak = std::max(clientPeak, run.PeakMiB);
                return run;
            },
            [](const TBatchRun &run) {
                return run.ExitCode == 0 ? std::string()
                                         : "zmenu --batch ended with " + std::to_string(run.ExitCode) + ": " +
                                               run.Output.right(400).toStdString();
            });
        const int rows = group.Scale.ListRows();
        state.counters["rows"] = rows;
        state.counters["rows/s"] =
            benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
        state.counters["client_peak_MiB"] = clientPeak;
        state.counters["server_peak_MiB"] = world.Memory->PeakMiB();
    });
}

// The last benchmark of a group frees its world.
void InsertSelect(benchmark::State &state, TScaleGroup &group)
{
    timeCalls(
        state, group, clearPayroll, [](TScaleWorld &world) { return world.Job.InsertSelect(*world.Db); },
        false);
    group.Release();
}

std::unique_ptr<PgTestCluster> startPostgres()
{
    if (const QString missing = PgTestCluster::MissingBinaries(); !missing.isEmpty()) {
        std::fprintf(stderr, "bench_scaling: PostgreSQL left out (%s)\n", qPrintable(missing));
        return nullptr;
    }
    return std::make_unique<PgTestCluster>(QStringLiteral("zm_bench_scaling"));
}

// A new database of the cluster for each case.
TServerDatabaseSettings freshPgDatabase(const PgTestCluster &cluster)
{
    static int counter = 0;
    const QString name = QStringLiteral("zm_scale_%1").arg(++counter);
    TDbConnection admin;
    admin.SetDriverName(QStringLiteral("PG"));
    admin.Server = cluster.Params().Host;
    admin.Port = cluster.Params().Port;
    admin.Database = cluster.Params().Database;
    admin.UserName = cluster.Params().UserName;
    admin.Password = cluster.Params().Password;
    admin.ExecSQL(QStringLiteral("CREATE DATABASE ") + name);
    return PgServerSettings(cluster.Params(), name);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool full = qEnvironmentVariable("ZM_BENCH_SCALE") == u"full";
    const std::unique_ptr<PgTestCluster> cluster = startPostgres();
    std::vector<std::pair<std::string, std::function<TServerDatabaseSettings()>>> databases = {
        {"SQLite", [] { return TServerDatabaseSettings{}; }}};
    if (cluster)
        databases.emplace_back("PG", [&cluster] { return freshPgDatabase(*cluster); });

    std::vector<std::unique_ptr<TScaleGroup>> groups;
    TRatioReporter reporter;
    for (const auto &[name, database] : databases)
        for (const TScaleCase &scale : Cases) {
            if (scale.Full && !full)
                continue;
            TScaleGroup &group = *groups.emplace_back(std::make_unique<TScaleGroup>(database, name, scale));
            for (const auto &[benchmark, function] :
                 {std::pair{"List", &List}, std::pair{"Window", &Window},
                  std::pair{"SelectGrouped", &SelectGrouped}, std::pair{"Procesar", &Procesar},
                  std::pair{"Batch", &Batch}, std::pair{"InsertSelect", &InsertSelect}})
                benchmark::RegisterBenchmark(group.Name(benchmark).c_str(), function, std::ref(group))
                    ->Iterations(scale.Iterations())
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            reporter.AddPair({group.Name("List"), group.Name("SelectGrouped")});
            reporter.AddPair({group.Name("Window"), group.Name("SelectGrouped")});
            reporter.AddPair({group.Name("Procesar"), group.Name("InsertSelect")});
            reporter.AddPair({group.Name("Batch"), group.Name("Procesar")});
        }
    const int result = RunBenchmarksWithRatios(argc, argv, reporter);
    groups.clear();
    return result;
}
