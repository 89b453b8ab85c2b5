#pragma once

// zmenu as a user runs it: the real binary, started and waited for with a bound.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>

struct TSalida
{
    int Codigo = -1;
    QString Salida, Errores;
};

inline TSalida CorrerZmenu(const QStringList &argumentos, const QByteArray &entrada = {},
                           QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment())
{
    QProcess zmenu;
    zmenu.setProcessEnvironment(entorno);
    zmenu.start(QStringLiteral(ZMENU_PATH), argumentos);
    if (!zmenu.waitForStarted(10'000))
        return {};
    zmenu.write(entrada);
    zmenu.closeWriteChannel();
    if (!zmenu.waitForFinished(60'000)) {
        zmenu.kill();
        zmenu.waitForFinished();
        return {};
    }
    return {zmenu.exitStatus() == QProcess::NormalExit ? zmenu.exitCode() : -1,
            QString::fromUtf8(zmenu.readAllStandardOutput()),
            QString::fromUtf8(zmenu.readAllStandardError())};
}

// A loopback port on which nobody listens (taken and given back at once).
inline quint16 PuertoLibre()
{
    QTcpServer servidor;
    servidor.listen(QHostAddress::LocalHost);
    return servidor.serverPort();
}
