/*
 * Runs the commands that load, delete and export hours on a real SQLite file, and checks exit
 * codes, messages and stored rows. The fixture prepares a database that holds company 1 only; its
 * helpers write an input file, run the program on it, and count rows over a connection that stays
 * open beside the runs. Imports load a whole file or nothing, which the failure tests confirm by
 * counting rows after the message. The export tests fill the payroll table directly, then read the
 * written CSV or xlsx file, and one of them carries the CSV into a second, new database.
 */
#include "zadmin/testing/zadminrun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

const QByteArray Header = "COD_EMPR,COD_EMPL,NRO_CONT,COD_CONC,FEC_ACUM,CAN_ACUM,FEC_INIC,FEC_FINA\n";

// Every test gets a database of its own, with the tables made by init and a single company.
class ZadminHours : public ::testing::Test
{
protected:
    // The order matters: init creates the tables, then the connection opens the file, then the
    // company goes in. If init fails, the assertion ends the setup and the test body does not run.
    void SetUp() override
    {
        ASSERT_EQ(zadmin({QStringLiteral("init")}).ExitCode, 0);
        connection = OpenSqlite(db());
        // Imports refuse rows of a company that GN_EMPRE lacks, so without this row none of the
        // files below would load.
        connection->ExecSQL(QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, ACT_USUA, ACT_HORA, "
                                           "ACT_ESTA) VALUES (1, 'Uno', 'T', '2024-01-01', 'A')"));
    }

    QString db() const { return dir.filePath(QStringLiteral("zm.sqlite")); }

    TZadminRun zadmin(const QStringList &arguments) const
    {
        return RunZadminProgram(QStringList{QStringLiteral("--db"), db()} + arguments);
    }

    // Replaces a file of the same name. The content is written out when the local QFile is
    // destroyed on return, so the program finds it complete. The open is checked with EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    QString write(const QString &name, const QByteArray &content) const
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Each call overwrites the same hours.csv, the name by which the error reports begin.
    TZadminRun import(const QByteArray &content) const
    {
        return zadmin({QStringLiteral("import-hours"), write(QStringLiteral("hours.csv"), content)});
    }

    // export-payroll of company 1 for March 2024.
    TZadminRun exportMarch(const QString &file, const QStringList &options = {}) const
    {
        // The output file is the last argument, after the options.
        return zadmin(QStringList{QStringLiteral("export-payroll"), QStringLiteral("--company"),
                                  QStringLiteral("1"), QStringLiteral("--from"), QStringLiteral("2024-03-01"),
                                  QStringLiteral("--to"), QStringLiteral("2024-03-31")} +
                      options + QStringList{file});
    }

    // Counts the rows of every company and date, so a stray row anywhere in the table shows.
    qint64 hoursRows() const
    {
        return ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM NM_ACUMU"));
    }

    QTemporaryDir dir;
    // Declared after dir and therefore destroyed before it: the database is closed by the time its
    // directory is deleted.
    std::unique_ptr<TDbConnection> connection;
};

