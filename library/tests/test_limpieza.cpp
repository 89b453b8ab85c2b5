// The library's cleanup of a run's log and registry rows, sent through EjecutarSQL to a real zappserver.

#include "library/ugnlibre.h"
#include "platform/db/dbquery.h"
#include "platform/rpc/rpcappserver.h"
#include "server/appsession.h"
#include "server/testing/serverprocess.h"

#include <gtest/gtest.h>

namespace {

// AddUser and Authenticate both take this constant, so the login in SetUp works only while the two
// keep using the same value.
const QString Password = QStringLiteral("clave-limpieza-1");

// Each test gets its own server, an authenticated RPC client and a second connection straight to
// the server's database. Rows are inserted and counted over m_db, so setup and checks don't pass
// through the server, while the cleanup under test goes through m_appServer. The session number
// links both sides: it comes from the login and is written into the rows.
class Limpieza : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The user has to be registered under this name and password before Authenticate can log
        // in with them below.
        m_server.AddUser(QStringLiteral("ANA"), Password, QStringLiteral("A"), {1, 2});
        m_server.Start();
        m_client.Connect(m_server.Host(), m_server.Port(), DcomClassId);
        // Element 5 of the login result serves as the session number, which the tests use both as
        // a row key and as a cleanup argument.
        m_session = m_client.Authenticate(QStringLiteral("ANA"), Password)[5].AsInteger();
        m_db = m_database.OpenConnection();
    }

    // Log and registry rows of one company, session, user and program; a second process date and
    // thread for the log detail.
    void AddRows(int company, int session, const QString &user)
    {
        // Two detail rows come from one call: thread 0 dated 2024-01-01 and thread 7 dated
        // 2024-01-02. A full log cleanup must therefore remove both, whatever their date and
        // thread.
        for (int thread : {0, 7})
            m_db->ExecSQL(
                QStringLiteral("INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, "
                               "COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) VALUES ('T', "
                               "'2024-01-01', 'A', %1, %2, '%3', 'ZNMPCAHT', '2024-01-0%4', %5, 'x')")
                    .arg(company)
                    .arg(session)
                    .arg(user)
                    .arg(thread ? 2 : 1)
                    .arg(thread));
        // The header gets a single row, so one AddRows call leaves 2 detail rows, 1 header row and
        // 1 registry row, the counts the tests start from.
        m_db->ExecSQL(QStringLiteral("INSERT INTO GN_LOGPR VALUES (%1, %2, '%3', 'ZNMPCAHT')")
                          .arg(company)
                          .arg(session)
                          .arg(user));
        // Chained arg calls fill the lowest-numbered marker first, so company goes to %1 and
        // session to %2 although %2 stands first in the text. The program is stored in mixed case
        // here but in capitals in the log tables, which lets the tests tell the two comparisons
        // apart.
        m_db->ExecSQL(
            QStringLiteral("INSERT INTO GN_RGPRO (RMT_IPRO, COD_EMPR, COD_USUA, COD_PROG, RES_RGPR) VALUES "
                           "(%2, %1, '%3', 'ZNmPcaht', 'A')")
                .arg(company)
                .arg(session)
                .arg(user));
    }

    // Counts by session alone, across companies and users. The registry keeps the session in
    // RMT_IPRO and the log tables in RMT_LOGP, hence the choice of column.
    int Count(const QString &table, int session)
    {
        TDbQuery query;
        query.SetConnection(m_db.get());
        const QString column = table == u"GN_RGPRO" ? QStringLiteral("RMT_IPRO") : QStringLiteral("RMT_LOGP");
        query.SetSQL(
            {QStringLiteral("SELECT COUNT(*) AS N FROM %1 WHERE %2 = %3").arg(table, column).arg(session)});
        query.Open();
        return query.FieldByName(QStringLiteral("N")).AsInteger();
    }

    // Lets a test that loops over cases start each pass from known row counts, since the fixture
    // is built once per test and not once per case.
    void EmptyTables()
    {
        for (const char *table : {"GN_DLOGE", "GN_LOGPR", "GN_RGPRO"})
            m_db->ExecSQL(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    }

    // Members are built in this order and destroyed in reverse: m_database needs m_server,
    // m_appServer needs m_client, and m_db must go before the m_database that opened it.
    TServerProcess m_server;
    TServerDatabase m_database{m_server.Database()};
    std::unique_ptr<TDbConnection> m_db;
    TRpcClient m_client;
    TRpcAppServer m_appServer{m_client};
    int m_session = 0;
    TDtmGnLibre m_libre;
};

