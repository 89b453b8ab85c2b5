// The query-by-example button composing and opening statements on the server's providers.

#include "demoserver.h"
#include "framework/sdcomconnection.h"
#include "framework/zsdbqbe.h"
#include "hoursquery.h"
#include "platform/data/field.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/testing/guitestmain.h"
#include "server/appsession.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

namespace {

// Ends in CR LF, so a condition can be appended directly. It has no WHERE of its own: used alone
// it goes with Tag 0, and with Tag 1 once a WHERE has been added.
const QString Prototypes = QStringLiteral("SELECT COD_PROT, NOM_PROT\r\n  FROM NM_TPROT\r\n");

// Supplies a connection, a closed dataset on the DtsPTemporal provider and a button not yet
// attached to anything. Each test calls SetDataset itself, with m_temporal or with a dataset of
// its own.
class Qbe : public DemoServer
{
protected:
    void SetUp() override
    {
        DemoServer::SetUp();
        Connect(m_connection);
        m_temporal.RemoteServer = &m_connection;
        m_temporal.ProviderName = QStringLiteral("DtsPTemporal");
    }

    // The connection is declared before the dataset that points to it, so it is destroyed after
    // it.
    SDCOMConnection m_connection;
    SClientDataSet m_temporal;
    TZSDBQbe m_qbe;
};

TEST_F(Qbe, AnImpossibleConditionGivesTheColumnsAndAnEmptyOneEveryRow)
{
    m_temporal.CommandText = Prototypes + QStringLiteral(" WHERE COD_EMPR = 1\r\n");
    m_qbe.SetDataset(&m_temporal);
    m_qbe.Tag = 1;
    // Inicializar(false) must leave the dataset closed; opening it is left to Zquery.
    m_qbe.Inicializar(false);
    EXPECT_FALSE(m_temporal.Active());
    // The condition 1=0 matches no row, yet the result still has its two columns, so the fields
    // become known without fetching any records.
    m_qbe.Zquery(QStringLiteral(" AND 1=0"));
    ASSERT_TRUE(m_temporal.Active());
    EXPECT_EQ(m_temporal.RecordCount(), 0);
    EXPECT_EQ(m_temporal.FieldCount(), 2);
    // The earlier condition must not linger: the empty one is added to the base statement, not to
    // the text left by the previous call, and both rows come back.
    m_qbe.Zquery(QString());
    EXPECT_EQ(m_temporal.RecordCount(), 2);
}

// Tag 1 says that the base already has a WHERE, so the first condition is added with AND; with Tag
// 0 it is added with WHERE. Further conditions follow with AND in both cases.
TEST_F(Qbe, ConditionsAreJoinedAfterTheBaseAccordingToTheTag)
{
    struct TCase
    {
        int Tag;
        QString Base;
        bool UpperCase;
        QList<TQbeCondicion> Conditions;
        QString Added;
        int Rows;
    };
    // With SQLUpperCase a text column is compared by UPPER and LIKE, so "horas" finds 2 rows, and
    // adding COD_PROT 10 leaves 1. The numeric column keeps its plain equality. A lower-case where
    // in the base makes no difference, and an empty list adds nothing.
    const TCase cases[] = {
        {1,
         Prototypes + QStringLiteral(" WHERE COD_EMPR = 1\r\n"),
         false,
         {{"COD_PROT", "11"}},
         QStringLiteral(" AND COD_PROT = :P_QBE_1"),
         1},
        {0, Prototypes, false, {{"COD_PROT", "10"}}, QStringLiteral(" WHERE COD_PROT = :P_QBE_1"), 1},
        {0,
         Prototypes,
         true,
         {{"NOM_PROT", "horas"}, {"COD_PROT", "10"}},
         QStringLiteral(" WHERE UPPER(NOM_PROT) LIKE :P_QBE_1 AND COD_PROT = :P_QBE_2"),
         1},
        {1,
         Prototypes + QStringLiteral(" where COD_EMPR = 1\r\n"),
         true,
         {{"NOM_PROT", "horas"}},
         QStringLiteral(" AND UPPER(NOM_PROT) LIKE :P_QBE_1"),
         2},
        {1, Prototypes + QStringLiteral(" WHERE COD_EMPR = 1\r\n"), false, {}, QString(), 2},
    };
    for (const TCase &c : cases) {
        SClientDataSet dataSet;
        dataSet.RemoteServer = &m_connection;
        dataSet.ProviderName = QStringLiteral("DtsPTemporal");
        dataSet.CommandText = c.Base;
        TZSDBQbe qbe;
        qbe.SetDataset(&dataSet);
        qbe.Tag = c.Tag;
        qbe.SQLUpperCase = c.UpperCase;
        // Opens the dataset without rows first, because Consultar needs its fields to check the
        // names and to choose the comparison by type.
        qbe.Zquery(c.Tag == 1 ? QStringLiteral(" AND 1=0") : QStringLiteral(" WHERE 1=0"));
        qbe.Consultar(c.Conditions);
        // The text is the base plus the new conditions, with the 1=0 gone. It names parameters
        // numbered from 1 in the order of the conditions; the values themselves do not appear in
        // it.
        EXPECT_EQ(dataSet.CommandText, c.Base + c.Added);
        EXPECT_EQ(dataSet.RecordCount(), c.Rows) << c.Added.toStdString();
    }
}

TEST_F(Qbe, OnlyTheDatasetsFieldsMayBeNamedInAConditionAndValuesMustFitTheirType)
{
    m_temporal.CommandText = Prototypes;
    m_qbe.SetDataset(&m_temporal);
    m_qbe.Zquery(QStringLiteral(" WHERE 1=0"));
    // A condition's field name becomes part of the statement's text, so it has to match a field of
    // the dataset exactly; this one matches none.
    EXPECT_THROW(m_qbe.Consultar({{"COD_PROT = 1 OR 1", "1"}}), Exception);
    // The name is valid here, but the value cannot be converted to the number that COD_PROT holds.
    EXPECT_THROW(m_qbe.Consultar({{"COD_PROT", "1 OR 1=1"}}), Exception);
}

TEST_F(Qbe, AConditionNamesTheFieldsOriginWhereJoinedTablesShareTheColumn)
{
    // Both tables of the hours statement have COD_EMPL: the bare name would be ambiguous.
    SClientDataSet hours;
    SetUpHoursDataSet(hours, m_connection);
    // The condition uses the Origin, a.COD_EMPL, while the records are still read under the plain
    // name COD_EMPL.
    hours.AddField(QStringLiteral("COD_EMPL"), ftFloat, 0, true).Origin = QStringLiteral("a.COD_EMPL");
    hours.AddField(QStringLiteral("NRO_CONT"), ftFixedChar, 12, true);
    const TDateTime from =
        rtl::EncodeDate(uint16_t(DemoFrom.year()), uint16_t(DemoFrom.month()), uint16_t(DemoFrom.day()));
    m_qbe.SetDataset(&hours);
    m_qbe.Tag = 1;
    // The range is given by its first and last day, hence the minus 1: seven days starting on the
    // 1st end on the 7th.
    m_qbe.OnSetupParametros = [&] { SetHoursParameters(hours, 10, 11, from, from + DemoDays - 1); };
    m_qbe.Zquery(QString());
    // With a single row the filter could not reduce the count, and the comparison with the full
    // count below would mean nothing.
    ASSERT_GT(hours.RecordCount(), 1);
    const int all = hours.RecordCount();
    hours.First();
    // Taken from the data itself, so the filter is bound to have at least one matching row.
    const int employee = hours.FieldByName(QStringLiteral("COD_EMPL")).AsInteger();

    m_qbe.Consultar({{QStringLiteral("COD_EMPL"), QString::number(employee)}});
    EXPECT_TRUE(hours.CommandText.contains(QStringLiteral("a.COD_EMPL = :P_QBE_1")));
    ASSERT_GT(hours.RecordCount(), 0);
    EXPECT_LT(hours.RecordCount(), all);
    for (hours.First(); !hours.Eof(); hours.Next())
        EXPECT_EQ(hours.FieldByName(QStringLiteral("COD_EMPL")).AsInteger(), employee);
}

TEST_F(Qbe, ClickRaisesOnSetupParametrosBeforeOpeningAndComposesTheStatementAfresh)
{
    SClientDataSet hours;
    SetUpHoursDataSet(hours, m_connection);
    m_qbe.SetDataset(&hours);
    m_qbe.Tag = 1;
    const TDateTime from =
        rtl::EncodeDate(uint16_t(DemoFrom.year()), uint16_t(DemoFrom.month()), uint16_t(DemoFrom.day()));
    QStringList sqlAtSetup;
    // Copies the SQL lines as they stand when the handler runs. By then the dataset must be closed
    // and the lines back to the bare hours statement, without what an earlier click appended.
    m_qbe.OnSetupParametros = [&] {
        EXPECT_FALSE(hours.Active());
        sqlAtSetup = hours.SQL;
        SetHoursParameters(hours, 10, 11, from, from + DemoDays - 1);
    };
    int asked = 0;
    m_qbe.PedirCondiciones = [&](TZSDBQbe &) -> std::optional<QList<TQbeCondicion>> {
        ++asked;
        // An empty list means accepted without conditions and gives every row; it differs from
        // nullopt, which means cancelled.
        return QList<TQbeCondicion>{};
    };
    // The second click is the one that matters: if the statement were not rebuilt, its closing
    // lines would be there twice and the size would exceed the base by 4 instead of 2.
    for (int click = 0; click < 2; ++click) {
        m_qbe.Click();
        ASSERT_TRUE(hours.Active()) << click;
        EXPECT_EQ(hours.RecordCount(), 6);
        EXPECT_EQ(sqlAtSetup, HoursListStatement());
        EXPECT_EQ(hours.SQL.size(), HoursListStatement().size() + 2); // the grouping and ordering, once
    }
    EXPECT_EQ(asked, 1); // the first click knew no fields to ask about: every row

    // A cancelled dialog leaves the list as it was.
    m_qbe.PedirCondiciones = [](TZSDBQbe &) { return std::nullopt; };
    // Emptied so that it shows whether the handler ran: a cancelled click must stop before
    // OnSetupParametros and leave the open list untouched.
    sqlAtSetup.clear();
    m_qbe.Click();
    EXPECT_TRUE(sqlAtSetup.isEmpty());
    ASSERT_TRUE(hours.Active());
    EXPECT_EQ(hours.RecordCount(), 6);
}

// The hours list with the two fields a clerk filters by, opened on the demo's range.
class QbeHours : public Qbe
{
protected:
    void SetUp() override
    {
        // Connects m_connection, which the hours dataset is given on the next line.
        Qbe::SetUp();
        SetUpHoursDataSet(m_hours, m_connection);
        TField &employee = m_hours.AddField(QStringLiteral("COD_EMPL"), ftFloat, 0, true);
        employee.Origin = QStringLiteral("a.COD_EMPL");
        // The dialog shows this label in place of the column name.
        employee.DisplayLabel = QStringLiteral("Identificación");
        m_hours.AddField(QStringLiteral("NRO_CONT"), ftFixedChar, 12, true).DisplayLabel =
            QStringLiteral("Contrato");
        const TDateTime from =
            rtl::EncodeDate(uint16_t(DemoFrom.year()), uint16_t(DemoFrom.month()), uint16_t(DemoFrom.day()));
        m_qbe.SetDataset(&m_hours);
        m_qbe.Tag = 1;
        // Takes the date by value, because the handler runs after SetUp has returned and a
        // reference to the local would dangle.
        m_qbe.OnSetupParametros = [this, from] {
            SetHoursParameters(m_hours, 10, 11, from, from + DemoDays - 1);
        };
    }

