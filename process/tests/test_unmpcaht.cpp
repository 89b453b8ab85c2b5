// The process form on a real zappserver with the demo data, created as the load creates it.

#include "platform/rtl/datetime.h"
#include "platform/ui/testing/guitestmain.h"
#include "process/testing/servidorhoras.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QPalette>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

using namespace servidorhoras;
using namespace rtl;

namespace {

// Runs pAccion once pDialogo is shown (a modal dialog blocks the test's own code); bounded.
void CuandoSeMuestre(QWidget *pDialogo, std::function<void()> pAccion, int pInIntentos = 400)
{
    // Checks every 10 ms and arms a new timer while the dialog is hidden: with 400 retries that
    // makes 401 checks, about four seconds, after which the action is dropped silently. The
    // captures are copies because this function has returned by the time the timer fires. Passing
    // pDialogo as context cancels the timer if the dialog is destroyed.
    QTimer::singleShot(10, pDialogo, [=] {
        if (pDialogo->isVisible())
            pAccion();
        else if (pInIntentos > 0)
            CuandoSeMuestre(pDialogo, pAccion, pInIntentos - 1);
    });
}

// Drives the form and its data module directly and reads what the user would be told from cajas,
// which records the message boxes. The helpers below stand for the user's steps: typing a date or
// prototype, choosing a range and pressing the query button.
class FrmNmPcahtEnServidor : public TPruebaModulo
{
protected:
    // Both references are bound right after the base constructor runs, so the two global pointers
    // must already point to live objects by then.
    TFrmNmPcaht &forma = *FrmNmPcaht;
    TDtmNmPcaht &dtm = *DtmNmPcaht;

    // Texts of the recorded boxes in order. Comparing the whole list also catches a message shown
    // twice or one too many.
    QStringList Mensajes() const
    {
        QStringList textos;
        for (const TMessageBoxRequest &caja : cajas.Boxes())
            textos << caja.Text;
        return textos;
    }

    // Setting the text does not move the focus, so the exit handler is called by hand through a
    // member pointer. It runs inside RunGuarded, and a refused date is then seen as a recorded
    // message box.
    void EscribirFecha(TEdit &pEdit, const QString &pStTexto, void (TFrmNmPcaht::*pSalir)(QObject *))
    {
        pEdit.SetText(pStTexto);
        Application().RunGuarded([&] { (forma.*pSalir)(&pEdit); });
    }

    // Typing into the empty buffer starts its one row.
    void EscribirPrototipo(TDBEdit &pEdit, const QString &pStCodigo)
    {
        QTest::keyClicks(&pEdit, pStCodigo);
        // Hands the typed text to the field without leaving the edit, which is when the prototype
        // is checked.
        pEdit.UpdateRecord();
    }

    // The query button as the user presses it, without conditions of its own.
    void CargarHoras()
    {
        // Replaces the step that asks for conditions with an empty list, so the click goes
        // straight to the query with the form's own range and prototypes.
        forma.ZSDBQbe1->PedirCondiciones = [](TZSDBQbe &) { return QList<TQbeCondicion>(); };
        forma.ZSDBQbe1->Click();
    }

