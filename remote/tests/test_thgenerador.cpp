// The generator thread on a real zappserver with the demo data: a real "Procesar" through either
// route, refused logins, an unreachable server, and the calls the .NET route makes.

#include "platform/rpc/rpcserver.h"
#include "platform/ui/testing/guitestmain.h"
#include "remote/tests/servidordemo.h"
#include "remote/thgenerador.h"

#include <QMutex>
#include <QTcpServer>
#include <QTemporaryDir>
#include <optional>

using namespace servidordemo;
using namespace rtl;

namespace {

// The thread puts this text before its errors, so tests compare either the whole message or just
// this start.
const QString PrefijoHilo = QStringLiteral("Error en la ejecución del hilo de Generación: ");
// Milliseconds, that is two minutes: a hung run fails the test instead of blocking the suite.
constexpr unsigned long EsperaMaxima = 120'000;

// Runs one request to its end (bounded) and answers the finished thread.
std::unique_ptr<TThGenerador> Ejecutar(const Variant &pVaSolicitud)
{
    // The thread takes its copy of the session variables when it is created, so a test must set
    // them before calling this function. The request has to be in place before Start.
    auto hilo = std::make_unique<TThGenerador>(true);
    hilo->SetDataIn(pVaSolicitud);
    hilo->Start();
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // must answer the thread.
    EXPECT_TRUE(hilo->wait(EsperaMaxima));
    EXPECT_TRUE(hilo->isFinished());
    // A finished run has let go of its connection, whether it succeeded or failed.
    EXPECT_EQ(hilo->FDcomCnction, nullptr);
    return hilo;
}

// Settings whose [Servidor] port names the server: the .NET route connects to this computer.
class TConfiguracionLocal
{
public:
    // Writes a settings file in a temporary directory and points ZM_SETTINGS at it for as long as
    // the object lives. Threads have to be run within that time.
    explicit TConfiguracionLocal(quint16 pPuerto)
    {
        const QString archivo = m_dir.filePath(QStringLiteral("Textos.ini"));
        QFile ini(archivo);
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[Servidor]\nport=%1\n").arg(pPuerto).toUtf8());
        // Closed before the path is published, so that a reader finds the complete content.
        ini.close();
        m_anterior = qgetenv("ZM_SETTINGS");
        qputenv("ZM_SETTINGS", archivo.toUtf8());
    }
    ~TConfiguracionLocal() { qputenv("ZM_SETTINGS", m_anterior); }

private:
    // Deletes the directory with the file when destroyed, which happens after the destructor's
    // body has put the variable back.
    QTemporaryDir m_dir;
    QByteArray m_anterior;
};

using TThGeneradorTest = TServidorDemo;

TEST_F(TThGeneradorTest, RunsProcesarOnTheDcomRouteAndKeepsResultAndAnswer)
{
    // A fresh identifier for each run lets Publicadas count the rows of this run alone.
    const QString guid = CreateGUIDString();
    const auto hilo = Ejecutar(SolicitudProcesar(guid));
    EXPECT_EQ(hilo->FStError, QString());
    EXPECT_EQ(hilo->FInResultado, 0);
    ASSERT_TRUE(VarIsArray(hilo->FDataOut));
    EXPECT_EQ(hilo->FDataOut[1].AsInteger(), 0); // no verification warnings
    EXPECT_EQ(hilo->FDataOut[2].AsInteger(), 0); // no errors
    // Element 3 is the number of rows the run reports; it is compared below with the rows actually
    // found in the database.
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
    // The comparison is exact: another case as in "dcom", or a trailing blank as in "DCOM ",
    // already selects the .NET route.
    for (const QString &protocolo :
         {QStringLiteral("dcom"), QStringLiteral("NET"), QStringLiteral("DCOM ")}) {
        SCOPED_TRACE(protocolo.toStdString());
        gStProtocolo = protocolo;
        // Names under .invalid are reserved and do not resolve, so a successful run shows that
        // this route does not connect to gStParSrv.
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
        // Loads other data into the running server's database. The first day and the number of
        // days stay the same, so SolicitudProcesar, which uses the fixture's own options, still
        // covers the period.
        LoadDemo(*base.OpenConnection(),
                 {.Employees = 3, .From = Desde, .Days = Dias, .Errors = 2, .Warnings = 0});
    }
    const auto hilo = Ejecutar(SolicitudProcesar(CreateGUIDString()));
    // Errors found in the data are a result of the run, not a failure of the thread: the text
    // stays empty while the result is non-zero and element 2 counts the two errors loaded.
    EXPECT_EQ(hilo->FStError, QString());
    EXPECT_NE(hilo->FInResultado, 0);
    EXPECT_EQ(hilo->FDataOut[2].AsInteger(), 2);
}

// One way to make a login fail: the session variable to change, the value it takes for one run and
// the message expected.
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
    // The first two cases are refused by the server with a known text. In the third, "1x" cannot
    // be turned into a company number, so the message comes from the conversion and not from a
    // login.
    const TIngresoFallido casos[] = {
        {"wrong password", &gStPassUsua, QStringLiteral("otra-clave"),
         QStringLiteral("Error al iniciar sesión: Usuario o contraseña inválidos")},
        {"company of another user", &gStCodiEmpr, QStringLiteral("7"),
         QStringLiteral("Error al iniciar sesión: El usuario no tiene acceso a la empresa 7")},
        {"company not decimal", &gStCodiEmpr, QStringLiteral("1x"), QString()},
    };
    for (const TIngresoFallido &caso : casos) {
        SCOPED_TRACE(caso.Caso);
        // The variable is put back right after the run and before the checks, so every case starts
        // from a valid session with a single value changed.
        const QString anterior = *caso.Global;
        *caso.Global = caso.Valor;
        const QString guid = CreateGUIDString();
        const auto hilo = Ejecutar(SolicitudProcesar(guid));
        *caso.Global = anterior;
        if (caso.Error.isEmpty()) {
            EXPECT_TRUE(hilo->FStError.startsWith(PrefijoHilo)) << hilo->FStError.toStdString();
            EXPECT_GT(hilo->FStError.size(), PrefijoHilo.size());
            // Tells the conversion failure apart from a refusal by the server, whose text contains
            // these words.
            EXPECT_FALSE(hilo->FStError.contains(QStringLiteral("iniciar sesión")));
        } else {
            EXPECT_EQ(hilo->FStError, PrefijoHilo + caso.Error);
        }
        EXPECT_EQ(hilo->FInResultado, 0);
        EXPECT_TRUE(VarIsEmpty(hilo->FDataOut));
        // Neither payroll rows nor registry rows exist, which shows that the request was not
        // carried out.
        EXPECT_EQ(Publicadas(guid), 0);
        EXPECT_EQ(Registros(), 0);
    }
}

