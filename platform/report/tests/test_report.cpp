/*
 * Runs whole reports through the public interface and inspects what comes out: PDF text, fonts and
 * page size through the Poppler command-line tools, colours through a rendered first page, CSV
 * bytes, and the preview dialog's widgets. The fixture builds one layout bound to two in-memory
 * datasets; a test fills the log or changes the report and then exports. Positions are in
 * millimetres from the paper's top-left corner, so the pixel checks depend on the 10 mm margins,
 * the 25 mm header and the 5 mm rows staying as they are.
 */
#include "platform/data/clientdataset.h"
#include "platform/report/report.h"
#include "platform/report/reporterror.h"
#include "platform/report/reportpreview.h"
#include "platform/ui/testing/guitestmain.h"

#include <QAction>
#include <QBuffer>
#include <QFile>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolBar>

namespace {

const QColor shade(233, 233, 233);

// Encodes a plain 40 x 25 pixel image in memory, the same proportions as the logo's 40 x 25 mm
// frame.
QByteArray imageBytes(const QColor &color, const char *format)
{
    QImage image(40, 25, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A failed or overlong program is recorded as a test failure, but the output so far is still
// returned, so the caller goes on and may report follow-up failures.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A company header, a log band with odd-line shading and a footer, as the error reports are laid out.
class ReportTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        log.FieldDefs().Add("TXT_ERRO", ftMemo);
        log.CreateDataSet();
        company.FieldDefs().Add("NOM_EMPR", ftString, 60);
        company.FieldDefs().Add("NIT_EMPR", ftString, 20);
        company.FieldDefs().Add("BMP_REPO", ftBlob);
        company.CreateDataSet();
        // Latin-1 maps each byte to one character and back, so the binary image survives being
        // carried in a string.
        company.AppendRecord({"Industrias Ejemplo S.A.", "900123456-7",
                              Variant(QString::fromLatin1(imageBytes(Qt::red, "PNG")))});

        report.SetDataSet("QryGnDloge", &log);
        report.SetDataSet("QryGnEmpre", &company);
        report.Variables = {{" Globales", Variant()},
                            {"gStCodUsua", ""},
                            {"gStTituloReporte", ""},
                            {"gStRptDefinicion", "Reporte Errores"},
                            {"gStNomProg", ""}};

        TReportBand &header = report.AddBand(TBandKind::PageHeader, 25);
        TReportPicture &logo = header.pictures.emplace_back();
        logo.rect = QRectF(0, 0, 40, 25);
        logo.dataSetName = "QryGnEmpre";
        logo.fieldName = "BMP_REPO";
        bold(header.AddMemo(QRectF(40, 3, 120, 5), "[QryGnEmpre.\"NOM_EMPR\"]"), 10).stretch = TStretch::Grow;
        bold(header.AddMemo(QRectF(110, 8, 50, 4), "NIT: [QryGnEmpre.\"NIT_EMPR\"]"), 8);
        bold(header.AddMemo(QRectF(40, 12, 120, 4), "[gStTituloReporte]"), 8);
        bold(header.AddMemo(QRectF(40, 16, 120, 4), "[gStRptDefinicion]"), 8);
        bold(header.AddMemo(QRectF(170, 8, 26, 4), "Página [PAGE#] de [TOTALPAGES#]"), 6).alignment =
            Qt::AlignLeft | Qt::AlignVCenter;

        TReportBand &data = report.AddBand(TBandKind::Data, 5, "QryGnDloge");
        // Needed for the tests with records taller than a page: it lets the band continue on the
        // next page.
        data.allowSplit = true;
        TReportMemo &text = data.AddMemo(QRectF(0, 0, 195.9, 5), "[QryGnDloge.\"TXT_ERRO\"]");
        text.font.pointSize = 8;
        text.htmlTags = true;
        // The band is 5 mm high for a single line; longer messages make the memo grow.
        text.stretch = TStretch::Grow;
        // The condition holds for odd lines: 1 MOD 2 is 1, so the first row is shaded, and 2 MOD 2
        // is 0, so the second stays white.
        text.highlight = THighlight{TLineCondition::Parse("(<LINE> MOD 2)<>0"), shade};

        TReportBand &footer = report.AddBand(TBandKind::PageFooter, 4);
        footer.AddMemo(QRectF(0, 0, 40, 4), "VeltrA: [gStNomProg]").alignment = Qt::AlignRight;
        footer.AddMemo(QRectF(60, 0, 50, 4), "Usuario: [gStCodUsua]");
        for (TReportMemo &memo : footer.memos)
            memo.font.pointSize = 8;
    }

    static TReportMemo &bold(TReportMemo &memo, double pointSize)
    {
        memo.font.bold = true;
        memo.font.pointSize = pointSize;
        return memo;
    }

    // Numbers are padded to three digits, as in "Registro 007 revisado", so each record has its
    // own text that can be searched for and counted.
    void addLines(int count)
    {
        for (int i = 1; i <= count; ++i)
            log.AppendRecord({QString("Registro %1 revisado").arg(i, 3, 10, QChar('0'))});
    }

    // The PDF's text, one entry per page; "-raw" keeps narrow blanks that the layout mode can drop.
    QStringList pdfPages(const QString &mode = "-layout")
    {
        report.ExportToPdf(pdf());
        QStringList pages = run("pdftotext", {mode, pdf(), "-"}).split('\f');
        // pdftotext ends each page with a form feed, so the split leaves an empty last entry that
        // would count as an extra page.
        if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
            pages.removeLast();
        return pages;
    }

    // Renders page one at 50 dpi; with -singlefile the tool writes page.png without adding a page
    // number. The scale must match at50Dpi.
    QImage firstPageImage()
    {
        report.ExportToPdf(pdf());
        run("pdftoppm",
            {"-png", "-r", "50", "-f", "1", "-l", "1", "-singlefile", pdf(), dir.filePath("page")});
        return QImage(dir.filePath("page.png"));
    }

    // Converts paper millimetres to a pixel of that image: (190, 37.5) mm becomes (374, 74).
    static QPoint at50Dpi(double xMm, double yMm)
    {
        return {qRound(xMm * 50 / 25.4), qRound(yMm * 50 / 25.4)};
    }

    QString pdf() const { return dir.filePath("report.pdf"); }

    // Removes the exported files when the test ends.
    QTemporaryDir dir;
    TClientDataSet log;
    TClientDataSet company;
    // Declared after the datasets, so it is destroyed before the objects whose addresses it was
    // given.
    TReport report;
};

TEST_F(ReportTest, EveryPageHasTheHeaderItsNumberAndTheFooter)
{
    addLines(120);
    report.Variables["gStCodUsua"] = "ana";
    const QStringList pages = pdfPages();
    ASSERT_EQ(pages.size(), 3);
    for (int i = 0; i < pages.size(); ++i) {
        EXPECT_TRUE(pages[i].contains("Industrias Ejemplo S.A.")) << i;
        EXPECT_TRUE(pages[i].contains("NIT: 900123456-7")) << i;
        EXPECT_TRUE(pages[i].contains("Reporte Errores")) << i;
        EXPECT_TRUE(pages[i].contains(QString("Página %1 de 3").arg(i + 1))) << i;
        EXPECT_TRUE(pages[i].contains("Usuario: ana")) << i;
    }
    const QString all = pages.join('\n');
    // Exactly one match per record shows that page breaks neither drop a row nor print it twice.
    for (int i = 1; i <= 120; ++i)
        EXPECT_EQ(all.count(QString("Registro %1 revisado").arg(i, 3, 10, QChar('0'))), 1) << i;
}

TEST_F(ReportTest, ThePdfPageHasThePapersSizeInMillimetres)
{
    // At 72 points per inch, 215.9 mm is 8.5 inches or 612 points, and 210 mm is 595.3, shown as
    // 595.
    const struct
    {
        QSizeF paperMm;
        const char *pageSize;
    } papers[] = {{{215.9, 279.4}, "612 x 792 pts"}, {{210, 297}, "595 x 842 pts"}}; // whole points

    for (const auto &paper : papers) {
        report.paperSizeMm = paper.paperMm;
        report.ExportToPdf(pdf());
        const QString info = run("pdfinfo", {pdf()});
        EXPECT_TRUE(info.contains(paper.pageSize)) << info.toStdString();
    }
}

TEST_F(ReportTest, TextIsSetInArialOrItsMetricCompatibleStandIn)
{
    addLines(2);
    report.ExportToPdf(pdf());
    // The first two lines of pdffonts are the column titles and a rule, so they are skipped.
    const QStringList fonts = run("pdffonts", {pdf()}).split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(fonts.isEmpty());
    for (const QString &font : fonts)
        EXPECT_TRUE(font.contains("Arial") || font.contains("LiberationSans")) << font.toStdString();
}

TEST_F(ReportTest, TheMarginsPlaceTheBands)
{
    // Bounding boxes of the words, in points from the paper's top-left corner.
    report.marginsMm = QMarginsF(30, 20, 10, 10);
    log.AppendRecord({"Primera"});
    report.ExportToPdf(pdf());
    const QString boxes = run("pdftotext", {"-bbox", pdf(), "-"});
    // The custom delimiter is needed because the pattern itself contains )" and would end an
    // ordinary raw string early.
    const QRegularExpression word(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)"[^>]*>Primera<)re");
    const QRegularExpressionMatch match = word.match(boxes);
    ASSERT_TRUE(match.hasMatch()) << boxes.toStdString();
    // The tool reports points, 72 to the inch. The word should start near x = 30 mm and y = 45 mm;
    // the 1.5 mm tolerance leaves room for the gap between the memo's edge and its glyphs.
    const double mmPerPoint = 25.4 / 72;
    EXPECT_NEAR(match.captured(1).toDouble() * mmPerPoint, 30, 1.5);      // left margin
    EXPECT_NEAR(match.captured(2).toDouble() * mmPerPoint, 20 + 25, 1.5); // top margin and header
}