    // Formats the dates with DateToStr, the same format the exit check reads back, and runs the
    // checks for start and end in that order. Accepting a date closes the hours list, so
    // CargarHoras has to come after this call.
    void ElegirRango(QDate pDesde, QDate pHasta)
    {
        EscribirFecha(*forma.EdtFecInic, DateToStr(QDateToDateTime(pDesde)), &TFrmNmPcaht::EdtFecInicExit);
        EscribirFecha(*forma.EdtFecFina, DateToStr(QDateToDateTime(pHasta)), &TFrmNmPcaht::EdtFecFinaExit);
    }
};

TEST_F(FrmNmPcahtEnServidor, StartUpShowsTheServersDateAndTheParameterPage)
{
    EXPECT_EQ(gStNombProg, u"ZNmPcaht");
    EXPECT_EQ(forma.EdtFecInic->Text(), DateToStr(forma.gDtFecInic));
    EXPECT_EQ(forma.EdtFecFina->Text(), DateToStr(forma.gDtFecFina));
    // The range keeps the server's time of day; the end comes from a later call.
    EXPECT_NEAR(forma.gDtFecInic, Now(), 60.0 / 86400);
    EXPECT_GE(forma.gDtFecFina, forma.gDtFecInic);
    EXPECT_EQ(forma.gDtHorInic, 0);
    EXPECT_EQ(dtm.FStCodUsua, Usuario);
    EXPECT_EQ(dtm.FSmCodEmpr, 1);
    EXPECT_FALSE(forma.TbsProgreso->TabVisible());
    EXPECT_EQ(forma.PgeProceso->ActivePage(), forma.TbsRegistros);
    EXPECT_EQ(forma.grbMain->Caption(), u"Nro. Reg(0)");
    EXPECT_FALSE(forma.BitBtnErrores->Enabled());
    EXPECT_EQ(forma.BitBtnErrores->Caption(), u"&Errores");
    EXPECT_EQ(forma.LblItemActual->text(), u"0 de 0");
    // With no records the gauge has a maximum of 0 and the label reads 0 de 0, so nothing suggests
    // progress before a run.
    EXPECT_EQ(forma.GgePorProc->MaxValue(), 0);
    EXPECT_FALSE(dtm.SClntInfo->Active());
    EXPECT_TRUE(cajas.Boxes().empty()) << Mensajes().join(u'\n').toStdString();
}

TEST_F(FrmNmPcahtEnServidor, TheWindowCarriesItsCaptionsPlacesAndBindings)
{
    EXPECT_EQ(forma.size(), QSize(936, 549));
    EXPECT_EQ(forma.font().family(), u"Tahoma");
    // The captions are compared as UTF-16 literals, since some carry accents. The last three rows
    // are not captions but the texts given to the notes component.
    const std::pair<QString, const char16_t *> captions[] = {
        {forma.grbFecInic->Caption(), u"Fecha Inicio"},
        {forma.grbFecFina->Caption(), u"Fecha Final"},
        {forma.LblCodProH->Caption(), u"Prototipos Horas Ordinarias"},
        {forma.LblCodProS->Caption(), u"Prototipo Sobretiempos"},
        {forma.TbsRegistros->Caption(), u"Registros"},
        {forma.TbsProgreso->Caption(), u"Estadisticas del Proceso"},
        {forma.LblTitNomEmpl->Caption(), u"Último Empleado Liquidado:"},
        {forma.LblTitEllapsed->Caption(), u"Tiempo Transcurrido:"},
        {forma.LblNomEmpl->Caption(), u"Último Movimiento"},
        {forma.BitBtnActualizar->Caption(), u"Actualizar"},
        {forma.NotasVeltra->TituloForma, u"Proceso de Carga Horas trabajadas Peru"},
        {forma.NotasVeltra->NombreForma, u"FrmNmPcaht"},
        {forma.NotasVeltra->CampoLlave, u"COD_EMPL"},
    };
    for (const auto &[caption, esperado] : captions)
        EXPECT_EQ(caption, QString::fromUtf16(esperado));
    for (TLabel *negrita : {forma.LblTitNomEmpl, forma.LblTitEllapsed})
        EXPECT_TRUE(negrita->font().bold()) << negrita->objectName().toStdString();
    EXPECT_TRUE(forma.LblItemActual->alignment() & Qt::AlignRight);
    EXPECT_EQ(forma.GgePorProc->ForeColor(), QColor(0, 255, 0));

    EXPECT_EQ(forma.grbFecInic->geometry(), QRect(11, 11, 182, 50));
    EXPECT_EQ(forma.grbFecFina->geometry(), QRect(199, 11, 182, 50));
    EXPECT_EQ(forma.EdtFecInic->width(), 107);
    EXPECT_EQ(forma.PgeProceso->y(), 104);
    EXPECT_EQ(forma.PgeProceso->size(), QSize(913, 273));
    EXPECT_EQ(forma.PnlOkCancel->pos(), QPoint(296, 383));
    EXPECT_EQ(forma.PnlOkCancel->width(), 321);
    EXPECT_EQ(forma.BitBtnErrores->parentWidget(), forma.PnlOkCancel);
    EXPECT_EQ(forma.BitBtnErrores->x(), 224);
    EXPECT_EQ(forma.BitBtnErrores->size(), QSize(89, 30));

    // The form's data source, the query button and the notes must share one dataset, or the grid
    // would show other rows than the ones queried.
    EXPECT_EQ(forma.DtsFrm->DataSet(), dtm.SClntInfo);
    EXPECT_EQ(forma.ZSDBQbe1->Dataset(), dtm.SClntInfo);
    EXPECT_EQ(forma.ZSDBQbe1->Tag, 1);
    EXPECT_EQ(forma.NotasVeltra->DataSet, dtm.SClntInfo);
    // Each prototype has its own one-row buffer. Code and name of a pair must sit on the same
    // source, because choosing a code fills the name in that row.
    const std::tuple<TDBEdit *, SDataSource *, const char *> datos[] = {
        {forma.DBECOD_PROH, dtm.DtsNmTproH, "COD_PROT"},
        {forma.DBENOM_PROH, dtm.DtsNmTproH, "NOM_PROT"},
        {forma.DBECOD_PROS, dtm.DtsNmTproS, "COD_PROT"},
        {forma.DBENOM_PROS, dtm.DtsNmTproS, "NOM_PROT"},
    };
    for (const auto &[edit, fuente, campo] : datos) {
        EXPECT_EQ(edit->DataSource(), fuente) << edit->objectName().toStdString();
        EXPECT_EQ(edit->DataField(), QString::fromLatin1(campo));
    }
    const QStringList campos{QStringLiteral("COD_PROT"), QStringLiteral("NOM_PROT")};
    // The selected columns, the values taken and the fields filled share the same two names, so
    // the chosen row is copied field by field. What differs is the buffer each button writes to.
    for (auto [boton, buffer] :
         {std::pair{forma.ZPFldCodProh, dtm.SClntNmTproH}, std::pair{forma.ZPFldCodProS, dtm.SClntNmTproS}}) {
        SCOPED_TRACE(boton->Name().toStdString());
        EXPECT_EQ(boton->Titulo, u" Lista de Valores ");
        EXPECT_EQ(boton->Titulos, (QStringList{QStringLiteral("Prototipo"), QStringLiteral("Nombre")}));
        EXPECT_EQ(boton->Variables, campos);
        EXPECT_EQ(boton->Valores, campos);
        EXPECT_EQ(boton->Destino, campos);
        EXPECT_EQ(boton->DataSet, buffer);
    }

    EXPECT_EQ(forma.VeltraDBgrid1->ColorFilaA(), QColor(Qt::white));
    // The second row colour and the focus colour come from the running system's palette, so they
    // are compared with it and not with fixed values.
    EXPECT_EQ(forma.VeltraDBgrid1->ColorFilaB(), QGuiApplication::palette().color(QPalette::ToolTipBase));
    EXPECT_EQ(forma.VeltraDBgrid1->ColorFoco(), QGuiApplication::palette().color(QPalette::Highlight));
    EXPECT_FALSE(forma.VeltraDBgrid1->ReadOnly());
}

TEST_F(FrmNmPcahtEnServidor, DateEditsLetThroughDigitsTheSeparatorAndTheEditingKeysOnly)
{
    // Besides digits and the slash, the filter passes control characters such as 3, 22 and 24,
    // which a keyboard sends for Ctrl+C, Ctrl+V and Ctrl+X, and 8, 9 and 13 for backspace, tab and
    // enter. Ctrl+A (1) and Ctrl+Z (26) are stopped, and so are the dash and the dot, as the slash
    // is the date separator here.
    const std::pair<QChar, bool> teclas[] = {
        {u'0', true},      {u'9', true},      {u'/', true},      {QChar(3), true},
        {QChar(7), true},  {QChar(8), true},  {QChar(9), true},  {QChar(13), true},
        {QChar(22), true}, {QChar(24), true}, {u'a', false},     {u'-', false},
        {u'.', false},     {u' ', false},     {QChar(1), false}, {QChar(26), false},
    };
    for (const auto &[tecla, pasa] : teclas)
        for (auto manejador : {&TFrmNmPcaht::EdtFecInicKeyPress, &TFrmNmPcaht::EdtFecFinaKeyPress}) {
            // The handler takes the key by reference and blocks it by setting it to the null
            // character, so it works on a copy.
            QChar k = tecla;
            (forma.*manejador)(forma.EdtFecInic, k);
            EXPECT_EQ(k, pasa ? tecla : QChar()) << int(tecla.unicode());
        }
    forma.EdtFecInic->clear();
    // The same filter through real key events: x and a are dropped and the remaining keys give
    // 15/03/2024.
    QTest::keyClicks(forma.EdtFecInic, QStringLiteral("1x5/0a3/2024"));
    EXPECT_EQ(forma.EdtFecInic->Text(), u"15/03/2024");
}

TEST_F(FrmNmPcahtEnServidor, PastingWithCtrlVBypassesTheFilterAndTheExitCheckCatchesIt)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("31/02/2024x"));
    forma.EdtFecInic->clear();
    // Ctrl+V as a keyboard sends it: the key with the control character 22 as its text.
    QTest::sendKeyEvent(QTest::Click, forma.EdtFecInic, Qt::Key_V, QString(QChar(22)), Qt::ControlModifier);
    EXPECT_EQ(forma.EdtFecInic->Text(), u"31/02/2024x");
    // Kept to show that a refused text leaves the stored date alone, although the edit itself is
    // emptied.
    const TDateTime antes = forma.gDtFecInic;
    EscribirFecha(*forma.EdtFecInic, forma.EdtFecInic->Text(), &TFrmNmPcaht::EdtFecInicExit);
    EXPECT_EQ(Mensajes(), QStringList{QStringLiteral("Fecha Inicio invalida...")});
    EXPECT_TRUE(forma.EdtFecInic->Text().isEmpty());
    EXPECT_EQ(forma.gDtFecInic, antes);
}

