/*
 * Cases for GenerarRMT, which hands out sequence numbers, and for the flag log that uses them.
 * GN_CORMT keeps the last number per company and table; the next one is one more than the larger
 * of that and the highest value in the table's column, and it is stored before it is returned. For
 * flags, InicBanderas opens the file and prepares the request, GenerarBandera writes a line to the
 * file and then a numbered row to GN_DLOGF, and CerrarBanderas ends the run. With InicLog called
 * first, flags carry its company and session.
 */
#pragma once

// Sequence-number and flag-log cases shared by the SQLite and the PostgreSQL test executables.

#include "library/testing/casosgnlibre.h"
#include "platform/db/identifier.h"

#include <QThread>
#include <algorithm>
#include <numeric>

class SecuenciasGnLibre : public CasosGnLibre
{
protected:
    // The request GenerarRMT expects, in this order: company, table, column. The company is a
    // plain int, so a case can also ask for one beyond 16 bits.
    static Variant Pedido(int empresa, const QString &tabla,
                          const QString &columna = QStringLiteral("RMT_FLAG"))
    {
        return rtl::VarArrayOf({Variant(empresa), Variant(tabla), Variant(columna)});
    }

    // Inserts a row behind the module's back: GN_CORMT learns nothing of the number, as when a
    // table was filled by other means. RMT_FLAG takes the number and RMT_LOGP is 1.
    void Bandera(int empresa, int numero)
    {
        Ejecutar(QStringLiteral("INSERT INTO GN_DLOGF VALUES ('u', CURRENT_TIMESTAMP, 'A', %1, 1, 'u', 'p', "
                                "CURRENT_TIMESTAMP, %2, 't')")
                     .arg(empresa)
                     .arg(numero));
    }
};

TEST_P(SecuenciasGnLibre, NextNumberExceedsBothTheStoredAndTheLargestInUse)
{
    struct Caso
    {
        const char *nombre;
        const char *guardado; // RMT_MAXI of GN_CORMT; nullptr: no row, "NULL": a row without number
        int mayorEnUso;       // 0: the table holds no row of the company
        int esperado;
        // The default lets the other cases leave the column out.
        const char *columna = "RMT_FLAG";
    };
    // With 10 stored and 15 in use the next is 16; with 20 stored it is 21. A missing or null
    // number counts as 0, and so does a negative one: -5 gives 1, not -4.
    const Caso casos[] = {
        {"empty", nullptr, 0, 1},
        {"table ahead", "10", 15, 16},
        {"store ahead", "20", 15, 21},
        {"null store", "NULL", 7, 8},
        {"both equal", "15", 15, 16},
        {"stored, table empty", "5", 0, 6},
        {"stored zero", "0", 0, 1},
        {"stored negative", "-5", 0, 1},
        {"no row, table in use", nullptr, 9, 10},
        {"last number there is", "2147483646", 0, 2147483647},
        {"another column", nullptr, 0, 2, "RMT_LOGP"}, // Bandera's rows carry RMT_LOGP 1
    };
    int empresa = 0;
    for (const Caso &caso : casos) {
        // A company per case keeps the sequences apart, since each company has its own.
        ++empresa;
        if (caso.guardado)
            Ejecutar(QStringLiteral("INSERT INTO GN_CORMT VALUES (%1, 'GN_DLOGF', %2)")
                         .arg(empresa)
                         .arg(QLatin1String(caso.guardado)));
        if (caso.mayorEnUso > 0)
            Bandera(empresa, caso.mayorEnUso);
        // The offset of 100 keeps these companies clear of the ones under test. Were the company
        // left out of the search, the result would be 501.
        Bandera(empresa + 100, 500); // another company's numbers play no part
        // The string_view makes this a comparison of text; two const char pointers would compare
        // addresses.
        if (caso.columna != std::string_view("RMT_FLAG"))
            Bandera(empresa, 1);
        // The table is asked for in lower case, while the stored name below is in capitals: both
        // spellings must share one sequence.
        EXPECT_EQ(
            modulo->GenerarRMT(Pedido(empresa, QStringLiteral("gn_dlogf"), QString::fromUtf8(caso.columna))),
            caso.esperado)
            << caso.nombre;
        const auto filas =
            Filas(QStringLiteral("SELECT NOM_TABL, RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = %1").arg(empresa));
        // A single row means an existing one was updated and a missing one created, never a second
        // one added.
        ASSERT_EQ(filas.size(), 1u) << caso.nombre;
        EXPECT_EQ(filas[0], QStringList({QStringLiteral("GN_DLOGF"), QString::number(caso.esperado)}))
            << caso.nombre;
    }
}

