// What a client sends as a user name reaches the server log as one line of its own: escaped, cut
// short, and never able to forge another line.

#include "platform/rpc/rpcclient.h"
#include "server/appsession.h"
#include "server/logtext.h"
#include "server/testing/serverprocess.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Sends a hostile user name down the two routes that log one, the connection's own authentication
// and the ProgramLogin call, and then reads the server's error output line by line. The escaping
// function LogText is first pinned down on its own with literal results, so the server test can
// use it to build the lines it expects.
const QString Password = QStringLiteral("clave-secreta-1");

TEST(LogText, ControlAndUnprintableCharactersAreEscapedAndLongTextCut)
{
    const struct
    {
        QString Text;
        QString Logged;
    } cases[] = {
        {QStringLiteral("ANA"), QStringLiteral("ANA")},
        {QStringLiteral("Peñalolén"), QStringLiteral("Peñalolén")},
        {QStringLiteral("A\nB\r\tC"), QStringLiteral("A\\nB\\r\\tC")},
        {QStringLiteral("say \"hi\" \\o/"), QStringLiteral("say \\\"hi\\\" \\\\o/")},
        {QString::fromUtf8("\x01\x1b[31m\x7f"), QStringLiteral("\\x01\\x1b[31m\\x7f")},
        {QString(QChar(0x85)) + QChar(0x202E) + QChar(0x2028), QStringLiteral("\\x85\\u202e\\u2028")},
        {QString(70, u'x'), QString(64, u'x') + QStringLiteral("...")},
        {QString(64, u'\n'), QStringLiteral("\\n").repeated(64)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LogText(c.Text), c.Logged) << c.Text.toStdString();
}

TEST(LoginLog, AUserNameWithLineBreaksAndControlCharactersLogsOneEscapedLine)
{
    TServerProcess server;
    server.AddUser(QStringLiteral("ANA"), Password, QStringLiteral("A"), {1});
    server.Start();
    const QString forged = QStringLiteral("zappserver: login accepted for user \"ADMIN\"");
    // Written raw, the first line break would put the forged text at the start of a line. The name
    // has 50 characters before the z's, so a cut at 64 keeps 14 of them.
    const QString user = QStringLiteral("EVA\n") + forged + QStringLiteral("\r\x01\x7f") + QString(500, u'z');

    TRpcClient stranger;
    stranger.Connect(server.Host(), server.Port(), DcomClassId);
    EXPECT_THROW(stranger.Authenticate(user, QStringLiteral("secreta-que-no-va")), ERpcError);
    TRpcClient ana; // ProgramLogin names a user too
    ana.Connect(server.Host(), server.Port(), DcomClassId);
    ana.Authenticate(QStringLiteral("ANA"), Password);
    // This session is already authenticated as ANA, so the refusal comes from the name inside the
    // call's arguments and not from the connection's login.
    QList<Variant> args = {rtl::VarArrayOf({"alias", Variant(user), Variant(Password), "A",
                                            Variant(int32_t(1)), "ZNmPcaht", "127.0.0.1", "DCOM", "N"}),
                           rtl::VarArrayCreate(0, -1), Variant(QString())};
    EXPECT_EQ(ana.Call(QStringLiteral("ProgramLogin"), args).AsInteger(), 1);

    const QStringList lines = server.ErrorOutput().split(u'\n', Qt::SkipEmptyParts);
    const QString escaped = LogText(user);
    // Checks the start against a literal, because the expectations below are built with LogText
    // itself and would follow any mistake in it.
    EXPECT_TRUE(escaped.startsWith(
        QStringLiteral("EVA\\nzappserver: login accepted for user \\\"ADMIN\\\"\\r\\x01\\x7fzzz")))
        << escaped.toStdString();
    const QStringList refusals = lines.filter(QStringLiteral("refused for user"));
    // Asserted rather than expected, since both entries are indexed below.
    ASSERT_EQ(refusals.size(), 2) << server.ErrorOutput().toStdString();
    EXPECT_EQ(refusals[0],
              QStringLiteral("zappserver: login refused for user \"%1\" from 127.0.0.1").arg(escaped));
    // Only the beginning is compared, as the session number that follows is not known to the test.
    EXPECT_TRUE(refusals[1].startsWith(
        QStringLiteral("zappserver: ProgramLogin refused for user \"%1\" on session ").arg(escaped)))
        << refusals[1].toStdString();
    for (const QString &line : lines) {
        EXPECT_FALSE(line.startsWith(forged)) << "forged line: " << line.toStdString();
        EXPECT_FALSE(line.contains(QChar(u'\r')) || line.contains(QChar(1))) << line.toStdString();
        // The name carries 500 z's, so a line that logged it uncut would exceed this bound.
        EXPECT_LT(line.size(), 300) << line.toStdString();
    }
}

} // namespace
