// The run of the process from the form on a real zappserver with the demo data: the three
// summaries, the clean-up, the error report, a server that dies mid-run and a cancelled run.

#include "platform/db/dbquery.h"
#include "platform/ui/testing/guitestmain.h"
#include "process/testing/servidorhoras.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace servidorhoras;
using namespace rtl;

namespace {

const QString AvisoDeInicio =
    QStringLiteral("Podrá consultar el estado del proceso en la pestaña \"Estadísticas "
                   "del Proceso\".\rUna vez terminado el proceso se indicará la "
                   "finalización del mismo.");
const QString Tiempo = QStringLiteral("-?\\d+D:-?\\d+H:-?\\d+M:-?\\d+S\\.");

// The first column of the first row of a statement that counts.
int Contar(const QString &pStSql)
{
    const std::unique_ptr<TDbConnection> db = BaseDeDatos();
    TDbQuery consulta;
    consulta.SetConnection(db.get());
    consulta.SQL() << pStSql;
    consulta.Open();
    return consulta.Fields()[0]->AsInteger();
}

// Runs pAccion on the form's message loop every 20 ms until it answers true; bounded.
void MientrasEspera(std::function<bool()> pAccion, int pInIntentos = 1500)
{
    const testing::TestInfo *prueba = testing::UnitTest::GetInstance()->current_test_info();
    QTimer::singleShot(20, qApp, [=] {
        // A test that has ended takes its wait with it: what the action refers to is gone.
        if (testing::UnitTest::GetInstance()->current_test_info() != prueba)
            return;
        if (!pAccion() && pInIntentos > 0)
            MientrasEspera(pAccion, pInIntentos - 1);
    });
}

void IniciarCon(const TDemoOptions &pDemo)
{
    Servidor() = new TServerProcess;
    Servidor()->AddUser(Usuario, Clave, QStringLiteral("A"), {1, 2});
    LoadDemo(*BaseDeDatos(), pDemo);
    Servidor()->Start();
}

// A server of its own per suite: company 1 of the demo with Empleados employees and the faults asked.
template <int PEmpleados, int PErrores, int PAvisos, int PDias = Dias> class Ejecucion : public testing::Test
{
protected:
    static void SetUpTestSuite() { IniciarCon({PEmpleados, Desde, PDias, PErrores, PAvisos}); }
    static void TearDownTestSuite() { Detener(); }

    TMessageBoxRecorder cajas;
    TModulo modulo;
    TFrmNmPcaht &forma = *FrmNmPcaht;
    TDtmNmPcaht &dtm = *DtmNmPcaht;

    // The demo's whole range with both prototypes, loaded with the query button under the conditions
    // given; the list's count.
    int CargarHoras(const QList<TQbeCondicion> &pCondiciones = {})
    {
        forma.EdtFecInic->SetText(DateToStr(QDateToDateTime(Desde)));
        forma.EdtFecInicExit(forma.EdtFecInic);
        forma.EdtFecFina->SetText(DateToStr(QDateToDateTime(Desde.addDays(Dias - 1))));
        forma.EdtFecFinaExit(forma.EdtFecFina);
        // A later run keeps the prototypes of the first.
        for (auto [edit, codigo] : {std::pair{forma.DBECOD_PROH, "10"}, {forma.DBECOD_PROS, "11"}}) {
            if (!edit->text().isEmpty())
                continue;
            QTest::keyClicks(edit, QString::fromLatin1(codigo));
            edit->UpdateRecord();
        }
        forma.ZSDBQbe1->PedirCondiciones = [=](TZSDBQbe &) { return pCondiciones; };
        forma.ZSDBQbe1->Click();
        return dtm.SClntInfo->RecordCount();
    }

    void Ejecutar() { forma.BitBtnAcepta->Click(); }

    QStringList Textos() const
    {
        QStringList textos;
        for (const TMessageBoxRequest &caja : cajas.Boxes())
            textos << caja.Text;
        return textos;
    }

    static QString Resumen(const QString &pStInicio, int pInCuenta, const QString &pStFinal)
    {
        return QRegularExpression::anchoredPattern(
            QRegularExpression::escape(pStInicio) + Tiempo +
            QRegularExpression::escape(QStringLiteral("\rRegistros procesados: %1 de %1\r").arg(pInCuenta) +
                                       pStFinal));
    }

    // Opens the report with the error button, closes its preview from the message loop, and answers
    // what the form then tells a host without a window: the counts and the first findings.
    std::tuple<int, int, QStringList> AbrirReporte()
    {
        MientrasEspera([] {
            QWidget *vista = QApplication::activeModalWidget();
            if (vista)
                vista->close();
            return vista != nullptr;
        });
        forma.BitBtnErrores->Click();
        return {forma.property("ZmErrores").toInt(), forma.property("ZmAvisos").toInt(),
                forma.property("ZmHallazgos").toStringList()};
    }

    // What the clean-up leaves: controls back, the list closed, the registry row gone.
    void EsperarLimpieza()
    {
        EXPECT_FALSE(forma.TbsProgreso->TabVisible());
        EXPECT_TRUE(forma.ZSDBQbe1->Enabled());
        EXPECT_TRUE(forma.BitBtnAcepta->Enabled());
        EXPECT_FALSE(dtm.SClntInfo->Active());
        EXPECT_EQ(forma.VeltraDBgrid1->model()->rowCount(), 0);
        EXPECT_EQ(forma.PgeProceso->ActivePage(), forma.TbsRegistros);
        EXPECT_EQ(forma.grbMain->Caption(), QStringLiteral("Nro. Reg(%1)").arg(registrosCargados));
    }

    int registrosCargados = 0;
};

using EjecucionLimpia = Ejecucion<4, 0, 0>;
using EjecucionConAvisos = Ejecucion<4, 0, 2>;
using EjecucionConErrores = Ejecucion<4, 3, 0>;

TEST_F(EjecucionLimpia, ARunTellsWhereToFollowItThenShowsTheSuccessSummaryAndCleansUp)
{
    registrosCargados = CargarHoras();
    ASSERT_EQ(registrosCargados, 2 * 4);
    const QString sesiones = QStringLiteral("SELECT COUNT(*) FROM GN_SESIO");
    const int sesionesAntes = Contar(sesiones);
    Ejecutar();
    EXPECT_EQ(Contar(sesiones), sesionesAntes + 1) << "the generator thread's login; the form's is open";

    ASSERT_EQ(cajas.Boxes().size(), 3u) << Textos().join(u'\n').toStdString();
    const TMessageBoxRequest &confirmacion = cajas.Boxes()[0];
    EXPECT_EQ(confirmacion.Text,
              QStringLiteral("Prototipo 10 Horas ordinarias: 4 filas, 4 empleados, 320 horas; no "
                             "reemplaza filas publicadas.\r\nPrototipo 11 Horas extras: 4 filas, "
                             "4 empleados, 50 horas; no reemplaza filas publicadas.\r¿Desea "
                             "ejecutar el proceso?"));
    EXPECT_EQ(confirmacion.Flags, MB_OKCANCEL | MB_ICONINFORMATION);
    const TMessageBoxRequest &aviso = cajas.Boxes()[1];
    EXPECT_EQ(aviso.Text, AvisoDeInicio);
    EXPECT_EQ(aviso.Flags, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(aviso.Caption, u"Proceso de Carga Horas trabajadas Peru");
    const TMessageBoxRequest &resumen = cajas.Boxes()[2];
    EXPECT_TRUE(QRegularExpression(Resumen(QStringLiteral("Tiempo Total: "), registrosCargados,
                                           QStringLiteral("Proceso Terminado Exitosamente.\r")))
                    .match(resumen.Text)
                    .hasMatch())
        << resumen.Text.toStdString();
    EXPECT_EQ(resumen.Flags, MB_OK | MB_ICONINFORMATION);
    EXPECT_EQ(resumen.Caption, aviso.Caption);
    EXPECT_FALSE(forma.BitBtnErrores->Enabled());
    EXPECT_GT(forma.gDtHorInic, 0);
    EsperarLimpieza();
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM GN_RGPRO WHERE RMT_IPRO = %1").arg(gInSessionID)),
              0);
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM NM_NOVHO WHERE COD_EMPR = 1")), registrosCargados);
}

TEST_F(EjecucionLimpia, ASecondRunAfterTheFirstSucceedsAndAnUnloadedListOnlyCleansTheLogs)
{
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        cajas.Clear();
        registrosCargados = CargarHoras();
        Ejecutar();
        ASSERT_EQ(cajas.Boxes().size(), 3u) << vuelta << Textos().join(u'\n').toStdString();
        EXPECT_TRUE(cajas.Boxes()[2].Text.endsWith(u"Proceso Terminado Exitosamente.\r")) << vuelta;
        EsperarLimpieza();
    }

