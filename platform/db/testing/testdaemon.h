#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// What the tests need of the Debian daemons they start beside the database (PgBouncer, HAProxy).

// $`variable` when set, else the Debian place.
QString DaemonProgram(const char *variable, const QString &debianPath);
// Empty when the program is there; otherwise why it cannot run (`name` is not installed ...).
QString MissingDaemon(const QString &program, const QString &name);
// A port on 127.0.0.1 that was free a moment ago.
quint16 FreeLoopbackPort();
// The file's bytes; std::runtime_error when it cannot be read.
QByteArray ReadTestFile(const QString &path);
// SIGTERM, SIGKILL after timeoutMs; bounded.
void StopDaemon(QProcess *process, int timeoutMs);
