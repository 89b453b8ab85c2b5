// The connection component against a real zappserver: both routes, late-bound calls, by-reference
// arguments, refused logins and the port from the settings file.

#include "demoserver.h"
#include "framework/sdcomconnection.h"
#include "platform/rtl/datetime.h"
#include "platform/ui/testing/guitestmain.h"
#include "server/appsession.h"

#include <QTemporaryDir>

namespace {

struct TRoute
{
    // Becomes the suffix of the test's name, where GoogleTest accepts only letters, digits and
    // underscores.
    const char *Name;
    bool Net; // the .NET route sets the package's own identity
};

class Routes : public DemoServer, public ::testing::WithParamInterface<TRoute>
{
};

TEST_P(Routes, ConnectsAuthenticatesAndCallsByNameInAnyCase)
{
    SDCOMConnection connection;
    connection.ComputerName = Address();
    connection.UserName = DemoUser;
    connection.Password = DemoPassword;
    // ClassId() prefers the package's own identifier, so setting it selects the .NET route; the
    // other branch leaves it empty and ServerGUID is sent.
    if (GetParam().Net) {
        connection.SetServerGUID(NetClassId);
        connection.SetServerName(QStringLiteral("ZNmPcahtBD.ZNmPcaht"));
    } else {
        connection.ServerGUID = DcomClassId;
        connection.ServerName = QStringLiteral("ZNmPcaht.ZNmPcahtDmr");
    }
    connection.Open();
    ASSERT_TRUE(connection.Connected());
    // Entry 0 of the login answer is the user code and entry 5 the session number.
    EXPECT_EQ(connection.SessionAnswer()[0].AsString(), DemoUser);
    EXPECT_GT(connection.SessionAnswer()[5].AsInteger(), 0);
    // Three spellings of one method, since names are matched without regard to case.
    for (const char *name : {"BuscarFechaServidor", "Buscarfechaservidor", "BUSCARFECHASERVIDOR"}) {
        QList<Variant> none;
        const TDateTime serverNow = connection.AppServer().Call(QString::fromLatin1(name), none).AsDateTime();
        // Date-times count in days, so 1.0 / 1440 allows a difference of one minute between the
        // server's clock and this one.
        EXPECT_NEAR(serverNow, rtl::Now(), 1.0 / 1440) << name;
    }
    connection.Close();
    EXPECT_FALSE(connection.Connected());
}

INSTANTIATE_TEST_SUITE_P(Both, Routes, ::testing::Values(TRoute{"Dcom", false}, TRoute{"Net", true}),
                         [](const auto &info) { return std::string(info.param.Name); });

// Unlike the client dataset's fixture, this one leaves the connection closed, because most of its
// tests are about what Open does with the fields they set.
class Connection : public DemoServer
{
protected:
    SDCOMConnection m_connection;
};

TEST_F(Connection, ByReferenceArgumentsComeBackAsTheServerLeftThem)
{
    Connect(m_connection);
    // Five arguments, the first an array holding one string. The last starts empty and is the one
    // the server fills, which is why the checks below look at args[4].
    QList<Variant> args{rtl::VarArrayOf({Variant(QStringLiteral("\"ZNmTprot\",\"ZNmTprot\""))}),
                        Variant(QStringLiteral("ANA x 1A")), Variant(QStringLiteral("A")), Variant(DemoUser),
                        Variant()};
    m_connection.AppServerCall(QStringLiteral("BuscarPathProgramaArreglo"), args);
    ASSERT_TRUE(rtl::VarIsArray(args[4]));
    EXPECT_EQ(rtl::VarArrayLowBound(args[4]), 0);
}

TEST_F(Connection, HostCredentialsAreUsedWhenNoneAreGiven)
{
    gStParUsu = DemoUser;
    gStParPas = DemoPassword;
    // UserName and Password stay empty, so Open falls back on the two globals set above; TearDown
    // clears them again.
    m_connection.ComputerName = Address();
    m_connection.ServerGUID = DcomClassId;
    m_connection.Open();
    EXPECT_EQ(m_connection.SessionAnswer()[0].AsString(), DemoUser);
}

TEST_F(Connection, AWrongPasswordIsRefusedWithTheServersText)
{
    m_connection.ComputerName = Address();
    m_connection.ServerGUID = DcomClassId;
    m_connection.UserName = DemoUser;
    m_connection.Password = QStringLiteral("otra");
    try {
        m_connection.Open();
        FAIL() << "the login was accepted";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message, QStringLiteral("Usuario o contraseña inválidos"));
    }
    // The server was reached before it refused the login, so this holds only because Open
    // disconnects when authentication raises. The call below then fails in checkConnected, without
    // reaching the server.
    EXPECT_FALSE(m_connection.Connected());
    QList<Variant> none;
    EXPECT_THROW(m_connection.AppServerCall(QStringLiteral("BuscarFechaServidor"), none), Exception);
}