TEST_F(ZadminHours, GoodFileLoadsEveryRowAsWritten)
{
    // Columns in another order and case, CRLF line ends, RFC 4180 quoting, an audit column of its
    // own, an empty quantity (for the process to report) and a blank line at the end.
    const TZadminRun run =
        import("fec_acum,COD_EMPR,COD_EMPL,NRO_CONT,COD_CONC,CAN_ACUM,FEC_INIC,FEC_FINA,ACT_USUA\r\n"
               "2024-03-01,1,1001,\"C,1\",100,8,2024-03-01,2024-03-31,ANA\r\n"
               "2024-03-02,1,1001,\"C \"\"2\"\"\",100,7.25,2024-03-01,2024-03-31,\"\"\r\n"
               "2024-03-03,1,1002,\"A\nB\",110,,2024-03-01,2024-03-31,X\r\n"
               "2024-03-04,1,12345678901,D,-32768,-1.5e2,2024-03-01,2024-03-31,X\r\n"
               "\r\n");
    // Stops with the program's output if the load failed, since the rows compared below would not
    // exist.
    ASSERT_EQ(run.ExitCode, 0) << run;
    EXPECT_TRUE(run.Out.contains(QStringLiteral("4 filas"))) << run;

    TDbQuery rows;
    rows.SetConnection(connection.get());
    // FEC_ACUM is read twice, once as the column and once cast to text, to see the stored form
    // itself. The four rows have different dates, so the order is certain and matches the expected
    // list.
    rows.SetSQL({QStringLiteral(
        "SELECT COD_EMPL, NRO_CONT, COD_CONC, CAN_ACUM, FEC_ACUM, FEC_INIC, FEC_FINA, "
        "ACT_USUA, ACT_ESTA, CAST(FEC_ACUM AS TEXT) AS FEC_TEXT FROM NM_ACUMU ORDER BY FEC_ACUM")});
    rows.Open();
    // The loop below steps through the rows without testing for the end, so their number has to be
    // right first.
    ASSERT_EQ(rows.RecordCount(), 4);
    // Quoted commas, quotes and line breaks come back as plain text, -32768 is the lowest value
    // COD_CONC takes, and -1.5e2 is stored as -150.
    const struct
    {
        // A double, because 12345678901 does not fit in an integer of 32 bits.
        double employee;
        const char *contract;
        int payConcept;
        // No value stands for an empty quantity, which must be stored as null and not as 0.
        std::optional<double> quantity;
        const char *date;
        // Taken from the file's own column; the second row leaves it empty and gets ZADMIN.
        const char *user;
    } expected[] = {
        {1001, "C,1", 100, 8, "2024-03-01", "ANA"},
        {1001, "C \"2\"", 100, 7.25, "2024-03-02", "ZADMIN"},
        {1002, "A\nB", 110, std::nullopt, "2024-03-03", "X"},
        {12345678901.0, "D", -32768, -150, "2024-03-04", "X"},
    };
    for (const auto &e : expected) {
        EXPECT_EQ(rows.FieldByName(QStringLiteral("COD_EMPL")).AsFloat(), e.employee);
        EXPECT_EQ(rows.FieldByName(QStringLiteral("NRO_CONT")).AsString(), QString::fromUtf8(e.contract));
        EXPECT_EQ(rows.FieldByName(QStringLiteral("COD_CONC")).AsInteger(), e.payConcept);
        if (e.quantity)
            EXPECT_EQ(rows.FieldByName(QStringLiteral("CAN_ACUM")).AsFloat(), *e.quantity);
        else
            EXPECT_TRUE(rows.FieldByName(QStringLiteral("CAN_ACUM")).IsNull());
        // Stored as the dates the process binds, so its range test compares like with like.
        EXPECT_EQ(rows.FieldByName(QStringLiteral("FEC_TEXT")).AsString(), QString::fromLatin1(e.date));
        EXPECT_EQ(rows.FieldByName(QStringLiteral("ACT_USUA")).AsString(), QString::fromLatin1(e.user));
        // The file has no such column, so the import itself supplies the state.
        EXPECT_EQ(rows.FieldByName(QStringLiteral("ACT_ESTA")).AsString(), QStringLiteral("A"));
        // Keeps the query in step with the expected rows.
        rows.Next();
    }
}

TEST_F(ZadminHours, EachImportBringsThePlannersStatisticsUpToDate)
{
    // sqlite_stat1 begins with the number of rows the table held when ANALYZE read it
    const auto analysedRows = [&] {
        // The cast reads the number at the start of the text and ignores the rest. The index is
        // named because the table can have one statistics row for each of its indexes.
        return ScalarOf(*connection, QStringLiteral("SELECT CAST(stat AS INTEGER) FROM sqlite_stat1 WHERE "
                                                    "tbl = 'NM_ACUMU' AND idx = 'NM_ACUMU_FECHA'"));
    };
    ASSERT_EQ(import(Header + "1,1001,C1,100,2024-03-01,8,2024-03-01,2024-03-31\n").ExitCode, 0);
    EXPECT_EQ(analysedRows(), 1);
    ASSERT_EQ(import(Header + "1,1001,C1,100,2024-03-02,8,2024-03-01,2024-03-31\n"
                              "1,1002,C1,100,2024-03-02,8,2024-03-01,2024-03-31\n")
                  .ExitCode,
              0);
    // One row from the first file and two from the second. A 1 here would mean that the second
    // import left the old statistics in place.
    EXPECT_EQ(analysedRows(), 3);
}

TEST_F(ZadminHours, ASpreadsheetsSemicolonFileInASpanishLocaleLoads)
{
    // As a spreadsheet saves "CSV UTF-8" in a Spanish locale: a byte-order mark, semicolons, decimal
    // commas, day-first dates, CRLF, and a column of the office's own.
    const TZadminRun run =
        import("\xef\xbb\xbf"
               "COD_EMPR;COD_EMPL;NRO_CONT;COD_CONC;FEC_ACUM;CAN_ACUM;FEC_INIC;FEC_FINA;OBSERVACION\r\n"
               "1;1001;C1;100;01/03/2024;7,5;01/03/2024;31/03/2024;revisado por Peña\r\n"
               "1;1001;C1;100;2/3/2024;8;01/03/2024;31/03/2024;\r\n");
    ASSERT_EQ(run.ExitCode, 0) << run;
    EXPECT_TRUE(run.Out.contains(QStringLiteral("2 filas cargadas en NM_ACUMU"))) << run;
    // A column the import does not know costs a warning but does not stop the load.
    EXPECT_TRUE(run.Err.contains(QStringLiteral("aviso: línea 1: se ignoran las columnas")) &&
                run.Err.contains(QStringLiteral("OBSERVACION")))
        << run;
    // The decimal comma became 7.5 and the day-first dates were stored year first.
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM NM_ACUMU WHERE CAN_ACUM = 7.5 AND "
                                                   "FEC_ACUM = '2024-03-01' AND FEC_FINA = '2024-03-31'")),
              1);
    // "2/3/2024" is the second of March; read month first it would be 3 February and this count
    // would be 0.
    EXPECT_EQ(
        ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM NM_ACUMU WHERE FEC_ACUM = '2024-03-02'")),
        1);
}

