#pragma once

#include "platform/rtl/datetime.h"
#include "platform/ui/timer.h"

#include <QDeadlineTimer>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <memory>

class SClientDataSet;
class SDCOMConnection;
class TClientDataSet;
class TDataSet;
class TGauge;
class TLabel;

// Shows how far a long process has come from its process-registry row (GN_RGPRO): a gauge that
// fills and turns from green through yellow to red, the employee last handled, the elapsed time and
// "done de total". Remote mode reads the server's row through "DtsPGnRgpro" and then polls every 10
// seconds; local mode shows each state the client records with RegistrarProceso.
//
// After a remote read the monitor pauses 1332 ms, so that a burst of clicks does not flood the
// server: a read asked for meanwhile (a click, a tick, a nested call while the state is shown) is
// made once, when the pause is over, and the call returns at once. The window's thread never waits.
class TEstTimer
{
public:
    TEstTimer();
    ~TEstTimer();
    TEstTimer(const TEstTimer &) = delete;
    TEstTimer &operator=(const TEstTimer &) = delete;

    void Inicializar(TGauge *pBarra, int32_t pInCantReg, TLabel *pLblInformacion, TLabel *pLblTiempo,
                     TLabel *pLblItemActual, TLabel *pLblDesProc, bool pBoLocal);
    void ActualizarEstado(SDCOMConnection *pDcomClient, int16_t pSmCodEmpr, int32_t pInSessionID,
                          TGauge *pBarra, TLabel *pLblInformacion, TLabel *pLblTiempo, TLabel *pLblItemActual,
                          TDateTime pDtHorInic, TLabel *pLblDesProc, const QString &pStResRgpr);
    void ActEstado();
    void TimerActualizar(QObject *pSender);
    void FinalizarEstado();
    void RegistrarProceso(const QString &pStCodUsua, const QString &pStCodProg, int32_t pInIdProc,
                          int16_t pSmCodEmpr, double pDoCodEmpl, const QString &pStNomEmpl,
                          int32_t pSmNroRegi, const QString &pStResRgpr, const QString &pStDesRgpr,
                          TDateTime pDtFecRgpr, int32_t pInNumRgpr);

    const TTimer &Timer() const { return *FTimer; }
    // Whether a read asked for now is made at once, not put off until the pause after the last is over.
    bool LeeAlMomento() const { return FBoLocal || (!FBoLeyendo && FDtFinPausa.hasExpired()); }

private:
    std::shared_ptr<TDataSet> abrirRegistro();
    void mostrarEstado(TDataSet &pRegistro);
    void pasoDeColor();
    QString faltante(const QString &pStDescripcion, int32_t pInHechos, TDateTime pDtAhora);
    void definirRegistroLocal();

    SDCOMConnection *FDComCnction = nullptr;
    std::unique_ptr<TTimer> FTimer;
    int16_t FCodEmpr = 0;
    int32_t FCantRegis = 0;
    int32_t FInSessionID = 0;
    TGauge *FBarra = nullptr;
    TLabel *FLblDesProc = nullptr;
    TLabel *FLblInfo = nullptr;
    TLabel *FLblTiempo = nullptr;
    TLabel *FLblItemActual = nullptr;
    // Shared: a run started from a message served while a state is shown replaces them under it.
    std::shared_ptr<SClientDataSet> FCdsGnRgpro;
    std::shared_ptr<TClientDataSet> FKdsGnRgpro;
    TDateTime FDtHorInic = 0;
    double FCodEmpl = 0;
    double FColorRojo = 0;
    double FColorVerde = 255;
    double FPasosDeColor = 0;
    bool FBoLocal = false;
    QString FStKeyPrg;
    QString FStFase; // the phase last shown, and when it began
    TDateTime FDtIniFase = 0;
    TDateTime FDtUltimaVista = 0; // when the last state was shown
    bool FBoLeyendo = false;      // a remote read is under way
    QDeadlineTimer FDtFinPausa;   // the pause after the last remote read
    QTimer FTmrAplazado;          // the read asked for during the pause
};

// The module-wide monitor: created by the first InicializarEstadoProceso, freed (timer included) by
// LiberarEstadoProceso, which the module's unload calls.
void InicializarEstadoProceso(TGauge *pBarra, int32_t pInCantReg, TLabel *pLblInformacion, TLabel *pLblTiempo,
                              TLabel *pLblItemActual, TLabel *pLblDesProc, bool pBoLocal);
// Does nothing before the first InicializarEstadoProceso.
void ActualizarEstadoProceso(SDCOMConnection *pDcomClient, int16_t pSmCodEmpr, int32_t pInSessionID,
                             TGauge *pBarra, TLabel *pLblInformacion, TLabel *pLblTiempo,
                             TLabel *pLblItemActual, TDateTime pDtHorInic, TLabel *pLblDesProc,
                             const QString &pStResRgpr);
void LiberarEstadoProceso();
// The module-wide monitor, or nullptr before the first InicializarEstadoProceso.
TEstTimer *EstadoProceso();
