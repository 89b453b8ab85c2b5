/*
 * Runs the error report of TDtmGnLibre end to end and inspects what comes out: the PDF's text,
 * formatting and pixels, or the preview window. An in-process provider hands over canned database
 * log packets and records what was asked of it, so a test can check both the request and the
 * printed result. The module's own client log is filled through its logging calls or from an
 * encoded packet, and prints ahead of the database log. Tests must load the packets and the client
 * log before asking for the pages, because that call is what fetches and prints.
 */
#include "framework/sclientdataset.h"
#include "library/testing/reportepdf.h"
#include "library/ugnlibre.h"
#include "platform/ui/testing/guitestmain.h"

#include <QFile>
#include <QPrintPreviewWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Shared set-up for the report tests. Members are destroyed in reverse order, so the module goes
// first, then the company dataset, then the provider they fetch through, and the temporary folder
// last.
class ReporteGnLibre : public testing::Test
{
protected:
    // Starts from an empty database log, so a test that never calls LogBase prints no database
    // lines. The title is a single space on purpose: that exact value makes the report fall back
    // to "Reporte Errores".
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        LlenarEmpresa(empresa, servidor);
        servidor.paquetes[QStringLiteral("DtsPGnDloge")] = PaqueteGnDloge({});
        modulo.gSmCodigoEmpresa = 3;
        modulo.gStCodUsua = QStringLiteral("ana");
        modulo.gStCodProg = QStringLiteral("ZNmPcaht");
        modulo.gStTituloRpt = QStringLiteral(" ");
        modulo.gStRptDefinicion = QStringLiteral("Carga de horas trabajadas");
    }

    // Replaces the whole canned packet, one row per text; a second call does not add to the first.
    void LogBase(const QStringList &pSlTextos)
    {
        servidor.paquetes[QStringLiteral("DtsPGnDloge")] = PaqueteGnDloge(pSlTextos);
    }

    // Each call fetches the log and writes the PDF again before reading it back as one text per
    // page. Call it before anything that opens Pdf(), since the file does not exist until then.
    QStringList Paginas()
    {
        modulo.GuardarRptErrorPdf(77, empresa, Pdf());
        return PaginasPdf(Pdf());
    }

    QString Pdf() const { return dir.filePath(QStringLiteral("errores.pdf")); }

    QTemporaryDir dir;
    ProveedorEnProceso servidor;
    TClientDataSet empresa;
    TDtmGnLibre modulo;
};

// Numbers run from 1 and are zero-padded to three digits, so the first of 120 reads "Empleado 001
// sin contrato vigente". The distinct numbers let a test find each record on its own.
QStringList Registros(const QString &pStPlantilla, int pInCantidad)
{
    QStringList registros;
    for (int i = 1; i <= pInCantidad; ++i)
        registros << pStPlantilla.arg(i, 3, 10, QLatin1Char('0'));
    return registros;
}

