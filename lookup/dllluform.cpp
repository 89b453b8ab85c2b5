/*
 * Serves a modal value lookup through one shared dialog. MostrarCaptura loads the settings into it
 * and opens the query once with a condition that no row meets, so that the fields exist. FormShow
 * then runs the query, or asks for conditions, and fills the field selector. While the dialog is
 * open the search box moves the cursor of CdsTmp, and accepting reads the current row into
 * FValores and, when the destination is in insert or edit state, into its fields. Titles and the
 * active button sit at file level, because the open and accept handlers read them after the entry
 * functions have stored them.
 */
#include "lookup/dllluform.h"

#include "framework/sdcomconnection.h"
#include "framework/zpfield.h"
#include "platform/rtl/formatsettings.h"
#include "platform/ui/application.h"

#include <QDate>
#include <QScopeGuard>
#include <QStyle>
#include <cstdint>

// Both entry functions create the dialog when this is still null, so the first lookup does not
// depend on an earlier load step.
TCaptura *Captura = nullptr;
// Needed because a double click closes the dialog with mrCancel; MostrarCaptura clears it before
// each lookup and combines it with the result of exec.
bool gBoCerradoDobleClic = false;
QString gStBusquedaAnterior;

namespace {

// The lookup being served: the button (when the lookup came from one) and its column titles.
QPointer<TZPField> gBotonActual;
// Matched to the columns by position. An empty list leaves the field names in place.
QStringList gTitulosActuales;

// The search text as a value of the same variant type as the sample (the column's current value),
// so that numbers and dates are searched as such. Fails with the variant's conversion errors.
Variant ComoTipoDe(const QString &texto, const Variant &muestra)
{
    // The column type decides which texts are valid: "11x" against a smallint column raises the
    // error that edtBusquedaChange catches, and so does "99999", which does not fit in 16 bits.
    const Variant valor(texto);
    switch (muestra.Type()) {
    // An empty or null sample gives no type to convert to. The text is dropped without being
    // examined, so it cannot raise a conversion error.
    case varEmpty:
        return Variant();
    case varNull:
        return Variant::Null();
    case varSmallint:
        return Variant(valor.AsSmallint());
    case varInteger:
        return Variant(valor.AsInteger());
    case varInt64:
        return Variant(valor.AsInt64());
    case varDouble:
        return Variant(valor.AsDouble());
    case varCurrency:
        return Variant(valor.AsCurrency());
    case varDate:
        return Variant::FromDate(valor.AsDateTime());
    case varBoolean:
        return Variant(valor.AsBoolean());
    // Text columns, and types without a case of their own, are searched with the text as typed.
    default:
        return valor;
    }
}

QString NumeroDeLinea(int index)
{
    return QString::number(index + 1);
}

} // namespace

