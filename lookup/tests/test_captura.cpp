// The value-list lookup against a real zappserver with the demo prototypes of company 1.

#include "framework/sdcomconnection.h"
#include "framework/zpfield.h"
#include "lookup/dllluform.h"
#include "platform/data/clientdataset.h"
#include "platform/rtl/formatsettings.h"
#include "platform/ui/messageboxrecorder.h"
#include "platform/ui/testing/guitestmain.h"
#include "server/appsession.h"
#include "server/testing/serverprocess.h"
#include "zadmin/demodata.h"

#include <QAbstractButton>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace {

// Registers the user on the server and opens each test's connection, so both must use this one
// value.
const QString Password = QStringLiteral("clave-captura-1");

// The prototype buttons' query, as the process form writes it.
QStringList PrototypeQuery()
{
    // The padding leaves trailing blanks on the first two lines, which the lookup passes on as
    // they are. The WHERE stands on the third line, so finding it takes a scan of the whole list.
    // The conditions leave prototypes 10, 11 and 12.
    return {QStringLiteral("SELECT COD_PROT, NOM_PROT").leftJustified(53),
            QStringLiteral("  FROM NM_TPROT").leftJustified(53), QStringLiteral(" WHERE COD_EMPR = 1"),
            QStringLiteral("   AND TIP_PROT = 'P'")};
}

using TAction = std::function<void(TCaptura &)>;

// One server and one dialog serve the whole suite, while each test has its own connection,
// destination and button. State left in the dialog or in the lookup's global variables therefore
// passes from one test to the next, and tests that change the dialog's handlers put them back.
class CapturaDialog : public ::testing::Test
{
protected:
    // The user and the rows are in the database before the server starts. The dialog is created
    // here, although a lookup would create it on demand, because some tests reach into it before
    // their first lookup.
    static void SetUpTestSuite()
    {
        s_server = new TServerProcess;
        s_server->AddUser(QStringLiteral("ANA"), Password, QStringLiteral("A"), {1});
        TServerDatabase database(s_server->Database());
        std::unique_ptr<TDbConnection> db = database.OpenConnection();
        // The demo data supplies prototypes 10, "Horas ordinarias", and 11, "Horas extras", which
        // the tests below expect by code and name.
        LoadDemo(*db, {2, QDate(2024, 3, 1), 1, 0, 0});
        // a third prototype of type P, and one the query leaves out
        db->ExecSQL(QStringLiteral("INSERT INTO NM_TPROT VALUES (1, 12, 'Nocturnas', 'P')"));
        // Its type X tells the queries apart: those restricted to type P show three rows, the one
        // without conditions shows four.
        db->ExecSQL(QStringLiteral("INSERT INTO NM_TPROT VALUES (1, 13, 'Horas de otro tipo', 'X')"));
        s_server->Start();
        Application().CreateForm(::Captura);
    }

    // The pointer is set to null after the delete, since the entry functions take a non-null
    // pointer for a live dialog.
    static void TearDownTestSuite()
    {
        delete ::Captura;
        ::Captura = nullptr;
        delete s_server;
        s_server = nullptr;
    }

    // The destination has the two columns of the query under the same names. It is created before
    // Reset, which cancels and inserts and so needs an open dataset.
    void SetUp() override
    {
        connection.ComputerName = QStringLiteral("127.0.0.1:%1").arg(s_server->Port());
        connection.ServerGUID = DcomClassId;
        connection.UserName = QStringLiteral("ANA");
        connection.Password = Password;
        connection.Open();

        destination.setObjectName(QStringLiteral("SClntNmTproH"));
        destination.AddField(QStringLiteral("COD_PROT"), ftSmallint);
        destination.AddField(QStringLiteral("NOM_PROT"), ftString, 40);
        destination.CreateDataSet();
        Reset();
    }

    // A new record in the destination and the settings of the process form's prototype button.
    void Reset()
    {
        // Cancel drops the record a previous case left unposted, so each case that calls Reset
        // writes into a blank one. The button's Tag, LookUpField and LookUpResult and the handlers
        // of the destination fields are not reset here; tests that use them set them themselves.
        destination.Cancel();
        destination.Insert();
        button.setObjectName(QStringLiteral("ZPFldCodProh"));
        button.RemoteServer = &connection;
        button.DataSet = &destination;
        button.SQL = PrototypeQuery();
        // Valores starts out holding the column names, so a test that finds row values there knows
        // the lookup replaced the list.
        button.Variables = button.Valores =
            button.Destino = {QStringLiteral("COD_PROT"), QStringLiteral("NOM_PROT")};
        button.Titulos = {QStringLiteral("Prototipo"), QStringLiteral("Nombre")};
        button.Titulo = QStringLiteral(" Lista de Valores ");
    }

    // Runs the lookup of the button; act works on the open dialog and must close it. A dialog left
    // open is closed after a while and the test fails.
    bool RunLookup(const TAction &act)
    {
        return RunDialog(act, [this] { return MostrarCapturaDeCampo(&button); });
    }

    // Runs act on the dialog that start opens; start's answer is the lookup's.
    bool RunDialog(const TAction &act, const std::function<bool()> &start)
    {
        // exec blocks inside start until the dialog closes, so the action has to come from a timer
        // that fires in the dialog's own event loop. Both timers are started before start is
        // called for that reason.
        bool acted = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!::Captura || !::Captura->isVisible() || acted)
                return;
            // Set before the action runs: if the action opens a message box with its own event
            // loop, the timer can fire again, and the action must not run twice.
            acted = true;
            act(*::Captura);
        });
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            // Rejecting the dialog lets start return, so a forgotten close costs 15 seconds and a
            // failure instead of a hanging run.
            ADD_FAILURE() << "the dialog stayed open";
            ::Captura->reject();
        });
        poll.start();
        guard.start(15'000);
        const bool accepted = start();
        EXPECT_TRUE(acted) << "the dialog never showed";
        // Checked after each lookup run this way, accepted or cancelled, because the shared dialog
        // must hand a closed dataset to the next test.
        EXPECT_FALSE(::Captura->CdsTmp->Active()) << "the query stays open after the lookup";
        return accepted;
    }

    // Reads the row under the cursor, which shows where a search has moved. It works only while
    // the dialog is open, as the query is closed afterwards.
    static int CurrentPrototype(TCaptura &dialog)
    {
        return dialog.CdsTmp->FieldByName(QStringLiteral("COD_PROT")).AsInteger();
    }

    static TServerProcess *s_server;
    SDCOMConnection connection;
    TClientDataSet destination;
    TZPField button;
};

