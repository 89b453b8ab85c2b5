#pragma once

#include "platform/rpc/rpcsession.h"
#include "platform/rpc/wire.h"

#include <QSslCertificate>
#include <QSslKey>
#include <atomic>

struct TRpcServerSettings
{
    TWireLimits Limits;
    QSslCertificate Certificate; // TLS when not null
    QSslKey Key;
    int MaxFailedLogins = 5;
};

// One client connection, served on its own thread from accept to close: the TLS handshake, then
// the protocol order Hello, Authenticate, calls. Run returns when the client leaves, breaks the
// protocol or stop becomes true (checked between messages; a running call is not interrupted).
class TRpcServerConnection
{
public:
    TRpcServerConnection(qintptr descriptor, const TRpcSessionFactory &factory,
                         const TRpcServerSettings &settings, const std::atomic<bool> &stop);

    void Run();

private:
    // The reply's frame, or a refusal of the request when the reply exceeds the frame limit.
    QByteArray encode(const TRpcMessage &reply, const TRpcMessage &request) const;
    TRpcMessage answer(const TRpcMessage &request, bool &close);
    TRpcMessage hello(const TRpcMessage &request);
    TRpcMessage authenticate(const TRpcMessage &request, bool &close);
    TRpcMessage dispatch(const TRpcMessage &request);

    const qintptr m_descriptor;
    const TRpcSessionFactory &m_factory;
    const TRpcServerSettings &m_settings;
    const std::atomic<bool> &m_stop;
    std::unique_ptr<IRpcSession> m_session;
    bool m_greeted = false;
    bool m_authenticated = false;
    int m_failedLogins = 0;
};
