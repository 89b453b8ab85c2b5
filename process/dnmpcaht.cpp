/*
 * Builds the client datasets of a process on worked hours, with their fields, parameters and
 * handlers, and serves them to a form. The constructor leaves them without a server:
 * EnlazarForma() must supply the connection before OpenInfoQuerys() opens the prototype datasets
 * for the company in FSmCodEmpr. A prototype code set in either bound dataset is checked against
 * the list in SClntNmTprot, so that list must be open by then. Opening SClntInfo completes its SQL
 * and shows the number of records in the form's group box. The module also creates the error
 * report and looks up employee names.
 */
#include "process/dnmpcaht.h"

#include "framework/sdcomconnection.h"
#include "platform/rtl/numbers.h"
#include "platform/ui/groupbox.h"
#include "schema/hoursliststatement.h"

#include <QSet>

// Null until it is assigned from outside; the constructor does not set it.
TDtmNmPcaht *DtmNmPcaht = nullptr;

namespace {

// Adds the fields of the hours list in the order of the table below. A size of 0 goes with the
// numeric and date types, which have no length to give.
void CamposHoras(SClientDataSet &pDataSet)
{
    struct TCampo
    {
        // The texts are UTF-16 literals, so accented labels such as "Identificación" reach QString
        // without depending on a narrow encoding.
        const char16_t *Nombre;
        TFieldType Tipo;
        int Tamano;
        bool Requerido;
        const char16_t *Etiqueta;
        const char16_t *Origen;
    };
    // Origin is the column a query-by-example condition names. Both joined tables carry COD_EMPL, so
    // it takes the alias of the hours table; COD_CONC, cast in one dialect, has none.
    static const TCampo campos[] = {
        {u"COD_EMPL", ftFloat, 0, true, u"Identificación", u"a.COD_EMPL"},
        {u"APE_EMPL", ftString, 40, false, u"Apellidos", u"APE_EMPL"},
        {u"NOM_EMPL", ftString, 40, false, u"Nombres", u"NOM_EMPL"},
        {u"NRO_CONT", ftFixedChar, 12, true, u"Contrato", u"NRO_CONT"},
        {u"COD_CONC", ftSmallint, 0, true, u"Concepto", u""},
        {u"CAN_ACUM", ftFloat, 0, false, u"Cantidad", u"CAN_ACUM"},
        {u"FEC_INIC", ftDateTime, 0, true, u"Fecha Inicio", u"FEC_INIC"},
        {u"FEC_FINA", ftDateTime, 0, true, u"Fecha Final", u"FEC_FINA"},
        {u"REL_EMPL", ftString, 20, false, u"Nro. Documento", u"REL_EMPL"},
    };
    for (const TCampo &c : campos) {
        TField &campo = pDataSet.AddField(QString::fromUtf16(c.Nombre), c.Tipo, c.Tamano, c.Requerido);
        campo.DisplayLabel = QString::fromUtf16(c.Etiqueta);
        campo.Origin = QString::fromUtf16(c.Origen);
    }
}

// Shared by the two bound datasets and the list of valid prototypes, so NOM_PROT has the same type
// and length in all of them when validarPrototipo() copies a name across. The list is built
// without labels.
void CamposPrototipo(SClientDataSet &pDataSet, bool pBoConEtiquetas)
{
    TField &codigo = pDataSet.AddField(QStringLiteral("COD_PROT"), ftSmallint, 0, true);
    TField &nombre = pDataSet.AddField(QStringLiteral("NOM_PROT"), ftFixedChar, 40);
    if (pBoConEtiquetas) {
        codigo.DisplayLabel = QStringLiteral("Prototipo");
        nombre.DisplayLabel = QStringLiteral("Nombre");
    }
}

void CamposLog(SClientDataSet &pDataSet)
{
    pDataSet.AddField(QStringLiteral("COD_EMPR"), ftSmallint, 0, true);
    pDataSet.AddField(QStringLiteral("RMT_LOGP"), ftInteger, 0, true);
    pDataSet.AddField(QStringLiteral("COD_USUA"), ftFixedChar, 8, true);
    pDataSet.AddField(QStringLiteral("COD_PROG"), ftFixedChar, 8, true);
    pDataSet.AddField(QStringLiteral("FEC_PROC"), ftDateTime, 0, true);
    // The database assigns an autoincrement number, so the field is closed to writing.
    pDataSet.AddField(QStringLiteral("RMT_ERRO"), ftAutoInc).ReadOnly = true;
    pDataSet.AddField(QStringLiteral("TXT_ERRO"), ftMemo);
}

} // namespace

