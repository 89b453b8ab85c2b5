/*
 * Carries one request to the application server on a thread of its own and leaves the outcome in
 * plain fields. The constructor copies the session globals into a constant struct, so the running
 * thread reads no session global. run owns the connection and lends it to ejecutar through
 * FDcomCnction; ejecutar configures it, opens it, logs in and sends the request, in that order. An
 * Exception or std::exception thrown on the way becomes text in FStError, because none may leave a
 * QThread's run.
 */
#include "remote/thgenerador.h"

#include "framework/sdcomconnection.h"
#include "framework/session.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/numbers.h"

#include <memory>

using namespace rtl;

namespace {

const QString PrefijoError = QStringLiteral("Error en la ejecución del hilo de Generación: ");

} // namespace

TThGenerador::TThGenerador(bool pBoSusp)
    : FSesion{.ParSrv = gStParSrv,
              .ParUsu = gStParUsu,
              .ParPas = gStParPas,
              .AliasCnx = gStAliasCnx,
              .CodiUsua = gStCodiUsua,
              .PassUsua = gStPassUsua,
              .TipoUsuario = gStTipoUsuario,
              .CodiEmpr = gStCodiEmpr,
              .NombProg = gStNombProg,
              .DirIP = gStDirIP,
              .Protocolo = gStProtocolo,
              .ServerGUID = gStServerGUID,
              .ServerName = gStServerName,
              .ServerGUIDNet = gStServerGUIDNet,
              .ServerNameNet = gStServerNameNet,
              .PublicKeyToken = gStPublicKeyToken}
{
    if (!pBoSusp)
        start();
}

TThGenerador::~TThGenerador()
{
    // The wait has to be here and not in a base destructor: run still uses FSesion and the result
    // fields, which are destroyed right after this body. It has no time limit, and returns at once
    // for a thread that was never started.
    wait();
}

void TThGenerador::run()
{
    try {
        QString errorLogin;
        {
            // Closed and freed on every path, before any error leaves this block.
            const auto cerrar = [this](SDCOMConnection *conexion) {
                conexion->Close();
                delete conexion;
                FDcomCnction = nullptr;
            };
            const std::unique_ptr<SDCOMConnection, decltype(cerrar)> conexion(new SDCOMConnection, cerrar);
            FDcomCnction = conexion.get();
            // A login message with result 0 does not stop Generic, so FInResultado and FDataOut
            // may be filled even though FStError is set afterwards.
            ejecutar(errorLogin);
        }
        // A login that succeeds with a message still ends the run in error.
        if (!errorLogin.isEmpty())
            throw Exception(errorLogin);
    } catch (const Exception &e) {
        FStError = PrefijoError + e.Message;
    } catch (const std::exception &e) {
        FStError = PrefijoError + QString::fromUtf8(e.what());
    }
}

Variant TThGenerador::solicitudIngreso() const
{
    Variant login = VarArrayCreate(0, 8);
    login[0] = Variant(FSesion.AliasCnx);
    login[1] = Variant(FSesion.CodiUsua);
    login[2] = Variant(FSesion.PassUsua);
    login[3] = Variant(FSesion.TipoUsuario);
    login[4] = Variant(StrToInt(FSesion.CodiEmpr));
    login[5] = Variant(FSesion.NombProg);
    login[6] = Variant(FSesion.DirIP);
    login[7] = Variant(FSesion.Protocolo);
    login[8] = Variant(QStringLiteral("N"));
    return login;
}

void TThGenerador::ejecutar(QString &pStErrorLogin)
{
    // The arguments are named lists because AppServerCall writes its answers into them: the login
    // message comes back in ingreso[2], the data of Generic in generico[1].
    QList<Variant> ingreso{solicitudIngreso(), VarArrayCreate(0, -1), Variant(QString())};
    const bool rutaNet = prepararConexion();
    FDcomCnction->Open();
    // On this route the connection goes to the local .NET server, which is told the protocol and
    // the real server before the login.
    if (rutaNet) {
        QList<Variant> servidor{Variant(FSesion.Protocolo), Variant(FSesion.ParSrv)};
        FDcomCnction->AppServerCall(QStringLiteral("Set_Appserver"), servidor);
    }

    const Variant resultadoIngreso = FDcomCnction->AppServerCall(QStringLiteral("ProgramLogin"), ingreso);
    pStErrorLogin = VarToStr(ingreso[2]);
    if (resultadoIngreso.AsInteger() != 0)
        throw Exception(QStringLiteral("Error al iniciar sesión: ") + pStErrorLogin);

    QList<Variant> generico{FDataIn, VarArrayCreate(0, -1)};
    FInResultado = FDcomCnction->AppServerCall(QStringLiteral("Generic"), generico).AsInteger();
    FDataOut = generico[1];
}

// The DCOM identity when the protocol is exactly "DCOM", else the .NET server on this computer (true).
bool TThGenerador::prepararConexion()
{
    SDCOMConnection &conexion = *FDcomCnction;
    conexion.Close();
    conexion.UserName = FSesion.ParUsu;
    conexion.Password = FSesion.ParPas;
    conexion.ComputerName = FSesion.ParSrv;
    conexion.ServerGUID = FSesion.ServerGUID;
    conexion.ServerName = FSesion.ServerName;
    conexion.SetServerGUID(QString());
    conexion.SetServerName(QString());
    conexion.PublicKeyToken = QString();
    // The comparison is case-sensitive: "dcom" takes the .NET route. That route replaces the
    // computer and server identity set above but keeps the user name and password.
    if (FSesion.Protocolo == u"DCOM")
        return false;
    conexion.ComputerName = QString();
    conexion.ServerGUID = FSesion.ServerGUIDNet;
    conexion.ServerName = FSesion.ServerNameNet;
    conexion.SetServerGUID(FSesion.ServerGUIDNet);
    conexion.SetServerName(FSesion.ServerNameNet);
    conexion.PublicKeyToken = FSesion.PublicKeyToken;
    return true;
}
