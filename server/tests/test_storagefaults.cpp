// A run whose writes do not fit, under a file-size limit or on a full disk: the server stays up, the
// client reads what happened, payroll keeps the earlier load and the logs say why.

#include "server/process/testing/hoursserver.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace hoursdata;

namespace {

// Enough rows that publishing them writes megabytes.
const THoursSeed Seed{.Employees = 2000, .ConceptsPerEmployee = 5, .Periods = 2, .DaysPerPeriod = 1};

// A period loaded once, then hours changed, so that a run that publishes would change payroll. The
// server is stopped and every connection closed, so that the write-ahead log goes with what it held.
TPayroll LoadOnceChangeTheHoursAndStop(THoursServer &world)
{
    const TGenericAnswer first =
        world.Client()->Procesar(rtl::CreateGUIDString(), FirstDay(), Seed.LastDay());
    EXPECT_EQ(first.Result, 0) << first.Answer[0].AsString().toStdString();
    world.Db->ExecSQL(QStringLiteral("UPDATE NM_ACUMU SET CAN_ACUM = CAN_ACUM + 1 WHERE COD_EMPR = 1"));
    const TPayroll before = ReadPayroll(*world.Db);
    EXPECT_EQ(world.Server.Stop(), 0);
    world.Db->Close();
    return before;
}

// The run that cannot write: refused with `fault`, logged, nothing published, the server still serving.
void ExpectTheRunEndsWith(THoursServer &world, const TPayroll &before, const QString &fault)
{
    const std::unique_ptr<THoursClient> client = world.Client();
    const QString guid = rtl::CreateGUIDString();
    const TGenericAnswer run = client->Procesar(guid, FirstDay(), Seed.LastDay());
    const QString summary = run.Answer[0].AsString();
    EXPECT_EQ(run.Result, 1);
    EXPECT_TRUE(summary.startsWith(fault)) << summary.toStdString();
    EXPECT_TRUE(world.Server.Running());
    EXPECT_TRUE(world.Server.ErrorOutput().contains(QStringLiteral("terminó sin publicar: ") + fault))
        << world.Server.ErrorOutput().toStdString();

    const QStringList log = world.LogTexts(client->Session);
    const bool logged = !log.isEmpty() && log.last() == summary.section(QStringLiteral(" (El log"), 0, 0);
    EXPECT_TRUE(logged || summary.contains(QStringLiteral("(El log de errores no se pudo escribir: ")))
        << "the log holds the reason or the answer says why it does not";
    // a later call is served, and the registry no longer shows the run at work
    const TGenericAnswer progress = client->Progreso(guid);
    EXPECT_EQ(progress.Result, 0) << progress.Answer[0].AsString().toStdString();
    EXPECT_TRUE(progress.Answer[1].AsString().startsWith(fault))
        << progress.Answer[1].AsString().toStdString();
    EXPECT_EQ(ReadPayroll(*world.Db), before);
}

TEST(StorageFaults, FileSizeLimitEndsTheRunWithoutEndingTheServer)
{
    THoursServer world({}, Seed);
    const TPayroll before = LoadOnceChangeTheHoursAndStop(world);
    // Small writes (logins, progress) fit; publishing does not.
    world.Server.SetChildModifier([] {
        const rlimit limit{1 << 20, 1 << 20};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    world.Server.Start();
    ExpectTheRunEndsWith(world, before,
                         QStringLiteral("La base de datos superó el tamaño de archivo permitido: "));
}

// A small file system of its own, unmounted again however the test ends.
class TSmallDisk
{
public:
    TSmallDisk()
    {
        if (geteuid() == 0 && m_dir.isValid() &&
            mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, "size=64m") == 0)
            m_mounted = true;
    }
    ~TSmallDisk()
    {
        if (m_mounted)
            umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }
    bool Mounted() const { return m_mounted; }
    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // Takes all the free space but `leftBytes`.
    void Fill(qint64 leftBytes)
    {
        struct statvfs stats = {};
        ASSERT_EQ(statvfs(QFile::encodeName(m_dir.path()).constData(), &stats), 0);
        QFile filler(Path(QStringLiteral("relleno")));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 16, 'x');
        for (qint64 free = qint64(stats.f_bavail) * qint64(stats.f_frsize); free > leftBytes + block.size();
             free -= block.size())
            ASSERT_EQ(filler.write(block), block.size());
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

TEST(StorageFaults, FullDiskEndsTheRunWithoutEndingTheServer)
{
    TSmallDisk disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small file system needs root";
    TServerDatabaseSettings settings;
    settings.Database = disk.Path(QStringLiteral("zappserver.sqlite"));
    THoursServer world(settings, Seed);
    const TPayroll before = LoadOnceChangeTheHoursAndStop(world);
    disk.Fill(512 * 1024);
    world.Server.Start();
    ExpectTheRunEndsWith(world, before, QStringLiteral("No queda espacio en disco para la base de datos: "));
    world.Server.Stop();
    world.Db->Close();
}

} // namespace
