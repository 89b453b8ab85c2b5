/*
 * Exercises the numbered and random forms of GenerarSecuenciaArchivo and the ArchivoenUso probe
 * against real files in a temporary folder. The fixture creates files and holds some of them
 * through ArchivoRetenido, so a test decides which names are free, reusable or in use before it
 * asks for one. Holders stay in m_retenidos until NuevaCarpeta or the end of the test, and
 * destroying them releases their locks. The locks are Linux ones, and one kind needs a forked
 * child.
 */
#include "library/ugnlibre.h"
#include "platform/rtl/exception.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <vector>

// GoogleTest finds this by argument-dependent lookup on QString, so it has to stay outside the
// anonymous namespace below; inside it, failures would not print the text.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << text.toStdString();
}

namespace {

// OFD and flock locks belong to the open file, so a second open in the same process already
// conflicts with them. A classic record lock belongs to the process and would not stop its own
// owner, which is why OtroProceso forks.
enum class Retencion { AbiertoSinBloqueo, BloqueoOfd, BloqueoFlock, OtroProceso };

// Holds a file open the way another user of it would, until destroyed.
class ArchivoRetenido
{
public:
    // The checks here are EXPECT_ because ASSERT_ returns from the function, which GoogleTest does
    // not allow in a constructor; the fork branch can use ASSERT_ in its own void method.
    ArchivoRetenido(const QString &archivo, Retencion modo)
    {
        const QByteArray ruta = QFile::encodeName(archivo);
        if (modo == Retencion::OtroProceso) {
            RetenerDesdeOtroProceso(ruta);
            return;
        }
        // A write lock through fcntl needs a descriptor open for writing, hence O_RDWR.
        m_fd = ::open(ruta.constData(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(m_fd, 0) << ruta.constData();
        if (modo == Retencion::BloqueoOfd) {
            // The empty braces zero the rest: l_start and l_len of 0 cover the whole file, and an
            // OFD lock requires l_pid to be 0.
            struct flock bloqueo
            {
            };
            bloqueo.l_type = F_WRLCK;
            bloqueo.l_whence = SEEK_SET;
            EXPECT_EQ(::fcntl(m_fd, F_OFD_SETLK, &bloqueo), 0);
        } else if (modo == Retencion::BloqueoFlock) {
            // LOCK_NB makes a conflict fail the check instead of hanging the test.
            EXPECT_EQ(::flock(m_fd, LOCK_EX | LOCK_NB), 0);
        }
    }
    ~ArchivoRetenido()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        // The value is -1 when no child was asked for or fork failed, and waitpid on -1 would wait
        // for some other child.
        if (m_hijo > 0) {
            ::close(m_fin); // the child exits when the pipe closes
            ::waitpid(m_hijo, nullptr, 0);
        }
    }
    // A copy would close the same descriptors and wait for the same child twice.
    ArchivoRetenido(const ArchivoRetenido &) = delete;
    ArchivoRetenido &operator=(const ArchivoRetenido &) = delete;

private:
    // A child takes a classic record lock, reports, and waits (at most a minute) for the pipe to close.
    void RetenerDesdeOtroProceso(const QByteArray &ruta)
    {
        // Two pipes: listo carries the child's report to the parent, and fin tells the child to
        // end when the parent closes it.
        int listo[2], fin[2];
        ASSERT_EQ(::pipe(listo), 0);
        ASSERT_EQ(::pipe(fin), 0);
        m_hijo = ::fork();
        ASSERT_GE(m_hijo, 0);
        if (m_hijo == 0) {
            ::alarm(60);
            ::close(fin[1]);
            // The child opens and locks the file itself, since record locks are not inherited
            // through fork.
            const int fd = ::open(ruta.constData(), O_RDWR);
            struct flock bloqueo
            {
            };
            bloqueo.l_type = F_WRLCK;
            bloqueo.l_whence = SEEK_SET;
            // F_SETLK does not wait, so a refused lock is reported as 'E' at once.
            const char estado = fd >= 0 && ::fcntl(fd, F_SETLK, &bloqueo) == 0 ? 'L' : 'E';
            (void)!::write(listo[1], &estado, 1);
            // Nothing is ever written to fin; the read returns at end of file, which needs the
            // child's own copy of the write end closed first. _exit then skips the exit handlers
            // copied from the test process.
            char nada;
            (void)!::read(fin[0], &nada, 1);
            ::_exit(0);
        }
        ::close(listo[1]);
        ::close(fin[0]);
        m_fin = fin[1];
        char estado = 0;
        // Blocks until the child has reported, so the lock is in place when the constructor
        // returns. With the parent's write end closed, a child that dies early gives 0 bytes
        // instead of a hang.
        EXPECT_EQ(::read(listo[0], &estado, 1), 1);
        ::close(listo[0]);
        EXPECT_EQ(estado, 'L');
    }

    int m_fd = -1;
    pid_t m_hijo = -1;
    int m_fin = -1;
};

// Members are destroyed in reverse order, so the holders let go of their files before m_dir
// deletes the folder.
class ArchivosTest : public ::testing::Test
{
protected:
    QString Ruta(const QString &nombre) const { return m_carpeta + u'/' + nombre; }
    // Starts over in a fresh, empty sub-folder.
    void NuevaCarpeta(const QString &nombre)
    {
        // Drops the previous case's locks and descriptors before moving on.
        m_retenidos.clear();
        m_carpeta = m_dir.filePath(nombre);
        ASSERT_TRUE(QDir().mkdir(m_carpeta));
    }
    void Crear(const QString &nombre) const
    {
        QFile archivo(Ruta(nombre));
        ASSERT_TRUE(archivo.open(QIODevice::WriteOnly)) << nombre.toStdString();
    }
    void Retener(const QString &nombre, Retencion modo)
    {
        m_retenidos.push_back(std::make_unique<ArchivoRetenido>(Ruta(nombre), modo));
    }

