/*
 * Works out a host and port from the computer name and the settings file, connects and logs in,
 * then passes method calls and provider reads to one RPC client. Open has to come first, since
 * both forwarding methods raise while the client is disconnected. The login answer is kept from a
 * successful Open until Close.
 */
#include "framework/sdcomconnection.h"

#include "framework/session.h"
#include "platform/rpc/rpcerror.h"
#include "platform/rtl/inifile.h"

namespace {

const QString Seccion = QStringLiteral("Servidor");

struct TServerAddress
{
    QString Host;
    quint16 Port = 0;
};

// "host:port", "host" (port from the settings) or empty (this computer).
TServerAddress ParseAddress(const QString &computerName, const TIniFile &settings)
{
    TServerAddress address;
    QString host = computerName.trimmed();
    int port = -1;
    const qsizetype colon = host.lastIndexOf(u':');
    if (colon >= 0) {
        bool ok = false;
        port = host.mid(colon + 1).toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            throw Exception(QStringLiteral("Dirección del servidor de aplicaciones no válida: ") +
                            computerName);
        host.truncate(colon);
    } else {
        // Puerto is read as the default of port, so port wins when both exist; with neither, the 0
        // fails the range check.
        port = settings.ReadInteger(Seccion, QStringLiteral("port"),
                                    settings.ReadInteger(Seccion, QStringLiteral("Puerto"), 0));
        if (port <= 0 || port > 65535)
            throw Exception(
                QStringLiteral("Falta el puerto del servidor de aplicaciones: [Servidor] port en ") +
                settings.FileName());
    }
    address.Host = host.isEmpty() ? QStringLiteral("127.0.0.1") : host;
    address.Port = quint16(port);
    return address;
}

} // namespace

SDCOMConnection::SDCOMConnection(QObject *parent) : QObject(parent) {}

SDCOMConnection::~SDCOMConnection() = default;

void SDCOMConnection::Open()
{
    // A second Open does nothing, so a changed name, class or credentials take effect only after
    // Close.
    if (Connected())
        return;
    const TIniFile settings(rtl::SettingsFilePath());
    const TServerAddress address = ParseAddress(ComputerName, settings);
    TRpcTlsOptions tls;
    tls.Enabled = settings.ReadBool(Seccion, QStringLiteral("tls"), false);
    tls.CaCertificateFile = settings.ReadString(Seccion, QStringLiteral("cacertificate"), {});
    m_client.Connect(address.Host, address.Port, ClassId(), tls);
    // A refused login must not leave the client connected: Connected() would answer true and the
    // next Open would return without logging in.
    try {
        m_sessionAnswer = m_client.Authenticate(UserName.isEmpty() ? gStParUsu : UserName,
                                                Password.isEmpty() ? gStParPas : Password);
    } catch (...) {
        m_client.Disconnect();
        throw;
    }
}

void SDCOMConnection::Close()
{
    m_client.Disconnect();
    m_sessionAnswer = Variant();
}

void SDCOMConnection::SetConnected(bool connected)
{
    if (connected)
        Open();
    else
        Close();
}

void SDCOMConnection::checkConnected() const
{
    if (!Connected())
        throw Exception(QStringLiteral("No hay conexión con el servidor de aplicaciones"));
}

Variant SDCOMConnection::AppServerCall(const QString &method, QList<Variant> &args)
{
    checkConnected();
    return m_client.Call(method, args);
}

TDataPacket SDCOMConnection::GetRecords(const QString &providerName, const TParams &params,
                                        const QString &commandText)
{
    checkConnected();
    return m_client.OpenProvider(providerName, params, commandText);
}
