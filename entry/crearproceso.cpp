#include "crearproceso.h"

#include "framework/session.h"
#include "platform/rtl/exception.h"
#include "serveridentity.h"

// The next step adds the module's four objects: the load creates TDtmNmPcaht, TCaptura, TDtmGnLibre and
// TFrmNmPcaht after the session values and returns the form's window; the unload frees them in reverse
// order; the resizes reach the form's CambiarTamano and CambiarAltura. Until then a load returns no
// window (0).

namespace {

bool gBoCargado = false;

void ExigirCargado()
{
    if (!gBoCargado)
        throw Exception(QStringLiteral("El módulo no está cargado"));
}

} // namespace

uintptr_t CrearProceso(const TArgumentosCarga &pArgumentos)
{
    if (gBoCargado)
        throw Exception(QStringLiteral("El módulo ya está cargado"));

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
    return 0;
}

void LiberarProceso()
{
    gBoCargado = false;
    LimpiarSesion();
}

bool ProcesoCargado()
{
    return gBoCargado;
}

void CambiarTamanoProceso(int32_t, int32_t)
{
    ExigirCargado();
}

void CambiarAlturaProceso(int32_t)
{
    ExigirCargado();
}
