// The progress monitor: its texts, gauge and colour ramp in local mode, and in remote mode the
// server's GN_RGPRO row read through "DtsPGnRgpro" while a real run works on a zappserver.

#include "platform/ui/application.h"
#include "platform/ui/gauge.h"
#include "platform/ui/label.h"
#include "platform/ui/testing/guitestmain.h"
#include "remote/tests/servidordemo.h"
#include "remote/thgenerador.h"
#include "remote/uestproc.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <functional>

using namespace servidordemo;
using namespace rtl;

namespace {

const QRegularExpression TextoTiempo(QStringLiteral("^\\d+D:\\d+H:\\d+M:\\d+S\\.$"));

// The process form's progress controls.
struct TControles
{
    TGauge Barra;
    TLabel Info;
    TLabel Tiempo;
    TLabel Item;
    TLabel Descripcion;

    void Inicializar(int32_t pInCantReg, bool pBoLocal, bool pBoConDescripcion = true)
    {
        InicializarEstadoProceso(&Barra, pInCantReg, &Info, &Tiempo, &Item,
                                 pBoConDescripcion ? &Descripcion : nullptr, pBoLocal);
    }
    void Actualizar(SDCOMConnection *pConexion, int32_t pInSesion, TDateTime pDtInicio)
    {
        ActualizarEstadoProceso(pConexion, 1, pInSesion, &Barra, &Info, &Tiempo, &Item, pDtInicio, nullptr,
                                QString());
    }
    QColor Color() const { return Barra.ForeColor(); }
};

class TMonitorLocal : public testing::Test
{
protected:
    void TearDown() override { LiberarEstadoProceso(); }

    void Registrar(int32_t pInHechos, int32_t pInTotal = 0, const QString &pStDescripcion = {})
    {
        EstadoProceso()->RegistrarProceso(QStringLiteral("ANA"), QStringLiteral("ZNmPcaht"), 77, 1,
                                          1000 + pInHechos, QStringLiteral("  PEREZ  "), pInHechos,
                                          QStringLiteral("A"), pStDescripcion, Now(), pInTotal);
    }

