/*
 * Checks the error report's layout as data, without printing it: paper, margins, bands, memos and
 * the datasets bound to them. One helper compares a band's memos with a table of expected values,
 * and a second walks the whole report from header through log bands to footer. The tests feed that
 * walk with the shared layout for one and two logs, then with the library's own report, where the
 * dataset bindings and variable names are checked as well. Sizes and positions are in millimetres,
 * fonts in points.
 */
#include "library/rpterroreslayout.h"
#include "platform/data/clientdataset.h"
#include "platform/ui/testing/guitestmain.h"

namespace {

// One expected memo; the font family is left out because the comparison requires Arial throughout.
struct TMemoEsperado
{
    QRectF Rect;
    const char *Texto;
    double Puntos;
    bool Negrita;
    Qt::Alignment Alineacion;
    TStretch Estiramiento;
};

constexpr Qt::Alignment Izquierda = Qt::AlignLeft | Qt::AlignTop;
constexpr Qt::Alignment CentroVertical = Qt::AlignLeft | Qt::AlignVCenter;

// Compares memos by position, so their order in the band matters. A failed ASSERT returns from
// this helper only, and the caller carries on with its next check.
void EsperarMemos(const TReportBand &pBanda, const std::vector<TMemoEsperado> &pEsperados)
{
    ASSERT_EQ(pBanda.memos.size(), pEsperados.size());
    for (size_t i = 0; i < pEsperados.size(); ++i) {
        const TReportMemo &memo = pBanda.memos[i];
        const TMemoEsperado &esperado = pEsperados[i];
        SCOPED_TRACE(esperado.Texto);
        EXPECT_EQ(memo.text, QString::fromUtf8(esperado.Texto));
        EXPECT_EQ(memo.rect, esperado.Rect);
        EXPECT_EQ(memo.font.family, u"Arial");
        EXPECT_DOUBLE_EQ(memo.font.pointSize, esperado.Puntos);
        EXPECT_EQ(memo.font.bold, esperado.Negrita);
        EXPECT_EQ(memo.alignment, esperado.Alineacion);
        EXPECT_EQ(memo.stretch, esperado.Estiramiento);
        // Conditional shading belongs to the log lines; header and footer memos must have none.
        EXPECT_FALSE(memo.highlight.has_value());
    }
}

// The header, one band per log dataset and the footer, at the filed positions in millimetres.
void EsperarDiseno(const TReport &pReporte, const QStringList &pSlDatosLog)
{
    EXPECT_EQ(pReporte.paperSizeMm, QSizeF(215.9, 279.4));
    EXPECT_EQ(pReporte.marginsMm, QMarginsF(10, 10, 10, 10));
    const std::deque<TReportBand> &bandas = pReporte.Bands();
    // Header and footer add two to the number of logs: two logs make four bands. The size is
    // confirmed first because front, back and the i + 1 index below depend on it.
    ASSERT_EQ(bandas.size(), size_t(pSlDatosLog.size() + 2));

    const TReportBand &encabezado = bandas.front();
    EXPECT_EQ(encabezado.kind, TBandKind::PageHeader);
    EXPECT_DOUBLE_EQ(encabezado.heightMm, 25);
    EXPECT_TRUE(encabezado.grows);
    ASSERT_EQ(encabezado.pictures.size(), 1u);
    EXPECT_EQ(encabezado.pictures[0].rect, QRectF(0, 0, 40, 25));
    EXPECT_EQ(encabezado.pictures[0].dataSetName, u"QryGnEmpre");
    EXPECT_EQ(encabezado.pictures[0].fieldName, u"BMP_REPO");
    // Three columns: the logo fills 0 to 40, the company texts run from 40 to 160, and page, date
    // and time start at 170. The tax number shares the right edge of the name above it, 110 + 50 =
    // 160. Names and titles may grow with long values, while the rest keeps its height.
    EsperarMemos(
        encabezado,
        {{QRectF(40, 3, 120, 5), "[QryGnEmpre.\"NOM_EMPR\"]", 10, true, Izquierda, TStretch::Grow},
         {QRectF(110, 8, 50, 4), "NIT: [QryGnEmpre.\"NIT_EMPR\"]", 8, true, Izquierda, TStretch::Fixed},
         {QRectF(40, 12, 120, 4), "[gStTituloReporte]", 8, true, Izquierda, TStretch::Grow},
         {QRectF(40, 16, 120, 4), "[gStRptDefinicion]", 8, true, Izquierda, TStretch::Grow},
         {QRectF(170, 8, 26, 4), "Página: [PAGE#]", 6, true, CentroVertical, TStretch::Fixed},
         {QRectF(170, 12, 26, 4), "Fecha: [DATE]", 6, true, CentroVertical, TStretch::Fixed},
         {QRectF(170, 16, 26, 4), "Hora: [TIME]", 6, true, CentroVertical, TStretch::Fixed}});

    for (qsizetype i = 0; i < pSlDatosLog.size(); ++i) {
        const TReportBand &banda = bandas[size_t(i) + 1];
        SCOPED_TRACE(pSlDatosLog[i].toStdString());
        EXPECT_EQ(banda.kind, TBandKind::Data);
        EXPECT_EQ(banda.dataSetName, pSlDatosLog[i]);
        EXPECT_DOUBLE_EQ(banda.heightMm, 5);
        EXPECT_TRUE(banda.grows);
        // A message taller than the space left may continue on the next page.
        EXPECT_TRUE(banda.allowSplit);
        ASSERT_EQ(banda.memos.size(), 1u);
        const TReportMemo &texto = banda.memos[0];
        EXPECT_EQ(texto.text, QStringLiteral("[%1.\"TXT_ERRO\"]").arg(pSlDatosLog[i]));
        // The full printable width: 215.9 of paper less two margins of 10.
        EXPECT_EQ(texto.rect, QRectF(0, 0, 195.9, 5));
        EXPECT_EQ(texto.font.family, u"Arial");
        EXPECT_FALSE(texto.font.bold);
        // Lets the <b> marks inside log messages act as formatting.
        EXPECT_TRUE(texto.htmlTags);
        EXPECT_EQ(texto.stretch, TStretch::Grow);
        // No fill of its own, so a line is coloured only when the highlight condition holds.
        EXPECT_FALSE(texto.background.isValid());
        // Stops here when the highlight is missing, since the next lines dereference it.
        ASSERT_TRUE(texto.highlight.has_value());
        // rgb() carries alpha in its top byte; the mask leaves red, green and blue to compare.
        EXPECT_EQ(texto.highlight->background.rgb() & 0xFFFFFF, 0xE9E9E9u); // 15329769
        // Line numbers count from 1, so 1, 3 and 5 are shaded and 2, 4 and 6 are not.
        for (int linea = 1; linea <= 6; ++linea)
            EXPECT_EQ(texto.highlight->condition.Matches(linea), linea % 2 == 1) << linea;
    }

    const TReportBand &pie = bandas.back();
    EXPECT_EQ(pie.kind, TBandKind::PageFooter);
    EXPECT_DOUBLE_EQ(pie.heightMm, 4);
    // The program text is right-aligned and ends at 40, and the user text starts at 60, which
    // keeps a gap of 20 between them.
    EsperarMemos(pie,
                 {{QRectF(0, 0, 40, 4), "VeltrA: [gStNomProg]", 8, false, Qt::AlignRight | Qt::AlignTop,
                   TStretch::Fixed},
                  {QRectF(60, 0, 50, 4), "Usuario: [gStCodUsua]", 8, false, Izquierda, TStretch::Fixed}});
}

// The band order follows the list passed in, so the caller decides which log prints first.
TEST(RptErroresDiseno, TheSharedLayoutPrintsOneBandPerLogInTheOrderGiven)
{
    const QStringList casos[] = {{QStringLiteral("QryGnDloge")},
                                 {QStringLiteral("CdsRptErrores"), QStringLiteral("QryGnDloge")}};
    for (const QStringList &datos : casos)
        EsperarDiseno(CrearRptErrores(datos), datos);
}

// The datasets here are unnamed locals, so the names they are looked up by come from the report.
// Comparing addresses proves that it refers to the caller's datasets and holds no copies; they
// have to outlive it.
TEST(RptErroresDiseno, TheLibrarysReportPrintsTheClientLogThenTheDatabaseLogUnderItsGlobals)
{
    TClientDataSet cliente, base, empresa;
    const TReport reporte = CrearRptErroresGnLibre(cliente, base, empresa);
    EsperarDiseno(reporte, {QStringLiteral("CdsRptErrores"), QStringLiteral("QryGnDloge")});
    EXPECT_EQ(&reporte.DataSet(QStringLiteral("CdsRptErrores")), &cliente);
    EXPECT_EQ(&reporte.DataSet(QStringLiteral("QryGnDloge")), &base);
    EXPECT_EQ(&reporte.DataSet(QStringLiteral("QryGnEmpre")), &empresa);
    // The leading space in " Globales" is part of the name, and the list is compared in this
    // order.
    EXPECT_EQ(
        reporte.Variables.keys(),
        (QStringList{QStringLiteral(" Globales"), QStringLiteral("gStCodUsua"), QStringLiteral("gStNomProg"),
                     QStringLiteral("gStRptDefinicion"), QStringLiteral("gStTituloReporte")}));
}

} // namespace
