#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <gtest/gtest.h>

// zmenu as a user runs it: the real binary, the real module beside it, a real zappserver.

namespace {

struct TSalida
{
    int Codigo = -1;
    QString Salida, Errores;
};

TSalida CorrerZmenu(const QStringList &argumentos, const QByteArray &entrada = {},
                    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment())
{
    QProcess zmenu;
    zmenu.setProcessEnvironment(entorno);
    zmenu.start(QStringLiteral(ZMENU_PATH), argumentos);
    if (!zmenu.waitForStarted(10'000))
        return {};
    zmenu.write(entrada);
    zmenu.closeWriteChannel();
    if (!zmenu.waitForFinished(60'000)) {
        zmenu.kill();
        zmenu.waitForFinished();
        return {};
    }
    return {zmenu.exitStatus() == QProcess::NormalExit ? zmenu.exitCode() : -1,
            QString::fromUtf8(zmenu.readAllStandardOutput()),
            QString::fromUtf8(zmenu.readAllStandardError())};
}

// A loopback port on which nobody listens (taken and given back at once).
quint16 PuertoLibre()
{
    QTcpServer servidor;
    servidor.listen(QHostAddress::LocalHost);
    return servidor.serverPort();
}

QStringList Prueba(const QString &servidor, const QStringList &mas = {})
{
    return QStringList{
               QStringLiteral("--selftest"), QStringLiteral("--server"),        servidor,
               QStringLiteral("--user"),     QStringLiteral("ADMIN"),           QStringLiteral("--company"),
               QStringLiteral("1"),          QStringLiteral("--password-stdin")} +
           mas;
}

TEST(Zmenu, HelpNamesTheOptions)
{
    const TSalida salida = CorrerZmenu({QStringLiteral("--help")});
    EXPECT_EQ(salida.Codigo, 0);
    for (const char *opcion :
         {"--server", "--user", "--password-stdin", "--company", "--module", "--selftest"})
        EXPECT_TRUE(salida.Salida.contains(QString::fromLatin1(opcion))) << opcion;
}

TEST(Zmenu, RunsThatCannotLogInSayWhyAndExitWith3)
{
    const QString sinServidor = QStringLiteral("127.0.0.1:%1").arg(PuertoLibre());
    struct Caso
    {
        QStringList argumentos;
        const char *motivo;
    };
    const Caso casos[] = {
        {{QStringLiteral("--nada")}, "--help"},
        {{QStringLiteral("sobra")}, "argumento de más"},
        {{QStringLiteral("--selftest"), QStringLiteral("--user"), QStringLiteral("ADMIN")}, "--server"},
        {Prueba(sinServidor).mid(0, 7), "--password-stdin"},
        {{QStringLiteral("--screenshot"), QStringLiteral("x.png")}, "--selftest"},
        {Prueba(sinServidor, {QStringLiteral("--module"), QStringLiteral("/no/existe/libDEzAravu.so")}),
         "No se pudo abrir el módulo /no/existe/libDEzAravu.so"},
        {Prueba(sinServidor), "No se puede conectar con el servidor"},
        {Prueba(QStringLiteral("127.0.0.1")), "no tiene la forma HOST:PUERTO"},
        {Prueba(QStringLiteral("host.invalid:5210")), "No se encuentra el servidor host.invalid"},
    };
    for (const Caso &caso : casos) {
        const TSalida salida = CorrerZmenu(caso.argumentos, "clave\n");
        EXPECT_EQ(salida.Codigo, 3) << caso.motivo;
        EXPECT_TRUE(salida.Errores.contains(QString::fromUtf8(caso.motivo))) << caso.motivo << "\n"
                                                                             << salida.Errores.toStdString();
    }
}

TEST(Zmenu, WithoutADisplayOnlyTheSelfTestRuns)
{
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        entorno.remove(QString::fromLatin1(variable));
    const TSalida ventana = CorrerZmenu({}, {}, entorno);
    EXPECT_EQ(ventana.Codigo, 3);
    EXPECT_TRUE(ventana.Errores.contains(QStringLiteral("no hay pantalla"))) << ventana.Errores.toStdString();

    // The self test picks the offscreen platform itself and gets as far as the server.
    const TSalida prueba =
        CorrerZmenu(Prueba(QStringLiteral("127.0.0.1:%1").arg(PuertoLibre())), "clave\n", entorno);
    EXPECT_EQ(prueba.Codigo, 3);
    EXPECT_TRUE(prueba.Errores.contains(QStringLiteral("No se puede conectar")))
        << prueba.Errores.toStdString();
}

} // namespace