TEST_F(ReporteGnLibre, TheReportsDatasetsHaveTheirFieldsAndParametersInOrder)
{
    // Expected structure in field order, as name, type, size and required flag. The comparison
    // goes by position, so reordering fields or parameters fails even when the names still match.
    const struct
    {
        TClientDataSet *dataSet;
        std::vector<std::tuple<const char *, TFieldType, int, bool>> campos;
        std::vector<std::pair<const char *, TFieldType>> parametros;
    } casos[] = {
        {modulo.QryGnDloge,
         {{"COD_EMPR", ftSmallint, 0, true},
          {"RMT_LOGP", ftInteger, 0, true},
          {"COD_USUA", ftFixedChar, 8, true},
          {"COD_PROG", ftFixedChar, 8, true},
          {"FEC_PROC", ftDateTime, 0, true},
          {"RMT_ERRO", ftInteger, 0, true},
          {"TXT_ERRO", ftMemo, 0, false}},
         {{"PSM_COD_EMPR", ftSmallint}, {"PIN_RMT_LOGP", ftInteger}, {"PST_COD_PROG", ftString}}},
        {modulo.CdsRptErrorAux, {{"TEX_EROR", ftMemo, 0, false}}, {}},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.dataSet->Name().toStdString());
        // A wrong count ends the test here, before the loop indexes past the end of either list.
        ASSERT_EQ(caso.dataSet->FieldCount(), int(caso.campos.size()));
        for (size_t i = 0; i < caso.campos.size(); ++i) {
            const auto &[nombre, tipo, tamano, requerido] = caso.campos[i];
            const TField &campo = *caso.dataSet->Fields()[i];
            EXPECT_EQ(campo.FieldName(), QString::fromLatin1(nombre));
            EXPECT_EQ(campo.DataType(), tipo) << nombre;
            EXPECT_EQ(campo.Size(), tamano) << nombre;
            EXPECT_EQ(campo.Required, requerido) << nombre;
        }
        ASSERT_EQ(caso.dataSet->Params().Count(), int(caso.parametros.size()));
        for (size_t i = 0; i < caso.parametros.size(); ++i) {
            EXPECT_EQ(caso.dataSet->Params()[int(i)].Name(), QString::fromLatin1(caso.parametros[i].first));
            EXPECT_EQ(caso.dataSet->Params()[int(i)].DataType(), caso.parametros[i].second);
        }
    }
    EXPECT_EQ(modulo.QryGnDloge->ProviderName, u"DtsPGnDloge");
    // The provider is reached through the SClientDataSet subclass, which a plain TClientDataSet
    // would not satisfy.
    EXPECT_NE(qobject_cast<SClientDataSet *>(modulo.QryGnDloge), nullptr);
}

// The log dataset is first pointed at a second provider with different text. Printing has to
// switch it to the connection of the company dataset, leave the other provider unasked, and send
// the module's current company code; -2 shows that a negative code passes through unchanged.
TEST_F(ReporteGnLibre, TheLogIsFetchedThroughTheCompanysConnectionWithTheModulesCompany)
{
    ProveedorEnProceso otro;
    otro.paquetes[QStringLiteral("DtsPGnDloge")] = PaqueteGnDloge({QStringLiteral("de la otra conexión")});
    modulo.QryGnDloge->RemoteServer = &otro;
    modulo.gSmCodigoEmpresa = -2;
    const QString todo = Paginas().join(QLatin1Char('\n'));
    EXPECT_EQ(modulo.QryGnDloge->RemoteServer, empresa.RemoteServer);
    EXPECT_TRUE(otro.proveedorPedido.isEmpty());
    EXPECT_EQ(servidor.parametrosPedidos.at(QStringLiteral("PSM_COD_EMPR")).AsInteger(), -2);
    EXPECT_FALSE(todo.contains(QStringLiteral("de la otra conexión")));
    EXPECT_TRUE(modulo.QryGnDloge->Active());
}

// 120 records need three pages: a 279.4 mm sheet less 20 mm of margins, a 25 mm header and a 4 mm
// footer leaves 230.4 mm, which holds 46 lines of 5 mm, and 120 / 46 rounds up to 3.
TEST_F(ReporteGnLibre, EveryPageOfAThreePageLogCarriesTheHeaderItsNumberAndTheFooter)
{
    const QStringList registros = Registros(QStringLiteral("Empleado %1 sin contrato vigente"), 120);
    LogBase(registros);
    const QStringList paginas = Paginas();

    EXPECT_EQ(servidor.proveedorPedido, QStringLiteral("DtsPGnDloge"));
    EXPECT_EQ(servidor.parametrosPedidos.at(QStringLiteral("PSM_COD_EMPR")).AsInteger(), 3);
    EXPECT_EQ(servidor.parametrosPedidos.at(QStringLiteral("PIN_RMT_LOGP")).AsInteger(), 77);
    // The program parameter goes out empty even though the module has a program code set, so the
    // log is not narrowed by program.
    EXPECT_TRUE(rtl::VarIsEmpty(servidor.parametrosPedidos.at(QStringLiteral("PST_COD_PROG"))));

    ASSERT_EQ(paginas.size(), 3);
    EsperarEncabezadoEnCadaPagina(
        paginas, {QStringLiteral("Reporte Errores"), QStringLiteral("Carga de horas trabajadas"),
                  QStringLiteral("VeltrA: ZNmPcaht"), QStringLiteral("Usuario: ana")});
    const QString todo = paginas.join(QLatin1Char('\n'));
    // Exactly one occurrence means that no record is lost or repeated where a page breaks.
    for (const QString &registro : registros)
        EXPECT_EQ(todo.count(registro), 1) << registro.toStdString();
}

