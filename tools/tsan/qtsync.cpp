// Debian's Qt is not built for ThreadSanitizer, so the hand-overs Qt makes inside its own library are
// invisible to it: a thread's end as QThread::wait sees it, and the mutex that QWaitCondition::wait lets
// go and takes back. The sanitizer then reports every access on either side of them as a race. Linked
// into every program of the tsan build only, these wrappers tell it of those hand-overs and call Qt's
// own functions.

#include <QDeadlineTimer>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <cstring>
#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

namespace {

template <typename Function> Function QtOwn(const char *symbol)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

// A QMutex that a library not built for the sanitizer locked (Qt's own, calling through here) was never
// seen locked: only this program's own waits are told.
bool FromQt(void *caller)
{
    Dl_info module;
    return dladdr(caller, &module) != 0 && module.dli_fname && std::strstr(module.dli_fname, "/libQt6");
}

// Qt's own wait on the condition, told to the sanitizer as letting go of the mutex and taking it back.
template <typename Wait, typename Limit>
bool WaitTold(Wait wait, QWaitCondition *condition, QMutex *mutex, Limit limit, void *caller)
{
    if (FromQt(caller))
        return wait(condition, mutex, limit);
    __tsan_mutex_pre_unlock(mutex, 0);
    __tsan_mutex_post_unlock(mutex, 0);
    const bool woken = wait(condition, mutex, limit);
    __tsan_mutex_pre_lock(mutex, 0);
    __tsan_mutex_post_lock(mutex, 0, 0);
    return woken;
}

} // namespace

// What the thread did up to its end (its finished signal, on the thread itself) comes before a wait or
// a look that saw the end.
void QThread::start(Priority priority)
{
    static const auto start = QtOwn<void (*)(QThread *, Priority)>("_ZN7QThread5startENS_8PriorityE");
    connect(
        this, &QThread::finished, this, [this] { __tsan_release(this); }, Qt::DirectConnection);
    start(this, priority);
}

bool QThread::wait(QDeadlineTimer deadline)
{
    static const auto wait = QtOwn<bool (*)(QThread *, QDeadlineTimer)>("_ZN7QThread4waitE14QDeadlineTimer");
    const bool ended = wait(this, deadline);
    if (ended)
        __tsan_acquire(this);
    return ended;
}

bool QThread::isFinished() const
{
    static const auto isFinished = QtOwn<bool (*)(const QThread *)>("_ZNK7QThread10isFinishedEv");
    const bool ended = isFinished(this);
    if (ended)
        __tsan_acquire(const_cast<QThread *>(this));
    return ended;
}

bool QWaitCondition::wait(QMutex *lockedMutex, QDeadlineTimer deadline)
{
    static const auto wait = QtOwn<bool (*)(QWaitCondition *, QMutex *, QDeadlineTimer)>(
        "_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    return WaitTold(wait, this, lockedMutex, deadline, __builtin_return_address(0));
}

bool QWaitCondition::wait(QMutex *lockedMutex, unsigned long time)
{
    static const auto wait =
        QtOwn<bool (*)(QWaitCondition *, QMutex *, unsigned long)>("_ZN14QWaitCondition4waitEP6QMutexm");
    return WaitTold(wait, this, lockedMutex, time, __builtin_return_address(0));
}
