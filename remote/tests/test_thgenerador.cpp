// The generator thread on a real zappserver with the demo data: a real "Procesar" through either
// route, refused logins, an unreachable server, and the calls the .NET route makes.

#include "platform/rpc/rpcserver.h"
#include "platform/ui/tests/guitestmain.h"
#include "remote/tests/servidordemo.h"
#include "remote/thgenerador.h"

#include <QMutex>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace servidordemo;
using namespace rtl;

namespace {

const QString PrefijoHilo = QStringLiteral("Error en la ejecución del hilo de Generación: ");
constexpr unsigned long EsperaMaxima = 120'000;

// Runs one request to its end (bounded) and answers the finished thread.
std::unique_ptr<TThGenerador> Ejecutar(const Variant &pVaSolicitud)
{
    auto hilo = std::make_unique<TThGenerador>(true);
    hilo->SetDataIn(pVaSolicitud);
    hilo->Start();
    EXPECT_TRUE(hilo->wait(EsperaMaxima));
    EXPECT_TRUE(hilo->isFinished());
    EXPECT_EQ(hilo->FDcomCnction, nullptr);
    return hilo;
}

// Settings whose [Servidor] port names the server: the .NET route connects to this computer.
class TConfiguracionLocal
{
public:
    explicit TConfiguracionLocal(quint16 pPuerto)
    {
        const QString archivo = m_dir.filePath(QStringLiteral("Textos.ini"));
        QFile ini(archivo);
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[Servidor]\nport=%1\n").arg(pPuerto).toUtf8());
        ini.close();
        m_anterior = qgetenv("ZM_SETTINGS");
        qputenv("ZM_SETTINGS", archivo.toUtf8());
    }
    ~TConfiguracionLocal() { qputenv("ZM_SETTINGS", m_anterior); }

private:
    QTemporaryDir m_dir;
    QByteArray m_anterior;
};

using TThGeneradorTest = TServidorDemo;

TEST_F(TThGeneradorTest, RunsProcesarOnTheDcomRouteAndKeepsResultAndAnswer)
{
    const QString guid = CreateGUIDString();
    const auto hilo = Ejecutar(SolicitudProcesar(guid));
    EXPECT_EQ(hilo->FStError, QString());
    EXPECT_EQ(hilo->FInResultado, 0);
    ASSERT_TRUE(VarIsArray(hilo->FDataOut));
    EXPECT_EQ(hilo->FDataOut[1].AsInteger(), 0); // no verification warnings
    EXPECT_EQ(hilo->FDataOut[2].AsInteger(), 0); // no errors
    const int filas = hilo->FDataOut[3].AsInteger();
    EXPECT_GT(filas, 0);
    EXPECT_EQ(Publicadas(guid), filas);
}

// Any protocol but exactly "DCOM" takes the .NET identity on this computer: with a DCOM identity
// the server refuses, the run still succeeds.
TEST_F(TThGeneradorTest, AnyProtocolButExactlyDcomTakesTheNetRoute)
{
    const TConfiguracionLocal configuracion(m_servidor.Port());
    gStServerGUID = QStringLiteral("{00000000-0000-0000-0000-000000000000}");
    for (const QString &protocolo :
         {QStringLiteral("dcom"), QStringLiteral("NET"), QStringLiteral("DCOM ")}) {
        SCOPED_TRACE(protocolo.toStdString());
        gStProtocolo = protocolo;
        gStParSrv = QStringLiteral("servidor-lejano.invalid");
        const QString guid = CreateGUIDString();
        const auto hilo = Ejecutar(SolicitudProcesar(guid));
        EXPECT_EQ(hilo->FStError, QString());
        EXPECT_EQ(hilo->FInResultado, 0);
        EXPECT_GT(Publicadas(guid), 0);
    }
}

TEST_F(TThGeneradorTest, ErrorsOfTheRunEndUpInTheResult)
{
    {
        TServerDatabase base(m_servidor.Database());
        LoadDemo(*base.OpenConnection(),
                 {.Employees = 3, .From = Desde, .Days = Dias, .Errors = 2, .Warnings = 0});
    }
    const auto hilo = Ejecutar(SolicitudProcesar(CreateGUIDString()));
    EXPECT_EQ(hilo->FStError, QString());
    EXPECT_NE(hilo->FInResultado, 0);
    EXPECT_EQ(hilo->FDataOut[2].AsInteger(), 2);
}

struct TIngresoFallido
{
    const char *Caso;
    QString *Global;
    QString Valor;
    QString Error; // after the thread's prefix; empty: only the prefix is checked
};

// A refused or impossible login: the exact texts, and the request never reaches the server.
TEST_F(TThGeneradorTest, RefusedLoginLeavesTheTextAndSkipsGeneric)
{
    const TIngresoFallido casos[] = {
        {"wrong password", &gStPassUsua, QStringLiteral("otra-clave"),
         QStringLiteral("Error al iniciar sesión: Usuario o contraseña inválidos")},
        {"company of another user", &gStCodiEmpr, QStringLiteral("7"),
         QStringLiteral("Error al iniciar sesión: El usuario no tiene acceso a la empresa 7")},
        {"company not decimal", &gStCodiEmpr, QStringLiteral("1x"), QString()},
    };
    for (const TIngresoFallido &caso : casos) {
        SCOPED_TRACE(caso.Caso);
        const QString anterior = *caso.Global;
        *caso.Global = caso.Valor;
        const QString guid = CreateGUIDString();
        const auto hilo = Ejecutar(SolicitudProcesar(guid));
        *caso.Global = anterior;
        if (caso.Error.isEmpty()) {
            EXPECT_TRUE(hilo->FStError.startsWith(PrefijoHilo)) << hilo->FStError.toStdString();
            EXPECT_GT(hilo->FStError.size(), PrefijoHilo.size());
            EXPECT_FALSE(hilo->FStError.contains(QStringLiteral("iniciar sesión")));
        } else {
            EXPECT_EQ(hilo->FStError, PrefijoHilo + caso.Error);
        }
        EXPECT_EQ(hilo->FInResultado, 0);
        EXPECT_TRUE(VarIsEmpty(hilo->FDataOut));
        EXPECT_EQ(Publicadas(guid), 0);
        EXPECT_EQ(Registros(), 0);
    }
}

TEST_F(TThGeneradorTest, UnreachableServerEndsInTheErrorText)
{
    QTcpServer libre;
    ASSERT_TRUE(libre.listen(QHostAddress::LocalHost));
    const quint16 puerto = libre.serverPort();
    libre.close(); // nobody listens there now
    gStParSrv = QStringLiteral("127.0.0.1:%1").arg(puerto);
    const auto hilo = Ejecutar(SolicitudProcesar(CreateGUIDString()));
    EXPECT_TRUE(hilo->FStError.startsWith(PrefijoHilo)) << hilo->FStError.toStdString();
    EXPECT_GT(hilo->FStError.size(), PrefijoHilo.size());
    EXPECT_EQ(hilo->FInResultado, 0);
    EXPECT_TRUE(VarIsEmpty(hilo->FDataOut));
}

TEST_F(TThGeneradorTest, ServerStoppedMidRunEndsInTheErrorText)
{
    {
        TServerDatabase base(m_servidor.Database());
        LoadDemo(*base.OpenConnection(),
                 {.Employees = 3000, .From = Desde, .Days = Dias, .Errors = 0, .Warnings = 0});
    }
    auto hilo = std::make_unique<TThGenerador>(true);
    hilo->SetDataIn(SolicitudProcesar(CreateGUIDString()));
    hilo->Start();
    QThread::msleep(300);
    m_servidor.Kill();
    ASSERT_TRUE(hilo->wait(EsperaMaxima));
    if (hilo->FStError.isEmpty())
        GTEST_SKIP() << "the run ended before the server was stopped";
    EXPECT_TRUE(hilo->FStError.startsWith(PrefijoHilo)) << hilo->FStError.toStdString();
    EXPECT_EQ(hilo->FDcomCnction, nullptr);
}

// The real server session, in this process, keeping the names and arguments of the calls it serves.
class TSesionAnotada : public TAppServerSession
{
public:
    TSesionAnotada(TServerDatabase &pBase, QMutex &pCerrojo, QList<QStringList> &pLlamadas)
        : TAppServerSession(pBase, TServerLimits{.MaxRows = 10'000}), m_cerrojo(pCerrojo),
          m_llamadas(pLlamadas)
    {
    }
    Variant call(const QString &name, QList<Variant> &args) override
    {
        QStringList llamada{name};
        if (name == u"Set_Appserver")
            for (const Variant &arg : args)
                llamada << VarToStr(arg);
        {
            QMutexLocker lock(&m_cerrojo);
            m_llamadas << llamada;
        }
        return TAppServerSession::call(name, args);
    }

private:
    QMutex &m_cerrojo;
    QList<QStringList> &m_llamadas;
};

TEST_F(TThGeneradorTest, NetRouteTellsTheServerItsProtocolAndNameBeforeTheLogin)
{
    TServerDatabase base(m_servidor.Database());
    QMutex cerrojo;
    QList<QStringList> llamadas;
    TRpcServer anotador([&] { return std::make_unique<TSesionAnotada>(base, cerrojo, llamadas); });
    anotador.Listen();
    const TConfiguracionLocal configuracion(anotador.Port());
    // The form's session lives on the other server; the run here uses its own.
    const struct
    {
        QString Protocolo;
        QList<QStringList> Llamadas;
    } casos[] = {
        {QStringLiteral("NET"),
         {{QStringLiteral("Set_Appserver"), QStringLiteral("NET"), QStringLiteral("servidor-net")},
          {QStringLiteral("ProgramLogin")},
          {QStringLiteral("Generic")}}},
        {QStringLiteral("DCOM"), {{QStringLiteral("ProgramLogin")}, {QStringLiteral("Generic")}}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.Protocolo.toStdString());
        gStProtocolo = caso.Protocolo;
        gStParSrv = caso.Protocolo == u"DCOM" ? QStringLiteral("127.0.0.1:%1").arg(anotador.Port())
                                              : QStringLiteral("servidor-net");
        {
            QMutexLocker lock(&cerrojo);
            llamadas.clear();
        }
        const auto hilo = Ejecutar(rtl::VarArrayOf({Variant(QStringLiteral("Progreso"))}));
        EXPECT_EQ(hilo->FStError, QString());
        QMutexLocker lock(&cerrojo);
        EXPECT_EQ(llamadas, caso.Llamadas);
    }
    anotador.Close();
}

} // namespace
