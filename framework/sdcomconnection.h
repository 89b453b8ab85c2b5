#pragma once

#include "platform/data/appserverprovider.h"
#include "platform/rpc/appserver.h"
#include "platform/rpc/rpcclient.h"

#include <QObject>
#include <QString>

// The connection to the application server. Open connects to ComputerName ("host" or "host:port";
// empty means this computer), sends the class identifier (SServerGUID when set, the .NET route,
// else ServerGUID) and authenticates with UserName and Password (the host's gStParUsu/gStParPas when
// left empty) before anything else, so every later call runs in an authenticated session. The port
// comes from the settings file, [Servidor] port (or Puerto), unless the name carries one.
// Failures raise Exception with a readable text. Use it from one thread at a time; with UserName or
// Password empty, Open reads the session globals, which only the user-interface thread may do.
class SDCOMConnection : public QObject, public IAppServer, public IAppServerProvider
{
    Q_OBJECT
public:
    explicit SDCOMConnection(QObject *parent = nullptr);
    ~SDCOMConnection() override;

    QString ComputerName;
    QString ServerGUID; // class identifier of the DCOM route
    QString ServerName; // programmatic identifier, informative
    QString PublicKeyToken;
    QString UserName;
    QString Password;

    // The package's own server identity (the .NET route); empty on the DCOM route.
    void SetServerGUID(const QString &guid) { m_sServerGUID = guid; }
    void SetServerName(const QString &name) { m_sServerName = name; }
    QString SServerGUID() const { return m_sServerGUID; }
    QString SServerName() const { return m_sServerName; }
    // The class identifier Open sends.
    QString ClassId() const { return m_sServerGUID.isEmpty() ? ServerGUID : m_sServerGUID; }

    void Open();
    void Close();
    bool Connected() const { return m_client.Connected(); }
    void SetConnected(bool connected);

    // The server's answer to the login: [user code, user type, companies ([code, name] each), current
    // company, client address, session number]. Empty while closed.
    const Variant &SessionAnswer() const { return m_sessionAnswer; }

    // The application server's late-bound methods; the name is matched without regard to case, by-ref
    // args come back as the server left them. Raises when not connected.
    Variant AppServerCall(const QString &method, QList<Variant> &args);
    IAppServer &AppServer() { return *this; }
    Variant Call(const QString &name, QList<Variant> &args) override { return AppServerCall(name, args); }

    TDataPacket GetRecords(const QString &providerName, const TParams &params,
                           const QString &commandText) override;

private:
    void checkConnected() const;

    QString m_sServerGUID;
    QString m_sServerName;
    TRpcClient m_client;
    Variant m_sessionAnswer;
};
