#pragma once

// What a zappserver that dies leaves behind, and who cleans it up: shared by the SQLite and the
// PostgreSQL test executables, parameterized by the database ("SQLite" or "PG"); each instantiates
// CrashKill (with crash::Moments()), Peers and CrashUpgrade. A PostgreSQL suite registers
// PgTestEnvironment too.

#include "schema/schemascripts.h"
#include "server/process/runregistry.h"
#include "server/process/testing/hoursserver.h"
#include "server/serverinstances.h"
#include "server/sessionregistry.h"

#include <QDeadlineTimer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

using namespace hoursdata;

namespace crash {

const THoursSeed BigSeed{.Employees = 2000, .ConceptsPerEmployee = 5, .Periods = 2, .DaysPerPeriod = 1};
const QString Validating = QStringLiteral("Validando horas");
const QString Publishing = QStringLiteral("Publicando en nómina");
constexpr int WaitMs = 60'000;
// Short, so that a survivor's heartbeat (every fifth of it) comes within a moment.
const QStringList ServerArguments{QStringLiteral("--lease-ms"), QStringLiteral("2000")};

inline int Scalar(TDbConnection &db, const QString &sql)
{
    TDbQuery query;
    query.SetConnection(&db);
    query.SQL() << sql;
    query.Open();
    return query.Fields().front()->AsInteger();
}

// The settings of a fresh database of `database`.
inline TServerDatabaseSettings FreshDatabase(const QString &database)
{
    return database == u"PG" ? FreshPgDatabase() : TServerDatabaseSettings{};
}

// The moments of a run at which CrashKill kills the server.
inline auto Moments()
{
    return ::testing::Values(Validating, Publishing);
}

// The description of the registry row of a session's run; empty when there is none.
inline QString RegistryDescription(TDbConnection &db, qint32 session)
{
    return TRunRegistry::Read(db, {Company, session, QStringLiteral("ANA"), QStringLiteral("ZNmPcaht")})
        .value_or(TRunState{})
        .Description;
}

// Waits, bounded, until `done` holds; whether it did.
template <typename Condition> bool WaitFor(Condition done, int timeoutMs = WaitMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

// A run of the form's session on a connection of its own, as the module's run thread sends it.
class TBackgroundRun
{
public:
    TBackgroundRun(THoursServer &world, qint32 session, TDateTime from, TDateTime to)
        : m_thread([this, &world, session, from, to] {
              try {
                  Answer = world.Client(QStringLiteral("ANA"), Company, session)
                               ->Procesar(rtl::CreateGUIDString(), from, to);
              } catch (const std::exception &) {
                  // the connection dies with the server
              }
              Finished = true;
          })
    {
    }
    ~TBackgroundRun() { m_thread.join(); }

    std::atomic<bool> Finished = false;
    TGenericAnswer Answer;

private:
    std::thread m_thread;
};

} // namespace crash

// A server on a fresh database of the test's kind with hours of `seed`, and the form's client.
template <typename Param> class TCrashWorld : public ::testing::TestWithParam<Param>
{
protected:
    explicit TCrashWorld(THoursSeed seed) : m_seed(seed) {}

    virtual QString Database() const = 0;

    void SetUp() override
    {
        if (Database() == u"PG")
            ZM_REQUIRE_PG();
        world =
            std::make_unique<THoursServer>(crash::FreshDatabase(Database()), m_seed, crash::ServerArguments);
        form = world->Client();
    }

    std::unique_ptr<THoursServer> world;
    std::unique_ptr<THoursClient> form;

private:
    const THoursSeed m_seed;
};

// The database and the moment of the kill.
class CrashKill : public TCrashWorld<std::tuple<QString, QString>>
{
protected:
    CrashKill() : TCrashWorld(crash::BigSeed) {}

    QString Database() const override { return std::get<0>(GetParam()); }
    QString Moment() const { return std::get<1>(GetParam()); }
};

inline THoursSeed SmallSeed()
{
    return {};
}

class Peers : public TCrashWorld<QString>
{
protected:
    Peers() : TCrashWorld(SmallSeed()) {}

