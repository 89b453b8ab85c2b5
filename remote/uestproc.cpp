/*
 * Keeps one monitor that reads the state of a long process and paints it on a gauge and labels
 * owned by the caller. Inicializar chooses the mode and resets the display, and ActualizarEstado
 * stores the connection, keys and controls for later reads. Ticks, explicit calls and locally
 * recorded states all end in ActEstado, which decides whether to read now or later, gets the row
 * from abrirRegistro and paints it with mostrarEstado. Painting serves window messages, so these
 * methods can be entered again before the first call returns. The free functions at the end
 * forward to the single instance.
 */
#include "remote/uestproc.h"

#include "framework/sclientdataset.h"
#include "framework/sdcomconnection.h"
#include "library/tiempotranscurrido.h"
#include "platform/rtl/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/gauge.h"
#include "platform/ui/label.h"

#include <QColor>
#include <QScopedValueRollback>
#include <algorithm>

using namespace rtl;

namespace {

// Both values are milliseconds. PausaSondeo is used doubled: 2 * 666 = 1332 ms between remote
// reads.
constexpr int IntervaloSondeo = 10'000;
constexpr int PausaSondeo = 666;

std::unique_ptr<TEstTimer> &Monitor()
{
    static std::unique_ptr<TEstTimer> monitor;
    return monitor;
}

} // namespace

TEstTimer::TEstTimer() : FTimer(std::make_unique<TTimer>())
{
    // The timer stays off until ActualizarEstado has supplied a connection and keys to read with.
    // The handlers capture this, which holds because the class cannot be copied or moved.
    FTimer->SetEnabled(false);
    FTimer->SetInterval(IntervaloSondeo);
    FTimer->OnTimer = [this](QObject *sender) { TimerActualizar(sender); };
    FTmrAplazado.setSingleShot(true);
    // A coarse Qt timer may fire about 5% early, some 66 ms of 1332; ActEstado would then find the
    // pause still running and have to arm the timer again.
    FTmrAplazado.setTimerType(Qt::PreciseTimer); // not before the pause is over
    // As a tick's: a failure reaches the error display.
    FTmrAplazado.callOnTimeout([this] { Application().RunGuarded([this] { ActEstado(); }); });
}

TEstTimer::~TEstTimer() = default;

void TEstTimer::Inicializar(TGauge *pBarra, int32_t pInCantReg, TLabel *pLblInformacion, TLabel *pLblTiempo,
                            TLabel *pLblItemActual, TLabel *pLblDesProc, bool pBoLocal)
{
    FBoLocal = pBoLocal;
    if (FBoLocal) {
        // A new dataset has no fields, and abrirRegistro takes that as "no state yet" until
        // RegistrarProceso defines them.
        FKdsGnRgpro = std::make_shared<TClientDataSet>();
    } else {
        FCdsGnRgpro = std::make_shared<SClientDataSet>();
        // An empty parameter list makes abrirRegistro create its parameters at the first read of
        // the run.
        FCdsGnRgpro->Params().Clear();
    }
    FCantRegis = pInCantReg;
    FBarra = pBarra;
    FLblInfo = pLblInformacion;
    FLblTiempo = pLblTiempo;
    FLblItemActual = pLblItemActual;
    // The description label is optional, and null keeps the one given earlier. The other controls
    // are used without a check and must exist.
    if (pLblDesProc)
        FLblDesProc = pLblDesProc;

    FLblInfo->SetCaption(QString());
    FLblTiempo->SetCaption(QStringLiteral("0D:0H:0M:0S"));
    FLblItemActual->SetCaption(QStringLiteral("0 de ") + QString::number(pInCantReg));
    if (pLblDesProc)
        pLblDesProc->SetCaption(QStringLiteral("Procesando..."));

    FCodEmpl = 0;
    // With no phase and no last view, faltante times the first phase from the start of the run.
    FStFase.clear();
    FDtUltimaVista = 0;
    FBarra->SetMaxValue(pInCantReg);
    FBarra->SetProgress(0);
    FColorRojo = 0;
    FColorVerde = 255;
    FBarra->SetForeColor(QColor(0, 255, 0));
    // Half the items raise red and the other half lower green: for 200 items the step is 255 / 100
    // = 2.55. For 0 items the floating-point division gives infinity, which pasoDeColor clamps to
    // 0 or 255. The step is not recalculated when mostrarEstado corrects the total.
    FPasosDeColor = 255.0 / (double(pInCantReg) / 2.0);
}