TServerProcess *CapturaDialog::s_server = nullptr;

// Everything is copied into locals inside the action, since the query is closed by the time
// RunLookup returns. The titles must appear in two places filled by different code: the selector
// by FormShow, the grid headers through the labels set after the open.
TEST_F(CapturaDialog, RunsTheQueryOnTheServerAndShowsItsRowsUnderTheTitles)
{
    QStringList fields, shown, headers;
    int rows = -1;
    bool acceptEnabled = false;
    QString caption, version;
    EXPECT_FALSE(RunLookup([&](TCaptura &dialog) {
        caption = dialog.windowTitle();
        version = dialog.LblVersion->Caption();
        rows = dialog.CdsTmp->RecordCount();
        fields = dialog.CmbCampos->Codes();
        shown = dialog.CmbCampos->Texts();
        for (int i = 0; i < dialog.DBGrid1->Model().columnCount(); ++i)
            headers << dialog.DBGrid1->Model().headerData(i, Qt::Horizontal).toString();
        acceptEnabled = dialog.BitBtnAceptar->Enabled();
        dialog.BitBtn2->click();
    }));
    EXPECT_EQ(caption, " Lista de Valores ");
    const int year = QDate::currentDate().year();
    EXPECT_EQ(version, QStringLiteral("Versión %1.0 %2").arg(year % 100, 2, 10, QLatin1Char('0')).arg(year));
    EXPECT_EQ(rows, 3); // prototypes 10, 11 and 12; 13 is of another type
    EXPECT_EQ(fields, QStringList({"COD_PROT", "NOM_PROT"}));
    EXPECT_EQ(shown, QStringList({"Prototipo", "Nombre"}));
    EXPECT_EQ(headers, QStringList({"Prototipo", "Nombre"}));
    EXPECT_TRUE(acceptEnabled);
}

// The Tag shows whether a WHERE was found, and the row count shows that the joined statement was
// valid and chose the right rows. The lower-case "where" on the second line finds only prototype
// 13, and the query without a condition finds 10 to 13.
TEST_F(CapturaDialog, AQueryWithAWhereInAnyLineAndCaseIsJoinedWithAnd)
{
    struct Case
    {
        QStringList query;
        int tag;
        int rows;
    };
    const Case cases[] = {
        {PrototypeQuery(), 1, 3},
        {{"SELECT COD_PROT, NOM_PROT FROM NM_TPROT", "where TIP_PROT = 'X'"}, 1, 1},
        {{"SELECT COD_PROT, NOM_PROT FROM NM_TPROT"}, 0, 4},
    };
    for (const Case &c : cases) {
        button.SQL = c.query;
        int tag = -1, rows = -1;
        RunLookup([&](TCaptura &dialog) {
            tag = dialog.ZSDBQbe1->Tag;
            rows = dialog.CdsTmp->RecordCount();
            dialog.reject();
        });
        EXPECT_EQ(tag, c.tag) << c.query.join(u' ').toStdString();
        EXPECT_EQ(rows, c.rows) << c.query.join(u' ').toStdString();
    }
}

// Each keystroke searches by itself. With "horas e" the cursor stays on 10, "Horas ordinarias", up
// to the blank and moves to 11, "Horas extras", with the last letter. "xyz" matches nothing and
// leaves the cursor on the first row.
TEST_F(CapturaDialog, TypingMovesToTheFirstRowStartingWithTheTextWhateverItsCase)
{
    struct Case
    {
        const char *typed;
        // Column 0 is the numeric code and column 1 the name, so the table covers number and text
        // searches.
        int column; // of the field selector
        int prototype;
    };
    const Case cases[] = {
        {"horas e", 1, 11}, {"HORAS", 1, 10}, {"NoCt", 1, 12}, {"xyz", 1, 10}, {"11", 0, 11}, {"1", 0, 10},
    };
    for (const Case &c : cases) {
        int found = -1;
        RunLookup([&](TCaptura &dialog) {
            dialog.CmbCampos->SetItemIndex(c.column);
            QTest::keyClicks(dialog.edtBusqueda, c.typed);
            found = CurrentPrototype(dialog);
            dialog.reject();
        });
        EXPECT_EQ(found, c.prototype) << c.typed;
    }
}

// The two digits move to prototype 11. The x makes "11x", which is no number, so the text saved
// before that key returns and the cursor stays on 11. The value box loses its "abc" although it
// took no part in the search.
TEST_F(CapturaDialog, LettersInANumericColumnAreTakenBackAndClearTheValueBox)
{
    QString search, value;
    int found = -1;
    RunLookup([&](TCaptura &dialog) {
        dialog.CmbCampos->SetItemIndex(0);
        dialog.edtValor->SetText(QStringLiteral("abc"));
        QTest::keyClicks(dialog.edtBusqueda, "11x");
        search = dialog.edtBusqueda->Text();
        value = dialog.edtValor->Text();
        found = CurrentPrototype(dialog);
        dialog.reject();
    });
    EXPECT_EQ(search, "11");
    EXPECT_EQ(value, "");
    EXPECT_EQ(found, 11);
    EXPECT_EQ(gStBusquedaAnterior, "11");
}