    // An earlier run's log of this session, user and program goes before the list is checked.
    BaseDeDatos()->ExecSQL(QStringLiteral("INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                                          "RMT_LOGP, COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) "
                                          "VALUES ('ANA', '2024-03-01', 'A', 1, %1, 'ANA', 'ZNmPcaht', "
                                          "'2024-03-01', 0, 'de antes')")
                               .arg(gInSessionID));
    cajas.Clear();
    Ejecutar();
    EXPECT_EQ(Textos(),
              QStringList{QStringLiteral("Por favor seleccione un conjunto de datos a procesar...")});
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE WHERE RMT_LOGP = %1").arg(gInSessionID)),
              0);
    EXPECT_FALSE(forma.TbsProgreso->TabVisible());
}

TEST_F(EjecucionLimpia, ARefusedLoginOfTheThreadEndsInTheErrorSummaryWithTheServersCounts)
{
    registrosCargados = CargarHoras();
    gStPassUsua = QStringLiteral("otra-clave");
    Ejecutar();

    ASSERT_EQ(cajas.Boxes().size(), 3u) << Textos().join(u'\n').toStdString();
    const TMessageBoxRequest &resumen = cajas.Boxes()[2];
    // The run never reached the server: it left no registry row, so both counts are 0.
    EXPECT_TRUE(QRegularExpression(Resumen(QStringLiteral("Tiempo Total : "), 0,
                                           QStringLiteral("Proceso Terminado con Errores. Ver Detalle.")))
                    .match(resumen.Text)
                    .hasMatch())
        << resumen.Text.toStdString();
    EXPECT_EQ(resumen.Flags, MB_OK | MB_ICONERROR);
    EXPECT_TRUE(forma.BitBtnErrores->Enabled());
    EsperarLimpieza();
}