// One date typed into the start edit (Inicio true) or the end edit, and whether the exit check
// accepts it.
struct TCasoFecha
{
    bool Inicio;
    const char *Texto;
    bool Valida;
};

TEST_F(FrmNmPcahtEnServidor, LeavingADateStoresItOrEmptiesTheEditWithItsMessage)
{
    // 2024 is a leap year, so 29/02 is accepted while 31/02 is refused. An empty text and a date
    // written year first are refused too.
    const TCasoFecha casos[] = {
        {true, "15/03/2024", true},   {false, "20/03/2024", true}, {true, "31/02/2024", false},
        {false, "31/02/2024", false}, {true, "", false},           {false, "2024-03-01", false},
        {true, "29/02/2024", true},
    };
    for (const TCasoFecha &caso : casos) {
        SCOPED_TRACE(caso.Texto);
        // The list is loaded afresh for each case because an accepted date closes it. Without
        // this, a later refused case could not show that the list stays open.
        CargarHoras();
        ASSERT_TRUE(dtm.SClntInfo->Active());
        // Drops what earlier cases left, so the checks below see just the messages of this exit.
        cajas.Clear();
        TEdit &edit = caso.Inicio ? *forma.EdtFecInic : *forma.EdtFecFina;
        // A reference to the form's own field, so after the exit it shows the new value, while
        // antes keeps the old one.
        TDateTime &fecha = caso.Inicio ? forma.gDtFecInic : forma.gDtFecFina;
        const TDateTime antes = fecha;
        EscribirFecha(edit, QString::fromLatin1(caso.Texto),
                      caso.Inicio ? &TFrmNmPcaht::EdtFecInicExit : &TFrmNmPcaht::EdtFecFinaExit);
        if (caso.Valida) {
            EXPECT_TRUE(cajas.Boxes().empty());
            EXPECT_EQ(fecha, StrToDate(QString::fromLatin1(caso.Texto)));
            EXPECT_EQ(edit.Text(), QString::fromLatin1(caso.Texto));
            EXPECT_FALSE(dtm.SClntInfo->Active());
        } else {
            EXPECT_EQ(Mensajes(), QStringList{caso.Inicio ? QStringLiteral("Fecha Inicio invalida...")
                                                          : QStringLiteral("Fecha Final invalida...")});
            EXPECT_EQ(cajas.Boxes().front().Flags & MB_ICONMASK, MB_ICONERROR);
            EXPECT_EQ(fecha, antes);
            EXPECT_TRUE(edit.Text().isEmpty());
            EXPECT_TRUE(dtm.SClntInfo->Active());
        }
    }
}

