/*
 * Defines the client's session globals and resets them together, strings to empty and the session
 * number to 0.
 */
#include "session.h"

QString gStParSrv;
QString gStParUsu;
QString gStParPas;
QString gStParEmp;
QString gStParHpv;
QStringList gSlParams;
QString gStAliasCnx;
QString gStProtocolo;
QString gStServerGUID;
QString gStServerName;
QString gStServerGUIDNet;
QString gStServerNameNet;
QString gStPublicKeyToken;
QString gStVersionCliente;
QString gStFechaCliente;
QString gStNombProg;
QString gStCodiUsua;
QString gStPassUsua;
QString gStTipoUsuario;
QString gStCodiEmpr;
QString gStDirIP;
int32_t gInSessionID = 0;

void LimpiarSesion()
{
    // The list is kept by hand: a new QString global has to be added here, or its value survives
    // the reset. The string list and the number have other types, so they are reset after the
    // loop.
    for (QString *value :
         {&gStParSrv,        &gStParUsu,         &gStParPas,         &gStParEmp,       &gStParHpv,
          &gStAliasCnx,      &gStProtocolo,      &gStServerGUID,     &gStServerName,   &gStServerGUIDNet,
          &gStServerNameNet, &gStPublicKeyToken, &gStVersionCliente, &gStFechaCliente, &gStNombProg,
          &gStCodiUsua,      &gStPassUsua,       &gStTipoUsuario,    &gStCodiEmpr,     &gStDirIP})
        value->clear();
    gSlParams.clear();
    gInSessionID = 0;
}