    QString Database() const override { return GetParam(); }
};

// Killed while the run validates or publishes, the server leaves open sessions and a registry row
// that says the run works; the next start closes the sessions, which no check accepts any more, and
// ends the row with what really happened to payroll.
TEST_P(CrashKill, NextStartClosesTheSessionsAndEndsTheRun)
{
    ASSERT_EQ(form->Procesar(rtl::CreateGUIDString(), FirstDay(), crash::BigSeed.LastDay()).Result, 0);
    world->Db->ExecSQL(QStringLiteral("UPDATE NM_ACUMU SET CAN_ACUM = CAN_ACUM + 1 WHERE COD_EMPR = 1"));
    const TPayroll before = ReadPayroll(*world->Db);
    TPayroll after = before;
    for (auto &[key, value] : after)
        value.CanAcum += crash::BigSeed.DaysPerPeriod;

    const qint32 session = form->Session;
    {
        crash::TBackgroundRun run(*world, session, FirstDay(), crash::BigSeed.LastDay());
        ASSERT_TRUE(crash::WaitFor(
            [&] { return run.Finished || crash::RegistryDescription(*world->Db, session) == Moment(); }));
        world->Server.Kill();
    }
    ASSERT_TRUE(TSessionRegistry(*world->Db).IsOpenSessionOf(session, QStringLiteral("ANA")))
        << "the killed server could not close its session";

    world->Server.Start(crash::ServerArguments);
    EXPECT_FALSE(TSessionRegistry(*world->Db).IsOpenSessionOf(session, QStringLiteral("ANA")));
    EXPECT_EQ(crash::Scalar(*world->Db, QStringLiteral("SELECT COUNT(*) FROM GN_SERVI")), 1)
        << "only the new server is registered";

    const TPayroll now = ReadPayroll(*world->Db);
    const QString description = crash::RegistryDescription(*world->Db, session);
    if (now == after)
        EXPECT_TRUE(description.startsWith(QStringLiteral("Proceso terminado: 20000 registros publicados")))
            << description.toStdString();
    else if (now == before)
        EXPECT_EQ(description, TRunRegistry::Interrupted);
    else
        ADD_FAILURE() << "payroll holds part of a run";

    // the old session no longer opens the registry nor starts a run
    const std::unique_ptr<THoursClient> stranger = world->Client();
    TParams params;
    params.CreateParam(ftSmallint, QStringLiteral("PSM_COD_EMPR"), ptInput).SetAsSmallInt(Company);
    params.CreateParam(ftInteger, QStringLiteral("PIN_RMT_IPRO"), ptInput).SetAsInteger(session);
    EXPECT_THROW(stranger->Rpc.OpenProvider(QStringLiteral("DtsPGnRgpro"), params, {}), std::exception);
    stranger->Session = session;
    const TGenericAnswer refused =
        stranger->Procesar(rtl::CreateGUIDString(), FirstDay(), crash::BigSeed.LastDay());
    EXPECT_EQ(refused.Result, 1);
    EXPECT_TRUE(refused.Answer[0].AsString().contains(QStringLiteral("no es una sesión abierta")))
        << refused.Answer[0].AsString().toStdString();
    EXPECT_EQ(ReadPayroll(*world->Db), now);
}

// Two servers on one database: when one dies, the other closes its sessions within a few heartbeats.
TEST_P(Peers, SurvivorClosesTheSessionsOfADeadPeer)
{
    TServerProcess survivor(world->Server.Database());
    survivor.Start(crash::ServerArguments);
    EXPECT_EQ(crash::Scalar(*world->Db, QStringLiteral("SELECT COUNT(*) FROM GN_SERVI")), 2);
    const std::unique_ptr<THoursClient> onSurvivor =
        std::make_unique<THoursClient>(survivor.Host(), survivor.Port(), QStringLiteral("ANA"), Password);

    world->Server.Kill();
    EXPECT_TRUE(crash::WaitFor(
        [&] { return !TSessionRegistry(*world->Db).IsOpenSessionOf(form->Session, QStringLiteral("ANA")); },
        10'000));
    EXPECT_TRUE(TSessionRegistry(*world->Db).IsOpenSessionOf(onSurvivor->Session, QStringLiteral("ANA")));
    EXPECT_EQ(crash::Scalar(*world->Db, QStringLiteral("SELECT COUNT(*) FROM GN_SERVI")), 1);
    EXPECT_TRUE(survivor.ErrorOutput().contains(QStringLiteral("se detuvo sin cerrar: 1 sesiones cerradas")))
        << survivor.ErrorOutput().toStdString();
}

// SIGTERM: the server's sessions are closed and it leaves the table of servers.
TEST_P(Peers, CleanStopDeregisters)
{
    EXPECT_EQ(crash::Scalar(*world->Db, QStringLiteral("SELECT COUNT(*) FROM GN_SERVI")), 1);
    const qint32 session = form->Session;
    EXPECT_EQ(world->Server.Stop(), 0);
    EXPECT_FALSE(TSessionRegistry(*world->Db).IsOpenSessionOf(session, QStringLiteral("ANA")));
    EXPECT_EQ(crash::Scalar(*world->Db, QStringLiteral("SELECT COUNT(*) FROM GN_SERVI")), 0);
    EXPECT_EQ(
        crash::Scalar(*world->Db, QStringLiteral("SELECT COUNT(*) FROM GN_SESIO WHERE FEC_FINA IS NULL")), 0);
}

// Instances of the table of servers that no real process stands behind: the survivor takes for dead
// those of another host whose heartbeat is older than the lease and those of this machine whose
// process is gone, whatever their heartbeat; it closes their sessions and ends their runs, by what
// NM_NOVHO shows of each. A live process of this machine is never taken for dead.
TEST_P(Peers, DeadInstancesAreToldByTheirProcessOrTheirHeartbeat)
{
    const QString published = rtl::CreateGUIDString();
    ASSERT_EQ(form->Procesar(published, FirstDay(), SmallSeed().LastDay()).Result, 0);
    const QString self = TServerInstances::ProcessIdentityOf(getpid());
    const QString here = self.section(u'/', 0, 1);
    const struct
    {
        const char *name;
        QString identity;
        const char *heartbeat;
        bool dead;
        bool runPublished;
    } cases[] = {
        {"another host, silent", QStringLiteral("otra-maquina/pid:[1]/4242/77"), "2000-01-01 00:00:00", true,
         false},
        {"another host, silent, run published", QStringLiteral("otra-maquina/pid:[1]/4243/77"),
         "2000-01-01 00:00:00", true, true},
        {"another host, beating", QStringLiteral("otra-maquina/pid:[1]/4244/77"), "2999-01-01 00:00:00",
         false, false},
        {"this machine, its pid now another process's", here + QStringLiteral("/%1/1").arg(getpid()),
         "2999-01-01 00:00:00", true, false},
        {"this machine, alive but silent", self, "2000-01-01 00:00:00", false, false},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const int instance = 800'001 + i, session = 900'001 + i;
        world->Db->ExecSQL(
            QStringLiteral("INSERT INTO GN_SERVI VALUES (%1, 'h', %2, '%3', '2024-01-01', '%4')")
                .arg(instance)
                .arg(cases[i].identity.section(u'/', 2, 2).toInt())
                .arg(cases[i].identity, QLatin1String(cases[i].heartbeat)));
        world->Db->ExecSQL(
            QStringLiteral("INSERT INTO GN_SESIO (RMT_SESI, COD_USUA, COD_EMPR, DIR_CLIE, FEC_INIC, "
                           "RMT_SERV) VALUES (%1, 'ANA', 1, '127.0.0.1', '2024-01-01', %2)")
                .arg(session)
                .arg(instance));
        world->Db->ExecSQL(
            QStringLiteral("INSERT INTO GN_RGPRO (RMT_IPRO, COD_EMPR, COD_EMPL, NOM_EMPL, NRO_REGI, "
                           "COD_USUA, COD_PROG, RES_RGPR, DES_RGPR, FEC_RGPR, NUM_RGPR, GUI_PROC, "
                           "RMT_SERV) VALUES (%1, 1, 0, '', 5, 'ANA', 'ZNmPcaht', 'P', '%2', "
                           "'2024-01-01', 10, '%3', %4)")
                .arg(session)
                .arg(crash::Publishing, cases[i].runPublished ? published : rtl::CreateGUIDString())
                .arg(instance));
    }
    const auto open = [&](int i) {
        return TSessionRegistry(*world->Db).IsOpenSessionOf(900'001 + i, QStringLiteral("ANA"));
    };
    ASSERT_TRUE(crash::WaitFor(
        [&] {
            for (int i = 0; i < int(std::size(cases)); ++i)
                if (cases[i].dead && open(i))
                    return false;
            return true;
        },
        10'000));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(open(i), !cases[i].dead);
        EXPECT_EQ(crash::Scalar(
                      *world->Db,
                      QStringLiteral("SELECT COUNT(*) FROM GN_SERVI WHERE RMT_SERV = %1").arg(800'001 + i)),
                  cases[i].dead ? 0 : 1);
        const QString description = crash::RegistryDescription(*world->Db, 900'001 + i);
        if (!cases[i].dead)
            EXPECT_EQ(description, crash::Publishing);
        else if (cases[i].runPublished)
            EXPECT_EQ(description, QStringLiteral("Proceso terminado: %1 registros publicados en nómina; el "
                                                  "servidor no llegó a informarlo.")
                                       .arg(SmallSeed().Rows()));
        else
            EXPECT_EQ(description, TRunRegistry::Interrupted);
    }
}

// A database that servers without instances used: the upgrade closes the sessions they left open and
// ends the runs they left at work, published when NM_NOVHO holds the session's rows of after the run's
// last report.
class CrashUpgrade : public ::testing::TestWithParam<QString>
{
protected:
    void SetUp() override
    {
        if (GetParam() == u"PG")
            ZM_REQUIRE_PG();
    }
};

TEST_P(CrashUpgrade, WhatOlderServersLeftOpenIsClosed)
{
    TServerProcess server(crash::FreshDatabase(GetParam()));
    {
        TServerDatabase database(server.Database());
        const std::unique_ptr<TDbConnection> db = database.OpenConnection();
        db->ExecSQL(QStringLiteral("CREATE TABLE ZM_SCHEMA_VERSION (VERSION INTEGER NOT NULL PRIMARY KEY, "
                                   "SCRIPT VARCHAR(100) NOT NULL, APPLIED_AT TIMESTAMP NOT NULL)"));
        for (const QString &path : SchemaScripts()) {
            if (SchemaScriptVersion(path) > 2)
                continue;
            for (const QString &statement : SchemaScriptStatements(path, SchemaDialect(db->Driver())))
                db->ExecSQL(statement);
            db->ExecSQL(QStringLiteral("INSERT INTO ZM_SCHEMA_VERSION VALUES (%1, 'x', '2024-01-01')")
                            .arg(SchemaScriptVersion(path)));
        }
        db->ExecSQL(
            QStringLiteral("INSERT INTO GN_SESIO VALUES (11, 'ANA', 1, '127.0.0.1', '2024-05-01', NULL)"));
        const char *const registry[][2] = {{"11", "Publicando en nómina"},
                                           {"12", "Publicando en nómina"},
                                           {"13", "Validando horas"},
                                           {"14", "Proceso terminado: 5 registros publicados, 0 avisos."}};
        for (const auto &[session, description] : registry)
            db->ExecSQL(
                QStringLiteral("INSERT INTO GN_RGPRO VALUES (%1, 1, 0, '', 5, 'ANA', 'ZNmPcaht', 'P', "
                               "'%2', '2024-05-01 10:00:00', 10)")
                    .arg(QLatin1String(session), QString::fromUtf8(description)));
        db->ExecSQL(
            QStringLiteral("INSERT INTO NM_NOVHO VALUES (1, 1000, 'C0', 1, '2024-03-01', '2024-03-31', 8, "
                           "10, '2024-03-01', '2024-03-31', '{G}', 11, 'ANA', '2024-05-01 10:00:05', 'A')"));
    }
    server.Start();
    TServerDatabase database(server.Database());
    const std::unique_ptr<TDbConnection> db = database.OpenConnection();
    EXPECT_FALSE(TSessionRegistry(*db).IsOpenSessionOf(11, QStringLiteral("ANA")));
    const QString expected[] = {
        QStringLiteral(
            "Proceso terminado: los registros quedaron publicados en nómina; el servidor se detuvo "
            "antes de informarlo."),
        TRunRegistry::Interrupted, TRunRegistry::Interrupted,
        QStringLiteral("Proceso terminado: 5 registros publicados, 0 avisos.")};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(crash::RegistryDescription(*db, 11 + i), expected[i]) << "session " << 11 + i;
}