// The controls are created without a parent and receive one in placeIn, which makes Qt delete them
// along with the dialog.
TCaptura::TCaptura(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Captura"));
    // The hints leave out the close button, so the title bar offers no way to close the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(721, 409);

    CdsTmp = new SClientDataSet(this);
    CdsTmp->setObjectName(QStringLiteral("CdsTmp"));
    CdsTmp->ProviderName = QStringLiteral("DtsPTemporal");
    CdsTmp->AfterOpen = [this](TDataSet &dataSet) { CdsTmpAfterOpen(dataSet); };
    Datos1 = new TDataSource(this);
    Datos1->setObjectName(QStringLiteral("Datos1"));
    Datos1->SetDataSet(CdsTmp);
    // Both signals are needed: the accept button depends on the rows and on whether the dataset is
    // open.
    connect(Datos1, &TDataSource::dataChanged, this, [this] { Datos1DataChange(); });
    connect(Datos1, &TDataSource::stateChanged, this, [this] { Datos1DataChange(); });

    // The parent comes before the geometry because setParent moves a widget to (0, 0) of its new
    // parent and would undo an earlier position.
    const auto placeIn = [](QWidget *parent, QWidget *control, const char *name, int left, int top, int width,
                            int height) {
        control->setParent(parent);
        control->setObjectName(QLatin1String(name));
        control->setGeometry(left, top, width, height);
    };
    const auto place = [this, &placeIn](QWidget *control, const char *name, int left, int top, int width,
                                        int height) {
        placeIn(this, control, name, left, top, width, height);
    };
    Label3 = new TLabel(QStringLiteral("Campo"));
    place(Label3, "Label3", 13, 7, 190, 16);
    CmbCampos = new TZsCmbCodigo;
    place(CmbCampos, "CmbCampos", 13, 23, 190, 24);
    CmbCampos->setMaxVisibleItems(15);
    CmbCampos->OnClick = [this](QObject *sender) { CmbCamposClick(sender); };
    Label4 = new TLabel(QStringLiteral("Busqueda Incremental"));
    place(Label4, "Label4", 203, 7, 356, 16);
    edtBusqueda = new TEdit;
    place(edtBusqueda, "edtBusqueda", 203, 23, 356, 24);
    edtBusqueda->OnKeyPress = [this](QObject *sender, QChar &key) { edtBusquedaKeyPress(sender, key); };
    edtBusqueda->OnChange = [this](QObject *sender) { edtBusquedaChange(sender); };
    Label5 = new TLabel(QStringLiteral("Busqueda por Valor"));
    place(Label5, "Label5", 560, 7, 121, 16);
    edtValor = new TEdit;
    place(edtValor, "edtValor", 560, 23, 121, 24);
    SpeedButton1 = new TButton;
    place(SpeedButton1, "SpeedButton1", 681, 19, 28, 28);
    SpeedButton1->setFlat(true);
    SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    SpeedButton1->OnClick = [this](QObject *sender) { SpeedButton1Click(sender); };

    DBGrid1 = new TVeltraDBgrid;
    place(DBGrid1, "DBGrid1", 13, 50, 546, 327);
    DBGrid1->SetReadOnly(true);
    // With no edit trigger, a double click on a cell chooses the row instead of opening an editor.
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->SetDataSource(Datos1);
    DBGrid1->OnDblClick = [this](QObject *sender) { DBGrid1DblClick(sender); };
    ZNavegador1 = new TZNavegador;
    place(ZNavegador1, "ZNavegador1", 291, 378, 268, 28);
    ZNavegador1->SetDataSource(Datos1);
    LblVersion = new TLabel;
    place(LblVersion, "LblVersion", 13, 384, 270, 16);

    Panel2 = new TPanel;
    place(Panel2, "Panel2", 565, 50, 145, 148);
    const auto placeInPanel = [this, &placeIn](QWidget *control, const char *name, int top) {
        placeIn(Panel2, control, name, 26, top, 92, 29);
    };
    BitBtnAceptar = new TButton(QStringLiteral("Aceptar"));
    placeInPanel(BitBtnAceptar, "BitBtnAceptar", 13);
    BitBtnAceptar->setDefault(true);
    // The dialog closes with mrOk after the click even when BitBtnAceptarClick stopped at a
    // configuration error or a field refused its value.
    BitBtnAceptar->ModalResult = mrOk;
    BitBtnAceptar->OnClick = [this](QObject *sender) { BitBtnAceptarClick(sender); };
    BitBtn2 = new TButton(QStringLiteral("Cancelar"));
    placeInPanel(BitBtn2, "BitBtn2", 44);
    BitBtn2->ModalResult = mrCancel;
    ZSDBQbe1 = new TZSDBQbe;
    placeInPanel(ZSDBQbe1, "ZSDBQbe1", 76);
    ZSDBQbe1->SetCaption(QStringLiteral("Query     "));
    ZSDBQbe1->setToolTip(QStringLiteral("Query By Example"));
    ZSDBQbe1->PermiteFiltro = false;
    ZSDBQbe1->Refrescar = true;
    ZSDBQbe1->SQLUpperCase = true;
    BitBtn3 = new TButton(QStringLiteral("Ayuda"));
    placeInPanel(BitBtn3, "BitBtn3", 107);
}

