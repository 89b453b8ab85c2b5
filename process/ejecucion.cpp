#include "process/ejecucion.h"

#include "framework/session.h"
#include "library/ugnlibre.h"
#include "platform/ui/application.h"
#include "process/dnmpcaht.h"
#include "process/hallazgo.h"
#include "process/unmpcaht.h"
#include "remote/thgenerador.h"
#include "remote/uestproc.h"

#include <QEventLoop>
#include <QTimer>
#include <QUuid>

using namespace rtl;

namespace {

const QChar CR = u'\r';
// The server's answer to a run it stopped at the user's request.
const QString ProcesoCancelado = QStringLiteral("Proceso cancelado por el usuario; no se publicó nada.");
// The findings a host without a window is shown (see publicarHallazgos).
constexpr int HallazgosParaElHost = 20;

bool Cancelado(const TThGenerador &pHilo)
{
    return pHilo.FStError.isEmpty() && VarIsArray(pHilo.FDataOut) && VarArrayHighBound(pHilo.FDataOut) >= 0 &&
           VarToStr(pHilo.FDataOut[0]) == ProcesoCancelado;
}

} // namespace

TEjecucionNmPcaht::TEjecucionNmPcaht(TFrmNmPcaht &pForma) : m_forma(pForma) {}

TEjecucionNmPcaht::~TEjecucionNmPcaht() = default;

TDtmGnLibre &TEjecucionNmPcaht::libreria()
{
    if (m_forma.GnLibre)
        return *m_forma.GnLibre;
    if (!m_libreriaPropia)
        m_libreriaPropia = std::make_unique<TDtmGnLibre>();
    return *m_libreriaPropia;
}

void TEjecucionNmPcaht::Ejecutar()
{
    const auto empresa = int16_t(Application().Tag);
    libreria().LimpiarLogErrores(*m_forma.DCOMCnction, empresa, gInSessionID, gStCodiUsua, gStNombProg);
    libreria().InicLog();
    const QString guidProc = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    SClientDataSet &horas = *DtmNmPcaht->SClntInfo;
    if (horas.IsEmpty())
        throw Exception(QStringLiteral("Por favor seleccione un conjunto de datos a procesar..."));
    if (!confirmarEjecucion(guidProc))
        return;

    // Freed last on every path; freeing waits for a thread that is still running.
    const std::unique_ptr<TThGenerador> hilo = iniciarGenerador(guidProc);
    Application().MessageBox(QStringLiteral("Podrá consultar el estado del proceso en la pestaña "
                                            "\"Estadísticas del Proceso\".") +
                                 CR +
                                 QStringLiteral("Una vez terminado el proceso se indicará la finalización "
                                                "del mismo."),
                             m_forma.TituloProceso, MB_OK | MB_ICONINFORMATION);
    InicializarEstadoProceso(m_forma.GgePorProc, m_forma.ZSDBQbe1->Dataset()->RecordCount(),
                             m_forma.LblNomEmpl, m_forma.LblEllapsed, m_forma.LblItemActual,
                             m_forma.LblDesProc, false);
    m_forma.TbsProgreso->SetTabVisible(true);
    Application().ProcessMessages();
    m_forma.PgeProceso->SetActivePage(m_forma.TbsProgreso);

    m_forma.ZSDBQbe1->SetEnabled(false);
    m_forma.BitBtnAcepta->SetEnabled(false);
    std::exception_ptr falla;
    try {
        esperarYResumir(*hilo, guidProc);
    } catch (...) {
        falla = std::current_exception();
    }
    terminarEjecucion(falla != nullptr);
    if (falla)
        std::rethrow_exception(falla);
}