// The first text is set by program, without a key press, so finding "Horas" in gStBusquedaAnterior
// proves that the button saved it. The whole value "nocturnas" then finds "Nocturnas", prototype
// 12, in one search.
TEST_F(CapturaDialog, SearchByValueSearchesWithTheWholeValueAndAFieldChangeClearsBothBoxes)
{
    int found = -1;
    QString search, afterChange;
    RunLookup([&](TCaptura &dialog) {
        dialog.CmbCampos->SetItemIndex(1);
        dialog.edtBusqueda->SetText(QStringLiteral("Horas"));
        dialog.edtValor->SetText(QStringLiteral("nocturnas"));
        dialog.SpeedButton1->click();
        found = CurrentPrototype(dialog);
        search = dialog.edtBusqueda->Text();
        // The handler is called directly, because selecting an item by program does not stand in
        // for the user's click here.
        dialog.CmbCamposClick(dialog.CmbCampos);
        afterChange = dialog.edtBusqueda->Text() + dialog.edtValor->Text();
        dialog.reject();
    });
    EXPECT_EQ(found, 12);
    EXPECT_EQ(search, "nocturnas");
    EXPECT_EQ(gStBusquedaAnterior, "Horas");
    EXPECT_EQ(afterChange, "");
}

// Four ways of choosing must give the same values, fields and Tag, and differ only in the
// double-click flag. The last case repeats the plain accept right after the double click, to show
// that the flag does not survive into the next lookup.
TEST_F(CapturaDialog, ChoosingARowCopiesItsValuesIntoTheDestinationThroughItsValidation)
{
    struct Case
    {
        const char *name;
        std::function<void(TCaptura &)> choose;
        bool closedByDoubleClick;
    };
    const Case cases[] = {
        {"Aceptar", [](TCaptura &dialog) { dialog.BitBtnAceptar->click(); }, false},
        {"Enter", [](TCaptura &dialog) { QTest::keyClick(dialog.edtBusqueda, Qt::Key_Return); }, false},
        {"double click",
         [](TCaptura &dialog) {
             QWidget *cells = dialog.DBGrid1->viewport();
             // Row 1 is prototype 11, the row the typed text has already reached, so all cases
             // expect the same result.
             const QRect row = dialog.DBGrid1->visualRect(dialog.DBGrid1->Model().index(1, 0));
             // The single click comes first, as it would from a user, and makes the row current
             // before the double click accepts it.
             QTest::mouseClick(cells, Qt::LeftButton, {}, row.center());
             QTest::mouseDClick(cells, Qt::LeftButton, {}, row.center());
         },
         true},
        {"Aceptar after a double click", [](TCaptura &dialog) { dialog.BitBtnAceptar->click(); }, false},
    };
    for (const Case &c : cases) {
        Reset();
        TField &code = destination.FieldByName(QStringLiteral("COD_PROT"));
        code.Tag = 5;
        int tagSeen = -1;
        // The handler runs while the lookup writes the field, which is the only time the raised
        // Tag can be seen: 5 + 1000 = 1005. After the lookup the field must show 5 again.
        code.OnValidate = [&](TField &field) { tagSeen = field.Tag; };
        const bool accepted = RunLookup([&](TCaptura &dialog) {
            dialog.CmbCampos->SetItemIndex(1);
            QTest::keyClicks(dialog.edtBusqueda, "horas e");
            c.choose(dialog);
        });
        EXPECT_TRUE(accepted) << c.name;
        EXPECT_EQ(gBoCerradoDobleClic, c.closedByDoubleClick) << c.name;
        EXPECT_EQ(button.Valores, QStringList({"11", "Horas extras"})) << c.name;
        EXPECT_EQ(code.AsInteger(), 11) << c.name;
        EXPECT_EQ(destination.FieldByName(QStringLiteral("NOM_PROT")).AsString(), "Horas extras") << c.name;
        EXPECT_EQ(tagSeen, 1005) << c.name;
        EXPECT_EQ(code.Tag, 5) << c.name;
    }
}

// The old content "antes" must survive, which tells an untouched list from one that was emptied.
// The code in the inserted record must still be null, so neither the button nor Escape writes to
// the destination.
TEST_F(CapturaDialog, CancellingCopiesNothing)
{
    struct Case
    {
        const char *name;
        std::function<void(TCaptura &)> cancel;
    };
    const Case cases[] = {
        {"Cancelar", [](TCaptura &dialog) { dialog.BitBtn2->click(); }},
        {"Escape", [](TCaptura &dialog) { QTest::keyClick(dialog.edtBusqueda, Qt::Key_Escape); }},
    };
    for (const Case &c : cases) {
        button.Valores = {QStringLiteral("antes")};
        const bool accepted = RunLookup([&](TCaptura &dialog) {
            QTest::keyClicks(dialog.edtBusqueda, "1");
            c.cancel(dialog);
        });
        EXPECT_FALSE(accepted) << c.name;
        EXPECT_EQ(button.Valores, QStringList({"antes"})) << c.name;
        EXPECT_TRUE(destination.FieldByName(QStringLiteral("COD_PROT")).IsNull()) << c.name;
    }
}

// The error surfaces as one message box and does not reach the caller. The exception leaves the
// accept handler at the first variable, so the second is never read and the values hold only "10".
// The button still closes the dialog with mrOk.
TEST_F(CapturaDialog, ARefusedValueShowsItsErrorRestoresTheTagAndTheDialogStillCloses)
{
    TField &code = destination.FieldByName(QStringLiteral("COD_PROT"));
    code.Tag = 7;
    code.OnValidate = [](TField &field) {
        throw Exception(QStringLiteral("Prototipo %1 no admitido").arg(field.AsInteger()));
    };
    // Has to exist before the lookup starts, so that it records the box the refusal raises.
    TMessageBoxRecorder boxes;
    const bool accepted = RunLookup([](TCaptura &dialog) { dialog.BitBtnAceptar->click(); });
    EXPECT_TRUE(accepted);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Prototipo 10 no admitido");
    EXPECT_EQ(code.Tag, 7);
    EXPECT_TRUE(code.IsNull());
    EXPECT_EQ(button.Valores, QStringList({"10"})); // gathered before the write
}