// Called by MostrarCaptura after the empty first open and before exec. The selector is filled
// after the query has run, since its entries come from the fields of CdsTmp.
void TCaptura::FormShow()
{
    ZSDBQbe1->SetFlat(false);
    // The year gives both parts of the text: 2024 shows as "Versión 24.0 2024", and 2005 as
    // "Versión 05.0 2005" because of the two-digit padding.
    const int year = QDate::currentDate().year();
    LblVersion->SetCaption(
        QStringLiteral("Versión %1.0 %2").arg(year % 100, 2, 10, QLatin1Char('0')).arg(year));
    // An empty condition runs the caller's query as it stands. In the other branch the user is
    // asked first, and if the user cancels, the empty result of the first open stays.
    if (FBoAbrir)
        ZSDBQbe1->Zquery(QString());
    else
        ZSDBQbe1->Click();

    CmbCampos->ClearItems();
    for (const TField *field : CdsTmp->Fields()) {
        const int i = field->Index();
        // Titles are used as far as they reach: two titles for three columns give two titles and
        // one field name here, while the grid then keeps all three field names.
        const bool titled = !gTitulosActuales.isEmpty() && i < gTitulosActuales.size();
        CmbCampos->AddItem(field->FieldName(), titled ? gTitulosActuales[i] : field->FieldName());
    }
    CmbCampos->SetItemIndex(0);
    edtBusqueda->clear();
    edtValor->clear();
}

// Runs after each open of CdsTmp, so also after the empty first one. Labels are set for all
// columns or for none, depending on whether the counts agree.
void TCaptura::CdsTmpAfterOpen(TDataSet &dataSet)
{
    if (!gTitulosActuales.isEmpty() && gTitulosActuales.size() != dataSet.FieldCount())
        Application().ShowMessage(QStringLiteral("[Error en TITULOS][Falta definicion de titulos]"));
    else if (!gTitulosActuales.isEmpty())
        for (TField *field : dataSet.Fields())
            field->DisplayLabel = gTitulosActuales[field->Index()];
    // lays the columns out again with the new labels
    DBGrid1->resize(DBGrid1->width() + 1, DBGrid1->height());
    DBGrid1->resize(DBGrid1->width() - 1, DBGrid1->height());
}

// An empty or closed query disables the accept button, which also stops Enter from accepting
// through the default button.
void TCaptura::Datos1DataChange()
{
    BitBtnAceptar->SetEnabled(CdsTmp->Active() && CdsTmp->RecordCount() > 0);
}

// The caller passes a name already trimmed and in upper case; the field names are brought to the
// same form before comparing.
bool TCaptura::hasQueryField(const QString &upperName) const
{
    for (const TField *field : CdsTmp->Fields())
        if (field->FieldName().trimmed().toUpper() == upperName)
            return true;
    return false;
}

// An empty LookUpField clears the button's result, whereas a name missing from the query leaves
// the old result and shows an error box. Neither stops the accept that called this.
void TCaptura::keepLookUpField()
{
    if (!gBotonActual)
        return;
    TZPField &boton = *gBotonActual;
    if (boton.LookUpField.isEmpty()) {
        boton.LookUpResult.clear();
        return;
    }
    if (const TField *field = CdsTmp->FindField(boton.LookUpField.trimmed())) {
        boton.LookUpResult = field->AsString();
        return;
    }
    Application().MessageBox(QStringLiteral(" Error de parametrización de componente [") + boton.Name() +
                                 QStringLiteral("] campo LookUpField [") + boton.LookUpField +
                                 QStringLiteral("] no encontrado en query de consulta "),
                             QStringLiteral("Error"), MB_OK | MB_ICONERROR);
}

