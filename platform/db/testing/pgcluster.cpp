/*
 * Builds a private PostgreSQL cluster in a temporary folder and controls its server through the
 * command line tools. The constructor prepares folders and password, runs initdb, starts the
 * server on a free port and then creates the database over TCP. The tools go through runTool,
 * which turns a failure or timeout into an exception carrying text about the cause. The test
 * environment at the end holds one such cluster in static members and records why there is none,
 * for the test macro to read.
 */
#include "pgcluster.h"

#include "platform/db/testing/testdaemon.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <pwd.h>
#include <stdexcept>
#include <unistd.h>

namespace {

constexpr int ToolTimeoutMs = 120'000;
// Below ToolTimeoutMs, so that pg_ctl gives up by itself after 60 seconds and can report why,
// before runTool would kill it at 120.
constexpr int ServerWaitSeconds = 60;
constexpr int StartAttempts = 5; // a free port can be taken by someone else before the server binds it
const QString ServerUser = QStringLiteral("postgres");

bool runningAsRoot()
{
    return geteuid() == 0;
}

// Joins four 64-bit random numbers as hex. Each is padded to 16 digits, so 0xab gives
// 00000000000000ab and the result always has 64 characters, none of which needs quoting.
QString randomSecret()
{
    QString text;
    for (int i = 0; i < 4; ++i)
        text += QString::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, u'0');
    return text;
}

// Gives an empty text for an unreadable file instead of raising, since it is used while reporting
// a failed start, when the log may not exist yet.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Creates the file if it is absent, which is how the constructor writes the password file.
void appendText(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::Append) || file.write(text.toUtf8()) < 0)
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace

// Hands a path to the server user so that the server, run as that user, can write there.
void GiveToServerUser(const QString &path)
{
    const passwd *pw = getpwnam(ServerUser.toLocal8Bit().constData());
    if (!pw)
        throw std::runtime_error("running as root but there is no 'postgres' user to run the server");
    // Changes this one path and not what lies below it, so folders and files created later as root
    // need their own call.
    if (chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) != 0)
        throw std::runtime_error("cannot hand " + path.toStdString() + " to the postgres user");
}

// The first element is always the executable to launch; callers take it off and pass the rest as
// arguments. As root, initdb with -D x becomes runuser -u postgres -- initdb -D x, where the
// double dash keeps runuser from reading -D as its own option.
QStringList AsServerUser(const QString &program, const QStringList &arguments)
{
    if (!runningAsRoot())
        return QStringList{program} + arguments;
    return QStringList{QStringLiteral("runuser"), QStringLiteral("-u"), ServerUser, QStringLiteral("--"),
                       program} +
           arguments;
}

QString PgTestCluster::BinDir()
{
    const QString configured = qEnvironmentVariable("ZM_PG_BIN");
    return configured.isEmpty() ? QStringLiteral("/usr/lib/postgresql/15/bin") : configured;
}

QString PgTestCluster::MissingBinaries()
{
    for (const char *tool : {"initdb", "pg_ctl", "postgres", "createdb"}) {
        const QFileInfo info(BinDir() + u'/' + QLatin1String(tool));
        if (!info.isExecutable())
            return QStringLiteral("PostgreSQL binaries not found: %1 is missing (install postgresql-15 "
                                  "or set ZM_PG_BIN)")
                .arg(info.filePath());
    }
    return {};
}

PgTestCluster::PgTestCluster(const QString &database)
{
    if (!m_dir.isValid())
        throw std::runtime_error("cannot create a temporary folder for the cluster");
    if (runningAsRoot())
        GiveToServerUser(m_dir.path());
    // Created by this process, so under root it belongs to root until handed over, and the server
    // could not place its socket there.
    QDir(m_dir.path()).mkdir(QStringLiteral("socket"));
    if (runningAsRoot())
        GiveToServerUser(m_dir.filePath(QStringLiteral("socket")));

    m_params.Host = QStringLiteral("127.0.0.1");
    m_params.Database = database;
    m_params.UserName = QStringLiteral("zm_test");
    m_params.Password = randomSecret();

    const QString passwordFile = m_dir.filePath(QStringLiteral("pwfile"));
    appendText(passwordFile, m_params.Password + u'\n');
    if (runningAsRoot())
        GiveToServerUser(passwordFile);
    // Connections over the socket need no password, while those over TCP use SCRAM with the
    // generated one. The data folder is created by the server user itself and therefore needs no
    // hand-over.
    runTool(QStringLiteral("initdb"),
            {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-U"),
             m_params.UserName, QStringLiteral("--pwfile=") + passwordFile,
             QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
             QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
             QStringLiteral("--no-sync")},
            true);
    QFile::remove(passwordFile);

    // Has to precede createdb, which needs a running server and the port that startServer stores
    // in m_params.
    startServer();
    runTool(QStringLiteral("createdb"),
            {QStringLiteral("-h"), m_params.Host, QStringLiteral("-p"), QString::number(m_params.Port),
             QStringLiteral("-U"), m_params.UserName, database},
            false);
}