void TEstTimer::ActualizarEstado(SDCOMConnection *pDcomClient, int16_t pSmCodEmpr, int32_t pInSessionID,
                                 TGauge *pBarra, TLabel *pLblInformacion, TLabel *pLblTiempo,
                                 TLabel *pLblItemActual, TDateTime pDtHorInic, TLabel *pLblDesProc,
                                 const QString &pStResRgpr)
{
    FDComCnction = pDcomClient;
    FCodEmpr = pSmCodEmpr;
    FInSessionID = pInSessionID;
    FBarra = pBarra;
    FLblInfo = pLblInformacion;
    FLblTiempo = pLblTiempo;
    FLblItemActual = pLblItemActual;
    if (pLblDesProc)
        FLblDesProc = pLblDesProc;
    FDtHorInic = pDtHorInic;
    // Off while the state is shown, because showing it serves messages and a tick could come in
    // between. Polling resumes below in remote mode only; if ActEstado raises, it stays off until
    // the next call.
    FTimer->SetEnabled(false);
    FStKeyPrg = pStResRgpr;
    ActEstado();
    FTimer->SetEnabled(!FBoLocal);
}

void TEstTimer::ActEstado()
{
    // A new QDeadlineTimer has already expired, so the first remote read is made at once. The
    // pause is set only after a read that did not raise, so a failed one does not delay the next.
    if (!FBoLocal && (FBoLeyendo || !FDtFinPausa.hasExpired())) {
        // Requests that arrive while the timer is armed merge into one read. A request 400 ms
        // after a read waits the remaining 932 ms. During a read the end of the pause is not known
        // yet, so a full pause is taken, and ActEstado checks again when it fires.
        if (!FTmrAplazado.isActive())
            FTmrAplazado.start(FBoLeyendo ? 2 * PausaSondeo : int(FDtFinPausa.remainingTime()));
        return;
    }
    {
        const QScopedValueRollback leyendo(FBoLeyendo, !FBoLocal);
        // Held to the end: the registry being shown outlives a new run started meanwhile.
        if (const std::shared_ptr<TDataSet> registro = abrirRegistro()) {
            // The result of Locate is not checked: if the key is not found, the row the registry
            // stands on is shown.
            const QString clave = FStKeyPrg.trimmed();
            if (!clave.isEmpty())
                registro->Locate(QStringLiteral("RES_RGPR"), Variant(clave), {loCaseInsensitive});
            // Before its first row a run counts nothing yet, but its time and phase move.
            if (!registro->IsEmpty() &&
                (registro->FieldByName(QStringLiteral("NRO_REGI")).AsInteger() > 0 ||
                 !registro->FieldByName(QStringLiteral("DES_RGPR")).AsString().trimmed().isEmpty()))
                mostrarEstado(*registro);
        }
    }
    // The server's row changes slowly: twice 666 ms before the next read, this one shown or not.
    if (!FBoLocal)
        FDtFinPausa.setRemainingTime(2 * PausaSondeo);
}

// The registry to read: nullptr while the local one holds no state yet.
std::shared_ptr<TDataSet> TEstTimer::abrirRegistro()
{
    if (FBoLocal)
        return FKdsGnRgpro->FindField(QStringLiteral("COD_EMPL")) ? FKdsGnRgpro : nullptr;
    const std::shared_ptr<SClientDataSet> cds = FCdsGnRgpro;
    SClientDataSet &registro = *cds;
    // Closing first makes Open ask the server again with the current connection and parameters.
    registro.Close();
    registro.RemoteServer = FDComCnction;
    registro.ProviderName = QStringLiteral("DtsPGnRgpro");
    TParams &params = registro.Params();
    if (params.Count() == 0) {
        params.CreateParam(ftSmallint, QStringLiteral("PSM_COD_EMPR"), ptInput);
        params.CreateParam(ftInteger, QStringLiteral("PIN_RMT_IPRO"), ptInput);
        params.CreateParam(ftString, QStringLiteral("PST_COD_PROG"), ptInput);
        params.CreateParam(ftString, QStringLiteral("PST_COD_USUA"), ptInput);
    }
    // Only the company and the session number are set at each read; the two text parameters are
    // given no value here.
    params.ParamByName(QStringLiteral("PSM_COD_EMPR")).SetAsSmallInt(FCodEmpr);
    params.ParamByName(QStringLiteral("PIN_RMT_IPRO")).SetAsInteger(FInSessionID);
    registro.Open();
    return cds;
}