TEST_F(TThGeneradorTest, UnreachableServerEndsInTheErrorText)
{
    // Listening without a port number makes the system pick a free one. Closing the socket again
    // leaves an address on this computer that refuses connections.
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

// The thread is driven by hand here, because Ejecutar waits for the end and the server must be
// stopped in between.
TEST_F(TThGeneradorTest, ServerStoppedMidRunEndsInTheErrorText)
{
    {
        TServerDatabase base(m_servidor.Database());
        // The large number of employees makes the run long enough to be interrupted.
        LoadDemo(*base.OpenConnection(),
                 {.Employees = 3000, .From = Desde, .Days = Dias, .Errors = 0, .Warnings = 0});
    }
    auto hilo = std::make_unique<TThGenerador>(true);
    hilo->SetDataIn(SolicitudProcesar(CreateGUIDString()));
    hilo->Start();
    // Gives the run time to get under way. The moment is not exact, so the test allows for a run
    // that has already ended.
    QThread::msleep(300);
    m_servidor.Kill();
    ASSERT_TRUE(hilo->wait(EsperaMaxima));
    // A run that finished before the stop proves nothing about interruption; it is skipped instead
    // of counted as passed or failed.
    if (hilo->FStError.isEmpty())
        GTEST_SKIP() << "the run ended before the server was stopped";
    EXPECT_TRUE(hilo->FStError.startsWith(PrefijoHilo)) << hilo->FStError.toStdString();
    // The connection is released even when the server disappears during a call.
    EXPECT_EQ(hilo->FDcomCnction, nullptr);
}

// What the wrapped server saw of a run, and what it changes in its answers.
struct TGuion
{
    // The session writes the record on a server thread while the test reads it on its own, so both
    // sides take this lock. Reiniciar takes it too and the mutex is not recursive: a test must not
    // call it while holding the lock.
    QMutex Cerrojo;
    QString AvisoIngreso;                    // a successful login answers this error text
    std::optional<int32_t> ResultadoGeneric; // replaces the server's result of Generic
    QStringList Clases;                      // class identifiers asked for
    QList<QStringList> Llamadas;             // names, and the arguments of Set_Appserver
    QList<Variant> Ingreso;                  // the arguments of ProgramLogin on entry
    QList<Variant> Generico;                 // the arguments of Generic on entry
    Variant RespuestaGeneric;                // what the server answered in Generic
    int32_t ResultadoServidor = 0;           // and its result, before any replacement

    // Empties the record and sets the script for the next run. Without arguments the server's
    // answers pass unchanged. Tests call it before each run, as the calls would otherwise add up
    // across cases.
    void Reiniciar(const QString &pStAviso = {}, std::optional<int32_t> pResultado = {})
    {
        QMutexLocker lock(&Cerrojo);
        AvisoIngreso = pStAviso;
        ResultadoGeneric = pResultado;
        Clases.clear();
        Llamadas.clear();
        Ingreso.clear();
        Generico.clear();
        RespuestaGeneric = Variant();
        ResultadoServidor = 0;
    }
};

// The real server session, in this process, keeping what it was asked and following the script.
class TSesionAnotada : public TAppServerSession
{
public:
    TSesionAnotada(TServerDatabase &pBase, TGuion &pGuion)
        : TAppServerSession(pBase, TServerLimits{.MaxRows = 10'000}), m_guion(pGuion)
    {
    }
    // Recorded before the decision, so a refused identifier appears in the list as well.
    bool acceptsClass(const QString &classId) override
    {
        QMutexLocker lock(&m_guion.Cerrojo);
        m_guion.Clases << classId;
        return TAppServerSession::acceptsClass(classId);
    }
    Variant call(const QString &name, QList<Variant> &args) override
    {
        // Other calls are noted by name alone; the arguments of Set_Appserver are added because a
        // test compares them.
        QStringList llamada{name};
        if (name == u"Set_Appserver")
            for (const Variant &arg : args)
                llamada << VarToStr(arg);
        {
            // The lock covers only the notes taken on entry and is released before the real call,
            // so it is not held while the server works. The arguments are kept now because the
            // call may overwrite them with its answers.
            QMutexLocker lock(&m_guion.Cerrojo);
            m_guion.Llamadas << llamada;
            // Copies of their own: the message that holds args ends on the server's thread.
            if (name == u"ProgramLogin")
                m_guion.Ingreso = QList<Variant>(args.cbegin(), args.cend());
            if (name == u"Generic")
                m_guion.Generico = QList<Variant>(args.cbegin(), args.cend());
        }
        Variant resultado = TAppServerSession::call(name, args);
        QMutexLocker lock(&m_guion.Cerrojo);
        // Only a login that succeeded, with result 0, gets the scripted text, placed in the third
        // argument where the error text travels. A refused login keeps the server's own message.
        if (name == u"ProgramLogin" && resultado.AsInteger() == 0 && !m_guion.AvisoIngreso.isEmpty())
            args[2] = Variant(m_guion.AvisoIngreso);
        if (name == u"Generic") {
            // The answer and result are stored before any replacement, so a test can compare what
            // the server gave with what the thread kept.
            m_guion.RespuestaGeneric = args[1];
            m_guion.ResultadoServidor = resultado.AsInteger();
            if (m_guion.ResultadoGeneric)
                resultado = Variant(*m_guion.ResultadoGeneric);
        }
        return resultado;
    }

private:
    TGuion &m_guion;
};

// A second server on the same database that runs the script; the form's session lives on the first.
class TThGeneradorAnotado : public TThGeneradorTest
{
protected:
    // The base fixture comes first, because it loads the data and fills the session variables. The
    // second server must be listening before its port is known, and that port then goes to both
    // routes: the settings file for .NET and gStParSrv for DCOM.
    void SetUp() override
    {
        TThGeneradorTest::SetUp();
        m_base = std::make_unique<TServerDatabase>(m_servidor.Database());
        // The factory answers a new session per call; the sessions share one database object and
        // one script, so the record covers whatever connects to this server.
        m_anotador =
            std::make_unique<TRpcServer>([this] { return std::make_unique<TSesionAnotada>(*m_base, Guion); });
        m_anotador->Listen();
        m_configuracion = std::make_unique<TConfiguracionLocal>(m_anotador->Port());
        gStParSrv = QStringLiteral("127.0.0.1:%1").arg(m_anotador->Port());
    }
    void TearDown() override
    {
        // Undone in reverse order: the settings variable is restored and the second server closed
        // before the base fixture ends the session.
        m_configuracion.reset();
        m_anotador->Close();
        TThGeneradorTest::TearDown();
    }

    TGuion Guion;

private:
    // The order of declaration matters. Members are destroyed from last to first, so the server
    // goes before the database object and the script that its sessions refer to.
    std::unique_ptr<TServerDatabase> m_base;
    std::unique_ptr<TRpcServer> m_anotador;
    std::unique_ptr<TConfiguracionLocal> m_configuracion;
};

// Same type and value, element by element for arrays (the platform compares no arrays).
bool MismoValor(const Variant &pVaA, const Variant &pVaB)
{
    // Types are compared first because the text alone would not tell them apart: the number 1 and
    // the string "1" both read as "1".
    if (pVaA.Type() != pVaB.Type())
        return false;
    if (!VarIsArray(pVaA))
        return VarToStr(pVaA) == VarToStr(pVaB);
    if (VarArrayLowBound(pVaA) != VarArrayLowBound(pVaB) ||
        VarArrayHighBound(pVaA) != VarArrayHighBound(pVaB))
        return false;
    // Recurses, so nested arrays are compared to their full depth. Two empty arrays with equal
    // bounds pass without entering the loop.
    for (int i = VarArrayLowBound(pVaA); i <= VarArrayHighBound(pVaA); ++i)
        if (!MismoValor(pVaA[i], pVaB[i]))
            return false;
    return true;
}

// A short request for the tests that look at the calls and the login rather than at a processed
// period.
const Variant SolicitudProgreso = rtl::VarArrayOf({Variant(QStringLiteral("Progreso"))});

TEST_F(TThGeneradorAnotado, NetRouteTellsTheServerItsProtocolAndNameBeforeTheLogin)
{
    // For each protocol, the class identifier and the exact sequence of calls expected. DCOM makes
    // no Set_Appserver call.
    const struct
    {
        QString Protocolo;
        QString Clase;
        QList<QStringList> Llamadas;
    } casos[] = {
        {QStringLiteral("NET"),
         NetClassId,
         {{QStringLiteral("Set_Appserver"), QStringLiteral("NET"), QStringLiteral("servidor-net")},
          {QStringLiteral("ProgramLogin")},
          {QStringLiteral("Generic")}}},
        {QStringLiteral("DCOM"),
         DcomClassId,
         {{QStringLiteral("ProgramLogin")}, {QStringLiteral("Generic")}}},
    };
    const QString direccion = gStParSrv;
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.Protocolo.toStdString());
        gStProtocolo = caso.Protocolo;
        // On the DCOM route this must be the address to connect to. On the .NET route it is only a
        // name passed to the server, so one that is no address will do.
        gStParSrv = caso.Protocolo == u"DCOM" ? direccion : QStringLiteral("servidor-net");
        Guion.Reiniciar();
        const auto hilo = Ejecutar(SolicitudProgreso);
        EXPECT_EQ(hilo->FStError, QString());
        QMutexLocker lock(&Guion.Cerrojo);
        // Compares whole lists, so an extra, missing or misplaced call fails the test.
        EXPECT_EQ(Guion.Llamadas, caso.Llamadas);
        EXPECT_EQ(Guion.Clases, QStringList{caso.Clase});
    }
}

// Each route presents its own class identifier: a wrong one of the route taken is refused, a wrong
// one of the other route does not matter.
TEST_F(TThGeneradorAnotado, EachRouteAsksForItsOwnClass)
{
    const QString ninguna = QStringLiteral("{00000000-0000-0000-0000-000000000000}");
    // Pairs each protocol with the identifier to spoil and says whether that must stop the run.
    // Both identifiers are tried on both routes.
    const struct
    {
        QString Protocolo;
        QString *Identidad;
        bool Rechazada;
    } casos[] = {
        {QStringLiteral("DCOM"), &gStServerGUID, true},
        {QStringLiteral("DCOM"), &gStServerGUIDNet, false},
        {QStringLiteral("NET"), &gStServerGUIDNet, true},
        {QStringLiteral("NET"), &gStServerGUID, false},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.Protocolo.toStdString() + (caso.Rechazada ? " refused" : " accepted"));
        gStProtocolo = caso.Protocolo;
        Guion.Reiniciar();
        const QString anterior = *caso.Identidad;
        *caso.Identidad = ninguna;
        const auto hilo = Ejecutar(SolicitudProgreso);
        *caso.Identidad = anterior;
        if (caso.Rechazada) {
            EXPECT_TRUE(hilo->FStError.startsWith(PrefijoHilo)) << hilo->FStError.toStdString();
            EXPECT_GT(hilo->FStError.size(), PrefijoHilo.size());
            EXPECT_TRUE(VarIsEmpty(hilo->FDataOut));
            QMutexLocker lock(&Guion.Cerrojo);
            // The class is refused before any call is made, so not even the login is recorded.
            EXPECT_TRUE(Guion.Llamadas.isEmpty());
        } else {
            EXPECT_EQ(hilo->FStError, QString());
        }
    }
}

