/*
 * Adds log cases on the SQLite fixture to those of casos_log.inc: the program name taken from the
 * master, the client log held in a dataset, and the error text file. Each starts or empties the
 * log, writes through the module and then reads the dataset, field or file back.
 */
#include "library/testing/gnlibredb.h"

using CasosGnLibre = FixtureGnLibreSQLite;

#include "library/testing/casos_log.inc"

TEST_F(LogGnLibre, BlankProgramTakesTheExecutablesNameInTheMastersSpelling)
{
    const QString ejecutable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // Stored in upper case, so that the result shows whether the master's spelling was taken.
    Ejecutar(QStringLiteral("INSERT INTO GN_PROGR VALUES ('%1', 'Pruebas', 'ADMIN', CURRENT_TIMESTAMP, 'A')")
                 .arg(ejecutable.toUpper()));
    Iniciar(1, QStringLiteral("  "));
    // The master's column is CHAR(8), shorter than the test's executable name: compare what it keeps.
    ASSERT_GE(modulo->gStCodProg.size(), 8);
    EXPECT_TRUE(ejecutable.toUpper().startsWith(modulo->gStCodProg)) << modulo->gStCodProg.toStdString();
}

TEST_F(LogGnLibre, ClientLogTrimsAndCutsAndIsEmptiedByEitherInicLog)
{
    modulo->InicLog();
    // The bracketed prefix goes as well as the surrounding white space.
    modulo->GrabarLogQ2Cli(QStringLiteral("  \t[ODBC]adelante  "));
    // The numeric code is rounded, 12.6 becoming 13, and the 1024-character limit includes the
    // bold code prefix.
    modulo->GrabarLogCli(12.6, Mensaje(2000));
    TClientDataSet &cds = *modulo->CdsRptErrores;
    ASSERT_EQ(cds.RecordCount(), 2);
    cds.First();
    EXPECT_EQ(cds.FieldByName(QStringLiteral("TXT_ERRO")).AsString(), QStringLiteral("adelante"));
    cds.Next();
    const QString segundo = cds.FieldByName(QStringLiteral("TXT_ERRO")).AsString();
    EXPECT_EQ(segundo.size(), 1024);
    EXPECT_TRUE(segundo.startsWith(QStringLiteral("<b>13:</b>  x")));
    EXPECT_TRUE(modulo->gBoIndErro);

    modulo->InicLog();
    EXPECT_EQ(cds.RecordCount(), 0);
    EXPECT_FALSE(modulo->gBoIndErro);
    Iniciar(1);
    // Gives the second way of starting the log a row to remove.
    modulo->GrabarLogQ2Cli(QStringLiteral("otra"));
    Iniciar(1);
    EXPECT_EQ(cds.RecordCount(), 0);
}

TEST_F(LogGnLibre, TitleLinesEndInABlankAndNeedAnOpenFile)
{
    EXPECT_THROW(modulo->GrabarTitulo(QStringLiteral("sin archivo")), EInOutError);
    const QString ruta = dir.filePath(QStringLiteral("errores.txt"));
    modulo->gTxArcErro.Rewrite(ruta);
    modulo->GrabarTitulo(QStringLiteral("Titulo"));
    // Closed before reading, so that everything written has reached the file.
    modulo->gTxArcErro.Close();
    QFile archivo(ruta);
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(archivo.readAll(), QByteArray("Titulo \n"));

    // Starts at zero, so the check below proves that CerrarLog filled it in.
    TDateTime fin = 0;
    modulo->CerrarLog(0, fin);
    EXPECT_GT(fin, FechaProceso);
}
