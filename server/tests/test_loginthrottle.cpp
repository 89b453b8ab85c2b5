// The login throttle on its own, with a clock the test moves: how failures make a user and an address
// wait and then lock them out, and that a flood of names cannot make it forget what matters.

#include "server/loginthrottle.h"

#include <gtest/gtest.h>

using namespace std::chrono;

namespace {

// Drives the throttle through attempts: Begin hands out one for a user and an address, an empty
// refusal means it was let through, and it then ends as failed, succeeded or without an outcome.
// Time moves only when a test advances `now`, so waits of minutes are checked to the millisecond
// without sleeping. Fail() records a failure, while Refusal() only asks whether a login would be
// let through now.
class LoginThrottle : public testing::Test
{
protected:
    TLoginThrottle &Make(TLoginThrottleSettings settings)
    {
        // The clock reads `now` through the fixture on every call, so later changes to it reach
        // the throttle. A second Make destroys the first throttle and leaves earlier references
        // dangling.
        m_throttle = std::make_unique<TLoginThrottle>(settings, [this] { return now; });
        return *m_throttle;
    }
    // An attempt that is let through and fails; false when it was refused instead.
    bool Fail(TLoginThrottle &throttle, const QString &user, const QString &address = "10.0.0.1")
    {
        TLoginThrottle::TAttempt attempt = throttle.Begin(user, address);
        if (!attempt.Refusal().isEmpty())
            return false;
        attempt.Failed();
        return true;
    }
    static QString Refusal(TLoginThrottle &throttle, const QString &user, const QString &address = "10.0.0.1")
    {
        // The attempt is a temporary that ends here without an outcome, which does not count as a
        // failure. Tests can therefore ask repeatedly without changing the counts.
        return throttle.Begin(user, address).Refusal();
    }

    steady_clock::time_point now{hours(1000)};

private:
    std::unique_ptr<TLoginThrottle> m_throttle;
};

TEST_F(LoginThrottle, EachFailureOfAUserDoublesTheWaitUntilTheLockout)
{
    TLoginThrottle &throttle = Make({.FirstDelayMs = 1000, .UserLockoutFailures = 5, .LockoutMinutes = 15});
    // One row per failure in a row: nothing after the first, then 1, 2 and 4 seconds, and the
    // fifth reaches UserLockoutFailures and locks for 15 minutes.
    const struct
    {
        milliseconds Wait;
        const char *Refusal;
    } afterFailure[] = {
        {milliseconds(0), ""}, // a mistyped password costs nothing
        {seconds(1),
         "Demasiados intentos fallidos de inicio de sesión: espere 1 segundo y vuelva a intentarlo"},
        {seconds(2),
         "Demasiados intentos fallidos de inicio de sesión: espere 2 segundos y vuelva a intentarlo"},
        {seconds(4),
         "Demasiados intentos fallidos de inicio de sesión: espere 4 segundos y vuelva a intentarlo"},
        {minutes(15),
         "Inicio de sesión bloqueado por demasiados intentos fallidos: vuelva a intentarlo en 15 "
         "minutos"},
    };
    for (const auto &expected : afterFailure) {
        ASSERT_TRUE(Fail(throttle, "ANA"));
        EXPECT_EQ(Refusal(throttle, "ANA"), QString::fromUtf8(expected.Refusal));
        // Spaces around the name and its case make no difference, so a guesser cannot get a fresh
        // count by respelling it.
        EXPECT_EQ(Refusal(throttle, " ana "), QString::fromUtf8(expected.Refusal)) << "the same user";
        if (expected.Wait > milliseconds(0)) {
            // Stops one millisecond short of the end, where the user is still refused; the
            // millisecond added below reaches it exactly. That also lets the next row's failure
            // through.
            now += expected.Wait - milliseconds(1);
            EXPECT_FALSE(Refusal(throttle, "ANA").isEmpty()) << "let through before its wait ended";
        }
        now += milliseconds(1);
        EXPECT_TRUE(Refusal(throttle, "ANA").isEmpty()) << "still refused after its wait";
        EXPECT_TRUE(Refusal(throttle, "LUIS").isEmpty()) << "another user waits for nobody";
    }
}

TEST_F(LoginThrottle, AnAddressIsLockedOutWhateverTheUserNames)
{
    TLoginThrottle &throttle =
        Make({.FirstDelayMs = 0, .UserLockoutFailures = 3, .AddressLockoutFailures = 8});
    // Each name fails once, below the user limit of 3, and the delay is zero, so only the
    // address's count of 8 can cause the refusal.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(Fail(throttle, QStringLiteral("USUARIO%1").arg(i), "10.0.0.9")) << i;
    EXPECT_TRUE(Refusal(throttle, "OTRO", "10.0.0.9").startsWith("Inicio de sesión bloqueado"));
    EXPECT_TRUE(Refusal(throttle, "OTRO", "10.0.0.10").isEmpty());
}

TEST_F(LoginThrottle, ASuccessResetsTheUsersAndTheAddresssCounts)
{
    TLoginThrottle &throttle =
        Make({.FirstDelayMs = 0, .UserLockoutFailures = 3, .AddressLockoutFailures = 4});
    // Each round brings ANA to 2 failures of 3 and the address to 3 of 4. If the success did not
    // reset both, the second round would hit a limit before it finished.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(Fail(throttle, "ANA")) << round;
        ASSERT_TRUE(Fail(throttle, "ANA")) << round;
        ASSERT_TRUE(Fail(throttle, "LUIS")) << round; // the address's third failure of four
        TLoginThrottle::TAttempt success = throttle.Begin("ANA", "10.0.0.1");
        ASSERT_TRUE(success.Refusal().isEmpty()) << round;
        success.Succeeded();
    }
    ASSERT_TRUE(Fail(throttle, "ANA"));
    ASSERT_TRUE(Fail(throttle, "ANA"));
    ASSERT_TRUE(Fail(throttle, "ANA"));
    // The address stands at 3 of 4 here, so this refusal comes from ANA's own three failures.
    EXPECT_FALSE(Refusal(throttle, "ANA").isEmpty());
}

