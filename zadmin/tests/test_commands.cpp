/*
 * Runs the built zadmin program as a child process and checks its exit code, its messages and the
 * SQLite file it leaves behind. Each test gets a fresh fixture with its own temporary folder, so
 * no database passes from one test to another. Tests that need data call initWithCompany and then
 * read the file through a connection of their own. Others start without a database and check that
 * a refused command did not create one. Exit code 2 stands for a refused command line and 1 for a
 * fault in the data.
 */
#include "server/passwordhash.h"
#include "zadmin/testing/zadminrun.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

class ZadminCommands : public ::testing::Test
{
protected:
    // Only a path: the file does not exist until a command creates it, which the tests on refused
    // commands rely on.
    QString db() const { return dir.filePath(QStringLiteral("zm.sqlite")); }

    // Puts --db before the given arguments. Tests that leave out or vary that option call
    // RunZadminProgram directly.
    TZadminRun zadmin(const QStringList &arguments, const QByteArray &input = {}) const
    {
        return RunZadminProgram(QStringList{QStringLiteral("--db"), db()} + arguments, input);
    }

    // The demo data brings company 1, which the user tests refer to, and some rows of hours. A
    // failed ASSERT here leaves only this helper, not the test that called it.
    void initWithCompany()
    {
        ASSERT_EQ(zadmin({QStringLiteral("init")}).ExitCode, 0);
        const TZadminRun demo =
            zadmin({QStringLiteral("demo"), QStringLiteral("--employees"), QStringLiteral("2"),
                    QStringLiteral("--from"), QStringLiteral("2024-03-01"), QStringLiteral("--days"),
                    QStringLiteral("3")});
        ASSERT_EQ(demo.ExitCode, 0) << demo;
    }

    // Removes the folder and the database in it when the fixture is destroyed.
    QTemporaryDir dir;
};

TEST_F(ZadminCommands, InitIsIdempotentAndKeepsData)
{
    initWithCompany();
    // Stays open across the second init, so the same connection reads the counts before and after
    // another process has worked on the file.
    auto connection = OpenSqlite(db());
    const qint64 versions = ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM ZM_SCHEMA_VERSION"));
    const qint64 hours = ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM NM_ACUMU"));
    // A lower limit and not an exact count, so that adding a schema version does not break the
    // test.
    EXPECT_GE(versions, 2);
    EXPECT_GT(hours, 0);

    const TZadminRun again = zadmin({QStringLiteral("init")});
    ASSERT_EQ(again.ExitCode, 0) << again;
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM ZM_SCHEMA_VERSION")), versions);
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM NM_ACUMU")), hours);
    // A seeded row, looked up by its code: an init that inserted it again would give 2, and one
    // that lost it 0.
    EXPECT_EQ(
        ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM GN_PROGR WHERE COD_PROG = 'ZNmPcaht'")),
        1);
}

