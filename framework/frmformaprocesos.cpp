/*
 * Builds the common process form and opens its server session. FormCreate passes the host's values
 * from the session globals to the connection, logs in, and copies the answer back into those
 * globals. The company list in that answer fills the selector, and useSelectedCompany then makes
 * the choice current; later choices by the user take the same path through cmbEmpresaChange. The
 * constructor makes no connection, so FormCreate has to run before the form has a session.
 */
#include "framework/frmformaprocesos.h"

#include "framework/session.h"
#include "platform/ui/application.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Fields of the login answer.
enum { AnsUsuario, AnsTipoUsuario, AnsEmpresas, AnsEmpresaActual, AnsDireccion, AnsSesion };

constexpr int ButtonWidth = 89;
constexpr int ButtonHeight = 30;

} // namespace

// Members are initialised in the order the header declares them, so a panel must stay declared
// before the controls that take it as parent. ZSDBQbe1 is declared ahead of PnlOkCancel and is
// therefore created in the body, once its parent exists.
TFrmFormaProcesos::TFrmFormaProcesos(QWidget *parent)
    : QWidget(parent), DCOMCnction(new SDCOMConnection(this)), DtsFrm(new SDataSource(this)),
      CdsGnEmpre(new SClientDataSet(this)), NotasVeltra(new TZNotas(this)),
      ApplicationEvents(new QObject(this)), Exportar(new QFileDialog(this)), PnlMenu(new TPanel(this)),
      LblEmpresa(new QLabel(QStringLiteral("Empresa:"), PnlMenu)), cmbEmpresa(new TZsCmbCodigo(PnlMenu)),
      PnlLogo(new TPanel(PnlMenu)), ScBFrmArea(new QScrollArea(this)), ScBFrm(new QWidget),
      PnlOkCancel(new TPanel(ScBFrm)), PnlStatus(new TPanel(this)), ProgressBar1(new TGauge(PnlStatus))
{
    DCOMCnction->setObjectName(QStringLiteral("DCOMCnction"));
    DtsFrm->setObjectName(QStringLiteral("DtsFrm"));
    CdsGnEmpre->setObjectName(QStringLiteral("CdsGnEmpre"));
    CdsGnEmpre->RemoteServer = DCOMCnction;
    CdsGnEmpre->ProviderName = QStringLiteral("DtsPTemporal");
    CdsGnEmpre->CommandText = QStringLiteral(
        "SELECT NOM_EMPR, NIT_EMPR, PAI_EMPR, BMP_REPO FROM GN_EMPRE WHERE COD_EMPR = :P_COD_EMPR");
    // The name must match the marker in the SQL text above and the lookup in useSelectedCompany.
    CdsGnEmpre->Params().CreateParam(ftSmallint, QStringLiteral("P_COD_EMPR"), ptInput);
    NotasVeltra->setObjectName(QStringLiteral("NotasVeltra"));
    ApplicationEvents->setObjectName(QStringLiteral("ApplicationEvents"));
    Exportar->setObjectName(QStringLiteral("Exportar"));
    Exportar->setAcceptMode(QFileDialog::AcceptSave);
    cmbEmpresa->setObjectName(QStringLiteral("cmbEmpresa"));
    cmbEmpresa->setMinimumWidth(260);
    // The call is virtual, so a derived form's override receives the selection too.
    cmbEmpresa->OnClick = [this](QObject *sender) { cmbEmpresaChange(sender); };

    PnlMenu->setObjectName(QStringLiteral("PnlMenu"));
    PnlMenu->setFixedHeight(36);
    PnlLogo->setObjectName(QStringLiteral("PnlLogo"));
    PnlLogo->setFixedSize(120, 30);
    PnlLogo->SetCaption(QStringLiteral("VeltrA"));
    auto *menu = new QHBoxLayout(PnlMenu);
    menu->setContentsMargins(8, 3, 8, 3);
    menu->addWidget(LblEmpresa);
    menu->addWidget(cmbEmpresa);
    menu->addStretch();
    menu->addWidget(PnlLogo);

    ScBFrm->setObjectName(QStringLiteral("ScBFrm"));
    ScBFrmArea->setObjectName(QStringLiteral("ScBFrmArea"));
    ScBFrmArea->setFrameShape(QFrame::NoFrame);
    ScBFrmArea->setWidgetResizable(true);
    // ScBFrm was created without a parent; the scroll area takes ownership of it here.
    ScBFrmArea->setWidget(ScBFrm);

    PnlOkCancel->setObjectName(QStringLiteral("PnlOkCancel"));
    PnlOkCancel->setGeometry(296, 383, 3 * (ButtonWidth + 19) + 1, ButtonHeight + 10);
    ZSDBQbe1 = new TZSDBQbe(PnlOkCancel);
    ZSDBQbe1->setObjectName(QStringLiteral("ZSDBQbe1"));
    ZSDBQbe1->SetCaption(QStringLiteral("&Consultar"));
    ZSDBQbe1->Tag = 1;
    BitBtnAcepta = new TButton(QStringLiteral("&Aceptar"), PnlOkCancel);
    BitBtnAcepta->setObjectName(QStringLiteral("BitBtnAcepta"));
    BitBtnCancela = new TButton(QStringLiteral("&Cancelar"), PnlOkCancel);
    BitBtnCancela->setObjectName(QStringLiteral("BitBtnCancela"));
    int left = 8;
    for (QWidget *button : {static_cast<QWidget *>(ZSDBQbe1), static_cast<QWidget *>(BitBtnAcepta),
                            static_cast<QWidget *>(BitBtnCancela)}) {
        // The lefts come out as 8, 116 and 224, so the last button ends at 313 inside the 325-wide
        // panel. A top of 5 centres the height of 30 in the panel's 40.
        button->setGeometry(left, 5, ButtonWidth, ButtonHeight);
        left += ButtonWidth + 19;
    }

    PnlStatus->setObjectName(QStringLiteral("PnlStatus"));
    PnlStatus->setFixedHeight(24);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    auto *status = new QHBoxLayout(PnlStatus);
    status->setContentsMargins(4, 2, 4, 2);
    status->addStretch();
    status->addWidget(ProgressBar1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PnlMenu);
    // The stretch gives the scroll box whatever the two fixed panels leave: a form 600 high has
    // 600 - 36 - 24 = 540 for it.
    layout->addWidget(ScBFrmArea, 1);
    layout->addWidget(PnlStatus);
}