TEST_F(Limpieza, LogCleanupDeletesTheSessionsRowsOnlyWhateverTheCaseOfTheCodes)
{
    AddRows(1, m_session, QStringLiteral("ANA"));
    AddRows(2, m_session, QStringLiteral("ANA")); // another company of the same user
    // The user arrives in small letters with a trailing blank and the program in small letters,
    // yet both must match the stored capitals.
    m_libre.LimpiarLogErrores(m_appServer, 1, m_session, QStringLiteral("ana "), QStringLiteral("znmpcaht"));
    TDbQuery left;
    left.SetConnection(m_db.get());
    left.SetSQL({QStringLiteral("SELECT COD_EMPR FROM GN_DLOGE UNION ALL SELECT COD_EMPR FROM GN_LOGPR")});
    left.Open();
    // Two companies with 2 detail rows and 1 header row give 6; removing company 1 takes 3 away.
    EXPECT_EQ(left.RecordCount(), 3);
    for (left.First(); !left.Eof(); left.Next())
        EXPECT_EQ(left.FieldByName(QStringLiteral("COD_EMPR")).AsInteger(), 2);
    // The log cleanup leaves the registry alone, so both companies still have their row.
    EXPECT_EQ(Count(QStringLiteral("GN_RGPRO"), m_session), 2);

    m_libre.LimpiarRegistroProc(m_appServer, 1, m_session, QStringLiteral("ANA"), QStringLiteral("ZNmPcaht"));
    EXPECT_EQ(Count(QStringLiteral("GN_RGPRO"), m_session), 1);
}

TEST_F(Limpieza, ARefusedStatementRaisesThePrefixAndTheServersText)
{
    AddRows(1, m_session, QStringLiteral("ANA"));
    // Flipping one bit guarantees a number different from the own session, whatever that number
    // is.
    const int foreignSession = m_session ^ 0x10;
    struct Case
    {
        std::function<void()> Call;
        QString Prefix;
    };
    // The first case asks for a session that is not the caller's, the second for company 3, which
    // is not in the list given to ANA in SetUp. The prefix names the cleanup step that was
    // refused.
    const Case cases[] = {
        {[&] { m_libre.LimpiarLogErrores(m_appServer, 1, foreignSession, "ANA", "ZNmPcaht"); },
         QStringLiteral("Error al Borrar el Detalle del Log de Errores: EjecutarSQL: ")},
        {[&] { m_libre.LimpiarRegistroProc(m_appServer, 3, m_session, "ANA", "ZNmPcaht"); },
         QStringLiteral("Error al Borrar el Registro del Proceso: EjecutarSQL: ")},
    };
    for (const Case &c : cases) {
        try {
            c.Call();
            // Reached only when the call did not raise; the failure is not fatal, so the next case
            // still runs.
            ADD_FAILURE() << c.Prefix.toStdString();
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message.startsWith(c.Prefix)) << e.Message.toStdString();
        }
    }
    EXPECT_EQ(Count(QStringLiteral("GN_DLOGE"), m_session), 2); // nothing of the own session was touched
    EXPECT_EQ(Count(QStringLiteral("GN_LOGPR"), m_session), 1);
}

TEST_F(Limpieza, LogCodesAreTrimmedAndUpperCasedWhileTheRegistryGetsThemAsGiven)
{
    struct Case
    {
        const char *Stored; // COD_USUA of the rows
        QString User;
        QString Program;
        bool LogRemoved;
        bool RegistryRemoved;
    };
    // In the second case the registry row goes despite the different case of the codes. The third
    // stores a trailing blank: the log still matches, so its stored side is normalised too, while
    // the registry row stays.
    const Case cases[] = {
        {"ANA", QStringLiteral("ANA"), QStringLiteral("ZNmPcaht"), true, true},
        {"ANA", QStringLiteral("ana"), QStringLiteral("znmpcaht"), true, true},
        {"ana ", QStringLiteral("Ana"), QStringLiteral("ZNMPCAHT"), true, false},
        // Blanks and control characters leave the log's codes; the registry compares them as sent.
        {"ANA", QStringLiteral(" \tana\r\n"), QStringLiteral("  znmpcaht "), true, false},
    };
    for (const Case &c : cases) {
        const QString trace = c.User + u'|' + c.Program;
        EmptyTables();
        AddRows(1, m_session, QString::fromLatin1(c.Stored));
        m_libre.LimpiarLogErrores(m_appServer, 1, m_session, c.User, c.Program);
        EXPECT_EQ(Count(QStringLiteral("GN_DLOGE"), m_session), c.LogRemoved ? 0 : 2) << trace.toStdString();
        EXPECT_EQ(Count(QStringLiteral("GN_LOGPR"), m_session), c.LogRemoved ? 0 : 1) << trace.toStdString();
        m_libre.LimpiarRegistroProc(m_appServer, 1, m_session, c.User, c.Program);
        EXPECT_EQ(Count(QStringLiteral("GN_RGPRO"), m_session), c.RegistryRemoved ? 0 : 1)
            << trace.toStdString();
    }
}

