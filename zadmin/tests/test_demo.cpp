/*
 * Runs the demo command against databases in temporary directories and checks the rows and exit
 * codes it leaves. The parameterized tests vary employees, days and fault counts, then compare
 * table counts and what Judge finds with the numbers asked for. The other tests keep the dates
 * fixed and look at names, at reruns and at data that demo did not make. In each test init has to
 * succeed before demo runs, and the database is then opened directly to count rows.
 */
#include "zadmin/testing/hoursfindings.h"
#include "zadmin/testing/zadminrun.h"

#include <QTemporaryDir>

namespace {

// One run of demo and its outcome. The options come first, then what the database must hold
// afterwards.
struct TDemoCase
{
    // Active employees only; the inactive ones counted further down come on top of these.
    int employees;
    const char *from;
    int days;
    int errors; // -1: the option left out
    int warnings;
    // Equals errors when the option is given. With both options left out, the defaults are 3
    // errors and 5 warnings.
    int expectedErrors;
    int expectedWarnings;
    // Extra rows of BI_EMPLE whose state is not 'A'. In the cases below there are none with 3
    // errors, one with 6 and two with 13.
    int inactiveEmployees;
};

class ZadminDemo : public ::testing::TestWithParam<TDemoCase>
{
protected:
    QString db() const { return dir.filePath(QStringLiteral("zm.sqlite")); }

    // Puts the case into a command line. It expects the database at db() to have been through
    // init.
    TZadminRun demo(const TDemoCase &c) const
    {
        QStringList arguments = {QStringLiteral("--db"),       db(),
                                 QStringLiteral("demo"),       QStringLiteral("--employees"),
                                 QString::number(c.employees), QStringLiteral("--from"),
                                 QString::fromLatin1(c.from),  QStringLiteral("--days"),
                                 QString::number(c.days)};
        // Zero is passed on as a real request for no errors; only a negative number leaves the
        // option out, so that the program's default applies.
        if (c.errors >= 0)
            arguments += {QStringLiteral("--errors"), QString::number(c.errors)};
        if (c.warnings >= 0)
            arguments += {QStringLiteral("--warnings"), QString::number(c.warnings)};
        return RunZadminProgram(arguments);
    }

    // The test framework builds a new fixture for each test and parameter, so no database is
    // shared. The directory is deleted with the fixture.
    QTemporaryDir dir;
};

TEST_P(ZadminDemo, RowsAndFindingsFollowTheOptions)
{
    const TDemoCase &c = GetParam();
    ASSERT_EQ(RunZadminProgram({QStringLiteral("--db"), db(), QStringLiteral("init")}).ExitCode, 0);
    const TZadminRun run = demo(c);
    ASSERT_EQ(run.ExitCode, 0) << run;

    auto connection = OpenSqlite(db());
    // Each fault adds one row of hours to the regular ones.
    const int faults = c.expectedErrors + c.expectedWarnings;
    // Two rows for each employee and day, then the faults: 7 employees over 10 days with 6 errors
    // and 4 warnings give 140 + 10 = 150.
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM NM_ACUMU")),
              2 * c.employees * c.days + faults);
    // In SQL a null compared with '' is not true, so this condition leaves out missing names as
    // well as empty ones.
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM BI_EMPLE WHERE EST_EMPL = 'A' AND "
                                                   "APE_EMPL <> '' AND NOM_EMPL <> ''")),
              c.employees);
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM BI_EMPLE WHERE EST_EMPL <> 'A'")),
              c.inactiveEmployees);

    const QDate from = QDate::fromString(QString::fromLatin1(c.from), Qt::ISODate);
    // The range includes both ends, hence days - 1: ten days from 2024-01-25 end on 2024-02-03,
    // and three from 2024-02-28 end on 2024-03-01, since 2024 is a leap year.
    const TFindings findings = Judge(*connection, from, from.addDays(c.days - 1));
    EXPECT_EQ(findings.Errors, c.expectedErrors);
    EXPECT_EQ(findings.Warnings, c.expectedWarnings);
    EXPECT_LE(findings.MostCleanHoursPerDay, 12.0);
    // A lower bound: two groups for each employee and one for each fault, so 7 employees with 10
    // faults need at least 24.
    EXPECT_GE(findings.Rows, 2 * c.employees + faults) << "ordinary and overtime groups for every employee";
}