TEST_F(FrmNmPcahtEnServidor, AStartDateAfterTheEndDateIsAcceptedAndQueried)
{
    // The start is the last day of the demo period and the end its first. The range is neither
    // refused nor swapped: both dates reach the query parameters as entered.
    ElegirRango(Desde.addDays(Dias - 1), Desde);
    EXPECT_EQ(forma.gDtFecInic, QDateToDateTime(Desde.addDays(Dias - 1)));
    EXPECT_EQ(forma.gDtFecFina, QDateToDateTime(Desde));
    CargarHoras();
    EXPECT_TRUE(dtm.SClntInfo->Active());
    EXPECT_EQ(dtm.SClntInfo->Params().ParamByName(QStringLiteral("P_FEC_INIC")).AsDate(), forma.gDtFecInic);
    EXPECT_EQ(dtm.SClntInfo->Params().ParamByName(QStringLiteral("P_FEC_FINA")).AsDate(), forma.gDtFecFina);
    EXPECT_TRUE(cajas.Boxes().empty()) << Mensajes().join(u'\n').toStdString();
}

TEST_F(FrmNmPcahtEnServidor, MovingTheFocusOutOfADateEditRunsItsCheck)
{
    forma.show();
    QApplication::setActiveWindow(&forma);
    // Focus changes reach the edits only in an active window, so the test stops here if activation
    // fails.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&forma));
    forma.EdtFecInic->setFocus();
    forma.EdtFecInic->clear();
    QTest::keyClicks(forma.EdtFecInic, QStringLiteral("31/02/2024"));
    // Moving to the other edit is what triggers the exit check of the start date; no handler is
    // called by hand in this test.
    forma.EdtFecFina->setFocus();
    EXPECT_EQ(Mensajes(), QStringList{QStringLiteral("Fecha Inicio invalida...")});
    EXPECT_TRUE(forma.EdtFecInic->Text().isEmpty());

    cajas.Clear();
    forma.EdtFecFina->clear();
    QTest::keyClicks(forma.EdtFecFina, QStringLiteral("07/03/2024"));
    forma.EdtFecInic->setFocus();
    EXPECT_TRUE(cajas.Boxes().empty()) << Mensajes().join(u'\n').toStdString();
    EXPECT_EQ(forma.gDtFecFina, EncodeDate(2024, 3, 7));
}