TEST_F(ZadminHours, BadFilesNameTheLineAndLoadNothing)
{
    const QByteArray good = "1,1,C1,100,2024-03-01,8,2024-03-01,2024-03-31\n";
    // More rows than one insert statement takes; the employee of line 30 repeats line 2's key.
    QByteArray manyRows = Header;
    for (int row = 1; row <= 1200; ++row)
        manyRows +=
            "1," + QByteArray::number(row == 29 ? 1 : row) + ",C1,100,2024-03-01,8,2024-03-01,2024-03-31\n";
    // Each content holds one mistake. An unquoted decimal comma turns 8 fields into 9, so it is
    // reported as a wrong count, while an open quote swallows the rest of the file and is reported
    // where its record starts.
    const struct
    {
        const char *name;
        QByteArray content;
        const char *fault; // the whole line of the report
    } cases[] = {
        {"empty file", "", "línea 1: falta la fila de encabezado"},
        {"missing column",
         "COD_EMPR,COD_EMPL,NRO_CONT,COD_CONC,CAN_ACUM,FEC_INIC,FEC_FINA\n1,1,C1,100,8,"
         "2024-03-01,2024-03-31\n",
         "línea 1: falta la columna FEC_ACUM"},
        {"column twice", Header.chopped(1) + ",cod_conc\n" + good.chopped(1) + ",1\n",
         "línea 1: la columna COD_CONC aparece dos veces"},
        {"bad date", Header + good + "1,1,C1,100,2024-02-30,8,2024-02-01,2024-02-29\n",
         "línea 3, columna FEC_ACUM, valor \"2024-02-30\": esa fecha no existe"},
        {"date in another form", Header + good + "1,1,C1,100,2024-03-02,8,03-01-2024,2024-03-31\n",
         "línea 3, columna FEC_INIC, valor \"03-01-2024\": no es una fecha"},
        {"thousands separator", Header + "1,1,C1,100,2024-03-01,\"1.000,5\",2024-03-01,2024-03-31\n",
         "línea 2, columna CAN_ACUM, valor \"1.000,5\": no es un número"},
        {"number with text", Header + "1,1,C1,100,2024-03-01,8h,2024-03-01,2024-03-31\n",
         "línea 2, columna CAN_ACUM, valor \"8h\": no es un número"},
        {"not a number", Header + "1,1,C1,100,2024-03-01,nan,2024-03-01,2024-03-31\n",
         "línea 2, columna CAN_ACUM, valor \"nan\": no es un número"},
        {"integer with a fraction", Header + "1,1,C1,100.5,2024-03-01,8,2024-03-01,2024-03-31\n",
         "línea 2, columna COD_CONC, valor \"100.5\": no es un número entero"},
        {"integer out of range", Header + "1,1,C1,40000,2024-03-01,8,2024-03-01,2024-03-31\n",
         "línea 2, columna COD_CONC, valor \"40000\": fuera del rango -32768 a 32767"},
        {"unknown company", Header + good + "9,1,C1,100,2024-03-02,8,2024-03-01,2024-03-31\n",
         "línea 3, columna COD_EMPR, valor \"9\": la empresa 9 no existe en GN_EMPRE"},
        {"missing value", Header + ",1,C1,100,2024-03-01,8,2024-03-01,2024-03-31\n",
         "línea 2, columna COD_EMPR, valor \"\": falta el valor"},
        {"contract too long", Header + "1,1,C1234567890123,100,2024-03-01,8,2024-03-01,2024-03-31\n",
         "línea 2, columna NRO_CONT, valor \"C1234567890123\": más de 12 caracteres"},
        {"too few fields", Header + good + "1,1,C1,100,2024-03-02,8,2024-03-01\n",
         "línea 3: se esperaban 8 campos y hay 7"},
        {"unquoted decimal comma", Header + "1,1,C1,100,2024-03-01,8,5,2024-03-01,2024-03-31\n",
         "línea 2: se esperaban 8 campos y hay 9"},
        {"quote left open", Header + good + "1,1,\"C1,100,2024-03-02,8,2024-03-01,2024-03-31\n",
         "línea 3: comillas sin cerrar"},
        {"text after the closing quote", Header + "1,1,\"C1\"x,100,2024-03-01,8,2024-03-01,2024-03-31\n",
         "línea 2: texto después de las comillas de cierre"},
        {"quote inside a plain field", Header + "1,1,C\"1,100,2024-03-01,8,2024-03-01,2024-03-31\n",
         "línea 2: comillas dentro de un campo sin comillas"},
        // a multi-line field moves the lines that follow
        {"line count after a quoted line break",
         Header + "1,1,\"C\n1\",100,2024-03-01,8,2024-03-01,2024-03-31\n1,1,C1,100,2024-03-01,x,2024-03-01,"
                  "2024-03-31\n",
         "línea 4, columna CAN_ACUM"},
        {"repeated key", manyRows, "línea 30: repite la fila de la línea 2"},
    };
    // The cases share one database, so a row let in by one would also spoil the count of the next.
    for (const auto &c : cases) {
        const TZadminRun run = import(c.content);
        EXPECT_EQ(run.ExitCode, 1) << c.name << "\n" << run;
        // The text has to follow the heading directly, so the fault is the first one reported, and
        // "1 error" rules out a second report of the same mistake. Only its beginning need be
        // given: the case with the quoted line break stops after the column name.
        EXPECT_TRUE(run.Err.contains(QStringLiteral("hours.csv: 1 error, no se cargó nada:\n  ") +
                                     QString::fromUtf8(c.fault)))
            << c.name << "\n"
            << run;
        EXPECT_EQ(hoursRows(), 0) << c.name;
    }
}