INSTANTIATE_TEST_SUITE_P(Options, ZadminDemo,
                         ::testing::Values(TDemoCase{4, "2024-03-01", 5, 0, 0, 0, 0, 0},
                                           TDemoCase{4, "2024-03-01", 5, -1, -1, 3, 5, 0},
                                           // every kind of fault, periods across a month's end
                                           TDemoCase{7, "2024-01-25", 10, 6, 4, 6, 4, 1},
                                           // more faults than employees and days
                                           TDemoCase{2, "2024-02-28", 3, 13, 9, 13, 9, 2}));

// A fixture for tests that vary little: two days from 2024-03-01, with only the number of
// employees and further options to choose.
class ZadminDemoData : public ::testing::Test
{
protected:
    QString db() const { return dir.filePath(QStringLiteral("zm.sqlite")); }
    // The last parameter is appended as it stands, so it also carries options that are not faults,
    // such as --force.
    TZadminRun demo(int employees, const QStringList &faults = {}) const
    {
        return RunZadminProgram(QStringList{QStringLiteral("--db"), db(), QStringLiteral("demo"),
                                            QStringLiteral("--employees"), QString::number(employees),
                                            QStringLiteral("--from"), QStringLiteral("2024-03-01"),
                                            QStringLiteral("--days"), QStringLiteral("2")} +
                                faults);
    }
    QTemporaryDir dir;
};

TEST_F(ZadminDemoData, CompanyAndPrototypesAreNamed)
{
    ASSERT_EQ(RunZadminProgram({QStringLiteral("--db"), db(), QStringLiteral("init")}).ExitCode, 0);
    // Without faults the counts below are exact: one employee over two days has two rows of 8
    // hours.
    ASSERT_EQ(demo(1, {QStringLiteral("--errors"), QStringLiteral("0"), QStringLiteral("--warnings"),
                       QStringLiteral("0")})
                  .ExitCode,
              0);
    auto connection = OpenSqlite(db());
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE WHERE COD_EMPR = 1 AND "
                                                   "NOM_EMPR <> '' AND NIT_EMPR <> '' AND PAI_EMPR <> ''")),
              1);
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM NM_TPROT WHERE COD_EMPR = 1 AND "
                                                   "COD_PROT IN (10, 11) AND NOM_PROT <> ''")),
              2);
    // A prototype can have several concepts; counting distinct codes shows that each of the two
    // has at least one.
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(DISTINCT COD_PROT) FROM NM_PROTO WHERE "
                                                   "COD_EMPR = 1 AND COD_PROT IN (10, 11)")),
              2);
    // The ordinary concept takes 8 h a day.
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM NM_ACUMU a JOIN NM_PROTO p ON "
                                                   "p.COD_EMPR = a.COD_EMPR AND p.COD_CONC = a.COD_CONC "
                                                   "WHERE p.COD_PROT = 10 AND a.CAN_ACUM = 8")),
              2);
}

TEST_F(ZadminDemoData, ARerunReplacesCompanyOneOnly)
{
    ASSERT_EQ(RunZadminProgram({QStringLiteral("--db"), db(), QStringLiteral("init")}).ExitCode, 0);
    ASSERT_EQ(demo(5).ExitCode, 0);
    auto connection = OpenSqlite(db());
    // A second company with an employee, written directly, which the next run has to leave alone.
    connection->ExecSQL(
        QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, ACT_USUA, ACT_HORA, ACT_ESTA) "
                       "VALUES (2, 'Otra', 'T', '2024-01-01', 'A')"));
    connection->ExecSQL(
        QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, EST_EMPL, ACT_USUA, ACT_HORA, "
                       "ACT_ESTA) VALUES (2, 1, 'A', 'T', '2024-01-01', 'A')"));
    // Fewer employees than the first time, so that rows left over from the five would show in the
    // counts.
    const TZadminRun second = demo(3);
    ASSERT_EQ(second.ExitCode, 0) << second;
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM BI_EMPLE WHERE COD_EMPR = 1 AND "
                                                   "EST_EMPL = 'A'")),
              3);
    // Two rows a day for 3 employees over 2 days, plus the default 3 errors and 5 warnings: 20.
    // The count spans the whole table, as company 2 has no hours.
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM NM_ACUMU")), 2 * 3 * 2 + 3 + 5);
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM BI_EMPLE WHERE COD_EMPR = 2")), 1);
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE")), 2);
}

