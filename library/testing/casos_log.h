/*
 * Cases that drive the data module's error log and then read GN_DLOGE back with SQL, so they judge
 * what was stored. A session comes first: InicLog writes each message directly, one growing row
 * per thread, while InicLogCache holds messages back and writes them fifty at a time, one row
 * each. GrabarLog puts a formatted code before the message and GrabarLogQ2 stores the text as
 * given. Pending cached messages short of fifty reach the table only through AplicarLogCache,
 * which reports failure by its result and leaves the reason in gStErrLogCache.
 */
#pragma once

// Error-log cases shared by the SQLite and the PostgreSQL test executables (see casosgnlibre.h).

#include "library/testing/casosgnlibre.h"
#include "platform/rtl/exception.h"

namespace {

// A whole number of days has no time part, so the dates read back can be compared for equality.
const TDateTime FechaProceso = 45000; // 14 March 2023

// Filler without tags or spaces: nothing in it is removed as a driver tag, so a stored length
// depends only on the prefix and the cut.
QString Mensaje(int longitud)
{
    return QString(longitud, u'x');
}

} // namespace

class LogGnLibre : public CasosGnLibre
{
protected:
    // Company 1 and session 77 are fixed, so the thread alone tells the sessions of a test apart.
    // The default program is in lower case on purpose: the module has to find it in the master
    // whatever its case.
    void Iniciar(int32_t hilo, const QString &programa = QStringLiteral("znmpcaht"),
                 const QString &usuario = QStringLiteral("usr01"), TDateTime fecha = FechaProceso)
    {
        modulo->InicLog(programa, 1, 77, *conexion, usuario, fecha, QString(), hilo);
    }

    // Selects by thread alone, so a test that wants separate texts must give each session its own
    // thread number.
    QString TextoDelHilo(int32_t hilo)
    {
        return Valor(QStringLiteral("SELECT TXT_ERRO FROM GN_DLOGE WHERE RMT_THRD = %1").arg(hilo));
    }

    // The count comes back as text, which is why the cases compare it with strings. The default
    // condition is true for every row and keeps the WHERE valid.
    QString Contar(const QString &condicion = QStringLiteral("1 = 1"))
    {
        return Valor(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGE WHERE ") + condicion);
    }
};

// Three messages make two rows: the second finds the row of thread 1 and is added after a CR LF,
// the third finds none for thread 2 and inserts one.
TEST_P(LogGnLibre, DirectModeInsertsThenAppendsAndAnotherThreadGetsItsOwnRow)
{
    Iniciar(1);
    modulo->GrabarLog(1, QStringLiteral("uno"));
    modulo->GrabarLog(2, QStringLiteral("dos"));
    Iniciar(2);
    modulo->GrabarLog(3, QStringLiteral("tres"));

    EXPECT_EQ(Contar(), QStringLiteral("2"));
    EXPECT_EQ(TextoDelHilo(1), QStringLiteral("<b>1:</b>  uno\r\n<b>2:</b>  dos"));
    EXPECT_EQ(TextoDelHilo(2), QStringLiteral("<b>3:</b>  tres"));
    const auto filas =
        Filas(QStringLiteral("SELECT ACT_USUA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG "
                             "FROM GN_DLOGE WHERE RMT_THRD = 1"));
    // An assertion that ends the test, because the lines below index the first row.
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0][0], QStringLiteral("usr01"));
    EXPECT_EQ(filas[0][1], QStringLiteral("A"));
    EXPECT_EQ(filas[0][2], QStringLiteral("1"));
    EXPECT_EQ(filas[0][3], QStringLiteral("77"));
    // Trimmed so that blanks padding a fixed-width column do not matter.
    EXPECT_EQ(filas[0][4].trimmed(), QStringLiteral("usr01"));
    EXPECT_EQ(filas[0][5], QStringLiteral("ZNmPcaht")); // the master's spelling, not the caller's
    EXPECT_EQ(modulo->gStCodProg, QStringLiteral("ZNmPcaht"));
    EXPECT_TRUE(modulo->gBoIndErro);
}

