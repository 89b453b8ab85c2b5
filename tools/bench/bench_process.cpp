// On a real zappserver with 100,000 hours rows (10,000 employees), on SQLite and on PostgreSQL, all
// timed by the wall clock (the work happens in the server and the database, not in this process):
//   Procesar/<db>        "Procesar" through `Generic`, against
//     InsertSelect/<db>    the same job as one INSERT…SELECT…GROUP BY into NM_NOVHO, and
//     CopyFromStdin/PG     its result rows written by COPY FROM STDIN, or
//     PreparedInserts/SQLite  by one prepared INSERT a row in one transaction,
//                          each with its values converted before the clock starts;
//   SPrvdrInfo/<db>      the hours list over loopback, against
//     DirectSelect/<db>    the module's statement run straight on the database, every value read.
// <db> PGBouncer is PostgreSQL behind PgBouncer in transaction mode, also against PG straight.
// Prints each ratio on its own line.

#include "platform/db/testing/pgbouncerprocess.h"
#include "server/process/testing/hoursserver.h"
#include "tools/bench/hoursjob.h"
#include "tools/bench/payrollbulkwrite.h"
#include "tools/bench/ratioreporter.h"
#include "tools/bench/wallclock.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace hoursdata;

namespace {

const THoursSeed BenchSeed{.Employees = 10'000, .ConceptsPerEmployee = 5, .Periods = 2, .DaysPerPeriod = 1};

struct TBenchDatabase
{
    QString Name;
    std::unique_ptr<THoursServer> World;
    std::unique_ptr<THoursClient> Client;
};

void clearPayroll(TBenchDatabase &db)
{
    db.World->Db->ExecSQL(QStringLiteral("DELETE FROM NM_NOVHO"));
}

std::string rowsCheck(int rows)
{
    return rows == BenchSeed.Rows()
               ? std::string()
               : "wrong row count: " + std::to_string(rows) + " of " + std::to_string(BenchSeed.Rows());
}

// A baseline that wrote NM_NOVHO must have written what a run publishes.
void checkPayroll(benchmark::State &state, TBenchDatabase &db)
{
    if (!state.error_occurred() && ReadPayroll(*db.World->Db) != ExpectedPayroll(BenchSeed))
        state.SkipWithError("the payroll rows differ from what a run publishes");
}

// The seed's whole range with both prototypes, as the run of the database's client publishes it.
THoursJob hoursJob(const TBenchDatabase &db)
{
    return {.Company = Company,
            .ProtoHours = ProtoHours,
            .ProtoOvertime = ProtoOvertime,
            .From = FirstDay(),
            .To = BenchSeed.LastDay(),
            .RunGuid = rtl::CreateGUIDString(),
            .Session = db.Client->Session,
            .User = QStringLiteral("ANA")};
}

void Procesar(benchmark::State &state, TBenchDatabase *db)
{
    TimeEachCall(
        state, [&] { clearPayroll(*db); },
        [&] { return db->Client->Procesar(rtl::CreateGUIDString(), FirstDay(), BenchSeed.LastDay()); },
        [](const TGenericAnswer &run) {
            return run.Result != 0 ? run.Answer[0].AsString().toStdString()
                                   : rowsCheck(run.Answer[3].AsInteger());
        });
    state.SetItemsProcessed(int64_t(state.iterations()) * BenchSeed.Rows());
}

void InsertSelect(benchmark::State &state, TBenchDatabase *db)
{
    const THoursJob job = hoursJob(*db);
    TimeEachCall(
        state, [&] { clearPayroll(*db); }, [&] { return job.InsertSelect(*db->World->Db); }, rowsCheck);
    checkPayroll(state, *db);
    state.SetItemsProcessed(int64_t(state.iterations()) * BenchSeed.Rows());
}

// The rows a run publishes, as bind values of NM_NOVHO's columns.
std::vector<QVariantList> payrollValues(const TBenchDatabase &db)
{
    const TDbDriver driver = db.World->Db->Driver();
    const auto date = [driver](TDateTime value) {
        return DbBindValue(Variant::FromDate(value), ftDateTime, driver, QStringLiteral("NM_NOVHO"));
    };
    const auto dateText = [&](const QString &text) {
        return date(rtl::QDateToDateTime(QDate::fromString(text, QStringLiteral("yyyy-MM-dd"))));
    };
    const QString guid = rtl::CreateGUIDString();
    const QVariant now = date(rtl::Now());
    std::vector<QVariantList> rows;
    for (const auto &[key, value] : ExpectedPayroll(BenchSeed)) {
        const auto &[employee, contract, conc, from, to] = key;
        rows.push_back({int(Company), employee.toDouble(), contract, conc, dateText(from), dateText(to),
                        value.CanAcum, value.CodProt, date(FirstDay()), date(BenchSeed.LastDay()), guid,
                        db.Client->Session, QStringLiteral("ANA"), now, QStringLiteral("A")});
    }
    return rows;
}

void BulkWrite(benchmark::State &state, TBenchDatabase *db)
{
    const TPayrollBulkWrite write(db->World->Db->Driver(), payrollValues(*db));
    TimeEachCall(
        state, [&] { clearPayroll(*db); },
        [&] {
            write.Run(*db->World->Db);
            return int(write.Rows());
        },
        rowsCheck);
    checkPayroll(state, *db);
    state.SetItemsProcessed(int64_t(state.iterations()) * BenchSeed.Rows());
}

void SPrvdrInfo(benchmark::State &state, TBenchDatabase *db)
{
    const TParams params = hoursJob(*db).ListParams();
    TimeEachCall(
        state, [] {},
        [&] {
            return db->Client->Rpc.OpenProvider(QStringLiteral("SPrvdrInfo"), params, HoursStatement)
                .RowCount();
        },
        rowsCheck);
    state.SetItemsProcessed(int64_t(state.iterations()) * BenchSeed.Rows());
}

// The statement of SPrvdrInfo run on the server's database with every value of every row read. The
// server sees only the caller's company through its views; here the company is a condition.
void DirectSelect(benchmark::State &state, TBenchDatabase *db)
{
    const TParams params = hoursJob(*db).ListParams();
    const QString text =
        QString(HoursStatement)
            .replace(QStringLiteral("where  a.COD_EMPR = b.COD_EMPR"),
                     QStringLiteral("where  a.COD_EMPR = %1 and a.COD_EMPR = b.COD_EMPR").arg(Company));
    TDbStatement statement(*db->World->Db, text);
    TimeEachCall(
        state, [] {},
        [&] {
            statement.Exec(params);
            QSqlQuery &query = statement.Query();
            int rows = 0;
            for (; query.next(); ++rows)
                for (int column = 0; column < 9; ++column)
                    benchmark::DoNotOptimize(query.value(column));
            query.finish();
            return rows;
        },
        rowsCheck);
    state.SetItemsProcessed(int64_t(state.iterations()) * BenchSeed.Rows());
}

std::unique_ptr<PgTestCluster> startPostgres()
{
    if (const QString missing = PgTestCluster::MissingBinaries(); !missing.isEmpty()) {
        std::fprintf(stderr, "bench_process: no PostgreSQL (%s)\n", qPrintable(missing));
        return nullptr;
    }
    return std::make_unique<PgTestCluster>(QStringLiteral("zm_bench"));
}

// PgBouncer in front of the cluster, for a database of its own; null without PgBouncer.
std::unique_ptr<TPgBouncerProcess> startBouncer(const PgTestCluster &cluster, const QString &database)
{
    if (const QString missing = TPgBouncerProcess::Missing(); !missing.isEmpty()) {
        std::fprintf(stderr, "bench_process: no PgBouncer (%s)\n", qPrintable(missing));
        return nullptr;
    }
    TServerDatabase(PgServerSettings(cluster.Params()))
        .OpenConnection()
        ->ExecSQL(QStringLiteral("CREATE DATABASE ") + database);
    auto bouncer = std::make_unique<TPgBouncerProcess>(cluster.Params(), 4);
    bouncer->Start();
    return bouncer;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::unique_ptr<PgTestCluster> cluster = startPostgres();
    const QString bouncerDatabase = QStringLiteral("zm_bench_bouncer");
    const std::unique_ptr<TPgBouncerProcess> bouncer =
        cluster ? startBouncer(*cluster, bouncerDatabase) : nullptr;
    std::vector<TBenchDatabase> databases;
    databases.reserve(3);
    databases.push_back(
        {QStringLiteral("SQLite"), std::make_unique<THoursServer>(TServerDatabaseSettings{}, BenchSeed), {}});
    if (cluster)
        databases.push_back({QStringLiteral("PG"),
                             std::make_unique<THoursServer>(PgServerSettings(cluster->Params()), BenchSeed),
                             {}});
    if (bouncer)
        databases.push_back(
            {QStringLiteral("PGBouncer"),
             std::make_unique<THoursServer>(PgServerSettings(bouncer->Params(), bouncerDatabase), BenchSeed),
             {}});
    TRatioReporter reporter;
    for (TBenchDatabase &db : databases) {
        db.Client = db.World->Client();
        const char *bulkWrite = db.World->Db->Driver() == TDbDriver::PG ? "CopyFromStdin" : "PreparedInserts";
        const auto name = [&db](const char *benchmark) {
            return QStringLiteral("%1/%2").arg(QLatin1String(benchmark), db.Name).toStdString();
        };
        for (const auto &[benchmark, function] :
             {std::pair{"Procesar", &Procesar}, std::pair{"InsertSelect", &InsertSelect},
              std::pair{bulkWrite, &BulkWrite}, std::pair{"SPrvdrInfo", &SPrvdrInfo},
              std::pair{"DirectSelect", &DirectSelect}})
            benchmark::RegisterBenchmark(name(benchmark).c_str(),
                                         [function, &db](benchmark::State &state) {
                                             SkipOnException(state, [&] { function(state, &db); });
                                         })
                ->Iterations(3)
                ->UseManualTime()
                ->Unit(benchmark::kMillisecond);
        reporter.AddPair({name("Procesar"), name("InsertSelect")});
        reporter.AddPair({name("Procesar"), name(bulkWrite)});
        reporter.AddPair({name("SPrvdrInfo"), name("DirectSelect")});
        if (db.Name == u"PGBouncer") {
            reporter.AddPair({name("Procesar"), "Procesar/PG"});
            reporter.AddPair({name("SPrvdrInfo"), "SPrvdrInfo/PG"});
        }
    }
    const int result = RunBenchmarksWithRatios(argc, argv, reporter);
    databases.clear();
    return result;
}