TFrmFormaProcesos::~TFrmFormaProcesos() = default;

void TFrmFormaProcesos::FormCreate(QObject *)
{
    DCOMCnction->Close();
    DCOMCnction->ComputerName = gStParSrv;
    // GUID and name are filled in as a pair, and just the GUID is tested, so a derived form that
    // sets its own GUID must set the name as well.
    if (DCOMCnction->ServerGUID.isEmpty()) {
        DCOMCnction->ServerGUID = gStServerGUID;
        DCOMCnction->ServerName = gStServerName;
    }
    DCOMCnction->UserName = gStParUsu;
    DCOMCnction->Password = gStParPas;
    DCOMCnction->Open();
    const Variant &answer = DCOMCnction->SessionAnswer();
    gStCodiUsua = answer[AnsUsuario].AsString();
    // The password is kept from the host's value, while the user code comes from the server's
    // answer.
    gStPassUsua = gStParPas;
    gStTipoUsuario = answer[AnsTipoUsuario].AsString();
    gStDirIP = answer[AnsDireccion].AsString();
    gInSessionID = answer[AnsSesion].AsInteger();
    fillCompanies(answer[AnsEmpresas], answer[AnsEmpresaActual].AsInteger());
}

// The company the host asked for when the user has it, else the server's current one.
void TFrmFormaProcesos::fillCompanies(const Variant &companies, int current)
{
    cmbEmpresa->ClearItems();
    bool hostOk = false;
    // Empty or non-numeric text leaves hostOk false, and then just the server's current company
    // can be chosen.
    const int hostCompany = gStParEmp.trimmed().toInt(&hostOk);
    int chosen = -1;
    for (int i = rtl::VarArrayLowBound(companies); i <= rtl::VarArrayHighBound(companies); ++i) {
        const int code = companies[i][0].AsInteger();
        cmbEmpresa->AddItem(QString::number(code), companies[i][1].AsString());
        // A host match overrides an earlier pick, but the current company is taken only while
        // nothing is chosen. With codes 3, 5, 9, host 9 and current 5, chosen goes from -1 to 1
        // and then to 2. If neither code is listed it stays -1.
        if ((hostOk && code == hostCompany) || (chosen < 0 && code == current))
            chosen = cmbEmpresa->count() - 1;
    }
    cmbEmpresa->SetItemIndex(chosen);
    useSelectedCompany();
}

void TFrmFormaProcesos::cmbEmpresaChange(QObject *)
{
    useSelectedCompany();
}

// The server's current company follows first: its text statements see only that company's rows.
// A refusal leaves the previous company current here too, and selected again.
void TFrmFormaProcesos::useSelectedCompany()
{
    const QString code = cmbEmpresa->SelectedCode();
    if (code.isEmpty())
        return;
    QList<Variant> args{Variant(int32_t(code.toInt()))};
    try {
        DCOMCnction->AppServerCall(QStringLiteral("SetEmpresaActual"), args);
    } catch (...) {
        // gStCodiEmpr is assigned only after the server accepts, so it still holds the previous
        // code here. Rethrowing lets the caller learn of the refusal.
        cmbEmpresa->SetItemIndex(int(cmbEmpresa->Codes().indexOf(gStCodiEmpr)));
        throw;
    }
    Application().Tag = code.toInt();
    gStCodiEmpr = code;
    // The query is closed and reopened so that the record is read again with the new company code.
    CdsGnEmpre->Close();
    CdsGnEmpre->Params().ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(int16_t(code.toInt()));
    CdsGnEmpre->Open();
}

void TFrmFormaProcesos::CambiarTamano(int pInAncho, int pInAlto)
{
    resize(pInAncho, pInAlto);
}

// Keeps the present width: a form of 800 by 600 given 500 becomes 800 by 500.
void TFrmFormaProcesos::CambiarAltura(int pInAlto)
{
    resize(width(), pInAlto);
}
