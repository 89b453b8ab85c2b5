#include "library/testing/reportepdf.h"
#include "platform/report/reporterror.h"
#include "platform/ui/testing/guitestmain.h"
#include "process/rpterrores.h"

#include <QTemporaryDir>

namespace {

// Where the first error prints: below the margin, the page header and the errors' heading line.
constexpr double PrimeraFila = 10 + 25 + 5;

// The hours data module's run log, opened as the process form opens it, and a report over it whose
// variables are answered as the data module answers them.
class RptErroresNmPcaht : public testing::Test
{
protected:
    // Sets the server, provider and parameters before anything opens gnDloge, since opening
    // fetches through them. The company data is filled first, as the report takes both datasets.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        LlenarEmpresa(empresa, servidor);
        gnDloge.setObjectName(QStringLiteral("SClntGnDloge"));
        gnDloge.RemoteServer = &servidor;
        gnDloge.ProviderName = QStringLiteral("SPrvdrGnDloge");
        gnDloge.Params().CreateParam(ftSmallint, QStringLiteral("P_COD_EMPR"), ptInput).SetAsSmallInt(3);
        gnDloge.Params().CreateParam(ftInteger, QStringLiteral("P_RMT_LOGP"), ptInput).SetAsInteger(77);
        // The report reads the log when it is made, opening it if need be.
        servidor.paquetes[QStringLiteral("SPrvdrGnDloge")] = PaqueteGnDloge({});
    }

    // Returns false for a name outside the map and leaves pVaValor untouched, so the report keeps
    // its own value, as with gStDateFormat.
    static bool ValoresDelModulo(const QString &pStNombre, Variant &pVaValor)
    {
        static const std::map<QString, QString> valores = {
            {QStringLiteral("gStCodUsua"), QStringLiteral("ana")},
            {QStringLiteral("gStNomProg"), QStringLiteral("ZNmPcaht")},
            {QStringLiteral("gStTituloReporte"), QStringLiteral("Proceso Carga Horas Trabajadas")},
            {QStringLiteral("gStRptDefinicion"), QStringLiteral("Reporte Errores")}};
        const auto valor = valores.find(pStNombre);
        if (valor == valores.end())
            return false;
        pVaValor = valor->second;
        return true;
    }

    // Runs one log through the report and returns the text of its pages. The new packet must be in
    // place before Close and Open, because a dataset left open would go on holding the earlier
    // rows. The PDF path is fixed, so a later read of Pdf() sees the last export.
    QStringList Paginas(const QStringList &pSlTextos, TReportGetValue pGetValue = ValoresDelModulo)
    {
        servidor.paquetes[QStringLiteral("SPrvdrGnDloge")] = PaqueteGnDloge(pSlTextos);
        gnDloge.Close();
        gnDloge.Open();
        TRptErroresNmPcaht(gnDloge, empresa, std::move(pGetValue)).Reporte().ExportToPdf(Pdf());
        return PaginasPdf(Pdf());
    }

    QString Pdf() const { return dir.filePath(QStringLiteral("rpterrores.pdf")); }

    QTemporaryDir dir;
    // Declared ahead of gnDloge, which holds a pointer to it: members are destroyed in reverse, so
    // the dataset goes first.
    ProveedorEnProceso servidor;
    TClientDataSet empresa;
    TClientDataSet gnDloge;
};

TEST_F(RptErroresNmPcaht, EveryPageOfAThreePageLogCarriesTheHeaderItsNumberAndTheFooter)
{
    // Rows run from 1001 to 1120. With four digits throughout, no number is a prefix of another,
    // so the count of 1 below finds rows lost or repeated at a page break.
    QStringList registros;
    for (int i = 1; i <= 120; ++i)
        registros
            << QStringLiteral("<b>%1:</b>  Cantidad mayor a 24 horas por día en la fila %1").arg(1000 + i);
    const QStringList paginas = Paginas(registros);
    ASSERT_EQ(paginas.size(), 3);
    EsperarEncabezadoEnCadaPagina(
        paginas, {QStringLiteral("Proceso Carga Horas Trabajadas"), QStringLiteral("Reporte Errores"),
                  QStringLiteral("VeltrA: ZNmPcaht"), QStringLiteral("Usuario: ana")});
    const QString todo = paginas.join(QLatin1Char('\n'));
    for (int i = 1; i <= 120; ++i)
        EXPECT_EQ(todo.count(QStringLiteral("en la fila %1").arg(1000 + i)), 1) << i;
}