TEST_F(EjecucionLimpia, AFailingLogCleanupStopsTheRunBeforeAnythingElse)
{
    registrosCargados = CargarHoras();
    gStCodiUsua = QStringLiteral("OTRO"); // the server cleans only the log of the session's own user
    Ejecutar();

    ASSERT_EQ(cajas.Boxes().size(), 1u) << Textos().join(u'\n').toStdString();
    EXPECT_TRUE(cajas.Boxes()[0].Text.startsWith(u"Error al Borrar el Detalle del Log de Errores: "))
        << cajas.Boxes()[0].Text.toStdString();
    EXPECT_EQ(cajas.Boxes()[0].Flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(forma.gDtHorInic, 0);
    EXPECT_FALSE(forma.TbsProgreso->TabVisible());
    // No run, so no clean-up either: the list stays loaded.
    EXPECT_TRUE(dtm.SClntInfo->Active());
    EXPECT_TRUE(forma.ZSDBQbe1->Enabled());
    EXPECT_TRUE(forma.BitBtnAcepta->Enabled());
    EXPECT_FALSE(forma.BitBtnErrores->Enabled());
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM GN_RGPRO WHERE RMT_IPRO = %1").arg(gInSessionID)),
              0);
}

TEST_F(EjecucionLimpia, TheErrorButtonStaysEnabledUntilARunEndsWithoutErrors)
{
    const QString clave = gStPassUsua;
    CargarHoras();
    gStPassUsua = QStringLiteral("otra-clave");
    Ejecutar();
    ASSERT_TRUE(forma.BitBtnErrores->Enabled()) << Textos().join(u'\n').toStdString();

    gStPassUsua = clave;
    cajas.Clear();
    Ejecutar(); // the run emptied the list
    EXPECT_EQ(Textos(),
              QStringList{QStringLiteral("Por favor seleccione un conjunto de datos a procesar...")});
    EXPECT_TRUE(forma.BitBtnErrores->Enabled());

    cajas.Clear();
    registrosCargados = CargarHoras();
    Ejecutar();
    ASSERT_EQ(cajas.Boxes().size(), 3u) << Textos().join(u'\n').toStdString();
    EXPECT_TRUE(cajas.Boxes()[2].Text.endsWith(u"Proceso Terminado Exitosamente.\r"));
    EXPECT_FALSE(forma.BitBtnErrores->Enabled());
}

