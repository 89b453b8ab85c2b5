/*
 * Exercises the log module on SQLite: the program name it falls back to, the client-side log,
 * title lines in a text file, and the split between cached log entries and flag rows. The tests
 * take the driver name as parameter and work on the fixture's modulo. Client entries are read back
 * from CdsRptErrores, database rows through the fixture's helpers. InicLog or Iniciar starts a log
 * and empties what the previous one left on the client side.
 */
#include "library/testing/casos_log.h"

INSTANTIATE_TEST_SUITE_P(SQLite, LogGnLibre, ::testing::Values(QStringLiteral("SQLite")));

TEST_P(LogGnLibre, BlankProgramTakesTheExecutablesNameInTheMastersSpelling)
{
    const QString ejecutable = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // The master row holds the name in capitals, so the result shows that its spelling is taken
    // and not the file's own.
    Ejecutar(QStringLiteral("INSERT INTO GN_PROGR VALUES ('%1', 'Pruebas', 'ADMIN', CURRENT_TIMESTAMP, 'A')")
                 .arg(ejecutable.toUpper()));
    Iniciar(1, QStringLiteral("  "));
    // The master's column is CHAR(8), shorter than the test's executable name: compare what it keeps.
    ASSERT_GE(modulo->gStCodProg.size(), 8);
    EXPECT_TRUE(ejecutable.toUpper().startsWith(modulo->gStCodProg)) << modulo->gStCodProg.toStdString();
}

TEST_P(LogGnLibre, ClientLogTrimsAndCutsAndIsEmptiedByEitherInicLog)
{
    modulo->InicLog();
    // The bracketed prefix goes along with the blanks and the tab around it, leaving "adelante".
    modulo->GrabarLogQ2Cli(QStringLiteral("  \t[ODBC]adelante  "));
    // Code 12.6 is shown rounded as 13. The limit of 1024 covers the whole entry: "<b>13:</b>" and
    // two blanks use 12 characters, leaving 1012 for the message.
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
    // The second way to start a log must empty the client entries just as InicLog does.
    Iniciar(1);
    modulo->GrabarLogQ2Cli(QStringLiteral("otra"));
    Iniciar(1);
    EXPECT_EQ(cds.RecordCount(), 0);
}

TEST_P(LogGnLibre, TitleLinesEndInABlankAndNeedAnOpenFile)
{
    EXPECT_THROW(modulo->GrabarTitulo(QStringLiteral("sin archivo")), EInOutError);
    const QString ruta = dir.filePath(QStringLiteral("errores.txt"));
    modulo->gTxArcErro.Rewrite(ruta);
    modulo->GrabarTitulo(QStringLiteral("Titulo"));
    // Closed before reading, so that buffered text has reached the disk.
    modulo->gTxArcErro.Close();
    QFile archivo(ruta);
    ASSERT_TRUE(archivo.open(QIODevice::ReadOnly));
    EXPECT_EQ(archivo.readAll(), QByteArray("Titulo \n"));

    TDateTime fin = 0;
    // The end time comes back through the second argument and must lie after the process date.
    modulo->CerrarLog(0, fin);
    EXPECT_GT(fin, FechaProceso);
}

TEST_P(LogGnLibre, ClientEntriesAreTrimmedThenCut)
{
    struct Caso
    {
        Variant codigo; // Empty: GrabarLogQ2Cli
        QString mensaje;
        QString guardado;
    };
    // A half rounds up (2.5 gives 3) and a Null code leaves the number blank. Trimming comes
    // before cutting: the message with "\t  " in front still keeps 1024 characters, where cutting
    // first would leave 1021.
    const Caso casos[] = {
        {1, QStringLiteral("fin  \r\n"), QStringLiteral("<b>1:</b>  fin")},
        {Variant::Null(), QStringLiteral("m"), QStringLiteral("<b>:</b>  m")},
        {2.5, QStringLiteral("[Microsoft]m"), QStringLiteral("<b>3:</b>  m")},
        {1, QStringLiteral("   "), QStringLiteral("<b>1:</b>")},
        {Variant(), QStringLiteral("\t  ") + Mensaje(1100), Mensaje(1024)},
        {Variant(), QStringLiteral(" [ODBC] "), QString()},
    };
    modulo->InicLog();
    for (const Caso &caso : casos) {
        if (rtl::VarIsEmpty(caso.codigo))
            modulo->GrabarLogQ2Cli(caso.mensaje);
        else
            modulo->GrabarLogCli(caso.codigo, caso.mensaje);
    }
    TClientDataSet &cds = *modulo->CdsRptErrores;
    // The message that is nothing but a prefix still counts as a record, with empty text.
    ASSERT_EQ(cds.RecordCount(), int(std::size(casos)));
    cds.First();
    for (const Caso &caso : casos) {
        EXPECT_EQ(cds.FieldByName(QStringLiteral("TXT_ERRO")).AsString(), caso.guardado)
            << caso.mensaje.toStdString();
        cds.Next();
    }
}

// InicBanderas moves the SQuery components to its connection but leaves the cache query where
// InicLogCache put it; the flag rows go to the module's own connection.
TEST_P(LogGnLibre, FlagStartMovesOnlyTheSQueryComponents)
{
    // A separate database without log tables, so any statement sent to the wrong connection shows
    // up.
    SDatabase otra;
    otra.SetDriverName(QStringLiteral("SQLite"));
    otra.Database = dir.filePath(QStringLiteral("otra.db"));
    modulo->InicLogCache(QStringLiteral("ZNMPCAHT"), 1, 77, *conexion, QStringLiteral("usr01"), FechaProceso,
                         QString(), 1);
    modulo->InicBanderas(dir.filePath(QStringLiteral("flags.txt")), otra, QStringLiteral("usr01"),
                         FechaProceso);
    modulo->GenerarBandera(QStringLiteral("bandera"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT TXT_FLAG FROM GN_DLOGF")), QStringLiteral("bandera"));

    // Written after InicBanderas, yet AplicarLogCache must still store it in the first database.
    modulo->GrabarLogQ2(QStringLiteral("en cache"));
    EXPECT_TRUE(modulo->AplicarLogCache()) << modulo->gStErrLogCache.toStdString();
    EXPECT_EQ(TextoDelHilo(1), QStringLiteral("en cache"));

    modulo->InicLog(); // direct mode on the moved count query: the other database has no log table
    EXPECT_THROW(modulo->GrabarLogQ2(QStringLiteral("directo")), Exception);
    modulo->CerrarBanderas(0, 0);
    Iniciar(1); // the queries leave the other connection before it goes
}
