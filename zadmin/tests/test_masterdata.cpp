// The master-data imports: the same reader and rules as the hours, on a database made by init.

#include "zadmin/testing/zadminrun.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Each test gets its own temporary directory and so its own database file. The commands are run as
// a user would give them, and their effect is read back with SQL over a connection the fixture
// holds to the same file.
class ZadminMasterData : public ::testing::Test
{
protected:
    // init must come first, because the tests query tables they never create. The ASSERT leaves
    // SetUp when init fails, and gtest then skips the test body, so count() never meets the null
    // connection.
    void SetUp() override
    {
        ASSERT_EQ(zadmin({QStringLiteral("init")}).ExitCode, 0);
        connection = OpenSqlite(db());
    }

    QString db() const { return dir.filePath(QStringLiteral("zm.sqlite")); }

    TZadminRun zadmin(const QStringList &arguments) const
    {
        return RunZadminProgram(QStringList{QStringLiteral("--db"), db()} + arguments);
    }

    // Every call writes the same path, so one test can import many times and the earlier content
    // is gone. Opening is checked with EXPECT because ASSERT only works in a function that returns
    // void.
    TZadminRun import(const char *command, const QByteArray &content, bool replace = false) const
    {
        const QString path = dir.filePath(QStringLiteral("datos.csv"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        // QFile buffers what is written. Without this close the program could read a file that is
        // still short or empty.
        file.close();
        QStringList arguments = {QString::fromLatin1(command), path};
        if (replace)
            arguments.append(QStringLiteral("--replace"));
        return zadmin(arguments);
    }

    // Dereferences the connection, so it can only be used once SetUp has succeeded.
    qint64 count(const QString &sql) const { return ScalarOf(*connection, sql); }

    // Must stay above the connection: members are destroyed in reverse order, so the database is
    // closed before its directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<TDbConnection> connection;
};

// The steps run in the order of their references: employees and prototypes name company 1, and the
// concepts name prototypes 10 and 11, so each import needs the rows of an earlier one.
TEST_F(ZadminMasterData, ACompanyIsSetUpFromNothing)
{
    // The first header is in lower case and the others in upper case, so column names have to
    // match in either. Employee 1002 has an empty REL_EMPL and a lower-case state, which the
    // queries after the loop look for.
    const struct
    {
        const char *command;
        QByteArray content;
        const char *loaded;
    } steps[] = {
        {"import-companies", "cod_empr;nom_empr;nit_empr;pai_empr\r\n1;Textiles Andinos;20512345678;Perú\r\n",
         "1 filas cargadas en GN_EMPRE"},
        {"import-employees",
         "COD_EMPR;COD_EMPL;APE_EMPL;NOM_EMPL;REL_EMPL;EST_EMPL\r\n1;1001;Quispe;Ana;DNI1;A\r\n1;1002;Rojas;"
         "Luis;;i\r\n",
         "2 filas cargadas en BI_EMPLE"},
        {"import-prototypes",
         "COD_EMPR;COD_PROT;NOM_PROT;TIP_PROT\r\n1;10;Horas ordinarias;P\r\n1;11;Extras;P\r\n",
         "2 filas cargadas en NM_TPROT"},
        {"import-concepts", "COD_EMPR;COD_PROT;COD_CONC\r\n1;10;100\r\n1;11;110\r\n",
         "2 filas cargadas en NM_PROTO"},
        {"import-concept-names", "COD_EMPR;COD_CONC;NOM_CONC\r\n1;100;Ordinarias\r\n",
         "1 filas cargadas en NM_CONCE"},
    };
    for (const auto &step : steps) {
        // A failed step ends the test here, since the later ones would only fail for want of its
        // rows.
        const TZadminRun run = import(step.command, step.content);
        ASSERT_EQ(run.ExitCode, 0) << step.command << "\n" << run;
        EXPECT_TRUE(run.Out.contains(QString::fromUtf8(step.loaded))) << run;
    }
    // The audit columns are the tool's; a state written in lower case is stored as the process reads it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE WHERE NOM_EMPR = 'Textiles Andinos' AND "
                                   "PAI_EMPR = 'Perú' AND ACT_USUA = 'ZADMIN' AND ACT_ESTA = 'A'")),
              1);
    // The row came in as "1;1002;Rojas;Luis;;i": the empty field must be stored as NULL, not as an
    // empty string, and i as I.
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM BI_EMPLE WHERE COD_EMPL = 1002 AND EST_EMPL = 'I' AND "
                             "REL_EMPL IS NULL")),
        1);
    // And the company's users and hours can follow.
    const QString hours = dir.filePath(QStringLiteral("horas.csv"));
    QFile file(hours);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("COD_EMPR;COD_EMPL;NRO_CONT;COD_CONC;FEC_ACUM;CAN_ACUM;FEC_INIC;FEC_FINA\r\n"
               "1;1001;C1;100;01/03/2024;8;01/03/2024;31/03/2024\r\n");
    file.close();
    // The row uses employee 1001 and concept 100 from the steps above, and its date lies within
    // its own period, so not even a warning may appear.
    const TZadminRun loaded = zadmin({QStringLiteral("import-hours"), hours});
    ASSERT_EQ(loaded.ExitCode, 0) << loaded;
    EXPECT_FALSE(loaded.Err.contains(QStringLiteral("aviso"))) << loaded;
}