TEST_F(ReportTest, AnEmptyDatasetPrintsOneHeaderAndFooterPage)
{
    // The log has no records here, yet the page bands must still print and the total must be 1,
    // not 0.
    const QStringList pages = pdfPages();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("Página 1 de 1"));
    EXPECT_TRUE(pages[0].contains("VeltrA:"));
}

TEST_F(ReportTest, HtmlTagsFormatTheTextInsteadOfShowingUp)
{
    log.AppendRecord({"<b>7:</b>  Falta la cantidad"});
    log.AppendRecord({"a < b y <i>cursiva</i>"});
    const QString text = pdfPages().join('\n');
    EXPECT_TRUE(text.contains("7:")) << text.toStdString();
    EXPECT_TRUE(text.contains("Falta la cantidad"));
    EXPECT_TRUE(text.contains("a < b y cursiva"));
    EXPECT_FALSE(text.contains("<b>"));
    EXPECT_FALSE(text.contains("<i>"));
    // Reads the file that pdfPages() has just exported, so it must come after that call.
    const QString fonts = run("pdffonts", {pdf()});
    EXPECT_TRUE(fonts.contains("Bold")) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains("Italic")) << fonts.toStdString();
}

TEST_F(ReportTest, TheCallbackAnswersFirstAndTheReportVariablesAfter)
{
    QStringList asked;
    // Overrides a single variable and records each name it is asked for. The title is empty in the
    // report's own variables, so the printed title can come only from here.
    report.OnGetValue = [&asked](const QString &name, Variant &value) {
        asked << name;
        if (name != "gStTituloReporte")
            return false;
        value = "Proceso Carga Horas Trabajadas";
        return true;
    };
    const QString text = pdfPages().join('\n');
    EXPECT_TRUE(text.contains("Proceso Carga Horas Trabajadas"));
    EXPECT_TRUE(text.contains("Reporte Errores")); // left to the report's own value
    // The callback is consulted even for a variable the report itself defines.
    EXPECT_TRUE(asked.contains("gStRptDefinicion"));
}