bool TEjecucionNmPcaht::confirmarEjecucion(const QString &pStGuidProc)
{
    QList<Variant> resumen{m_forma.SolicitudDelProceso(QStringLiteral("Resumen"), pStGuidProc), Variant()};
    if (m_forma.DCOMCnction->AppServerCall(QStringLiteral("Generic"), resumen).AsInteger() != 0)
        throw Exception(VarToStr(resumen[1][0]));
    return Application().MessageBox(VarToStr(resumen[1][0]) + CR +
                                        QStringLiteral("¿Desea ejecutar el proceso?"),
                                    m_forma.TituloProceso, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
}

std::unique_ptr<TThGenerador> TEjecucionNmPcaht::iniciarGenerador(const QString &pStGuidProc)
{
    auto hilo = std::make_unique<TThGenerador>(true);
    hilo->SetDataIn(m_forma.SolicitudDelProceso(QStringLiteral("Procesar"), pStGuidProc));
    hilo->Start();
    hilo->setPriority(QThread::HighPriority); // a running thread only takes a priority
    return hilo;
}

void TEjecucionNmPcaht::esperarYResumir(TThGenerador &pHilo, const QString &pStGuidProc)
{
    m_forma.gDtHorInic = m_forma.FechaServidor();
    // Sleeps until the thread ends; window messages, the monitor's timer and the buttons of the
    // progress page are served meanwhile.
    QEventLoop espera;
    QObject::connect(&pHilo, &QThread::finished, &espera, &QEventLoop::quit);
    // The monitor's own poll waits 10 s between reads: while the run works the page asks again as soon
    // as the monitor's pause after its last read is over (some 1.3 s), so that every phase shows
    // moving, here and in batch mode. It asks only when the monitor reads at once (a read put off would
    // show its failure in a box of its own); one that fails stops it, and the run's end tells why.
    QTimer avance;
    avance.setInterval(250);
    QObject::connect(&avance, &QTimer::timeout, [this, &avance] {
        if (EstadoProceso() && !EstadoProceso()->LeeAlMomento())
            return;
        try {
            Actualizar();
        } catch (const Exception &) {
            avance.stop();
        }
    });
    avance.start();
    if (!pHilo.isFinished())
        espera.exec();
    avance.stop();
    pHilo.wait(); // its results are read from here on: after its end, not only its signal

    QList<Variant> progreso{
        VarArrayOf({Variant(QStringLiteral("Progreso")), Variant(int32_t(Application().Tag)),
                    Variant(gInSessionID), Variant(gStNombProg), Variant(gStCodiUsua), Variant(pStGuidProc)}),
        Variant()};
    m_forma.DCOMCnction->AppServerCall(QStringLiteral("Generic"), progreso);
    m_forma.TbsProgreso->SetTabVisible(false);
    const TDateTime fin = m_forma.FechaServidor();
    Application().ProcessMessages();
    mostrarResumen(pHilo, progreso[1], libreria().TimeEllapsed(m_forma.gDtHorInic, fin),
                   DtmNmPcaht->SClntInfo->RecordCount());
    Application().ProcessMessages();
}

void TEjecucionNmPcaht::mostrarResumen(const TThGenerador &pHilo, const Variant &pVaProgreso,
                                       const QString &pStTiempo, int pInTotal)
{
    const auto registros = [&](int pInElemento) {
        const QString cuenta = QString::number(pVaProgreso[pInElemento].AsInteger());
        return QStringLiteral("Registros procesados: ") + cuenta + QStringLiteral(" de ") + cuenta + CR;
    };
    if (Cancelado(pHilo)) {
        // Not a fault to look into: nothing was published, and the log holds only the cancel.
        m_forma.BitBtnErrores->SetEnabled(false);
        Application().MessageBox(QStringLiteral("Tiempo Total: ") + pStTiempo + CR +
                                     QStringLiteral("Registros procesados: %1 de %2")
                                         .arg(pVaProgreso[3].AsInteger())
                                         .arg(pInTotal) +
                                     CR + ProcesoCancelado,
                                 m_forma.TituloProceso, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (pHilo.FInResultado != 0 || !pHilo.FStError.isEmpty()) {
        m_forma.BitBtnErrores->SetEnabled(true);
        Application().MessageBox(QStringLiteral("Tiempo Total : ") + pStTiempo + CR + registros(3) +
                                     QStringLiteral("Proceso Terminado con Errores. Ver Detalle."),
                                 m_forma.TituloProceso, MB_OK | MB_ICONERROR);
        return;
    }
    // The warnings' summary asks to verify them: the report shows them.
    const bool avisos = pHilo.FDataOut[1] != Variant(int32_t(0));
    m_forma.BitBtnErrores->SetEnabled(avisos);
    if (avisos)
        Application().MessageBox(QStringLiteral("Tiempo Total: ") + pStTiempo + CR + registros(2) +
                                     QStringLiteral("Proceso Terminado con avisos de verificación.") + CR +
                                     QStringLiteral("Por favor verifique el resultado del envío a Solvane "
                                                    "Cargo - Excel"),
                                 m_forma.TituloProceso, MB_OK | MB_ICONINFORMATION);
    else
        Application().MessageBox(QStringLiteral("Tiempo Total: ") + pStTiempo + CR + registros(3) +
                                     QStringLiteral("Proceso Terminado Exitosamente.") + CR,
                                 m_forma.TituloProceso, MB_OK | MB_ICONINFORMATION);
}

void TEjecucionNmPcaht::terminarEjecucion(bool pBoFallo)
{
    m_forma.TbsProgreso->SetTabVisible(false); // also after a failure before the summary
    m_forma.ZSDBQbe1->SetEnabled(true);
    m_forma.BitBtnAcepta->SetEnabled(true);
    DtmNmPcaht->SClntInfo->Close();
    try {
        libreria().LimpiarRegistroProc(*m_forma.DCOMCnction, int16_t(Application().Tag), gInSessionID,
                                       gStCodiUsua, gStNombProg);
    } catch (const Exception &) {
        // After a failed run (a server that is gone) the first error is the one the user needs.
        if (!pBoFallo)
            throw;
    }
}

void TEjecucionNmPcaht::Actualizar()
{
    ActualizarEstadoProceso(m_forma.DCOMCnction, int16_t(Application().Tag), gInSessionID, m_forma.GgePorProc,
                            m_forma.LblNomEmpl, m_forma.LblEllapsed, m_forma.LblItemActual,
                            m_forma.gDtHorInic, m_forma.LblDesProc, QString());
}

void TEjecucionNmPcaht::Cancelar()
{
    QList<Variant> args{VarArrayOf({Variant(QStringLiteral("Cancelar"))}), Variant()};
    m_forma.DCOMCnction->AppServerCall(QStringLiteral("Generic"), args);
}

void TEjecucionNmPcaht::MostrarErrores()
{
    const auto empresa = int16_t(Application().Tag);
    libreria().gSmCodigoEmpresa = empresa;
    SClientDataSet &log = *DtmNmPcaht->SClntGnDloge;
    log.Close();
    log.Params().ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(empresa);
    log.Params().ParamByName(QStringLiteral("P_RMT_LOGP")).SetAsInteger(gInSessionID);
    log.Open();
    const TRptErroresNmPcaht &reporte = DtmNmPcaht->RptErrores();
    publicarHallazgos(reporte);
    reporte.Reporte().ShowPreview(&m_forma);
}

void TEjecucionNmPcaht::publicarHallazgos(const TRptErroresNmPcaht &pReporte)
{
    // Errors first, as the report prints them.
    SClientDataSet &log = *DtmNmPcaht->SClntGnDloge;
    QList<THallazgo> errores, avisos;
    const TField &texto = log.FieldByName(QStringLiteral("TXT_ERRO"));
    for (log.First(); !log.Eof() && errores.size() < HallazgosParaElHost; log.Next()) {
        const THallazgo hallazgo = THallazgo::Leer(texto.AsString());
        (hallazgo.Aviso ? avisos : errores) << hallazgo;
    }
    log.First();
    const QList<THallazgo> primeros = (errores + avisos).mid(0, HallazgosParaElHost);
    QStringList codigos;
    for (const THallazgo &hallazgo : primeros)
        codigos << hallazgo.CodEmpl;
    const QHash<QString, QString> nombres = DtmNmPcaht->NombresEmpleados(codigos);
    QStringList lineas;
    for (const THallazgo &hallazgo : primeros)
        lineas << QStringList{hallazgo.Aviso ? QStringLiteral("aviso") : QStringLiteral("error"),
                              hallazgo.CodEmpl,
                              nombres.value(hallazgo.CodEmpl),
                              hallazgo.NroCont,
                              hallazgo.CodConc,
                              hallazgo.Periodo,
                              hallazgo.Mensaje}
                      .join(u'\t');
    m_forma.setProperty("ZmErrores", pReporte.Errores());
    m_forma.setProperty("ZmAvisos", pReporte.Avisos());
    m_forma.setProperty("ZmHallazgos", lineas);
}