TEST_F(ZadminMasterData, FaultsAreReportedTogetherAndLoadNothing)
{
    // Company 1 and prototype 10 are what the cases below collide with or refer to, and they are
    // the only rows the final counts allow.
    ASSERT_EQ(import("import-companies", "COD_EMPR;NOM_EMPR\r\n1;Uno\r\n").ExitCode, 0);
    ASSERT_EQ(import("import-prototypes", "COD_EMPR;COD_PROT;NOM_PROT;TIP_PROT\r\n1;10;Horas;P\r\n").ExitCode,
              0);
    const struct
    {
        const char *command;
        QByteArray content;
        // Must list every fault of the case, since its size is the number the summary line has to
        // give.
        QStringList faults;
    } cases[] = {
        {"import-companies",
         "COD_EMPR;NIT_EMPR\r\n1;2051\r\n70000;1\r\n",
         {"línea 1: falta la columna NOM_EMPR",
          "línea 3, columna COD_EMPR, valor \"70000\": fuera del rango"}},
        {"import-companies",
         "COD_EMPR;NOM_EMPR\r\n2;Dos\r\n1;Otra\r\n",
         {"línea 3: la fila ya está en GN_EMPRE (COD_EMPR 1); --replace la reemplaza"}},
        {"import-employees",
         "COD_EMPR;COD_EMPL;EST_EMPL\r\n1;1;X\r\n2;2;A\r\n1;3;\r\n1;1;A\r\n",
         {"línea 2, columna EST_EMPL, valor \"X\": se espera A o I",
          "línea 3, columna COD_EMPR, valor \"2\": la empresa 2 no existe en GN_EMPRE",
          "línea 4, columna EST_EMPL, valor \"\": falta el valor"}},
        {"import-concepts",
         "COD_EMPR;COD_PROT;COD_CONC\r\n1;10;100\r\n1;12;100\r\n",
         {"línea 3, columna COD_PROT, valor \"12\": el prototipo 12 no existe en NM_TPROT de la empresa 1"}},
        {"import-prototypes",
         "COD_EMPR;COD_PROT;NOM_PROT;TIP_PROT\r\n1;11;Un nombre de prototipo de más de cuarenta "
         "letras;P\r\n",
         {"línea 2, columna NOM_PROT, valor \"Un nombre de prototipo de más de cuaren…\": más de 40 "
          "caracteres"}},
    };
    for (const auto &c : cases) {
        const TZadminRun run = import(c.command, c.content);
        EXPECT_EQ(run.ExitCode, 1) << c.command << "\n" << run;
        // Three faults expect "3 errores, no se cargó nada:", and a single one expects "1 error,
        // no se cargó nada:".
        EXPECT_TRUE(run.Err.contains(
            QStringLiteral("%1 %2, no se cargó nada:")
                .arg(c.faults.size())
                .arg(c.faults.size() == 1 ? QStringLiteral("error") : QStringLiteral("errores"))))
            << run;
        // The line break and two spaces in front make sure that each fault starts a line of its
        // own. What follows the given text on that line is not compared.
        for (const QString &fault : c.faults)
            EXPECT_TRUE(run.Err.contains(QStringLiteral("\n  ") + fault)) << fault.toStdString() << "\n"
                                                                          << run;
    }
    // Company 2 was a good row in a file with one bad row, so a count of 1 shows that good rows
    // are held back too.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM BI_EMPLE")), 0);
    // The same holds here: the row 1;10;100 had no fault of its own.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM NM_PROTO")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM NM_TPROT")), 1);
}

