#include "crearproceso.h"

#include "aplicacionpropia.h"
#include "framework/session.h"
#include "library/ugnlibre.h"
#include "lookup/dllluform.h"
#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "process/dnmpcaht.h"
#include "process/unmpcaht.h"
#include "remote/uestproc.h"
#include "serveridentity.h"

#include <QPointer>
#include <cstdlib>
#include <vector>

namespace {

// Set from the session values on: a load that fails while creating the objects stays loaded, so that a
// second load is refused until the unload has freed what the first one left.
bool gBoCargado = false;

// The general library data module; the process form reaches it through its GnLibre.
TDtmGnLibre *DtmGnLibre = nullptr;

// The module's objects in the order of their creation. Guarded, so that an object that its owner freed
// already (a host that destroyed the window it embedded) is not freed twice.
std::vector<QPointer<QObject>> gObjetos;

// The second reference to the process form, set only when the load has finished; the resizes use it.
QPointer<TFrmNmPcaht> gFrmProceso;

template <class T> void Crear(T *&pReferencia)
{
    Application().CreateForm(pReferencia);
    gObjetos.emplace_back(pReferencia);
}

TFrmNmPcaht &FormaCargada()
{
    if (!gFrmProceso)
        throw Exception(QStringLiteral("El módulo no está cargado"));
    return *gFrmProceso;
}

// A host without a QApplication that ends without the unload: the module unloads itself before the
// run-time frees the statics that its objects still use (the application object, the database driver
// plugins that the load brought in). Exit handlers run in reverse order, so each load registers it again
// when it ends, after all it loaded; the first call unloads, the others find nothing left.
void DescargarAlSalir()
{
    if (AplicacionPropia())
        LiberarProceso();
}

struct TDescargaAlSalir
{
    ~TDescargaAlSalir()
    {
        if (AplicacionPropia())
            std::atexit(DescargarAlSalir);
    }
};

} // namespace

uintptr_t CrearProceso(const TArgumentosCarga &pArgumentos)
{
    if (gBoCargado)
        throw Exception(QStringLiteral("El módulo ya está cargado"));
    AsegurarAplicacion();
    const TDescargaAlSalir descargaAlSalir;

    gStParSrv = pArgumentos.Servidor;
    gStParUsu = pArgumentos.Usuario;
    gStParPas = pArgumentos.Password;
    gStParEmp = pArgumentos.Empresa;
    gStParHpv = pArgumentos.ParametrosHost;
    gStAliasCnx = pArgumentos.Alias;
    if (!RecortarBlancos(gStParHpv).isEmpty())
        SepararParametros(gStParHpv);
    gStProtocolo = pArgumentos.Protocolo;

    gStServerGUID = QString::fromUtf16(kStServerGUID);
    gStServerName = QString::fromUtf16(kStServerName);
    gStServerGUIDNet = QString::fromUtf16(kStServerGUIDNet);
    gStServerNameNet = QString::fromUtf16(kStServerNameNet);
    gStPublicKeyToken = QString::fromUtf16(kStPublicKeyToken);

    // A date that the host did not pass stays empty; a third part is not used.
    gStVersionCliente = pArgumentos.VersionFecha.section(u';', 0, 0);
    gStFechaCliente = pArgumentos.VersionFecha.section(u';', 1, 1);

    gBoCargado = true;
    // The form's start-up runs in its creation and needs the other three.
    Crear(DtmNmPcaht);
    Crear(Captura);
    Crear(DtmGnLibre);
    Crear(FrmNmPcaht);
    FrmNmPcaht->GnLibre = DtmGnLibre;
    gFrmProceso = FrmNmPcaht;
    return uintptr_t(FrmNmPcaht->winId());
}

// The references are cleared too: a stale one would point at freed memory.
void LiberarProceso()
{
    if (gFrmProceso)
        gFrmProceso->close();
    // The progress monitor's timer and its connection go with the module, not at the program's exit,
    // and before the form whose gauge and labels the monitor points at.
    LiberarEstadoProceso();
    for (auto objeto = gObjetos.rbegin(); objeto != gObjetos.rend(); ++objeto)
        delete objeto->data();
    gObjetos.clear();
    FrmNmPcaht = nullptr;
    DtmGnLibre = nullptr;
    Captura = nullptr;
    DtmNmPcaht = nullptr;
    gBoCargado = false;
    LimpiarSesion();
    LiberarAplicacionPropia();
}

bool ProcesoCargado()
{
    return gBoCargado;
}

void CambiarTamanoProceso(int32_t pInAncho, int32_t pInAlto)
{
    FormaCargada().CambiarTamano(pInAncho, pInAlto);
}

void CambiarAlturaProceso(int32_t pInAlto)
{
    FormaCargada().CambiarAltura(pInAlto);
}