TEST_F(Limpieza, ControlCharactersAroundTheCodesLeaveTheLogCodes)
{
    AddRows(1, m_session, QStringLiteral("ANA"));
    // Octal escapes end after three digits, so \001 is followed by a plain "ana"; a hexadecimal
    // escape would swallow the "a" as another digit.
    m_libre.LimpiarLogErrores(m_appServer, 1, m_session, QStringLiteral("\001ana\037"),
                              QStringLiteral("\033znmpcaht\002"));
    EXPECT_EQ(Count(QStringLiteral("GN_DLOGE"), m_session), 0);
    EXPECT_EQ(Count(QStringLiteral("GN_LOGPR"), m_session), 0);
}

TEST_F(Limpieza, AnEmptySessionCleansWithoutErrorAndOtherSessionsKeepTheirRows)
{
    // AddRows writes straight to the database, so rows can carry a session number that never
    // logged in.
    const int otherSession = m_session + 1000;
    AddRows(1, otherSession, QStringLiteral("ANA"));
    m_libre.LimpiarLogErrores(m_appServer, 1, m_session, QStringLiteral("ANA"), QStringLiteral("ZNmPcaht"));
    m_libre.LimpiarRegistroProc(m_appServer, 1, m_session, QStringLiteral("ANA"), QStringLiteral("ZNmPcaht"));
    EXPECT_EQ(Count(QStringLiteral("GN_DLOGE"), otherSession), 2);
    EXPECT_EQ(Count(QStringLiteral("GN_LOGPR"), otherSession), 1);
    EXPECT_EQ(Count(QStringLiteral("GN_RGPRO"), otherSession), 1);
}

// A delete the database refuses: the cleanup raises at once and keeps what it had deleted before.
TEST_F(Limpieza, AFailingDeleteStopsTheCleanupAndKeepsWhatWasDeleted)
{
    struct Case
    {
        const char *Table; // the table whose delete fails
        bool Registry;     // LimpiarRegistroProc instead of LimpiarLogErrores
        QString Prefix;
        int DetailLeft;
        int HeaderLeft;
        int RegistryLeft;
    };
    // The log cleanup deletes detail before header. With the header protected the detail is
    // already gone (0 left) and is not restored; with the detail protected the header is never
    // reached.
    const Case cases[] = {
        {"GN_DLOGE", false, QStringLiteral("Error al Borrar el Detalle del Log de Errores: "), 2, 1, 1},
        {"GN_LOGPR", false, QStringLiteral("Error al Borrar el Log de Errores: "), 0, 1, 1},
        {"GN_RGPRO", true, QStringLiteral("Error al Borrar el Registro del Proceso: "), 2, 1, 1},
    };
    for (const Case &c : cases) {
        const QString table = QString::fromLatin1(c.Table);
        // Runs while no trigger exists; with PROTEGIDO still in place this delete would be refused
        // as well.
        EmptyTables();
        AddRows(1, m_session, QStringLiteral("ANA"));
        // The trigger aborts a row's deletion with a recognisable text, which must travel from the
        // database through the server into the exception message.
        m_db->ExecSQL(QStringLiteral("CREATE TRIGGER PROTEGIDO BEFORE DELETE ON %1 BEGIN SELECT "
                                     "RAISE(ABORT, 'borrado protegido'); END")
                          .arg(table));
        try {
            if (c.Registry)
                m_libre.LimpiarRegistroProc(m_appServer, 1, m_session, "ANA", "ZNmPcaht");
            else
                m_libre.LimpiarLogErrores(m_appServer, 1, m_session, "ANA", "ZNmPcaht");
            ADD_FAILURE() << c.Table;
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message.startsWith(c.Prefix + QStringLiteral("EjecutarSQL: ")))
                << e.Message.toStdString();
            EXPECT_TRUE(e.Message.contains(QStringLiteral("borrado protegido"))) << e.Message.toStdString();
        }
        // Dropped before the next pass so that EmptyTables works again and the trigger name is
        // free.
        m_db->ExecSQL(QStringLiteral("DROP TRIGGER PROTEGIDO"));
        EXPECT_EQ(Count(QStringLiteral("GN_DLOGE"), m_session), c.DetailLeft) << c.Table;
        EXPECT_EQ(Count(QStringLiteral("GN_LOGPR"), m_session), c.HeaderLeft) << c.Table;
        EXPECT_EQ(Count(QStringLiteral("GN_RGPRO"), m_session), c.RegistryLeft) << c.Table;
    }
}

} // namespace
