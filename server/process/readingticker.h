#pragma once

#include "server/process/runidentity.h"

#include <QString>
#include <condition_variable>
#include <mutex>
#include <thread>

class TServerDatabase;

// Keeps a run's registry row moving while the run waits for the hours list's first row: the database
// groups and orders the whole list before it gives one, which takes seconds for a large period. Once a
// second the row's description says how long the reading has taken ("Leyendo la lista de horas (3 s)").
//
// It writes from a thread of its own on a connection of its own (a connection belongs to the thread
// that opened it), opened only when the first second has passed, so that short reads cost nothing.
// A write that fails is not retried: the run's own next write tells the state.
class TReadingTicker
{
public:
    TReadingTicker(const TServerDatabase &database, TRunIdentity identity, QString runGuid, QString phase);
    ~TReadingTicker() { Stop(); }
    TReadingTicker(const TReadingTicker &) = delete;
    TReadingTicker &operator=(const TReadingTicker &) = delete;

    // Returns once the thread has written its last; the run's own writes may follow at once.
    void Stop();

private:
    void tick(const std::stop_token &stop);

    const TServerDatabase &m_database;
    const TRunIdentity m_identity;
    const QString m_runGuid;
    const QString m_phase;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::jthread m_thread;
};