PgTestCluster::~PgTestCluster()
{
    try {
        // runTool can raise, and an exception leaving a destructor would end the test program.
        // m_dir is destroyed after this body, so the server is stopped before its files are
        // removed.
        stopServer();
    } catch (const std::exception &) {
        // The folder goes anyway; a server that would not stop loses its files under it.
    }
}

void PgTestCluster::runTool(const QString &tool, const QStringList &arguments, bool asServerUser) const
{
    const QString path = BinDir() + u'/' + tool;
    QStringList args = asServerUser ? AsServerUser(path, arguments) : QStringList{path} + arguments;
    const QString program = args.takeFirst();
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lets createdb log in over TCP without a prompt or a password on the command line.
    env.insert(QStringLiteral("PGPASSWORD"), m_params.Password);
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    process.setProcessEnvironment(env);
    // The server user can enter this folder, which is not certain for the directory the tests were
    // started from.
    process.setWorkingDirectory(m_dir.path());
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    // False also when the program could not be launched at all; kill then does nothing.
    if (!process.waitForFinished(ToolTimeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        throw std::runtime_error(tool.toStdString() +
                                 " did not finish: " + process.errorString().toStdString());
    }
    // After a crash the exit code means nothing, so the exit status is checked as well.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(tool.toStdString() + " failed: " + process.readAll().toStdString());
}

// Tries up to five ports, since the one found is free only at the moment of asking. The port that
// worked stays in m_params and as the last entry in postgresql.conf, so a later runServer reuses
// it.
void PgTestCluster::startServer()
{
    const QString config = m_dir.filePath(QStringLiteral("data/postgresql.conf"));
    const QString log = m_dir.filePath(QStringLiteral("server.log"));
    std::string lastError;
    for (int attempt = 0; attempt < StartAttempts; ++attempt) {
        m_params.Port = FreeLoopbackPort();
        // Later lines win, so a retry only appends its new port.
        appendText(config, QStringLiteral("\nlisten_addresses = '127.0.0.1'\nport = %1\n"
                                          "unix_socket_directories = '%2'\nfsync = off\n"
                                          "synchronous_commit = off\nfull_page_writes = off\n")
                               .arg(m_params.Port)
                               .arg(m_dir.filePath(QStringLiteral("socket"))));
        try {
            runServer();
            return;
        } catch (const std::runtime_error &error) {
            lastError = error.what() + std::string("\n") + readText(log).toStdString();
            // A server that was merely too slow may still hold the data folder, which would block
            // the next attempt. If this stop raises, the remaining attempts are dropped.
            stopServer();
        }
    }
    throw std::runtime_error("PostgreSQL test cluster did not start: " + lastError);
}

// Returns once pg_ctl sees the server ready. The server's own output goes to server.log, which
// startServer adds to its error.
void PgTestCluster::runServer()
{
    runTool(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-l"),
             m_dir.filePath(QStringLiteral("server.log")), QStringLiteral("-w"), QStringLiteral("-t"),
             QString::number(ServerWaitSeconds), QStringLiteral("start")},
            true);
}

void PgTestCluster::stopServer(const QString &mode)
{
    // Without this file no server is running, so stopping twice, or after StopImmediately, does
    // nothing instead of failing in pg_ctl.
    if (!QFile::exists(m_dir.filePath(QStringLiteral("data/postmaster.pid"))))
        return;
    runTool(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), m_dir.filePath(QStringLiteral("data")), QStringLiteral("-m"), mode,
             QStringLiteral("-w"), QStringLiteral("-t"), QString::number(ServerWaitSeconds),
             QStringLiteral("stop")},
            true);
}

// Raises nothing for a cluster that fails to start: the reason is kept, and s_binariesMissing
// tells a possible skip from a certain failure.
void PgTestEnvironment::SetUp()
{
    s_problem = PgTestCluster::MissingBinaries();
    s_binariesMissing = !s_problem.isEmpty();
    if (s_binariesMissing)
        return;
    try {
        s_cluster = std::make_unique<PgTestCluster>();
    } catch (const std::exception &error) {
        s_problem = QString::fromStdString(error.what());
    }
}

void PgTestEnvironment::TearDown()
{
    // Stops the server here rather than during the destruction of static objects at exit.
    s_cluster.reset();
}