TEST_F(ZadminHours, EveryFaultOfAFileIsReportedInOnePass)
{
    // Five mistakes on four lines, among good ones: one round shows them all, in the file's order.
    const TZadminRun run = import(Header + "1,1,C1,100,2024-03-01,8,2024-03-01,2024-03-31\n"
                                           "1,1,C1,100,2024-03-02,8h,2024-03-01,2024-03-31\n"
                                           "9,1,C1,100,2024-03-03,8,31/02/2024,2024-03-31\n"
                                           "1,1,C1,100,2024-03-04,8,2024-03-01\n"
                                           "1,1,C1,100,2024-03-01,8,2024-03-01,2024-03-31\n"
                                           "1,2,C1,100,2024-03-01,8,2024-03-01,2024-03-31\n");
    EXPECT_EQ(run.ExitCode, 1) << run;
    EXPECT_TRUE(run.Err.contains(QStringLiteral(
        "hours.csv: 5 errores, no se cargó nada:\n"
        "  línea 3, columna CAN_ACUM, valor \"8h\": no es un número (se escribe 7.5 o 7,5, sin "
        "separador de miles)\n"
        "  línea 4, columna FEC_INIC, valor \"31/02/2024\": esa fecha no existe\n"
        "  línea 4, columna COD_EMPR, valor \"9\": la empresa 9 no existe en GN_EMPRE\n"
        "  línea 5: se esperaban 8 campos y hay 7\n"
        "  línea 6: repite la fila de la línea 2 (mismos COD_EMPR, COD_EMPL, NRO_CONT, "
        "COD_CONC, FEC_ACUM)\n")))
        << run;
    EXPECT_EQ(hoursRows(), 0);

    // A file of faults only shows the first hundred and counts the rest.
    QByteArray bad = Header;
    for (int row = 1; row <= 250; ++row)
        bad += "1," + QByteArray::number(row) + ",C1,100,2024-03-01,x,2024-03-01,2024-03-31\n";
    const TZadminRun many = import(bad);
    EXPECT_EQ(many.ExitCode, 1);
    EXPECT_TRUE(many.Err.contains(QStringLiteral("250 errores, no se cargó nada:"))) << many;
    // Counts only the indented report lines; the heading and the closing count begin differently.
    EXPECT_EQ(many.Err.count(QStringLiteral("\n  línea ")), 100) << many;
    EXPECT_TRUE(many.Err.contains(QStringLiteral("  línea 101, columna CAN_ACUM"))) << many;
    EXPECT_TRUE(many.Err.contains(QStringLiteral("\n  ... y 150 errores más\n"))) << many;
}

