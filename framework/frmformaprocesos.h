#pragma once

#include "framework/sclientdataset.h"
#include "framework/sdatasource.h"
#include "framework/sdcomconnection.h"
#include "framework/znotas.h"
#include "framework/zscmbcodigo.h"
#include "framework/zsdbqbe.h"
#include "platform/ui/button.h"
#include "platform/ui/gauge.h"
#include "platform/ui/panel.h"

#include <QFileDialog>
#include <QLabel>
#include <QScrollArea>
#include <QWidget>

// Base of the suite's process forms. At the top the menu panel (company selector, notes, logo), in
// the middle the scroll box ScBFrm where derived forms place their controls at fixed positions
// (the OK/Cancel panel PnlOkCancel is one of them), at the bottom the status panel with the progress
// bar. FormCreate connects DCOMCnction to gStParSrv (the DCOM identity gStServerGUID unless the
// derived form set one) with the host's user and password and takes the session from the server's
// answer; the company selector then lists the user's companies and keeps
// the chosen one in Application()->Tag, with its record in CdsGnEmpre (for report headers).
class TFrmFormaProcesos : public QWidget
{
public:
    explicit TFrmFormaProcesos(QWidget *parent = nullptr);
    ~TFrmFormaProcesos() override;

    // Connects and fills gStCodiUsua, gStPassUsua, gStTipoUsuario, gStCodiEmpr, gStDirIP,
    // gInSessionID and Application()->Tag. Raises when the server cannot be reached or refuses
    // the login.
    virtual void FormCreate(QObject *sender);
    // The selector's handler: makes the chosen company current on the server, then in Tag and
    // gStCodiEmpr.
    virtual void cmbEmpresaChange(QObject *sender);

    // The host's size for the form's content; the scroll box shows what does not fit.
    void CambiarTamano(int pInAncho, int pInAlto);
    void CambiarAltura(int pInAlto);

    QString TituloProceso; // caption of the run's message boxes

    SDCOMConnection *DCOMCnction;
    SDataSource *DtsFrm;
    SClientDataSet *CdsGnEmpre; // the current company: NOM_EMPR, NIT_EMPR, PAI_EMPR, BMP_REPO
    TZSDBQbe *ZSDBQbe1;         // Tag 1
    TZNotas *NotasVeltra;
    QObject *ApplicationEvents;
    QFileDialog *Exportar;

    TPanel *PnlMenu;
    QLabel *LblEmpresa;
    TZsCmbCodigo *cmbEmpresa;
    TPanel *PnlLogo;
    QScrollArea *ScBFrmArea;
    QWidget *ScBFrm;
    TPanel *PnlOkCancel;
    TButton *BitBtnAcepta;
    TButton *BitBtnCancela;
    TPanel *PnlStatus;
    TGauge *ProgressBar1;

private:
    void fillCompanies(const Variant &companies, int current);
    void useSelectedCompany();
};