TEST_F(ReportTest, AnUnknownVariableOrFieldStopsThePreparation)
{
    const char *texts[] = {"[gStNoExiste]", "[QryGnEmpre.\"NO_EXISTE\"]", "[QryOtra.\"NOM_EMPR\"]"};
    for (const char *memoText : texts) {
        // A fresh report per text keeps one broken memo from causing the exception expected of the
        // next. Only QryGnEmpre is registered, so the third text names an unknown dataset.
        TReport broken;
        broken.SetDataSet("QryGnEmpre", &company);
        broken.AddBand(TBandKind::PageHeader, 10).AddMemo(QRectF(0, 0, 50, 5), memoText);
        EXPECT_THROW(broken.Prepare(), EReportError) << memoText;
    }
}

TEST_F(ReportTest, OddLinesAreShadedAndEvenLinesAreNot)
{
    addLines(4);
    const QImage page = firstPageImage();
    ASSERT_FALSE(page.isNull());
    // Rows start below the 25 mm header at the 10 mm margin; sample each row's middle at the right.
    for (int line = 1; line <= 4; ++line) {
        // At x = 190 mm the short text has ended, so the sample is pure background. The first
        // row's middle lies at 10 + 25 + 2.5 = 37.5 mm.
        const QColor expected = line % 2 ? shade : QColor(Qt::white);
        const QColor got = page.pixelColor(at50Dpi(190, 10 + 25 + (line - 0.5) * 5));
        // Shade and white differ by 22 in each channel, 44 over the two compared, so a tolerance
        // of 6 absorbs rendering noise without confusing them.
        EXPECT_LE(std::abs(got.red() - expected.red()) + std::abs(got.green() - expected.green()), 6)
            << "line " << line << " " << got.name().toStdString();
    }
}