// AppendRecord posts its row, which takes the destination out of insert state. The accept then
// skips the write and the field keeps 99, while both values of the chosen row still reach the
// button.
TEST_F(CapturaDialog, ADestinationNotBeingEditedReceivesNothingButTheValuesAreKept)
{
    destination.Cancel();
    destination.AppendRecord({Variant(int16_t(99)), "Anterior"});
    EXPECT_TRUE(RunLookup([](TCaptura &dialog) { dialog.BitBtnAceptar->click(); }));
    EXPECT_EQ(button.Valores, QStringList({"10", "Horas ordinarias"}));
    EXPECT_EQ(destination.FieldByName(QStringLiteral("COD_PROT")).AsInteger(), 99);
}

// Every error sits on the second line, so the first variable has already been handled when the
// message appears. The lookup still counts as accepted, because a configuration error ends the
// accept handler without stopping the dialog from closing.
TEST_F(CapturaDialog, EachConfigurationErrorShowsItsMessageAndKeepsWhatWasGathered)
{
    struct Case
    {
        const char *name;
        std::function<void(TZPField &)> configure;
        QString message;
        QStringList values;
    };
    const Case cases[] = {
        {"blank variable",
         [](TZPField &b) {
             b.Variables = {"COD_PROT", "  "};
         },
         "[Error en VARIABLES][Linea (2) vacia ]",
         {"10"}},
        {"unknown variable",
         [](TZPField &b) {
             // The names are trimmed and put in upper case before the check, so "cod_prot" is
             // found and the message shows NOM_XXX without the blank.
             b.Variables = {"cod_prot", "nom_xxx "};
         },
         "[Error en VARIABLES][no existe variable <NOM_XXX> en Query ]",
         {"10"}},
        {"blank destination",
         [](TZPField &b) {
             // Both values are expected here, unlike in the variable errors: a value is gathered
             // before its destination is looked at. A missing second line gives the same outcome
             // as a blank one.
             b.Destino = {"COD_PROT", ""};
         },
         "[Error en DESTINO][Linea (2) vacia ]",
         {"10", "Horas ordinarias"}},
        {"short destination",
         [](TZPField &b) { b.Destino = {"COD_PROT"}; },
         "[Error en DESTINO][Linea (2) vacia ]",
         {"10", "Horas ordinarias"}},
    };
    for (const Case &c : cases) {
        Reset();
        c.configure(button);
        TMessageBoxRecorder boxes;
        EXPECT_TRUE(RunLookup([](TCaptura &dialog) { dialog.BitBtnAceptar->click(); })) << c.name;
        ASSERT_EQ(boxes.Boxes().size(), 1u) << c.name;
        EXPECT_EQ(boxes.Boxes()[0].Text, c.message) << c.name;
        // These messages carry no icon, in contrast to the error box for an unknown LookUpField.
        EXPECT_EQ(boxes.Boxes()[0].Flags & MB_ICONMASK, 0) << c.name;
        EXPECT_EQ(button.Valores, c.values) << c.name;
    }
}

// With no dataset the destination names are ignored, although the button still has them, and
// nothing is written. The name is still trimmed and put in upper case, so " nom_prot" reads the
// NOM_PROT column.
TEST_F(CapturaDialog, WithoutADestinationTheVariablesAreNotCheckedAgainstTheQuery)
{
    button.DataSet = nullptr;
    button.Variables = {QStringLiteral(" nom_prot")};
    EXPECT_TRUE(RunLookup([](TCaptura &dialog) { dialog.BitBtnAceptar->click(); }));
    EXPECT_EQ(button.Valores, QStringList({"Horas ordinarias"}));
}

// One title for two columns makes the counts differ, so no label is set, not even the one that
// exists.
TEST_F(CapturaDialog, TitlesThatDoNotFitTheColumnsAreReportedAndTheFieldNamesShow)
{
    button.Titulos = {QStringLiteral("Prototipo")};
    TMessageBoxRecorder boxes;
    QString header;
    RunLookup([&](TCaptura &dialog) {
        header = dialog.DBGrid1->Model().headerData(1, Qt::Horizontal).toString();
        dialog.reject();
    });
    // The counts are compared at each open of the query, and a lookup opens it more than once. The
    // test therefore asks for at least one box and checks that all of them carry this message.
    ASSERT_FALSE(boxes.Boxes().empty());
    for (const TMessageBoxRequest &box : boxes.Boxes()) {
        EXPECT_EQ(box.Text, "[Error en TITULOS][Falta definicion de titulos]");
        EXPECT_EQ(box.Flags & MB_ICONMASK, 0);
    }
    EXPECT_EQ(header, "NOM_PROT");
}

// The old result "antes" separates three outcomes: replaced by the column's value, emptied when no
// LookUpField is given, and left alone when the field is unknown or the destination is not being
// edited. The unknown field does not stop the copy, so the code still becomes 10.
TEST_F(CapturaDialog, TheLookUpFieldGoesToTheButtonOrAnErrorBoxNamesIt)
{
    struct Case
    {
        QString lookUpField;
        QString result;
        QString error;
        bool editing = true;
    };
    const Case cases[] = {
        {" NOM_PROT ", "Horas ordinarias", ""},
        {"", "", ""},
        {"NOM_FALTA", "antes",
         " Error de parametrización de componente [ZPFldCodProh] campo LookUpField [NOM_FALTA] no "
         "encontrado en query de consulta "},
        {"NOM_PROT", "antes", "", false},
        {"NOM_FALTA", "antes", "", false},
    };
    for (const Case &c : cases) {
        Reset();
        if (!c.editing) {
            destination.Cancel();
            destination.AppendRecord({Variant(int16_t(99)), "Anterior"});
        }
        // The LookUpField is processed once for each variable written, so a single variable gives
        // exactly one error box.
        button.Variables = button.Destino = {QStringLiteral("COD_PROT")};
        button.LookUpField = c.lookUpField;
        button.LookUpResult = QStringLiteral("antes");
        TMessageBoxRecorder boxes;
        EXPECT_TRUE(RunLookup([](TCaptura &dialog) { dialog.BitBtnAceptar->click(); }));
        EXPECT_EQ(button.LookUpResult, c.result) << c.lookUpField.toStdString();
        EXPECT_EQ(destination.FieldByName(QStringLiteral("COD_PROT")).AsInteger(), c.editing ? 10 : 99);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(boxes.Boxes().empty()) << c.lookUpField.toStdString();
            continue;
        }
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].Text, c.error);
        EXPECT_EQ(boxes.Boxes()[0].Flags, MB_OK | MB_ICONERROR);
    }
}

