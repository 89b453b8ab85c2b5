#pragma once

// A real zappserver for the process tests: the demo's company 1 (prototypes 10 and 11 and the hours
// below) and a company 2 with one prototype of its own, for user ANA of both companies. One server
// serves a whole test program; each test creates the module's objects afresh on it.

#include "framework/session.h"
#include "lookup/dllluform.h"
#include "platform/db/dbconnection.h"
#include "platform/ui/messageboxrecorder.h"
#include "process/dnmpcaht.h"
#include "process/unmpcaht.h"
#include "remote/uestproc.h"
#include "server/appsession.h"
#include "server/testing/serverprocess.h"
#include "zadmin/demodata.h"

#include <gtest/gtest.h>
#include <memory>

namespace servidorhoras {

const QString Usuario = QStringLiteral("ANA");
const QString Clave = QStringLiteral("clave-horas-1");
constexpr int Empleados = 4;
constexpr int Errores = 3;
constexpr int Advertencias = 2;
const QDate Desde(2024, 3, 1);
constexpr int Dias = 10;
constexpr int16_t PrototipoEmpresaDos = 20;

inline TServerProcess *&Servidor()
{
    static TServerProcess *servidor = nullptr;
    return servidor;
}

inline void Iniciar()
{
    Servidor() = new TServerProcess;
    Servidor()->AddUser(Usuario, Clave, QStringLiteral("A"), {1, 2});
    TServerDatabase base(Servidor()->Database());
    const std::unique_ptr<TDbConnection> db = base.OpenConnection();
    LoadDemo(
        *db,
        {.Employees = Empleados, .From = Desde, .Days = Dias, .Errors = Errores, .Warnings = Advertencias});
    db->ExecSQL(QStringLiteral("INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT, TIP_PROT) "
                               "VALUES (2, %1, 'Prototipo de la empresa dos', 'P')")
                    .arg(PrototipoEmpresaDos));
    Servidor()->Start();
}

inline void Detener()
{
    delete Servidor();
    Servidor() = nullptr;
}

inline std::unique_ptr<TDbConnection> BaseDeDatos()
{
    return TServerDatabase(Servidor()->Database()).OpenConnection();
}

// The load's part of the session and the module's objects in the load's order; freed in reverse.
class TModulo
{
public:
    TModulo()
    {
        gStParSrv = QStringLiteral("%1:%2").arg(Servidor()->Host()).arg(Servidor()->Port());
        gStParUsu = Usuario;
        gStParPas = Clave;
        gStParEmp = QStringLiteral("1");
        gStProtocolo = QStringLiteral("DCOM");
        gStServerGUID = DcomClassId;
        DtmNmPcaht = new TDtmNmPcaht;
        Captura = new TCaptura;
        FrmNmPcaht = new TFrmNmPcaht;
    }
    ~TModulo()
    {
        LiberarEstadoProceso();
        delete FrmNmPcaht;
        FrmNmPcaht = nullptr;
        delete Captura;
        Captura = nullptr;
        delete DtmNmPcaht;
        DtmNmPcaht = nullptr;
        LimpiarSesion();
    }
    TModulo(const TModulo &) = delete;
    TModulo &operator=(const TModulo &) = delete;
};

class TPruebaModulo : public testing::Test
{
protected:
    static void SetUpTestSuite() { Iniciar(); }
    static void TearDownTestSuite() { Detener(); }

    TMessageBoxRecorder cajas;
    TModulo modulo;
};

} // namespace servidorhoras
