// "Procesar" of 100,000 hours rows (10,000 employees) on a real zappserver against a plain bulk insert
// of the same rows into NM_NOVHO in one transaction on the same database. Prints the ratio.

#include "server/process/testing/hoursserver.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <unistd.h>

using namespace hoursdata;

namespace {

const THoursSeed BenchSeed{.Employees = 10'000, .ConceptsPerEmployee = 5, .Periods = 2, .DaysPerPeriod = 1};

std::unique_ptr<THoursServer> world;
std::unique_ptr<THoursClient> client;

void clearPayroll(benchmark::State &state)
{
    state.PauseTiming();
    world->Db->ExecSQL(QStringLiteral("DELETE FROM NM_NOVHO"));
    state.ResumeTiming();
}

void Procesar(benchmark::State &state)
{
    for (auto _ : state) {
        clearPayroll(state);
        const TGenericAnswer run = client->Procesar(rtl::CreateGUIDString(), FirstDay(), BenchSeed.LastDay());
        if (run.Result != 0)
            state.SkipWithError(qPrintable(run.Answer[0].AsString()));
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * BenchSeed.Rows());
}

void BulkInsert(benchmark::State &state)
{
    const TPayroll rows = ExpectedPayroll(BenchSeed);
    const QString guid = rtl::CreateGUIDString();
    for (auto _ : state) {
        clearPayroll(state);
        std::vector<QVariantList> values;
        values.reserve(rows.size());
        for (const auto &[key, value] : rows) {
            const auto &[employee, contract, conc, from, to] = key;
            values.push_back({int(Company), employee.toDouble(), contract, conc, from, to, value.CanAcum,
                              value.CodProt, DateText(FirstDay()), DateText(BenchSeed.LastDay()), guid,
                              client->Session, QStringLiteral("ANA"), QStringLiteral("2024-01-01 00:00:00"),
                              QStringLiteral("A")});
        }
        InsertRows(*world->Db,
                   QStringLiteral(
                       "INSERT INTO NM_NOVHO (COD_EMPR, COD_EMPL, NRO_CONT, COD_CONC, FEC_INIC, FEC_FINA, "
                       "CAN_ACUM, COD_PROT, FEC_DESD, FEC_HAST, GUI_PROC, RMT_IPRO, ACT_USUA, ACT_HORA, "
                       "ACT_ESTA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   values);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * BenchSeed.Rows());
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            m_realTime[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        const auto process = m_realTime.find("Procesar/SQLite");
        const auto bulk = m_realTime.find("BulkInsert/SQLite");
        if (process != m_realTime.end() && bulk != m_realTime.end() && bulk->second > 0)
            GetOutputStream() << "SQLite: Procesar / bulk insert = " << process->second / bulk->second
                              << " (target <= 1.5)\n";
        ConsoleReporter::Finalize();
    }

private:
    std::map<std::string, double> m_realTime;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // PostgreSQL joins once the read-only guard runs the hours statement there.
    world = std::make_unique<THoursServer>(TServerDatabaseSettings{}, BenchSeed);
    client = world->Client();
    benchmark::RegisterBenchmark("Procesar/SQLite", Procesar)->Iterations(3)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BulkInsert/SQLite", BulkInsert)
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    client.reset();
    world.reset();
    return 0;
}
