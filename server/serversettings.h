#pragma once

#include "platform/rpc/rpcserver.h"
#include "platform/rtl/exception.h"
#include "server/loginthrottle.h"
#include "server/servercontext.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

// A command line or settings file that zappserver cannot run with: exit status 2.
ZM_DECLARE_EXCEPTION(ESettingsError, Exception)

// What zappserver runs with: the command line, over an INI settings file given with --settings.
//
// [BaseDatos] driver (SQLite|PG), server, port, database, user, password
// [Servidor]  address, port, certificate, key (PEM files; TLS when both are given), maxrows,
//             progressms, leasems; the connections' limits handshakems, loginms, idlems, maxconnections,
//             maxprelogin; the database pool's dbconnections, dbwaitms; the login throttle's logindelayms,
//             lockuser, lockaddress, lockminutes; balancers, the addresses of the load balancers that send a
//             PROXY header
// `--check HOST:PORT` alone asks a running server whether it serves, as a load balancer's health check.
struct TServerSettings
{
    TServerDatabaseSettings Database;
    QHostAddress Address = QHostAddress(QHostAddress::LocalHost);
    quint16 Port = 0;
    QString CertificateFile;
    QString KeyFile;
    TServerLimits Limits;
    TRpcConnectionLimits Connections;
    TLoginThrottleSettings Logins;
    QList<QHostAddress> Balancers;
    QString CheckHost; // --check: the server to ask
    quint16 CheckPort = 0;
    // How long a server whose heartbeat stopped is taken for alive by servers on other hosts.
    int LeaseMs = 15'000;
    bool Help = false;
    bool Version = false;

    bool Tls() const { return !CertificateFile.isEmpty() && !KeyFile.isEmpty(); }

    // Raises ESettingsError with a readable text for an unknown option, a bad or missing value, and
    // a listening address off this machine unless TLS is configured.
    static TServerSettings FromArguments(const QStringList &arguments);
    static QString Usage();
};
