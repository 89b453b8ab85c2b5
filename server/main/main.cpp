// zappserver: the application server of the module (see --help).

#include "platform/rpc/rpcserver.h"
#include "server/appsession.h"
#include "server/main/healthcheck.h"
#include "server/main/startfailure.h"
#include "server/serverheartbeat.h"
#include "server/serversettings.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace {

constexpr int ExitCannotRun = 1;
constexpr int ExitBadCommandLine = 2;
constexpr int CheckTimeoutMs = 5'000;

int g_stopPipe[2] = {-1, -1};

// Only write(2) is safe in a signal handler; the main thread waits on the other end.
void OnStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_stopPipe[1], &byte, 1);
}

void WaitForStopSignal()
{
    if (pipe(g_stopPipe) != 0)
        throw Exception(QStringLiteral("No se pudo preparar la espera de señales"));
    struct sigaction action = {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
    // A write past RLIMIT_FSIZE then fails with EFBIG, which the database reports, instead of killing us.
    signal(SIGXFSZ, SIG_IGN);
}

void PrepareDatabase(TServerDatabase &database)
{
    try {
        database.Prepare();
    } catch (const EDbEngineError &error) {
        QString detail = error.Message;
        detail = detail.mid(detail.indexOf(QStringLiteral(": ")) + 2); // the driver's own text
        throw Exception(DatabaseFailure(database.Settings(), detail));
    }
}

// Blocks from this size up get mappings of their own, which go back to the system when freed. Fixed,
// since glibc would otherwise raise it after the first large block is freed and keep later ones.
constexpr int MmapThresholdBytes = 128 * 1024;

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    TServerSettings settings;
    try {
        settings = TServerSettings::FromArguments(app.arguments());
    } catch (const ESettingsError &e) {
        std::fprintf(stderr, "zappserver: %s\nzappserver --help muestra el uso.\n", e.what());
        return ExitBadCommandLine;
    }
    if (settings.Help) {
        std::fputs(qUtf8Printable(TServerSettings::Usage()), stdout);
        return 0;
    }
    if (settings.Version) {
        std::printf("zappserver %s\n", ZM_VERSION);
        return 0;
    }
    if (!settings.CheckHost.isEmpty()) {
        const QString trouble = CheckServer(settings.CheckHost, settings.CheckPort, CheckTimeoutMs);
        if (trouble.isEmpty())
            std::printf("zappserver en %s:%u atiende\n", qPrintable(settings.CheckHost),
                        unsigned(settings.CheckPort));
        else
            std::fprintf(stderr, "zappserver en %s:%u no atiende: %s\n", qPrintable(settings.CheckHost),
                         unsigned(settings.CheckPort), qUtf8Printable(trouble));
        return trouble.isEmpty() ? 0 : ExitCannotRun;
    }
    try {
        WaitForStopSignal();
        mallopt(M_MMAP_THRESHOLD, MmapThresholdBytes);
        TServerDatabase database(settings.Database);
        PrepareDatabase(database);
        // Before serving: what a dead predecessor left open is closed first.
        const TServerHeartbeat heartbeat(database, settings.LeaseMs);

        TRpcServerOptions options;
        options.Address = settings.Address;
        options.Port = settings.Port;
        options.CertificateFile = settings.CertificateFile;
        options.KeyFile = settings.KeyFile;
        options.Connections = settings.Connections;
        options.Balancers = settings.Balancers;
        // What a connection or a long call held, freed on whichever thread's heap, goes back to the
        // system (malloc keeps it otherwise, and a clerk's connection may stay open all day).
        options.ConnectionEnded = [] { malloc_trim(0); };
        options.LongCallEnded = options.ConnectionEnded;
        const TServerLimits limits = settings.Limits;
        TLoginThrottle throttle(settings.Logins);
        TRpcServer server(
            [&database, limits, &throttle] {
                return std::make_unique<TAppServerSession>(database, limits, throttle);
            },
            options);
        server.Listen();
        std::printf("listening on %s:%u\n", qPrintable(settings.Address.toString()), unsigned(server.Port()));
        std::fflush(stdout);

        char byte = 0;
        while (read(g_stopPipe[0], &byte, 1) < 0 && errno == EINTR) {
        }
        std::fprintf(stderr, "zappserver: deteniéndose\n");
        server.Close(); // waits for the calls still running
        return 0;
    } catch (const Exception &e) {
        std::fprintf(stderr, "zappserver: %s\n", e.what());
        return ExitCannotRun;
    }
}