// Numeric codes, and texts that read as numbers, are rounded to a whole number; other texts stay
// as they are, and null, unset or empty codes leave nothing before the colon.
TEST_P(LogGnLibre, CodeTextsAndDriverTags)
{
    struct Caso
    {
        Variant codigo;
        QString mensaje;
        QString guardado;
    };
    // Tags match in any case and only the tag goes, so the blanks around it stay. Order matters:
    // "[ODB[Phys]C]" loses "[Phys]" first, which forms "[ODBC]", and that is removed in its turn;
    // "[Ph[ODBC]ys]" loses "[ODBC]" after "[Phys]" has had its pass, so the "[Phys]" it forms is
    // kept.
    const Caso casos[] = {
        {12.6, QStringLiteral("m"), QStringLiteral("<b>13:</b>  m")},
        {Variant(QStringLiteral("E-7")), QStringLiteral("m"), QStringLiteral("<b>E-7:</b>  m")},
        {Variant::Null(), QStringLiteral("m"), QStringLiteral("<b>:</b>  m")},
        {Variant(), QStringLiteral("m"), QStringLiteral("<b>:</b>  m")},
        {1, QStringLiteral("[sql server native client 11.0]Falla en [SQL Server] DBO.tabla [Otro]"),
         QStringLiteral("<b>1:</b>  Falla en  tabla [Otro]")},
        {1, QStringLiteral("[Phys][ODBC][Microsoft][FireDAC] x"), QStringLiteral("<b>1:</b>   x")},
        // Halves round away from zero; zero is a code of its own; larger than 18 digits: general form.
        {2.5, QStringLiteral("m"), QStringLiteral("<b>3:</b>  m")},
        {-12.5, QStringLiteral("m"), QStringLiteral("<b>-13:</b>  m")},
        {0, QStringLiteral("m"), QStringLiteral("<b>0:</b>  m")},
        {1e20, QStringLiteral("m"), QStringLiteral("<b>1E20:</b>  m")},
        {Variant(QStringLiteral("12.6")), QStringLiteral("m"), QStringLiteral("<b>13:</b>  m")},
        {Variant(QString()), QStringLiteral("m"), QStringLiteral("<b>:</b>  m")},
        {7, QString(), QStringLiteral("<b>7:</b>  ")},
        // Each tag once, in the list's order: a tag that a later removal joins stays.
        {1, QStringLiteral("[Ph[ODBC]ys]"), QStringLiteral("<b>1:</b>  [Phys]")},
        {1, QStringLiteral("[ODB[Phys]C]"), QStringLiteral("<b>1:</b>  ")},
        {1, QStringLiteral("[Ph[Phys]ys]"), QStringLiteral("<b>1:</b>  [Phys]")},
        {1, QStringLiteral("a [SQL SERVER NATIVE CLIENT 10.0] b [sql server native client 12.0]dbo.DBO.t"),
         QStringLiteral("<b>1:</b>  a  b t")},
        {1, QStringLiteral("[SQL Server Native Client 13.0] [Oracle]"),
         QStringLiteral("<b>1:</b>  [SQL Server Native Client 13.0] [Oracle]")},
    };
    // A new thread for each case makes each message an insert; on a shared thread the texts would
    // pile up in one row.
    int hilo = 0;
    for (const Caso &caso : casos) {
        Iniciar(++hilo);
        modulo->GrabarLog(caso.codigo, caso.mensaje);
        EXPECT_EQ(TextoDelHilo(hilo), caso.guardado) << caso.mensaje.toStdString();
    }
}

// "<b>5:</b>  " is 11 characters: a message of 1013 makes an entry of exactly 1024.
TEST_P(LogGnLibre, TheCutFallsAtTheEntrysThousandTwentyFourthCharacter)
{
    // Message length, then stored length: 1012 + 11 = 1023 fits, and 1014 + 11 = 1025 loses one
    // character.
    const std::pair<int, int> casos[] = {{1012, 1023}, {1013, 1024}, {1014, 1024}};
    int hilo = 0;
    for (const auto &[mensaje, guardado] : casos) {
        Iniciar(++hilo);
        modulo->GrabarLog(5, Mensaje(mensaje));
        EXPECT_EQ(TextoDelHilo(hilo).size(), guardado) << mensaje;
    }
}

// The limit belongs to the insert made by GrabarLog. Text added to an existing row, and whatever
// GrabarLogQ2 stores, may go beyond it.
TEST_P(LogGnLibre, InsertsCutTo1024ButAppendsAndQ2StayWhole)
{
    Iniciar(1);
    modulo->GrabarLog(5, Mensaje(1100));
    EXPECT_EQ(TextoDelHilo(1).size(), 1024);
    modulo->GrabarLog(5, Mensaje(1100));
    // The cut row, the CR LF, the prefix "<b>5:</b>  " and the whole message: 2137 characters.
    EXPECT_EQ(TextoDelHilo(1).size(), 1024 + 2 + 11 + 1100);

    Iniciar(2);
    // The leading blanks show that GrabarLogQ2 does not trim either; all 1102 characters are kept.
    modulo->GrabarLogQ2(QStringLiteral("  ") + Mensaje(1100));
    EXPECT_EQ(TextoDelHilo(2), QStringLiteral("  ") + Mensaje(1100));
}