TEST_F(ReporteGnLibre, TheClientLogPrintsBeforeTheDatabaseLogAndStaysAsItWas)
{
    modulo.InicLog();
    modulo.GrabarLogQ2Cli(QStringLiteral("Cliente: archivo de horas leído"));
    modulo.GrabarLogQ2Cli(QStringLiteral("Cliente: fechas revisadas"));
    LogBase({QStringLiteral("Servidor: primera línea\nServidor: segunda línea"),
             QStringLiteral("Servidor: último mensaje")});
    const QString todo = Paginas().join(QLatin1Char('\n'));

    const QStringList orden = {
        QStringLiteral("Cliente: archivo de horas leído"), QStringLiteral("Cliente: fechas revisadas"),
        QStringLiteral("Servidor: primera línea"), QStringLiteral("Servidor: segunda línea"),
        QStringLiteral("Servidor: último mensaje")};
    // indexOf gives -1 for a missing text, and starting from -1 with a strict comparison makes
    // that a failure too, not just a text in the wrong place.
    qsizetype anterior = -1;
    for (const QString &texto : orden) {
        const qsizetype posicion = todo.indexOf(texto);
        EXPECT_GT(posicion, anterior) << texto.toStdString() << "\n" << todo.toStdString();
        anterior = posicion;
    }
    // The two client rows are still the whole client log, so printing did not merge the database
    // rows into it.
    EXPECT_EQ(modulo.CdsRptErrores->RecordCount(), 2);
}

// GrabarLogCli puts its number in front as a bold "<b>13:</b>" and leaves the message itself
// plain. The extracted text marks real formatting with tags and escapes literal characters, so
// "&lt;b&gt;" would mean a tag was printed as text, while a lone "<" has to come out as "&lt;".
TEST_F(ReporteGnLibre, TagsInTheMessagesPrintAsFormattingNotAsText)
{
    modulo.InicLog();
    modulo.GrabarLogCli(13, QStringLiteral("mensaje del cliente"));
    LogBase({QStringLiteral("<b>7:</b>  Falta la cantidad"), QStringLiteral("a < b no es una etiqueta")});
    Paginas();
    const QString formato = TextoConFormatoPdf(Pdf());

    EXPECT_TRUE(formato.contains(QStringLiteral("<b>13:</b>"))) << formato.toStdString();
    EXPECT_TRUE(formato.contains(QStringLiteral("<b>7:</b>"))) << formato.toStdString();
    EXPECT_FALSE(formato.contains(QStringLiteral("&lt;b&gt;"))) << formato.toStdString();
    EXPECT_FALSE(formato.contains(QStringLiteral("<b>mensaje del cliente"))) << formato.toStdString();
    EXPECT_TRUE(formato.contains(QStringLiteral("a &lt; b no es una etiqueta"))) << formato.toStdString();
}

TEST_F(ReporteGnLibre, OddLinesOfEachLogAreShaded)
{
    modulo.InicLog();
    modulo.GrabarLogQ2Cli(QStringLiteral("cliente uno"));
    modulo.GrabarLogQ2Cli(QStringLiteral("cliente dos"));
    LogBase({QStringLiteral("base uno"), QStringLiteral("base dos"), QStringLiteral("base tres")});
    Paginas();
    const QImage pagina = PrimeraPaginaPdf(Pdf(), dir.filePath(QStringLiteral("pagina")));
    ASSERT_FALSE(pagina.isNull());
    // Each log numbers its own lines: client 1 and 2, then database 1, 2 and 3.
    const bool sombreada[] = {true, false, true, false, true};
    // Samples the middle of each 5 mm line below the 10 mm margin and 25 mm header: row 0 at 37.5
    // mm, row 4 at 57.5 mm. At x = 200 mm the point is still inside the line, which ends at 205.9
    // mm, but clear of the short texts.
    for (int fila = 0; fila < 5; ++fila) {
        const QColor color = pagina.pixelColor(PuntoEnMm(200, 10 + 25 + (fila + 0.5) * 5));
        EXPECT_EQ(EsGrisLineaImpar(color), sombreada[fila])
            << "row " << fila + 1 << " " << color.name().toStdString();
    }
}