TEST_F(FrmNmPcahtEnServidor, APickedDateGoesToItsEditAndRangeAndNoPickChangesNothing)
{
    CargarHoras();
    // Stands in for the calendar dialog, which would block the test. A returned date counts as the
    // user's pick, an empty optional as closing it without one.
    forma.ZsFecInic->ChooseDate = [](TDatePicker &) { return std::optional<QDate>(QDate(2024, 3, 5)); };
    forma.ZsFecInic->Click();
    EXPECT_EQ(forma.EdtFecInic->Text(), u"05/03/2024");
    EXPECT_EQ(forma.gDtFecInic, EncodeDate(2024, 3, 5));
    // A picked date closes the list just as a typed one does, since the rows no longer match the
    // range.
    EXPECT_FALSE(dtm.SClntInfo->Active());

    // Reopens the list, so the last checks can tell that a cancelled pick did not close it.
    CargarHoras();
    const QString antes = forma.EdtFecFina->Text();
    const TDateTime fechaAntes = forma.gDtFecFina;
    forma.ZsFecFina->ChooseDate = [](TDatePicker &) { return std::optional<QDate>(); };
    forma.ZsFecFina->Click();
    EXPECT_EQ(forma.ZsFecFina->Text(), u"Unknown");
    EXPECT_EQ(forma.EdtFecFina->Text(), antes);
    EXPECT_EQ(forma.gDtFecFina, fechaAntes);
    EXPECT_TRUE(dtm.SClntInfo->Active());
    EXPECT_TRUE(cajas.Boxes().empty());
}

TEST_F(FrmNmPcahtEnServidor, ATypedPrototypeIsCheckedAgainstTheCompanysList)
{
    // The last member is the name expected for the code, or null when the code must be refused.
    // Each of the two edits gets one known and one refused code.
    const std::tuple<TDBEdit *, TDBEdit *, const char *, const char *> casos[] = {
        {forma.DBECOD_PROH, forma.DBENOM_PROH, "10", "Horas ordinarias"},
        {forma.DBECOD_PROS, forma.DBENOM_PROS, "11", "Horas extras"},
        {forma.DBECOD_PROH, forma.DBENOM_PROH, "99", nullptr},
        {forma.DBECOD_PROS, forma.DBENOM_PROS, "20", nullptr},
    };
    for (const auto &[codigo, nombre, texto, esperado] : casos) {
        SCOPED_TRACE(texto);
        cajas.Clear();
        EscribirPrototipo(*codigo, QString::fromLatin1(texto));
        if (esperado) {
            EXPECT_TRUE(cajas.Boxes().empty());
            EXPECT_EQ(nombre->Text().trimmed(), QString::fromUtf8(esperado));
        } else {
            EXPECT_EQ(Mensajes(), QStringList{QStringLiteral("Prototipo de Pago invalido..")});
            // A refused code is cleared from the field as well as from the edit, so it cannot
            // reach the query.
            EXPECT_TRUE(codigo->Field()->IsNull());
            EXPECT_TRUE(codigo->Text().isEmpty());
        }
        // Discards the unposted row. The third case types into the same buffer as the first, and
        // its digits must not join those of an earlier code.
        codigo->DataSource()->DataSet()->Cancel();
    }
}

TEST_F(FrmNmPcahtEnServidor, TheLookupListsTheCompanysPrototypesAndFillsTheInsertedRow)
{
    // A lookup of the other prototype, cancelled: its buffer keeps the row the button inserted.
    CuandoSeMuestre(Captura, [] { Captura->BitBtn2->click(); });
    forma.ZPFldCodProS->Click();
    CuandoSeMuestre(Captura, [] {
        // Moves the dialog's list to prototype 11 and accepts, as a user picking that row would.
        Captura->CdsTmp->Locate(QStringLiteral("COD_PROT"), Variant(int32_t(11)));
        Captura->BitBtnAceptar->click();
    });
    forma.ZPFldCodProh->Click();
    // Accepting fills the inserted row but does not post it, so the buffer is still in insert
    // state.
    const bool aceptado = dtm.SClntNmTproH->State() == dsInsert;
    ASSERT_TRUE(aceptado);
    // The first two lines are padded with blanks to 53 characters: the SELECT line has 25 of its
    // own and gets 28 more. The company line ends at its number, here company 1.
    EXPECT_EQ(forma.ZPFldCodProh->SQL,
              (QStringList{QStringLiteral("SELECT COD_PROT, NOM_PROT").leftJustified(53),
                           QStringLiteral("  FROM NM_TPROT").leftJustified(53),
                           QStringLiteral(" WHERE COD_EMPR = 1"), QStringLiteral("   AND TIP_PROT = 'P'")}));
    EXPECT_EQ(forma.DBECOD_PROH->Text(), u"11");
    EXPECT_EQ(forma.DBENOM_PROH->Text().trimmed(), u"Horas extras");
    // The cancelled lookup leaves its inserted row open and empty, and the accepted lookup for the
    // other prototype has not written into it.
    EXPECT_EQ(dtm.SClntNmTproS->State(), dsInsert);
    EXPECT_TRUE(dtm.SClntNmTproS->FieldByName(QStringLiteral("COD_PROT")).IsNull());
    EXPECT_TRUE(cajas.Boxes().empty()) << Mensajes().join(u'\n').toStdString();
}