// Neither user nor date takes part in finding the row to append to: the second session differs in
// both and still reaches the first one's row.
TEST_P(LogGnLibre, SecondSessionKeepsTheFirstUserAndAppendsDespiteAnotherDate)
{
    Iniciar(1, QStringLiteral("ZNMPCAHT"), QStringLiteral("usr01"), FechaProceso);
    modulo->GrabarLogQ2(QStringLiteral("uno"));
    Iniciar(1, QStringLiteral("ZNMPCAHT"), QStringLiteral("otro"), FechaProceso + 30);
    modulo->GrabarLogQ2(QStringLiteral("dos"));

    EXPECT_EQ(modulo->gStCodUsua, QStringLiteral("usr01"));
    EXPECT_EQ(Contar(), QStringLiteral("1"));
    EXPECT_EQ(TextoDelHilo(1), QStringLiteral("uno\r\ndos"));
    // The date is written by the insert, and appending 30 days later leaves it alone.
    EXPECT_EQ(Dato(QStringLiteral("SELECT FEC_PROC FROM GN_DLOGE")).AsDateTime(), FechaProceso);
}

TEST_P(LogGnLibre, ProgramMissingFromTheMasterStopsTheSession)
{
    // A valid session first, so there is a thread number that the failed call could overwrite.
    Iniciar(4);
    try {
        Iniciar(9, QStringLiteral("NOEXISTE"));
        FAIL() << "InicLog accepted a program the master lacks";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message,
                  QStringLiteral("Error al iniciar Log de Errores: El código de programa no ha sido "
                                 "encontrado en el maestro de programas."));
    }
    EXPECT_EQ(modulo->gInRmtThrd, 4); // the session numbers of the earlier session stay
}

// A blank name falls back to the executable's, which the master lacks here. The fields set before the
// check change; the session numbers and the date stay.
TEST_P(LogGnLibre, FailedInicLogKeepsTheEarlierSessionNumbersOnly)
{
    // An unknown name, a blank one and an empty one must all end the same way.
    for (const QString &programa : {QStringLiteral("NOEXISTE"), QStringLiteral("   "), QString()}) {
        // Opens a good session again in each round, which puts company 1 back after the failed
        // call of the round before left 2.
        Iniciar(4);
        // Puts a message in the client log, so that the count of 0 below means the failed call
        // emptied it.
        modulo->GrabarLogQ2Cli(QStringLiteral("anterior"));
        EXPECT_THROW(modulo->InicLog(programa, 2, 99, *conexion, QStringLiteral("otro"), FechaProceso + 1,
                                     QString(), 9),
                     Exception)
            << programa.toStdString();
        // Company, error flag and client log are handled before the program is looked up, so they
        // already show the failed call: 2 is its company. Session 99, thread 9 and the later date
        // never arrive.
        EXPECT_EQ(modulo->gSmCodigoEmpresa, 2);
        EXPECT_FALSE(modulo->gBoIndErro);
        EXPECT_EQ(modulo->CdsRptErrores->RecordCount(), 0);
        EXPECT_EQ(modulo->gInRmtLogP, 77);
        EXPECT_EQ(modulo->gInRmtThrd, 4);
        EXPECT_EQ(modulo->gDtFecProc, FechaProceso);
        EXPECT_EQ(modulo->gStCodUsua, QStringLiteral("usr01"));
    }
}

TEST_P(LogGnLibre, WithoutASessionTheDirectWriteFailsWithThePrefix)
{
    try {
        modulo->GrabarLog(1, QStringLiteral("uno"));
        FAIL() << "a message was written before any InicLog";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message.startsWith(QStringLiteral("Error GrabarLog: "))) << e.what();
    }
    // The failure leaves no row behind.
    EXPECT_EQ(Contar(), QStringLiteral("0"));
}

// Rows that a cached session wrote are one session and thread: a direct message appends to each.
TEST_P(LogGnLibre, DirectMessageAppendsToEveryRowOfTheSessionAndThread)
{
    // The cache never appends: "uno" and "dos" share all their keys and still become two rows.
    modulo->InicLogCache(QStringLiteral("ZNMPCAHT"), 1, 77, *conexion, QStringLiteral("usr01"), FechaProceso,
                         QString(), 1);
    modulo->GrabarLogQ2(QStringLiteral("uno"));
    modulo->GrabarLogQ2(QStringLiteral("dos"));
    ASSERT_TRUE(modulo->AplicarLogCache());
    // Back to direct mode with the same company, session and thread, so both cached rows match the
    // next message.
    Iniciar(1);
    modulo->GrabarLogQ2(QStringLiteral("tres"));

    // RMT_ERRO follows the order in which the messages were logged, which makes the row order
    // predictable.
    const auto filas = Filas(QStringLiteral("SELECT TXT_ERRO FROM GN_DLOGE ORDER BY RMT_ERRO"));
    ASSERT_EQ(filas.size(), 2u);
    EXPECT_EQ(filas[0][0], QStringLiteral("uno\r\ntres"));
    EXPECT_EQ(filas[1][0], QStringLiteral("dos\r\ntres"));
}