// The server refuses one prototype for both before anything runs: a run replaces what earlier runs
// published for its prototypes, so one named twice would stand for two.
TEST_F(EjecucionLimpia, TheSamePrototypeForBothIsRefusedBeforeTheRun)
{
    registrosCargados = CargarHoras();
    const QString publicadas = QStringLiteral("SELECT COUNT(*) FROM NM_NOVHO WHERE COD_EMPR = 1");
    const int publicadasAntes = Contar(publicadas);
    dtm.SClntNmTproH->FieldByName(QStringLiteral("COD_PROT")).SetAsInteger(11);
    Ejecutar();

    ASSERT_EQ(cajas.Boxes().size(), 1u) << Textos().join(u'\n').toStdString();
    EXPECT_EQ(cajas.Boxes()[0].Text,
              QStringLiteral("Solicitud inválida: el prototipo de horas ordinarias y el de "
                             "horas extra son el mismo (11); elija dos prototipos distintos."));
    EXPECT_EQ(cajas.Boxes()[0].Flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_FALSE(forma.TbsProgreso->TabVisible());
    EXPECT_TRUE(dtm.SClntInfo->Active()) << "no run, so the list stays loaded";
    EXPECT_EQ(Contar(publicadas), publicadasAntes);
    dtm.SClntNmTproH->FieldByName(QStringLiteral("COD_PROT")).SetAsInteger(10);
}

// The confirmation says what the run replaces; Cancelar there leaves everything as it was.
TEST_F(EjecucionLimpia, TheConfirmationTellsWhatARunReplacesAndCancelarRunsNothing)
{
    registrosCargados = CargarHoras();
    Ejecutar();
    ASSERT_EQ(cajas.Boxes().size(), 3u) << Textos().join(u'\n').toStdString();
    EsperarLimpieza();
    const QString publicadas = QStringLiteral("SELECT COUNT(*) FROM NM_NOVHO WHERE COD_EMPR = 1");
    const int publicadasAntes = Contar(publicadas);

    registrosCargados = CargarHoras();
    QStringList vistas;
    const TMessageBoxHandler anterior =
        Application().SetMessageBoxHandler([&](const TMessageBoxRequest &caja) {
            vistas << caja.Text;
            return IDCANCEL;
        });
    Ejecutar();
    Application().SetMessageBoxHandler(anterior);
    ASSERT_EQ(vistas.size(), 1) << vistas.join(u'\n').toStdString();
    const QRegularExpression reemplaza(QStringLiteral(
        "^Prototipo 10 Horas ordinarias: 4 filas, 4 empleados, 320 horas; reemplaza 4 filas publicadas el "
        "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d\\.\r\nPrototipo 11 Horas extras: 4 filas, 4 empleados, 50 horas; "
        "reemplaza 4 filas publicadas el "));
    EXPECT_TRUE(reemplaza.match(vistas[0]).hasMatch()) << vistas[0].toStdString();
    EXPECT_FALSE(forma.TbsProgreso->TabVisible());
    EXPECT_TRUE(dtm.SClntInfo->Active());
    EXPECT_EQ(Contar(publicadas), publicadasAntes);
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM GN_RGPRO WHERE RMT_IPRO = %1").arg(gInSessionID)),
              0);
}

