#include "ugnlibre.h"

#include "platform/rtl/exception.h"
#include "platform/rtl/random.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The random form has only 100 names; past this many draws every one is taken for good.
constexpr int MaxSorteos = 1000;

// Any entry takes the name, a directory or a dangling link too: creating the file there would fail
// or land outside the folder.
bool NombreOcupado(const QString &pStFileName)
{
    const QFileInfo info(pStFileName);
    return info.exists() || info.isSymLink();
}

// Linux has no share modes: "held open by someone" means that another open file description holds a
// lock on it (fcntl record or OFD lock, or flock). A file that cannot be opened in pInModo (read-only,
// no rights, a directory) cannot be had exclusively either.
bool SinAccesoExclusivo(const QString &pStFileName, int pInModo)
{
    const int fd = ::open(QFile::encodeName(pStFileName).constData(), pInModo | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return true;
    struct flock bloqueo
    {
    };
    bloqueo.l_type = F_WRLCK;
    bloqueo.l_whence = SEEK_SET;
    const bool enUso = ::fcntl(fd, F_OFD_SETLK, &bloqueo) == -1 || ::flock(fd, LOCK_EX | LOCK_NB) == -1;
    ::close(fd); // also drops the probe's locks
    return enUso;
}

} // namespace

// The result stays in the folder of pStFileName: only "_" and digits are added to the base name,
// and base name and extension come from the last path component, which holds no separator.
QString TDtmGnLibre::GenerarSecuenciaArchivo(const QString &pStFileName, bool pBoUseExist) const
{
    const qsizetype inicioNombre = pStFileName.lastIndexOf(u'/') + 1;
    const QString directorio = pStFileName.left(inicioNombre);
    const QString nombre = pStFileName.mid(inicioNombre);
    const qsizetype punto = nombre.lastIndexOf(u'.');
    const QString extension = punto < 0 ? QString() : nombre.mid(punto);
    // Cut at the first occurrence of the extension text; no extension gives an empty base name.
    const QString base = extension.isEmpty() ? QString() : nombre.left(nombre.indexOf(extension));

    // The counter is 16-bit: rather than wrap into negative suffixes, give up after the last one.
    for (int contador = 1; contador <= INT16_MAX; ++contador) {
        const QString archivo = directorio + base + u'_' + QString::asprintf("%.3d", contador) + extension;
        if (!NombreOcupado(archivo) || (pBoUseExist && !ArchivoenUso(archivo)))
            return archivo;
    }
    throw Exception(QStringLiteral("No hay un nombre libre para el archivo: ") + pStFileName);
}

void TDtmGnLibre::GenerarSecuenciaArchivo(const QString &pStFileName, const QString &pStFileExt,
                                          QString &pStArchivoError) const
{
    // The extension must not add path components of its own.
    if (pStFileExt.contains(u'/') || pStFileExt.contains(u'\\'))
        throw Exception(QStringLiteral("Extensión de archivo inválida: ") + pStFileExt);

    rtl::Randomize();
    for (int sorteo = 0; sorteo < MaxSorteos; ++sorteo) {
        const QString archivo =
            pStFileName + rtl::FormatFloat(QStringLiteral("00#"), rtl::Random(100)) + u'.' + pStFileExt;
        // A missing file is free; an existing one is reused when it can be opened for writing.
        if (!NombreOcupado(archivo) || !SinAccesoExclusivo(archivo, O_WRONLY)) {
            pStArchivoError = archivo;
            return;
        }
    }
    throw Exception(QStringLiteral("No hay un nombre libre para el archivo: ") + pStFileName + u'.' +
                    pStFileExt);
}

bool TDtmGnLibre::ArchivoenUso(const QString &pStFileName) const
{
    return NombreOcupado(pStFileName) && SinAccesoExclusivo(pStFileName, O_RDWR);
}