TEST_F(FrmNmPcahtEnServidor, ALookupDropsItsOwnHalfEnteredPrototypeAndLeavesTheOther)
{
    // A lookup button with the edit it fills and the edit of the other prototype, which it must
    // leave alone.
    struct TCaso
    {
        TZPField *Boton;
        TDBEdit *Propio;
        TDBEdit *Otro;
    };
    const TCaso casos[] = {{forma.ZPFldCodProh, forma.DBECOD_PROH, forma.DBECOD_PROS},
                           {forma.ZPFldCodProS, forma.DBECOD_PROS, forma.DBECOD_PROH}};
    for (const TCaso &caso : casos) {
        SCOPED_TRACE(caso.Boton->Name().toStdString());
        // Both rows are half entered before the lookup: 10 in the button's own buffer and 11 in
        // the other.
        EscribirPrototipo(*caso.Propio, QStringLiteral("10"));
        EscribirPrototipo(*caso.Otro, QStringLiteral("11"));
        CuandoSeMuestre(Captura, [] { Captura->BitBtn2->click(); });
        caso.Boton->Click();
        TDataSet &propio = *caso.Propio->DataSource()->DataSet();
        TDataSet &otro = *caso.Otro->DataSource()->DataSet();
        // The lookup cancelled the typed 10 and inserted a blank row in its place. Neither row was
        // posted, so the count stays 0, while the other buffer still holds its 11.
        EXPECT_EQ(propio.State(), dsInsert);
        EXPECT_TRUE(propio.FieldByName(QStringLiteral("COD_PROT")).IsNull());
        EXPECT_EQ(propio.RecordCount(), 0);
        EXPECT_EQ(otro.State(), dsInsert);
        EXPECT_EQ(otro.FieldByName(QStringLiteral("COD_PROT")).AsInteger(), 11);
        // Both buffers are emptied, since the second case uses the same two with their roles
        // exchanged.
        propio.Cancel();
        otro.Cancel();
    }
    EXPECT_TRUE(cajas.Boxes().empty()) << Mensajes().join(u'\n').toStdString();
}