// nuevoDataSet() is called here while the object is still being built. That works because it uses
// this only as the parent of the new dataset, and the QObject base is already constructed; it must
// not come to read members of this class.
TDtmNmPcaht::TDtmNmPcaht(QObject *owner)
    : QObject(owner), SClntInfo(nuevoDataSet(QStringLiteral("SClntInfo"), QStringLiteral("SPrvdrInfo"))),
      SClntNmTproH(nuevoDataSet(QStringLiteral("SClntNmTproH"), QStringLiteral("SPrvdrNmTproH"))),
      SClntNmTproS(nuevoDataSet(QStringLiteral("SClntNmTproS"), QStringLiteral("SPrvrNmTproS"))),
      SClntNmTprot(nuevoDataSet(QStringLiteral("SClntNmTprot"), QStringLiteral("SPrvdrNmTprot"))),
      SClntGnDloge(nuevoDataSet(QStringLiteral("SClntGnDloge"), QStringLiteral("SPrvdrGnDloge"))),
      DtsNmTproH(new SDataSource(this)), DtsNmTproS(new SDataSource(this))
{
    setObjectName(QStringLiteral("DtmNmPcaht"));

    SClntInfo->SQL = HoursListStatement();
    SClntInfo->CommandText = SClntInfo->SQLText();
    // "Nro. Reg(N)" from the server's count; the grid fetches the rows it shows.
    SClntInfo->PacketRecords = FilasPorPagina;
    // Each name twice, as the text names it once per dialect; values go by name to the first four.
    for (int vez = 0; vez < 2; ++vez) {
        SClntInfo->Params().CreateParam(ftSmallint, QStringLiteral("P_COD_PROH"), ptInput);
        SClntInfo->Params().CreateParam(ftSmallint, QStringLiteral("P_COD_PROS"), ptInput);
        SClntInfo->Params().CreateParam(ftDate, QStringLiteral("P_FEC_INIC"), ptInput);
        SClntInfo->Params().CreateParam(ftDate, QStringLiteral("P_FEC_FINA"), ptInput);
    }
    CamposHoras(*SClntInfo);
    // The lambdas capture this, and the datasets are children of the module, so the handlers do
    // not outlive the object they call.
    SClntInfo->BeforeOpen = [this](TDataSet &d) { SClntInfoBeforeOpen(d); };
    SClntInfo->AfterOpen = [this](TDataSet &d) { SClntInfoAfterOpen(d); };

    CamposPrototipo(*SClntNmTproH, true);
    // Set on the field and not on an edit control, so a code assigned by the program is checked
    // like one typed by the user.
    SClntNmTproH->FieldByName(QStringLiteral("COD_PROT")).OnValidate = [this](TField &f) {
        SClntNmTproHCOD_PROTValidate(f);
    };
    CamposPrototipo(*SClntNmTproS, true);
    SClntNmTproS->FieldByName(QStringLiteral("COD_PROT")).OnValidate = [this](TField &f) {
        SClntNmTproSCOD_PROTValidate(f);
    };
    DtsNmTproH->setObjectName(QStringLiteral("DtsNmTproH"));
    DtsNmTproH->SetDataSet(SClntNmTproH);
    DtsNmTproS->setObjectName(QStringLiteral("DtsNmTproS"));
    DtsNmTproS->SetDataSet(SClntNmTproS);

    CamposPrototipo(*SClntNmTprot, false);
    SClntNmTprot->Params().CreateParam(ftSmallint, QStringLiteral("P_COD_EMPR"), ptInput);

    CamposLog(*SClntGnDloge);
    SClntGnDloge->Params().CreateParam(ftSmallint, QStringLiteral("P_COD_EMPR"), ptInput);
    SClntGnDloge->Params().CreateParam(ftInteger, QStringLiteral("P_RMT_LOGP"), ptInput);
}

