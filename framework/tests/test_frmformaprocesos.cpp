// The base process form taking its session from a real zappserver.

#include "demoserver.h"
#include "framework/frmformaprocesos.h"
#include "framework/sclientdataset.h"
#include "platform/data/field.h"
#include "platform/ui/application.h"
#include "platform/ui/testing/guitestmain.h"
#include "server/appsession.h"

namespace {

// A derived form as a process form writes it: its handler calls the base first, then reads Tag.
class TFrmPrueba : public TFrmFormaProcesos
{
public:
    void cmbEmpresaChange(QObject *sender) override
    {
        // The base runs first, so each entry is the Tag a derived handler would read; when the
        // base raises, nothing is appended.
        TFrmFormaProcesos::cmbEmpresaChange(sender);
        TagsSeen.append(Application().Tag);
    }

    QList<int> TagsSeen;
};

// Prototypes the server's text statements see: only the current company's.
int PrototypesSeen(SDCOMConnection &connection)
{
    // The statement names no company, so the count tells which one the server holds as current: 2
    // for company 1, which owns both demo prototypes, and 0 for company 2. A new dataset for each
    // call reads the count afresh.
    SClientDataSet count;
    count.RemoteServer = &connection;
    count.ProviderName = QStringLiteral("DtsPTemporal");
    count.CommandText = QStringLiteral("SELECT COUNT(*) AS N FROM NM_TPROT");
    count.Open();
    return count.FieldByName(QStringLiteral("N")).AsInteger();
}

class FormaProcesos : public DemoServer
{
protected:
    void SetUp() override
    {
        // The base SetUp starts the server, so it has to run before Address() is asked for the
        // port. The form takes its server and credentials from these globals, which must therefore
        // be set before FormCreate. Tag is reset here because the base TearDown clears the session
        // globals but not the application's Tag.
        DemoServer::SetUp();
        gStParSrv = Address();
        gStParUsu = DemoUser;
        gStParPas = DemoPassword;
        gStServerGUID = DcomClassId;
        Application().Tag = 0;
    }