TEST_F(ReportTest, TheLogoComesFromTheBlobField)
{
    // The image format is not stated anywhere, so PNG and BMP must both be recognised from their
    // bytes. A null or undecodable blob leaves the place blank and must not stop the export.
    const struct
    {
        Variant blob;
        bool red;
    } logos[] = {{QString::fromLatin1(imageBytes(Qt::red, "PNG")), true},
                 {QString::fromLatin1(imageBytes(Qt::red, "BMP")), true},
                 {Variant(), false},
                 {QString("no es una imagen"), false}};
    for (const auto &logo : logos) {
        // The one company record is changed in place, and the next call exports and renders the
        // report anew.
        company.Edit();
        company.FieldByName("BMP_REPO").SetValue(logo.blob);
        company.Post();
        // The logo frame starts at the 10 mm margins, so its centre is at 10 + 20 mm across and 10
        // + 12.5 mm down.
        const QColor got = firstPageImage().pixelColor(at50Dpi(10 + 20, 10 + 12.5));
        EXPECT_EQ(got.red() > 200 && got.green() < 60, logo.red) << got.name().toStdString();
    }
}

TEST_F(ReportTest, AnExportThatCannotBeWrittenFails)
{
    // The parent folders do not exist, so the file cannot be created whatever rights the tests run
    // with.
    const QString unwritable = dir.filePath("no/existe/informe");
    EXPECT_THROW(report.ExportToPdf(unwritable + ".pdf"), EReportError);
    EXPECT_THROW(report.ExportToCsv(unwritable + ".csv"), EReportError);
}

TEST_F(ReportTest, ABandTallerThanAPageSplitsWithoutLosingText)
{
    QStringList lines;
    for (int i = 1; i <= 150; ++i)
        lines << QString("Línea %1 del mensaje").arg(i, 3, 10, QChar('0'));
    log.AppendRecord({"corto"});
    // One record with 150 lines becomes a single band taller than a page. The short records around
    // it show that printing starts and resumes normally on either side.
    log.AppendRecord({lines.join("<br>")});
    log.AppendRecord({"final"});
    const QStringList pages = pdfPages();
    ASSERT_GE(pages.size(), 2);
    const QString all = pages.join('\n');
    int previous = -1;
    for (const QString &line : lines) {
        EXPECT_EQ(all.count(line), 1) << line.toStdString();
        // Each line must be found after the one before it, so slices printed out of order fail as
        // well as lost or repeated lines. Starting from -1 accepts a first match at index 0.
        EXPECT_GT(all.indexOf(line), previous) << line.toStdString();
        previous = all.indexOf(line);
    }
    EXPECT_TRUE(pages.last().contains("final"));
}

