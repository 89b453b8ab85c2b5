/*
 * Tests the timer in real time by running Qt's event loop by hand. Where a tick is expected, the
 * wait ends as soon as the condition holds, with five seconds as the limit; where silence is
 * expected, the loop runs for 50 ms, time enough for ten ticks at a 5 ms interval.
 */
#include "platform/rtl/exception.h"
#include "platform/ui/messageboxrecorder.h"
#include "platform/ui/testing/guitestmain.h"
#include "platform/ui/timer.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <memory>

namespace {

// Runs the event loop until the condition holds or the time is up.
bool runUntil(const std::function<bool()> &condition, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    // Asked once more, because the last round of events may have made it true just as the time ran
    // out.
    return condition();
}

// A condition that is never true makes runUntil() process events for the whole time.
void runFor(int milliseconds)
{
    runUntil([] { return false; }, milliseconds);
}

} // namespace

TEST(Timer, FiresOnTheEventLoopWhileEnabled)
{
    TTimer timer;
    int ticks = 0;
    QObject *sender = nullptr;
    timer.SetInterval(5);
    timer.OnTimer = [&](QObject *from) {
        ++ticks;
        sender = from;
    };
    EXPECT_EQ(ticks, 0); // never from the setter itself
    ASSERT_TRUE(runUntil([&] { return ticks >= 3; }, 5000));
    EXPECT_EQ(sender, &timer);

    timer.SetEnabled(false);
    // No events run between disabling and this copy, so a later tick would show as a difference.
    const int stopped = ticks;
    runFor(50);
    EXPECT_EQ(ticks, stopped);
}

TEST(Timer, StartsDisabledWhenAskedAndFiresOnceEnabled)
{
    TTimer timer;
    timer.SetEnabled(false);
    // Setting an interval must not start a timer that is disabled.
    timer.SetInterval(5);
    int ticks = 0;
    timer.OnTimer = [&](QObject *) { ++ticks; };
    runFor(50);
    EXPECT_EQ(ticks, 0);
    timer.SetEnabled(true);
    EXPECT_TRUE(runUntil([&] { return ticks > 0; }, 5000));
}

TEST(Timer, NeverFiresAfterItsOwnerIsGone)
{
    auto owner = std::make_unique<QObject>();
    // The handler holds its own share of this flag. Once the owner is gone the flag is cleared, so
    // a late tick would fail the assertion in the handler.
    auto alive = std::make_shared<bool>(true);
    int ticks = 0;
    auto *timer = new TTimer(owner.get());
    timer->SetInterval(1);
    timer->OnTimer = [&ticks, alive](QObject *) {
        ASSERT_TRUE(*alive) << "tick after the owner was freed";
        ++ticks;
    };
    ASSERT_TRUE(runUntil([&] { return ticks > 0; }, 5000));
    // A tick may already wait in the queue when the owner goes.
    QThread::msleep(20);
    // Deletes the timer as a child of the owner. Its 1 ms interval passed during the sleep with no
    // events processed, so a tick may be due and must not arrive.
    owner.reset();
    *alive = false;
    const int before = ticks;
    runFor(50);
    EXPECT_EQ(ticks, before);
}

TEST(Timer, AnErrorInATickIsShownAndTheTimerGoesOn)
{
    TMessageBoxRecorder boxes;
    TTimer timer;
    timer.SetInterval(5);
    int ticks = 0;
    timer.OnTimer = [&](QObject *) {
        ++ticks;
        // Thrown on each tick, so reaching a second tick proves that the first error did not stop
        // the timer.
        throw Exception("Servidor no disponible");
    };
    ASSERT_TRUE(runUntil([&] { return ticks >= 2; }, 5000));
    ASSERT_GE(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Servidor no disponible");
}