    TControles c;
};

TEST_F(TMonitorLocal, UpdateBeforeAnyRunDoesNothing)
{
    c.Item.SetCaption(QStringLiteral("sin tocar"));
    c.Actualizar(nullptr, 5, Now());
    EXPECT_EQ(EstadoProceso(), nullptr);
    EXPECT_EQ(c.Item.Caption(), QStringLiteral("sin tocar"));
}

TEST_F(TMonitorLocal, InitializeResetsTextsGaugeAndColour)
{
    c.Info.SetCaption(QStringLiteral("anterior"));
    c.Barra.SetProgress(40);
    c.Inicializar(12, true);
    EXPECT_EQ(c.Info.Caption(), QString());
    EXPECT_EQ(c.Tiempo.Caption(), QStringLiteral("0D:0H:0M:0S"));
    EXPECT_EQ(c.Item.Caption(), QStringLiteral("0 de 12"));
    EXPECT_EQ(c.Descripcion.Caption(), QStringLiteral("Procesando..."));
    EXPECT_EQ(c.Barra.MaxValue(), 12);
    EXPECT_EQ(c.Barra.Progress(), 0);
    EXPECT_EQ(c.Color(), QColor(0, 255, 0));
    EXPECT_FALSE(EstadoProceso()->Timer().Enabled());
    EXPECT_EQ(EstadoProceso()->Timer().Interval(), 10'000);

    // The description label of the earlier run stays when none is given.
    Registrar(3, 0, QStringLiteral("Paso uno"));
    c.Inicializar(12, true, false);
    EXPECT_EQ(c.Descripcion.Caption(), QStringLiteral("Paso uno"));
    Registrar(4, 0, QStringLiteral("Paso dos"));
    EXPECT_EQ(c.Descripcion.Caption(), QStringLiteral("Paso dos"));
}

TEST_F(TMonitorLocal, EachRecordedStateIsShownAtOnceWithoutPolling)
{
    c.Inicializar(10, true);
    c.Actualizar(nullptr, 77, Now());
    EXPECT_EQ(c.Item.Caption(), QStringLiteral("0 de 10")); // nothing recorded yet

    Registrar(3, 0, QStringLiteral("Cargando horas"));
    EXPECT_EQ(c.Info.Caption(), QStringLiteral("1003 PEREZ"));
    EXPECT_EQ(c.Item.Caption(), QStringLiteral("3 de 10"));
    EXPECT_TRUE(TextoTiempo.match(c.Tiempo.Caption()).hasMatch()) << c.Tiempo.Caption().toStdString();
    EXPECT_EQ(c.Descripcion.Caption(), QStringLiteral("Cargando horas"));
    EXPECT_EQ(c.Barra.Progress(), 3);
    EXPECT_FALSE(EstadoProceso()->Timer().Enabled());

    // A blank description leaves the label; a new total becomes the gauge's maximum.
    Registrar(5, 20, QStringLiteral("   "));
    EXPECT_EQ(c.Descripcion.Caption(), QStringLiteral("Cargando horas"));
    EXPECT_EQ(c.Item.Caption(), QStringLiteral("5 de 20"));
    EXPECT_EQ(c.Barra.MaxValue(), 20);
    // Total 0 keeps the one in use.
    Registrar(6);
    EXPECT_EQ(c.Item.Caption(), QStringLiteral("6 de 20"));
}

// A state with no item done yet (a run still reading its list, or about to publish) shows its time, its
// phase, its total and 0 done, but no employee and no step of colour.
TEST_F(TMonitorLocal, AStateWithNothingDoneShowsItsTimePhaseAndTotal)
{
    for (const int32_t hechos : {0, -4}) {
        SCOPED_TRACE(hechos);
        c.Inicializar(10, true);
        c.Actualizar(nullptr, 77, Now() - 1);
        Registrar(hechos, 20, QStringLiteral("Paso uno"));
        EXPECT_EQ(c.Info.Caption(), QString());
        EXPECT_EQ(c.Tiempo.Caption().left(6), QStringLiteral("1D:0H:"));
        EXPECT_EQ(c.Item.Caption(), QStringLiteral("0 de 20"));
        EXPECT_EQ(c.Descripcion.Caption(), QStringLiteral("Paso uno"));
        EXPECT_EQ(c.Barra.MaxValue(), 20);
        EXPECT_EQ(c.Barra.Progress(), 0);
        EXPECT_EQ(c.Color(), QColor(0, 255, 0));
    }
}

// Once a tenth of a phase's items is done, its description tells the time the rest needs at the pace
// so far; a new phase counts again from its start.
TEST_F(TMonitorLocal, ThePhaseTellsTheTimeItHasLeftOnceATenthIsDone)
{
    c.Inicializar(100, true);
    c.Actualizar(nullptr, 77, Now() - 10.0 / 86400);
    const QString quedan = QStringLiteral(", quedan unos 0D:0H:0M:");
    const struct
    {
        int Hechos;
        const char *Fase;
        bool Estimado;
    } pasos[] = {{5, "Validando horas", false},
                 {50, "Validando horas", true},
                 {100, "Validando horas", false},
                 {5, "Publicando en nómina", false},
                 {60, "Publicando en nómina", true}};
    for (const auto &paso : pasos) {
        SCOPED_TRACE(paso.Hechos);
        if (paso.Hechos == 60)
            QThread::msleep(300); // the publishing phase's own pace
        Registrar(paso.Hechos, 100, QString::fromUtf8(paso.Fase));
        const QString texto = c.Descripcion.Caption();
        EXPECT_TRUE(texto.startsWith(QString::fromUtf8(paso.Fase))) << texto.toStdString();
        EXPECT_EQ(texto.contains(quedan), paso.Estimado) << texto.toStdString();
    }
}

// The local clock runs from the start time last given to ActualizarEstado, which a new run keeps;
// a monitor that never had one counts from day 0.
TEST_F(TMonitorLocal, ElapsedTimeRunsFromTheLastStartTimeGiven)
{
    c.Inicializar(10, true);
    Registrar(1);
    EXPECT_TRUE(c.Tiempo.Caption().startsWith(QString::number(int64_t(Now())) + QStringLiteral("D:")))
        << c.Tiempo.Caption().toStdString();

    c.Actualizar(nullptr, 77, Now() - (2 + 3.0 / 24));
    Registrar(2);
    EXPECT_TRUE(c.Tiempo.Caption().startsWith(QStringLiteral("2D:3H:0M:")))
        << c.Tiempo.Caption().toStdString();
    c.Inicializar(10, true);
    Registrar(3);
    EXPECT_TRUE(c.Tiempo.Caption().startsWith(QStringLiteral("2D:3H:0M:")))
        << c.Tiempo.Caption().toStdString();
}

// A run started by a message served while a state is shown replaces the registry under that state;
// the state still finishes on the registry it was read from, and the new run goes on with its own.
TEST_F(TMonitorLocal, ARunStartedWhileAStateIsShownLeavesBothWhole)
{
    c.Inicializar(10, true);
    bool reiniciado = false;
    QTimer::singleShot(0, [&] {
        c.Inicializar(8, true);
        reiniciado = true;
    });
    Registrar(3);
    ASSERT_TRUE(reiniciado);
    EXPECT_EQ(c.Item.Caption(), QStringLiteral("0 de 8"));
    Registrar(4);
    EXPECT_EQ(c.Item.Caption(), QStringLiteral("4 de 8"));
    EXPECT_EQ(c.Info.Caption(), QStringLiteral("1004 PEREZ"));
}

struct TRampa
{
    int32_t Cantidad;
    std::vector<int32_t> Hechos; // one recorded state each
    std::vector<QColor> Colores; // the bar after each of them
};

// One colour step per displayed state, not per item; exactly half counts as the first half.
TEST_F(TMonitorLocal, ColourTurnsFromGreenThroughYellowToRed)
{
    const TRampa rampas[] = {
        {10,
         {1, 2, 5, 5, 5, 5, 6, 7, 8, 9, 10, 10},
         {{51, 255, 0},
          {102, 255, 0},
          {153, 255, 0},
          {204, 255, 0},
          {255, 255, 0},
          {255, 255, 0},
          {255, 204, 0},
          {255, 153, 0},
          {255, 102, 0},
          {255, 51, 0},
          {255, 0, 0},
          {255, 0, 0}}},
        // Step 127.5: the components are truncated, never rounded.
        // With few displays in the first half the bar never reaches full red.
        {4, {1, 3, 4, 4}, {{127, 255, 0}, {127, 127, 0}, {127, 0, 0}, {127, 0, 0}}},
        {3, {1, 2, 3}, {{170, 255, 0}, {170, 85, 0}, {170, 0, 0}}},
    };
    for (const TRampa &rampa : rampas) {
        SCOPED_TRACE(rampa.Cantidad);
        c.Inicializar(rampa.Cantidad, true);
        c.Actualizar(nullptr, 77, Now());
        for (size_t i = 0; i < rampa.Hechos.size(); ++i) {
            Registrar(rampa.Hechos[i]);
            EXPECT_EQ(c.Color(), rampa.Colores[i]) << "state " << i;
        }
    }
}

TEST_F(TMonitorLocal, RecordingInRemoteModeDoesNothing)
{
    c.Inicializar(10, false);
    Registrar(3);
    EXPECT_EQ(c.Item.Caption(), QStringLiteral("0 de 10"));
    EXPECT_EQ(c.Barra.Progress(), 0);
}

class TMonitorRemoto : public TServidorDemo
{
protected:
    TMonitorRemoto() = default;
    explicit TMonitorRemoto(TDemoOptions pDemo) : TServidorDemo(pDemo) {}
    void TearDown() override
    {
        LiberarEstadoProceso();
        TServidorDemo::TearDown();
    }

    TDateTime HoraServidor()
    {
        QList<Variant> ninguno;
        return Conexion.AppServerCall(QStringLiteral("BuscarFechaServidor"), ninguno).AsDouble();
    }

    // Serves window messages until the pause after the last read is over.
    static void EsperarPausa() { QTest::qWait(2 * 666 + 50); }

    // A registry row of the session as the server writes it.
    void Registrar(const QString &pStClave, int32_t pInHechos, double pDoTotal, const QString &pStDescripcion)
    {
        TParams p;
        p.CreateParam(ftInteger, QStringLiteral("S"), ptInput).SetAsInteger(gInSessionID);
        p.CreateParam(ftFloat, QStringLiteral("E"), ptInput).SetAsFloat(2000 + pInHechos);
        p.CreateParam(ftString, QStringLiteral("N"), ptInput).SetAsString(QStringLiteral(" Rojas Paz Ana  "));
        p.CreateParam(ftInteger, QStringLiteral("H"), ptInput).SetAsInteger(pInHechos);
        p.CreateParam(ftString, QStringLiteral("K"), ptInput).SetAsString(pStClave);
        p.CreateParam(ftString, QStringLiteral("D"), ptInput).SetAsString(pStDescripcion);
        p.CreateParam(ftFloat, QStringLiteral("T"), ptInput).SetAsFloat(pDoTotal);
        TServerDatabase base(m_servidor.Database());
        base.OpenConnection()->ExecSQL(
            QStringLiteral(
                "INSERT INTO GN_RGPRO (RMT_IPRO, COD_EMPR, COD_EMPL, NOM_EMPL, NRO_REGI, COD_USUA, "
                "COD_PROG, RES_RGPR, DES_RGPR, NUM_RGPR) "
                "VALUES (:S, 1, :E, :N, :H, 'ANA', 'ZNmPcaht', :K, :D, :T)"),
            p);
    }

    TControles c;
};

TEST_F(TMonitorRemoto, NoRowLeavesTheInitialTextsAndStartsPolling)
{
    c.Inicializar(25, false);
    c.Actualizar(&Conexion, gInSessionID, HoraServidor());
    EXPECT_EQ(c.Item.Caption(), QStringLiteral("0 de 25"));
    EXPECT_EQ(c.Tiempo.Caption(), QStringLiteral("0D:0H:0M:0S"));
    EXPECT_EQ(c.Color(), QColor(0, 255, 0));
    EXPECT_TRUE(EstadoProceso()->Timer().Enabled());

    // A new run leaves the polling as it was; only FinalizarEstado stops it.
    c.Inicializar(25, false);
    EXPECT_TRUE(EstadoProceso()->Timer().Enabled());
    EstadoProceso()->FinalizarEstado();
    EXPECT_FALSE(EstadoProceso()->Timer().Enabled());
    c.Actualizar(&Conexion, gInSessionID, HoraServidor());
    ASSERT_TRUE(EstadoProceso()->Timer().Enabled());

    // The timer goes with the monitor: no tick can reach a monitor that is gone.
    const QPointer<const TTimer> timer = &EstadoProceso()->Timer();
    LiberarEstadoProceso();
    EXPECT_TRUE(timer.isNull());
    EXPECT_EQ(EstadoProceso(), nullptr);
}

TEST_F(TMonitorRemoto, AFailedReadLeavesTheTimerStopped)
{
    c.Inicializar(25, false);
    c.Actualizar(&Conexion, gInSessionID, HoraServidor());
    ASSERT_TRUE(EstadoProceso()->Timer().Enabled());
    EsperarPausa();
    Conexion.Close();
    EXPECT_THROW(c.Actualizar(&Conexion, gInSessionID, Now()), Exception);
    EXPECT_FALSE(EstadoProceso()->Timer().Enabled());
}

// The row the server creates before its first item, while the run reads its list: its time and phase
// are shown with its total and 0 done.
TEST_F(TMonitorRemoto, ARowWithNothingDoneShowsItsTimePhaseAndTotal)
{
    Registrar(QStringLiteral("A"), 0, 120, QStringLiteral("Leyendo la lista de horas (2 s)"));
    c.Inicializar(25, false);
    ActualizarEstadoProceso(&Conexion, 1, gInSessionID, &c.Barra, &c.Info, &c.Tiempo, &c.Item,
                            HoraServidor() - 1, &c.Descripcion, QString());
    EXPECT_EQ(c.Info.Caption(), QString());
    EXPECT_EQ(c.Tiempo.Caption().left(6), QStringLiteral("1D:0H:"));
    EXPECT_EQ(c.Item.Caption(), QStringLiteral("0 de 120"));
    EXPECT_EQ(c.Descripcion.Caption(), QStringLiteral("Leyendo la lista de horas (2 s)"));
    EXPECT_EQ(c.Barra.MaxValue(), 120);
    EXPECT_EQ(c.Color(), QColor(0, 255, 0));
}

// Serves window messages until the condition holds or the time is up.
bool Esperar(const std::function<bool()> &pCondicion, int pInMilisegundos)
{
    QElapsedTimer reloj;
    reloj.start();
    while (!pCondicion() && reloj.elapsed() < pInMilisegundos)
        QTest::qWait(50);
    return pCondicion();
}

// After a read the next one waits 1332 ms, however often it is asked for, but the window does not:
// the call returns at once and messages are served meanwhile.
TEST_F(TMonitorRemoto, ThePauseAfterAReadHoldsTheNextReadBackNotTheWindow)
{
    Registrar(QStringLiteral("A"), 5, 0, QString());
    c.Inicializar(25, false);
    c.Actualizar(&Conexion, gInSessionID, HoraServidor());
    ASSERT_EQ(c.Item.Caption(), QStringLiteral("5 de 25"));
    QElapsedTimer reloj;
    reloj.start();
    TServerDatabase base(m_servidor.Database());
    base.OpenConnection()->ExecSQL(QStringLiteral("UPDATE GN_RGPRO SET NRO_REGI = 9"));

    qint64 mensajeServido = -1;
    QTimer::singleShot(50, [&] { mensajeServido = reloj.elapsed(); });
    for (int clic = 0; clic < 3; ++clic)
        c.Actualizar(&Conexion, gInSessionID, HoraServidor());
    EXPECT_EQ(c.Item.Caption(), QStringLiteral("5 de 25")) << "read again within the pause";
    ASSERT_TRUE(Esperar([&] { return c.Item.Caption() == u"9 de 25"; }, 5'000))
        << c.Item.Caption().toStdString();
    EXPECT_GE(reloj.elapsed(), 1'300);
    EXPECT_GE(mensajeServido, 0);
    EXPECT_LT(mensajeServido, 1'000) << "the window waited for the pause";
}

// After the first update the timer reads the row every 10 seconds; a failed read reaches the error
// display with the error's own message and the polling goes on.
TEST_F(TMonitorRemoto, TheTimerPollsAndShowsItsErrors)
{
    QList<TMessageBoxRequest> cajas;
    const TMessageBoxHandler anterior =
        Application().SetMessageBoxHandler([&](const TMessageBoxRequest &caja) {
            cajas << caja;
            return IDOK;
        });
    c.Inicializar(25, false);
    c.Actualizar(&Conexion, gInSessionID, HoraServidor());
    Registrar(QStringLiteral("A"), 7, 0, QString());
    QElapsedTimer reloj;
    reloj.start();
    EXPECT_TRUE(Esperar([&] { return c.Item.Caption() == u"7 de 25"; }, 15'000))
        << c.Item.Caption().toStdString();
    EXPECT_GE(reloj.elapsed(), 9'000);
    EXPECT_EQ(c.Info.Caption(), QStringLiteral("2007 Rojas Paz Ana"));

    Conexion.Close();
    EXPECT_TRUE(Esperar([&] { return !cajas.isEmpty(); }, 15'000));
    EXPECT_TRUE(EstadoProceso()->Timer().Enabled());
    QString mensaje;
    try {
        EstadoProceso()->ActEstado();
    } catch (const Exception &e) {
        mensaje = e.Message;
    }
    Application().SetMessageBoxHandler(anterior);
    ASSERT_EQ(cajas.size(), 1);
    EXPECT_FALSE(mensaje.isEmpty());
    EXPECT_EQ(cajas[0].Text, mensaje);
    EXPECT_EQ(cajas[0].Flags & MB_ICONMASK, MB_ICONERROR);
}

// The row chosen by its key (whole value, any case; the first row when none matches), its texts, the
// server's total and the elapsed time by the server's clock.
TEST_F(TMonitorRemoto, ShowsTheRowOfTheKeyWithTheServersTotal)
{
    Registrar(QStringLiteral("A"), 30, 120, QStringLiteral("Validando horas"));
    Registrar(QStringLiteral("B"), 90, 0, QString());
    const struct
    {
        QString Clave;
        QString Item;
    } casos[] = {
        {QString(), QStringLiteral("30 de 120")},
        {QStringLiteral(" b "), QStringLiteral("90 de 50")}, // its NUM_RGPR 0 keeps the list's count
        {QStringLiteral("Z"), QStringLiteral("30 de 120")},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.Clave.toStdString());
        EsperarPausa();
        c.Inicializar(50, false);
        c.Descripcion.SetCaption(QStringLiteral("antes"));
        const TDateTime inicio = HoraServidor() - (1.0 + 2.0 / 24);
        ActualizarEstadoProceso(&Conexion, 1, gInSessionID, &c.Barra, &c.Info, &c.Tiempo, &c.Item, inicio,
                                &c.Descripcion, caso.Clave);
        EXPECT_EQ(c.Item.Caption(), caso.Item);
        const bool primera = caso.Item.startsWith(u'3');
        EXPECT_EQ(c.Info.Caption(),
                  primera ? QStringLiteral("2030 Rojas Paz Ana") : QStringLiteral("2090 Rojas Paz Ana"));
        // a quarter done: the time left follows the phase
        EXPECT_EQ(c.Descripcion.Caption().section(u',', 0, 0),
                  primera ? QStringLiteral("Validando horas") : QStringLiteral("antes"));
        EXPECT_EQ(c.Barra.MaxValue(), primera ? 120 : 50);
        EXPECT_EQ(c.Barra.Progress(), primera ? 30 : 50);
        EXPECT_TRUE(c.Tiempo.Caption().startsWith(QStringLiteral("1D:2H:0M:")))
            << c.Tiempo.Caption().toStdString();
        // 510 / 50 per display: red first, green once past half.
        EXPECT_EQ(c.Color(), primera ? QColor(10, 255, 0) : QColor(0, 244, 0));
    }
}

// A run large enough that its checking and publishing outlast a poll.
class TMonitorEnEjecucion : public TMonitorRemoto
{
protected:
    TMonitorEnEjecucion()
        : TMonitorRemoto({.Employees = 250'000, .From = Desde, .Days = 1, .Errors = 0, .Warnings = 0})
    {
    }
};

TEST_F(TMonitorEnEjecucion, ShowsTheServersRowWhileARealRunWorks)
{
    c.Inicializar(1, false); // the server's own total replaces the list's count
    const TDateTime inicio = HoraServidor();
    TThGenerador hilo(true);
    hilo.SetDataIn(SolicitudProcesar(CreateGUIDString()));
    hilo.Start();

    // States read while the run works carry the name of its step, not its summary.
    const QStringList pasos{QStringLiteral("Validando horas"), QStringLiteral("Publicando en nómina")};
    struct TEstado
    {
        int Hechos, Total;
        QString Item, Info, Tiempo, Paso;
    };
    std::vector<TEstado> vistos;
    QElapsedTimer reloj;
    reloj.start();
    while (!hilo.isFinished() && reloj.elapsed() < 120'000) {
        c.Descripcion.SetCaption(QString());
        ActualizarEstadoProceso(&Conexion, 1, gInSessionID, &c.Barra, &c.Info, &c.Tiempo, &c.Item, inicio,
                                &c.Descripcion, QString());
        EsperarPausa(); // a read asked for within the last pause is made at its end
        const QString paso = c.Descripcion.Caption().section(u',', 0, 0); // without the time left
        if (pasos.contains(paso))
            vistos.push_back({c.Barra.Progress(), c.Barra.MaxValue(), c.Item.Caption(), c.Info.Caption(),
                              c.Tiempo.Caption(), paso});
    }
    ASSERT_TRUE(hilo.wait(120'000));
    ASSERT_EQ(hilo.FStError, QString());
    ASSERT_FALSE(vistos.empty()) << "the run ended before the monitor saw it (" << reloj.elapsed() << " ms)";

    // The server knows its total once it has read the list, by the time it publishes.
    const auto publicando = std::find_if(vistos.begin(), vistos.end(), [&](const TEstado &e) {
        return e.Paso == pasos.last() && e.Hechos > 0;
    });
    ASSERT_NE(publicando, vistos.end()) << "the monitor never saw the run publish";
    const TEstado &visto = *publicando;
    EXPECT_EQ(visto.Total, 2 * m_demo.Employees); // ordinary and overtime of each employee
    EXPECT_GT(visto.Hechos, 0);
    EXPECT_EQ(visto.Item, QStringLiteral("%1 de %2").arg(visto.Hechos).arg(visto.Total));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+ \\S")).match(visto.Info).hasMatch())
        << visto.Info.toStdString();
    EXPECT_TRUE(TextoTiempo.match(visto.Tiempo).hasMatch()) << visto.Tiempo.toStdString();
    EXPECT_TRUE(EstadoProceso()->Timer().Enabled());
}

} // namespace