TEST_F(ZadminDemoData, OthersDataInCompanyOneIsReplacedOnlyWithForce)
{
    ASSERT_EQ(RunZadminProgram({QStringLiteral("--db"), db(), QStringLiteral("init")}).ExitCode, 0);
    ASSERT_EQ(demo(2).ExitCode, 0);
    ASSERT_EQ(demo(2).ExitCode, 0) << "the demo's own data it replaces without asking";
    auto connection = OpenSqlite(db());
    // The baseline for both later counts: 2 * 2 * 2 regular rows and 8 default faults, 16 in all.
    const qint64 demoHours = ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM NM_ACUMU"));
    // Each statement puts in or changes one row of a different table, and named is how the refusal
    // must count it. Hours and employees carry a user other than the demo's ZDEMO; the prototype
    // rows have no user column and differ in their codes.
    const struct
    {
        const char *statement;
        const char *named;
    } others[] = {
        {"INSERT INTO NM_ACUMU VALUES (1, 1, 'OFI', 100, '2024-03-05', 8, '2024-03-01', '2024-03-31', "
         "'ZADMIN', "
         "'2024-04-01', 'A')",
         "filas de horas (1)"},
        {"INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, EST_EMPL, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, 900, "
         "'A', "
         "'ANA', '2024-01-01', 'A')",
         "empleados (1)"},
        {"INSERT INTO NM_TPROT VALUES (1, 20, 'Vacaciones', 'P')", "prototipos (1)"},
        {"INSERT INTO NM_PROTO VALUES (1, 10, 120)", "conceptos de prototipos (1)"},
        {"UPDATE GN_EMPRE SET NOM_EMPR = 'Mi empresa', ACT_USUA = 'ZADMIN' WHERE COD_EMPR = 1",
         "la empresa misma (1)"},
    };
    // They all go in before the one run, so the refusal has to list the five kinds together
    // instead of stopping at the first.
    for (const auto &other : others)
        connection->ExecSQL(QString::fromUtf8(other.statement));
    const TZadminRun refused = demo(2);
    EXPECT_EQ(refused.ExitCode, 1) << refused;
    EXPECT_TRUE(refused.Err.contains(QStringLiteral("la empresa 1 tiene datos que demo no hizo"))) << refused;
    EXPECT_TRUE(refused.Err.contains(QStringLiteral("--force"))) << refused;
    for (const auto &other : others)
        EXPECT_TRUE(refused.Err.contains(QString::fromUtf8(other.named))) << other.named << "\n" << refused;
    // The refused run neither removed nor added anything: the demo's own rows and the foreign one
    // are still there.
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM NM_ACUMU")), demoHours + 1);
    EXPECT_EQ(
        ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE WHERE NOM_EMPR = 'Mi empresa'")),
        1);

    const TZadminRun forced = demo(2, {QStringLiteral("--force")});
    ASSERT_EQ(forced.ExitCode, 0) << forced;
    // The same options give the same number of rows again, so the foreign row is gone and nothing
    // is doubled.
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM NM_ACUMU")), demoHours);
    EXPECT_EQ(
        ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM NM_ACUMU WHERE ACT_USUA <> 'ZDEMO'")), 0);
    // Prototype 20 went too, which leaves the demo's 10 and 11.
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM NM_TPROT WHERE COD_EMPR = 1")), 2);
}

} // namespace