// What the form shows while a box is up: the boxes come in their place among the run's steps.
struct TEstadoEnCaja
{
    bool PestanaVisible;
    bool ConsultaHabilitada;
    bool ListaAbierta;
    bool ErroresHabilitado;
    bool operator==(const TEstadoEnCaja &) const = default;
};

TEST_F(EjecucionLimpia, TheNoticeComesBeforeTheProgressPageAndTheSummaryBeforeTheCleanUp)
{
    struct TCaso
    {
        bool ClaveErrada;
        TEstadoEnCaja Aviso;
        TEstadoEnCaja Resumen;
    };
    const TCaso casos[] = {
        {false, {false, true, true, false}, {false, false, true, false}},
        {true, {false, true, true, false}, {false, false, true, true}},
    };
    const QString clave = gStPassUsua;
    for (const TCaso &caso : casos) {
        SCOPED_TRACE(caso.ClaveErrada);
        registrosCargados = CargarHoras();
        forma.BitBtnErrores->SetEnabled(false);
        gStPassUsua = caso.ClaveErrada ? QStringLiteral("otra-clave") : clave;
        std::vector<TEstadoEnCaja> estados;
        const TMessageBoxHandler anterior =
            Application().SetMessageBoxHandler([&](const TMessageBoxRequest &) {
                estados.push_back({forma.TbsProgreso->TabVisible(), forma.ZSDBQbe1->Enabled(),
                                   dtm.SClntInfo->Active(), forma.BitBtnErrores->Enabled()});
                return IDOK;
            });
        Ejecutar();
        Application().SetMessageBoxHandler(anterior);
        gStPassUsua = clave;
        ASSERT_EQ(estados.size(), 3u);
        EXPECT_EQ(estados[0], caso.Aviso) << "the confirmation";
        EXPECT_EQ(estados[1], caso.Aviso);
        EXPECT_EQ(estados[2], caso.Resumen);
        EsperarLimpieza();
    }
}

// The list the user filtered with the query button is the list the server loads; the rows the filter
// leaves out stay as an earlier run published them.
TEST_F(EjecucionLimpia, AListFilteredByEmployeeLoadsThatEmployeesRowsOnly)
{
    registrosCargados = CargarHoras();
    Ejecutar();
    ASSERT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM NM_NOVHO WHERE COD_EMPR = 1")), registrosCargados);
    cajas.Clear();

    registrosCargados = CargarHoras({{QStringLiteral("COD_EMPL"), QStringLiteral("3")}});
    ASSERT_EQ(registrosCargados, 2);
    Ejecutar();

    ASSERT_EQ(cajas.Boxes().size(), 3u) << Textos().join(u'\n').toStdString();
    EXPECT_TRUE(cajas.Boxes()[2].Text.endsWith(u"Proceso Terminado Exitosamente.\r"))
        << cajas.Boxes()[2].Text.toStdString();
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM NM_NOVHO WHERE COD_EMPR = 1")), 2 * 4);
    EXPECT_EQ(Contar(QStringLiteral(
                  "SELECT COUNT(*) FROM NM_NOVHO WHERE COD_EMPR = 1 AND COD_EMPL = 3 AND GUI_PROC "
                  "IN (SELECT GUI_PROC FROM NM_NOVHO WHERE COD_EMPR = 1 AND COD_EMPL <> 3)")),
              0)
        << "employee 3's rows come from the filtered run, the others' from the first";
    EsperarLimpieza();
}

