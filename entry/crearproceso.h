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

// The load sequence: the session values, the split of the host parameters, the server identity.
// Refused with Exception while loaded. Returns the process form's window handle.
uintptr_t CrearProceso(const TArgumentosCarga &pArgumentos);
// The unload sequence. Also clears what a refused or failed load left behind.
void LiberarProceso();
bool ProcesoCargado();

// Resizes of the process form; refused with Exception outside the loaded state.
void CambiarTamanoProceso(int32_t pInAncho, int32_t pInAlto);
void CambiarAlturaProceso(int32_t pInAlto);