TEST_P(LogGnLibre, CachedRowsCarryTheSessionAsGiven)
{
    // Company, session, user and thread all differ from the values other cases use, and the user
    // has a capital, so a default or a change of case would show. Only the program is respelled,
    // as the master has it.
    modulo->InicLogCache(QStringLiteral("znmpcaht"), 3, 55, *conexion, QStringLiteral("Usr01"), FechaProceso,
                         QString(), 6);
    modulo->GrabarLog(Variant::Null(), QStringLiteral("  uno  "));
    modulo->GrabarLogQ2(QStringLiteral("  dos"));
    EXPECT_TRUE(modulo->gBoIndErro);
    ASSERT_TRUE(modulo->AplicarLogCache());

    const auto filas =
        Filas(QStringLiteral("SELECT ACT_USUA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
                             "RMT_THRD, TXT_ERRO FROM GN_DLOGE ORDER BY RMT_ERRO"));
    ASSERT_EQ(filas.size(), 2u);
    for (const QStringList &fila : filas) {
        EXPECT_EQ(fila[0], QStringLiteral("Usr01"));
        EXPECT_EQ(fila[1], QStringLiteral("A"));
        EXPECT_EQ(fila[2], QStringLiteral("3"));
        EXPECT_EQ(fila[3], QStringLiteral("55"));
        EXPECT_EQ(fila[4].trimmed(), QStringLiteral("Usr01"));
        EXPECT_EQ(fila[5].trimmed(), QStringLiteral("ZNmPcaht"));
        EXPECT_EQ(fila[6], QStringLiteral("6"));
    }
    // Four blanks before "uno": two belong to the prefix and two to the message, which is not
    // trimmed.
    EXPECT_EQ(filas[0][7], QStringLiteral("<b>:</b>    uno  "));
    EXPECT_EQ(filas[1][7], QStringLiteral("  dos"));
    EXPECT_EQ(Dato(QStringLiteral("SELECT FEC_PROC FROM GN_DLOGE WHERE RMT_THRD = 6")).AsDateTime(),
              FechaProceso);
}

// The parameterless form only turns the cache off: the session's keys go on in direct mode.
TEST_P(LogGnLibre, ParameterlessInicLogWritesTheCachedSessionDirectly)
{
    modulo->InicLogCache(QStringLiteral("ZNMPCAHT"), 1, 77, *conexion, QStringLiteral("usr01"), FechaProceso,
                         QString(), 3);
    // No AplicarLogCache follows, so the row can be found below only if the message was written at
    // once.
    modulo->InicLog();
    modulo->GrabarLog(4, QStringLiteral("directo"));
    EXPECT_EQ(TextoDelHilo(3), QStringLiteral("<b>4:</b>  directo"));
}

TEST_P(LogGnLibre, ASecondBatchWaitsForItsOwnFiftiethMessage)
{
    modulo->InicLogCache(QStringLiteral("ZNMPCAHT"), 1, 77, *conexion, QStringLiteral("usr01"), FechaProceso,
                         QString(), 1);
    // Message 50 writes the first batch and the counter starts again, so 51 to 99 are 49 pending
    // messages, one short of the next write.
    for (int i = 1; i <= 99; ++i)
        modulo->GrabarLogQ2(QStringLiteral("mensaje %1").arg(i));
    EXPECT_EQ(Contar(), QStringLiteral("50"));
    modulo->GrabarLogQ2(QStringLiteral("mensaje 100"));
    EXPECT_EQ(Contar(), QStringLiteral("100"));
    EXPECT_TRUE(modulo->AplicarLogCache()); // nothing pending
    EXPECT_EQ(Contar(), QStringLiteral("100"));
}

// A database error during the write gets the same prefix as a missing session.
TEST_P(LogGnLibre, DirectModeErrorsCarryThePrefix)
{
    Iniciar(1);
    Ejecutar(QStringLiteral("DROP TABLE GN_DLOGE"));
    try {
        modulo->GrabarLog(1, QStringLiteral("uno"));
        FAIL() << "the write succeeded without a table";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message.startsWith(QStringLiteral("Error GrabarLog: "))) << e.what();
    }
}