// Gives the datasets their common settings. Company is 0 here; a query that depends on the company
// receives it as the parameter P_COD_EMPR. The module owns the result as its parent, so callers
// must not delete it.
SClientDataSet *TDtmNmPcaht::nuevoDataSet(const QString &pStNombre, const QString &pStProveedor)
{
    auto *dataSet = new SClientDataSet(this);
    dataSet->setObjectName(pStNombre);
    dataSet->ProviderName = pStProveedor;
    dataSet->Company = 0;
    dataSet->SAuditFields = false;
    return dataSet;
}

// Call this before opening a dataset. The module keeps the pointers without deleting what they
// point to. A null pGrbMain means that the record count is not shown, while RptErrores() throws if
// pCdsGnEmpre is null.
void TDtmNmPcaht::EnlazarForma(SDCOMConnection *pDCOMCnction, TGroupBox *pGrbMain, TDataSet *pCdsGnEmpre)
{
    for (SClientDataSet *dataSet : {SClntInfo, SClntNmTproH, SClntNmTproS, SClntNmTprot, SClntGnDloge})
        dataSet->RemoteServer = pDCOMCnction;
    m_grbMain = pGrbMain;
    m_cdsGnEmpre = pCdsGnEmpre;
}

// Open datasets are closed first so that opening them fetches the data again. Call it again after
// FSmCodEmpr changes, or the list of valid prototypes stays that of the former company.
void TDtmNmPcaht::OpenInfoQuerys()
{
    for (SClientDataSet *dataSet : {SClntNmTproH, SClntNmTproS, SClntNmTprot})
        if (dataSet->Active())
            dataSet->Close();
    SClntNmTproH->Open();
    SClntNmTproS->Open();
    // Set between closing and opening, because the query takes its parameter values when it opens.
    SClntNmTprot->Params().ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(FSmCodEmpr);
    SClntNmTprot->Open();
}

void TDtmNmPcaht::SClntInfoBeforeOpen(TDataSet &)
{
    // In SQL the grouping comes after the conditions, so it is added at the last moment, behind
    // any condition put into SQL since construction.
    SClntInfo->SQL.append(HoursListGrouping());
}

void TDtmNmPcaht::SClntInfoAfterOpen(TDataSet &DataSet)
{
    // 250 records give "Nro. Reg(250)".
    if (m_grbMain)
        m_grbMain->SetCaption(QStringLiteral("Nro. Reg(%1)").arg(DataSet.RecordCount()));
}

void TDtmNmPcaht::SClntNmTproHCOD_PROTValidate(TField &Sender)
{
    validarPrototipo(Sender);
}

void TDtmNmPcaht::SClntNmTproSCOD_PROTValidate(TField &Sender)
{
    validarPrototipo(Sender);
}

// Refuses a code that is not in the list by throwing from the field's validation. When Locate()
// finds the code it also leaves the list on that record, and the name is then read from there, so
// nothing may move the list in between.
void TDtmNmPcaht::validarPrototipo(TField &pCampo)
{
    if (!SClntNmTprot->Locate(QStringLiteral("COD_PROT"), pCampo.Value()))
        throw Exception(QStringLiteral("Prototipo de Pago invalido.."));
    // The field leads back to its own dataset, so this one function serves both SClntNmTproH and
    // SClntNmTproS.
    TField &nombre = pCampo.DataSet().FieldByName(QStringLiteral("NOM_PROT"));
    // Only a null name is filled in; one that is already there stays as it is.
    if (nombre.IsNull())
        nombre.SetValue(SClntNmTprot->FieldByName(QStringLiteral("NOM_PROT")).Value());
}

