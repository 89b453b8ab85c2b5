#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// Session globals of the client framework. The load entry point writes the host's values and the fixed
// server identity; the framework fills the user, company, address and session number after its login.
// Plain shared variables, read and written on the user-interface thread only: a thread of its own
// (the generator's) takes a copy of the values it needs when it is created.

extern QString gStParSrv; // computer name of the application server
extern QString gStParUsu; // user, password and company as the host passed them
extern QString gStParPas;
extern QString gStParEmp;
extern QString gStParHpv;     // host parameter string; after the split only its condition clause
extern QStringList gSlParams; // the host parameters without the condition clause
extern QString gStAliasCnx;
extern QString gStProtocolo; // "DCOM" or the .NET route
extern QString gStServerGUID;
extern QString gStServerName;
extern QString gStServerGUIDNet;
extern QString gStServerNameNet;
extern QString gStPublicKeyToken;
extern QString gStVersionCliente;
extern QString gStFechaCliente;
extern QString gStNombProg;
extern QString gStCodiUsua;
extern QString gStPassUsua;
extern QString gStTipoUsuario;
extern QString gStCodiEmpr; // decimal company code
extern QString gStDirIP;
extern int32_t gInSessionID;

// Back to the state before any load, so that nothing of one session (a password above all) outlives
// its unload.
void LimpiarSesion();
