/*
 * Prepares everything a test needs to talk to a live server, and clears it afterwards. SetUp adds
 * the user, loads the data, starts the server, fills the process-wide session variables and opens
 * Conexion, in that order, since each step relies on the ones before. Tests then send the request
 * from SolicitudProcesar and check the outcome with the counting helpers, which read the database
 * directly instead of asking the server.
 */
#pragma once

// A real zappserver on a fresh database with the demo data (company 1, prototypes 10 and 11) for
// user ANA, the session of a logged-in module and the form's own connection to it.

#include "framework/sdcomconnection.h"
#include "framework/session.h"
#include "platform/db/dbquery.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/guid.h"
#include "server/appsession.h"
#include "server/process/testing/hoursdata.h"
#include "server/testing/serverprocess.h"
#include "zadmin/demodata.h"

#include <gtest/gtest.h>
#include <memory>

namespace servidordemo {

const QString Usuario = QStringLiteral("ANA");
const QString Clave = QStringLiteral("clave-remota-3");
const QString Programa = QStringLiteral("ZNmPcaht");
const QDate Desde(2024, 3, 1);
// With the first day included, ten days run from 1 to 10 March 2024.
constexpr int Dias = 10;

class TServidorDemo : public testing::Test
{
protected:
    // By default the data has no errors or warnings, so a run over it is expected to succeed; a
    // derived fixture can pass other options.
    explicit TServidorDemo(
        TDemoOptions pDemo = {.Employees = 5, .From = Desde, .Days = Dias, .Errors = 0, .Warnings = 0})
        : m_demo(pDemo)
    {
    }

    void SetUp() override
    {
        m_servidor.AddUser(Usuario, Clave, QStringLiteral("A"), {1});
        {
            // The block ends the fixture's own use of the database before the server starts on it.
            TServerDatabase base(m_servidor.Database());
            LoadDemo(*base.OpenConnection(), m_demo);
        }
        m_servidor.Start();
        // Read after Start, when the server's port can be asked for.
        gStParSrv = Direccion();
        gStParUsu = Usuario;
        gStParPas = Clave;
        gStAliasCnx = QStringLiteral("ZEUS");
        gStCodiUsua = Usuario;
        gStPassUsua = Clave;
        gStTipoUsuario = QStringLiteral("A");
        gStCodiEmpr = QStringLiteral("1");
        gStNombProg = Programa;
        gStDirIP = QStringLiteral("127.0.0.1");
        gStProtocolo = QStringLiteral("DCOM");
        gStServerGUID = DcomClassId;
        gStServerName = QStringLiteral("ZNmPcaht.ZNmPcahtDmr");
        gStServerGUIDNet = NetClassId;
        gStServerNameNet = QStringLiteral("ZNmPcahtBD.ZNmPcaht");
        gStPublicKeyToken = QStringLiteral("b77a5c561934e089");

        Conexion.ComputerName = gStParSrv;
        Conexion.ServerGUID = DcomClassId;
        Conexion.Open();
        // The sixth element of the login answer is the session number, which requests carry and
        // Registros counts by.
        gInSessionID = Conexion.SessionAnswer()[5].AsInteger();
    }

    void TearDown() override
    {
        // The connection closes while the session variables still hold their values.
        Conexion.Close();
        LimpiarSesion();
    }

    QString Direccion() const { return m_servidor.Host() + u':' + QString::number(m_servidor.Port()); }

    // The "Procesar" request of the form for the demo's whole period and prototypes.
    Variant SolicitudProcesar(const QString &pStGuid) const
    {
        // Same order as the form's request, without a filter. The last day is inclusive: 1 March
        // plus 10 - 1 days gives 10 March.
        return rtl::VarArrayOf({Variant(QStringLiteral("Procesar")), Variant(gInSessionID), Variant(pStGuid),
                                Variant(hoursdata::HoursStatement),
                                Variant::FromDate(rtl::QDateToDateTime(m_demo.From)),
                                Variant::FromDate(rtl::QDateToDateTime(m_demo.From.addDays(m_demo.Days - 1))),
                                Variant(int16_t(10)), Variant(int16_t(11))});
    }

    // The first column of the first row of a counting statement with one parameter.
    int Contar(const QString &pStSql, const QString &pStParametro, const Variant &pVaValor) const
    {
        TServerDatabase base(m_servidor.Database());
        const std::unique_ptr<TDbConnection> db = base.OpenConnection();
        TDbQuery consulta;
        consulta.SetConnection(db.get());
        consulta.SQL() << pStSql;
        consulta.ParamByName(pStParametro).SetValue(pVaValor);
        consulta.Open();
        // A COUNT statement answers one row even when nothing matches, so the first field can be
        // read without an end-of-data check.
        return consulta.Fields()[0]->AsInteger();
    }

    // Payroll rows a run published.
    int Publicadas(const QString &pStGuid) const
    {
        return Contar(QStringLiteral("SELECT COUNT(*) FROM NM_NOVHO WHERE GUI_PROC = :G"),
                      QStringLiteral("G"), Variant(pStGuid));
    }

    // Process-registry rows of the session.
    int Registros() const
    {
        return Contar(QStringLiteral("SELECT COUNT(*) FROM GN_RGPRO WHERE RMT_IPRO = :S"),
                      QStringLiteral("S"), Variant(gInSessionID));
    }

    TDemoOptions m_demo;
    TServerProcess m_servidor;
    // Declared after m_servidor and therefore destroyed before it.
    SDCOMConnection Conexion;
};

} // namespace servidordemo