TEST_F(FrmNmPcahtEnServidor, TheQueryButtonLoadsTheHoursOfTheRangeAndPrototypesWithTheirCount)
{
    ElegirRango(Desde, Desde.addDays(Dias - 1));
    EscribirPrototipo(*forma.DBECOD_PROH, QStringLiteral("10"));
    CargarHoras();
    // With the ordinary hours prototype alone, the list has one row for each employee plus the
    // rows that carry errors.
    EXPECT_EQ(forma.grbMain->Caption(), QStringLiteral("Nro. Reg(%1)").arg(Empleados + Errores));
    EscribirPrototipo(*forma.DBECOD_PROS, QStringLiteral("11"));
    EXPECT_TRUE(dtm.SClntInfo->Active()); // a prototype change keeps the list
    CargarHoras();
    // The overtime prototype adds another row for each employee and the rows with warnings. The
    // second load replaces the first, so this is the whole count and not an addition to it.
    const int grupos = 2 * Empleados + Errores + Advertencias;
    EXPECT_EQ(forma.grbMain->Caption(), QStringLiteral("Nro. Reg(%1)").arg(grupos));
    EXPECT_EQ(forma.VeltraDBgrid1->model()->rowCount(), grupos);
    EXPECT_EQ(forma.VeltraDBgrid1->model()->headerData(0, Qt::Horizontal).toString(), u"Identificación");
    EXPECT_EQ(forma.VeltraDBgrid1->model()->headerData(8, Qt::Horizontal).toString(), u"Nro. Documento");
    // The expected column order. Each header is compared with the display name of its field, so a
    // column moved or bound to another field fails under its field name.
    const char *columnas[] = {"COD_EMPL", "APE_EMPL", "NOM_EMPL", "NRO_CONT", "COD_CONC",
                              "CAN_ACUM", "FEC_INIC", "FEC_FINA", "REL_EMPL"};
    ASSERT_EQ(forma.VeltraDBgrid1->model()->columnCount(), int(std::size(columnas)));
    for (int i = 0; i < int(std::size(columnas)); ++i)
        EXPECT_EQ(forma.VeltraDBgrid1->model()->headerData(i, Qt::Horizontal).toString(),
                  dtm.SClntInfo->FieldByName(QString::fromLatin1(columnas[i])).DisplayName())
            << columnas[i];

    const TParams &params = dtm.SClntInfo->Params();
    // Parameters are read by position: 0 and 1 are the prototypes, 2 and 3 the range, and 4 to 7
    // stay null because no conditions were given.
    EXPECT_EQ(params[0].AsSmallInt(), 10);
    EXPECT_EQ(params[1].AsSmallInt(), 11);
    EXPECT_EQ(params[2].AsDate(), QDateToDateTime(Desde));
    EXPECT_EQ(params[3].AsDate(), QDateToDateTime(Desde.addDays(Dias - 1)));
    EXPECT_EQ(params[2].DataType(), ftDate);
    for (int i = 4; i < 8; ++i)
        EXPECT_TRUE(params[i].IsNull()) << i;
    // Each load composes the statement afresh: one grouping and one ordering, at its end.
    const QString texto = dtm.SClntInfo->CommandText;
    // This is the second load of this test, so text appended to the earlier statement would show
    // here as a count of 2.
    EXPECT_EQ(texto.count(QStringLiteral(" GROUP BY ")), 1);
    EXPECT_EQ(texto.count(QStringLiteral(" ORDER BY ")), 1);
    EXPECT_TRUE(
        texto.endsWith(QStringLiteral(" ORDER BY a.COD_EMPL, NRO_CONT, COD_CONC, FEC_INIC, FEC_FINA\r\n")));
    EXPECT_TRUE(cajas.Boxes().empty()) << Mensajes().join(u'\n').toStdString();

    // Twenty days ending the day before the demo hours begin: the query is valid and finds
    // nothing, so the caption must fall back to 0.
    ElegirRango(Desde.addDays(-20), Desde.addDays(-1));
    EXPECT_FALSE(dtm.SClntInfo->Active());
    CargarHoras();
    EXPECT_EQ(forma.grbMain->Caption(), u"Nro. Reg(0)");
}

TEST_F(FrmNmPcahtEnServidor, WithoutPrototypesTheQueryAsksForPrototypeZero)
{
    ElegirRango(Desde, Desde.addDays(Dias - 1));
    CargarHoras();
    // An empty prototype buffer is sent as 0 and not as null. No demo hours match it, so the list
    // opens without rows.
    EXPECT_EQ(dtm.SClntInfo->Params()[0].AsSmallInt(), 0);
    EXPECT_EQ(dtm.SClntInfo->Params()[1].AsSmallInt(), 0);
    EXPECT_EQ(forma.grbMain->Caption(), u"Nro. Reg(0)");
}

TEST_F(FrmNmPcahtEnServidor, TheHyperlinksGiveBothLabelsThePrototypeProgramAndKey)
{
    // The casts give the list a single element type, as the link component is asked by label.
    for (QLabel *label : {static_cast<QLabel *>(forma.LblCodProH), static_cast<QLabel *>(forma.LblCodProS)}) {
        EXPECT_EQ(forma.ZInfoAyuda->Programa(label), u"ZNmTprot");
        EXPECT_EQ(forma.ZInfoAyuda->Llaves(label),
                  (QStringList{QStringLiteral("COD_PROT"), QStringLiteral("COD_PROT")}));
    }
}

TEST_F(FrmNmPcahtEnServidor, AChangeOfCompanyDropsTheRowBeingEnteredAndReloadsThePrototypes)
{
    // One buffer holds a typed code and the other a blank inserted row, so the change of company
    // is seen to discard both kinds.
    dtm.SClntNmTproH->Insert();
    dtm.SClntNmTproH->FieldByName(QStringLiteral("COD_PROT")).SetAsInteger(10);
    dtm.SClntNmTproS->Insert();
    const int indice = int(forma.cmbEmpresa->Codes().indexOf(QStringLiteral("2")));
    ASSERT_GE(indice, 0);
    forma.cmbEmpresa->SetItemIndex(indice);
    // The test emits the signal a user's pick would send, after placing the index, so that the
    // form's own connection runs the handler.
    emit forma.cmbEmpresa->activated(indice);

    EXPECT_EQ(Application().Tag, 2);
    EXPECT_EQ(dtm.FSmCodEmpr, 2);
    for (SClientDataSet *buffer : {dtm.SClntNmTproH, dtm.SClntNmTproS}) {
        EXPECT_EQ(buffer->State(), dsBrowse);
        EXPECT_EQ(buffer->RecordCount(), 0);
    }
    // The list now holds the single prototype of company 2. Code 10, accepted under company 1, is
    // therefore refused below, which shows that the check uses the reloaded list.
    ASSERT_EQ(dtm.SClntNmTprot->RecordCount(), 1);
    EXPECT_EQ(dtm.SClntNmTprot->FieldByName(QStringLiteral("COD_PROT")).AsInteger(), PrototipoEmpresaDos);
    EscribirPrototipo(*forma.DBECOD_PROH, QStringLiteral("10"));
    EXPECT_EQ(Mensajes(), QStringList{QStringLiteral("Prototipo de Pago invalido..")});
    dtm.SClntNmTproH->Cancel();
    EXPECT_EQ(forma.ZInfoAyuda->Programa(forma.LblCodProH), u"ZNmTprot");
}