TEST_F(ZadminMasterData, ReplaceUpdatesTheColumnsTheFileNamesAndAddsTheRest)
{
    ASSERT_EQ(
        import("import-companies", "COD_EMPR;NOM_EMPR;NIT_EMPR;PAI_EMPR\r\n1;Uno;111;Perú\r\n").ExitCode, 0);
    ASSERT_EQ(
        import("import-employees", "COD_EMPR;COD_EMPL;APE_EMPL;NOM_EMPL;EST_EMPL\r\n1;1;Quispe;Ana;A\r\n")
            .ExitCode,
        0);
    // Company 1 is already stored and company 2 is new, so the summary must say 2 loaded, of which
    // 1 replaced.
    const TZadminRun companies =
        import("import-companies", "COD_EMPR;NOM_EMPR\r\n1;Uno renombrada\r\n2;Dos\r\n", true);
    ASSERT_EQ(companies.ExitCode, 0) << companies;
    EXPECT_TRUE(companies.Out.contains(QStringLiteral("2 filas cargadas en GN_EMPRE (1 reemplazadas)")))
        << companies;
    // NIT and country were not in the file: they stay.
    EXPECT_EQ(count(QStringLiteral(
                  "SELECT COUNT(*) FROM GN_EMPRE WHERE COD_EMPR = 1 AND NOM_EMPR = 'Uno renombrada' "
                  "AND NIT_EMPR = '111' AND PAI_EMPR = 'Perú'")),
              1);
    // The names are left out of this file on purpose: only the state may change, and Quispe must
    // survive.
    const TZadminRun employees = import("import-employees", "COD_EMPR;COD_EMPL;EST_EMPL\r\n1;1;I\r\n", true);
    ASSERT_EQ(employees.ExitCode, 0) << employees;
    EXPECT_EQ(
        count(QStringLiteral("SELECT COUNT(*) FROM BI_EMPLE WHERE EST_EMPL = 'I' AND APE_EMPL = 'Quispe'")),
        1);
    // A table that is all key has nothing to update: the row is simply there.
    ASSERT_EQ(import("import-prototypes", "COD_EMPR;COD_PROT;NOM_PROT;TIP_PROT\r\n1;10;Horas;P\r\n").ExitCode,
              0);
    ASSERT_EQ(import("import-concepts", "COD_EMPR;COD_PROT;COD_CONC\r\n1;10;100\r\n").ExitCode, 0);
    // The first row repeats a stored key and the second is new. The repeat must neither fail nor
    // be stored twice, which leaves 2 rows.
    const TZadminRun concepts =
        import("import-concepts", "COD_EMPR;COD_PROT;COD_CONC\r\n1;10;100\r\n1;10;110\r\n", true);
    ASSERT_EQ(concepts.ExitCode, 0) << concepts;
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM NM_PROTO")), 2);
}

} // namespace