// A blank counts as empty and is replaced, both in the program-wide setting and in the query
// button, while "yyyy-mm-dd" passes through unchanged. The setting is global, so the guard
// restores it for the tests that follow.
TEST_F(CapturaDialog, AnEmptyShortDateFormatBecomesDayMonthYear)
{
    const rtl::TFormatSettings saved = rtl::FormatSettings();
    const auto restore = qScopeGuard([&saved] { rtl::FormatSettings() = saved; });
    for (const QString &format : {QString(" "), QString("yyyy-mm-dd")}) {
        rtl::FormatSettings().ShortDateFormat = format;
        QString used;
        RunLookup([&](TCaptura &dialog) {
            used = dialog.ZSDBQbe1->FormatoFecha;
            dialog.reject();
        });
        const QString expected = format.trimmed().isEmpty() ? QStringLiteral("dd/MM/yyyy") : format;
        EXPECT_EQ(rtl::FormatSettings().ShortDateFormat, expected);
        EXPECT_EQ(used, expected);
    }
}

// Each case runs two lookups. The first asks for conditions: "horas" matches prototypes 10 and 11,
// "12" matches one row, and a cancelled question leaves the empty first result. The second, with
// Tag 0, must show all three rows again, which proves that no condition is carried over.
TEST_F(CapturaDialog, ANonZeroTagStartsWithTheUsersConditionsAndALaterLookupStartsAfresh)
{
    struct Case
    {
        const char *name;
        std::optional<QList<TQbeCondicion>> conditions;
        int rows;
    };
    const Case cases[] = {
        {"prefix of the name", QList<TQbeCondicion>{{"NOM_PROT", "horas"}}, 2},
        {"code", QList<TQbeCondicion>{{"COD_PROT", "12"}}, 1},
        {"cancelled", std::nullopt, 0},
    };
    // The dialog outlives the test, so the callback it had is kept in the guard and put back at
    // the end, even if an assertion leaves early.
    const auto restore = qScopeGuard(
        [asked = ::Captura->ZSDBQbe1->PedirCondiciones] { ::Captura->ZSDBQbe1->PedirCondiciones = asked; });
    for (const Case &c : cases) {
        button.Tag = 1;
        ::Captura->ZSDBQbe1->PedirCondiciones = [&c](TZSDBQbe &) { return c.conditions; };
        int rows = -1;
        RunLookup([&](TCaptura &dialog) {
            rows = dialog.CdsTmp->RecordCount();
            dialog.reject();
        });
        EXPECT_EQ(rows, c.rows) << c.name;

        button.Tag = 0;
        RunLookup([&](TCaptura &dialog) {
            rows = dialog.CdsTmp->RecordCount();
            dialog.reject();
        });
        EXPECT_EQ(rows, 3) << c.name;
    }
}

// No row means no current value to choose. Typing "1x" must not raise an error box, the double
// click returns before it closes anything, and Enter meets a disabled default button. The dialog
// therefore stays open until the test rejects it.
TEST_F(CapturaDialog, AnEmptyListCannotBeAcceptedNorDoubleClicked)
{
    button.SQL = {QStringLiteral("SELECT COD_PROT, NOM_PROT FROM NM_TPROT WHERE COD_PROT = 0")};
    bool enabled = true, stillOpen = false;
    TMessageBoxRecorder boxes;
    EXPECT_FALSE(RunLookup([&](TCaptura &dialog) {
        enabled = dialog.BitBtnAceptar->Enabled();
        QTest::keyClicks(dialog.edtBusqueda, "1x");
        // Called directly, since an empty grid has no row to click on.
        dialog.DBGrid1DblClick(dialog.DBGrid1);
        stillOpen = dialog.isVisible();
        QTest::keyClick(dialog.edtBusqueda, Qt::Key_Return);
        stillOpen = stillOpen && dialog.isVisible();
        dialog.reject();
    }));
    EXPECT_FALSE(enabled);
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(gBoCerradoDobleClic);
    // The first box is read only when the expectation fails, so the empty list is not indexed on
    // success.
    EXPECT_TRUE(boxes.Boxes().empty()) << boxes.Boxes()[0].Text.toStdString();
}

// The first lookup leaves the second field selected and text in both boxes. The next one must
// start on the first field, with empty boxes and the cursor on prototype 10. Only
// gStBusquedaAnterior is carried over.
TEST_F(CapturaDialog, ALaterLookupStartsWithEmptySearchBoxesOnTheFirstField)
{
    RunLookup([](TCaptura &dialog) {
        dialog.CmbCampos->SetItemIndex(1);
        QTest::keyClicks(dialog.edtBusqueda, "horas e");
        dialog.edtValor->SetText(QStringLiteral("nocturnas"));
        dialog.reject();
    });
    int field = -1, prototype = -1;
    QString search, value, previous;
    RunLookup([&](TCaptura &dialog) {
        field = dialog.CmbCampos->currentIndex();
        search = dialog.edtBusqueda->Text();
        value = dialog.edtValor->Text();
        previous = gStBusquedaAnterior;
        prototype = CurrentPrototype(dialog);
        dialog.reject();
    });
    EXPECT_EQ(field, 0);
    EXPECT_EQ(search, "");
    EXPECT_EQ(value, "");
    EXPECT_EQ(previous, "horas "); // the text before the last keystroke of the earlier lookup
    EXPECT_EQ(prototype, 10);
}