// The login array in its order and types, the empty answer and error text, then the request as set.
TEST_F(TThGeneradorAnotado, SendsTheSessionsLoginAndTheRequestAsSet)
{
    gStCodiEmpr = QStringLiteral("1");
    // Alias and address differ from those the fixture set, so finding them in the login shows that
    // they were read from the session variables.
    gStAliasCnx = QStringLiteral("ZEUS-PRUEBA");
    gStDirIP = QStringLiteral("10.1.2.3");
    Guion.Reiniciar();
    // Mixes a string with integers, so the comparison below also notices a number that arrives as
    // text.
    const Variant solicitud =
        rtl::VarArrayOf({Variant(QStringLiteral("Progreso")), Variant(int32_t(1)), Variant(gInSessionID)});
    const auto hilo = Ejecutar(solicitud);
    ASSERT_EQ(hilo->FStError, QString());

    QMutexLocker lock(&Guion.Cerrojo);
    // The login takes three arguments: the array of session values, an array for the answer and
    // the error text.
    ASSERT_EQ(Guion.Ingreso.size(), 3);
    const Variant &ingreso = Guion.Ingreso[0];
    ASSERT_TRUE(VarIsArray(ingreso));
    EXPECT_EQ(VarArrayLowBound(ingreso), 0);
    ASSERT_EQ(VarArrayHighBound(ingreso), 8);
    // The order is part of the call. The company is text in the session, "1", but travels as a
    // 32-bit integer, and MismoValor would reject the string here.
    const Variant esperado[] = {
        Variant(gStAliasCnx),        Variant(Usuario),  Variant(Clave),    Variant(QStringLiteral("A")),
        Variant(int32_t(1)),         Variant(Programa), Variant(gStDirIP), Variant(QStringLiteral("DCOM")),
        Variant(QStringLiteral("N"))};
    for (int i = 0; i <= 8; ++i)
        EXPECT_TRUE(MismoValor(ingreso[i], esperado[i])) << i << ": " << VarToStr(ingreso[i]).toStdString();
    ASSERT_TRUE(VarIsArray(Guion.Ingreso[1]));
    // An array without elements has a high bound one below its low bound, hence the difference of
    // -1.
    EXPECT_EQ(VarArrayHighBound(Guion.Ingreso[1]) - VarArrayLowBound(Guion.Ingreso[1]), -1);
    // The type is checked as well, since an unset variant would also read as empty text.
    EXPECT_EQ(Guion.Ingreso[2].Type(), varString);
    EXPECT_EQ(VarToStr(Guion.Ingreso[2]), QString());

    ASSERT_EQ(Guion.Generico.size(), 2);
    EXPECT_TRUE(MismoValor(Guion.Generico[0], solicitud));
    ASSERT_TRUE(VarIsArray(Guion.Generico[1]));
    EXPECT_EQ(VarArrayHighBound(Guion.Generico[1]) - VarArrayLowBound(Guion.Generico[1]), -1);
}