TEST_P(LogGnLibre, CacheWritesEveryFiftiethMessageAsOneBatch)
{
    modulo->InicLogCache(QStringLiteral("ZNMPCAHT"), 1, 77, *conexion, QStringLiteral("usr01"), FechaProceso,
                         QString(), 1);
    // One short of a batch, so the table must still be empty.
    for (int i = 1; i <= 49; ++i)
        modulo->GrabarLog(i, QStringLiteral("mensaje %1").arg(i));
    EXPECT_EQ(Contar(), QStringLiteral("0"));
    // The fiftieth message triggers the write and is itself part of it. Its text is also cut at
    // 1024, as in a direct insert.
    modulo->GrabarLog(50, Mensaje(1100));
    EXPECT_EQ(Contar(), QStringLiteral("50"));
    EXPECT_EQ(Contar(QStringLiteral("LENGTH(TXT_ERRO) = 1024")), QStringLiteral("1"));
    // Each cached row has a number of its own, with no repeats within the batch.
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(DISTINCT RMT_ERRO) FROM GN_DLOGE")), QStringLiteral("50"));

    // First message of a new batch, so it needs the explicit AplicarLogCache. Its full 1100
    // characters show that GrabarLogQ2 is not cut in the cache either.
    modulo->GrabarLogQ2(Mensaje(1100));
    EXPECT_TRUE(modulo->AplicarLogCache());
    EXPECT_EQ(Contar(QStringLiteral("LENGTH(TXT_ERRO) = 1100")), QStringLiteral("1"));
}

TEST_P(LogGnLibre, RefusedBatchStaysPendingAndTellsWhy)
{
    // From here the table refuses the text "RECHAZO", until AceptarTodoElLog lifts that below.
    RechazarLogConRechazo();
    modulo->InicLogCache(QStringLiteral("ZNMPCAHT"), 1, 77, *conexion, QStringLiteral("usr01"), FechaProceso,
                         QString(), 1);
    for (int i = 1; i <= 49; ++i)
        modulo->GrabarLogQ2(QStringLiteral("mensaje %1").arg(i));
    modulo->GrabarLogQ2(QStringLiteral("RECHAZO")); // the automatic write fails without raising

    EXPECT_EQ(Contar(), QStringLiteral("0")); // all or nothing: the 49 good rows are not written either
    EXPECT_TRUE(modulo->gStErrLogCache.contains(QStringLiteral("rechazado")))
        << modulo->gStErrLogCache.toStdString();
    // The batch is still pending, so applying it again meets the same refusal and returns false
    // instead of raising. The failed attempt must not leave its transaction open.
    EXPECT_FALSE(modulo->AplicarLogCache());
    EXPECT_FALSE(conexion->InTransaction());

    AceptarTodoElLog();
    // The same 50 messages are tried again, none lost or doubled, and the success clears the
    // earlier reason.
    EXPECT_TRUE(modulo->AplicarLogCache());
    EXPECT_EQ(Contar(), QStringLiteral("50"));
    EXPECT_TRUE(modulo->gStErrLogCache.isEmpty());
}

TEST_P(LogGnLibre, CacheWaitsForTheCallersTransactionInsteadOfRollingItBack)
{
    Ejecutar(QStringLiteral("CREATE TABLE TRABAJO (X INTEGER)"));
    modulo->InicLogCache(QStringLiteral("ZNMPCAHT"), 1, 77, *conexion, QStringLiteral("usr01"), FechaProceso,
                         QString(), 1);
    // The caller's own transaction is open when the fiftieth message comes, so the batch cannot
    // have one of its own.
    conexion->StartTransaction();
    Ejecutar(QStringLiteral("INSERT INTO TRABAJO VALUES (1)"));
    for (int i = 1; i <= 50; ++i)
        modulo->GrabarLogQ2(QStringLiteral("mensaje %1").arg(i));
    // The automatic write does not raise; the reason it was put off is only in gStErrLogCache.
    EXPECT_FALSE(modulo->gStErrLogCache.isEmpty());
    // Must hold before the Commit: had the log ended the transaction, the caller's row could be
    // gone.
    ASSERT_TRUE(conexion->InTransaction());
    conexion->Commit();

    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM TRABAJO")), QStringLiteral("1"));
    EXPECT_EQ(Contar(), QStringLiteral("0"));
    // With the transaction closed, the messages that waited are written in one go.
    EXPECT_TRUE(modulo->AplicarLogCache());
    EXPECT_EQ(Contar(), QStringLiteral("50"));
}