TEST_F(EjecucionConAvisos, VerificationWarningsShowThePublishedCountAndTheirOwnSummary)
{
    registrosCargados = CargarHoras();
    ASSERT_EQ(registrosCargados, 2 * 4 + 2);
    Ejecutar();

    ASSERT_EQ(cajas.Boxes().size(), 3u) << Textos().join(u'\n').toStdString();
    const TMessageBoxRequest &resumen = cajas.Boxes()[2];
    EXPECT_TRUE(
        QRegularExpression(Resumen(QStringLiteral("Tiempo Total: "), registrosCargados,
                                   QStringLiteral("Proceso Terminado con avisos de verificación.\rPor "
                                                  "favor verifique el resultado del envío a Solvane "
                                                  "Cargo - Excel")))
            .match(resumen.Text)
            .hasMatch())
        << resumen.Text.toStdString();
    EXPECT_EQ(resumen.Flags, MB_OK | MB_ICONINFORMATION);
    // The summary asks to verify the warnings: the error button opens the report that holds them.
    ASSERT_TRUE(forma.BitBtnErrores->Enabled());
    EsperarLimpieza();
    const auto [errores, avisos, hallazgos] = AbrirReporte();
    EXPECT_EQ(errores, 0);
    EXPECT_EQ(avisos, 2);
    ASSERT_EQ(hallazgos.size(), 2);
    for (const QString &hallazgo : hallazgos) {
        const QStringList partes = hallazgo.split(u'\t');
        ASSERT_EQ(partes.size(), 7) << hallazgo.toStdString();
        EXPECT_EQ(partes[0], u"aviso");
        EXPECT_FALSE(partes[2].isEmpty()) << "the employee's name, which the log does not hold";
        EXPECT_TRUE(partes[6].startsWith(u"aviso de verificación")) << partes[6].toStdString();
    }
}

TEST_F(EjecucionConErrores, ErrorsShowTheErrorSummaryAndTheErrorButtonOpensTheRunsLog)
{
    registrosCargados = CargarHoras();
    ASSERT_EQ(registrosCargados, 2 * 4 + 3);
    Ejecutar();

    ASSERT_EQ(cajas.Boxes().size(), 3u) << Textos().join(u'\n').toStdString();
    const TMessageBoxRequest &resumen = cajas.Boxes()[2];
    EXPECT_TRUE(QRegularExpression(Resumen(QStringLiteral("Tiempo Total : "), registrosCargados,
                                           QStringLiteral("Proceso Terminado con Errores. Ver Detalle.")))
                    .match(resumen.Text)
                    .hasMatch())
        << resumen.Text.toStdString();
    EXPECT_EQ(resumen.Flags, MB_OK | MB_ICONERROR);
    EXPECT_TRUE(forma.BitBtnErrores->Enabled());
    EsperarLimpieza();
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM NM_NOVHO WHERE COD_EMPR = 1")), 0);

    const auto [errores, avisos, hallazgos] = AbrirReporte();
    EXPECT_EQ(errores, 3);
    EXPECT_EQ(avisos, 0);
    EXPECT_EQ(hallazgos.size(), 3);
    EXPECT_EQ(dtm.SClntGnDloge->RecordCount(), 3);
    EXPECT_EQ(dtm.SClntGnDloge->Params().ParamByName(QStringLiteral("P_COD_EMPR")).AsSmallInt(), 1);
    EXPECT_EQ(dtm.SClntGnDloge->Params().ParamByName(QStringLiteral("P_RMT_LOGP")).AsInteger(), gInSessionID);
    EXPECT_EQ(cajas.Boxes().size(), 3u) << Textos().join(u'\n').toStdString();
}

// Long enough to be seen working (one day of hours makes the same two rows per employee, sooner). A
// test that kills the server starts it again on the same data.
class EjecucionEnCurso : public Ejecucion<200000, 0, 0, 1>
{
protected:
    void TearDown() override
    {
        if (!Servidor()->Running())
            Servidor()->Start();
    }

    // Runs pAccion once the form follows the run and the server has handled pInFilas of its rows
    // (0: the run has started).
    void CuandoAvance(int pInFilas, std::function<void()> pAccion)
    {
        MientrasEspera([=] {
            if (!FrmNmPcaht->TbsProgreso->TabVisible() ||
                Contar(QStringLiteral("SELECT COUNT(*) FROM GN_RGPRO WHERE RMT_IPRO = %1 AND NRO_REGI >= %2")
                           .arg(gInSessionID)
                           .arg(pInFilas)) == 0)
                return false;
            pAccion();
            return true;
        });
    }
};

