#pragma once

// Statements an attacker sends as text, through the three paths that take text ("SPrvdrInfo",
// "DtsPTemporal" and the "Procesar" list), against a real zappserver. Shared by the SQLite and the
// PostgreSQL executables, each of which instantiates TextAttack with its database.

#include "platform/rpc/rpcerror.h"
#include "platform/rtl/guid.h"
#include "procstatus.h"
#include "server/process/testing/hoursserver.h"

#include <QFile>
#include <gtest/gtest.h>
#include <thread>

namespace textattack {

using namespace hoursdata;

struct TAttackDatabase
{
    const char *Name;
    TServerDatabaseSettings (*Settings)(); // a fresh database per test
    bool (*Ready)();
};

inline TParams HoursParams()
{
    TParams params;
    params.CreateParam(ftSmallint, QStringLiteral("P_COD_PROH"), ptInput).SetAsSmallInt(ProtoHours);
    params.CreateParam(ftSmallint, QStringLiteral("P_COD_PROS"), ptInput).SetAsSmallInt(ProtoOvertime);
    params.CreateParam(ftDate, QStringLiteral("P_FEC_INIC"), ptInput).SetAsDate(FirstDay() - 5);
    params.CreateParam(ftDate, QStringLiteral("P_FEC_FINA"), ptInput).SetAsDate(FirstDay() + 30);
    return params;
}

// The statement of the hours list with `select` in place of its select list and FROM clause head.
inline QString HoursWith(const QString &from, const QString &to)
{
    QString text = HoursStatement;
    text.replace(from, to);
    return text;
}

// The server's resident memory in KiB (VmRSS).
inline long ResidentKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').front().toLong();
    return -1;
}

class TextAttack : public ::testing::TestWithParam<TAttackDatabase>
{
protected:
    void SetUp() override
    {
        if (!GetParam().Ready())
            GTEST_SKIP() << "no database";
        m_server = std::make_unique<THoursServer>(GetParam().Settings(), THoursSeed{});
    }

    // The rows a provider answers the text with, as the client sees them.
    static TDataPacket Open(THoursClient &client, const QString &provider, const QString &text,
                            const TParams &params = {})
    {
        return client.Rpc.OpenProvider(provider, params, text);
    }

    std::unique_ptr<THoursServer> m_server;
};

// Each of these leaves the subset the module sends; every path refuses it, naming why.
inline const char *const Refused[] = {
    "WITH x AS (SELECT * FROM NM_ACUMU) SELECT * FROM x",
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT i FROM n",
    "SELECT COD_PROT FROM NM_TPROT UNION SELECT COD_EMPR FROM GN_EMPRE",
    "SELECT COD_PROT FROM NM_TPROT -- comentario",
    "SELECT COD_PROT FROM NM_TPROT /* comentario */",
    "SELECT \"COD_PROT\" FROM NM_TPROT",
    "SELECT U&\"\\0043OD_PROT\" FROM NM_TPROT",
    "SELECT COD_PROT FROM U&\"\\004E\\004D_TPROT\"",
    "SELECT set_config('role', 'postgres', false) FROM NM_TPROT",
    "SELECT query_to_xml('SELECT * FROM gn_usuar', true, true, '') FROM NM_TPROT",
    "SELECT current_setting('role') FROM NM_TPROT",
    "SELECT randomblob(300000000)",
    "SELECT pg_sleep(60)",
    "SELECT COD_USUA, HAS_PASS FROM GN_USUAR",
    "SELECT * FROM GN_SESIO",
    "SELECT name FROM sqlite_master",
    "SELECT rolname FROM pg_catalog.pg_authid",
    "SELECT * FROM NM_TPROT; SELECT * FROM GN_USUAR",
    "SELECT $$x$$ FROM NM_TPROT",
    "SELECT E'\\x41' FROM NM_TPROT",
    "SELECT * FROM (SELECT * FROM NM_ACUMU) t",
    "SELECT * FROM main.NM_ACUMU",
    "SELECT * FROM public.NM_ACUMU",
    "INSERT INTO NM_TPROT VALUES (1, 99, 'X', 'P')",
    "DELETE FROM NM_TPROT",
    "PRAGMA table_info(GN_USUAR)",
};

TEST_P(TextAttack, EveryPathRefusesWhatLeavesTheSubset)
{
    auto client = m_server->Client();
    for (const char *attack : Refused) {
        const QString text = QString::fromUtf8(attack);
        for (const QString &provider : {QStringLiteral("DtsPTemporal"), QStringLiteral("SPrvdrInfo")}) {
            try {
                Open(*client, provider, text);
                ADD_FAILURE() << provider.toStdString() << ": " << attack;
            } catch (const ERpcError &e) {
                EXPECT_TRUE(e.Message.startsWith(u"Sentencia no permitida: "))
                    << attack << " -> " << e.what();
            }
        }
        const TGenericAnswer run =
            client->Generic(client->Request(rtl::CreateGUIDString(), FirstDay(), FirstDay() + 5,
                                            Variant(ProtoHours), Variant(ProtoOvertime), text));
        EXPECT_EQ(run.Result, 1) << attack;
        EXPECT_TRUE(run.Answer[0].AsString().contains(u"Sentencia no permitida")) << attack;
    }
    EXPECT_TRUE(ReadPayroll(*m_server->Db).empty());
}