TEST_F(ZadminCommands, UserAddStoresOnlyASaltedHash)
{
    initWithCompany();
    // The space and the accented letters check that the password passes through standard input as
    // UTF-8 unharmed.
    const QString password = QStringLiteral("clave ñandú 42");
    const TZadminRun run =
        zadmin({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("ANA"),
                QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--password-stdin"),
                QStringLiteral("--name"), QStringLiteral("Ana Quispe")},
               (password + u'\n').toUtf8());
    ASSERT_EQ(run.ExitCode, 0) << run;
    EXPECT_FALSE(run.Out.contains(password));

    auto connection = OpenSqlite(db());
    TDbQuery user;
    user.SetConnection(connection.get());
    // The join returns a row only if both the user and its link to a company were stored.
    user.SetSQL({QStringLiteral(
        "SELECT u.NOM_USUA, u.TIP_USUA, u.HAS_PASS, u.EST_USUA, e.COD_EMPR "
        "FROM GN_USUAR u JOIN GN_USEMP e ON e.COD_USUA = u.COD_USUA WHERE u.COD_USUA = 'ANA'")});
    user.Open();
    // Must hold before the fields are read, hence an ASSERT.
    ASSERT_EQ(user.RecordCount(), 1);
    const QString hash = user.FieldByName(QStringLiteral("HAS_PASS")).AsString();
    // Looks for a fragment, so that a hash carrying only part of the plain text would fail as
    // well.
    EXPECT_FALSE(hash.contains(QStringLiteral("clave")));
    EXPECT_TRUE(hash.startsWith(QStringLiteral("pbkdf2-sha256$")));
    EXPECT_TRUE(PasswordHash::Verify(password, hash));
    // The newline that ended the input must not have become part of the password.
    EXPECT_FALSE(PasswordHash::Verify(password + u'\n', hash));
    EXPECT_EQ(user.FieldByName(QStringLiteral("NOM_USUA")).AsString(), QStringLiteral("Ana Quispe"));
    EXPECT_EQ(user.FieldByName(QStringLiteral("TIP_USUA")).AsString(), QStringLiteral("U"));
    EXPECT_EQ(user.FieldByName(QStringLiteral("EST_USUA")).AsString(), QStringLiteral("A"));
    EXPECT_EQ(user.FieldByName(QStringLiteral("COD_EMPR")).AsInteger(), 1);

    // A second user with the same password gets another salt.
    ASSERT_EQ(zadmin({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("LUIS"),
                      QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--password-stdin")},
                     password.toUtf8())
                  .ExitCode,
              0);
    // Equal hashes would count as one, so 2 shows that the salts differ. The second password was
    // sent without a newline, which covers input that simply ends.
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(DISTINCT HAS_PASS) FROM GN_USUAR")), 2);
}

TEST_F(ZadminCommands, UserAddRefusals)
{
    initWithCompany();
    // This user gives the "ya existe" case something to collide with, and is the single row the
    // counts at the end expect.
    ASSERT_EQ(zadmin({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("ANA"),
                      QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--password-stdin")},
                     "uno\n")
                  .ExitCode,
              0);
    const struct
    {
        const char *login;
        QStringList options;
        QByteArray input;
        int exitCode;
        const char *message;
    } cases[] = {
        {"LUIS", {QStringLiteral("--password"), QStringLiteral("s3creto")}, {}, 2, "password"},
        {"LUIS", {}, "s3creto\n", 2, "--password-stdin"},
        {"LUIS", {QStringLiteral("--password-stdin")}, "\n", 1, "la clave está vacía"},
        {"LUIS", {QStringLiteral("--password-stdin")}, {}, 1, "la clave está vacía"},
        {"ANA", {QStringLiteral("--password-stdin")}, "dos\n", 1, "ya existe"},
        {"DEMASIADOLARGO", {QStringLiteral("--password-stdin")}, "dos\n", 1, "de 1 a 8"},
        {"O'HARA", {QStringLiteral("--password-stdin")}, "dos\n", 1, "de 1 a 8"},
    };
    // The first two cases are wrong command lines and exit with 2; the rest are well formed but
    // carry unusable data and exit with 1. DEMASIADOLARGO has 14 characters where 8 are allowed,
    // while O'HARA is short enough and fails on its apostrophe.
    for (const auto &c : cases) {
        const TZadminRun run =
            zadmin(QStringList{QStringLiteral("user"), QStringLiteral("add"), QString::fromLatin1(c.login),
                               QStringLiteral("--company"), QStringLiteral("1")} +
                       c.options,
                   c.input);
        EXPECT_EQ(run.ExitCode, c.exitCode) << c.login << " " << run;
        EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.message))) << run;
        // Guards against an error message that repeats the rejected arguments or input, and with
        // them the password.
        EXPECT_FALSE(run.Err.contains(QStringLiteral("s3creto"))) << run;
    }
    // The number is well formed but no such company was loaded, so this is a data fault with exit
    // code 1.
    const TZadminRun unknownCompany =
        zadmin({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("LUIS"),
                QStringLiteral("--company"), QStringLiteral("9"), QStringLiteral("--password-stdin")},
               "dos\n");
    EXPECT_EQ(unknownCompany.ExitCode, 1) << unknownCompany;
    EXPECT_TRUE(unknownCompany.Err.contains(QStringLiteral("la empresa 9 no existe"))) << unknownCompany;

    auto connection = OpenSqlite(db());
    // Both tables are counted because a refusal halfway could leave a user without a company link,
    // or a link without its user.
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM GN_USUAR")), 1);
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM GN_USEMP")), 1);
}