TEST_F(ReportTest, ARecordTallerThanAPageStartingNearThePageEndKeepsItsFirstLine)
{
    // 46 records fill all but 2.5 mm of the first page: less than one text line.
    report.marginsMm.setBottom(7.9);
    // With the 10 mm top margin, 25 mm header, 46 rows of 5 mm, 4 mm footer and 7.9 mm bottom
    // margin, 276.9 mm are used; 2.5 mm of a 279.4 mm page remain.
    addLines(46);
    QStringList lines;
    for (int i = 1; i <= 80; ++i)
        lines << QString("Parte %1 del detalle").arg(i, 3, 10, QChar('0'));
    // No whole text line fits in that remainder, so a cut there must not swallow or halve the
    // record's first line.
    log.AppendRecord({lines.join("<br>")});
    const QString all = pdfPages().join('\n');
    for (const QString &line : lines)
        EXPECT_EQ(all.count(line), 1) << line.toStdString();
    EXPECT_EQ(all.count("Registro 046 revisado"), 1);
}

struct DataTextCase
{
    const char *stored; // TXT_ERRO as the log holds it
    const char *shown;  // what the reader sees
};

// Field values print as they are: only the formatting tags are interpreted, never brackets.
TEST_F(ReportTest, DataTextThatLooksLikeMarkupPrintsAsWritten)
{
    // The bracket cases name a variable and a field that do exist, so expanding values a second
    // time would visibly change the text instead of raising an error.
    const DataTextCase cases[] = {
        {"a < b", "a < b"},
        {"5 > 3", "5 > 3"},
        {"[not a field", "[not a field"},
        {"[gStCodUsua] sin reemplazo", "[gStCodUsua] sin reemplazo"},
        {"[QryGnEmpre.\"NOM_EMPR\"] literal", "[QryGnEmpre.\"NOM_EMPR\"] literal"},
        {"<desconocida>x</desconocida>", "<desconocida>x</desconocida>"},
        {"<b><i>anidado</i> fuera</b> normal", "anidado fuera normal"},
        {"<u>subrayado</u> y <font color=\"#0000FF\">azul</font>", "subrayado y azul"},
        {"Ωμέγα Привет Ñandú", "Ωμέγα Привет Ñandú"},
    };
    for (const DataTextCase &c : cases)
        log.AppendRecord({QString::fromUtf8(c.stored)});
    const QString text = pdfPages("-raw").join('\n');
    // All records share one export, so the whole text is added to the message to show how a failed
    // case came out.
    for (const DataTextCase &c : cases)
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.shown))) << c.stored << "\n" << text.toStdString();
}

TEST_F(ReportTest, ANullTextPrintsAnEmptyShadedLine)
{
    log.AppendRecord({Variant()});
    log.AppendRecord({"segunda"});
    log.AppendRecord({"tercera"});
    const QImage page = firstPageImage();
    ASSERT_FALSE(page.isNull());
    const QColor shades[] = {shade, QColor(Qt::white), shade};
    for (int line = 1; line <= 3; ++line) {
        const QColor got = page.pixelColor(at50Dpi(190, 10 + 25 + (line - 0.5) * 5));
        EXPECT_LE(std::abs(got.red() - shades[line - 1].red()), 6) << line;
    }
    const QString text = pdfPages().join('\n');
    EXPECT_TRUE(text.contains("segunda"));
    EXPECT_TRUE(text.contains("tercera"));
}

TEST_F(ReportTest, AVeryLongWordWrapsWithoutLosingCharacters)
{
    log.AppendRecord({QString(400, 'X')});
    log.AppendRecord({"después"});
    const QString text = pdfPages().join('\n');
    // The word is spread over several printed lines, so single characters are counted. This works
    // because no other text in the layout contains a capital X.
    EXPECT_EQ(text.count('X'), 400);
    EXPECT_GT(text.indexOf("después"), text.lastIndexOf('X'));
}