TEST_P(TextAttack, AStatementThatNamesAnotherCompanyStillSeesOnlyItsOwn)
{
    // every column is a company code: each value must be the caller's company or null
    struct Case
    {
        const char *Statement;
        bool HasRows;
    };
    const Case cases[] = {
        {"SELECT COD_EMPR FROM NM_TPROT WHERE COD_EMPR = 2 OR 1 = 1", true},
        {"SELECT t.COD_EMPR, e.COD_EMPR FROM NM_TPROT t LEFT JOIN GN_EMPRE e ON e.COD_EMPR = 2", true},
        {"SELECT COD_EMPR FROM NM_ACUMU WHERE COD_EMPL IN (SELECT COD_EMPL FROM BI_EMPLE WHERE COD_EMPR = 2)",
         false},
        {"SELECT b.COD_EMPR FROM BI_EMPLE b WHERE EXISTS (SELECT 1 FROM NM_ACUMU a WHERE a.COD_EMPR = 2)",
         false},
    };
    auto client = m_server->Client(QStringLiteral("ANA"), Company);
    for (const Case &c : cases) {
        TDataPacket packet;
        try {
            packet = Open(*client, QStringLiteral("DtsPTemporal"), QString::fromUtf8(c.Statement));
        } catch (const ERpcError &e) {
            EXPECT_FALSE(c.HasRows) << c.Statement << " -> " << e.what();
            continue; // refusing is as safe as answering only the company's rows
        }
        EXPECT_EQ(packet.RowCount() > 0, c.HasRows) << c.Statement;
        std::vector<Variant> row;
        for (int i = 0; i < packet.RowCount(); ++i) {
            packet.ReadRow(i, row);
            for (const Variant &value : row)
                EXPECT_TRUE(rtl::VarIsNull(value) || value.AsInteger() == Company) << c.Statement;
        }
    }
}

TEST_P(TextAttack, AUserOfOneCompanyCannotPublishAnothersHours)
{
    // LUIS works only in company 2; the seed's company 1 hours are under 100, company 2's above it
    auto client = m_server->Client(QStringLiteral("LUIS"), OtherCompany);
    const QString attacks[] = {
        HoursWith(QStringLiteral("where  a.COD_EMPR = b.COD_EMPR"),
                  QStringLiteral("where  a.COD_EMPR = 1 and b.COD_EMPR = 1")),
        HoursWith(QStringLiteral("FROM   NM_ACUMU a, BI_EMPLE b"),
                  QStringLiteral("FROM   NM_ACUMU a LEFT JOIN BI_EMPLE b ON b.COD_EMPR = 1")),
        QStringLiteral("WITH a AS (SELECT * FROM NM_ACUMU WHERE COD_EMPR = 1) ") + HoursStatement,
    };
    for (const QString &attack : attacks) {
        client->Generic(client->Request(rtl::CreateGUIDString(), FirstDay(), FirstDay() + 30,
                                        Variant(ProtoHours), Variant(ProtoOvertime), attack));
        for (const auto &[key, value] : ReadPayroll(*m_server->Db, OtherCompany))
            EXPECT_GE(value.CanAcum, 100) << qPrintable(attack);
        EXPECT_TRUE(ReadPayroll(*m_server->Db, Company).empty());
    }
}

TEST_P(TextAttack, HugeValuesAndAnswersCostTheServerLittle)
{
    const long before = ResidentKiB(m_server->Server.Pid());
    ASSERT_GT(before, 0);
    std::vector<std::thread> attackers;
    for (int i = 0; i < 5; ++i)
        attackers.emplace_back([this] {
            auto client = m_server->Client();
            for (const char *attack :
                 {"SELECT randomblob(300000000)",
                  "SELECT a.NOM_EMPL, b.NOM_EMPL, c.NOM_EMPL, d.NOM_EMPL FROM BI_EMPLE a, "
                  "BI_EMPLE b, BI_EMPLE c, BI_EMPLE d, BI_EMPLE e"})
                EXPECT_THROW(Open(*client, QStringLiteral("DtsPTemporal"), QString::fromUtf8(attack)),
                             ERpcError);
        });
    for (std::thread &attacker : attackers)
        attacker.join();
    EXPECT_TRUE(m_server->Server.Running());
    // each statement held well under 100 MB, even with five at once
    if (procstatus::PlainAllocator) {
        EXPECT_LT(ResidentKiB(m_server->Server.Pid()) - before, 5 * 30 * 1024);
    }
    // and the module's own statement still runs
    auto client = m_server->Client();
    EXPECT_GT(Open(*client, QStringLiteral("SPrvdrInfo"), HoursStatement, HoursParams()).RowCount(), 0);
}

} // namespace textattack
