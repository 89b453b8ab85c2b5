// How steadily a run's progress moves, as a monitor sees it: a client polls "Progreso" every 200 ms
// while another connection of the same session runs "Procesar" over 30,000 employees × 30 days (a list
// of 60,000 rows), on a real zappserver over SQLite and over a throwaway PostgreSQL cluster. A change is
// a new count (NRO_REGI) or description; each phase ("Leyendo la lista de horas", "Validando horas",
// "Publicando en nómina", named by the description) reports its longest time without one, in ms:
//   ProgressGaps/<db>/30000x30   gap_<phase>_ms, gap_max_ms (expected under 1500 in every phase)

#include "platform/db/testing/pgcluster.h"
#include "platform/rtl/datetime.h"
#include "server/process/testing/hoursclient.h"
#include "server/testing/pgserversettings.h"
#include "server/testing/serverprocess.h"
#include "tools/bench/wallclock.h"
#include "zadmin/demodata.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

using namespace hoursdata;

namespace {

const QString User = QStringLiteral("BENCH");
const QString Password = QStringLiteral("clave-avance-1");
const QDate From(2024, 3, 1);
constexpr int Employees = 30'000;
constexpr int Days = 30;
constexpr int PollMs = 200;
constexpr qint64 RunDeadlineMs = 600'000;

// The phase a description names: the text before a parenthesis or a colon ("Leyendo la lista de horas
// (3 s)", "Proceso terminado: …").
QString phaseOf(const QString &description)
{
    const qsizetype end = description.indexOf(QRegularExpression(QStringLiteral("[(:]")));
    return (end < 0 ? description : description.left(end)).trimmed();
}

void ProgressGaps(benchmark::State &state, const std::function<TServerDatabaseSettings()> &database)
{
    SkipOnException(state, [&] {
        TServerProcess server(database());
        server.AddUser(User, Password, QStringLiteral("A"), {Company});
        LoadDemo(*TServerDatabase(server.Database()).OpenConnection(),
                 {.Employees = Employees, .From = From, .Days = Days, .Errors = 0, .Warnings = 0});
        server.Start();
        const TDateTime from = rtl::QDateToDateTime(From), to = rtl::QDateToDateTime(From.addDays(Days - 1));
        std::map<QString, qint64> gaps;
        for (auto _ : state) {
            THoursClient monitor(server.Host(), server.Port(), User, Password);
            const QString guid = rtl::CreateGUIDString();
            TGenericAnswer answer;
            std::atomic<bool> finished = false;
            QElapsedTimer clock;
            clock.start();
            std::jthread run([&] {
                // a connection belongs to the thread that opened it
                THoursClient runner(server.Host(), server.Port(), User, Password, Company, monitor.Session);
                answer = runner.Procesar(guid, from, to);
                finished = true;
            });
            std::pair<qint64, QString> last{-1, QString()};
            QString phase;
            qint64 changedAt = 0;
            while (!finished && clock.elapsed() < RunDeadlineMs) {
                const TGenericAnswer progress = monitor.Progreso(guid);
                const std::pair<qint64, QString> now{progress.Answer[3].AsInteger(),
                                                     progress.Answer[1].AsString()};
                const qint64 at = clock.elapsed();
                if (now != last) {
                    if (!phase.isEmpty())
                        gaps[phase] = std::max(gaps[phase], at - changedAt);
                    last = now;
                    phase = phaseOf(now.second);
                    changedAt = at;
                }
                QThread::msleep(PollMs);
            }
            run.join();
            state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
            if (answer.Result != 0)
                throw Exception(answer.Answer[0].AsString());
            // the last phase ended with the run
            if (!phase.isEmpty())
                gaps[phase] = std::max(gaps[phase], clock.elapsed() - changedAt);
        }
        qint64 longest = 0;
        for (const auto &[phase, gap] : gaps) {
            longest = std::max(longest, gap);
            std::fprintf(stderr, "%s: longest gap %lld ms in \"%s\"\n", qPrintable(server.Database().Driver),
                         static_cast<long long>(gap), qPrintable(phase));
            QString name = phase.toLower();
            name.replace(u' ', u'_');
            state.counters["gap_" + name.toStdString() + "_ms"] = double(gap);
        }
        state.counters["gap_max_ms"] = double(longest);
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    std::unique_ptr<PgTestCluster> cluster;
    if (const QString missing = PgTestCluster::MissingBinaries(); missing.isEmpty())
        cluster = std::make_unique<PgTestCluster>(QStringLiteral("zm_bench_progress"));
    else
        std::fprintf(stderr, "bench_progress: PostgreSQL left out (%s)\n", qPrintable(missing));
    const std::string size = "/" + std::to_string(Employees) + "x" + std::to_string(Days);
    benchmark::RegisterBenchmark(("ProgressGaps/SQLite" + size).c_str(), ProgressGaps,
                                 [] { return TServerDatabaseSettings{}; })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    if (cluster)
        benchmark::RegisterBenchmark(("ProgressGaps/PG" + size).c_str(), ProgressGaps,
                                     [&cluster] { return PgServerSettings(cluster->Params(), QString()); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
