/*
 * Takes the commands through a whole working cycle on a PostgreSQL test cluster: creating the
 * schema, loading demo data, importing hours and companies, and exporting payroll that is then
 * imported again. The program finds the database through a settings file, while the checks use a
 * connection built from the same parameters. It is one long test whose steps share the tables, so
 * a step moved or removed changes what the later ones find. Queries for employee 900 keep the
 * imported hours apart from the demo rows.
 */
#include "platform/db/testing/pgcluster.h"
#include "zadmin/testing/hoursfindings.h"
#include "zadmin/testing/zadminrun.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Registered during static initialisation, so gtest knows the environment before it runs any test.
// gtest owns the object and deletes it, so nothing here may do so. The variable only gives the
// call a place outside a function.
const auto *const PgEnvironment = ::testing::AddGlobalTestEnvironment(new PgTestEnvironment);

// zadmin on PostgreSQL through a settings file, as zappserver reads it.
class ZadminOnPostgres : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to stay the first statement, because the next one dereferences the cluster.
        ZM_REQUIRE_PG();
        const PgConnectionParams &pg = PgTestEnvironment::Cluster()->Params();
        // The last three values go in with a single arg call, which replaces its markers in one
        // pass. A password or user name that contains something like %5 is therefore not taken for
        // a marker.
        settings = write(QStringLiteral("zappserver.ini"),
                         QStringLiteral("[BaseDatos]\ndriver=PG\nserver=%1\nport=%2\ndatabase=%3\nuser=%4\n"
                                        "password=%5\n")
                             .arg(pg.Host)
                             .arg(pg.Port)
                             .arg(pg.Database, pg.UserName, pg.Password)
                             .toUtf8());
        // Filled from the same parameters as the settings file, so the checks look at the database
        // the program writes to.
        connection = std::make_unique<TDbConnection>();
        connection->SetDriverName(QStringLiteral("PG"));
        connection->Server = pg.Host;
        connection->Port = pg.Port;
        connection->Database = pg.Database;
        connection->UserName = pg.UserName;
        connection->Password = pg.Password;
    }

    // There is no explicit close: the local QFile is destroyed on return, which flushes and closes
    // it, so the content is complete when the caller gets the path.
    QString write(const QString &name, const QByteArray &content) const
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    TZadminRun zadmin(const QStringList &arguments) const
    {
        return RunZadminProgram(QStringList{QStringLiteral("--settings"), settings} + arguments);
    }

    // Holds the settings file as well as the CSV files, so it has to live as long as the fixture
    // for every run to find them.
    QTemporaryDir dir;
    QString settings;
    std::unique_ptr<TDbConnection> connection;
};

