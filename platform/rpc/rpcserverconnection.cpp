#include "platform/rpc/rpcserverconnection.h"
#include "platform/rpc/rpcchannel.h"

#include <QSslSocket>

namespace {

constexpr int HandshakeTimeoutMs = 10'000;
constexpr int SendTimeoutMs = 30'000;
constexpr int StopPollMs = 100; // how soon an idle connection notices a server stop

TRpcKind AnswerKind(TRpcKind request)
{
    switch (request) {
    case TRpcKind::Hello:
        return TRpcKind::HelloAnswer;
    case TRpcKind::Authenticate:
        return TRpcKind::AuthenticateAnswer;
    case TRpcKind::Call:
        return TRpcKind::CallAnswer;
    case TRpcKind::OpenProvider:
        return TRpcKind::ProviderAnswer;
    default:
        return TRpcKind::Error;
    }
}

TRpcMessage Refusal(const TRpcMessage &request, const QString &text)
{
    TRpcMessage message;
    message.Kind = AnswerKind(request.Kind);
    message.RequestId = request.RequestId;
    message.Text = text;
    return message;
}

TParams ToParams(const QList<TRpcParam> &list)
{
    TParams params;
    for (const TRpcParam &item : list)
        params.CreateParam(item.DataType, item.Name, ptInput).SetValue(item.Value);
    return params;
}

} // namespace

TRpcServerConnection::TRpcServerConnection(qintptr descriptor, const TRpcSessionFactory &factory,
                                           const TRpcServerSettings &settings, const std::atomic<bool> &stop)
    : m_descriptor(descriptor), m_factory(factory), m_settings(settings), m_stop(stop)
{
}

void TRpcServerConnection::Run()
{
    const bool tls = !m_settings.Certificate.isNull();
    std::unique_ptr<QTcpSocket> socket =
        tls ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
    if (!socket->setSocketDescriptor(m_descriptor))
        return;
    if (tls) {
        auto &ssl = static_cast<QSslSocket &>(*socket);
        ssl.setLocalCertificate(m_settings.Certificate);
        ssl.setPrivateKey(m_settings.Key);
        ssl.startServerEncryption();
        if (!ssl.waitForEncrypted(HandshakeTimeoutMs))
            return;
    }
    TRpcChannel channel(*socket, m_settings.Limits);
    try {
        m_session = m_factory();
        m_session->connected(socket->peerAddress().toString());
        bool close = false;
        while (!close && !m_stop) {
            const std::optional<TRpcMessage> request = channel.Receive(QDeadlineTimer(StopPollMs));
            if (request)
                channel.Send(encode(answer(*request, close), *request), SendTimeoutMs);
        }
        socket->disconnectFromHost();
        if (socket->state() != QAbstractSocket::UnconnectedState)
            socket->waitForDisconnected(StopPollMs);
    } catch (const ERpcError &e) {
        // A malformed frame gets its reason before the connection closes; a lost one gets nothing.
        TRpcMessage error;
        error.Text = e.Message;
        try {
            channel.Send(wire::EncodeFrame(error, m_settings.Limits), StopPollMs);
        } catch (const ERpcError &) {
        }
    } catch (...) {
        // a session factory that fails ends only this connection
    }
    // The session's own clean-up (closing its session row, say) runs on this connection's thread, with
    // the thread's resources, not on the thread that stops the server.
    m_session.reset();
}

QByteArray TRpcServerConnection::encode(const TRpcMessage &reply, const TRpcMessage &request) const
{
    try {
        return wire::EncodeFrame(reply, m_settings.Limits);
    } catch (const ERpcError &e) {
        return wire::EncodeFrame(Refusal(request, e.Message), m_settings.Limits);
    }
}

TRpcMessage TRpcServerConnection::answer(const TRpcMessage &request, bool &close)
{
    if (request.Kind == TRpcKind::Hello)
        return hello(request);
    if (!m_greeted || AnswerKind(request.Kind) == TRpcKind::Error) {
        close = true;
        return Refusal(TRpcMessage{},
                       QStringLiteral("Mensaje remoto inesperado: se esperaba el saludo del cliente"));
    }
    if (request.Kind == TRpcKind::Authenticate)
        return authenticate(request, close);
    if (!m_authenticated)
        return Refusal(request, QStringLiteral("Sesión no autenticada"));
    return dispatch(request);
}

TRpcMessage TRpcServerConnection::hello(const TRpcMessage &request)
{
    TRpcMessage reply = Refusal(request, QString());
    try {
        m_greeted = m_session->acceptsClass(request.Name);
    } catch (const Exception &) {
        m_greeted = false;
    }
    m_authenticated = false;
    reply.Ok = m_greeted;
    if (!m_greeted)
        reply.Text = QStringLiteral("Clase de servidor no registrada: ") + request.Name;
    return reply;
}

TRpcMessage TRpcServerConnection::authenticate(const TRpcMessage &request, bool &close)
{
    TRpcMessage reply = Refusal(request, QString());
    try {
        reply.Result = m_session->authenticate(request.Name, request.Text);
        reply.Ok = true;
    } catch (const Exception &e) {
        reply.Text = e.Message;
    } catch (const std::exception &) {
        reply.Text = QStringLiteral("Error interno del servidor");
    }
    m_authenticated = reply.Ok;
    if (!reply.Ok && ++m_failedLogins >= m_settings.MaxFailedLogins)
        close = true;
    return reply;
}

TRpcMessage TRpcServerConnection::dispatch(const TRpcMessage &request)
{
    TRpcMessage reply = Refusal(request, QString());
    try {
        if (request.Kind == TRpcKind::Call) {
            reply.Args = request.Args;
            reply.Result = m_session->call(request.Name, reply.Args);
        } else {
            reply.Packet = m_session->openProvider(request.Name, ToParams(request.Params), request.Text);
        }
        reply.Ok = true;
    } catch (const Exception &e) {
        reply = Refusal(request, e.Message);
    } catch (const std::exception &) {
        reply = Refusal(request, QStringLiteral("Error interno del servidor"));
    }
    return reply;
}