// Two opens are expected for each lookup: one with a condition no row meets, then the plain lines.
// The second text equals the base exactly, so the added condition must not remain in the command.
// In the case with ORDER BY the condition is inserted before that clause and not appended at the
// end.
TEST_F(CapturaDialog, TheFirstOpenAsksForNoRowsAndTheNextForEveryRowOfTheLines)
{
    struct Case
    {
        QStringList query;
        QString base;  // the lines, each ended by CR LF
        QString first; // what the first open sends
    };
    const Case cases[] = {
        {{"SELECT COD_PROT, NOM_PROT", "  FROM NM_TPROT"},
         "SELECT COD_PROT, NOM_PROT\r\n  FROM NM_TPROT\r\n",
         "SELECT COD_PROT, NOM_PROT\r\n  FROM NM_TPROT\r\n WHERE 1=0"},
        {{"SELECT COD_PROT, NOM_PROT FROM NM_TPROT", "wHeRe TIP_PROT = 'P'"},
         "SELECT COD_PROT, NOM_PROT FROM NM_TPROT\r\nwHeRe TIP_PROT = 'P'\r\n",
         "SELECT COD_PROT, NOM_PROT FROM NM_TPROT\r\nwHeRe TIP_PROT = 'P'\r\n AND 1=0"},
        // the condition goes before the ORDER BY, where it chooses rows instead of ordering them
        {{"select cod_prot, nom_prot from nm_tprot where tip_prot = 'P'", "order by 1"},
         "select cod_prot, nom_prot from nm_tprot where tip_prot = 'P'\r\norder by 1\r\n",
         "select cod_prot, nom_prot from nm_tprot where tip_prot = 'P'\r\n AND 1=0 order by 1\r\n"},
    };
    SClientDataSet &query = *::Captura->CdsTmp;
    // The handler captures a list that is local to the loop, so it must not stay on the shared
    // dataset after the test.
    const auto restore = qScopeGuard([&query] { query.BeforeOpen = nullptr; });
    for (const Case &c : cases) {
        QStringList sent;
        query.BeforeOpen = [&sent](TDataSet &dataSet) {
            // The handler receives the base class, but it is attached to CdsTmp, which is an
            // SClientDataSet, so the cast holds.
            sent << static_cast<SClientDataSet &>(dataSet).CommandText;
        };
        button.SQL = c.query;
        RunLookup([](TCaptura &dialog) { dialog.reject(); });
        EXPECT_EQ(sent, QStringList({c.first, c.base})) << c.query.join(u' ').toStdString();
    }
}

// In the first case "9999" still fits a smallint, while the fifth digit makes 99999, above 32767,
// and is taken back. In the text column every text fits, so the value box keeps "antes"; it is
// cleared only by a refusal.
TEST_F(CapturaDialog, ASearchTextThatDoesNotFitTheColumnIsTakenBack)
{
    struct Case
    {
        const char *name;
        int column;
        const char *typed;   // into the search box
        const char *byValue; // then searched by value, unless null
        QString search;
        QString value;
    };
    const Case cases[] = {
        {"beyond 16 bits", 0, "99999", nullptr, "9999", ""},
        {"letters by value", 0, "11", "abc", "11", ""},
        {"a number by value", 0, "", "12", "12", "12"},
        {"letters in a text column", 1, "abc", nullptr, "abc", "antes"},
    };
    for (const Case &c : cases) {
        QString search, value;
        RunLookup([&](TCaptura &dialog) {
            dialog.CmbCampos->SetItemIndex(c.column);
            dialog.edtValor->SetText(QStringLiteral("antes"));
            QTest::keyClicks(dialog.edtBusqueda, c.typed);
            // With "abc" the button first saves "11", and the refusal brings it back. The accepted
            // "12" stays in both boxes.
            if (c.byValue) {
                dialog.edtValor->SetText(QString::fromLatin1(c.byValue));
                dialog.SpeedButton1->click();
            }
            search = dialog.edtBusqueda->Text();
            value = dialog.edtValor->Text();
            dialog.reject();
        });
        EXPECT_EQ(search, c.search) << c.name;
        EXPECT_EQ(value, c.value) << c.name;
    }
}

// The table covers the edges of the 16-bit range. 65535 and -1 share the same low 16 bits and are
// both seen as 66535; 70000 - 65536 = 4464 is seen as 5464. The comparison after the lookup uses
// the full original number, so restoring only the low 16 bits would fail.
TEST_F(CapturaDialog, WhileALookupWritesAFieldItsTagIsThe16BitValuePlus1000)
{
    struct Case
    {
        int tag;
        int seen;
    };
    const Case cases[] = {{0, 1000}, {5, 1005}, {65535, 66535}, {-1, 66535}, {70000, 5464}};
    for (const Case &c : cases) {
        Reset();
        TField &code = destination.FieldByName(QStringLiteral("COD_PROT"));
        code.Tag = c.tag;
        int seen = 0;
        code.OnValidate = [&seen](TField &field) { seen = field.Tag; };
        EXPECT_TRUE(RunLookup([](TCaptura &dialog) { dialog.BitBtnAceptar->click(); }));
        EXPECT_EQ(seen, c.seen) << c.tag;
        EXPECT_EQ(code.Tag, c.tag) << "the Tag comes back whole";
    }
}