    SClientDataSet m_hours;
};

TEST_F(QbeHours, TheConditionsDialogSpeaksSpanishAndWhatIsTypedFiltersTheList)
{
    QString title;
    QStringList labels, buttons;
    // Click does not return while the modal dialog is open, so the answer has to come from a timer
    // started beforehand. It looks every 20 ms until a modal dialog is there.
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Stopped at once, so that the dialog is read and answered a single time.
        answer.stop();
        title = dialog->windowTitle();
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            labels << label->text();
        for (const QPushButton *button : dialog->findChildren<QPushButton *>())
            buttons << button->text();
        // The first edit belongs to the first field, COD_EMPL. The blanks around the 2 must not
        // prevent its conversion to a number.
        dialog->findChildren<QLineEdit *>().value(0)->setText(QStringLiteral(" 2 "));
        // The picture is saved only when the environment variable names a folder; an ordinary run
        // writes nothing.
        const QString folder = qEnvironmentVariable("ZM_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            dialog->grab().save(QDir(folder).filePath(QStringLiteral("consulta-por-ejemplo.png")));
        dialog->accept();
    });
    m_qbe.Zquery(QString()); // the fields are known once the list has been opened
    answer.start();
    m_qbe.Click();

    EXPECT_EQ(title, u"Consulta por Ejemplo");
    EXPECT_EQ(labels, (QStringList{"Identificación", "Contrato"}));
    EXPECT_EQ(buttons, (QStringList{"&Aceptar", "&Cancelar"}));
    // Without this check an empty list would pass, since the loop below would compare nothing.
    ASSERT_GT(m_hours.RecordCount(), 0);
    for (m_hours.First(); !m_hours.Eof(); m_hours.Next())
        EXPECT_EQ(m_hours.FieldByName(QStringLiteral("COD_EMPL")).AsInteger(), 2);
}

