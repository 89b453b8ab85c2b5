// The client's CPU while the form waits for a run: a real zappserver on PostgreSQL (slower per row
// than SQLite, so the run lasts long enough to measure) with many one-day accrual periods (one row
// of the process each), "Procesar" pressed once with its message boxes answered, and the client
// process's user + system time against the run's wall time. The server is a process of its own, so
// all of the CPU measured is the form's: its wait, the monitor and the run thread.

#include "platform/db/dbtransaction.h"
#include "platform/db/testing/pgcluster.h"
#include "process/testing/servidorhoras.h"
#include "server/testing/pgserversettings.h"

#include <QApplication>
#include <QTest>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>

using namespace servidorhoras;

namespace {

// 480,000 rows: the server's process takes at most 500,000 rows of hours in one run.
constexpr int BenchEmployees = 10'000;
constexpr int BenchDays = 24;

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The demo's company 1 with one day of hours, then the same rows again for each further day, each
// in a period of its own day.
void loadHours()
{
    const std::unique_ptr<TDbConnection> db = BaseDeDatos();
    LoadDemo(*db, {.Employees = BenchEmployees, .From = Desde, .Days = 1, .Errors = 0, .Warnings = 0});
    TDbTransaction transaction(*db);
    for (int day = 1; day < BenchDays; ++day) {
        TParams params;
        params.CreateParam(ftDate, QStringLiteral("PDT_PRIMERO"), ptInput)
            .SetAsDate(rtl::QDateToDateTime(Desde));
        params.CreateParam(ftDate, QStringLiteral("PDT_DIA"), ptInput)
            .SetAsDate(rtl::QDateToDateTime(Desde.addDays(day)));
        db->ExecSQL(QStringLiteral("INSERT INTO NM_ACUMU (COD_EMPR, COD_EMPL, NRO_CONT, COD_CONC, FEC_ACUM, "
                                   "CAN_ACUM, FEC_INIC, FEC_FINA, ACT_USUA, ACT_HORA, ACT_ESTA) "
                                   "SELECT COD_EMPR, COD_EMPL, NRO_CONT, COD_CONC, :PDT_DIA, CAN_ACUM, "
                                   ":PDT_DIA, :PDT_DIA, ACT_USUA, ACT_HORA, ACT_ESTA FROM NM_ACUMU "
                                   "WHERE COD_EMPR = 1 AND FEC_ACUM = :PDT_PRIMERO"),
                    params);
    }
    transaction.Commit();
}

// The whole range with both prototypes, listed with the query button as a user would.
int listHours(TFrmNmPcaht &form)
{
    form.EdtFecInic->SetText(rtl::DateToStr(rtl::QDateToDateTime(Desde)));
    form.EdtFecInicExit(form.EdtFecInic);
    form.EdtFecFina->SetText(rtl::DateToStr(rtl::QDateToDateTime(Desde.addDays(BenchDays - 1))));
    form.EdtFecFinaExit(form.EdtFecFina);
    for (auto [edit, code] : {std::pair{form.DBECOD_PROH, "10"}, {form.DBECOD_PROS, "11"}}) {
        QTest::keyClicks(edit, QString::fromLatin1(code));
        edit->UpdateRecord();
    }
    form.ZSDBQbe1->PedirCondiciones = [](TZSDBQbe &) { return QList<TQbeCondicion>(); };
    form.ZSDBQbe1->Click();
    return DtmNmPcaht->SClntInfo->RecordCount();
}

double lastCpuPercent = -1;

void ClientCpuWhileWaiting(benchmark::State &state)
{
    TMessageBoxRecorder boxes;
    TModulo module;
    const int rows = listHours(*FrmNmPcaht);
    for (auto _ : state) {
        const double cpuBefore = cpuSeconds();
        const auto wallBefore = std::chrono::steady_clock::now();
        FrmNmPcaht->BitBtnAcepta->Click();
        const double wall =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
        const double cpu = cpuSeconds() - cpuBefore;
        state.SetIterationTime(wall);
        // the confirmation of what the run loads, the note on the progress page, the summary
        if (boxes.Boxes().size() != 3 ||
            !boxes.Boxes().back().Text.endsWith(u"Proceso Terminado Exitosamente.\r")) {
            const QString last =
                boxes.Boxes().empty() ? QStringLiteral("no message") : boxes.Boxes().back().Text;
            state.SkipWithError(
                ("the run did not end in the success summary: " + last.toStdString()).c_str());
            break;
        }
        lastCpuPercent = 100 * cpu / wall;
        state.counters["rows"] = rows;
        state.counters["wall_s"] = wall;
        state.counters["client_cpu_s"] = cpu;
        state.counters["cpu_pct_of_core"] = lastCpuPercent;
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    PgTestCluster cluster(QStringLiteral("zm_bench_wait"));
    Servidor() = new TServerProcess(PgServerSettings(cluster.Params()));
    Servidor()->AddUser(Usuario, Clave, QStringLiteral("A"), {1});
    loadHours();
    Servidor()->Start();
    benchmark::RegisterBenchmark("ClientCpuWhileWaiting", &ClientCpuWhileWaiting)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    Detener();
    if (lastCpuPercent < 0)
        return 1;
    std::printf("client CPU while waiting: %.2f %% of one core (target < 5 %%)\n", lastCpuPercent);
    return 0;
}
