/*
 * Builds the window in code and turns what the user enters into query parameters and server
 * requests. The constructor creates the controls in groups, binds them to the data module and ends
 * in FormCreate, which reads the server's date and calls OpenInfoQuerys. The dates live in
 * gDtFecInic and gDtFecFina and the prototypes in two client buffers; ZSDBQbe1SetupParametros
 * hands both to the list's query and SolicitudDelProceso puts them in a request. A new date closes
 * the list, and a new company cancels pending prototypes and calls OpenInfoQuerys again. The
 * buttons of a run only forward to m_ejecucion.
 */
#include "process/unmpcaht.h"

#include "framework/session.h"
#include "lookup/dllluform.h"
#include "platform/rtl/commatext.h"
#include "platform/rtl/formatsettings.h"
#include "platform/ui/application.h"
#include "process/dnmpcaht.h"

#include <QFont>
#include <QVBoxLayout>

TFrmNmPcaht *FrmNmPcaht = nullptr;

using namespace rtl;

namespace {

// The picker text that elegirFecha takes as "no date chosen"; it must match the picker's own
// wording exactly.
const QString Desconocida = QStringLiteral("Unknown");

// The elements of a request, and the extra ones a caller adds, as one array.
Variant Arreglo(const QList<Variant> &pElementos)
{
    // The array is zero-based with an inclusive high bound: eight elements give bounds 0 to 7, and
    // an empty list gives 0 to -1, which is an array without elements.
    Variant arreglo = VarArrayCreate(0, int(pElementos.size()) - 1);
    for (int i = 0; i < pElementos.size(); ++i)
        arreglo[i] = pElementos[i];
    return arreglo;
}

// A null code becomes 0, so the list's query gets a number even when no prototype is chosen.
// SolicitudDelProceso does not pass through here: it sends the field's value as it stands.
int16_t CodigoPrototipo(SClientDataSet &pBuffer)
{
    const TField &codigo = pBuffer.FieldByName(QStringLiteral("COD_PROT"));
    return codigo.IsNull() ? int16_t(0) : int16_t(codigo.AsInteger());
}

// Drops a row being edited or inserted. A buffer in another state, such as closed or browsing, is
// left alone, so callers need not check first.
void CancelarCambio(SClientDataSet &pBuffer)
{
    if (pBuffer.State() == dsEdit || pBuffer.State() == dsInsert)
        pBuffer.Cancel();
}

// Makes an edit bound to one field of a data source. The parent is handed to the constructor and
// nothing here deletes the edit.
TDBEdit *EditDeCampo(QWidget *pPadre, const QString &pStNombre, SDataSource *pFuente, const QString &pStCampo,
                     QRect pGeometria)
{
    auto *edit = new TDBEdit(pPadre);
    edit->setObjectName(pStNombre);
    edit->SetDataSource(pFuente);
    edit->SetDataField(pStCampo);
    edit->setGeometry(pGeometria);
    return edit;
}

// Makes a label at a fixed place. The progress page uses bold for the titles and plain text for
// the values beside them.
TLabel *Etiqueta(QWidget *pPadre, const QString &pStNombre, const QString &pStTexto, QRect pGeometria,
                 bool pBoNegrita = false)
{
    auto *label = new TLabel(pStTexto, pPadre);
    label->setObjectName(pStNombre);
    label->setGeometry(pGeometria);
    if (pBoNegrita) {
        // QWidget::font gives read-only access, so the bold goes on a copy that has to be set back
        // to take effect.
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

} // namespace

// m_ejecucion receives the window before the body runs, when the control pointers are still unset,
// so its constructor must not reach through them.
TFrmNmPcaht::TFrmNmPcaht(QWidget *parent)
    : TFrmFormaProcesos(parent), ZInfoAyuda(new TZInfoAyuda(this)), m_ejecucion(*this)
{
    // Checked before anything is built: crearPrototipos, EnlazarForma and FormCreate all read
    // through DtmNmPcaht.
    if (!DtmNmPcaht)
        throw Exception(QStringLiteral("El módulo de datos del proceso no existe"));
    setObjectName(QStringLiteral("FrmNmPcaht"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(936, 549);
    ZInfoAyuda->setObjectName(QStringLiteral("ZInfoAyuda"));
    // The four builders come before the binding and FormCreate: EnlazarForma takes grbMain from
    // crearPaginas, and FormCreate writes to the date edits and links the prototype labels.
    crearFechas();
    crearPrototipos();
    crearPaginas();
    crearBotones();

    NotasVeltra->DataSet = DtmNmPcaht->SClntInfo;
    TituloProceso = QStringLiteral("Proceso de Carga Horas trabajadas Peru");
    NotasVeltra->TituloForma = TituloProceso;
    NotasVeltra->NombreForma = QStringLiteral("FrmNmPcaht");
    NotasVeltra->CampoLlave = QStringLiteral("COD_EMPL");
    // Hands the data module the window's connection, the group box around the list and the company
    // data set. FormCreate relies on the module afterwards, so this call stays ahead of it.
    DtmNmPcaht->EnlazarForma(DCOMCnction, grbMain, CdsGnEmpre);

    // A virtual call inside a constructor resolves to this class, so an override in a derived form
    // would not run here.
    FormCreate(this);
}

TFrmNmPcaht::~TFrmNmPcaht() = default;

// Builds both date groups from one table, so the two stay alike except for caption, name and
// position.
void TFrmNmPcaht::crearFechas()
{
    struct TFecha
    {
        // References to the window's own pointers: assigning through them in the loop sets the
        // members, even though the table itself is const.
        TGroupBox *&Grupo;
        TEdit *&Edit;
        TZsFecha *&Picker;
        const char16_t *Caption;
        const char16_t *Sufijo;
        int Izquierda;
    };
    // The left edges follow from the width of 182: the first group ends at 11 + 182 = 193, and the
    // second starts 6 pixels later at 199.
    const TFecha fechas[] = {{grbFecInic, EdtFecInic, ZsFecInic, u"Fecha Inicio", u"FecInic", 11},
                             {grbFecFina, EdtFecFina, ZsFecFina, u"Fecha Final", u"FecFina", 199}};
    for (const TFecha &f : fechas) {
        // The suffix completes the object names: "FecInic" gives grbFecInic, EdtFecInic and
        // ZsFecInic, the same as the member names.
        const QString sufijo = QString::fromUtf16(f.Sufijo);
        f.Grupo = new TGroupBox(QString::fromUtf16(f.Caption), ScBFrm);
        f.Grupo->setObjectName(QStringLiteral("grb") + sufijo);
        f.Grupo->setGeometry(f.Izquierda, 11, 182, 50);
        f.Edit = new TEdit(f.Grupo);
        f.Edit->setObjectName(QStringLiteral("Edt") + sufijo);
        f.Edit->setGeometry(10, 20, 107, 22);
        f.Picker = new TZsFecha(f.Grupo);
        f.Picker->setObjectName(QStringLiteral("Zs") + sufijo);
        f.Picker->setGeometry(120, 19, 24, 24);
    }
    // The key arrives by reference and is passed on by reference, so the handler can replace it
    // before the edit uses it.
    EdtFecInic->OnKeyPress = [this](QObject *s, QChar &k) { EdtFecInicKeyPress(s, k); };
    EdtFecFina->OnKeyPress = [this](QObject *s, QChar &k) { EdtFecFinaKeyPress(s, k); };
    EdtFecInic->OnExit = [this](QObject *s) { EdtFecInicExit(s); };
    EdtFecFina->OnExit = [this](QObject *s) { EdtFecFinaExit(s); };
    ZsFecInic->OnClick = [this](QObject *s) { ZsFecInicClick(s); };
    ZsFecFina->OnClick = [this](QObject *s) { ZsFecFinaClick(s); };
}

// Builds the label, code, name and search button of each prototype from one table. The buffers and
// sources come from DtmNmPcaht, which the constructor has checked by then.
void TFrmNmPcaht::crearPrototipos()
{
    struct TPrototipo
    {
        TLabel *&Etiqueta;
        TDBEdit *&Codigo;
        TDBEdit *&Nombre;
        TZPField *&Boton;
        SClientDataSet *Buffer;
        SDataSource *Fuente;
        const char16_t *Caption;
        const char16_t *NombreEtiqueta;
        const char16_t *Sufijo;
        const char16_t *NombreBoton;
        int Arriba;
    };
    // The last number is the top of the row, from which the rest is placed: 8 puts the label at 8,
    // the edits at 25 and the button at 24; 54 gives 54, 71 and 70. The first row's edits end at
    // 47, so the rows do not touch.
    const TPrototipo prototipos[] = {
        {LblCodProH, DBECOD_PROH, DBENOM_PROH, ZPFldCodProh, DtmNmPcaht->SClntNmTproH, DtmNmPcaht->DtsNmTproH,
         u"Prototipos Horas Ordinarias", u"LblCodProH", u"PROH", u"ZPFldCodProh", 8},
        {LblCodProS, DBECOD_PROS, DBENOM_PROS, ZPFldCodProS, DtmNmPcaht->SClntNmTproS, DtmNmPcaht->DtsNmTproS,
         u"Prototipo Sobretiempos", u"LblCodProS", u"PROS", u"ZPFldCodProS", 54},
    };
    for (const TPrototipo &p : prototipos) {
        const QString sufijo = QString::fromUtf16(p.Sufijo);
        p.Etiqueta = new TLabel(QString::fromUtf16(p.Caption), ScBFrm);
        p.Etiqueta->setObjectName(QString::fromUtf16(p.NombreEtiqueta));
        p.Etiqueta->setGeometry(395, p.Arriba, 250, 16);
        p.Codigo = EditDeCampo(ScBFrm, QStringLiteral("DBECOD_") + sufijo, p.Fuente,
                               QStringLiteral("COD_PROT"), {395, p.Arriba + 17, 60, 22});
        p.Nombre = EditDeCampo(ScBFrm, QStringLiteral("DBENOM_") + sufijo, p.Fuente,
                               QStringLiteral("NOM_PROT"), {458, p.Arriba + 17, 260, 22});
        p.Boton = new TZPField(ScBFrm);
        p.Boton->setObjectName(QString::fromUtf16(p.NombreBoton));
        p.Boton->setGeometry(721, p.Arriba + 16, 24, 24);
        p.Boton->Titulo = QStringLiteral(" Lista de Valores ");
        p.Boton->Titulos = {QStringLiteral("Prototipo"), QStringLiteral("Nombre")};
        // One list serves for all three properties because the query's columns and the buffer's
        // fields have the same names. buscarPrototipo selects these two columns, so a change here
        // needs the same change there, and a matching title in Titulos.
        const QStringList campos = {QStringLiteral("COD_PROT"), QStringLiteral("NOM_PROT")};
        p.Boton->Variables = campos;
        p.Boton->Valores = campos;
        p.Boton->Destino = campos;
        // buscarPrototipo casts this data set back to SClientDataSet, so a button given to it must
        // hold a buffer of that type.
        p.Boton->DataSet = p.Buffer;
        p.Boton->RemoteServer = DCOMCnction;
    }
    ZPFldCodProh->OnClick = [this](QObject *s) { ZPFldCodProhClick(s); };
    ZPFldCodProS->OnClick = [this](QObject *s) { ZPFldCodProSClick(s); };
}

// Creates the page with the list and the page that shows a run's progress. grbMain and the
// progress controls are used outside this method, so it has to run before they are bound.
void TFrmNmPcaht::crearPaginas()
{
    PgeProceso = new TPageControl(ScBFrm);
    PgeProceso->setObjectName(QStringLiteral("PgeProceso"));
    PgeProceso->setGeometry(11, 104, 913, 273);

    TbsRegistros = new TTabSheet(PgeProceso, QStringLiteral("Registros"));
    TbsRegistros->setObjectName(QStringLiteral("TbsRegistros"));
    grbMain = new TGroupBox(QStringLiteral("Nro. Reg(0)"), TbsRegistros);
    grbMain->setObjectName(QStringLiteral("grbMain"));
    VeltraDBgrid1 = new TVeltraDBgrid(grbMain);
    VeltraDBgrid1->setObjectName(QStringLiteral("VeltraDBgrid1"));
    // DtsFrm is only connected here; FormCreate later points it at SClntInfo, and the grid gets
    // its rows through it.
    VeltraDBgrid1->SetDataSource(DtsFrm);
    VeltraDBgrid1->SetColumns(
        {QStringLiteral("COD_EMPL"), QStringLiteral("APE_EMPL"), QStringLiteral("NOM_EMPL"),
         QStringLiteral("NRO_CONT"), QStringLiteral("COD_CONC"), QStringLiteral("CAN_ACUM"),
         QStringLiteral("FEC_INIC"), QStringLiteral("FEC_FINA"), QStringLiteral("REL_EMPL")});
    VeltraDBgrid1->SetReadOnly(false);
    // Nests two layouts, the group box in the page and the grid in the group box, so the grid
    // grows with the page. The first pair spells out its type because the braces alone would not
    // give the loop an element type.
    for (auto [padre, hijo] :
         {std::pair<QWidget *, QWidget *>{TbsRegistros, grbMain}, {grbMain, VeltraDBgrid1}}) {
        auto *layout = new QVBoxLayout(padre);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(hijo);
    }

    TbsProgreso = new TTabSheet(PgeProceso, QStringLiteral("Estadisticas del Proceso"));
    TbsProgreso->setObjectName(QStringLiteral("TbsProgreso"));
    GgePorProc = new TGauge(TbsProgreso);
    GgePorProc->setObjectName(QStringLiteral("GgePorProc"));
    GgePorProc->setGeometry(16, 24, 873, 28);
    GgePorProc->SetForeColor(Qt::green);
    // No run has been measured yet, which matches the "0 de 0" of LblItemActual.
    GgePorProc->SetMaxValue(0);
    LblTitNomEmpl = Etiqueta(TbsProgreso, QStringLiteral("LblTitNomEmpl"),
                             QStringLiteral("Último Empleado Liquidado:"), {16, 72, 190, 16}, true);
    LblNomEmpl = Etiqueta(TbsProgreso, QStringLiteral("LblNomEmpl"), QStringLiteral("Último Movimiento"),
                          {210, 72, 480, 16});
    LblItemActual =
        Etiqueta(TbsProgreso, QStringLiteral("LblItemActual"), QStringLiteral("0 de 0"), {689, 72, 200, 16});
    // Right-aligned so that its text ends under the gauge's right edge: 689 + 200 and 16 + 873
    // both give 889.
    LblItemActual->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LblTitEllapsed = Etiqueta(TbsProgreso, QStringLiteral("LblTitEllapsed"),
                              QStringLiteral("Tiempo Transcurrido:"), {16, 100, 190, 16}, true);
    LblEllapsed = Etiqueta(TbsProgreso, QStringLiteral("LblEllapsed"), QString(), {210, 100, 300, 16});
    LblTitDesProc = Etiqueta(TbsProgreso, QStringLiteral("LblTitDesProc"), QStringLiteral("Etapa:"),
                             {16, 120, 190, 16}, true);
    LblDesProc = Etiqueta(TbsProgreso, QStringLiteral("LblDesProc"), QString(), {210, 120, 680, 16});
    BitBtnActualizar = new TButton(QStringLiteral("Actualizar"), TbsProgreso);
    BitBtnActualizar->setObjectName(QStringLiteral("BitBtnActualizar"));
    BitBtnActualizar->setGeometry(16, 146, 89, 30);
    BitBtnActualizar->OnClick = [this](QObject *s) { BitBtnActualizarClick(s); };
    BitBtnCancelar = new TButton(QStringLiteral("Cancelar"), TbsProgreso);
    BitBtnCancelar->setObjectName(QStringLiteral("BitBtnCancelar"));
    BitBtnCancelar->setGeometry(113, 146, 89, 30);
    BitBtnCancelar->OnClick = [this](QObject *s) { BitBtnCancelarClick(s); };
}

// Adapts the button panel inherited from the base form and connects the query component, which
// asks for its parameters through OnSetupParametros.
void TFrmNmPcaht::crearBotones()
{
    PnlOkCancel->setGeometry(296, 383, 321, PnlOkCancel->height());
    // This form's panel holds the query, the run and the errors button, which takes the third place.
    BitBtnCancela->hide();
    BitBtnErrores = new TButton(QStringLiteral("&Errores"), PnlOkCancel);
    BitBtnErrores->setObjectName(QStringLiteral("BitBtnErrores"));
    // Centred vertically from the panel's height: a height of 40 gives a top of 5. On the right,
    // 224 + 89 = 313 leaves 8 of the panel's 321 pixels.
    BitBtnErrores->setGeometry(224, (PnlOkCancel->height() - 30) / 2, 89, 30);
    // Starts disabled, as there are no errors to show before a run.
    BitBtnErrores->SetEnabled(false);
    BitBtnAcepta->OnClick = [this](QObject *s) { BitBtnAceptaClick(s); };
    BitBtnErrores->OnClick = [this](QObject *s) { BitBtnErroresClick(s); };
    ZSDBQbe1->OnSetupParametros = [this] { ZSDBQbe1SetupParametros(); };
}

// Runs from the constructor once the controls exist. The data sets are connected before the base
// class does its part, and the user and company are set in the data module before OpenInfoQuerys
// at the end.
void TFrmNmPcaht::FormCreate(QObject *Sender)
{
    gStNombProg = QStringLiteral("ZNmPcaht");
    DtsFrm->SetDataSet(DtmNmPcaht->SClntInfo);
    ZSDBQbe1->SetDataset(DtmNmPcaht->SClntInfo);
    TFrmFormaProcesos::FormCreate(Sender);

    // One call each, as the edits show only the date while the range keeps the time of day.
    EdtFecInic->SetText(DateToStr(FechaServidor()));
    EdtFecFina->SetText(DateToStr(FechaServidor()));
    // The range starts as the server's full date and time. Once a date is typed or picked, the
    // value parsed from the text replaces it, without a time of day.
    gDtFecInic = FechaServidor();
    gDtFecFina = FechaServidor();

    DtmNmPcaht->FStCodUsua = gStCodiUsua;
    // Application().Tag holds the code of the current company; the data module keeps it in 16
    // bits, so the code must fit that range.
    DtmNmPcaht->FSmCodEmpr = int16_t(Application().Tag);
    // With the progress page hidden, the window opens on the list.
    TbsProgreso->SetTabVisible(false);
    // The prototype buffers and the hyperlinks serve from the start, not only after a company change.
    SetupHiperVinculos();
    DtmNmPcaht->OpenInfoQuerys();
}

// Takes the date from the application server rather than this computer's clock. Each call is a
// request of its own, so two calls can differ slightly.
TDateTime TFrmNmPcaht::FechaServidor()
{
    // A named list, even though it is empty, because a call can write answers back into its
    // arguments, as SetupHiperVinculos shows.
    QList<Variant> sinArgumentos;
    return DCOMCnction->AppServerCall(QStringLiteral("Buscarfechaservidor"), sinArgumentos).AsDateTime();
}

// Lets through digits, the date separator of the current format and the listed control keys. With
// "/" as separator, "7" and "/" pass while "a" is replaced by a null character. It checks single
// keys only; whether the text is a date is decided in salirFecha.
void TFrmNmPcaht::aceptarTeclaFecha(QChar &pChTecla) const
{
    // Ctrl+C, Ctrl+G, Backspace, Tab, Enter, Ctrl+V, Ctrl+X
    static const QString controles = QStringLiteral("\x03\x07\x08\x09\x0d\x16\x18");
    const bool aceptada = (pChTecla >= u'0' && pChTecla <= u'9') ||
                          pChTecla == FormatSettings().DateSeparator || controles.contains(pChTecla);
    // The key is a reference, so the null character written here is what the edit gets back.
    if (!aceptada)
        pChTecla = QChar();
}

void TFrmNmPcaht::EdtFecInicKeyPress(QObject *, QChar &Key)
{
    aceptarTeclaFecha(Key);
}

void TFrmNmPcaht::EdtFecFinaKeyPress(QObject *, QChar &Key)
{
    aceptarTeclaFecha(Key);
}

// Takes over a typed date when the focus leaves the edit. Text that is no date empties the edit
// and raises the message; the stored date and the list then stay as they were.
void TFrmNmPcaht::salirFecha(TEdit &pEdit, TDateTime &pDtFecha, const QString &pStMensaje)
{
    // Parsed into a local first, so a failed conversion cannot touch the stored date.
    TDateTime fecha = 0;
    if (!TryStrToDate(pEdit.Text(), fecha)) {
        pEdit.SetText(QString());
        throw Exception(pStMensaje);
    }
    pDtFecha = fecha;
    // The open rows were selected with the earlier range; closing the list keeps them from
    // standing beside a new date.
    DtmNmPcaht->SClntInfo->Close();
}

void TFrmNmPcaht::EdtFecInicExit(QObject *)
{
    salirFecha(*EdtFecInic, gDtFecInic, QStringLiteral("Fecha Inicio invalida..."));
}

void TFrmNmPcaht::EdtFecFinaExit(QObject *)
{
    salirFecha(*EdtFecFina, gDtFecFina, QStringLiteral("Fecha Final invalida..."));
}

// Takes over a picked date. Without a choice, nothing changes and the list stays open.
void TFrmNmPcaht::elegirFecha(TZsFecha &pPicker, TEdit &pEdit, TDateTime &pDtFecha)
{
    if (pPicker.Text() == Desconocida)
        return;
    pEdit.SetText(pPicker.Text());
    // Read back from the edit, so the stored date and the text shown come from the same string.
    pDtFecha = StrToDate(pEdit.Text());
    DtmNmPcaht->SClntInfo->Close();
}

void TFrmNmPcaht::ZsFecInicClick(QObject *)
{
    elegirFecha(*ZsFecInic, *EdtFecInic, gDtFecInic);
}

void TFrmNmPcaht::ZsFecFinaClick(QObject *)
{
    elegirFecha(*ZsFecFina, *EdtFecFina, gDtFecFina);
}

// Opens the value list of a prototype button. The query is written anew on each click, so it asks
// for the company current at that moment.
void TFrmNmPcaht::buscarPrototipo(TZPField &pBoton)
{
    // The later clauses start with blanks, so the words stay apart however the lines are joined.
    pBoton.SQL = {QStringLiteral("SELECT COD_PROT, NOM_PROT").leftJustified(53),
                  QStringLiteral("  FROM NM_TPROT").leftJustified(53),
                  QStringLiteral(" WHERE COD_EMPR = ") + QString::number(Application().Tag),
                  QStringLiteral("   AND TIP_PROT = 'P'")};
    // The cast is unchecked; it holds because crearPrototipos gave both buttons an SClientDataSet.
    auto &buffer = static_cast<SClientDataSet &>(*pBoton.DataSet);
    CancelarCambio(buffer);
    // The chosen code and name need a row to land in. An earlier unfinished row is cancelled
    // first, so each search starts on an empty one.
    buffer.Insert();
    MostrarCapturaDeCampo(&pBoton);
}

void TFrmNmPcaht::ZPFldCodProhClick(QObject *)
{
    buscarPrototipo(*ZPFldCodProh);
}

void TFrmNmPcaht::ZPFldCodProSClick(QObject *)
{
    buscarPrototipo(*ZPFldCodProS);
}

// Fills the list's parameters from the window. The names must match those in the statement of
// SClntInfo, and a missing prototype goes in as 0 through CodigoPrototipo.
void TFrmNmPcaht::ZSDBQbe1SetupParametros()
{
    TParams &params = DtmNmPcaht->SClntInfo->Params();
    params.ParamByName(QStringLiteral("P_FEC_INIC")).SetAsDate(gDtFecInic);
    params.ParamByName(QStringLiteral("P_FEC_FINA")).SetAsDate(gDtFecFina);
    params.ParamByName(QStringLiteral("P_COD_PROH"))
        .SetAsSmallInt(CodigoPrototipo(*DtmNmPcaht->SClntNmTproH));
    params.ParamByName(QStringLiteral("P_COD_PROS"))
        .SetAsSmallInt(CodigoPrototipo(*DtmNmPcaht->SClntNmTproS));
}

// Asks the server for the programs behind the two prototype labels and links them. The answer
// comes back in the fifth argument, sent empty, and the result is true whenever the method
// returns.
bool TFrmNmPcaht::SetupHiperVinculos()
{
    // The first argument is comma text with one program name per label, so it names the same
    // program twice. Adding a label means adding an entry here and in the list given to
    // AsignarEventosMouseDown.
    QList<Variant> args{VarArrayOf({Variant(QStringLiteral("\"ZNmTprot\",\"ZNmTprot\""))}),
                        // The connection is already authenticated: the password stays out of the text.
                        Variant(gStCodiUsua + QStringLiteral("  ") + gStCodiEmpr + gStTipoUsuario),
                        Variant(gStTipoUsuario), Variant(gStCodiUsua), Variant()};
    DCOMCnction->AppServerCall(QStringLiteral("BuscarPathProgramaArreglo"), args);
    // The answer's first element is again comma text; its items go one by one into a zero-based
    // array in the order received, so two items fill positions 0 and 1.
    const QStringList entradas = rtl::CommaTextItems(VarToStr(args[4][0]));
    Variant programas = VarArrayCreate(0, int(entradas.size()) - 1);
    for (int i = 0; i < entradas.size(); ++i)
        programas[i] = Variant(entradas[i]);
    ZInfoAyuda->AsignarEventosMouseDown({LblCodProH, LblCodProS}, programas);
    ZInfoAyuda->CrearLlavesInformacion(QStringLiteral("COD_PROT"), QStringLiteral("COD_PROT"), LblCodProH);
    ZInfoAyuda->CrearLlavesInformacion(QStringLiteral("COD_PROT"), QStringLiteral("COD_PROT"), LblCodProS);
    return true;
}

// The base class handles the change first, and Application().Tag is read only after that.
// OpenInfoQuerys comes last, when the data module holds the new company.
void TFrmNmPcaht::cmbEmpresaChange(QObject *Sender)
{
    TFrmFormaProcesos::cmbEmpresaChange(Sender);
    // Prototypes are looked up by company, so a row still pending from the previous one must not
    // be carried over.
    CancelarCambio(*DtmNmPcaht->SClntNmTproH);
    CancelarCambio(*DtmNmPcaht->SClntNmTproS);
    DtmNmPcaht->FSmCodEmpr = int16_t(Application().Tag);
    SetupHiperVinculos();
    DtmNmPcaht->OpenInfoQuerys();
}

// Builds the request by position: operation, session, run identifier, the list's statement, both
// dates, both prototype codes and, if there is one, the filter. The server reads it by these
// positions, so new elements belong at the end.
Variant TFrmNmPcaht::SolicitudDelProceso(const QString &pStOperacion, const QString &pStGuidProc)
{
    SClientDataSet &horas = *DtmNmPcaht->SClntInfo;
    QList<Variant> solicitud{Variant(pStOperacion),
                             Variant(gInSessionID),
                             Variant(pStGuidProc),
                             Variant(horas.SQLText()),
                             Variant::FromDate(gDtFecInic),
                             Variant::FromDate(gDtFecFina),
                             DtmNmPcaht->SClntNmTproH->FieldByName(QStringLiteral("COD_PROT")).Value(),
                             DtmNmPcaht->SClntNmTproS->FieldByName(QStringLiteral("COD_PROT")).Value()};
    // A list filtered with the query button names the filter's parameters: their values go with it,
    // so that the server loads the rows the user sees.
    const Variant filtro = ZSDBQbe1->ValoresCondiciones();
    // An empty array has a high bound below its low bound, for example -1 and 0, and is left out.
    // The request then has elements 0 to 7; with a filter, its values travel as one nested array
    // at position 8.
    if (VarArrayHighBound(filtro) >= VarArrayLowBound(filtro))
        solicitud.append(filtro);
    return Arreglo(solicitud);
}

void TFrmNmPcaht::BitBtnAceptaClick(QObject *)
{
    m_ejecucion.Ejecutar();
}

void TFrmNmPcaht::BitBtnActualizarClick(QObject *)
{
    m_ejecucion.Actualizar();
}

void TFrmNmPcaht::BitBtnCancelarClick(QObject *)
{
    m_ejecucion.Cancelar();
}

void TFrmNmPcaht::BitBtnErroresClick(QObject *)
{
    m_ejecucion.MostrarErrores();
}
