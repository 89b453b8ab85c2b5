// The hours statement itself, as the server runs it for "SPrvdrInfo" and "Procesar": the module's
// text parsed, planned (WriteHoursPlan) and run on the guarded reader of the demo's company 1 with
// N employees × 30 days (2·N·30 NM_ACUMU rows, a list of 2·N rows), every value read; against the
// statement as written back from its tree on the same reader (what ran before the plan) and
// against the list as one well-written grouped SELECT straight on the database (THoursJob):
//   Planned/<db>/<N>x30 vs SelectGrouped/<db>/<N>x30
//   Planned/<db>/<N>x30 vs Written/<db>/<N>x30
// SQLite and a throwaway PostgreSQL cluster; 10,000 employees by default, ZM_BENCH_SCALE=full adds
// 50,000 (3,000,000 NM_ACUMU rows, a list of 100,000), whose statement as written takes many
// seconds:
//   ZM_BENCH_SCALE=full build/tools/bench/bench_hoursplan

#include "platform/db/dialect.h"
#include "platform/db/testing/pgcluster.h"
#include "server/guardedreader.h"
#include "server/process/testing/hoursdata.h"
#include "server/readonlyquery.h"
#include "server/testing/pgserversettings.h"
#include "server/textquery/textquery.h"
#include "tools/bench/hoursjob.h"
#include "tools/bench/ratioreporter.h"
#include "tools/bench/wallclock.h"
#include "zadmin/demodata.h"

#include <QCoreApplication>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

const QDate From(2024, 3, 1);
constexpr int Days = 30;

struct TPlanCase
{
    int Employees;
    bool Full; // only with ZM_BENCH_SCALE=full

    int ListRows() const { return 2 * Employees; }
    std::string Name() const { return std::to_string(Employees) + "x" + std::to_string(Days); }
};

const TPlanCase Cases[] = {{10'000, false}, {50'000, true}};

// Every value of every row the cursor answers; the number of rows.
int ReadAll(TReadOnlyCursor &cursor)
{
    const int columns = cursor.Query().record().count();
    int rows = 0;
    for (; cursor.Next(); ++rows)
        for (int column = 0; column < columns; ++column)
            benchmark::DoNotOptimize(cursor.Query().value(column));
    return rows;
}

// A server database that holds the demo data of one case at a time: the demo replaces company 1.
class TPlanDatabase
{
public:
    explicit TPlanDatabase(const TServerDatabaseSettings &settings) : Database(settings)
    {
        Database.Prepare();
        Context.CompanyCode = Job.Company;
        Context.Database = &Database;
    }

    void Load(const TPlanCase &scale)
    {
        if (m_loaded == scale.Employees)
            return;
        QElapsedTimer loading;
        loading.start();
        LoadDemo(Database.ThreadConnection(),
                 {.Employees = scale.Employees, .From = From, .Days = Days, .Errors = 0, .Warnings = 0});
        m_loaded = scale.Employees;
        std::fprintf(stderr, "%s %s: demo data loaded in %.1f s\n", qPrintable(Database.Settings().Driver),
                     scale.Name().c_str(), loading.nsecsElapsed() / 1e9);
    }

    int Planned()
    {
        int rows = 0;
        TReadOnlyQueryLimits limits;
        limits.MaxRows = 2'000'000;
        ScanReadOnlyQuery(Context, hoursdata::HoursStatement, Job.ListParams(), limits,
                          [&](TReadOnlyCursor &cursor) { rows = ReadAll(cursor); });
        return rows;
    }

    int Written()
    {
        const TTextQuery query =
            TTextQuery::Parse(ResolveDialect(hoursdata::HoursStatement, QStringLiteral("MSSQL")),
                              ReadableCatalog(Database.ThreadConnection()));
        TGuardedReader reader(Database, Job.Company, 600'000);
        TTextQuery::TWriteOptions options;
        options.Dialect = reader.Driver();
        options.Company = Job.Company;
        options.TableSource = [&reader](const QString &table) { return reader.TableSource(table); };
        int rows = 0;
        reader.Scan(query.Write(options), Job.ListParams(), 2'000'000,
                    [&](TReadOnlyCursor &cursor) { rows = ReadAll(cursor); });
        return rows;
    }

    int SelectGrouped() { return Job.SelectGrouped(Database.ThreadConnection()); }

    TServerDatabase Database;
    THoursJob Job{.From = rtl::QDateToDateTime(From),
                  .To = rtl::QDateToDateTime(From.addDays(Days - 1)),
                  .RunGuid = {},
                  .User = {}};
    TCallContext Context;

private:
    int m_loaded = 0;
};

using TRead = int (TPlanDatabase::*)();

void TimeReads(benchmark::State &state, TPlanDatabase &database, const TPlanCase &scale, TRead read)
{
    const int expected = scale.ListRows();
    SkipOnException(state, [&] {
        database.Load(scale);
        TimeEachCall(
            state, [] {}, [&] { return (database.*read)(); },
            [&](int rows) {
                return rows == expected
                           ? std::string()
                           : "read " + std::to_string(rows) + " rows of " + std::to_string(expected);
            });
        state.counters["rows/s"] =
            benchmark::Counter(double(expected) * double(state.iterations()), benchmark::Counter::kIsRate);
    });
}

std::unique_ptr<PgTestCluster> startPostgres()
{
    if (const QString missing = PgTestCluster::MissingBinaries(); !missing.isEmpty()) {
        std::fprintf(stderr, "bench_hoursplan: PostgreSQL left out (%s)\n", qPrintable(missing));
        return nullptr;
    }
    return std::make_unique<PgTestCluster>(QStringLiteral("zm_bench_hoursplan"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool full = qEnvironmentVariable("ZM_BENCH_SCALE") == u"full";
    QTemporaryDir folder;
    TServerDatabaseSettings sqlite;
    sqlite.Database = folder.filePath(QStringLiteral("plan.sqlite"));
    std::vector<std::pair<std::string, std::unique_ptr<TPlanDatabase>>> databases;
    databases.emplace_back("SQLite", std::make_unique<TPlanDatabase>(sqlite));
    const std::unique_ptr<PgTestCluster> cluster = startPostgres();
    if (cluster)
        databases.emplace_back("PG", std::make_unique<TPlanDatabase>(PgServerSettings(cluster->Params())));

    TRatioReporter reporter;
    for (const auto &[name, database] : databases)
        for (const TPlanCase &scale : Cases) {
            if (scale.Full && !full)
                continue;
            const auto benchmarkName = [&](const char *read) {
                return read + ("/" + name + "/" + scale.Name());
            };
            const struct
            {
                const char *Name;
                TRead Read;
                int Iterations;
            } reads[] = {{"Planned", &TPlanDatabase::Planned, 3},
                         {"SelectGrouped", &TPlanDatabase::SelectGrouped, 3},
                         {"Written", &TPlanDatabase::Written, 1}};
            for (const auto &read : reads)
                benchmark::RegisterBenchmark(benchmarkName(read.Name).c_str(), TimeReads, std::ref(*database),
                                             scale, read.Read)
                    ->Iterations(read.Iterations)
                    ->UseManualTime()
                    ->Unit(benchmark::kMillisecond);
            reporter.AddPair({benchmarkName("Planned"), benchmarkName("SelectGrouped")});
            reporter.AddPair({benchmarkName("Planned"), benchmarkName("Written")});
        }
    const int result = RunBenchmarksWithRatios(argc, argv, reporter);
    databases.clear();
    return result;
}
