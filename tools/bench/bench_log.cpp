// The error log: 10,000 messages written directly (a count and an append or insert each) against
// the cached mode (batches of 50 in one transaction), on an SQLite file and on a throwaway
// PostgreSQL cluster when its binaries are there. Prints cached / direct speed-ups.
#include "library/ugnlibre.h"
#include "platform/db/testing/pgcluster.h"
#include "schema/schemascripts.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

constexpr int Mensajes = 10'000;
constexpr int MensajesPorHilo = 100; // direct mode appends to one row per thread number

struct Base
{
    QString driver, server, database, user, password;
    int port = 0;
};

// One database with the schema and a program master row; each run logs under a fresh session.
class Banco
{
public:
    explicit Banco(const Base &base) : m_base(base)
    {
        conexion.SetDriverName(base.driver);
        conexion.Server = base.server;
        conexion.Port = base.port;
        conexion.Database = base.database;
        conexion.UserName = base.user;
        conexion.Password = base.password;
        ApplySchema(conexion);
        conexion.ExecSQL(QStringLiteral("INSERT INTO GN_PROGR VALUES ('ZNmPcaht', 'Carga de horas', 'ADMIN', "
                                        "CURRENT_TIMESTAMP, 'A')"));
    }

    void Escribir(bool cache)
    {
        ++m_sesion;
        for (int i = 0; i < Mensajes; ++i) {
            if (i % MensajesPorHilo == 0 && (!cache || i == 0)) {
                const int32_t hilo = i / MensajesPorHilo;
                if (cache)
                    modulo.InicLogCache(QStringLiteral("ZNMPCAHT"), 1, m_sesion, conexion,
                                        QStringLiteral("bench"), 45000, QString(), hilo);
                else
                    modulo.InicLog(QStringLiteral("ZNMPCAHT"), 1, m_sesion, conexion, QStringLiteral("bench"),
                                   45000, QString(), hilo);
            }
            modulo.GrabarLog(i, QStringLiteral("Empleado sin horas en el periodo [SQL Server] dbo.NM_ACUMU"));
        }
        if (cache && !modulo.AplicarLogCache())
            throw Exception(modulo.gStErrLogCache);
    }

    SDatabase conexion;
    TDtmGnLibre modulo;

private:
    Base m_base;
    int32_t m_sesion = 0;
};

std::map<std::string, std::unique_ptr<Banco>> bancos;

void Log(benchmark::State &state, const std::string &nombre, bool cache)
{
    Banco &banco = *bancos.at(nombre);
    for (auto _ : state)
        banco.Escribir(cache);
    state.SetItemsProcessed(int64_t(state.iterations()) * Mensajes);
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_Defaults : OO_Tabular) {}

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            m_realTime[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        for (const auto &[nombre, banco] : bancos) {
            const auto directo = m_realTime.find("Direct/" + nombre + "/iterations:1");
            const auto cache = m_realTime.find("Cached/" + nombre + "/iterations:1");
            if (directo != m_realTime.end() && cache != m_realTime.end() && cache->second > 0)
                GetOutputStream() << nombre << ": cached mode " << directo->second / cache->second
                                  << "x faster than direct\n";
        }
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

    QTemporaryDir dir;
    bancos["SQLite"] = std::make_unique<Banco>(
        Base{QStringLiteral("SQLite"), {}, dir.filePath(QStringLiteral("bench.db")), {}, {}, 0});
    std::unique_ptr<PgTestCluster> cluster;
    if (const QString falta = PgTestCluster::MissingBinaries(); falta.isEmpty()) {
        cluster = std::make_unique<PgTestCluster>(QStringLiteral("zm_bench"));
        const PgConnectionParams &pg = cluster->Params();
        bancos["PG"] = std::make_unique<Banco>(
            Base{QStringLiteral("PG"), pg.Host, pg.Database, pg.UserName, pg.Password, pg.Port});
    } else {
        std::fprintf(stderr, "PostgreSQL skipped: %s\n", qPrintable(falta));
    }
    for (const auto &[nombre, banco] : bancos) {
        benchmark::RegisterBenchmark(("Direct/" + nombre).c_str(), Log, nombre, false)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Cached/" + nombre).c_str(), Log, nombre, true)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    bancos.clear();
    return 0;
}