// What a caller that sends the list's statement elsewhere must send with it: the values of the
// conditions the statement names now, and no others.
TEST_F(QbeHours, TheConditionsValuesAreThoseTheStatementNamesNow)
{
    m_qbe.Zquery(QString());
    // A high bound of -1 is that of an array without elements: no conditions, no values.
    EXPECT_EQ(rtl::VarArrayHighBound(m_qbe.ValoresCondiciones()), -1);

    m_qbe.Consultar({{QStringLiteral("COD_EMPL"), QStringLiteral("2")},
                     {QStringLiteral("NRO_CONT"), QStringLiteral("C")}});
    // Each element is a pair of parameter name and value. The typed "2" comes back as a double
    // because COD_EMPL is a float field, whereas the contract stays text.
    Variant values = m_qbe.ValoresCondiciones();
    ASSERT_EQ(rtl::VarArrayHighBound(values), 1);
    EXPECT_EQ(values[0][0].AsString(), u"P_QBE_1");
    EXPECT_EQ(rtl::VarType(values[0][1]), varDouble);
    EXPECT_EQ(values[0][1].AsDouble(), 2.0);
    EXPECT_EQ(values[1][0].AsString(), u"P_QBE_2");
    EXPECT_EQ(values[1][1].AsString(), u"C");

    // A later query with fewer conditions leaves P_QBE_2 among the parameters, but not in the statement.
    m_qbe.Consultar({{QStringLiteral("COD_EMPL"), QStringLiteral("3")}});
    values = m_qbe.ValoresCondiciones();
    // A high bound of 0 means one pair: the P_QBE_2 of the earlier query is not reported.
    ASSERT_EQ(rtl::VarArrayHighBound(values), 0);
    EXPECT_EQ(values[0][1].AsDouble(), 3.0);
    m_qbe.Zquery(QString());
    EXPECT_EQ(rtl::VarArrayHighBound(m_qbe.ValoresCondiciones()), -1);
}

} // namespace
