/*
 * Builds the error report from two logs, the client dataset CdsRptErrores and the query
 * QryGnDloge, then previews it or writes it as PDF. Both outputs share PrepararRptError, which
 * reruns the query for the session, makes sure the client log is open, builds the layout and
 * prepares it while RptErroresGetValue supplies the variables. CopiarErrores adds rows to the
 * client log from an encoded packet, so it has to run before the report is prepared.
 */
#include "framework/sclientdataset.h"
#include "library/rpterroreslayout.h"
#include "platform/report/reportpreview.h"
#include "schema/errorlogcolumns.h"
#include "ugnlibre.h"

TClientDataSet *TDtmGnLibre::CrearQryGnDloge()
{
    auto *qry = new SClientDataSet(this);
    qry->setObjectName(QStringLiteral("QryGnDloge"));
    qry->ProviderName = QStringLiteral("DtsPGnDloge");
    for (const TFieldDef &columna : ErrorLogFields())
        qry->AddField(columna.Name, columna.DataType, columna.Size, columna.Required);
    qry->Params().CreateParam(ftSmallint, QStringLiteral("PSM_COD_EMPR"), ptInput);
    qry->Params().CreateParam(ftInteger, QStringLiteral("PIN_RMT_LOGP"), ptInput);
    qry->Params().CreateParam(ftString, QStringLiteral("PST_COD_PROG"), ptInput);
    return qry;
}

TClientDataSet *TDtmGnLibre::CrearCdsRptErrorAux()
{
    auto *cds = new TClientDataSet(this);
    cds->setObjectName(QStringLiteral("CdsRptErrorAux"));
    // CopiarErrores looks this field up by name, so the two must change together.
    cds->AddField(QStringLiteral("TEX_EROR"), ftMemo);
    return cds;
}

// The client log exists once a writer or InicLog has created it; before that it is an empty log.
void TDtmGnLibre::AbrirLogCliente()
{
    if (!CdsRptErrores->Active())
        CdsRptErrores->CreateDataSet();
}

TPreparedReport TDtmGnLibre::PrepararRptError(int32_t pInSessionID, TClientDataSet &pQryGnEmpre)
{
    // The log is read through the same server as the caller's company dataset. Closing first makes
    // Open fetch again with the new parameters instead of keeping an earlier session's rows.
    QryGnDloge->RemoteServer = pQryGnEmpre.RemoteServer;
    QryGnDloge->Close();
    QryGnDloge->Params().ParamByName(QStringLiteral("PSM_COD_EMPR")).SetAsSmallInt(gSmCodigoEmpresa);
    QryGnDloge->Params().ParamByName(QStringLiteral("PIN_RMT_LOGP")).SetAsInteger(pInSessionID);
    QryGnDloge->Open();
    AbrirLogCliente();

    TReport reporte = CrearRptErroresGnLibre(*CdsRptErrores, *QryGnDloge, pQryGnEmpre);
    // The layout declares its variables with empty values, so this handler must be in place before
    // Prepare.
    reporte.OnGetValue = [this](const QString &pStNombre, Variant &pVaValor) {
        return RptErroresGetValue(pStNombre, pVaValor);
    };
    return reporte.Prepare();
}

void TDtmGnLibre::MostrarRptError(TPreparedReport pPreparado)
{
    TReportPreview(std::move(pPreparado)).Exec();
}

void TDtmGnLibre::GenerarRptError(int32_t pInSessionID, TClientDataSet &pQryGnEmpre, bool /*pBoCliente*/)
{
    MostrarRptError(PrepararRptError(pInSessionID, pQryGnEmpre));
}

void TDtmGnLibre::GuardarRptErrorPdf(int32_t pInSessionID, TClientDataSet &pQryGnEmpre,
                                     const QString &pStArchivo)
{
    PrepararRptError(pInSessionID, pQryGnEmpre).WritePdf(pStArchivo);
}

// A title of exactly one blank selects "Reporte Errores"; an empty title is used as it is. For an
// unknown name the result is false and Value stays untouched.
bool TDtmGnLibre::RptErroresGetValue(const QString &VarName, Variant &Value) const
{
    if (VarName == QLatin1String("gStCodUsua"))
        Value = gStCodUsua;
    else if (VarName == QLatin1String("gStNomProg"))
        Value = gStCodProg;
    else if (VarName == QLatin1String("gStTituloReporte"))
        Value = gStTituloRpt == QLatin1String(" ") ? QStringLiteral("Reporte Errores") : gStTituloRpt;
    else if (VarName == QLatin1String("gStRptDefinicion"))
        Value = gStRptDefinicion;
    else
        return false;
    return true;
}

void TDtmGnLibre::CopiarErrores(const QByteArray &pStErrores)
{
    CdsRptErrorAux->SetData(TDataPacket::Decode(pStErrores));
    // Taken after SetData has loaded the packet; the reference follows the cursor, so the loop
    // reads each row's text through it.
    const TField &texto = CdsRptErrorAux->FieldByName(QStringLiteral("TEX_EROR"));
    AbrirLogCliente();
    TField &destino = CdsRptErrores->FieldByName(QStringLiteral("TXT_ERRO"));
    for (CdsRptErrorAux->First(); !CdsRptErrorAux->Eof(); CdsRptErrorAux->Next()) {
        // Rows are added to those already logged; nothing is cleared first.
        CdsRptErrores->Append();
        destino.SetAsString(texto.AsString()); // the field keeps its first 1024 characters
        CdsRptErrores->Post();
    }
}