    TFrmPrueba m_form;
};

TEST_F(FormaProcesos, FormCreateFillsTheSessionFromTheServersAnswer)
{
    m_form.FormCreate(&m_form);
    EXPECT_TRUE(m_form.DCOMCnction->Connected());
    EXPECT_EQ(gStCodiUsua, DemoUser);
    EXPECT_EQ(gStPassUsua, DemoPassword);
    EXPECT_EQ(gStTipoUsuario, QStringLiteral("A"));
    EXPECT_EQ(gStDirIP, QStringLiteral("127.0.0.1"));
    EXPECT_GT(gInSessionID, 0);
    EXPECT_EQ(gStCodiEmpr, QStringLiteral("1"));
    EXPECT_EQ(Application().Tag, 1);
    EXPECT_EQ(m_form.cmbEmpresa->Codes(), (QStringList{"1", "2"}));
    EXPECT_EQ(m_form.cmbEmpresa->ItemIndex(), 0);
    ASSERT_EQ(m_form.CdsGnEmpre->RecordCount(), 1);
    EXPECT_EQ(m_form.CdsGnEmpre->FieldByName(QStringLiteral("NIT_EMPR")).AsString().toStdString(),
              "20512345678");
    EXPECT_TRUE(m_form.TagsSeen.isEmpty()); // the start-up is no change of company

    // A late-bound call after the start-up shows that the session is usable, not just connected.
    QList<Variant> none;
    EXPECT_NO_THROW(m_form.DCOMCnction->AppServerCall(QStringLiteral("Buscarfechaservidor"), none));
}

TEST_F(FormaProcesos, TheHostsCompanyIsChosenWhenTheUserHasIt)
{
    struct TCase
    {
        const char *HostCompany;
        int Tag;
    };
    // The user has companies 1 and 2. "2" is taken as given and " 1 " matches in spite of its
    // spaces; "7" is not one of the user's and "" names none, so both end at company 1.
    for (const TCase &c : {TCase{"2", 2}, TCase{" 1 ", 1}, TCase{"7", 1}, TCase{"", 1}}) {
        gStParEmp = QString::fromLatin1(c.HostCompany);
        // The host's company is applied in FormCreate, so each case needs a new form with its own
        // connection.
        TFrmPrueba form;
        form.FormCreate(&form);
        EXPECT_EQ(Application().Tag, c.Tag) << c.HostCompany;
        EXPECT_EQ(gStCodiEmpr, QString::number(c.Tag)) << c.HostCompany;
        // Asks the server too, since Tag and gStCodiEmpr show only the client's side of the
        // choice.
        EXPECT_EQ(PrototypesSeen(*form.DCOMCnction), c.Tag == 1 ? 2 : 0) << c.HostCompany;
    }
}

TEST_F(FormaProcesos, ChoosingACompanyMakesItCurrentOnTheServerAndInTagBeforeTheDerivedHandler)
{
    m_form.FormCreate(&m_form);
    EXPECT_EQ(PrototypesSeen(*m_form.DCOMCnction), 2);
    struct TStep
    {
        int Index, Tag, Prototypes;
    };
    // Index 1 is company 2, without prototypes; the step back to index 0 shows that company 1 and
    // its two prototypes return.
    for (const TStep &step : {TStep{1, 2, 0}, TStep{0, 1, 2}}) {
        m_form.cmbEmpresa->SetItemIndex(step.Index);
        // The signal is emitted by hand after the index is set, because the handler works from the
        // selected entry.
        emit m_form.cmbEmpresa->activated(step.Index);
        EXPECT_EQ(m_form.TagsSeen.value(m_form.TagsSeen.size() - 1), step.Tag);
        EXPECT_EQ(gStCodiEmpr, QString::number(step.Tag));
        EXPECT_EQ(PrototypesSeen(*m_form.DCOMCnction), step.Prototypes);
        ASSERT_EQ(m_form.CdsGnEmpre->RecordCount(), 1);
        EXPECT_EQ(m_form.CdsGnEmpre->FieldByName(QStringLiteral("NOM_EMPR")).AsString(),
                  m_form.cmbEmpresa->Texts().value(step.Index));
    }
    // One entry for each step: setting the index does not run the handler a second time.
    EXPECT_EQ(m_form.TagsSeen.size(), 2);
}

TEST_F(FormaProcesos, ACompanyTheServerRefusesLeavesThePreviousOneCurrentAndSelected)
{
    m_form.FormCreate(&m_form);
    // The right to company 2 is deleted after the form has filled its list, so the combo box still
    // offers the company while the server refuses it.
    TServerDatabase database(m_server.Database());
    database.OpenConnection()->ExecSQL(
        QStringLiteral("DELETE FROM GN_USEMP WHERE COD_USUA = 'ANA' AND COD_EMPR = 2"));
    m_form.cmbEmpresa->SetItemIndex(1);
    QStringList shown;
    // Collects the text instead of showing a box, which would wait for a user. The handler holds a
    // reference to the local list, so it is removed right after the signal.
    Application().SetMessageBoxHandler([&](const TMessageBoxRequest &box) {
        shown.append(box.Text);
        return IDOK;
    });
    emit m_form.cmbEmpresa->activated(1);
    Application().SetMessageBoxHandler({});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("no tiene acceso a la empresa 2")))
        << shown[0].toStdString();
    EXPECT_TRUE(m_form.TagsSeen.isEmpty()); // the derived handler stopped with the base
    EXPECT_EQ(Application().Tag, 1);
    EXPECT_EQ(gStCodiEmpr, QStringLiteral("1"));
    // The test had moved the selection to 1, so 0 here means that the form put it back.
    EXPECT_EQ(m_form.cmbEmpresa->ItemIndex(), 0);
    EXPECT_EQ(PrototypesSeen(*m_form.DCOMCnction), 2);
}

TEST_F(FormaProcesos, ARefusedLoginRaisesAndLeavesTheSessionEmpty)
{
    // Replaces the valid password from SetUp, leaving the rest of the login correct.
    gStParPas = QStringLiteral("equivocada");
    try {
        m_form.FormCreate(&m_form);
        FAIL() << "the login was accepted";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message.toStdString(), "Usuario o contraseña inválidos");
    }
    EXPECT_FALSE(m_form.DCOMCnction->Connected());
    EXPECT_TRUE(gStCodiUsua.isEmpty());
    EXPECT_EQ(gInSessionID, 0);
    // Still the 0 from SetUp: no company was made current.
    EXPECT_EQ(Application().Tag, 0);
}

TEST_F(FormaProcesos, AnUnreachableServerRaises)
{
    // The port is read while the server runs; after Stop the address is well formed but nobody
    // answers there.
    const quint16 port = m_server.Port();
    m_server.Stop();
    gStParSrv = QStringLiteral("127.0.0.1:%1").arg(port);
    EXPECT_THROW(m_form.FormCreate(&m_form), Exception);
}

} // namespace