void TEstTimer::mostrarEstado(TDataSet &pRegistro)
{
    const auto campo = [&pRegistro](const char *nombre) -> TField & {
        return pRegistro.FieldByName(QString::fromLatin1(nombre));
    };
    const int32_t hechos = campo("NRO_REGI").AsInteger();
    TDateTime fin = 0;
    // In remote mode the end of the elapsed time comes from the server's clock, which costs a
    // second call for each state shown.
    if (FBoLocal) {
        fin = Now();
    } else {
        QList<Variant> ninguno;
        fin = FDComCnction->AppServerCall(QStringLiteral("BuscarFechaServidor"), ninguno).AsDouble();
    }
    FLblTiempo->SetCaption(TiempoTranscurrido(FDtHorInic, fin));
    if (hechos > 0)
        FLblInfo->SetCaption(campo("COD_EMPL").AsString() + u' ' + campo("NOM_EMPL").AsString().trimmed());
    // A row without a total keeps the count already known. The maximum changes before the progress
    // is set, so both are on the same scale.
    const int32_t total = campo("NUM_RGPR").AsInteger();
    if (total > 0 && total != FCantRegis) {
        FCantRegis = total;
        FBarra->SetMaxValue(total);
    }
    if (FLblDesProc) {
        const QString descripcion = campo("DES_RGPR").AsString().trimmed();
        if (!descripcion.isEmpty())
            FLblDesProc->SetCaption(descripcion + faltante(descripcion, hechos, fin));
    }
    // A phase that counts nothing yet (the list still read, publishing about to start) shows 0, with
    // neither an employee nor a step of colour.
    const int32_t mostrados = std::max(hechos, 0);
    FBarra->SetProgress(mostrados);
    FLblItemActual->SetCaption(QString::number(mostrados) + QStringLiteral(" de ") +
                               QString::number(FCantRegis));
    // Comes after SetProgress, because pasoDeColor works from the gauge's own progress and
    // maximum.
    if (hechos > 0)
        pasoDeColor();
    FBarra->repaint();
    Application().ProcessMessages();
    // Read after the messages: a nested poll may have reopened the registry meanwhile.
    FCodEmpl = campo("COD_EMPL").AsFloat();
}

// ", quedan unos <tiempo>": the time the phase that `pStDescripcion` names needs for its other items at
// the pace it went so far, once a tenth of the items is done. A phase is the description's text before a
// parenthesis (the reading phase counts its seconds there); each phase counts the items again.
QString TEstTimer::faltante(const QString &pStDescripcion, int32_t pInHechos, TDateTime pDtAhora)
{
    const QString fase = pStDescripcion.section(u'(', 0, 0).trimmed();
    if (fase != FStFase) {
        // It began after the state shown last (or the run's start), and counts from 0.
        FStFase = fase;
        FDtIniFase = FDtUltimaVista > 0 ? FDtUltimaVista : FDtHorInic;
    }
    // Stored only after the phase check above, which needs the time of the previous view.
    FDtUltimaVista = pDtAhora;
    // With 200 items nothing is estimated before 20 are done. As the total is above 0 here, this
    // test also guarantees that pInHechos is not 0 in the division below.
    if (FCantRegis <= 0 || pInHechos * 10 < FCantRegis || pInHechos >= FCantRegis || FDtIniFase <= 0 ||
        pDtAhora <= FDtIniFase)
        return {};
    // With 50 of 200 items done in 10 minutes, 10 * 150 / 50 gives 30 minutes left.
    const TDateTime resta = (pDtAhora - FDtIniFase) * double(FCantRegis - pInHechos) / double(pInHechos);
    return QStringLiteral(", quedan unos ") + TiempoTranscurrido(0, resta);
}

// One step per displayed state: red rises up to half the bar, then green falls.
void TEstTimer::pasoDeColor()
{
    // Exactly half still raises red: 100 of 200 adds to red, 101 starts lowering green, so the
    // middle of the bar is near yellow.
    const double avance = double(FBarra->Progress()) / double(FBarra->MaxValue());
    if (avance > 0.5)
        FColorVerde = std::max(0.0, FColorVerde - FPasosDeColor);
    else
        FColorRojo = std::min(255.0, FColorRojo + FPasosDeColor);
    FBarra->SetForeColor(QColor(int(FColorRojo), int(FColorVerde), 0));
}

void TEstTimer::TimerActualizar(QObject *)
{
    ActEstado();
}

void TEstTimer::FinalizarEstado()
{
    // Stops the polling only: a read already put off by FTmrAplazado is still made, and the
    // controls keep what they show.
    FTimer->SetEnabled(false);
}

