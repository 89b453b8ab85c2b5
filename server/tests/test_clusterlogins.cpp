// A zappserver behind HAProxy judges each client by its own address, which the balancer's PROXY header
// names: one client's failed logins lock out that client, not everyone behind the balancer. And a
// server that loses its database fails the balancer's health check until the database is back.

#include "server/testing/clusterworld.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace cluster;

namespace {

// googletest owns and deletes the registered environment. Registering it during static
// initialisation puts it in place before the tests run, so both tests share the one cluster it
// starts.
static auto *const pgEnv = ::testing::AddGlobalTestEnvironment(new PgTestEnvironment);

// Gives every frame request id 1, so LoginFrom tells the answers apart by their order, not by
// their id.
QByteArray Frame(TRpcKind kind, const QString &name, const QString &text = {})
{
    TRpcMessage message;
    message.Kind = kind;
    message.RequestId = 1;
    message.Name = name;
    message.Text = text;
    return wire::EncodeFrame(message);
}

// A login through the balancer from a loopback address of the client's own: the server's answer.
TRpcMessage LoginFrom(const QString &source, quint16 port, const QString &user, const QString &password)
{
    QTcpSocket socket;
    if (!socket.bind(QHostAddress(source)))
        throw std::runtime_error("cannot bind " + source.toStdString());
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000))
        throw std::runtime_error("no connection to the balancer");
    // Both frames leave together without waiting for the answer to the Hello, so two answers are
    // due and the second is the login's.
    socket.write(Frame(TRpcKind::Hello, DcomClassId) + Frame(TRpcKind::Authenticate, user, password));
    QByteArray buffer;
    QList<TRpcMessage> answers;
    const QDeadlineTimer deadline(10'000);
    // Reads in slices of up to 100 ms. A read may end inside a frame or hold several: the inner
    // loop takes the complete ones and the rest stays in the buffer for the next read.
    while (answers.size() < 2 && !deadline.hasExpired()) {
        socket.waitForReadyRead(100);
        buffer += socket.readAll();
        while (const std::optional<wire::TFrame> frame = wire::TakeFrame(buffer))
            answers << wire::DecodePayload(frame->Payload);
        // Once the peer has closed and nothing is left unread, no answer can follow, so the loop
        // ends without using up its 10 s.
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
    }
    // A lone answer belongs to the Hello; returning it would pass for the outcome of the login.
    if (answers.size() < 2)
        throw std::runtime_error("no answer to the login");
    return answers[1];
}

TEST(ClusterLogins, BehindTheBalancerLoginsAreThrottledAndRecordedByTheClientsOwnAddress)
{
    ZM_REQUIRE_CLUSTER();
    TClusterWorld world({.Companies = 1, .Employees = 1, .Periods = 1, .DaysPerPeriod = 1}, 1,
                        {QStringLiteral("--lock-address"), QStringLiteral("3"),
                         QStringLiteral("--login-delay-ms"), QStringLiteral("0")});
    const quint16 port = world.Balancer->Port();
    const QString guesser = QStringLiteral("127.0.0.3"), clerk = QStringLiteral("127.0.0.4");
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(LoginFrom(guesser, port, QStringLiteral("U1"), QStringLiteral("adivinanza")).Ok);
    const TRpcMessage lockedOut = LoginFrom(guesser, port, TClusterSeed::User(1), hoursdata::Password);
    EXPECT_FALSE(lockedOut.Ok) << "the guessing address was not locked out";
    const TRpcMessage served = LoginFrom(clerk, port, TClusterSeed::User(1), hoursdata::Password);
    ASSERT_TRUE(served.Ok) << "a client behind the same balancer was locked out: "
                           << served.Text.toStdString();
    const qint32 session = served.Result[5].AsInteger();
    // The address is checked in the login's answer and again in the stored session row, where
    // trimmed() drops any blanks that pad the column.
    EXPECT_EQ(served.Result[4].AsString(), clerk);
    QSqlQuery recorded = world.Db->SqlDatabase().exec(
        QStringLiteral("SELECT DIR_CLIE FROM GN_SESIO WHERE RMT_SESI = %1").arg(session));
    ASSERT_TRUE(recorded.next());
    EXPECT_EQ(recorded.value(0).toString().trimmed(), clerk);
    EXPECT_TRUE(world.Servers[0]->ErrorOutput().contains(QStringLiteral("from 127.0.0.3")))
        << "the refusals are logged with the guesser's address";
}

TEST(ClusterLogins, AServerWithoutItsDatabaseFailsTheHealthCheckUntilItIsBack)
{
    ZM_REQUIRE_CLUSTER();
    TClusterWorld world({.Companies = 1, .Employees = 1, .Periods = 1, .DaysPerPeriod = 1}, 1,
                        {QStringLiteral("--lease-ms"), QStringLiteral("1000")});
    // Opens a new connection on every call, so each result tells the server's state at that
    // moment. Connect with the ping class is the whole check; no login follows.
    const auto ping = [&] {
        TRpcClient client;
        client.Connect(QStringLiteral("127.0.0.1"), world.Servers[0]->Port(), wire::PingClass);
    };
    const quint16 server = world.Servers[0]->Port();
    EXPECT_NO_THROW(ping());
    // The cluster is shared by the whole program, so it must run again before the test ends. Up to
    // Restart only non-fatal checks are used: a failed ASSERT would return early and leave the
    // next test without a database.
    PgTestEnvironment::Cluster()->StopImmediately();
    EXPECT_TRUE(world.Balancer->WaitFor(server, QStringLiteral("DOWN"), 15'000));
    try {
        ping();
        ADD_FAILURE() << "the ping of a server without its database was answered";
    } catch (const ERpcError &e) {
        EXPECT_TRUE(e.Message.startsWith(QStringLiteral("Sin base de datos: "))) << e.Message.toStdString();
    }
    PgTestEnvironment::Cluster()->Restart();
    // Waiting for UP first gives the server time to reach the database again; a ping straight
    // after Restart could still fail.
    EXPECT_TRUE(world.Balancer->WaitFor(server, QStringLiteral("UP"), 15'000));
    EXPECT_NO_THROW(ping());
}

} // namespace