// Table and column names become part of the SQL text, as they cannot be bound as parameters, so
// anything but a plain identifier is refused, an empty or quoted name included.
TEST_P(SecuenciasGnLibre, NamesThatAreNoPlainIdentifiersAreRefusedBeforeAnyStatement)
{
    const std::pair<const char *, const char *> pedidos[] = {
        {"GN_DLOGF WHERE 1=1 --", "RMT_FLAG"},
        {"GN_DLOGF", "RMT_FLAG) FROM GN_PROGR; --"},
        {"", "RMT_FLAG"},
        {"GN_DLOGF", "\"RMT_FLAG\""},
    };
    for (const auto &[tabla, columna] : pedidos)
        EXPECT_THROW(modulo->GenerarRMT(Pedido(1, QString::fromUtf8(tabla), QString::fromUtf8(columna))),
                     EInvalidIdentifier)
            << tabla << " / " << columna;
    // Not even a row for the company was created.
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM GN_CORMT")), QStringLiteral("0"));
}

TEST_P(SecuenciasGnLibre, TheCompanyIsAnyIntegerFormWithinSixteenBits)
{
    // A 16-bit and a 64-bit integer, a double without fraction, a numeric text and the lowest
    // 16-bit value. The companies differ, so each sequence starts at 1.
    const Variant empresas[] = {Variant(int16_t(4)), Variant(int64_t(5)), Variant(6.0), Variant("7"),
                                Variant(int16_t(-32768))};
    for (const Variant &empresa : empresas) {
        // Built by hand because Pedido would turn the company into an int and lose the type under
        // test.
        const Variant pedido = rtl::VarArrayOf({empresa, Variant("GN_DLOGF"), Variant("RMT_FLAG")});
        EXPECT_EQ(modulo->GenerarRMT(pedido), 1) << empresa.AsString().toStdString();
        EXPECT_EQ(
            Valor(
                QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = %1").arg(empresa.AsString())),
            QStringLiteral("1"));
    }
    // Wrapped, 32768 would be company -32768's sequence.
    EXPECT_THROW(modulo->GenerarRMT(Pedido(32768, QStringLiteral("GN_DLOGF"))), EVariantOverflowError);
    // Still 1: the refused request did not advance the sequence it would have wrapped into.
    EXPECT_EQ(Valor(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = -32768")),
              QStringLiteral("1"));
}

// Past the largest 32-bit number there is none to give: nothing is stored and nothing wraps.
TEST_P(SecuenciasGnLibre, NoNumberPastTheLargest)
{
    // Company 1 is at the limit through the stored number, company 2 through a row in use, so both
    // sources are checked for overflow.
    Ejecutar(QStringLiteral("INSERT INTO GN_CORMT VALUES (1, 'GN_DLOGF', 2147483647)"));
    Bandera(2, 2147483647);
    EXPECT_THROW(modulo->GenerarRMT(Pedido(1, QStringLiteral("GN_DLOGF"))), ERangeError);
    EXPECT_THROW(modulo->GenerarRMT(Pedido(2, QStringLiteral("GN_DLOGF"))), ERangeError);
    EXPECT_EQ(Valor(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 1")),
              QStringLiteral("2147483647"));
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM GN_CORMT WHERE COD_EMPR = 2")), QStringLiteral("0"));
    // The failed calls must close their transaction, or the module's next work would run inside
    // it.
    EXPECT_FALSE(modulo->DBGnLibre->InTransaction());
}

// Each thread has its own data module and so its own connection, as separate callers would.
TEST_P(SecuenciasGnLibre, ConcurrentCallersNeverShareANumber)
{
    constexpr int Hilos = 4;
    constexpr int PorHilo = 150;
    // Sized before the threads start and not resized while they run. Each thread touches only its
    // own element, so no lock is needed.
    std::vector<std::vector<int32_t>> numeros(Hilos);
    std::vector<QString> errores(Hilos);
    std::vector<std::unique_ptr<QThread>> hilos;
    for (int h = 0; h < Hilos; ++h) {
        // The index is captured by value: the loop variable has moved on, and is gone, by the time
        // the thread runs.
        hilos.emplace_back(QThread::create([&, h] {
            try {
                // Created inside the thread, so the module is built, used and destroyed by the
                // same one.
                TDtmGnLibre propio;
                for (int i = 0; i < PorHilo; ++i)
                    numeros[h].push_back(propio.GenerarRMT(Pedido(7, QStringLiteral("GN_DLOGF"))));
            } catch (const Exception &e) {
                // An exception must not leave the thread's function, as that would end the
                // program. Its message is kept and checked after the wait.
                errores[h] = e.Message;
            }
        }));
    }
    // Started only once all are created, so that their calls overlap as much as possible.
    for (auto &hilo : hilos)
        hilo->start();
    // Waits up to two minutes for each thread, so a deadlock between callers fails the case
    // instead of hanging it.
    for (auto &hilo : hilos)
        ASSERT_TRUE(hilo->wait(QDeadlineTimer(120'000))) << "a caller did not finish in time";

    std::vector<int32_t> todos;
    for (int h = 0; h < Hilos; ++h) {
        EXPECT_TRUE(errores[h].isEmpty()) << errores[h].toStdString();
        todos.insert(todos.end(), numeros[h].begin(), numeros[h].end());
    }
    std::sort(todos.begin(), todos.end());
    // 4 threads with 150 numbers each must give exactly 1 to 600 once sorted, which rules out gaps
    // as well as repeats.
    std::vector<int32_t> esperados(Hilos * PorHilo);
    std::iota(esperados.begin(), esperados.end(), 1);
    EXPECT_EQ(todos, esperados);
}

TEST_P(SecuenciasGnLibre, FlagsGoToTheFileAndToNumberedRows)
{
    modulo->InicLog(QStringLiteral("znmpcaht"), 3, 55, *conexion, QStringLiteral("usr01"), 45000, QString(),
                    1);
    // The test does not create the two folders; InicBanderas has to.
    const QString archivo = dir.filePath(QStringLiteral("nuevo/banderas/flags.txt"));
    // The user "otro" is passed over because InicLog has already set one.
    modulo->InicBanderas(archivo, *conexion, QStringLiteral("otro"), 45001);
    EXPECT_EQ(modulo->gStCodProg, QStringLiteral("ZNmPcaht"));
    EXPECT_EQ(modulo->gStCodUsua, QStringLiteral("usr01"));
    modulo->GenerarBandera(QStringLiteral("primera"));
    modulo->GenerarBandera(QStringLiteral("segunda"));
    modulo->CerrarBanderas(0, 0);
    EXPECT_FALSE(modulo->gBoBanderasAbierto);

    QFile texto(archivo);
    ASSERT_TRUE(texto.open(QIODevice::ReadOnly));
    // Lines end in a bare line feed, unlike the CR LF between the messages of the error log.
    EXPECT_EQ(texto.readAll(), QByteArray("primera\nsegunda\n"));
    const auto filas = Filas(QStringLiteral("SELECT RMT_FLAG, TXT_FLAG, COD_EMPR, RMT_LOGP, COD_PROG "
                                            "FROM GN_DLOGF ORDER BY RMT_FLAG"));
    ASSERT_EQ(filas.size(), 2u);
    EXPECT_EQ(filas[0], QStringList({"1", "primera", "3", "55", "ZNmPcaht"}));
    EXPECT_EQ(filas[1], QStringList({"2", "segunda", "3", "55", "ZNmPcaht"}));

    // Closed: the file refuses the line before the database is touched.
    EXPECT_THROW(modulo->GenerarBandera(QStringLiteral("tercera")), EInOutError);
    EXPECT_EQ(Valor(QStringLiteral("SELECT COUNT(*) FROM GN_DLOGF")), QStringLiteral("2"));
}

// Without an InicLog the company and session are 0; a program and user set earlier stay, and an empty
// program takes the executable's name.
TEST_P(SecuenciasGnLibre, FlagsWithoutALogSessionUseCompanyZero)
{
    const QString archivo = dir.filePath(QStringLiteral("flags.txt"));
    modulo->InicBanderas(archivo, *conexion, QStringLiteral("usr02"), 45001);
    EXPECT_EQ(modulo->gStCodProg, QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    EXPECT_EQ(modulo->gStCodUsua, QStringLiteral("usr02"));
    // InicBanderas leaves the GenerarRMT request ready in gDataIB, in the order company, table,
    // column.
    EXPECT_EQ(modulo->gDataIB[0].AsInteger(), 0);
    EXPECT_EQ(modulo->gDataIB[1].AsString(), QStringLiteral("GN_DLOGF"));
    EXPECT_EQ(modulo->gDataIB[2].AsString(), QStringLiteral("RMT_FLAG"));

    modulo->gStCodProg = QStringLiteral("ZPRUEBA"); // the column holds 8 characters
    // Called again without closing first: the new date replaces the old one, as FEC_PROC shows
    // below, while program and user stay.
    modulo->InicBanderas(archivo, *conexion, QStringLiteral("otro"), 45002);
    EXPECT_EQ(modulo->gStCodProg, QStringLiteral("ZPRUEBA"));
    modulo->GenerarBandera(QStringLiteral("sin sesion"));
    modulo->CerrarBanderas(0, 0);
    // Closing also lets go of the query used for the inserts.
    EXPECT_FALSE(modulo->gQrTemporalB);
    EXPECT_NO_THROW(modulo->CerrarBanderas(0, 0)); // the file is no longer open: nothing to close

    const auto filas =
        Filas(QStringLiteral("SELECT ACT_USUA, ACT_ESTA, COD_EMPR, RMT_LOGP, COD_USUA, COD_PROG, "
                             "RMT_FLAG, TXT_FLAG FROM GN_DLOGF"));
    ASSERT_EQ(filas.size(), 1u);
    EXPECT_EQ(filas[0][0], QStringLiteral("usr02"));
    EXPECT_EQ(filas[0][1], QStringLiteral("A"));
    EXPECT_EQ(filas[0][2], QStringLiteral("0"));
    EXPECT_EQ(filas[0][3], QStringLiteral("0"));
    EXPECT_EQ(filas[0][4].trimmed(), QStringLiteral("usr02"));
    EXPECT_EQ(filas[0][5].trimmed(), QStringLiteral("ZPRUEBA"));
    EXPECT_EQ(filas[0][6], QStringLiteral("1"));
    EXPECT_EQ(filas[0][7], QStringLiteral("sin sesion"));
    EXPECT_EQ(Dato(QStringLiteral("SELECT FEC_PROC FROM GN_DLOGF")).AsDateTime(), 45002);
    // Company 0 gets a sequence like any other company.
    EXPECT_EQ(Valor(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 0")), QStringLiteral("1"));
}

// The flag file is opened for appending: the lines of an earlier run stay.
TEST_P(SecuenciasGnLibre, FlagFileKeepsEarlierLines)
{
    const QString archivo = dir.filePath(QStringLiteral("flags.txt"));
    {
        // The inner scope closes this file, and so flushes its line, before the module opens it.
        QFile previo(archivo);
        ASSERT_TRUE(previo.open(QIODevice::WriteOnly));
        previo.write("anterior\n");
    }
    // No InicLog sets the program here, and the executable's name might not fit the column.
    modulo->gStCodProg = QStringLiteral("ZPRUEBA");
    modulo->InicBanderas(archivo, *conexion, QStringLiteral("usr01"), 45000);
    modulo->GenerarBandera(QStringLiteral("nueva"));
    modulo->CerrarBanderas(0, 0);
    QFile texto(archivo);
    ASSERT_TRUE(texto.open(QIODevice::ReadOnly));
    EXPECT_EQ(texto.readAll(), QByteArray("anterior\nnueva\n"));
}

// The number is stored before the insert: a refused flag leaves it used, and its line in the file.
TEST_P(SecuenciasGnLibre, ARefusedFlagKeepsItsNumberUsed)
{
    if (EsPG()) {
        // PostgreSQL needs a function for its trigger. Its body is a quoted literal, so the quotes
        // within it are doubled.
        Ejecutar(QStringLiteral("CREATE FUNCTION zm_rechazo() RETURNS trigger LANGUAGE plpgsql AS "
                                "'BEGIN IF NEW.TXT_FLAG = ''RECHAZO'' THEN RAISE EXCEPTION ''rechazado''; "
                                "END IF; RETURN NEW; END'"));
        Ejecutar(QStringLiteral("CREATE TRIGGER zm_rechazo BEFORE INSERT ON GN_DLOGF FOR EACH ROW "
                                "EXECUTE FUNCTION zm_rechazo()"));
    } else {
        // SQLite holds condition and action in the trigger itself; ABORT undoes the insert and
        // reports the text the case looks for.
        Ejecutar(QStringLiteral("CREATE TRIGGER zm_rechazo BEFORE INSERT ON GN_DLOGF "
                                "WHEN NEW.TXT_FLAG = 'RECHAZO' BEGIN SELECT RAISE(ABORT, 'rechazado'); END"));
    }
    const QString archivo = dir.filePath(QStringLiteral("flags.txt"));
    modulo->InicLog(QStringLiteral("ZNMPCAHT"), 1, 77, *conexion, QStringLiteral("usr01"), 45000, QString(),
                    1);
    modulo->InicBanderas(archivo, *conexion, QStringLiteral("usr01"), 45000);
    modulo->GenerarBandera(QStringLiteral("primera"));
    try {
        modulo->GenerarBandera(QStringLiteral("RECHAZO"));
        FAIL() << "the refused flag was reported as written";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message.contains(QStringLiteral("rechazado"))) << e.what();
        // The error comes from the flag log, so it must not carry the error log's prefix.
        EXPECT_FALSE(e.Message.startsWith(QStringLiteral("Error GrabarLog"))) << e.what();
    }
    // The refused flag used up 2, so this one gets 3 and the table keeps a gap.
    modulo->GenerarBandera(QStringLiteral("tercera"));
    modulo->CerrarBanderas(0, 0);

    const auto filas = Filas(QStringLiteral("SELECT RMT_FLAG, TXT_FLAG FROM GN_DLOGF ORDER BY RMT_FLAG"));
    ASSERT_EQ(filas.size(), 2u);
    EXPECT_EQ(filas[0], QStringList({"1", "primera"}));
    EXPECT_EQ(filas[1], QStringList({"3", "tercera"}));
    EXPECT_EQ(Valor(QStringLiteral("SELECT RMT_MAXI FROM GN_CORMT WHERE COD_EMPR = 1")), QStringLiteral("3"));
    QFile texto(archivo);
    ASSERT_TRUE(texto.open(QIODevice::ReadOnly));
    // Three lines against two rows: the file is written first and is not undone when the insert
    // fails.
    EXPECT_EQ(texto.readAll(), QByteArray("primera\nRECHAZO\ntercera\n"));
}