TEST_F(RptErroresNmPcaht, TagsPrintAsFormattingAndSeveralMessagesShareOneBox)
{
    Paginas(
        {QStringLiteral("<b>13:</b>  mensaje\n<b>14:</b>  <i>otro</i> mensaje"), QStringLiteral("x <= y")});
    // In this text a tag that took effect reads as a tag, while a printed less-than sign comes
    // back escaped, as in the second row. An escaped bold tag would mean that the tag was printed
    // as plain text.
    const QString formato = TextoConFormatoPdf(Pdf());
    EXPECT_TRUE(formato.contains(QStringLiteral("<b>13:</b>"))) << formato.toStdString();
    EXPECT_TRUE(formato.contains(QStringLiteral("<b>14:</b>"))) << formato.toStdString();
    EXPECT_TRUE(formato.contains(QStringLiteral("<i>otro</i>"))) << formato.toStdString();
    EXPECT_TRUE(formato.contains(QStringLiteral("x &lt;= y"))) << formato.toStdString();
    EXPECT_FALSE(formato.contains(QStringLiteral("&lt;b&gt;"))) << formato.toStdString();

    // The two messages of the first row share its shaded box; the second row is not shaded.
    const QImage pagina = PrimeraPaginaPdf(Pdf(), dir.filePath(QStringLiteral("pagina")));
    // In millimetres from the top, 42.5 and 46 both fall in the first box, which is 8.5 high with
    // its two messages, and 51 falls 2.5 into the second row.
    EXPECT_TRUE(EsGrisLineaImpar(pagina.pixelColor(PuntoEnMm(200, PrimeraFila + 2.5))));
    EXPECT_TRUE(EsGrisLineaImpar(pagina.pixelColor(PuntoEnMm(200, PrimeraFila + 6))));
    EXPECT_FALSE(EsGrisLineaImpar(pagina.pixelColor(PuntoEnMm(200, PrimeraFila + 8.5 + 2.5))));
}

TEST_F(RptErroresNmPcaht, OddLinesAreShadedAndEvenLinesAreNot)
{
    Paginas({QStringLiteral("uno"), QStringLiteral("dos"), QStringLiteral("tres"), QStringLiteral("cuatro")});
    const QImage pagina = PrimeraPaginaPdf(Pdf(), dir.filePath(QStringLiteral("pagina")));
    ASSERT_FALSE(pagina.isNull());
    for (int linea = 1; linea <= 4; ++linea) {
        const QColor color = pagina.pixelColor(PuntoEnMm(200, PrimeraFila + (linea - 0.5) * 5));
        EXPECT_EQ(EsGrisLineaImpar(color), linea % 2 == 1)
            << "line " << linea << " " << color.name().toStdString();
    }
}

TEST_F(RptErroresNmPcaht, VariablesTheCallbackLeavesKeepTheReportsOwnValues)
{
    const QStringList paginas =
        Paginas({QStringLiteral("uno")}, [](const QString &, Variant &) { return false; });
    ASSERT_EQ(paginas.size(), 1);
    EXPECT_TRUE(paginas[0].contains(QStringLiteral("VeltrA:")));
    EXPECT_FALSE(paginas[0].contains(QStringLiteral("Reporte Errores")));

    const TRptErroresNmPcaht rpt(gnDloge, empresa, ValoresDelModulo);
    const TReport &reporte = rpt.Reporte();
    for (const char *nombre : {"gStDateFormat", "gSmCodEmpr", "gStCodUsua", "gStNomProg"})
        EXPECT_NO_THROW(reporte.VariableValue(QString::fromUtf8(nombre))) << nombre;
    // Variable names are matched by case, so the same letters in lower case are an unknown name.
    EXPECT_THROW(reporte.VariableValue(QStringLiteral("gstcodusua")), EReportError);
}

