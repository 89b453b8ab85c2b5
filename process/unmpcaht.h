#pragma once

#include "framework/frmformaprocesos.h"
#include "framework/veltradbgrid.h"
#include "framework/zinfoayuda.h"
#include "framework/zpfield.h"
#include "framework/zsfecha.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/dbedit.h"
#include "platform/ui/edit.h"
#include "platform/ui/gauge.h"
#include "platform/ui/groupbox.h"
#include "platform/ui/label.h"
#include "platform/ui/pagecontrol.h"
#include "process/ejecucion.h"

class TDtmGnLibre;

// The hours process window: the date range, the ordinary-hours and overtime prototypes, the list
// of accumulated hours they select, and the page that follows a run, which TEjecucionNmPcaht drives.
// Its start-up runs while it is created and needs the data module DtmNmPcaht and a reachable
// application server.
class TFrmNmPcaht : public TFrmFormaProcesos
{
public:
    explicit TFrmNmPcaht(QWidget *parent = nullptr);
    ~TFrmNmPcaht() override;

    void FormCreate(QObject *Sender) override;
    void cmbEmpresaChange(QObject *Sender) override;
    void EdtFecInicKeyPress(QObject *Sender, QChar &Key);
    void EdtFecFinaKeyPress(QObject *Sender, QChar &Key);
    void EdtFecInicExit(QObject *Sender);
    void EdtFecFinaExit(QObject *Sender);
    void ZsFecInicClick(QObject *Sender);
    void ZsFecFinaClick(QObject *Sender);
    void ZPFldCodProhClick(QObject *Sender);
    void ZPFldCodProSClick(QObject *Sender);
    void ZSDBQbe1SetupParametros();
    void BitBtnAceptaClick(QObject *Sender);
    void BitBtnActualizarClick(QObject *Sender);
    void BitBtnErroresClick(QObject *Sender);
    // Asks the server to stop the run under way; a run it stopped ends in a summary of its own.
    void BitBtnCancelarClick(QObject *Sender);
    bool SetupHiperVinculos();
    TDateTime FechaServidor();
    // The request of the run (`pStOperacion` "Procesar") or of its summary ("Resumen") for the dates,
    // the prototypes and the list's filter the window holds.
    Variant SolicitudDelProceso(const QString &pStOperacion, const QString &pStGuidProc);

    TDateTime gDtFecInic = 0;
    TDateTime gDtFecFina = 0;
    TDateTime gDtHorInic = 0;

    // The module's general library, set by the load; without one the run keeps a library of its own.
    TDtmGnLibre *GnLibre = nullptr;

    TGroupBox *grbFecInic;
    TEdit *EdtFecInic;
    TZsFecha *ZsFecInic;
    TGroupBox *grbFecFina;
    TEdit *EdtFecFina;
    TZsFecha *ZsFecFina;
    TLabel *LblCodProH;
    TDBEdit *DBECOD_PROH;
    TDBEdit *DBENOM_PROH;
    TZPField *ZPFldCodProh;
    TLabel *LblCodProS;
    TDBEdit *DBECOD_PROS;
    TDBEdit *DBENOM_PROS;
    TZPField *ZPFldCodProS;
    TPageControl *PgeProceso;
    TTabSheet *TbsRegistros;
    TGroupBox *grbMain;
    TVeltraDBgrid *VeltraDBgrid1;
    TTabSheet *TbsProgreso;
    TGauge *GgePorProc;
    TLabel *LblTitNomEmpl;
    TLabel *LblTitEllapsed;
    TLabel *LblNomEmpl;
    TLabel *LblEllapsed;
    TLabel *LblTitDesProc;
    TLabel *LblDesProc; // the run's phase and the time it has left
    TLabel *LblItemActual;
    TButton *BitBtnActualizar;
    TButton *BitBtnErrores;
    TButton *BitBtnCancelar;
    TZInfoAyuda *ZInfoAyuda;

private:
    void crearFechas();
    void crearPrototipos();
    void crearPaginas();
    void crearBotones();
    void aceptarTeclaFecha(QChar &pChTecla) const;
    void salirFecha(TEdit &pEdit, TDateTime &pDtFecha, const QString &pStMensaje);
    void elegirFecha(TZsFecha &pPicker, TEdit &pEdit, TDateTime &pDtFecha);
    void buscarPrototipo(TZPField &pBoton);

    TEjecucionNmPcaht m_ejecucion;
};

// The module-wide instance, created by the load and freed by the unload.
extern TFrmNmPcaht *FrmNmPcaht;