// The refused double click has already gathered "10" when the exception leaves the handler. The
// second accept must empty that list first; otherwise the values would be "10", "10", "Horas
// ordinarias".
TEST_F(CapturaDialog, AnAcceptAfterARefusedDoubleClickCopiesTheRowOnce)
{
    TField &code = destination.FieldByName(QStringLiteral("COD_PROT"));
    int refusals = 1;
    code.OnValidate = [&refusals](TField &) {
        // Only the first call sees a number above 0 and throws; later calls let the value through.
        if (refusals-- > 0)
            throw Exception(QStringLiteral("Prototipo no admitido"));
    };
    TMessageBoxRecorder boxes;
    bool openAfterDoubleClick = false, closedByDoubleClick = true;
    const bool accepted = RunLookup([&](TCaptura &dialog) {
        QWidget *cells = dialog.DBGrid1->viewport();
        const QRect row = dialog.DBGrid1->visualRect(dialog.DBGrid1->Model().index(0, 0));
        QTest::mouseClick(cells, Qt::LeftButton, {}, row.center());
        QTest::mouseDClick(cells, Qt::LeftButton, {}, row.center());
        openAfterDoubleClick = dialog.isVisible();
        // Read before the second accept, while the dialog is still open: the flag must stay false
        // because the exception passed over the line that sets it.
        closedByDoubleClick = gBoCerradoDobleClic;
        dialog.BitBtnAceptar->click();
    });
    EXPECT_TRUE(openAfterDoubleClick);
    EXPECT_FALSE(closedByDoubleClick);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].Text, "Prototipo no admitido");
    EXPECT_TRUE(accepted);
    EXPECT_EQ(button.Valores, QStringList({"10", "Horas ordinarias"}));
    EXPECT_EQ(code.AsInteger(), 10);
}

// Grid and selector treat a wrong number of titles differently. The grid takes titles only when
// there are exactly three, while the selector uses those it has by position, so two titles already
// show there. A fourth title has no column and is ignored.
TEST_F(CapturaDialog, TitlesNameTheColumnsOnlyWhenThereIsOneForEachColumn)
{
    const QStringList threeColumns = {QStringLiteral("SELECT COD_PROT, NOM_PROT, TIP_PROT FROM NM_TPROT"),
                                      QStringLiteral(" WHERE COD_EMPR = 1")};
    const QStringList names = {"COD_PROT", "NOM_PROT", "TIP_PROT"};
    struct Case
    {
        QStringList titles;
        bool reported;
        QStringList headers;
    };
    const Case cases[] = {
        {{}, false, names},
        {{"Prototipo", "Nombre"}, true, names},
        {{"Prototipo", "Nombre", "Tipo", "Otro"}, true, names},
        {{"Prototipo", "Nombre", "Tipo"}, false, {"Prototipo", "Nombre", "Tipo"}},
    };
    for (const Case &c : cases) {
        Reset();
        button.SQL = threeColumns;
        button.Titulos = c.titles;
        TMessageBoxRecorder boxes;
        QStringList headers, shown;
        RunLookup([&](TCaptura &dialog) {
            for (int i = 0; i < dialog.DBGrid1->Model().columnCount(); ++i)
                headers << dialog.DBGrid1->Model().headerData(i, Qt::Horizontal).toString();
            shown = dialog.CmbCampos->Texts();
            dialog.reject();
        });
        const std::string name = c.titles.join(u',').toStdString();
        EXPECT_EQ(!boxes.Boxes().empty(), c.reported) << name;
        EXPECT_EQ(headers, c.headers) << name;
        // The selector has one entry for each column, whatever the number of titles. Only the
        // first two are compared below, as the third is a title or a field name depending on the
        // case.
        EXPECT_EQ(shown.size(), 3) << name;
        // the titles there are, by position; no title leaves the field name
        EXPECT_EQ(shown.mid(0, 2), c.titles.isEmpty() ? names.mid(0, 2) : c.titles.mid(0, 2)) << name;
    }
}

// Calls the function without a button. The variables are in the opposite order to the columns, and
// the values must follow the variables. Starting with three entries shows that an accept replaces
// the list instead of overwriting its first two, and that a cancel leaves all three.
TEST_F(CapturaDialog, MostrarCapturaReplacesTheGivenValuesOnlyWhenARowWasChosen)
{
    struct Case
    {
        const char *name;
        TAction close;
        bool accepted;
        QStringList values;
    };
    const Case cases[] = {
        {"Aceptar",
         [](TCaptura &dialog) { dialog.BitBtnAceptar->click(); },
         true,
         {"Horas ordinarias", "10"}},
        {"Cancelar", [](TCaptura &dialog) { dialog.BitBtn2->click(); }, false, {"a", "b", "c"}},
    };
    for (const Case &c : cases) {
        // The next line sets FBoAbrir by hand because MostrarCaptura does not, and an earlier
        // lookup may have left it false.
        QStringList values = {"a", "b", "c"};
        ::Captura->FBoAbrir = true;
        const bool accepted = RunDialog(c.close, [&] {
            return MostrarCaptura(&connection, nullptr, PrototypeQuery(), {"nom_prot", "COD_PROT"}, {},
                                  values, {}, QStringLiteral("Prototipos"));
        });
        EXPECT_EQ(accepted, c.accepted) << c.name;
        EXPECT_EQ(values, c.values) << c.name;
    }
}

// The expected message is taken from the server itself, by opening the same statement through a
// separate dataset, so the test does not depend on the wording of the error.
TEST_F(CapturaDialog, AServerErrorWhileTheQueryRunsReachesTheCallerUnchanged)
{
    const QString statement = QStringLiteral("SELECT COD_PROT FROM NM_NOEXISTE");
    SClientDataSet direct;
    direct.RemoteServer = &connection;
    direct.ProviderName = QStringLiteral("DtsPTemporal");
    // This is the text MostrarCaptura sends first for a query without a WHERE: the line with its
    // CR LF, then the condition that asks for no rows.
    direct.CommandText = statement + QStringLiteral("\r\n WHERE 1=0");
    QString expected;
    try {
        direct.Open();
    } catch (const Exception &error) {
        expected = error.Message;
    }
    ASSERT_FALSE(expected.isEmpty()) << "the server took a statement on an unknown table";

    button.SQL = {statement};
    bool shown = false;
    // RunDialog would fail here, as it expects the dialog to appear. This timer notes an
    // unexpected dialog and rejects it, so the test cannot hang.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&shown] {
        if (::Captura->isVisible()) {
            shown = true;
            ::Captura->reject();
        }
    });
    poll.start(10);
    QString raised;
    try {
        MostrarCapturaDeCampo(&button);
    } catch (const Exception &error) {
        raised = error.Message;
    }
    EXPECT_EQ(raised, expected);
    // The first open throws before exec is reached, so the user never sees the dialog. The dataset
    // must be closed all the same, for the next lookup.
    EXPECT_FALSE(shown);
    EXPECT_FALSE(::Captura->CdsTmp->Active());
}

