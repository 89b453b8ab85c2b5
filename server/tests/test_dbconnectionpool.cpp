// The server's pool of database connections, on SQLite files: it bounds how many are open, lends an
// idle one to the next caller of its login on another thread, and refuses a caller that waited too long.

#include "server/dbconnectionpool.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Tells reused connections from new ones by counting opens: the callback from Opener() raises
// `opened` and opens one SQLite file in the test's temporary directory. The tests take connections
// under a login name, give them back under the same name, and compare `opened` with what the pool
// says it holds. One fills the pool and overstays the wait, one hands a connection between
// threads, and one gives back connections the next caller must not receive.
class DbConnectionPool : public ::testing::Test
{
protected:
    TDbConnectionPool::TOpen Opener()
    {
        return [this] {
            ++opened;
            auto connection = std::make_unique<TDbConnection>();
            connection->SetDriverName(QStringLiteral("SQLite"));
            connection->Database = dir.filePath(QStringLiteral("pool.sqlite"));
            connection->Open();
            return connection;
        };
    }

    QTemporaryDir dir;
    // Atomic because the pool may run the callback on whichever thread calls Take, and two tests
    // call it from a second thread.
    std::atomic<int> opened = 0;
};

TEST_F(DbConnectionPool, ACallerBeyondTheSizeWaitsAndIsRefusedWhenNoneComesBack)
{
    TDbConnectionPool pool(2, 300);
    // Both connections must stay in scope until the end: they fill the pool of two, so the third
    // caller has nothing to take.
    auto first = pool.Take(QStringLiteral("zm"), Opener());
    auto second = pool.Take(QStringLiteral("zm"), Opener());
    QString refusal;
    QElapsedTimer clock;
    clock.start();
    // The exception has to be caught inside the thread, since one that leaves a std::thread ends
    // the whole process. Joining at once makes `refusal` readable here without a lock.
    std::thread([&] {
        try {
            pool.Take(QStringLiteral("zm"), Opener());
        } catch (const EDatabaseError &error) {
            refusal = error.Message;
        }
    }).join();
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_TRUE(
        refusal.startsWith(QStringLiteral("El servidor tiene en uso sus 2 conexiones con la base de datos")))
        << refusal.toStdString();
    // Still two: the refused caller never got as far as running its opener.
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(pool.Connections(), 2);
}

TEST_F(DbConnectionPool, AConnectionGivenBackGoesOpenToAWaiterOnAnotherThread)
{
    TDbConnectionPool pool(1, 10'000);
    auto taken = pool.Take(QStringLiteral("zm"), Opener());
    taken->ExecSQL(QStringLiteral("CREATE TABLE T (A INTEGER)"));
    // Kept only to compare addresses later, because `taken` is moved back into the pool.
    TDbConnection *const lent = taken.get();
    std::atomic<bool> waiting = false;
    TDbConnection *got = nullptr;
    int rows = -1;
    std::thread waiter([&] {
        waiting = true;
        auto connection = pool.Take(QStringLiteral("zm"), Opener());
        got = connection.get();
        rows = connection->ExecSQL(QStringLiteral("INSERT INTO T VALUES (1)")); // usable on this thread
        pool.Give(QStringLiteral("zm"), std::move(connection));
    });
    // Waits at most one second (200 times 5 ms) for the thread to start. The flag is raised just
    // before Take, so the 50 ms that follow give the thread time to block inside it.
    for (int i = 0; i < 200 && !waiting; ++i)
        QThread::msleep(5);
    QThread::msleep(50);
    pool.Give(QStringLiteral("zm"), std::move(taken));
    waiter.join();
    EXPECT_EQ(got, lent);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(opened, 1);
}

TEST_F(DbConnectionPool, ClosedOrMidTransactionConnectionsAndOtherLoginsMakeRoomInsteadOfComingBack)
{
    struct TCase
    {
        const char *Name;
        std::function<void(TDbConnection &)> Before; // what the first caller leaves the connection in
        const char *NextLogin;
    };
    const TCase cases[] = {
        {"closed", [](TDbConnection &c) { c.Close(); }, "zm"},
        {"mid-transaction", [](TDbConnection &c) { c.StartTransaction(); }, "zm"},
        {"another login", [](TDbConnection &) {}, "lector"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // The counter belongs to the fixture and outlives each case's pool, so it starts again
        // from zero here.
        opened = 0;
        TDbConnectionPool pool(1, 1'000);
        auto first = pool.Take(QStringLiteral("zm"), Opener());
        c.Before(*first);
        pool.Give(QStringLiteral("zm"), std::move(first));
        auto next = pool.Take(QString::fromLatin1(c.NextLogin), Opener());
        EXPECT_FALSE(next->InTransaction());
        // Two opens but one connection held means the first was dropped and its place went to a
        // new one. A reused connection would leave `opened` at 1.
        EXPECT_EQ(opened, 2);
        EXPECT_EQ(pool.Connections(), 1);
        pool.Give(QString::fromLatin1(c.NextLogin), std::move(next));
    }
}

} // namespace
