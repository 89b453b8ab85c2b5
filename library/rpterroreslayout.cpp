/*
 * Describes the error report's page in millimetres: a header, one data band for each log and a
 * footer. CrearRptErrores builds the layout from dataset names alone; CrearRptErroresGnLibre then
 * attaches the real datasets under those names and declares the variables. Bracketed texts are
 * expressions left for the report to resolve, so apart from built-ins such as [PAGE#] they must
 * match a registered dataset and field or a variable.
 */
#include "library/rpterroreslayout.h"

namespace {

// Paper width less the side margins set in CrearRptErrores: 215.9 - 10 - 10 = 195.9. Change them
// together.
constexpr double AnchoImprimible = 195.9;
const QColor GrisLineaImpar(233, 233, 233); // 15329769, E9E9E9

// Hands back the same memo, so callers can set its stretch or alignment in the same statement.
TReportMemo &Negrita(TReportMemo &pMemo, double pPuntos)
{
    pMemo.font.bold = true;
    pMemo.font.pointSize = pPuntos;
    return pMemo;
}

void AgregarEncabezado(TReport &pReporte)
{
    TReportBand &banda = pReporte.AddBand(TBandKind::PageHeader, 25);
    banda.grows = true;

    TReportPicture &logo = banda.pictures.emplace_back();
    logo.rect = QRectF(0, 0, 40, 25);
    logo.dataSetName = QStringLiteral("QryGnEmpre");
    logo.fieldName = QStringLiteral("BMP_REPO");

    Negrita(banda.AddMemo(QRectF(40, 3, 120, 5), QStringLiteral("[QryGnEmpre.\"NOM_EMPR\"]")), 10).stretch =
        TStretch::Grow;
    Negrita(banda.AddMemo(QRectF(110, 8, 50, 4), QStringLiteral("NIT: [QryGnEmpre.\"NIT_EMPR\"]")), 8);
    Negrita(banda.AddMemo(QRectF(40, 12, 120, 4), QStringLiteral("[gStTituloReporte]")), 8).stretch =
        TStretch::Grow;
    Negrita(banda.AddMemo(QRectF(40, 16, 120, 4), QStringLiteral("[gStRptDefinicion]")), 8).stretch =
        TStretch::Grow;

    // Three lines, each 4 high, stacked without gaps at 8, 12 and 16. The texts are decoded as
    // UTF-8 because "Página" has a letter outside ASCII.
    const struct
    {
        double top;
        const char *text;
    } reloj[] = {{8, "Página: [PAGE#]"}, {12, "Fecha: [DATE]"}, {16, "Hora: [TIME]"}};
    for (const auto &elemento : reloj)
        Negrita(banda.AddMemo(QRectF(170, elemento.top, 26, 4), QString::fromUtf8(elemento.text)), 6)
            .alignment = Qt::AlignLeft | Qt::AlignVCenter;
}

void AgregarBandaLog(TReport &pReporte, const QString &pStDatos)
{
    TReportBand &banda = pReporte.AddBand(TBandKind::Data, 5, pStDatos);
    banda.grows = true;
    // A long message makes its memo grow beyond the initial height of 5; the band grows with it
    // and may continue on the next page.
    banda.allowSplit = true;
    TReportMemo &texto =
        banda.AddMemo(QRectF(0, 0, AnchoImprimible, 5), QStringLiteral("[%1.\"TXT_ERRO\"]").arg(pStDatos));
    texto.htmlTags = true;
    texto.stretch = TStretch::Grow;
    texto.highlight = THighlight{TLineCondition::Parse(QStringLiteral("(<LINE> MOD 2)<>0")), GrisLineaImpar};
}

void AgregarPie(TReport &pReporte)
{
    TReportBand &banda = pReporte.AddBand(TBandKind::PageFooter, 4);
    banda.grows = false;
    banda.AddMemo(QRectF(0, 0, 40, 4), QStringLiteral("VeltrA: [gStNomProg]")).alignment =
        Qt::AlignRight | Qt::AlignTop;
    banda.AddMemo(QRectF(60, 0, 50, 4), QStringLiteral("Usuario: [gStCodUsua]"));
    // Runs once both memos exist; one added after this loop would miss the size.
    for (TReportMemo &memo : banda.memos)
        memo.font.pointSize = 8;
}

} // namespace

TReport CrearRptErrores(const QStringList &pSlDatosLog)
{
    TReport reporte;
    reporte.paperSizeMm = QSizeF(215.9, 279.4);
    reporte.marginsMm = QMarginsF(10, 10, 10, 10);
    AgregarEncabezado(reporte);
    // Bands follow the order of the list, so the caller's order decides which log comes first.
    for (const QString &datos : pSlDatosLog)
        AgregarBandaLog(reporte, datos);
    AgregarPie(reporte);
    return reporte;
}

TReport CrearRptErroresGnLibre(TDataSet &pCdsRptErrores, TDataSet &pQryGnDloge, TDataSet &pQryGnEmpre)
{
    TReport reporte = CrearRptErrores({QStringLiteral("CdsRptErrores"), QStringLiteral("QryGnDloge")});
    // These names must equal the ones given to CrearRptErrores, and "QryGnEmpre" the one used by
    // the header's logo and memos. The datasets are passed by address and must still exist when
    // the report is prepared.
    reporte.SetDataSet(QStringLiteral("CdsRptErrores"), &pCdsRptErrores);
    reporte.SetDataSet(QStringLiteral("QryGnDloge"), &pQryGnDloge);
    reporte.SetDataSet(QStringLiteral("QryGnEmpre"), &pQryGnEmpre);
    // " Globales" is the variables' group heading, as the report declares it.
    reporte.Variables = {{QStringLiteral(" Globales"), Variant()},
                         {QStringLiteral("gStCodUsua"), Variant()},
                         {QStringLiteral("gStNomProg"), Variant()},
                         {QStringLiteral("gStTituloReporte"), Variant()},
                         {QStringLiteral("gStRptDefinicion"), Variant()}};
    return reporte;
}