TEST_F(EjecucionEnCurso, UpdatingShowsTheProgressAndThePageIsPaintedMidRun)
{
    registrosCargados = CargarHoras();
    QString itemActual;
    QImage imagen;
    forma.show();
    // The page refreshes itself each second and "Actualizar" asks at once, or after the pause that
    // follows the last read: the page is looked at once it shows a count.
    const QRegularExpression contado(QStringLiteral("^[1-9]\\d* de "));
    MientrasEspera([&] {
        if (!FrmNmPcaht->TbsProgreso->TabVisible())
            return false;
        if (!contado.match(forma.LblItemActual->text()).hasMatch()) {
            forma.BitBtnActualizar->Click();
            return false;
        }
        itemActual = forma.LblItemActual->text();
        imagen = forma.grab().toImage();
        return true;
    });
    Ejecutar();

    const QRegularExpressionMatch avance =
        QRegularExpression(QStringLiteral("^(\\d+) de (\\d+)$")).match(itemActual);
    ASSERT_TRUE(avance.hasMatch()) << itemActual.toStdString();
    EXPECT_GT(avance.captured(1).toInt(), 0);
    EXPECT_EQ(avance.captured(2).toInt(), registrosCargados);
    EXPECT_FALSE(imagen.isNull());
    ASSERT_EQ(cajas.Boxes().size(), 3u) << Textos().join(u'\n').toStdString();
    EXPECT_TRUE(cajas.Boxes()[2].Text.endsWith(u"Proceso Terminado Exitosamente.\r"));
    const QString carpeta = qEnvironmentVariable("ZM_SCREENSHOT_DIR");
    if (!carpeta.isEmpty()) {
        EXPECT_TRUE(imagen.save(QDir(carpeta).filePath(QStringLiteral("progreso.png"))));
    }
}

TEST_F(EjecucionEnCurso, ACancelledRunPublishesNothingLogsTheCancelAndEndsInASummaryOfItsOwn)
{
    registrosCargados = CargarHoras();
    const QString publicadas = QStringLiteral("SELECT COUNT(*) FROM NM_NOVHO WHERE COD_EMPR = 1");
    const int publicadasAntes = Contar(publicadas);
    forma.BitBtnErrores->SetEnabled(true); // as an earlier run with errors leaves it
    CuandoAvance(0, [&] { forma.BitBtnCancelar->Click(); });
    Ejecutar();

    ASSERT_EQ(cajas.Boxes().size(), 3u) << Textos().join(u'\n').toStdString();
    const TMessageBoxRequest &resumen = cajas.Boxes()[2];
    const QRegularExpression cancelado(QRegularExpression::anchoredPattern(
        QStringLiteral("Tiempo Total: ") + Tiempo +
        QStringLiteral("\rRegistros procesados: \\d+ de %1\r").arg(registrosCargados) +
        QRegularExpression::escape(QStringLiteral("Proceso cancelado por el usuario; no se publicó nada."))));
    EXPECT_TRUE(cancelado.match(resumen.Text).hasMatch()) << resumen.Text.toStdString();
    EXPECT_EQ(resumen.Flags, MB_OK | MB_ICONINFORMATION);
    EXPECT_FALSE(forma.BitBtnErrores->Enabled()) << "nothing to look into";
    EsperarLimpieza();
    EXPECT_EQ(Contar(publicadas), publicadasAntes);
    EXPECT_EQ(Contar(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE WHERE RMT_LOGP = %1 AND TXT_ERRO LIKE "
                                    "'%cancelado%'")
                         .arg(gInSessionID)),
              1);
}

TEST_F(EjecucionEnCurso, AServerThatDiesMidRunEndsTheWaitCleansUpAndShowsTheError)
{
    registrosCargados = CargarHoras();
    CuandoAvance(10, [] { Servidor()->Kill(); });
    Ejecutar();

    // Without a server there are no counts for a summary: the failure itself reaches the user.
    ASSERT_EQ(cajas.Boxes().size(), 3u) << Textos().join(u'\n').toStdString();
    EXPECT_EQ(cajas.Boxes()[2].Flags, MB_OK | MB_ICONERROR);
    EXPECT_FALSE(cajas.Boxes()[2].Text.isEmpty());
    EsperarLimpieza();
}

} // namespace
