#include "remote/thgenerador.h"

#include "framework/sdcomconnection.h"
#include "framework/session.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/numbers.h"

#include <memory>

using namespace rtl;

namespace {

const QString PrefijoError = QStringLiteral("Error en la ejecución del hilo de Generación: ");

Variant SolicitudIngreso()
{
    Variant login = VarArrayCreate(0, 8);
    login[0] = Variant(gStAliasCnx);
    login[1] = Variant(gStCodiUsua);
    login[2] = Variant(gStPassUsua);
    login[3] = Variant(gStTipoUsuario);
    login[4] = Variant(StrToInt(gStCodiEmpr));
    login[5] = Variant(gStNombProg);
    login[6] = Variant(gStDirIP);
    login[7] = Variant(gStProtocolo);
    login[8] = Variant(QStringLiteral("N"));
    return login;
}

} // namespace

TThGenerador::TThGenerador(bool pBoSusp)
{
    if (!pBoSusp)
        start();
}

TThGenerador::~TThGenerador()
{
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

void TThGenerador::ejecutar(QString &pStErrorLogin)
{
    QList<Variant> ingreso{SolicitudIngreso(), VarArrayCreate(0, -1), Variant(QString())};
    const bool rutaNet = prepararConexion();
    FDcomCnction->Open();
    if (rutaNet) {
        QList<Variant> servidor{Variant(gStProtocolo), Variant(gStParSrv)};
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
    conexion.ComputerName = gStParSrv;
    conexion.ServerGUID = gStServerGUID;
    conexion.ServerName = gStServerName;
    conexion.SetServerGUID(QString());
    conexion.SetServerName(QString());
    conexion.PublicKeyToken = QString();
    if (gStProtocolo == u"DCOM")
        return false;
    conexion.ComputerName = QString();
    conexion.ServerGUID = gStServerGUIDNet;
    conexion.ServerName = gStServerNameNet;
    conexion.SetServerGUID(gStServerGUIDNet);
    conexion.SetServerName(gStServerNameNet);
    conexion.PublicKeyToken = gStPublicKeyToken;
    return true;
}
