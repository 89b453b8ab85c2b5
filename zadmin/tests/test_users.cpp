// The user commands against a real zappserver on the database zadmin keeps: what a login sees.

#include "platform/rpc/rpcclient.h"
#include "platform/rpc/rpcerror.h"
#include "server/appsession.h"
#include "server/testing/serverprocess.h"
#include "zadmin/testing/zadminrun.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

const QString Refused = QStringLiteral("Usuario o contraseña inválidos");

class ZadminUsers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(zadmin({QStringLiteral("init")}).ExitCode, 0);
        const QString companies = dir.filePath(QStringLiteral("empresas.csv"));
        QFile file(companies);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("COD_EMPR;NOM_EMPR\r\n1;Uno\r\n2;Dos\r\n");
        file.close();
        ASSERT_EQ(zadmin({QStringLiteral("import-companies"), companies}).ExitCode, 0);
        ASSERT_EQ(
            zadmin({QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("ANA"),
                    QStringLiteral("--company"), QStringLiteral("1"), QStringLiteral("--password-stdin"),
                    QStringLiteral("--name"), QStringLiteral("Ana Quispe")},
                   "primera\n")
                .ExitCode,
            0);
        TServerDatabaseSettings database;
        database.Database = db();
        server = std::make_unique<TServerProcess>(database);
        // the refusals below are no attack: no wait after them
        server->Start({QStringLiteral("--login-delay-ms"), QStringLiteral("0")});
    }

    QString db() const { return dir.filePath(QStringLiteral("zm.sqlite")); }

    TZadminRun zadmin(const QStringList &arguments, const QByteArray &input = {}) const
    {
        return RunZadminProgram(QStringList{QStringLiteral("--db"), db()} + arguments, input);
    }

    TZadminRun user(const QStringList &arguments, const QByteArray &input = {}) const
    {
        return zadmin(QStringList{QStringLiteral("user")} + arguments, input);
    }

    // The companies the login answer lists, or the server's refusal.
    QString login(const QString &password) const
    {
        TRpcClient client;
        client.Connect(server->Host(), server->Port(), DcomClassId);
        try {
            const Variant answer = client.Authenticate(QStringLiteral("ANA"), password);
            QStringList companies;
            for (int i = 0; i <= rtl::VarArrayHighBound(answer[2]); ++i)
                companies.append(answer[2][i][0].AsString());
            return companies.join(u',');
        } catch (const ERpcError &error) {
            return error.Message;
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<TServerProcess> server;
};

TEST_F(ZadminUsers, ADisabledUserIsRefusedAsAWrongPasswordIsAndEnabledAgain)
{
    ASSERT_EQ(login(QStringLiteral("primera")), QStringLiteral("1"));
    ASSERT_EQ(login(QStringLiteral("otra")), Refused);

    const TZadminRun disabled = user({QStringLiteral("disable"), QStringLiteral("ana")});
    ASSERT_EQ(disabled.ExitCode, 0) << disabled;
    EXPECT_TRUE(disabled.Out.contains(QStringLiteral("queda desactivado"))) << disabled;
    EXPECT_EQ(login(QStringLiteral("primera")), Refused);
    EXPECT_TRUE(
        user({QStringLiteral("disable"), QStringLiteral("ANA")}).Out.contains(QStringLiteral("ya estaba")));
    const TZadminRun list = user({QStringLiteral("list")});
    ASSERT_EQ(list.ExitCode, 0) << list;
    EXPECT_TRUE(list.Out.contains(QStringLiteral("ANA      U    desactivado 1            Ana Quispe\n")))
        << list;

    ASSERT_EQ(user({QStringLiteral("enable"), QStringLiteral("ANA")}).ExitCode, 0);
    EXPECT_EQ(login(QStringLiteral("primera")), QStringLiteral("1"));
}

TEST_F(ZadminUsers, ANewPasswordReplacesTheOldOne)
{
    const TZadminRun changed =
        user({QStringLiteral("passwd"), QStringLiteral("ANA"), QStringLiteral("--password-stdin")},
             "segunda clave\n");
    ASSERT_EQ(changed.ExitCode, 0) << changed;
    EXPECT_FALSE(changed.Out.contains(QStringLiteral("segunda"))) << changed;
    EXPECT_EQ(login(QStringLiteral("primera")), Refused);
    EXPECT_EQ(login(QStringLiteral("segunda clave")), QStringLiteral("1"));

    const TZadminRun empty =
        user({QStringLiteral("passwd"), QStringLiteral("ANA"), QStringLiteral("--password-stdin")}, "\n");
    EXPECT_EQ(empty.ExitCode, 1);
    EXPECT_TRUE(empty.Err.contains(QStringLiteral("la clave está vacía"))) << empty;
    EXPECT_EQ(user({QStringLiteral("passwd"), QStringLiteral("ANA")}, "x\n").ExitCode, 2);
    EXPECT_EQ(login(QStringLiteral("segunda clave")), QStringLiteral("1"));
}

TEST_F(ZadminUsers, CompaniesAreGivenAndTakenButNeverAllTaken)
{
    ASSERT_EQ(user({QStringLiteral("companies"), QStringLiteral("ANA"), QStringLiteral("--add"),
                    QStringLiteral("2")})
                  .ExitCode,
              0);
    EXPECT_EQ(login(QStringLiteral("primera")), QStringLiteral("1,2"));
    ASSERT_EQ(user({QStringLiteral("companies"), QStringLiteral("ANA"), QStringLiteral("--remove"),
                    QStringLiteral("1")})
                  .ExitCode,
              0);
    EXPECT_EQ(login(QStringLiteral("primera")), QStringLiteral("2"));

    const struct
    {
        QStringList arguments;
        const char *message;
    } refusals[] = {
        {{QStringLiteral("--remove"), QStringLiteral("2")}, "se quedaría sin empresas"},
        {{QStringLiteral("--remove"), QStringLiteral("1")}, "no tiene la empresa 1"},
        {{QStringLiteral("--add"), QStringLiteral("9")}, "la empresa 9 no existe en GN_EMPRE"},
        // all or nothing: the good half of a refused change is not kept
        {{QStringLiteral("--add"), QStringLiteral("1"), QStringLiteral("--add"), QStringLiteral("9")},
         "la empresa 9 no existe"},
    };
    for (const auto &refusal : refusals) {
        const TZadminRun run =
            user(QStringList{QStringLiteral("companies"), QStringLiteral("ANA")} + refusal.arguments);
        EXPECT_EQ(run.ExitCode, 1) << refusal.message << "\n" << run;
        EXPECT_TRUE(run.Err.contains(QString::fromUtf8(refusal.message))) << run;
    }
    EXPECT_EQ(login(QStringLiteral("primera")), QStringLiteral("2"));
    const TZadminRun nobody = user({QStringLiteral("disable"), QStringLiteral("NADIE")});
    EXPECT_EQ(nobody.ExitCode, 1);
    EXPECT_TRUE(nobody.Err.contains(QStringLiteral("el usuario NADIE no existe"))) << nobody;
}

} // namespace