TEST_F(ZadminCommands, UsageErrorsExitWithTwo)
{
    // Handed to most cases as the database but never created beforehand, so its absence at the end
    // shows that the arguments were refused before any file was opened.
    const QString file = db();
    const struct
    {
        QStringList arguments;
        const char *message;
    } cases[] = {
        {{}, "falta la orden"},
        {{QStringLiteral("--db"), file, QStringLiteral("frobnicate")}, "orden desconocida"},
        {{QStringLiteral("init")}, "--db ARCHIVO o --settings ARCHIVO"},
        {{QStringLiteral("--db"), file, QStringLiteral("--settings"), file, QStringLiteral("init")},
         "uno de los dos"},
        {{QStringLiteral("--db"), file, QStringLiteral("init"), QStringLiteral("extra")}, "init espera"},
        {{QStringLiteral("--db"), file, QStringLiteral("demo"), QStringLiteral("--from"),
          QStringLiteral("2024-03-01"), QStringLiteral("--days"), QStringLiteral("3")},
         "falta --employees"},
        {{QStringLiteral("--db"), file, QStringLiteral("demo"), QStringLiteral("--employees"),
          QStringLiteral("2"), QStringLiteral("--from"), QStringLiteral("01/03/2024"),
          QStringLiteral("--days"), QStringLiteral("3")},
         "AAAA-MM-DD"},
        {{QStringLiteral("--db"), file, QStringLiteral("demo"), QStringLiteral("--employees"),
          QStringLiteral("0"), QStringLiteral("--from"), QStringLiteral("2024-03-01"),
          QStringLiteral("--days"), QStringLiteral("3")},
         "--employees espera"},
        {{QStringLiteral("--db"), file, QStringLiteral("demo"), QStringLiteral("--employees"),
          QStringLiteral("2"), QStringLiteral("--from"), QStringLiteral("2024-03-01"),
          QStringLiteral("--days"), QStringLiteral("3"), QStringLiteral("--errors"), QStringLiteral("-1")},
         "--errors espera"},
        {{QStringLiteral("--db"), file, QStringLiteral("export-payroll"), QStringLiteral("--company"),
          QStringLiteral("1"), QStringLiteral("--from"), QStringLiteral("2024-03-31"), QStringLiteral("--to"),
          QStringLiteral("2024-03-01"), QStringLiteral("out.csv")},
         "posterior"},
        {{QStringLiteral("--db"), file, QStringLiteral("import-hours")}, "import-hours espera"},
        // the parser's own faults, in the tool's language
        {{QStringLiteral("--db")}, "falta el valor de --db"},
        {{QStringLiteral("--db"), file, QStringLiteral("init"), QStringLiteral("--bogus")},
         "opción desconocida: --bogus"},
        {{QStringLiteral("--settings"), QStringLiteral("/no/such/zappserver.ini"), QStringLiteral("init")},
         "No existe el archivo de configuración"},
        {{QStringLiteral("--db"), file, QStringLiteral("user"), QStringLiteral("companies"),
          QStringLiteral("ANA")},
         "--add N o --remove N"},
        {{QStringLiteral("--db"), file, QStringLiteral("user"), QStringLiteral("companies"),
          QStringLiteral("ANA"), QStringLiteral("--add"), QStringLiteral("uno")},
         "--add espera un código de empresa"},
    };
    // The message is checked along with the code, since every case exits with 2 and the code alone
    // would not tell whether the intended rule refused it.
    for (const auto &c : cases) {
        const TZadminRun run = RunZadminProgram(c.arguments);
        EXPECT_EQ(run.ExitCode, 2) << c.arguments.join(u' ').toStdString() << "\n" << run;
        EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.message))) << run;
    }
    EXPECT_FALSE(QFileInfo::exists(file)) << "a refused command line must not create the database";
}

