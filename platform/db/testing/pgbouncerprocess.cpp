/*
 * Runs a pooler as a child process in front of a given test cluster, with its configuration, user
 * list and log in a temporary folder of its own. Start picks the port, fills in the configuration
 * template, launches the program and probes the port over TCP until a connection succeeds. The
 * port is 0 until then, so Params is of use only after Start. Stop also serves the failure path of
 * Start and the destructor.
 */
#include "platform/db/testing/pgbouncerprocess.h"

#include "platform/db/testing/testdaemon.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QTcpSocket>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr int StartTimeoutMs = 20'000;

// Under root the file is handed to the server user, because the daemon that reads it runs as that
// user.
void WriteFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    file.close();
    if (geteuid() == 0)
        GiveToServerUser(path);
}

// An embedded quote is doubled, so a"b becomes "a""b".
QByteArray Quoted(const QString &text)
{
    return '"' + text.toUtf8().replace('"', "\"\"") + '"';
}

} // namespace

TPgBouncerProcess::TPgBouncerProcess(const PgConnectionParams &cluster, int poolSize)
    : m_cluster(cluster), m_poolSize(poolSize)
{
}

TPgBouncerProcess::~TPgBouncerProcess()
{
    Stop();
}

QString TPgBouncerProcess::Program()
{
    return DaemonProgram("ZM_PGBOUNCER", QStringLiteral("/usr/sbin/pgbouncer"));
}

QString TPgBouncerProcess::Missing()
{
    return MissingDaemon(Program(), QStringLiteral("PgBouncer"));
}

QString TPgBouncerProcess::writeConfig() const
{
    const QString authFile = m_dir.filePath(QStringLiteral("userlist.txt"));
    WriteFile(authFile, Quoted(m_cluster.UserName) + ' ' + Quoted(m_cluster.Password) + '\n');
    QByteArray config = ReadTestFile(QStringLiteral(ZM_SOURCE_DIR "/packaging/pgbouncer.ini.in"));
    config.replace("@PGHOST@", m_cluster.Host.toUtf8())
        .replace("@PGPORT@", QByteArray::number(m_cluster.Port))
        .replace("@LISTEN_PORT@", QByteArray::number(m_port))
        .replace("@AUTH_FILE@", authFile.toUtf8())
        .replace("@AUTH_USER@", m_cluster.UserName.toUtf8())
        .replace("@POOL_SIZE@", QByteArray::number(m_poolSize))
        .replace("@LOG_FILE@", m_dir.filePath(QStringLiteral("pgbouncer.log")).toUtf8());
    const QString path = m_dir.filePath(QStringLiteral("pgbouncer.ini"));
    WriteFile(path, config);
    return path;
}

void TPgBouncerProcess::Start()
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder for PgBouncer");
    if (geteuid() == 0)
        GiveToServerUser(m_dir.path());
    // Must come before writeConfig, which puts m_port into the configuration.
    m_port = FreeLoopbackPort();
    QStringList arguments = AsServerUser(Program(), {writeConfig()});
    const QString program = arguments.takeFirst();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(program, arguments);
    m_process->waitForStarted(StartTimeoutMs);
    // The clock starts only after waitForStarted, so launching and probing each get up to 20
    // seconds. A program that could not be launched is in state NotRunning and skips the loop.
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired() && m_process->state() != QProcess::NotRunning) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, m_port);
        if (probe.waitForConnected(500))
            return;
        m_process->waitForFinished(100); // also notices that it ended
    }
    const std::string output = QString::fromUtf8(m_process->readAll()).toStdString() +
                               ReadTestFile(m_dir.filePath(QStringLiteral("pgbouncer.log"))).toStdString();
    Stop();
    throw std::runtime_error("PgBouncer did not come up: " + output);
}

void TPgBouncerProcess::Stop()
{
    // StopDaemon accepts null and an ended process, so this may be called before Start or
    // repeatedly.
    StopDaemon(m_process.get(), StartTimeoutMs);
}

PgConnectionParams TPgBouncerProcess::Params() const
{
    PgConnectionParams params = m_cluster;
    params.Port = m_port;
    return params;
}
