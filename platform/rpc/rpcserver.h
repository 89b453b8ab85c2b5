#pragma once

#include "platform/rpc/rpcserverconnection.h"
#include "platform/rpc/rpcsession.h"

#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <list>

struct TRpcServerOptions
{
    QHostAddress Address = QHostAddress(QHostAddress::LocalHost);
    quint16 Port = 0;        // 0: any free port, see Port()
    QString CertificateFile; // PEM; TLS when both files are given
    QString KeyFile;
    TWireLimits Limits; // of a logged-in connection's frames
    TRpcConnectionLimits Connections;
    // Load balancers whose connections start with a PROXY header (see TRpcServerConnection): the limits
    // per address apply to the clients they name.
    QList<QHostAddress> Balancers;
    // Runs on a connection's thread once the connection has gone and freed what it held, e.g. to hand
    // the freed memory back to the system.
    std::function<void()> ConnectionEnded;
    // Runs on a connection's thread after a call that took a second or more (a run, a long list), once
    // its answer is sent: what such a call held is freed by then, while the connection may stay for hours.
    std::function<void()> LongCallEnded;
};

// Listens on Options.Address (127.0.0.1 unless set) and serves every connection on a thread of its own, so a
// call that runs for minutes holds up only its own client. The listener has its own thread too: the owner
// needs no event loop.
//
// No client can hold the server: a newcomer beyond the connections allowed to its address before the
// login takes the place of the oldest of them that has waited a second or more with no request being
// answered; beyond all the connections allowed, it takes the place of the oldest connection waiting
// for its login with no request being answered, and when there is none it is refused. A balancer's
// connection meets the total cap when it arrives and its client's address cap once its header is read.
class TRpcServer
{
public:
    TRpcServer(TRpcSessionFactory factory, TRpcServerOptions options = {});
    ~TRpcServer();

    // ERpcError when the port is taken or the certificate or key cannot be read.
    void Listen();
    quint16 Port() const { return m_port; }
    // Stops accepting and ends every connection; waits for calls still running.
    void Close();

private:
    struct Connection
    {
        std::unique_ptr<TRpcServerConnection> Handler;
        std::unique_ptr<QThread> Thread;
    };

    void loadCertificate();
    void accept(qintptr descriptor);
    bool fromBalancer(const QHostAddress &peer) const;
    // Whether a newcomer from peer (null: from a balancer) may be served, after evicting whom it replaces.
    bool makeRoom(const QHostAddress &peer);
    // Makes room among the connections waiting for their login from the address, where one more from it
    // has come; peerArrived: the newcomer is counted among them already.
    void makeRoomFrom(const QHostAddress &peer, bool peerArrived);
    // Evicts the oldest connection, at least minAgeMs old, waiting for its login with no request being
    // answered, from peer only unless it is null; whether there was one.
    bool evictOldestWaiting(const QHostAddress *peer, qint64 minAgeMs);

    const TRpcSessionFactory m_factory;
    const TRpcServerOptions m_options;
    TRpcServerSettings m_settings;
    std::atomic<bool> m_stop = false;
    std::unique_ptr<QThread> m_listener;
    quint16 m_port = 0;
    // Changed only by the listener thread and by Close after it; read by the connections from balancers.
    QMutex m_mutex;
    std::list<Connection> m_connections;
};