TEST_F(FrmNmPcahtEnServidor, ARefusedHyperlinkQueryStopsACompanyChangeBeforeThePrototypesReload)
{
    const int prototipos = dtm.SClntNmTprot->RecordCount();
    ASSERT_GT(prototipos, 0);
    dtm.SClntNmTproH->Insert();
    // Changed before the company is, so the hyperlink query in the middle of the change fails.
    gStCodiUsua = QStringLiteral("OTRO"); // the server answers the hyperlinks of the session's user only
    const int indice = int(forma.cmbEmpresa->Codes().indexOf(QStringLiteral("2")));
    ASSERT_GE(indice, 0);
    forma.cmbEmpresa->SetItemIndex(indice);
    // Calling the handler directly lets its exception reach the test.
    EXPECT_THROW(forma.cmbEmpresaChange(forma.cmbEmpresa), Exception);

    // The checks show how far the change got: the company number is set and the row being entered
    // is dropped, then the hyperlink query throws, and the reload of the prototypes is not
    // reached. A reordering of these steps would fail here.
    EXPECT_EQ(Application().Tag, 2);
    EXPECT_EQ(dtm.FSmCodEmpr, 2);
    EXPECT_EQ(dtm.SClntNmTproH->State(), dsBrowse);
    // Still the list of company 1.
    EXPECT_EQ(dtm.SClntNmTprot->RecordCount(), prototipos);
    EXPECT_TRUE(dtm.SClntNmTprot->Locate(QStringLiteral("COD_PROT"), Variant(int32_t(10))));
}

TEST(FrmNmPcahtSinServidor, AnUnreachableServerStopsTheFormsCreation)
{
    // Listening without a port number takes a free one from the system. Closing it again gives an
    // address where a connection is refused.
    QTcpServer cerrado;
    ASSERT_TRUE(cerrado.listen(QHostAddress::LocalHost));
    gStParSrv = QStringLiteral("127.0.0.1:%1").arg(cerrado.serverPort());
    cerrado.close(); // nothing listens there any more
    gStParUsu = Usuario;
    gStParPas = Clave;
    gStServerGUID = DcomClassId;
    TDtmNmPcaht dtm;
    // The form reads the data module through this global pointer, so it must be set before the
    // form is constructed.
    DtmNmPcaht = &dtm;
    EXPECT_THROW(TFrmNmPcaht forma, Exception);
    // Cleared before dtm goes out of scope, so the global does not keep the address of a destroyed
    // object. The session globals set above are reset too, for the tests that follow.
    DtmNmPcaht = nullptr;
    LimpiarSesion();
}

// The window with the hours list loaded, as a picture for a look (kept when ZM_SCREENSHOT_DIR names
// a folder).
TEST_F(FrmNmPcahtEnServidor, TheWindowWithTheHoursListPaints)
{
    ElegirRango(Desde, Desde.addDays(Dias - 1));
    EscribirPrototipo(*forma.DBECOD_PROH, QStringLiteral("10"));
    EscribirPrototipo(*forma.DBECOD_PROS, QStringLiteral("11"));
    // Posting ends the insert state, so the picture shows both prototypes as stored rows. The
    // query still finds them afterwards.
    dtm.SClntNmTproH->Post();
    dtm.SClntNmTproS->Post();
    CargarHoras();
    forma.show();
    // Lets pending layout and paint events run before the window is captured.
    QApplication::processEvents();
    const QImage imagen = forma.grab().toImage();
    // A wrong size stops the test before a picture is written.
    ASSERT_EQ(imagen.size(), QSize(936, 549));
    const QString carpeta = qEnvironmentVariable("ZM_SCREENSHOT_DIR");
    if (!carpeta.isEmpty()) {
        // With the variable unset, the test still checks that the window can be painted, but
        // leaves no picture behind.
        EXPECT_TRUE(imagen.save(QDir(carpeta).filePath(QStringLiteral("frmnmpcaht.png"))));
    }
}

} // namespace