// Without records there is still one page, and the spot where the first shaded line would be stays
// white.
TEST_F(ReporteGnLibre, EmptyLogsPrintOnlyTheHeaderAndTheFooter)
{
    const QStringList paginas = Paginas();
    ASSERT_EQ(paginas.size(), 1);
    EsperarEncabezadoEnCadaPagina(paginas,
                                  {QStringLiteral("VeltrA: ZNmPcaht"), QStringLiteral("Usuario: ana")});
    const QImage pagina = PrimeraPaginaPdf(Pdf(), dir.filePath(QStringLiteral("pagina")));
    EXPECT_EQ(pagina.pixelColor(PuntoEnMm(200, 10 + 25 + 2.5)), QColor(Qt::white));
}

// The provider's message must arrive unchanged. The folder is new for each test, so a file at that
// path could only come from this call.
TEST_F(ReporteGnLibre, AProviderFailureReachesTheCallerAndNothingIsPrinted)
{
    servidor.falla = QStringLiteral("Proveedor DtsPGnDloge no disponible");
    try {
        modulo.GuardarRptErrorPdf(77, empresa, Pdf());
        ADD_FAILURE() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message, servidor.falla);
    }
    EXPECT_FALSE(QFile::exists(Pdf()));
}

// Names are case-sensitive, and an unknown one returns false. Only a title of exactly one space
// becomes "Reporte Errores"; an empty title or one of two spaces is printed as it stands.
TEST_F(ReporteGnLibre, VariablesAreAnsweredByExactNameOnly)
{
    const struct
    {
        const char *nombre;
        const char *titulo;
        bool contesta;
        const char *valor;
    } casos[] = {
        {"gStCodUsua", " ", true, "ana"},
        {"gStNomProg", " ", true, "ZNmPcaht"},
        {"gStTituloReporte", " ", true, "Reporte Errores"},
        {"gStTituloReporte", "", true, ""},
        {"gStTituloReporte", "  ", true, "  "},
        {"gStTituloReporte", "Nómina de junio", true, "Nómina de junio"},
        {"gStRptDefinicion", " ", true, "Carga de horas trabajadas"},
        {"gsttituloreporte", " ", false, "propio"},
        {"GSTCODUSUA", " ", false, "propio"},
        {"gSmCodEmpr", " ", false, "propio"},
    };
    for (const auto &caso : casos) {
        modulo.gStTituloRpt = QString::fromUtf8(caso.titulo);
        // The starting value shows whether an unanswered name leaves the caller's variable
        // untouched.
        Variant valor = "propio";
        EXPECT_EQ(modulo.RptErroresGetValue(QString::fromUtf8(caso.nombre), valor), caso.contesta)
            << caso.nombre;
        EXPECT_EQ(valor.AsString(), QString::fromUtf8(caso.valor))
            << caso.nombre << " '" << caso.titulo << "'";
    }
}

// Builds a packet with a single memo column of the given name; passing a name other than TEX_EROR
// gives CopiarErrores a well-formed packet it has to reject.
TDataPacket PaqueteTextos(const QString &pStCampo, const QStringList &pSlTextos)
{
    TFieldDefs defs;
    defs.Add(pStCampo, ftMemo);
    TDataPacket paquete(defs);
    for (const QString &texto : pSlTextos)
        paquete.AppendRow({texto});
    return paquete;
}

