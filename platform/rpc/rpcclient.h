#pragma once

#include "platform/data/datapacket.h"
#include "platform/data/params.h"
#include "platform/rpc/rpcchannel.h"

#include <QList>
#include <QString>
#include <memory>

struct TRpcTlsOptions
{
    bool Enabled = false;
    // PEM certificates trusted besides the system's (a self-signed server certificate).
    QString CaCertificateFile;
};

// The client end of one connection to the application server. Blocking: every request waits for its
// answer up to a timeout. Use it from one thread at a time; the socket is created by Connect in the
// calling thread. Failures raise ERpcError with the server's text; a lost connection or a timeout
// raise "Conexión con el servidor perdida" / "Tiempo de espera agotado ..." and close the connection.
class TRpcClient
{
public:
    TRpcClient();
    ~TRpcClient();

    // Connects and sends the class identifier; ERpcError when the server refuses it.
    void Connect(const QString &host, quint16 port, const QString &classId, const TRpcTlsOptions &tls = {});
    void Disconnect();
    bool Connected() const;

    // The session's answer; ERpcError with the server's text when the login is refused.
    Variant Authenticate(const QString &user, const QString &password);
    // args are passed by reference: they come back as the server left them.
    Variant Call(const QString &name, QList<Variant> &args);
    TDataPacket OpenProvider(const QString &name, const TParams &params, const QString &commandText);

    int ConnectTimeoutMs = 10'000;
    int CallTimeoutMs = 60 * 60'000; // a process run on the server may take many minutes
    TWireLimits Limits;

private:
    TRpcMessage request(TRpcMessage message, int timeoutMs);

    std::unique_ptr<QTcpSocket> m_socket;
    std::unique_ptr<TRpcChannel> m_channel;
    uint32_t m_lastRequestId = 0;
};