// The form may change the session while the run goes on: the run logs in and asks as the session
// stood when the thread was created.
TEST_F(TThGeneradorAnotado, RunsWithTheSessionAsItWasWhenCreated)
{
    // Each case changes one session variable after the thread exists. Most of the values would
    // make the run fail or take the other route if the thread read them late.
    const struct
    {
        QString *Global;
        QString Valor;
    } casos[] = {
        {&gStParSrv, QStringLiteral("127.0.0.1:1")},
        {&gStParUsu, QStringLiteral("OTRO")},
        {&gStParPas, QStringLiteral("otra-clave")},
        {&gStCodiUsua, QStringLiteral("OTRO")},
        {&gStPassUsua, QStringLiteral("otra-clave")},
        {&gStCodiEmpr, QStringLiteral("7")},
        {&gStProtocolo, QStringLiteral("NET")},
        {&gStServerGUID, QStringLiteral("{00000000-0000-0000-0000-000000000000}")},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.Valor.toStdString());
        Guion.Reiniciar();
        // Created here and not through Ejecutar, because the variable has to change between
        // creation and Start.
        auto hilo = std::make_unique<TThGenerador>(true);
        hilo->SetDataIn(SolicitudProgreso);
        const QString anterior = *caso.Global;
        *caso.Global = caso.Valor;
        hilo->Start();
        ASSERT_TRUE(hilo->wait(EsperaMaxima));
        *caso.Global = anterior;
        EXPECT_EQ(hilo->FStError, QString());
        QMutexLocker lock(&Guion.Cerrojo);
        // The class and the calls show that the run took the DCOM route as it stood at creation;
        // the login's user and company are checked further down.
        EXPECT_EQ(Guion.Clases, QStringList{DcomClassId});
        EXPECT_EQ(Guion.Llamadas,
                  (QList<QStringList>{{QStringLiteral("ProgramLogin")}, {QStringLiteral("Generic")}}));
        ASSERT_EQ(Guion.Ingreso.size(), 3);
        EXPECT_EQ(VarToStr(Guion.Ingreso[0][1]), Usuario);
        EXPECT_EQ(Guion.Ingreso[0][4].AsInteger(), 1);
    }
}

