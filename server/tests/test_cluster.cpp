// Three zappservers on one PostgreSQL behind HAProxy: clerks of several companies load their periods
// through the balancer while a server dies and comes back; a run's cancel and progress reach it from
// another server; a dead server's claim frees its period at once.

#include "server/testing/clusterworld.h"

#include <QElapsedTimer>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <set>

using namespace cluster;
using hoursdata::TGenericAnswer;

namespace {

static auto *const pgEnv = ::testing::AddGlobalTestEnvironment(new PgTestEnvironment);

const QString Cancelled = QStringLiteral("Proceso cancelado por el usuario; no se publicó nada.");
const QString Taken = QStringLiteral("Ya se está cargando el período");

// A test database of its own records a period published twice at once: a publishing transaction takes a
// lock of its company and period for every row it writes, and finding it held by another fails the run.
void RefuseConcurrentPublishing(TDbConnection &db)
{
    for (const char *sql :
         {"CREATE FUNCTION zm_test_one_publish() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
          "  IF NOT pg_try_advisory_xact_lock(hashtext('NM_NOVHO'),"
          "         hashtext(NEW.COD_EMPR || '/' || NEW.FEC_DESD || '/' || NEW.FEC_HAST)) THEN"
          "    RAISE EXCEPTION 'el período se publica dos veces a la vez';"
          "  END IF;"
          "  RETURN NEW;"
          " END $$",
          "CREATE TRIGGER zm_test_one_publish BEFORE INSERT ON NM_NOVHO FOR EACH ROW"
          " EXECUTE FUNCTION zm_test_one_publish()"}) {
        const QSqlQuery query = db.SqlDatabase().exec(QString::fromLatin1(sql));
        ASSERT_FALSE(query.lastError().isValid()) << query.lastError().text().toStdString();
    }
}

// What one clerk's attempts came to.
struct TClerk
{
    int Company = 0;
    int Period = 0;
    int Published = 0;
    int PublishedAfterKill = 0;
    QStringList Failed;     // runs whose client lost its server
    QStringList Refused;    // refusals of a period another run held
    QStringList Unexpected; // anything else
    QStringList PublishedRuns;
};

// Loads the clerk's period again and again, each time with a form connection and a run connection of its
// own through the balancer, as the module does, until a server was killed and `rounds` runs were
// published since; a refused or lost run is done again. Once a server was killed, a form may have lost
// its session with it, which its run then names in vain.
void Work(const TClusterWorld &world, TClerk &clerk, int rounds, const QDeadlineTimer &deadline,
          const std::atomic<bool> &killed)
{
    const QString formLost =
        QStringLiteral("Solicitud inválida: la sesión %1 no es una sesión abierta del usuario.");
    while (!(killed && clerk.PublishedAfterKill >= rounds) && !deadline.hasExpired()) {
        const bool afterKill = killed;
        const QString guid = rtl::CreateGUIDString();
        try {
            const auto form = world.Client(clerk.Company);
            auto run = world.Client(clerk.Company, form->Session);
            const TGenericAnswer answer =
                run->Procesar(guid, world.Seed.PeriodStart(clerk.Period), world.Seed.PeriodEnd(clerk.Period));
            const QString summary = answer.Answer[0].AsString();
            if (answer.Result == 0 && answer.Answer[2].AsInteger() == 0) {
                ++clerk.Published;
                clerk.PublishedAfterKill += afterKill;
                clerk.PublishedRuns << guid;
            } else if (summary.startsWith(Taken)) {
                clerk.Refused << summary;
                QThread::msleep(50);
            } else if (killed && summary == formLost.arg(form->Session)) {
                clerk.Failed << guid;
            } else {
                clerk.Unexpected << summary;
            }
        } catch (const ERpcError &) {
            clerk.Failed << guid;
            QThread::msleep(50);
        } catch (const std::exception &e) {
            clerk.Unexpected << QString::fromUtf8(e.what());
        }
    }
}

// Health checks of the servers, straight to each, every 100 ms: the failures of each.
class TWatch
{
public:
    TWatch(const TClusterWorld &world, const std::set<int> &watched)
        : m_thread([&world, watched, this] {
              while (!m_stop) {
                  for (const int server : watched) {
                      TRpcClient ping;
                      ping.ConnectTimeoutMs = 2000;
                      try {
                          ping.Connect(QStringLiteral("127.0.0.1"), world.Servers[size_t(server)]->Port(),
                                       wire::PingClass);
                          ++m_answered;
                      } catch (const ERpcError &e) {
                          std::lock_guard lock(m_mutex);
                          m_failures << QStringLiteral("server %1: %2").arg(server).arg(e.Message);
                      }
                  }
                  QThread::msleep(100);
              }
          })
    {
    }
    ~TWatch() { Stop(); }
    void Stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    QStringList Failures()
    {
        std::lock_guard lock(m_mutex);
        return m_failures;
    }
    int Answered() const { return m_answered; }

private:
    std::atomic<bool> m_stop = false;
    std::atomic<int> m_answered = 0;
    std::mutex m_mutex;
    QStringList m_failures;
    std::thread m_thread;
};

constexpr int Killed = 1; // the server that dies; 0 and 2 survive

TEST(Cluster, TwentyClerksLoadTheirPeriodsThroughTheBalancerWhileAServerDiesAndComesBack)
{
    ZM_REQUIRE_CLUSTER();
    const TClusterSeed seed{.Companies = 4, .Employees = 1500, .Periods = 4, .DaysPerPeriod = 2};
    TClusterWorld world(seed, 3, {QStringLiteral("--lease-ms"), QStringLiteral("2000")});
    RefuseConcurrentPublishing(*world.Db);
    const std::vector<qint32> instances{world.InstanceOf(0), world.InstanceOf(1), world.InstanceOf(2)};

    // 20 clerks, 5 of each company: two of each company share period 0, so they meet
    std::vector<TClerk> clerks(20);
    for (int i = 0; i < 20; ++i) {
        clerks[size_t(i)].Company = i % 4 + 1;
        clerks[size_t(i)].Period = (i / 4) % 4;
    }
    const QDeadlineTimer deadline(150'000);
    TWatch watch(world, {0, 2});
    std::atomic<bool> killed = false;
    std::vector<std::jthread> threads;
    for (TClerk &clerk : clerks)
        threads.emplace_back([&] { Work(world, clerk, 1, deadline, killed); });

    // SIGKILL in the middle of the runs it holds (a few, when it gets them); stopped first, so that what
    // it holds is known for sure. Then a look at payroll before anyone runs again.
    QStringList held;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 60'000) {
        held = world.ClaimsOf(instances[Killed]);
        if (held.size() >= 3 || (!held.isEmpty() && waited.elapsed() > 30'000))
            break;
        QThread::msleep(5);
    }
    ASSERT_EQ(::kill(pid_t(world.Servers[Killed]->Pid()), SIGSTOP), 0);
    held = world.ClaimsOf(instances[Killed]);
    ASSERT_FALSE(held.isEmpty()) << "the server never held a run";
    killed = true;
    world.Servers[Killed]->Kill();
    for (const auto &[period, state] : world.Periods())
        EXPECT_TRUE(state.AsBeforeOrWhole())
            << "company " << period.first << " " << period.second.toStdString() << ": " << state.Loaded
            << " of " << state.Expected;
    EXPECT_TRUE(world.Balancer->WaitFor(world.Servers[Killed]->Port(), QStringLiteral("DOWN"), 10'000));
    world.Restart(Killed);
    EXPECT_TRUE(world.Balancer->WaitFor(world.Servers[Killed]->Port(), QStringLiteral("UP"), 10'000));

    for (std::jthread &thread : threads)
        thread.join();
    watch.Stop();

    QStringList failed;
    for (const TClerk &clerk : clerks) {
        SCOPED_TRACE(
            QStringLiteral("company %1, period %2").arg(clerk.Company).arg(clerk.Period).toStdString());
        EXPECT_EQ(clerk.PublishedAfterKill, 1) << "a rerun did not succeed";
        EXPECT_TRUE(clerk.Unexpected.isEmpty()) << clerk.Unexpected.join(u'\n').toStdString();
        for (const QString &refusal : clerk.Refused)
            EXPECT_TRUE(refusal.contains(QStringLiteral("lo ejecuta el usuario U%1").arg(clerk.Company)))
                << refusal.toStdString();
        failed << clerk.Failed;
    }
    for (const QString &run : held)
        EXPECT_TRUE(failed.contains(run)) << run.toStdString() << " held by the killed server ended well";
    for (const auto &[period, state] : world.Periods())
        EXPECT_TRUE(state.Whole()) << "company " << period.first << " " << period.second.toStdString() << ": "
                                   << state.Loaded << " of " << state.Expected << ", " << state.Runs
                                   << " runs";
    EXPECT_EQ(world.Scalar(QStringLiteral("SELECT COUNT(*) FROM GN_EJECU")), 0) << "claims left behind";
    EXPECT_EQ(world.Scalar(QStringLiteral("SELECT COUNT(*) FROM GN_RGPRO WHERE RMT_SERV IS NOT NULL")), 0);
    EXPECT_TRUE(watch.Failures().isEmpty()) << watch.Failures().join(u'\n').toStdString();
    EXPECT_GT(watch.Answered(), 0);
    for (const qint32 instance : instances)
        EXPECT_GT(
            world.Scalar(QStringLiteral("SELECT COUNT(*) FROM GN_SESIO WHERE RMT_SERV = %1").arg(instance)),
            0)
            << "the balancer sent no client to server " << instance;
}

// The form's connection on one server, its run on another: "Progreso" reads the run's registry row
// and "Cancelar" reaches it within a second.
TEST(Cluster, CancelAndProgressReachARunFromAnotherServer)
{
    ZM_REQUIRE_CLUSTER();
    const TClusterSeed seed{.Companies = 1, .Employees = 40'000, .Periods = 1, .DaysPerPeriod = 1};
    TClusterWorld world(seed, 2);
    const auto form = world.Direct(0, 1);
    const QString guid = rtl::CreateGUIDString();
    TGenericAnswer answer;
    std::atomic<bool> finished = false;
    std::jthread run([&] {
        answer = world.Direct(1, 1, form->Session)->Procesar(guid, seed.PeriodStart(0), seed.PeriodEnd(0));
        finished = true;
    });
    // progress as the monitor reads it, from the form's server; then the cancel
    QElapsedTimer clock;
    clock.start();
    TGenericAnswer progress{0, rtl::VarArrayOf({"", 0, 0, 0})};
    while (progress.Answer[3].AsInteger() == 0 && !finished && clock.elapsed() < 60'000) {
        progress = form->Progreso(guid);
        ASSERT_EQ(progress.Result, 0);
    }
    ASSERT_GT(progress.Answer[3].AsInteger(), 0) << "the run finished before its progress showed";
    // The list streams: its total is known only once it has been read.
    EXPECT_LE(progress.Answer[3].AsInteger(), 2 * seed.Employees) << "the rows of the run";
    EXPECT_FALSE(progress.Answer[1].AsString().isEmpty()) << "the registry row names no phase";
    ASSERT_EQ(form->Generic(rtl::VarArrayOf({"Cancelar"})).Result, 0) << "the cancel found no run";
    clock.restart();
    run.join();
    EXPECT_LT(clock.elapsed(), 1500) << "the run took long to see the cancel";
    EXPECT_NE(answer.Result, 0);
    EXPECT_EQ(answer.Answer[0].AsString(), Cancelled);
    EXPECT_EQ(world.Scalar(QStringLiteral("SELECT COUNT(*) FROM NM_NOVHO")), 0);
    EXPECT_EQ(world.Scalar(QStringLiteral("SELECT COUNT(*) FROM GN_EJECU")), 0);
    EXPECT_EQ(form->Generic(rtl::VarArrayOf({"Cancelar"})).Result, 1) << "nothing is running any more";
}

// A server dies with a run: its client gets an error, and the period is free at once on another server.
TEST(Cluster, ADeadServersRunEndsWithAnErrorAtItsClientAndItsPeriodIsFreeAtOnce)
{
    ZM_REQUIRE_CLUSTER();
    const TClusterSeed seed{.Companies = 1, .Employees = 40'000, .Periods = 1, .DaysPerPeriod = 1};
    TClusterWorld world(seed, 2);
    const qint32 dying = world.InstanceOf(1);
    const auto other = world.Direct(0, 1); // logged in before the run, which is quicker than a login
    std::atomic<bool> lost = false;
    std::jthread run([&] {
        try {
            world.Direct(1, 1)->Procesar(rtl::CreateGUIDString(), seed.PeriodStart(0), seed.PeriodEnd(0));
        } catch (const ERpcError &) {
            lost = true;
        }
    });
    QElapsedTimer clock;
    clock.start();
    while (world.ClaimsOf(dying).isEmpty() && clock.elapsed() < 60'000)
        QThread::msleep(10);
    // while it lives, its claim holds the period; stopped, it cannot finish the run meanwhile
    ASSERT_EQ(::kill(pid_t(world.Servers[1]->Pid()), SIGSTOP), 0);
    const TGenericAnswer refused =
        other->Procesar(rtl::CreateGUIDString(), seed.PeriodStart(0), seed.PeriodEnd(0));
    EXPECT_TRUE(refused.Answer[0].AsString().startsWith(Taken)) << refused.Answer[0].AsString().toStdString();
    EXPECT_TRUE(refused.Answer[0].AsString().contains(QStringLiteral("servidor n.º %1").arg(dying)));
    world.Servers[1]->Kill();
    run.join();
    EXPECT_TRUE(lost) << "the client of the killed server's run was not told";
    clock.restart();
    const TGenericAnswer rerun =
        other->Procesar(rtl::CreateGUIDString(), seed.PeriodStart(0), seed.PeriodEnd(0));
    EXPECT_EQ(rerun.Result, 0) << rerun.Answer[0].AsString().toStdString();
    EXPECT_TRUE(world.Periods().begin()->second.Whole());
}

} // namespace