// Texts travel in TEX_EROR and land in TXT_ERRO of the client log, cut to 1024 characters: 1500
// in, 1024 kept. A packet that cannot be decoded or lacks the field throws and leaves the existing
// rows alone.
TEST_F(ReporteGnLibre, CopiarErroresAppendsThePacketsTextsAfterTheClientLog)
{
    const QString largo = QString(1500, QLatin1Char('x'));
    const struct
    {
        const char *caso;
        QByteArray paquete;
        bool falla;
        QStringList log;
    } casos[] = {
        {"three rows follow the old one",
         PaqueteTextos(QStringLiteral("TEX_EROR"), {"<b>1:</b>  uno", "dos", "tres"}).Encode(),
         false,
         {"previo", "<b>1:</b>  uno", "dos", "tres"}},
        {"an empty packet adds nothing",
         PaqueteTextos(QStringLiteral("TEX_EROR"), {}).Encode(),
         false,
         {"previo"}},
        {"a long text keeps 1024 characters",
         PaqueteTextos(QStringLiteral("TEX_EROR"), {largo}).Encode(),
         false,
         {"previo", largo.left(1024)}},
        {"bytes that are no packet", QByteArray("<DATAPACKET Version=\"2.0\">"), true, {"previo"}},
        {"a packet without TEX_EROR",
         PaqueteTextos(QStringLiteral("TXT_ERRO"), {"uno"}).Encode(),
         true,
         {"previo"}},
    };
    for (const auto &caso : casos) {
        // Empties the log left by the previous case, so each one begins with "previo" alone.
        modulo.InicLog();
        modulo.GrabarLogQ2Cli(QStringLiteral("previo"));
        if (caso.falla)
            EXPECT_THROW(modulo.CopiarErrores(caso.paquete), Exception) << caso.caso;
        else
            modulo.CopiarErrores(caso.paquete);
        QStringList log;
        TClientDataSet &cds = *modulo.CdsRptErrores;
        for (cds.First(); !cds.Eof(); cds.Next())
            log << cds.FieldByName(QStringLiteral("TXT_ERRO")).AsString();
        EXPECT_EQ(log, caso.log) << caso.caso;
    }
}

TEST_F(ReporteGnLibre, CopiedErrorsPrintEvenBeforeTheClientLogWasStarted)
{
    modulo.CopiarErrores(PaqueteTextos(QStringLiteral("TEX_EROR"), {"copiado del servidor"}).Encode());
    LogBase({QStringLiteral("del registro")});
    const QString todo = Paginas().join(QLatin1Char('\n'));
    // Needed beside the order check, which would also pass with the copied text missing, as its
    // position would then be -1.
    EXPECT_GE(todo.indexOf(QStringLiteral("copiado del servidor")), 0) << todo.toStdString();
    EXPECT_GT(todo.indexOf(QStringLiteral("del registro")),
              todo.indexOf(QStringLiteral("copiado del servidor")));
}

// GenerarRptError blocks until the preview is closed, so the closing has to be queued beforehand.
// The zero timer fires once the preview runs its event loop, and the reference to paginas is still
// valid because the call has not returned.
TEST_F(ReporteGnLibre, GenerarRptErrorShowsThePreviewWhicheverTheClientFlagAndReturnsWhenItCloses)
{
    LogBase(Registros(QStringLiteral("Empleado %1 sin contrato vigente"), 120));
    for (const bool cliente : {false, true}) {
        // Stays at -1 if no visible preview was found, which keeps that case apart from an empty
        // report.
        int paginas = -1;
        // Closes the preview from inside its own loop, once it is up.
        QTimer::singleShot(0, [&paginas] {
            for (QWidget *ventana : QApplication::topLevelWidgets())
                if (auto *vista = ventana->findChild<QPrintPreviewWidget *>();
                    vista && ventana->isVisible()) {
                    // Lays the pages out now, so that the count read next is that of the finished
                    // report.
                    vista->updatePreview();
                    paginas = vista->pageCount();
                    ventana->close();
                }
        });
        modulo.GenerarRptError(77, empresa, cliente);
        EXPECT_EQ(paginas, 3) << cliente;
    }
}

} // namespace
