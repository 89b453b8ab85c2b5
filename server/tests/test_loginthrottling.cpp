// Password guessing against a running zappserver, reconnecting for every guess as an attacker does:
// the throttle follows the user and the address across connections, refuses without hashing, and a
// success resets it.

#include "platform/rpc/rpcclient.h"
#include "procstatus.h"
#include "server/appsession.h"
#include "server/testing/serverprocess.h"

#include <gtest/gtest.h>

namespace {

// Runs a real server process with chosen throttle options and guesses passwords over a new
// connection each time, so any count that builds up must live in the server and not in a session.
// Results are judged by the refusal text, and in the first test also by the server's processor
// time and its error output, which show whether the password was checked at all.
const QString Password = QStringLiteral("clave-secreta-1");
// The same text is expected for a wrong password and for a user that does not exist, so the answer
// does not reveal which names are real.
const QString Wrong = QStringLiteral("Usuario o contraseña inválidos");

std::unique_ptr<TServerProcess> StartServer(const QStringList &arguments)
{
    auto server = std::make_unique<TServerProcess>();
    server->AddUser(QStringLiteral("ANA"), Password, QStringLiteral("A"), {1});
    server->AddUser(QStringLiteral("LUIS"), Password, QStringLiteral("A"), {1});
    server->Start(arguments);
    return server;
}

// One login on a connection of its own: empty when it succeeds, else the server's refusal.
QString Attempt(const TServerProcess &server, const QString &user, const QString &password)
{
    // Local to the call, so every attempt opens a connection of its own and drops it on return.
    // Only the server's refusal is turned into text; other exceptions reach the test.
    TRpcClient client;
    client.Connect(server.Host(), server.Port(), DcomClassId);
    try {
        client.Authenticate(user, password);
        return {};
    } catch (const ERpcError &e) {
        return e.Message;
    }
}

// Compares only the fixed beginning, because the message goes on with the time left.
bool LockedOut(const QString &refusal)
{
    return refusal.startsWith(u"Inicio de sesión bloqueado por demasiados intentos fallidos");
}

TEST(LoginThrottling, ASuccessResetsTheCountAndAfterTheLockoutGuessesAreRefusedWithoutHashing)
{
    // A zero delay keeps the waits between failures out of this test, leaving only the lockout at
    // the third failure.
    const auto server = StartServer({QStringLiteral("--login-delay-ms"), QStringLiteral("0"),
                                     QStringLiteral("--lock-user"), QStringLiteral("3")});
    for (int round = 0; round < 3; ++round) { // two failures, then a success that forgives them
        EXPECT_EQ(Attempt(*server, QStringLiteral("ANA"), QStringLiteral("adivina-1")), Wrong) << round;
        EXPECT_EQ(Attempt(*server, QStringLiteral("ANA"), QStringLiteral("adivina-2")), Wrong) << round;
        EXPECT_EQ(Attempt(*server, QStringLiteral("ANA"), Password), QString()) << round;
    }
    const qint64 pid = server->Pid();
    // Taken after the server has started and served the first rounds, so that work is not charged
    // to the guesses measured next.
    const qint64 beforeChecked = procstatus::CpuTicks(pid);
    // All three are still answered as wrong passwords; the third one reaches the limit, and the
    // lockout shows from the following attempt on.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Attempt(*server, QStringLiteral("ANA"), QStringLiteral("adivina-%1").arg(i)), Wrong) << i;
    const qint64 checked = procstatus::CpuTicks(pid) - beforeChecked;

    constexpr int Refused = 30;
    const qint64 beforeRefused = procstatus::CpuTicks(pid);
    // The lower-case name must hit the lockout of ANA. Odd turns send the right password, so 15 of
    // the 30 refusals show that a correct one does not get through either.
    for (int i = 0; i < Refused; ++i)
        EXPECT_TRUE(
            LockedOut(Attempt(*server, QStringLiteral("ana"), i % 2 ? Password : QStringLiteral("x"))))
            << i;
    const qint64 refused = procstatus::CpuTicks(pid) - beforeRefused;
    RecordProperty("cpu_ticks_3_checked", int(checked));
    RecordProperty("cpu_ticks_30_refused", int(refused));
    // Thirty hashed refusals would cost ten times the three checked ones.
    EXPECT_LT(refused, checked) << "refused attempts cost " << refused << " ticks, three checked ones "
                                << checked;
    EXPECT_EQ(Attempt(*server, QStringLiteral("LUIS"), Password), QString())
        << "another user is not locked out";
    // Exactly one such log line per refused attempt, so neither the three checked guesses nor the
    // earlier rounds were throttled.
    EXPECT_EQ(server->ErrorOutput().count(u"(throttled: the password was not checked)"), Refused);
}

TEST(LoginThrottling, AFailureMakesTheNextAttemptOfTheUserWaitOnAnyConnection)
{
    // Twenty seconds is meant to outlast the logins that follow, so the wait is still running when
    // the last one for ANA arrives.
    const auto server = StartServer({QStringLiteral("--login-delay-ms"), QStringLiteral("20000")});
    EXPECT_EQ(Attempt(*server, QStringLiteral("ANA"), QStringLiteral("adivina-1")), Wrong);
    EXPECT_EQ(Attempt(*server, QStringLiteral("ANA"), Password), QString()) << "one mistake costs no wait";
    // The success above cleared the first mistake, so it again takes two failures to start a wait.
    EXPECT_EQ(Attempt(*server, QStringLiteral("ANA"), QStringLiteral("adivina-1")), Wrong);
    EXPECT_EQ(Attempt(*server, QStringLiteral("ANA"), QStringLiteral("adivina-2")), Wrong);
    EXPECT_EQ(
        Attempt(*server, QStringLiteral("ANA"), Password),
        QStringLiteral("Demasiados intentos fallidos de inicio de sesión: espere 20 segundos y vuelva a "
                       "intentarlo"));
    EXPECT_EQ(Attempt(*server, QStringLiteral("LUIS"), Password), QString()) << "the address is not held up";
}

TEST(LoginThrottling, AnAddressThatGuessesManyUsersIsLockedOut)
{
    // The user limit of 100 is out of reach here, which leaves the address limit of 6 as the one
    // under test.
    const auto server =
        StartServer({QStringLiteral("--login-delay-ms"), QStringLiteral("0"), QStringLiteral("--lock-user"),
                     QStringLiteral("100"), QStringLiteral("--lock-address"), QStringLiteral("6")});
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Attempt(*server, QStringLiteral("NADIE%1").arg(i), Password), Wrong) << i;
    // LUIS has not failed once and gives the right password, so only the six failures from his
    // address can lock him out.
    EXPECT_TRUE(LockedOut(Attempt(*server, QStringLiteral("LUIS"), Password)));
}

} // namespace