TEST_F(ZadminOnPostgres, InitDemoImportAndExport)
{
    // The second init meets a schema that already exists and must succeed as well.
    for (int run = 0; run < 2; ++run) {
        const TZadminRun init = zadmin({QStringLiteral("init")});
        ASSERT_EQ(init.ExitCode, 0) << init;
    }
    // The two counts are equal only if no version was recorded twice by the repeated init.
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM ZM_SCHEMA_VERSION")),
              ScalarOf(*connection, QStringLiteral("SELECT COUNT(DISTINCT VERSION) FROM ZM_SCHEMA_VERSION")));

    // Every kind of fault, the missing and the infinite quantity included.
    const TZadminRun demo = zadmin(
        {QStringLiteral("demo"), QStringLiteral("--employees"), QStringLiteral("5"), QStringLiteral("--from"),
         QStringLiteral("2024-01-28"), QStringLiteral("--days"), QStringLiteral("7"),
         QStringLiteral("--errors"), QStringLiteral("6"), QStringLiteral("--warnings"), QStringLiteral("2")});
    ASSERT_EQ(demo.ExitCode, 0) << demo;
    // Two rows for each of 5 employees on each of 7 days make 70, and the 6 errors and 2 warnings
    // are rows added to those: 78 in all.
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM NM_ACUMU")), 2 * 5 * 7 + 6 + 2);
    // The planner's statistics know the rows the demo loaded, and the table was vacuumed.
    EXPECT_EQ(
        ScalarOf(*connection,
                 QStringLiteral(
                     "SELECT CAST(reltuples AS BIGINT) FROM pg_class WHERE oid = 'nm_acumu'::regclass")),
        2 * 5 * 7 + 6 + 2);
    // last_vacuum is set by a VACUUM that was asked for, while the automatic one has a column of
    // its own, so a background run cannot satisfy this check. The table name is in lower case
    // because PostgreSQL folds unquoted names that way.
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM pg_stat_user_tables WHERE relname = "
                                                   "'nm_acumu' AND last_vacuum IS NOT NULL")),
              1);
    // Seven days from 28 January end on 3 February, so the range covers the whole demo. The
    // findings must match the numbers the demo was asked for: a clean row judged faulty would
    // break the count as much as a fault that was missed.
    const TFindings findings = Judge(*connection, QDate(2024, 1, 28), QDate(2024, 2, 3));
    EXPECT_EQ(findings.Errors, 6);
    EXPECT_EQ(findings.Warnings, 2);
    EXPECT_LE(findings.MostCleanHoursPerDay, 12.0);

    const QString bad = write(QStringLiteral("bad.csv"),
                              "COD_EMPR,COD_EMPL,NRO_CONT,COD_CONC,FEC_ACUM,CAN_ACUM,FEC_INIC,FEC_FINA\n"
                              "1,900,C9,100,2024-03-01,8,2024-03-01,2024-03-31\n"
                              "1,900,C9,100,2024-03-01,8,2024-03-01,2024-03-31\n");
    const TZadminRun refused = zadmin({QStringLiteral("import-hours"), bad});
    EXPECT_EQ(refused.ExitCode, 1) << refused;
    EXPECT_TRUE(refused.Err.contains(QStringLiteral("línea 3: "))) << refused;
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM NM_ACUMU WHERE COD_EMPL = 900")), 0);

    // The quotes keep the comma of contract C,9 from splitting the field. The second row has no
    // quantity and must load all the same, which is why 2 rows are expected below.
    const QString good = write(QStringLiteral("good.csv"),
                               "COD_EMPR,COD_EMPL,NRO_CONT,COD_CONC,FEC_ACUM,CAN_ACUM,FEC_INIC,FEC_FINA\n"
                               "1,900,\"C,9\",100,2024-03-01,8.5,2024-03-01,2024-03-31\n"
                               "1,900,\"C,9\",110,2024-03-01,,2024-03-01,2024-03-31\n");
    const TZadminRun imported = zadmin({QStringLiteral("import-hours"), good});
    ASSERT_EQ(imported.ExitCode, 0) << imported;
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM NM_ACUMU WHERE COD_EMPL = 900 AND "
                                                   "FEC_ACUM = DATE '2024-03-01'")),
              2);

    // The rows the table holds are found although PostgreSQL pads the CHAR contract; --replace updates them.
    const TZadminRun twice = zadmin({QStringLiteral("import-hours"), good});
    // Both rows of the file, concepts 100 and 110, are now in the table, hence two errors.
    EXPECT_EQ(twice.ExitCode, 1) << twice;
    EXPECT_TRUE(twice.Err.contains(QStringLiteral("2 errores, no se cargó nada")) &&
                twice.Err.contains(
                    QStringLiteral("la fila ya está en NM_ACUMU (COD_EMPR 1, COD_EMPL 900, NRO_CONT C,9")))
        << twice;
    // The same contract in the other notation: with semicolons between fields, C,9 needs no
    // quotes, 9,25 is read as 9.25, and the dates put the day first.
    const QString replacing =
        write(QStringLiteral("replace.csv"),
              "COD_EMPR;COD_EMPL;NRO_CONT;COD_CONC;FEC_ACUM;CAN_ACUM;FEC_INIC;FEC_FINA\r\n"
              "1;900;C,9;100;01/03/2024;9,25;01/03/2024;31/03/2024\r\n");
    const TZadminRun replaced =
        zadmin({QStringLiteral("import-hours"), replacing, QStringLiteral("--replace")});
    ASSERT_EQ(replaced.ExitCode, 0) << replaced;
    EXPECT_TRUE(replaced.Out.contains(QStringLiteral("(1 reemplazadas)"))) << replaced;
    // Exactly one row may hold the new quantity: that of concept 100, which was loaded as 8.5.
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM NM_ACUMU WHERE COD_EMPL = 900 AND "
                                                   "CAN_ACUM = 9.25")),
              1);
    const QString companies =
        write(QStringLiteral("empresas.csv"), "COD_EMPR;NOM_EMPR\r\n1;Renombrada\r\n3;Tres\r\n");
    const TZadminRun master =
        zadmin({QStringLiteral("import-companies"), companies, QStringLiteral("--replace")});
    ASSERT_EQ(master.ExitCode, 0) << master;
    EXPECT_EQ(
        ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE WHERE NOM_EMPR IN ('Renombrada', "
                                             "'Tres')")),
        2);

    // A payroll row comes back with its CHAR contract unpadded, ready to import elsewhere.
    connection->ExecSQL(
        QStringLiteral("INSERT INTO NM_NOVHO (COD_EMPR, COD_EMPL, NRO_CONT, COD_CONC, FEC_INIC, "
                       "FEC_FINA, CAN_ACUM, COD_PROT, FEC_DESD, FEC_HAST, GUI_PROC, RMT_IPRO, "
                       "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, 7, 'C7', 100, '2024-03-01', "
                       "'2024-03-31', 176.5, 10, '2024-03-01', '2024-03-31', '{G}', 1, 'T', "
                       "CURRENT_TIMESTAMP, 'A')"));
    const QString file = dir.filePath(QStringLiteral("payroll.csv"));
    // The period asked for is that of the row inserted above, from 1 to 31 March.
    const TZadminRun exported =
        zadmin({QStringLiteral("export-payroll"), QStringLiteral("--company"), QStringLiteral("1"),
                QStringLiteral("--from"), QStringLiteral("2024-03-01"), QStringLiteral("--to"),
                QStringLiteral("2024-03-31"), file});
    ASSERT_EQ(exported.ExitCode, 0) << exported;
    QFile csv(file);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Compared byte for byte, so column order, line ends and number format all count. FEC_ACUM is
    // expected to be the end of the period, 2024-03-31. The employee's names are expected to be
    // empty, and this must not keep the row out of the export.
    EXPECT_EQ(csv.readAll(),
              QByteArray(
                  "COD_EMPR,COD_EMPL,NRO_CONT,COD_CONC,FEC_ACUM,CAN_ACUM,FEC_INIC,FEC_FINA,APE_EMPL,NOM_EMPL,"
                  "NOM_CONC,COD_PROT,NOM_PROT\r\n"
                  "1,7,C7,100,2024-03-31,176.5,2024-03-01,2024-03-31,,,Horas ordinarias,10,"
                  "Horas ordinarias\r\n"));
    // The exported file has five more columns after FEC_FINA than the hours files above, and the
    // import must accept it unchanged.
    const TZadminRun again = zadmin({QStringLiteral("import-hours"), file});
    ASSERT_EQ(again.ExitCode, 0) << again;
    // The join finds its one row only if contract, quantity and date all came through the export
    // and import intact, with the last day of the period as the date of the hours.
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM NM_ACUMU a JOIN NM_NOVHO n ON "
                                                   "n.COD_EMPL = a.COD_EMPL AND n.NRO_CONT = a.NRO_CONT AND "
                                                   "n.CAN_ACUM = a.CAN_ACUM AND a.FEC_ACUM = n.FEC_FINA")),
              1);
}

} // namespace