void TCaptura::writeDestination(const QString &destination, const QString &value)
{
    // The destination's own handlers see the field's Tag, as a 16-bit unsigned value, 1000 higher
    // while a lookup writes it. Afterwards the Tag is the one it had, also when outside 16 bits.
    TField &field = FDataSet->FieldByName(destination);
    // Tag 5 becomes 1005, -1 becomes 65535 + 1000 = 66535, and 70000 keeps its low 16 bits, 4464,
    // and becomes 5464.
    const int tag = field.Tag;
    field.Tag = int(uint16_t(tag)) + 1000;
    // The guard also puts the Tag back when a handler of the field throws out of SetAsString.
    const auto restore = qScopeGuard([&field, tag] { field.Tag = tag; });
    field.SetAsString(value);
}

// Handles the variables in order, each one checked, read and written before the next. A
// configuration error ends the loop, but values gathered and fields written for earlier lines
// stay.
void TCaptura::BitBtnAceptarClick(QObject *)
{
    // A double click whose write was refused leaves the dialog open: a later accept starts afresh
    // instead of appending a second set of values.
    FValores.clear();
    for (int i = 0; i < FVariables.size(); ++i) {
        const QString variable = FVariables[i].trimmed().toUpper();
        if (variable.isEmpty()) {
            Application().ShowMessage(QStringLiteral("[Error en VARIABLES][Linea (") + NumeroDeLinea(i) +
                                      QStringLiteral(") vacia ]"));
            return;
        }
        FVariables[i] = variable;
        if (FDataSet && !hasQueryField(variable)) {
            Application().ShowMessage(QStringLiteral("[Error en VARIABLES][no existe variable <") + variable +
                                      QStringLiteral("> en Query ]"));
            return;
        }
        const QString value = CdsTmp->FieldByName(variable).AsString();
        // Gathered before the destination is examined, so a blank destination line or a refused
        // write still leaves this value in FValores.
        FValores << value;
        if (!FDataSet)
            continue;

        // A destination list shorter than the variables counts as having a blank line there.
        const QString destination = i < FDestino.size() ? FDestino[i].trimmed().toUpper() : QString();
        if (destination.isEmpty()) {
            Application().ShowMessage(QStringLiteral("[Error en DESTINO][Linea (") + NumeroDeLinea(i) +
                                      QStringLiteral(") vacia ]"));
            return;
        }
        FDestino[i] = destination;
        // Outside insert and edit state the values are still gathered, but neither the field nor
        // the button's LookUpResult is touched.
        if (FDataSet->State() != dsInsert && FDataSet->State() != dsEdit)
            continue;
        keepLookUpField();
        writeDestination(destination, value);
    }
}

// The flag is set last: if a write throws, neither done nor the assignment is reached, so the
// dialog stays open and does not count as accepted.
void TCaptura::DBGrid1DblClick(QObject *sender)
{
    if (!CdsTmp->Active() || CdsTmp->IsEmpty())
        return;
    BitBtnAceptarClick(sender);
    done(mrCancel);
    gBoCerradoDobleClic = true;
}

void TCaptura::CmbCamposClick(QObject *)
{
    edtBusqueda->clear();
    edtValor->clear();
}

// Runs before the key changes the text, so typing x after "11" saves "11", the text to return to.
void TCaptura::edtBusquedaKeyPress(QObject *, QChar &)
{
    gStBusquedaAnterior = edtBusqueda->Text();
}

void TCaptura::edtBusquedaChange(QObject *)
{
    const QString text = edtBusqueda->Text();
    if (text.isEmpty())
        return;
    // The value in the current row serves as the type sample for the conversion.
    const TField &field = CdsTmp->FieldByName(CmbCampos->SelectedCode());
    Variant value;
    try {
        value = ComoTipoDe(text, field.Value());
    } catch (const EVariantError &) {
        // a text that does not fit the column is taken back without a word
        edtBusqueda->SetText(gStBusquedaAnterior);
        // Setting the text back runs this handler again with the earlier text. The value box is
        // emptied too, as the refused text may have come from it.
        edtValor->clear();
        return;
    }
    // A prefix is enough and case is ignored, so "horas e" finds "Horas extras". Without a match
    // the cursor stays where it was.
    CdsTmp->Locate(field.FieldName(), value, {loCaseInsensitive, loPartialKey});
}

