/*
 * Small helpers for tests that run daemons: locating the program, finding a port, reading files
 * and stopping the process within bounded time.
 */
#include "platform/db/testing/testdaemon.h"

#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpServer>
#include <stdexcept>

// A variable set to an empty text counts as unset.
QString DaemonProgram(const char *variable, const QString &debianPath)
{
    const QString program = qEnvironmentVariable(variable);
    return program.isEmpty() ? debianPath : program;
}

QString MissingDaemon(const QString &program, const QString &name)
{
    return QFileInfo(program).isExecutable()
               ? QString()
               : QStringLiteral("%1 is not installed (%2; tools/install-deps.sh installs it)")
                     .arg(name, program);
}

quint16 FreeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("no free port on 127.0.0.1: " + probe.errorString().toStdString());
    // The probe socket closes on return, so another process can take the port before the caller
    // binds it.
    return probe.serverPort();
}

QByteArray ReadTestFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

// Asks politely first and kills only after the timeout, so it can block for up to twice timeoutMs.
void StopDaemon(QProcess *process, int timeoutMs)
{
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(timeoutMs))
        process->kill();
    process->waitForFinished(timeoutMs);
}