TEST_F(ZadminHours, AKeyTheTableHoldsIsNamedAndReplaceReplacesTheFilesKeysOnly)
{
    // More rows than one insert statement takes.
    QByteArray rows = Header;
    for (int row = 1; row <= 1200; ++row)
        rows += "1," + QByteArray::number(row) + ",C1,100,2024-03-01,8,2024-03-01,2024-03-31\n";
    ASSERT_EQ(import(rows).ExitCode, 0);
    // A row outside the keys that are replaced later, of another employee and month. With it the
    // table holds 1201 rows.
    ASSERT_EQ(import(Header + "1,5000,C1,100,2024-04-01,8,2024-04-01,2024-04-30\n").ExitCode, 0);

    // Employee 7 has the first of these keys in the table already; the second, a day later, is
    // new.
    const QByteArray again = Header + "1,7,C1,100,2024-03-01,2.5,2024-03-01,2024-03-31\n"
                                      "1,7,C1,100,2024-03-02,3,2024-03-01,2024-03-31\n";
    // Without --replace a single known key refuses the whole file, so the new row does not go in
    // either.
    const TZadminRun refused = import(again);
    EXPECT_EQ(refused.ExitCode, 1) << refused;
    EXPECT_TRUE(refused.Err.contains(QStringLiteral(
        "1 error, no se cargó nada:\n  línea 2: la fila ya está en NM_ACUMU (COD_EMPR 1, COD_EMPL 7, "
        "NRO_CONT C1, COD_CONC 100, FEC_ACUM 2024-03-01); --replace la reemplaza")))
        << refused;
    // The message must come from the import's own words, with the line and the key, and not from
    // the database's constraint.
    EXPECT_FALSE(refused.Err.contains(QStringLiteral("UNIQUE"))) << refused;
    EXPECT_EQ(hoursRows(), 1201);

    // The same content under --replace. The number of replaced rows is reported apart from the
    // number loaded.
    const TZadminRun replaced =
        zadmin({QStringLiteral("import-hours"), write(QStringLiteral("again.csv"), again),
                QStringLiteral("--replace")});
    ASSERT_EQ(replaced.ExitCode, 0) << replaced;
    EXPECT_TRUE(replaced.Out.contains(QStringLiteral("2 filas cargadas en NM_ACUMU (1 reemplazadas)")))
        << replaced;
    // From 1201 rows one was replaced and one added.
    EXPECT_EQ(hoursRows(), 1202);
    EXPECT_EQ(ScalarOf(*connection,
                       QStringLiteral(
                           "SELECT COUNT(*) FROM NM_ACUMU WHERE COD_EMPL = 7 AND FEC_ACUM = '2024-03-01' "
                           "AND CAN_ACUM = 2.5")),
              1);
    // Of the 1201 rows with 8 hours only that of employee 7 changed. A replacement that cleared
    // the month or the company would leave far fewer.
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM NM_ACUMU WHERE CAN_ACUM = 8")),
              1200);
}

TEST_F(ZadminHours, DeleteHoursRemovesTheRangeAndSaysHowMany)
{
    // Three employees with five days each, 15 rows from 1 to 5 March.
    QByteArray rows = Header;
    for (int employee = 1; employee <= 3; ++employee)
        for (int day = 1; day <= 5; ++day)
            rows += "1," + QByteArray::number(employee) + ",C1,100,2024-03-0" + QByteArray::number(day) +
                    ",8,2024-03-01,2024-03-31\n";
    ASSERT_EQ(import(rows).ExitCode, 0);
    // The range is fixed at 2 to 3 March, both days included; the extra arguments narrow it to an
    // employee or leave it open.
    const auto deleteHours = [&](const QStringList &more) {
        return zadmin(QStringList{QStringLiteral("delete-hours"), QStringLiteral("--company"),
                                  QStringLiteral("1"), QStringLiteral("--from"), QStringLiteral("2024-03-02"),
                                  QStringLiteral("--to"), QStringLiteral("2024-03-03")} +
                      more);
    };
    // Employee 2 has one row on each of the two days.
    const TZadminRun one = deleteHours({QStringLiteral("--employee"), QStringLiteral("2")});
    ASSERT_EQ(one.ExitCode, 0) << one;
    EXPECT_TRUE(one.Out.contains(QStringLiteral("delete-hours: 2 filas borradas de NM_ACUMU"))) << one;
    // Without an employee the range covers everybody, but employee 2 has nothing left in it: the
    // remaining two employees give 4 rows.
    const TZadminRun all = deleteHours({});
    ASSERT_EQ(all.ExitCode, 0) << all;
    EXPECT_TRUE(all.Out.contains(QStringLiteral("4 filas borradas"))) << all;
    // 15 - 2 - 4 rows stay, three days for each employee.
    EXPECT_EQ(hoursRows(), 9);
    EXPECT_EQ(ScalarOf(*connection, QStringLiteral("SELECT COUNT(*) FROM NM_ACUMU WHERE FEC_ACUM IN "
                                                   "('2024-03-02', '2024-03-03')")),
              0);
    // A range with no rows is reported as a count of zero.
    EXPECT_TRUE(deleteHours({}).Out.contains(QStringLiteral("0 filas borradas")));

    // A company that does not exist is an error rather than a deletion of zero rows, so a mistyped
    // number is noticed.
    const TZadminRun unknown =
        zadmin({QStringLiteral("delete-hours"), QStringLiteral("--company"), QStringLiteral("9"),
                QStringLiteral("--from"), QStringLiteral("2024-03-01"), QStringLiteral("--to"),
                QStringLiteral("2024-03-31")});
    EXPECT_EQ(unknown.ExitCode, 1) << unknown;
    EXPECT_TRUE(unknown.Err.contains(QStringLiteral("la empresa 9 no existe en GN_EMPRE"))) << unknown;
    // An argument that cannot be read ends with 2, unlike the 1 of a command that was understood
    // but refused.
    EXPECT_EQ(deleteHours({QStringLiteral("--employee"), QStringLiteral("dos")}).ExitCode, 2);
    EXPECT_EQ(hoursRows(), 9);
}

