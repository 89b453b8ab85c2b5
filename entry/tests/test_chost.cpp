#include "entry/tests/demoserver.h"
#include "platform/ui/testing/guitestmain.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

// The C host of tests/exports_c.c against a real zappserver, run as its own process: no QApplication, no
// display and no platform named, so the module runs its own offscreen application. The module's lines on
// the standard error are the refusals and failures, in the order the host caused them.

namespace {

TEST(CHost, LoadsUnloadsReloadsAndExitsWithoutAQApplication)
{
    QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "ZM_BATCH_MESSAGES"})
        entorno.remove(QString::fromLatin1(variable));
    QProcess host;
    host.setProcessEnvironment(entorno);
    host.start(QStringLiteral(EXPORTS_C_PATH), {DemoServer::Address(), DemoUser, DemoPassword});
    ASSERT_TRUE(host.waitForFinished(120000));
    const QString salida = QString::fromUtf8(host.readAllStandardError());
    EXPECT_EQ(host.exitStatus(), QProcess::NormalExit) << salida.toStdString();
    EXPECT_EQ(host.exitCode(), 0) << salida.toStdString();

    QStringList lineas;
    for (const QString &linea : salida.split(u'\n'))
        if (linea.startsWith(u"DEzAravu: "))
            lineas.append(linea);
    ASSERT_EQ(lineas.size(), 5) << salida.toStdString();
    EXPECT_EQ(lineas[0], QStringLiteral("DEzAravu: El módulo ya está cargado"));
    EXPECT_NE(lineas[1], lineas[0]) << "the failed start-up says why";
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(lineas[i], QStringLiteral("DEzAravu: El módulo no está cargado"));
}

} // namespace
