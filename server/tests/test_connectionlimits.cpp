// Attacks on a running zappserver by clients that never log in or stop talking: they must not keep a
// real user out, hold memory, or keep their connection past its deadline.

#include "platform/rpc/rpcclient.h"
#include "platform/rpc/testing/rawpeer.h"
#include "procstatus.h"
#include "server/appsession.h"
#include "server/testing/serverprocess.h"

#include <QThread>
#include <gtest/gtest.h>

namespace {

const QString Password = QStringLiteral("clave-secreta-1");

// ANA is added before the server starts, and the arguments replace nothing here: without them the
// server runs on its own default limits. The caller holds the process for as long as its test
// needs it.
std::unique_ptr<TServerProcess> StartServer(const QStringList &arguments = {})
{
    auto server = std::make_unique<TServerProcess>();
    server->AddUser(QStringLiteral("ANA"), Password, QStringLiteral("A"), {1});
    server->Start(arguments);
    return server;
}

// Logged in within the client's own time limits (Connect and Authenticate: 3 s each).
std::unique_ptr<TRpcClient> Login(const TServerProcess &server)
{
    auto client = std::make_unique<TRpcClient>();
    client->ConnectTimeoutMs = 3000;
    client->Connect(server.Host(), server.Port(), DcomClassId);
    client->Authenticate(QStringLiteral("ANA"), Password);
    return client;
}

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper function it
// would leave only the helper and the test would go on.
#define ZM_REQUIRE_PLAIN_ALLOCATOR()                                                                         \
    do {                                                                                                     \
        if (!procstatus::PlainAllocator)                                                                     \
            GTEST_SKIP() << "the sanitizer's allocator keeps freed memory back";                             \
    } while (false)

// Makes a real call and checks that a date comes back. On a closed connection it throws ERpcError
// instead of returning false, which the idle test relies on.
bool Answers(TRpcClient &client)
{
    QList<Variant> none;
    return rtl::VarType(client.Call(QStringLiteral("BuscarFechaServidor"), none)) == varDate;
}

TEST(ConnectionLimits, SixtyFourStalledConnectionsDoNotKeepARealLoginOut)
{
    const auto server = StartServer();
    // The vector keeps all 64 sockets open during the login; a socket destroyed earlier would
    // close and free its place. Even turns send nothing, odd ones 10 bytes of a 100-byte frame.
    std::vector<std::unique_ptr<QTcpSocket>> stalled;
    for (int i = 0; i < 64; ++i) { // nothing at all, or half a frame
        stalled.push_back(
            rawpeer::Connect(server->Port(), i % 2 ? rawpeer::PartOfFrame(100, 10) : QByteArray()));
        ASSERT_TRUE(stalled.back()) << i;
    }
    std::unique_ptr<TRpcClient> client;
    ASSERT_NO_THROW(client = Login(*server));
    EXPECT_TRUE(Answers(*client));
}

TEST(ConnectionLimits, DeadlinesCloseWhatDoesNotLogInOrHasGoneIdle)
{
    // The limits are short to keep the test quick, and the handshake's 400 ms differs from the
    // login's 800 ms. The first two cases never complete a Hello and meet the handshake limit; the
    // third gets past it and meets the login limit.
    const auto server =
        StartServer({QStringLiteral("--handshake-ms"), QStringLiteral("400"), QStringLiteral("--login-ms"),
                     QStringLiteral("800"), QStringLiteral("--idle-ms"), QStringLiteral("800")});
    const struct
    {
        const char *What;
        QByteArray Sent;
        const char *Reason;
    } cases[] = {
        {"nothing", {}, "Tiempo de espera agotado: el cliente no se presentó a tiempo"},
        {"half a Hello", rawpeer::PartOfFrame(60, 20),
         "Tiempo de espera agotado: el cliente no se presentó a tiempo"},
        {"Hello but no login", rawpeer::Hello(DcomClassId),
         "Tiempo de espera agotado: el cliente no inició sesión a tiempo"},
    };
    for (const auto &c : cases) {
        const auto raw = rawpeer::Connect(server->Port(), c.Sent);
        ASSERT_TRUE(raw) << c.What;
        EXPECT_EQ(rawpeer::LastMessageBeforeClose(*raw, 3000).Text, QString::fromUtf8(c.Reason)) << c.What;
        EXPECT_NE(raw->state(), QAbstractSocket::ConnectedState) << c.What << ": still open";
    }
    const auto client = Login(*server);
    EXPECT_TRUE(Answers(*client));
    // 1500 ms without a call is well past the idle limit of 800 ms. The call before it shows that
    // the connection worked until then.
    QThread::msleep(1500);
    try {
        Answers(*client);
        ADD_FAILURE() << "an idle connection was kept";
    } catch (const ERpcError &e) {
        EXPECT_EQ(e.Message, QStringLiteral("Conexión cerrada por inactividad"));
    }
}

TEST(ConnectionLimits, LargeFramesBeforeTheLoginAreRefusedAtOnceAndHoldNoMemory)
{
    ZM_REQUIRE_PLAIN_ALLOCATOR();
    const auto server = StartServer();
    const qint64 pid = server->Pid();
    Answers(*Login(*server)); // the first connection's one-off costs are not the attack's
    // The warm-up client is a temporary, gone at the end of its statement; the pause lets the
    // server finish with it before the baseline is read.
    QThread::msleep(300);
    const qint64 before = procstatus::ResidentKiB(pid);
    ASSERT_GT(before, 0);
    // Without the reset the peak would still include whatever the server used while starting and
    // serving the warm-up login.
    ASSERT_TRUE(procstatus::ResetPeak(pid));

    std::vector<std::unique_ptr<QTcpSocket>> attackers;
    // Together they send up to 63 MiB and declare 3780 MiB. Keeping just the bytes sent would far
    // exceed the 8 MiB allowed for the peak below.
    for (int i = 0; i < 63; ++i) { // each declares 60 MiB and sends a first MiB of it
        attackers.push_back(rawpeer::Connect(server->Port(), rawpeer::PartOfFrame(60 << 20, 1 << 20)));
        ASSERT_TRUE(attackers.back()) << i;
    }
    for (const auto &attacker : attackers) {
        // The frame is never completed, so a refusal can only come from its declared length.
        EXPECT_TRUE(rawpeer::LastMessageBeforeClose(*attacker, 3000).Text.contains(u"supera el máximo"));
        EXPECT_NE(attacker->state(), QAbstractSocket::ConnectedState);
    }
    const qint64 peak = procstatus::PeakResidentKiB(pid);
    // The peak is read while the client sockets still exist, the lasting use only after they are
    // closed and the server has had 500 ms to release them.
    attackers.clear();
    QThread::msleep(500);
    const qint64 after = procstatus::ResidentKiB(pid);
    RecordProperty("rss_before_kib", int(before));
    RecordProperty("rss_peak_kib", int(peak));
    RecordProperty("rss_after_kib", int(after));
    EXPECT_LT(peak - before, 8 * 1024) << "peak RSS rose from " << before << " to " << peak << " KiB";
    EXPECT_LT(after - before, 4 * 1024) << "RSS rose from " << before << " to " << after << " KiB";
    EXPECT_TRUE(Answers(*Login(*server)));
}

TEST(ConnectionLimits, WhatALoggedInClientsLargeCallsTookIsGivenBackWhenItGoes)
{
    ZM_REQUIRE_PLAIN_ALLOCATOR();
    const auto server = StartServer();
    const qint64 pid = server->Pid();
    Answers(*Login(*server));
    QThread::msleep(300);
    const qint64 before = procstatus::ResidentKiB(pid);
    // The calls carry 8, 12, 16 and 20 Mi characters, each on a connection that closes at the end
    // of its turn. Holding on to even the smallest would exceed the 4 MiB allowed at the end.
    for (int i = 0; i < 4; ++i) {
        const auto client = Login(*server);
        QList<Variant> args = {Variant(QString((8 + 4 * i) << 20, u'x'))}; // 8 to 20 MiB, refused by name
        EXPECT_THROW(client->Call(QStringLiteral("NoExiste"), args), ERpcError);
    }
    QThread::msleep(500);
    const qint64 after = procstatus::ResidentKiB(pid);
    RecordProperty("rss_before_kib", int(before));
    RecordProperty("rss_after_kib", int(after));
    EXPECT_LT(after - before, 4 * 1024) << "RSS rose from " << before << " to " << after << " KiB";
}

} // namespace