void TEstTimer::RegistrarProceso(const QString &pStCodUsua, const QString &pStCodProg, int32_t pInIdProc,
                                 int16_t pSmCodEmpr, double pDoCodEmpl, const QString &pStNomEmpl,
                                 int32_t pSmNroRegi, const QString &pStResRgpr, const QString &pStDesRgpr,
                                 TDateTime pDtFecRgpr, int32_t pInNumRgpr)
{
    if (!FBoLocal)
        return;
    // A total of 0 means "unchanged" and takes the count known so far.
    const int32_t total = pInNumRgpr != 0 ? pInNumRgpr : FCantRegis;
    TClientDataSet &registro = *FKdsGnRgpro;
    if (!registro.Active())
        definirRegistroLocal();
    try {
        // Only the latest state is kept.
        registro.EmptyDataSet();
        registro.Append();
        registro.FieldByName(QStringLiteral("NRO_REGI")).SetAsInteger(pSmNroRegi);
        registro.FieldByName(QStringLiteral("COD_EMPL")).SetAsFloat(pDoCodEmpl);
        registro.FieldByName(QStringLiteral("NOM_EMPL")).SetAsString(pStNomEmpl);
        registro.FieldByName(QStringLiteral("RES_RGPR")).SetAsString(pStResRgpr);
        registro.FieldByName(QStringLiteral("DES_RGPR")).SetAsString(pStDesRgpr);
        registro.FieldByName(QStringLiteral("FEC_RGPR")).SetAsDateTime(pDtFecRgpr);
        registro.FieldByName(QStringLiteral("NUM_RGPR")).SetAsFloat(total);
        registro.FieldByName(QStringLiteral("COD_EMPR")).SetAsInteger(pSmCodEmpr);
        registro.FieldByName(QStringLiteral("RMT_IPRO")).SetAsInteger(pInIdProc);
        registro.FieldByName(QStringLiteral("COD_PROG")).SetAsString(pStCodProg);
        registro.FieldByName(QStringLiteral("COD_USUA")).SetAsString(pStCodUsua);
        registro.Post();
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Iniciar Registro del Proceso: ") + e.Message);
    }
    // Outside the try, so a display error does not get the registration prefix. The start time is
    // the one last given to ActualizarEstado, so that call has to come before the first
    // registration. The empty key skips Locate, as there is only one row.
    ActualizarEstado(FDComCnction, pSmCodEmpr, pInIdProc, FBarra, FLblInfo, FLblTiempo, FLblItemActual,
                     FDtHorInic, FLblDesProc, QString());
}

void TEstTimer::definirRegistroLocal()
{
    // RegistrarProceso and mostrarEstado find these fields by name, so a new one must be defined
    // here first. CreateDataSet also opens the dataset, so this runs once per Inicializar.
    TFieldDefs &campos = FKdsGnRgpro->FieldDefs();
    campos.Clear();
    campos.Add(QStringLiteral("RMT_IPRO"), ftInteger);
    campos.Add(QStringLiteral("COD_EMPR"), ftSmallint);
    campos.Add(QStringLiteral("COD_EMPL"), ftFloat);
    campos.Add(QStringLiteral("NOM_EMPL"), ftString, 128);
    campos.Add(QStringLiteral("NRO_REGI"), ftInteger);
    campos.Add(QStringLiteral("COD_USUA"), ftString, 8);
    campos.Add(QStringLiteral("COD_PROG"), ftString, 8);
    campos.Add(QStringLiteral("RES_RGPR"), ftString, 1);
    campos.Add(QStringLiteral("DES_RGPR"), ftString, 255);
    campos.Add(QStringLiteral("FEC_RGPR"), ftDateTime);
    campos.Add(QStringLiteral("NUM_RGPR"), ftFloat);
    FKdsGnRgpro->CreateDataSet();
}

void InicializarEstadoProceso(TGauge *pBarra, int32_t pInCantReg, TLabel *pLblInformacion, TLabel *pLblTiempo,
                              TLabel *pLblItemActual, TLabel *pLblDesProc, bool pBoLocal)
{
    // Later runs reuse the same monitor, and a pause left by the previous run still applies to
    // them.
    if (!Monitor())
        Monitor() = std::make_unique<TEstTimer>();
    Monitor()->Inicializar(pBarra, pInCantReg, pLblInformacion, pLblTiempo, pLblItemActual, pLblDesProc,
                           pBoLocal);
}

void ActualizarEstadoProceso(SDCOMConnection *pDcomClient, int16_t pSmCodEmpr, int32_t pInSessionID,
                             TGauge *pBarra, TLabel *pLblInformacion, TLabel *pLblTiempo,
                             TLabel *pLblItemActual, TDateTime pDtHorInic, TLabel *pLblDesProc,
                             const QString &pStResRgpr)
{
    if (Monitor())
        Monitor()->ActualizarEstado(pDcomClient, pSmCodEmpr, pInSessionID, pBarra, pLblInformacion,
                                    pLblTiempo, pLblItemActual, pDtHorInic, pLblDesProc, pStResRgpr);
}

void LiberarEstadoProceso()
{
    // Pointers obtained from EstadoProceso are invalid from here on; the next
    // InicializarEstadoProceso creates another monitor.
    Monitor().reset();
}

TEstTimer *EstadoProceso()
{
    return Monitor().get();
}
