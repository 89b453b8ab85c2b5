#pragma once

#include "platform/db/dbconnection.h"

#include <QMutex>
#include <QWaitCondition>
#include <functional>
#include <memory>
#include <vector>

// The database connections of one server, at most Size open at once, so that the clients of the
// server cannot take more of the database than it was given. A connection goes back idle, still
// open, for the next caller of the same login (the database user it logged in as, or a kind of
// session the caller prepared); when every one is taken a caller waits for one to come back, up to
// the wait, and is then refused with a message that says so. An idle connection of another login
// is closed to make room.
class TDbConnectionPool
{
public:
    using TOpen = std::function<std::unique_ptr<TDbConnection>()>;

    TDbConnectionPool(int size, int waitMs) : m_size(size), m_waitMs(waitMs) {}
    ~TDbConnectionPool();
    TDbConnectionPool(const TDbConnectionPool &) = delete;
    TDbConnectionPool &operator=(const TDbConnectionPool &) = delete;

    // An idle connection of the login, else one that `open` makes; the calling thread's.
    std::unique_ptr<TDbConnection> Take(const QString &login, const TOpen &open);
    // Back from the thread that took it; one that is closed or inside a transaction is closed for good.
    void Give(const QString &login, std::unique_ptr<TDbConnection> connection);

    int Size() const { return m_size; }
    // Open now, taken or idle.
    int Connections() const;

private:
    struct TIdle
    {
        QString Login;
        std::unique_ptr<TDbConnection> Connection;
    };

    std::unique_ptr<TDbConnection> takeIdle(const QString &login);
    void forgetOne();

    const int m_size;
    const int m_waitMs;
    mutable QMutex m_mutex;
    QWaitCondition m_given;
    int m_taken = 0;
    std::vector<TIdle> m_idle; // the most recently given last
};
