#pragma once

#include "platform/rpc/rpcsession.h"
#include "platform/rpc/wire.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutex>
#include <QSslCertificate>
#include <QSslKey>
#include <atomic>
#include <functional>

class QSslSocket;
class TRpcChannel;

// What one client may hold of the server. Before its login a connection is a stranger's: small
// frames, short deadlines and a few per address; once logged in it has the full frame limit and is
// closed only after a long idle time (a long call is not idle: the time counts from its answer).
struct TRpcConnectionLimits
{
    qsizetype PreLoginFrameBytes = 8 * 1024; // Hello and Authenticate, with long names
    int HandshakeTimeoutMs = 10'000;         // from accept to the end of TLS and Hello
    int LoginTimeoutMs = 30'000;             // from accept to a successful login
    int IdleTimeoutMs = 8 * 3'600'000;       // logged in: from an answer to the next request
    int MaxConnections = 64;
    int MaxPreLoginPerAddress = 8;
    int MaxFailedLogins = 5; // per connection, then it is closed
};

struct TRpcServerSettings
{
    TWireLimits Limits;
    TRpcConnectionLimits Connections;
    QSslCertificate Certificate; // TLS when not null
    QSslKey Key;
    // Runs on the connection's thread after a call that took a second or more (see TRpcServerOptions).
    std::function<void()> LongCallEnded;
};

// Told by a connection from a load balancer once the balancer's PROXY header named the client.
using TRpcAdmission = std::function<void(const QHostAddress &client)>;

// One client connection, served on its own thread from accept to close: the TLS handshake, then
// the protocol order Hello, Authenticate, calls. Run returns when the client leaves, breaks the
// protocol, misses a deadline, is evicted or stop becomes true (checked between messages; a
// running call is not interrupted). The listener reads its phase from another thread.
//
// A connection from a load balancer (given `admission`) starts with the balancer's PROXY header, before
// TLS: from then on the client it names is the connection's peer, and the session is told that address.
// A Hello that names the class "ping" (wire::PingClass), first thing on a connection, is a health check:
// it is answered at once, without a login, and the connection closes.
class TRpcServerConnection
{
public:
    TRpcServerConnection(qintptr descriptor, QHostAddress peer, const TRpcSessionFactory &factory,
                         const TRpcServerSettings &settings, const std::atomic<bool> &stop,
                         TRpcAdmission admission = {});

    void Run();

    QHostAddress Peer() const;
    qint64 AgeMs() const { return m_age.elapsed(); }
    // Not logged in yet, whether or not a request of it is being answered.
    bool WaitingForLogin() const;
    bool Evicted() const { return m_phase == Phase::Evicted; }
    // Makes Run end soon, but only while the connection is not logged in and no request of it is
    // being answered; whether it did.
    bool Evict();

private:
    enum class Phase { Waiting, Busy, LoggedIn, Evicted };

    bool stopping() const { return m_stop || Evicted(); }
    TWireLimits preLoginLimits() const;
    bool readProxyHeader();
    bool encrypt(QSslSocket &socket, const QDeadlineTimer &deadline) const;
    void serve(TRpcChannel &channel);
    // What the client is told when the deadline of its phase has passed.
    QString missedDeadline() const;
    // The reply's frame, or a refusal of the request when the reply exceeds the frame limit.
    QByteArray encode(const TRpcMessage &reply, const TRpcMessage &request) const;
    TRpcMessage answer(const TRpcMessage &request, bool &close);
    TRpcMessage hello(const TRpcMessage &request);
    TRpcMessage ping(const TRpcMessage &request);
    TRpcMessage authenticate(const TRpcMessage &request, bool &close);
    TRpcMessage dispatch(const TRpcMessage &request);

    const qintptr m_descriptor;
    mutable QMutex m_peerMutex;
    QHostAddress m_peer;
    const TRpcAdmission m_admission;
    const TRpcSessionFactory &m_factory;
    const TRpcServerSettings &m_settings;
    const std::atomic<bool> &m_stop;
    QElapsedTimer m_age;
    const QDeadlineTimer m_handshakeDeadline;
    const QDeadlineTimer m_loginDeadline;
    std::atomic<Phase> m_phase = Phase::Waiting;
    std::unique_ptr<IRpcSession> m_session;
    bool m_greeted = false;
    bool m_authenticated = false;
    int m_failedLogins = 0;
};