TEST_F(ZadminHours, EmployeesBiEmpleLacksLoadWithOneWarningEach)
{
    // Employee 1 is on record and 77 is not, so only the latter can bring a warning.
    connection->ExecSQL(QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, APE_EMPL, NOM_EMPL, "
                                       "EST_EMPL, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, 1, 'Uno', 'Uno', "
                                       "'A', 'T', '2024-01-01', 'A')"));
    const TZadminRun run = import(Header + "1,1,C1,100,2024-03-01,8,2024-03-01,2024-03-31\n"
                                           "1,77,C1,100,2024-03-01,8,2024-03-01,2024-03-31\n"
                                           "1,77,C1,100,2024-03-02,8,2024-03-01,2024-03-31\n");
    ASSERT_EQ(run.ExitCode, 0) << run;
    // The hours of the unknown employee are loaded all the same; unlike an unknown company, this
    // does not refuse the file.
    EXPECT_EQ(hoursRows(), 3);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("aviso: línea 3: el empleado 77 no existe en BI_EMPLE")))
        << run;
    // Employee 77 has two rows but is named once.
    EXPECT_EQ(run.Err.count(QStringLiteral("aviso")), 1) << run;
}

// Payroll rows as a run of the process leaves them: two periods inside March, one reaching past it,
// one of another company; names for the employee, the concept and the prototype of some.
void AddPayroll(TDbConnection &connection)
{
    // Employee 2002 and concept 110 get no name on purpose, so that the export has to keep such
    // rows and leave the name fields empty.
    const char *statements[] = {
        "INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (2, 'Dos', 'T', "
        "'2024-01-01', 'A')",
        "INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, APE_EMPL, NOM_EMPL, EST_EMPL, ACT_USUA, ACT_HORA, "
        "ACT_ESTA) "
        "VALUES (1, 1001, 'Quispe Peña', 'Ana', 'A', 'T', '2024-01-01', 'A')",
        "INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT, TIP_PROT) VALUES (1, 10, 'Horas', 'P')",
        "INSERT INTO NM_CONCE (COD_EMPR, COD_CONC, NOM_CONC, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, 100, "
        "'Ordinarias', 'T', '2024-01-01', 'A')",
    };
    for (const char *statement : statements)
        connection.ExecSQL(QString::fromUtf8(statement));
    // Each text supplies the first seven columns of the insert below, from company to quantity.
    // The fourth row ends on 15 April and the fifth belongs to company 2, so an export of company
    // 1 for March takes just the first three.
    const char *payroll[] = {
        "1, 1001, 'C,1', 100, '2024-03-01', '2024-03-31', 176",
        "1, 1001, 'C,1', 110, '2024-03-01', '2024-03-31', 12.75",
        "1, 2002, 'X\"Y', 100, '2024-03-16', '2024-03-31', 0.1",
        "1, 2002, 'X\"Y', 100, '2024-03-16', '2024-04-15', 99",
        "2, 1001, 'C,1', 100, '2024-03-01', '2024-03-31', 160",
    };
    for (const char *values : payroll)
        connection.ExecSQL(
            QStringLiteral("INSERT INTO NM_NOVHO (COD_EMPR, COD_EMPL, NRO_CONT, COD_CONC, FEC_INIC, "
                           "FEC_FINA, CAN_ACUM, COD_PROT, FEC_DESD, FEC_HAST, GUI_PROC, RMT_IPRO, "
                           "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (%1, 10, '2024-03-01', "
                           "'2024-03-31', '{G}', 1, 'T', '2024-04-01', 'A')")
                .arg(QLatin1String(values)));
}