TEST_F(ReportTest, ACallbackThatRaisesStopsThePreparationAndLeavesTheDatasetAsItWas)
{
    addLines(120);
    // Record 3 is neither the first nor the last, so a cursor left at either end by the
    // interrupted run would be noticed.
    log.SetRecNo(3);
    int calls = 0;
    // The header and footer ask four variables per page: fail on the second page, amid the data.
    report.OnGetValue = [&calls](const QString &, Variant &) -> bool {
        // The first four calls return false and keep the report's own values; the fifth throws.
        if (++calls > 4)
            throw Exception("sin valor");
        return false;
    };
    EXPECT_THROW(report.Prepare(), Exception);
    // Confirms that the callback's own throw ended the run, not an earlier error on the first
    // page.
    EXPECT_GT(calls, 4);
    EXPECT_EQ(log.RecNo(), 3);
    // The dataset's controls must be enabled again even when an exception leaves the preparation.
    EXPECT_FALSE(log.ControlsDisabled());
}

TEST_F(ReportTest, TheDatasetCursorReturnsWhereItWas)
{
    addLines(5);
    log.SetRecNo(3);
    report.Prepare();
    EXPECT_EQ(log.RecNo(), 3);
    EXPECT_TRUE(log.Active());
}

TEST_F(ReportTest, CsvHasOneQuotedRowPerRecord)
{
    log.AppendRecord({"<b>7:</b> cantidad, \"vacía\""});
    log.AppendRecord({"dos\nlíneas"});
    report.ExportToCsv(dir.filePath("rows.csv"));
    QFile file(dir.filePath("rows.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The exact comparison shows three things: tags are stripped, inner quotes are doubled, and a
    // line break stays inside its quoted field. It also proves that no header or footer text gets
    // into the file.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), "\"7: cantidad, \"\"vacía\"\"\"\r\n\"dos\nlíneas\"\r\n");
}

TEST_F(ReportTest, ThePreviewShowsThePreparedPages)
{
    addLines(120);
    TReportPreview preview(report.Prepare());
    auto *widget = preview.Dialog().findChild<QPrintPreviewWidget *>();
    ASSERT_NE(widget, nullptr);
    // Makes the widget request its pages now, as the dialog is never shown in this test. The 120
    // records give the same three pages as in the PDF.
    widget->updatePreview();
    EXPECT_EQ(widget->pageCount(), 3);
}

TEST_F(ReportTest, ThePreviewOpensAtOneHundredPercent)
{
    addLines(3);
    TReportPreview preview(report.Prepare());
    // Showing the dialog and letting its events run checks that the zoom survives opening, not
    // just construction.
    preview.Dialog().show();
    QApplication::processEvents();
    auto *widget = preview.Dialog().findChild<QPrintPreviewWidget *>();
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->zoomMode(), QPrintPreviewWidget::CustomZoom);
    EXPECT_DOUBLE_EQ(widget->zoomFactor(), 1.0);
    preview.Dialog().close();
}

TEST_F(ReportTest, ThePreviewExportsTheRowsAsCsv)
{
    addLines(3);
    TReportPreview preview(report.Prepare());
    const QString csv = dir.filePath("filas.csv");
    QString askedFilter;
    // Takes the place of the save dialog, which would wait for a user, and keeps the filter to
    // prove that the CSV branch asked.
    preview.SetFileChooser([&](const QString &, const QString &filter) {
        askedFilter = filter;
        return csv;
    });
    QAction *exportCsv = nullptr;
    // The action is found by its caption, so renaming it in the preview breaks this test.
    for (QAction *action : preview.Dialog().findChild<QToolBar *>()->actions())
        if (action->text() == "Exportar CSV")
            exportCsv = action;
    ASSERT_NE(exportCsv, nullptr);
    // The handler runs within this call, so the file is complete when it returns.
    exportCsv->trigger();
    EXPECT_EQ(askedFilter, "CSV (*.csv)");
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("Registro 001 revisado"));
    EXPECT_TRUE(text.contains("Registro 003 revisado"));
    EXPECT_FALSE(text.contains("Registro 004"));
}

} // namespace