    QTemporaryDir m_dir;
    // Initialised from m_dir, so it must be declared after it.
    QString m_carpeta = m_dir.path();
    std::vector<std::unique_ptr<ArchivoRetenido>> m_retenidos;
    const TDtmGnLibre m_libre;
};

// Each row gets its own folder, so files of one case cannot take numbers in the next. Gaps are
// filled: with 001 and 003 present and no reuse, the answer is 002. With reuse, an existing file
// is taken unless locked: 001 locked and 002 free gives 002. A name without a dot loses its base,
// so informe gives _001.
TEST_F(ArchivosTest, NumberedNameTakesTheFirstFreeOrReusableNumber)
{
    struct Caso
    {
        const char *deseado;
        QStringList existentes;
        QStringList bloqueados;
        bool reusar;
        const char *esperado;
    };
    const Caso casos[] = {
        {"log.txt", {}, {}, true, "log_001.txt"},
        {"log.txt", {"log.txt"}, {}, true, "log_001.txt"},
        {"log.txt", {"log_001.txt", "log_002.txt"}, {}, true, "log_001.txt"},
        {"log.txt", {"log_001.txt", "log_002.txt"}, {}, false, "log_003.txt"},
        {"log.txt", {"log_001.txt"}, {"log_001.txt"}, true, "log_002.txt"},
        {"log.txt", {"log_001.txt"}, {"log_001.txt"}, false, "log_002.txt"},
        {"log.txt", {"log_001.txt", "log_003.txt"}, {}, false, "log_002.txt"},
        {"log.2024.txt", {}, {}, false, "log.2024_001.txt"},
        {"x.log.log", {}, {}, false, "x_001.log"},
        {"informe", {}, {}, true, "_001"},
        {"log_001.txt", {}, {}, false, "log_001_001.txt"},
        {"log.txt", {"log_001.txt", "log_002.txt"}, {"log_001.txt"}, true, "log_002.txt"},
        {"log.txt", {"log_001.txt", "log_002.txt"}, {"log_001.txt"}, false, "log_003.txt"},
        // the extension is the last dot and what follows; the base name ends where its text first occurs
        {"log.", {}, {}, false, "log_001."},
        {".txt", {}, {}, false, "_001.txt"},
        {"a.txtb.txt", {}, {}, false, "a_001.txt"},
        {"LOG.txt.TXT", {}, {}, false, "LOG.txt_001.TXT"},
        {"sub.d/informe", {}, {}, false, "sub.d/_001"},
        {"sub.d/log.txt", {}, {}, false, "sub.d/log_001.txt"},
    };
    for (const Caso &caso : casos) {
        // The pointer difference is the row's index, which names the folder.
        NuevaCarpeta(QStringLiteral("caso%1").arg(&caso - casos));
        for (const QString &nombre : caso.existentes)
            Crear(nombre);
        for (const QString &nombre : caso.bloqueados)
            Retener(nombre, Retencion::BloqueoOfd);
        EXPECT_EQ(m_libre.GenerarSecuenciaArchivo(Ruta(caso.deseado), caso.reusar), Ruta(caso.esperado))
            << caso.deseado << " " << caso.existentes.join(u',').toStdString() << " reusar=" << caso.reusar;
    }
}

TEST_F(ArchivosTest, NumberedNameGrowsToFourDigitsAfter999)
{
    for (int contador = 1; contador <= 999; ++contador)
        Crear(QString::asprintf("log_%.3d.txt", contador));
    // Reuse is off, so all 999 files are passed over; with it on, log_001.txt would be the answer.
    EXPECT_EQ(m_libre.GenerarSecuenciaArchivo(Ruta("log.txt"), false), Ruta("log_1000.txt"));
}

// Reuse is on, so an unlocked file of that name would have been taken; a directory must not be.
TEST_F(ArchivosTest, NumberedNameSkipsADirectoryOfTheSameName)
{
    ASSERT_TRUE(QDir(m_carpeta).mkdir("log_001.txt"));
    EXPECT_EQ(m_libre.GenerarSecuenciaArchivo(Ruta("log.txt"), true), Ruta("log_002.txt"));
}

TEST_F(ArchivosTest, InUseMeansLockedByAnotherOpenFile)
{
    struct Caso
    {
        const char *caso;
        Retencion modo;
        bool enUso;
    };
    const Caso casos[] = {
        {"open without a lock", Retencion::AbiertoSinBloqueo, false},
        {"OFD lock", Retencion::BloqueoOfd, true},
        {"flock", Retencion::BloqueoFlock, true},
        {"record lock of another process", Retencion::OtroProceso, true},
    };
    Crear("datos.txt");
    EXPECT_FALSE(m_libre.ArchivoenUso(Ruta("datos.txt"))) << "closed";
    for (const Caso &caso : casos) {
        // Lives for one iteration, so its lock is gone before the next row takes another kind.
        const ArchivoRetenido retenido(Ruta("datos.txt"), caso.modo);
        EXPECT_EQ(m_libre.ArchivoenUso(Ruta("datos.txt")), caso.enUso) << caso.caso;
        // The second question shows that the first probe neither kept a lock of its own nor
        // disturbed the one held.
        EXPECT_EQ(m_libre.ArchivoenUso(Ruta("datos.txt")), caso.enUso) << caso.caso << ", asked twice";
    }
    EXPECT_FALSE(m_libre.ArchivoenUso(Ruta("datos.txt"))) << "released";
}

TEST_F(ArchivosTest, MissingPathIsNotInUse)
{
    EXPECT_FALSE(m_libre.ArchivoenUso(Ruta("no_existe.txt")));
    EXPECT_FALSE(QFile::exists(Ruta("no_existe.txt"))) << "the probe must not create the file";
}

TEST_F(ArchivosTest, FileThatCannotBeOpenedForWritingCountsAsInUse)
{
    // A directory cannot be opened for writing even by root, so this check comes before the skip.
    ASSERT_TRUE(QDir(m_carpeta).mkdir("carpeta"));
    EXPECT_TRUE(m_libre.ArchivoenUso(Ruta("carpeta")));

    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    Crear("solo_lectura.txt");
    ASSERT_TRUE(QFile::setPermissions(Ruta("solo_lectura.txt"), QFile::ReadOwner));
    EXPECT_TRUE(m_libre.ArchivoenUso(Ruta("solo_lectura.txt")));
}

// The name for a number from 0 to 99: three digits, zero-padded.
QString NombreAleatorio(const QString &raiz, int numero)
{
    return raiz + QString::asprintf("%03d", numero) + QStringLiteral(".err");
}

TEST_F(ArchivosTest, RandomNameAppendsAZeroPaddedNumberAndTheExtension)
{
    QString archivo;
    m_libre.GenerarSecuenciaArchivo(Ruta("errores"), "err", archivo);
    // The folder's path is escaped because it may hold characters special to a regular expression.
    const QRegularExpression forma(
        QStringLiteral("^%1(0\\d\\d)\\.err$").arg(QRegularExpression::escape(Ruta("errores"))));
    EXPECT_TRUE(forma.match(archivo).hasMatch()) << archivo.toStdString();
}

TEST_F(ArchivosTest, RandomNameFindsTheOnlyFreeNumber)
{
    const struct
    {
        int libre;
        const char *esperado;
    } casos[] = {{0, "e000.err"}, {7, "e007.err"}, {42, "e042.err"}, {99, "e099.err"}};
    for (const auto &caso : casos) {
        NuevaCarpeta(QStringLiteral("libre%1").arg(caso.libre));
        // Every other name exists and is locked, so whatever number is tried first, the search
        // must still arrive at the free one.
        for (int numero = 0; numero < 100; ++numero) {
            if (numero == caso.libre)
                continue;
            Crear(NombreAleatorio("e", numero));
            Retener(NombreAleatorio("e", numero), Retencion::BloqueoOfd);
        }
        QString archivo;
        m_libre.GenerarSecuenciaArchivo(Ruta("e"), "err", archivo);
        EXPECT_EQ(archivo, Ruta(caso.esperado));
    }
}

// The random form only needs to write the file; the in-use probe needs to read it too.
TEST_F(ArchivosTest, RandomNameReusesAFileThatCanOnlyBeWritten)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    for (int numero = 0; numero < 100; ++numero) {
        Crear(NombreAleatorio("e", numero));
        // Only e007.err stays unlocked, so it is the one possible answer.
        if (numero != 7)
            Retener(NombreAleatorio("e", numero), Retencion::BloqueoOfd);
    }
    ASSERT_TRUE(QFile::setPermissions(Ruta("e007.err"), QFile::WriteOwner));
    QString archivo;
    m_libre.GenerarSecuenciaArchivo(Ruta("e"), "err", archivo);
    EXPECT_EQ(archivo, Ruta("e007.err"));
    // The same file counts as in use here, since the probe cannot read it.
    EXPECT_TRUE(m_libre.ArchivoenUso(Ruta("e007.err")));
}

TEST_F(ArchivosTest, RandomNameReusesAnExistingFileNobodyHolds)
{
    for (int numero = 0; numero < 100; ++numero)
        Crear(NombreAleatorio("e", numero));
    QString archivo;
    m_libre.GenerarSecuenciaArchivo(Ruta("e"), "err", archivo);
    // All hundred names are reusable, so the test accepts any existing one.
    EXPECT_TRUE(QFile::exists(archivo)) << archivo.toStdString();
}

TEST_F(ArchivosTest, RandomNameGivesUpWhenEveryNameIsHeld)
{
    for (int numero = 0; numero < 100; ++numero) {
        Crear(NombreAleatorio("e", numero));
        Retener(NombreAleatorio("e", numero), Retencion::BloqueoOfd);
    }
    // A marker that shows the output argument is left untouched when the call throws.
    QString archivo = QStringLiteral("sin cambio");
    EXPECT_THROW(m_libre.GenerarSecuenciaArchivo(Ruta("e"), "err", archivo), Exception);
    EXPECT_EQ(archivo, QStringLiteral("sin cambio"));
}

// Both slash and backslash are refused, and the output stays empty.
TEST_F(ArchivosTest, RandomNameRefusesAnExtensionWithAPath)
{
    QString archivo;
    for (const char *extension : {"err/../../x", "..\\x"})
        EXPECT_THROW(m_libre.GenerarSecuenciaArchivo(Ruta("e"), extension, archivo), Exception) << extension;
    EXPECT_TRUE(archivo.isEmpty());
}

} // namespace