TEST_F(ZadminHours, ExportedPayrollImportsIntoAFreshDatabaseAfterTheMasterData)
{
    AddPayroll(*connection);
    const QString file = dir.filePath(QStringLiteral("payroll.csv"));
    const TZadminRun exported = exportMarch(file);
    ASSERT_EQ(exported.ExitCode, 0) << exported;
    QFile csv(file);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // The whole file is compared, line ends included. The first eight columns are those an import
    // needs, with FEC_ACUM filled from the end of the period; the names follow them. A comma or a
    // quote in a contract puts it in quotes, and missing names become empty fields.
    EXPECT_EQ(QString::fromUtf8(csv.readAll()),
              QStringLiteral(
                  "COD_EMPR,COD_EMPL,NRO_CONT,COD_CONC,FEC_ACUM,CAN_ACUM,FEC_INIC,FEC_FINA,APE_EMPL,"
                  "NOM_EMPL,NOM_CONC,COD_PROT,NOM_PROT\r\n"
                  "1,1001,\"C,1\",100,2024-03-31,176,2024-03-01,2024-03-31,Quispe Peña,Ana,Ordinarias,"
                  "10,Horas\r\n"
                  "1,1001,\"C,1\",110,2024-03-31,12.75,2024-03-01,2024-03-31,Quispe Peña,Ana,,10,Horas\r\n"
                  "1,2002,\"X\"\"Y\",100,2024-03-31,0.1,2024-03-16,2024-03-31,,,Ordinarias,10,Horas\r\n"));

    // A fresh database knows no company: the master data first, each from a file of its own.
    const QString fresh = dir.filePath(QStringLiteral("fresh.sqlite"));
    // Like the fixture's zadmin, but on the second database, which gets neither a company nor
    // employees beforehand.
    const auto freshZadmin = [&](const QStringList &arguments) {
        return RunZadminProgram(QStringList{QStringLiteral("--db"), fresh} + arguments);
    };
    ASSERT_EQ(freshZadmin({QStringLiteral("init")}).ExitCode, 0);
    // The export alone is not enough: the very file that loads further down is refused while the
    // company is missing.
    const TZadminRun early = freshZadmin({QStringLiteral("import-hours"), file});
    EXPECT_EQ(early.ExitCode, 1);
    EXPECT_TRUE(early.Err.contains(QStringLiteral("la empresa 1 no existe en GN_EMPRE"))) << early;
    // The commands run in this order, companies first. The files use semicolons and CRLF, as a
    // spreadsheet might save them, and one employee has a lower-case state, which must be
    // accepted.
    const struct
    {
        const char *command;
        QByteArray content;
    } master[] = {
        {"import-companies",
         "COD_EMPR;NOM_EMPR;NIT_EMPR;PAI_EMPR\r\n1;Textiles Andinos;20512345678;Perú\r\n"},
        {"import-employees",
         "COD_EMPR;COD_EMPL;APE_EMPL;NOM_EMPL;REL_EMPL;EST_EMPL\r\n1;1001;Quispe Peña;Ana;DNI1;A\r\n"
         "1;2002;Rojas;Luis;DNI2;a\r\n"},
        {"import-prototypes", "COD_EMPR;COD_PROT;NOM_PROT;TIP_PROT\r\n1;10;Horas;P\r\n"},
        {"import-concepts", "COD_EMPR;COD_PROT;COD_CONC\r\n1;10;100\r\n1;10;110\r\n"},
        {"import-concept-names", "COD_EMPR;COD_CONC;NOM_CONC\r\n1;100;Ordinarias\r\n"},
    };
    for (const auto &m : master) {
        const TZadminRun run =
            freshZadmin({QString::fromLatin1(m.command),
                         write(QString::fromLatin1(m.command) + QStringLiteral(".csv"), m.content)});
        // Stops at the first command that fails, because the hours import relies on this data.
        ASSERT_EQ(run.ExitCode, 0) << m.command << "\n" << run;
    }
    const TZadminRun imported = freshZadmin({QStringLiteral("import-hours"), file});
    ASSERT_EQ(imported.ExitCode, 0) << imported;
    EXPECT_TRUE(imported.Out.contains(QStringLiteral("3 filas cargadas"))) << imported;
    // The names that the export added are passed over with a warning, so the file needs no editing
    // before it is imported.
    EXPECT_TRUE(imported.Err.contains(QStringLiteral("se ignoran las columnas")) &&
                imported.Err.contains(QStringLiteral("NOM_PROT")))
        << imported;
    EXPECT_FALSE(imported.Err.contains(QStringLiteral("BI_EMPLE"))) << "every employee is known\n"
                                                                    << imported;

    // Every exported payroll row came back as an accumulated row of its period, nothing else.
    const auto freshDb = OpenSqlite(fresh);
    // Attaching the first database lets a single query compare the tables of both.
    freshDb->ExecSQL(QStringLiteral("ATTACH DATABASE '%1' AS origen").arg(db()));
    EXPECT_EQ(ScalarOf(*freshDb, QStringLiteral("SELECT COUNT(*) FROM NM_ACUMU")), 3);
    // Three matches for three rows mean that each one came back. Quantities are compared exactly,
    // so 0.1 must have survived the way through text, and the accumulated date must be the end of
    // the period.
    EXPECT_EQ(
        ScalarOf(*freshDb,
                 QStringLiteral(
                     "SELECT COUNT(*) FROM NM_ACUMU a JOIN origen.NM_NOVHO n ON n.COD_EMPR = a.COD_EMPR "
                     "AND n.COD_EMPL = a.COD_EMPL AND n.NRO_CONT = a.NRO_CONT AND n.COD_CONC = "
                     "a.COD_CONC AND n.FEC_INIC = a.FEC_INIC AND n.FEC_FINA = a.FEC_FINA AND "
                     "n.CAN_ACUM = a.CAN_ACUM AND a.FEC_ACUM = a.FEC_FINA")),
        3);
}