TEST_F(ZadminCommands, CommandsOtherThanInitDoNotCreateADatabase)
{
    // Neither the CSV file nor the database exists. The message must point to zadmin init, so the
    // missing database has to be the fault reported.
    const TZadminRun run = zadmin({QStringLiteral("import-hours"), dir.filePath(QStringLiteral("none.csv"))});
    EXPECT_EQ(run.ExitCode, 1) << run;
    EXPECT_TRUE(run.Err.contains(QStringLiteral("zadmin init"))) << run;
    EXPECT_FALSE(QFileInfo::exists(db()));
}

TEST_F(ZadminCommands, DataFaultsExitWithOneAndSayWhat)
{
    initWithCompany();
    // The folders in between do not exist either, and init is expected to report that rather than
    // create them.
    const QString missingFolder = dir.filePath(QStringLiteral("no/such/zm.sqlite"));
    const struct
    {
        QStringList arguments;
        const char *message;
    } cases[] = {
        {{QStringLiteral("--db"), missingFolder, QStringLiteral("init")}, "la carpeta"},
        // a mistyped company, not one with nothing loaded
        {{QStringLiteral("--db"), db(), QStringLiteral("export-payroll"), QStringLiteral("--company"),
          QStringLiteral("9"), QStringLiteral("--from"), QStringLiteral("2024-03-01"), QStringLiteral("--to"),
          QStringLiteral("2024-03-31"), dir.filePath(QStringLiteral("out.csv"))},
         "la empresa 9 no existe en GN_EMPRE"},
    };
    for (const auto &c : cases) {
        const TZadminRun run = RunZadminProgram(c.arguments);
        EXPECT_EQ(run.ExitCode, 1) << c.arguments.join(u' ').toStdString() << "\n" << run;
        EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.message))) << run;
    }
    // The refused export must not leave an output file that could be taken for a valid, empty one.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("out.csv"))));
}

TEST_F(ZadminCommands, EveryCommandHasHelp)
{
    QList<QStringList> commands = {{QStringLiteral("init")},
                                   {QStringLiteral("demo")},
                                   {QStringLiteral("delete-hours")},
                                   {QStringLiteral("export-payroll")}};
    // With the four above and the two loops, 16 commands are checked; a new command has to be
    // added here to be covered.
    for (const char *user : {"add", "list", "passwd", "disable", "enable", "companies"})
        commands.append({QStringLiteral("user"), QString::fromLatin1(user)});
    for (const char *import : {"companies", "employees", "prototypes", "concepts", "concept-names", "hours"})
        commands.append({QStringLiteral("import-") + QString::fromLatin1(import)});
    // No --db is given in this test: help and version must work without a database.
    const TZadminRun general = RunZadminProgram({QStringLiteral("--help")});
    ASSERT_EQ(general.ExitCode, 0) << general;
    for (const QStringList &command : commands) {
        // The general help must list each command as it is typed, so a two-word one is searched
        // for as "user add".
        EXPECT_TRUE(general.Out.contains(command.join(u' '))) << general;
        const TZadminRun help = RunZadminProgram(command + QStringList{QStringLiteral("--help")});
        EXPECT_EQ(help.ExitCode, 0) << help;
        EXPECT_TRUE(help.Out.startsWith(QStringLiteral("Uso: zadmin"))) << help;
        EXPECT_TRUE(help.Out.contains(command.join(u' '))) << help;
        // Fixes the wording of the exit codes in each command's help, the same 0, 1 and 2 that the
        // other tests expect.
        EXPECT_TRUE(
            help.Out.contains(QStringLiteral("Salida: 0 hecho, 1 un error en los datos o en la base de "
                                             "datos, 2 una línea de órdenes que no vale.")))
            << help;
    }
    const TZadminRun version = RunZadminProgram({QStringLiteral("--version")});
    EXPECT_EQ(version.ExitCode, 0);
    // Compares the whole output, so any extra line would fail; the version comes from the macro
    // the tests are built with.
    EXPECT_EQ(version.Out, QStringLiteral("zadmin %1\n").arg(QStringLiteral(ZM_VERSION)));
    EXPECT_FALSE(QFileInfo::exists(db()));
}

} // namespace
