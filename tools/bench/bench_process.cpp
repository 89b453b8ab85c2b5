// On a real zappserver with 100,000 hours rows (10,000 employees), on SQLite and on PostgreSQL:
// "Procesar" against a plain bulk insert of the same rows into NM_NOVHO in one transaction, and
// "SPrvdrInfo" of the hours statement over loopback against the same SELECT run directly on the
// database. Prints each ratio on its own line.

#include "server/process/testing/hoursserver.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <map>
#include <unistd.h>

using namespace hoursdata;

namespace {

const THoursSeed BenchSeed{.Employees = 10'000, .ConceptsPerEmployee = 5, .Periods = 2, .DaysPerPeriod = 1};

struct TBenchDatabase
{
    QString Name;
    std::unique_ptr<THoursServer> World;
    std::unique_ptr<THoursClient> Client;
};

void clearPayroll(benchmark::State &state, TBenchDatabase &db)
{
    state.PauseTiming();
    db.World->Db->ExecSQL(QStringLiteral("DELETE FROM NM_NOVHO"));
    state.ResumeTiming();
}

TParams hoursParams()
{
    TParams params;
    params.CreateParam(ftSmallint, QStringLiteral("P_COD_PROH"), ptInput).SetAsSmallInt(ProtoHours);
    params.CreateParam(ftSmallint, QStringLiteral("P_COD_PROS"), ptInput).SetAsSmallInt(ProtoOvertime);
    params.CreateParam(ftDate, QStringLiteral("P_FEC_INIC"), ptInput).SetAsDate(FirstDay());
    params.CreateParam(ftDate, QStringLiteral("P_FEC_FINA"), ptInput).SetAsDate(BenchSeed.LastDay());
    return params;
}

void Procesar(benchmark::State &state, TBenchDatabase *db)
{
    for (auto _ : state) {
        clearPayroll(state, *db);
        const TGenericAnswer run =
            db->Client->Procesar(rtl::CreateGUIDString(), FirstDay(), BenchSeed.LastDay());
        if (run.Result != 0)
            state.SkipWithError(qPrintable(run.Answer[0].AsString()));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * BenchSeed.Rows());
}

void BulkInsert(benchmark::State &state, TBenchDatabase *db)
{
    const TPayroll rows = ExpectedPayroll(BenchSeed);
    const QString guid = rtl::CreateGUIDString();
    for (auto _ : state) {
        clearPayroll(state, *db);
        std::vector<QVariantList> values;
        values.reserve(rows.size());
        for (const auto &[key, value] : rows) {
            const auto &[employee, contract, conc, from, to] = key;
            values.push_back({int(Company), employee.toDouble(), contract, conc, from, to, value.CanAcum,
                              value.CodProt, DateText(FirstDay()), DateText(BenchSeed.LastDay()), guid,
                              db->Client->Session, QStringLiteral("ANA"),
                              QStringLiteral("2024-01-01 00:00:00"), QStringLiteral("A")});
        }
        InsertRows(*db->World->Db,
                   QStringLiteral(
                       "INSERT INTO NM_NOVHO (COD_EMPR, COD_EMPL, NRO_CONT, COD_CONC, FEC_INIC, FEC_FINA, "
                       "CAN_ACUM, COD_PROT, FEC_DESD, FEC_HAST, GUI_PROC, RMT_IPRO, ACT_USUA, ACT_HORA, "
                       "ACT_ESTA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   values);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * BenchSeed.Rows());
}

void SPrvdrInfo(benchmark::State &state, TBenchDatabase *db)
{
    const TParams params = hoursParams();
    for (auto _ : state) {
        const TDataPacket rows =
            db->Client->Rpc.OpenProvider(QStringLiteral("SPrvdrInfo"), params, HoursStatement);
        if (rows.RowCount() != BenchSeed.Rows())
            state.SkipWithError("SPrvdrInfo: wrong row count");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * BenchSeed.Rows());
}

// The statement of SPrvdrInfo run on the server's database with every value of every row read. The
// server sees only the caller's company through its views; here the company is a condition.
void DirectSelect(benchmark::State &state, TBenchDatabase *db)
{
    const TParams params = hoursParams();
    const QString text =
        QString(HoursStatement)
            .replace(QStringLiteral("where  a.COD_EMPR = b.COD_EMPR"),
                     QStringLiteral("where  a.COD_EMPR = %1 and a.COD_EMPR = b.COD_EMPR").arg(Company));
    TDbStatement statement(*db->World->Db, text);
    for (auto _ : state) {
        statement.Exec(params);
        QSqlQuery &query = statement.Query();
        int rows = 0;
        for (; query.next(); ++rows)
            for (int column = 0; column < 9; ++column)
                benchmark::DoNotOptimize(query.value(column));
        query.finish();
        if (rows != BenchSeed.Rows())
            state.SkipWithError("direct SELECT: wrong row count");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * BenchSeed.Rows());
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit RatioReporter(std::vector<QString> databases)
        : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular),
          m_databases(std::move(databases))
    {
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            m_realTime[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        for (const QString &db : m_databases) {
            ratio(db, "Procesar", "BulkInsert", "Procesar / bulk insert");
            ratio(db, "SPrvdrInfo", "DirectSelect", "SPrvdrInfo / direct SELECT");
        }
        ConsoleReporter::Finalize();
    }

private:
    void ratio(const QString &db, const char *measured, const char *baseline, const char *what)
    {
        const auto time = [&](const char *name) {
            const auto found =
                m_realTime.find(QStringLiteral("%1/%2").arg(QLatin1String(name), db).toStdString());
            return found == m_realTime.end() ? 0.0 : found->second;
        };
        if (time(measured) > 0 && time(baseline) > 0)
            GetOutputStream() << db.toStdString() << ": " << what << " = " << time(measured) / time(baseline)
                              << " (target <= 1.5)\n";
    }

    std::vector<QString> m_databases;
    std::map<std::string, double> m_realTime;
};

std::unique_ptr<PgTestCluster> startPostgres()
{
    if (const QString missing = PgTestCluster::MissingBinaries(); !missing.isEmpty()) {
        std::fprintf(stderr, "bench_process: no PostgreSQL (%s)\n", qPrintable(missing));
        return nullptr;
    }
    return std::make_unique<PgTestCluster>(QStringLiteral("zm_bench"));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const std::unique_ptr<PgTestCluster> cluster = startPostgres();
    std::vector<TBenchDatabase> databases;
    databases.reserve(2);
    databases.push_back(
        {QStringLiteral("SQLite"), std::make_unique<THoursServer>(TServerDatabaseSettings{}, BenchSeed), {}});
    if (cluster)
        databases.push_back({QStringLiteral("PG"),
                             std::make_unique<THoursServer>(PgServerSettings(cluster->Params()), BenchSeed),
                             {}});
    std::vector<QString> names;
    for (TBenchDatabase &db : databases) {
        db.Client = db.World->Client();
        names.push_back(db.Name);
        for (const auto &[name, function] :
             {std::pair{"Procesar", &Procesar}, std::pair{"BulkInsert", &BulkInsert},
              std::pair{"SPrvdrInfo", &SPrvdrInfo}, std::pair{"DirectSelect", &DirectSelect}})
            benchmark::RegisterBenchmark(
                QStringLiteral("%1/%2").arg(QLatin1String(name), db.Name).toStdString().c_str(),
                [function, &db](benchmark::State &state) { function(state, &db); })
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond);
    }
    RatioReporter reporter(names);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    databases.clear();
    return 0;
}