// The parts of an xlsx file (a zip) as text.
QString XlsxPart(const QString &file, const QString &part)
{
    QProcess unzip;
    // With -p unzip writes the part to its standard output, so nothing is unpacked on disk.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, part});
    // Waits up to 30 seconds. A program that cannot start or does not finish gives an empty text,
    // which the caller has to check for.
    if (!unzip.waitForFinished(30'000))
        return {};
    return QString::fromUtf8(unzip.readAllStandardOutput());
}

TEST_F(ZadminHours, ExportAsASpreadsheetHasAHeaderFrozenPanesAndNumberFormats)
{
    AddPayroll(*connection);
    const QString file = dir.filePath(QStringLiteral("nomina.xlsx"));
    const TZadminRun exported = exportMarch(file, {QStringLiteral("--format"), QStringLiteral("xlsx")});
    ASSERT_EQ(exported.ExitCode, 0) << exported;
    EXPECT_TRUE(exported.Out.contains(QStringLiteral("3 filas escritas"))) << exported;
    QFile xlsx(file);
    ASSERT_TRUE(xlsx.open(QIODevice::ReadOnly));
    // A zip file begins with these two letters, which shows that the format option took effect and
    // no CSV text was written under this name.
    EXPECT_EQ(xlsx.read(2), QByteArray("PK"));
    // The pattern also matches names that go on after the extension, so a temporary file left next
    // to the result would appear in the list.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("nomina.xlsx*")}, QDir::Files),
              QStringList{QStringLiteral("nomina.xlsx")})
        << "no scratch file is left beside it";

    const QString sheet = XlsxPart(file, QStringLiteral("xl/worksheets/sheet1.xml"));
    // Without this check a failed unzip would appear as a long row of missing texts.
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_TRUE(
        sheet.contains(QStringLiteral("<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" "
                                      "state=\"frozen\"/>")))
        << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("<autoFilter ref=\"A1:M4\"/>"))) << sheet.toStdString();
    // A cell's text may stand in the sheet itself or in the shared table, so both are searched
    // together.
    const QString strings = sheet + XlsxPart(file, QStringLiteral("xl/sharedStrings.xml"));
    for (const char *text : {"COD_EMPR", "CAN_ACUM", "NOM_PROT", "Quispe Peña", "X\"Y", "Ordinarias"})
        EXPECT_TRUE(strings.contains(QString::fromUtf8(text))) << text;
    // Hours and dates as numbers (a date is its day count: 2024-03-31 is 45382), not as texts.
    for (const char *value : {"<v>176</v>", "<v>12.75</v>", "<v>0.1</v>", "<v>45382</v>", "<v>1001</v>"})
        EXPECT_TRUE(sheet.contains(QString::fromLatin1(value))) << value;
    // Number formats are kept in the styles and not in the sheet, hence the third part.
    const QString styles = XlsxPart(file, QStringLiteral("xl/styles.xml"));
    for (const char *format : {"formatCode=\"dd/mm/yyyy\"", "formatCode=\"#,##0.00\""})
        EXPECT_TRUE(styles.contains(QString::fromLatin1(format))) << format << styles.toStdString();

    // An unknown format counts as a wrong argument and ends with 2.
    const TZadminRun badFormat = exportMarch(file, {QStringLiteral("--format"), QStringLiteral("ods")});
    EXPECT_EQ(badFormat.ExitCode, 2) << badFormat;
}

TEST_F(ZadminHours, ExportOfAnEmptyPeriodIsJustTheHeader)
{
    // No payroll rows are added in this test, so the query behind the export finds nothing.
    const QString file = dir.filePath(QStringLiteral("empty.csv"));
    const TZadminRun run = exportMarch(file);
    ASSERT_EQ(run.ExitCode, 0) << run;
    QFile csv(file);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Compared as bytes: there is no byte-order mark in front, and the header has its line end.
    EXPECT_EQ(csv.readAll(),
              QByteArray(
                  "COD_EMPR,COD_EMPL,NRO_CONT,COD_CONC,FEC_ACUM,CAN_ACUM,FEC_INIC,FEC_FINA,APE_EMPL,NOM_EMPL,"
                  "NOM_CONC,COD_PROT,NOM_PROT\r\n"));
    // A header without rows is a valid file with nothing to load. A file without even the header
    // is refused, as the first of the bad files shows.
    EXPECT_EQ(zadmin({QStringLiteral("import-hours"), file}).ExitCode, 0);
}

} // namespace