// Gets the conversion's own message for a text that is no number, so the expected error follows
// the library's wording. A text that converts gives an empty string.
QString MensajeConversion(const QString &pStTexto)
{
    try {
        StrToInt(pStTexto);
    } catch (const Exception &e) {
        return e.Message;
    }
    return QString();
}

// What the thread keeps for each answer of the login and of Generic.
TEST_F(TThGeneradorAnotado, KeepsResultAnswerAndErrorOfEachOutcome)
{
    // Stands for a message that comes with a successful login: the thread keeps it as its error
    // text and still goes on to Generic.
    const QString aviso = QStringLiteral("Su licencia vence en 3 días");
    const struct
    {
        const char *Caso;
        QString Aviso;
        // Without a value, the result of the server itself is expected.
        std::optional<int32_t> Resultado;
        QString Clave;
        QString Empresa;
        QStringList Llamadas;
        QString Error; // after the thread's prefix; empty: none at all
        bool ConGeneric;
    } casos[] = {
        {"login with a message still runs Generic",
         aviso,
         {},
         Clave,
         QStringLiteral("1"),
         {QStringLiteral("ProgramLogin"), QStringLiteral("Generic")},
         aviso,
         true},
        {"Generic answers 5",
         QString(),
         5,
         Clave,
         QStringLiteral("1"),
         {QStringLiteral("ProgramLogin"), QStringLiteral("Generic")},
         QString(),
         true},
        {"both",
         aviso,
         5,
         Clave,
         QStringLiteral("1"),
         {QStringLiteral("ProgramLogin"), QStringLiteral("Generic")},
         aviso,
         true},
        {"refused login",
         QString(),
         {},
         QStringLiteral("otra-clave"),
         QStringLiteral("1"),
         {QStringLiteral("ProgramLogin")},
         QStringLiteral("Error al iniciar sesión: Usuario o contraseña inválidos"),
         false},
        {"company not decimal: nothing reaches the server",
         QString(),
         {},
         Clave,
         QStringLiteral("1x"),
         {},
         MensajeConversion(QStringLiteral("1x")),
         false},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.Caso);
        // Every case sets both password and company, so nothing needs restoring between them.
        gStPassUsua = caso.Clave;
        gStCodiEmpr = caso.Empresa;
        Guion.Reiniciar(caso.Aviso, caso.Resultado);
        const auto hilo = Ejecutar(SolicitudProgreso);
        // The prefix is expected only with an error; a run without one leaves the text completely
        // empty, not just the prefix.
        EXPECT_EQ(hilo->FStError, caso.Error.isEmpty() ? QString() : PrefijoHilo + caso.Error);
        QMutexLocker lock(&Guion.Cerrojo);
        QStringList llamadas;
        // Only the names matter in this comparison, so the first item of each recorded call is
        // enough.
        for (const QStringList &llamada : Guion.Llamadas)
            llamadas << llamada.front();
        EXPECT_EQ(llamadas, caso.Llamadas);
        if (caso.ConGeneric) {
            // With a scripted 5 the thread must hold 5; otherwise it must hold what the server
            // answered, as recorded before any replacement.
            EXPECT_EQ(hilo->FInResultado, caso.Resultado.value_or(Guion.ResultadoServidor));
            ASSERT_TRUE(VarIsArray(hilo->FDataOut));
            EXPECT_TRUE(MismoValor(hilo->FDataOut, Guion.RespuestaGeneric));
        } else {
            // When Generic was not reached, result and answer keep their initial values, so a
            // result of 0 alone does not mean success: the error text has to be read too.
            EXPECT_EQ(hilo->FInResultado, 0);
            EXPECT_TRUE(VarIsEmpty(hilo->FDataOut));
        }
    }
}

} // namespace