TEST_F(RptErroresNmPcaht, ErrorsThenWarningsPrintApartUnderTheirCountsAndBothDatasetsStayOpen)
{
    const QString aviso =
        QStringLiteral("<b>Empleado 1004:</b>  Contrato C1, concepto 4, período 01/03/2024 - "
                       "01/03/2024: aviso de verificación: la cantidad de horas (13)");
    const QString error =
        QStringLiteral("<b>Empleado 1002:</b>  Contrato C2, concepto 1, período 01/03/2024 - "
                       "01/03/2024: la cantidad de horas (-2) es negativa.");
    const QString rechazo =
        QStringLiteral("Solicitud inválida: la fecha inicial es posterior a la fecha final.");
    // The warning is logged first and must print last. The refused request has no row shape yet
    // counts as an error, which makes two errors and one warning.
    const QString todo = Paginas({aviso, error, rechazo}).join(u'\n');
    const QStringList enOrden = {
        QStringLiteral("Errores: 2"), QStringLiteral("es negativa."), QStringLiteral("Solicitud inválida"),
        QStringLiteral("Avisos de verificación: 1"), QStringLiteral("la cantidad de horas (13)")};
    // Where the search for the next part starts, which is what proves the order. For a missing
    // part indexOf gives -1 and the check fails, but max keeps the position so the remaining parts
    // are still tested.
    qsizetype desde = 0;
    for (const QString &parte : enOrden) {
        const qsizetype donde = todo.indexOf(parte, desde);
        EXPECT_GE(donde, desde) << parte.toStdString() << "\n" << todo.toStdString();
        desde = std::max(donde, desde);
    }
    EXPECT_TRUE(gnDloge.Active());
    EXPECT_TRUE(empresa.Active());
    EXPECT_EQ(gnDloge.RecordCount(), 3);

    const TRptErroresNmPcaht rpt(gnDloge, empresa, ValoresDelModulo);
    EXPECT_EQ(rpt.Errores(), 2);
    EXPECT_EQ(rpt.Avisos(), 1);
    const std::deque<TReportBand> &bandas = rpt.Reporte().Bands();
    QStringList datos;
    for (const TReportBand &banda : bandas)
        if (banda.kind == TBandKind::Data)
            datos << banda.dataSetName;
    // Headings and rows are separate data bands, listed in print order. The two original names
    // must still resolve to the caller's own objects, hence the comparison by address below.
    EXPECT_EQ(datos, (QStringList{"QryTituloErrores", "QryErrores", "QryTituloAvisos", "QryAvisos"}));
    EXPECT_EQ(&rpt.Reporte().DataSet(QStringLiteral("QryGnDloge")), &gnDloge);
    EXPECT_EQ(&rpt.Reporte().DataSet(QStringLiteral("QryGnEmpre")), &empresa);
}

TEST_F(RptErroresNmPcaht, APartWithoutRowsStillShowsItsHeadingWithZero)
{
    struct TCaso
    {
        QStringList Textos;
        const char *Errores;
        const char *Avisos;
    };
    // In turn both parts, the warnings and the errors are without rows. The cancel text has no row
    // shape, so it counts as an error.
    const TCaso casos[] = {
        {{}, "Errores: 0", "Avisos de verificación: 0"},
        {{QStringLiteral("Proceso cancelado por el usuario; no se publicó nada.")},
         "Errores: 1",
         "Avisos de verificación: 0"},
        {{QStringLiteral(
             "<b>Empleado 7:</b>  Contrato A, concepto 2, período 01/03/2024 - 02/03/2024: aviso de "
             "verificación: mucho")},
         "Errores: 0",
         "Avisos de verificación: 1"},
    };
    for (const TCaso &caso : casos) {
        const QString todo = Paginas(caso.Textos).join(u'\n');
        EXPECT_TRUE(todo.contains(QString::fromUtf8(caso.Errores))) << todo.toStdString();
        EXPECT_TRUE(todo.contains(QString::fromUtf8(caso.Avisos))) << todo.toStdString();
    }
}

TEST_F(RptErroresNmPcaht, TheReportDeclaresItsVariablesUnderTwoHeadingsAndTheTitlesStartEmpty)
{
    const TRptErroresNmPcaht rpt(gnDloge, empresa, [](const QString &, Variant &) { return false; });
    const TReport &reporte = rpt.Reporte();
    // The two names with a leading space are the headings. The list is sorted to match the order
    // of keys(), and a space sorts before letters.
    QStringList nombres = {QStringLiteral(" Globales"),        QStringLiteral("gStCodUsua"),
                           QStringLiteral("gStDateFormat"),    QStringLiteral("gStNomProg"),
                           QStringLiteral("gStRptDefinicion"), QStringLiteral("gStTituloReporte"),
                           QStringLiteral(" Reporte"),         QStringLiteral("gSmCodEmpr")};
    nombres.sort();
    EXPECT_EQ(reporte.Variables.keys(), nombres);
    for (const char *titulo : {"gStRptDefinicion", "gStTituloReporte"}) {
        const Variant valor = reporte.VariableValue(QString::fromLatin1(titulo));
        // The type is checked as well as the text, to tell an empty string from an unset Variant.
        EXPECT_EQ(valor.Type(), varString) << titulo;
        EXPECT_EQ(valor.AsString(), QString()) << titulo;
    }
}

} // namespace