// Builds a new report on each call and destroys the former one, so a reference from an earlier
// call must not be used afterwards. The report asks RptErroresGetValue() for its variables through
// the lambda.
TRptErroresNmPcaht &TDtmNmPcaht::RptErrores()
{
    // The record is dereferenced below, so a null pointer is turned into an exception here;
    // EnlazarForma() is what sets it.
    if (!m_cdsGnEmpre)
        throw Exception(QStringLiteral("RptErrores: falta el registro de la empresa"));
    m_rptErrores = std::make_unique<TRptErroresNmPcaht>(
        *SClntGnDloge, *m_cdsGnEmpre,
        [this](const QString &n, Variant &v) { return RptErroresGetValue(n, v); });
    return *m_rptErrores;
}

// Returns surnames and names by employee code, using one query for all the codes. Keys are the
// numbers written without decimals, so a code passed as "0101" comes back under "101". A code with
// no employee is absent from the result.
QHash<QString, QString> TDtmNmPcaht::NombresEmpleados(const QStringList &pCodigos) const
{
    SClientDataSet empleados;
    empleados.RemoteServer = SClntInfo->RemoteServer;
    empleados.ProviderName = QStringLiteral("DtsPTemporal");
    QStringList marcas;
    // The set drops repeated texts, so each is sent once. Its order is arbitrary, which does not
    // matter to an IN list.
    for (const QString &codigo : QSet<QString>(pCodigos.begin(), pCodigos.end())) {
        bool numero = false;
        const double valor = codigo.toDouble(&numero);
        // COD_EMPL is compared as a number, so a text that is not one has nothing to match and is
        // left out.
        if (!numero)
            continue;
        // Numbered by the codes accepted so far, so a skipped one leaves no gap: "101", "x" and
        // "102" give IN (:P_COD_EMPL_1, :P_COD_EMPL_2). The values travel as parameters and not
        // inside the SQL text.
        const QString nombre = QStringLiteral("P_COD_EMPL_%1").arg(marcas.size() + 1);
        empleados.Params().CreateParam(ftFloat, nombre, ptInput).SetAsFloat(valor);
        marcas << u':' + nombre;
    }
    QHash<QString, QString> nombres;
    // With no usable code the list would be "IN ()", which is not valid SQL, so the server is not
    // asked.
    if (marcas.isEmpty())
        return nombres;
    empleados.CommandText =
        QStringLiteral("SELECT COD_EMPL, APE_EMPL, NOM_EMPL FROM BI_EMPLE WHERE COD_EMPL IN (%1)")
            .arg(marcas.join(", "));
    empleados.Open();
    // Taken once before the loop; the same field objects give the values of each record as Next()
    // advances.
    const TField &codigo = empleados.FieldByName(QStringLiteral("COD_EMPL"));
    const TField &apellidos = empleados.FieldByName(QStringLiteral("APE_EMPL"));
    const TField &nombresCampo = empleados.FieldByName(QStringLiteral("NOM_EMPL"));
    // Both parts are trimmed before joining and the whole once more after, so "Quispe " with an
    // empty name gives "Quispe" without a trailing space.
    for (empleados.First(); !empleados.Eof(); empleados.Next())
        nombres.insert(rtl::FormatFloat(QStringLiteral("0"), codigo.AsFloat()),
                       (apellidos.AsString().trimmed() + u' ' + nombresCampo.AsString().trimmed()).trimmed());
    return nombres;
}

// Answers the report's request for a variable by name. False means that the name is not known
// here, and Value is then left untouched.
bool TDtmNmPcaht::RptErroresGetValue(const QString &VarName, Variant &Value) const
{
    if (VarName == u"gStCodUsua")
        Value = Variant(FStCodUsua);
    else if (VarName == u"gStNomProg")
        Value = Variant(QStringLiteral("ZNmPcaht"));
    else if (VarName == u"gStTituloReporte")
        Value = Variant(QStringLiteral("Proceso Carga Horas Trabajadas"));
    else if (VarName == u"gStRptDefinicion")
        Value = Variant(QStringLiteral("Reporte Errores"));
    else
        return false;
    return true;
}