TEST_F(Connection, AnUnknownClassIsRefused)
{
    m_connection.ComputerName = Address();
    m_connection.ServerGUID = QStringLiteral("{00000000-0000-0000-0000-000000000000}");
    // The credentials are valid, so the class identifier is the only thing left to refuse.
    m_connection.UserName = DemoUser;
    m_connection.Password = DemoPassword;
    EXPECT_THROW(m_connection.Open(), Exception);
    EXPECT_FALSE(m_connection.Connected());
}

TEST_F(Connection, ABadPortInTheNameIsRefusedBeforeAnyConnection)
{
    // "abc" is not a number, 0 and -5 lie below the range and 70000 lies above 65535. The text
    // checked below is the one ParseAddress raises, and Open calls that before the client
    // connects.
    for (const char *name : {"127.0.0.1:abc", "127.0.0.1:0", "127.0.0.1:70000", "127.0.0.1:-5"}) {
        SDCOMConnection connection;
        connection.ComputerName = QString::fromLatin1(name);
        connection.ServerGUID = DcomClassId;
        try {
            connection.Open();
            // ADD_FAILURE records the failure and goes on to the next name, where FAIL would leave
            // the test.
            ADD_FAILURE() << "connected to " << name;
        } catch (const Exception &error) {
            EXPECT_TRUE(
                error.Message.startsWith(QStringLiteral("Dirección del servidor de aplicaciones no válida")))
                << name;
        }
    }
}

TEST_F(Connection, ThePortComesFromTheSettingsWhenTheNameHasNone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Textos.ini"));
    // Points the settings path at the temporary file. Open reads the settings anew each time, so
    // every case sees the file just written for it.
    qputenv("ZM_SETTINGS", path.toUtf8());
    struct TCase
    {
        const char *Ini;
        bool Connects;
    };
    // %1 becomes the running server's port. The first two cases show that either key is enough; a
    // section without a port reads as 0, and so fails the same range check as the explicit port=0.
    const TCase cases[] = {
        {"[Servidor]\nport=%1\n", true},
        {"[Servidor]\nPuerto=%1\n", true},
        {"[Servidor]\n", false},
        {"[Servidor]\nport=0\n", false},
    };
    for (const TCase &c : cases) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QString::fromLatin1(c.Ini).arg(m_server.Port()).toUtf8());
        // Closing writes out what QFile still buffers; Open would otherwise read an incomplete
        // file.
        file.close();
        SDCOMConnection connection;
        // The host alone, with no colon, sends ParseAddress to the settings.
        connection.ComputerName = m_server.Host();
        connection.ServerGUID = DcomClassId;
        connection.UserName = DemoUser;
        connection.Password = DemoPassword;
        if (c.Connects) {
            connection.Open();
            EXPECT_TRUE(connection.Connected()) << c.Ini;
        } else {
            try {
                connection.Open();
                ADD_FAILURE() << "connected with " << c.Ini;
            } catch (const Exception &error) {
                // The text names the setting, which tells the missing port apart from a connection
                // that failed.
                EXPECT_TRUE(error.Message.contains(QStringLiteral("[Servidor] port"))) << c.Ini;
            }
        }
    }
    // The variable belongs to the whole process and the directory is deleted with dir, so later
    // tests must not find it set.
    qunsetenv("ZM_SETTINGS");
}

} // namespace