TEST_F(LoginThrottle, FailuresAreForgottenAfterTheLockoutTime)
{
    TLoginThrottle &throttle = Make({.FirstDelayMs = 1000, .UserLockoutFailures = 3, .LockoutMinutes = 15});
    ASSERT_TRUE(Fail(throttle, "ANA"));
    now += seconds(2);
    ASSERT_TRUE(Fail(throttle, "ANA"));
    // Exactly LockoutMinutes after the second failure, the earlier two no longer count. Were they
    // kept, the next failure would be the third and lock the user.
    now += minutes(15);
    ASSERT_TRUE(Fail(throttle, "ANA")) << "a third failure in a row would lock her out";
    EXPECT_TRUE(Refusal(throttle, "ANA").isEmpty()) << "a first failure again: no wait";
}

TEST_F(LoginThrottle, AttemptsUnderWayCountSoThatManyConnectionsCannotOutrunTheLockout)
{
    TLoginThrottle &throttle = Make({.FirstDelayMs = 0, .UserLockoutFailures = 3});
    {
        std::vector<TLoginThrottle::TAttempt> clean; // many clerks may share a user
        for (int i = 0; i < 20; ++i) {
            clean.push_back(throttle.Begin("CAJA", "10.0.0.2"));
            EXPECT_TRUE(clean.back().Refusal().isEmpty()) << i;
        }
    } // ended without an outcome (an error while checking): not failures
    // Being let through here shows that the twenty abandoned attempts left nothing behind,
    // although the limit is 3.
    ASSERT_TRUE(Fail(throttle, "CAJA", "10.0.0.2"));
    ASSERT_TRUE(Fail(throttle, "ANA"));
    TLoginThrottle::TAttempt first = throttle.Begin("ANA", "10.0.0.3");
    // One recorded failure plus two open attempts make three, the limit, so the next Begin is
    // refused before either has ended. Separate addresses keep the address count out of it.
    TLoginThrottle::TAttempt second = throttle.Begin("ANA", "10.0.0.4");
    ASSERT_TRUE(first.Refusal().isEmpty());
    ASSERT_TRUE(second.Refusal().isEmpty());
    EXPECT_FALSE(Refusal(throttle, "ANA", "10.0.0.5").isEmpty()) << "would make a fourth failure possible";
    first.Failed();
    second.Failed();
    EXPECT_TRUE(Refusal(throttle, "ANA", "10.0.0.5").startsWith("Inicio de sesión bloqueado"));
}

TEST_F(LoginThrottle, AFloodOfNewNamesPushesOutItsOwnKindNotWhatMatters)
{
    TLoginThrottle &throttle = Make({.FirstDelayMs = 60'000, .UserLockoutFailures = 2, .MaxKeys = 100});
    // Two failures reach the limit of 2, so this user is locked out before the flood starts.
    ASSERT_TRUE(Fail(throttle, "BLOQUEADA", "10.0.0.1"));
    ASSERT_TRUE(Fail(throttle, "BLOQUEADA", "10.0.0.2"));
    const auto flood = [](int i) { return QStringLiteral("NOMBRE%1").arg(i); };
    const auto address = [](int i) { return QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250); };
    for (int i = 0; i < 5000; ++i) {
        now += milliseconds(1);
        ASSERT_TRUE(Fail(throttle, flood(i), address(i))) << i;
    }
    EXPECT_TRUE(Refusal(throttle, "BLOQUEADA", "10.0.0.4").startsWith("Inicio de sesión bloqueado"));
    // A remembered first failure would make this the second and lock the name. It stays free, so
    // its entry was gone; the same step with name 4999 below does lock.
    ASSERT_TRUE(Fail(throttle, flood(0), "10.0.0.5"));
    EXPECT_TRUE(Refusal(throttle, flood(0), "10.0.0.6").isEmpty()) << "the oldest names are forgotten";
    ASSERT_TRUE(Fail(throttle, flood(4999), "10.0.0.7"));
    EXPECT_FALSE(Refusal(throttle, flood(4999), "10.0.0.8").isEmpty()) << "the newest are remembered";
}

} // namespace
