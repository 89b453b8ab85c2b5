#pragma once

#include "parametroshost.h"

#include <QString>
#include <cstdint>

// Arguments 2 to 9 of a load entry point, read from the host's strings. The first argument carries
// nothing the module uses.
struct TArgumentosCarga
{
    QString Protocolo;
    QString Alias;
    QString Servidor;
    QString Usuario;
    QString Password;
    QString Empresa;
    QString ParametrosHost;
    QString VersionFecha; // version ';' date
};

// Longest text that a load reads from one of its arguments.
inline constexpr qsizetype kMaxArgumentoCarga = kMaxParametrosHost;

// The load sequence: the session values, the split of the host parameters, the server identity, then
// the four module objects TDtmNmPcaht, TCaptura, TDtmGnLibre and TFrmNmPcaht. Refused with Exception
// while loaded and in a QCoreApplication without widgets; a host with no application at all gets the
// module's own. Raises what an object's creation raises (the form's start-up logs in to the server).
// Returns the process form's window handle.
uintptr_t CrearProceso(const TArgumentosCarga &pArgumentos);
// The unload sequence: closes the form and frees the objects in reverse order, then the module's own
// QApplication if it made one. Also clears what a refused or failed load left behind.
void LiberarProceso();
bool ProcesoCargado();

// Resizes of the process form; refused with Exception outside the loaded state.
void CambiarTamanoProceso(int32_t pInAncho, int32_t pInAlto);
void CambiarAlturaProceso(int32_t pInAlto);