// No key press precedes this change, so the old text is saved here. Setting the new text triggers
// edtBusquedaChange, which does the search.
void TCaptura::SpeedButton1Click(QObject *)
{
    gStBusquedaAnterior = edtBusqueda->Text();
    edtBusqueda->SetText(edtValor->Text());
}

bool MostrarCapturaDeCampo(TZPField *pField)
{
    if (!Captura)
        Application().CreateForm(Captura);
    // A Tag of 0 runs the query at once, any other value asks for conditions first. The field is
    // dereferenced here, so it must not be null.
    Captura->FBoAbrir = pField->Tag == 0;
    gBotonActual = pField;
    return MostrarCaptura(pField->RemoteServer, pField->DataSet, pField->SQL, pField->Variables,
                          pField->Destino, pField->Valores, pField->Titulos, pField->Titulo);
}

// FBoAbrir is not a parameter: a direct caller sets it on the dialog beforehand, or the value from
// the previous lookup applies.
bool MostrarCaptura(SDCOMConnection *pServidor, TDataSet *pDataSet, const QStringList &pQuery,
                    const QStringList &pVariables, const QStringList &pDestino, QStringList &pValores,
                    const QStringList &pTitulos, const QString &pTitulo)
{
    if (!Captura)
        Application().CreateForm(Captura);
    TCaptura &dialog = *Captura;
    gBoCerradoDobleClic = false;
    dialog.FVariables = pVariables;
    dialog.FValores.clear();
    dialog.FDestino = pDestino;
    dialog.FDataSet = pDataSet;
    dialog.setWindowTitle(pTitulo);

    SClientDataSet &query = *dialog.CdsTmp;
    query.RemoteServer = pServidor;
    query.CommandText.clear();
    for (const QString &line : pQuery)
        query.CommandText += line + QStringLiteral("\r\n");
    dialog.ZSDBQbe1->SetDataset(&query);
    gTitulosActuales = pTitulos;

    bool hasWhere = false;
    // One line with the word in any case is enough, and it decides whether the added condition
    // starts with AND or WHERE.
    for (const QString &line : pQuery)
        if ((hasWhere = line.toUpper().contains(QStringLiteral("WHERE"))))
            break;
    dialog.ZSDBQbe1->Tag = hasWhere ? 1 : 0;

    // This is the program-wide setting, so a default filled in here stays in force after the
    // lookup.
    rtl::TFormatSettings &format = rtl::FormatSettings();
    if (format.ShortDateFormat.trimmed().isEmpty())
        format.ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    dialog.ZSDBQbe1->FormatoFecha = format.ShortDateFormat;
    dialog.ZSDBQbe1->Reiniciar = true;
    dialog.ZSDBQbe1->Inicializar(false);

    // Between lookups the dataset stays closed, also after a failed one.
    const auto closeQuery = qScopeGuard([&query] { query.Close(); });
    // An empty first open, so that the fields exist when the dialog shows.
    dialog.ZSDBQbe1->Zquery(hasWhere ? QStringLiteral(" AND 1=0") : QStringLiteral(" WHERE 1=0"));

    dialog.DBGrid1->setEnabled(true);
    dialog.FormShow();
    const bool accepted = dialog.exec() == mrOk || gBoCerradoDobleClic;
    // FValores was emptied before the dialog opened, so the caller's list is replaced only if an
    // accept gathered at least one value.
    if (!dialog.FValores.isEmpty())
        pValores = dialog.FValores;
    return accepted;
}