// Builds a dialog of its own outside the fixture, so it needs neither the server nor an open
// query. The geometry is relative to each control's parent, which is why the panel's buttons have
// small coordinates.
TEST(CapturaLayout, ControlsSitWhereTheFormPlacesThemWithTheirTexts)
{
    TCaptura dialog;
    struct Case
    {
        const char *name;
        QRect geometry; // a width or height of -1 is not fixed by the form
        QString text;
    };
    const Case cases[] = {
        {"Label3", {13, 7, -1, -1}, "Campo"},
        {"CmbCampos", {13, 23, 190, -1}, ""},
        {"Label4", {203, 7, -1, -1}, "Busqueda Incremental"},
        {"edtBusqueda", {203, 23, 356, -1}, ""},
        {"Label5", {560, 7, -1, -1}, "Busqueda por Valor"},
        {"edtValor", {560, 23, 121, -1}, ""},
        {"SpeedButton1", {681, 19, 28, 28}, ""},
        {"DBGrid1", {13, 50, 546, 327}, ""},
        {"ZNavegador1", {291, 378, 268, 28}, ""},
        {"Panel2", {565, 50, 145, 148}, ""},
        {"BitBtnAceptar", {26, 13, 92, 29}, "Aceptar"},
        {"BitBtn2", {26, 44, 92, 29}, "Cancelar"},
        {"ZSDBQbe1", {26, 76, 92, 29}, "Query     "},
        {"BitBtn3", {26, 107, 92, 29}, "Ayuda"},
    };
    for (const Case &c : cases) {
        // The search by object name goes through nested children too, so it also finds the buttons
        // inside Panel2.
        const auto *control = dialog.findChild<QWidget *>(QLatin1String(c.name));
        ASSERT_NE(control, nullptr) << c.name;
        const QRect at = control->geometry();
        EXPECT_EQ(at.topLeft(), c.geometry.topLeft()) << c.name;
        // A QRect built with a width of -1 reports -1 again, so the negative marker can be tested
        // directly and the size is then not compared.
        if (c.geometry.width() >= 0) {
            EXPECT_EQ(at.width(), c.geometry.width()) << c.name;
        }
        if (c.geometry.height() >= 0) {
            EXPECT_EQ(at.height(), c.geometry.height()) << c.name;
        }
        QString text;
        // Controls that are neither labels nor buttons leave the text empty, which matches the
        // empty entries in the table.
        if (const auto *label = qobject_cast<const QLabel *>(control))
            text = label->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(control))
            text = button->text();
        EXPECT_EQ(text, c.text) << c.name;
    }
    // Coordinates alone do not show which container they refer to, so the parent is checked
    // separately.
    for (QWidget *inPanel :
         {static_cast<QWidget *>(dialog.BitBtnAceptar), static_cast<QWidget *>(dialog.BitBtn2),
          static_cast<QWidget *>(dialog.ZSDBQbe1), static_cast<QWidget *>(dialog.BitBtn3)})
        EXPECT_EQ(inPanel->parentWidget(), dialog.Panel2) << inPanel->objectName().toStdString();

    EXPECT_EQ(dialog.size(), QSize(721, 409));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(dialog.objectName(), "Captura");
    EXPECT_TRUE(dialog.BitBtnAceptar->isDefault());
    EXPECT_EQ(dialog.BitBtnAceptar->ModalResult, mrOk);
    EXPECT_EQ(dialog.BitBtn2->ModalResult, mrCancel);
    // With mrNone this button, unlike the two above, has no result that would close the dialog.
    EXPECT_EQ(dialog.BitBtn3->ModalResult, mrNone);
    EXPECT_EQ(dialog.ZSDBQbe1->toolTip(), "Query By Example");
    EXPECT_FALSE(dialog.ZSDBQbe1->PermiteFiltro);
    EXPECT_TRUE(dialog.ZSDBQbe1->Refrescar);
    EXPECT_TRUE(dialog.ZSDBQbe1->SQLUpperCase);
    EXPECT_TRUE(dialog.SpeedButton1->isFlat());
    EXPECT_EQ(dialog.CmbCampos->maxVisibleItems(), 15);
    EXPECT_EQ(dialog.CdsTmp->ProviderName, "DtsPTemporal");
    EXPECT_EQ(dialog.CdsTmp->Company, 0);
    EXPECT_FALSE(dialog.CdsTmp->SAuditFields);
    EXPECT_EQ(dialog.Datos1->DataSet(), dialog.CdsTmp);
    EXPECT_EQ(dialog.DBGrid1->DataSource(), dialog.Datos1);
    EXPECT_EQ(dialog.ZNavegador1->DataSource(), dialog.Datos1);
    EXPECT_TRUE(dialog.DBGrid1->ReadOnly());
    EXPECT_EQ(dialog.DBGrid1->ColorFilaA(), QColor(Qt::white));
    EXPECT_EQ(dialog.DBGrid1->ColorFilaB(), QGuiApplication::palette().color(QPalette::ToolTipBase));
    EXPECT_EQ(dialog.DBGrid1->ColorFoco(), QGuiApplication::palette().color(QPalette::Highlight));
}

} // namespace
