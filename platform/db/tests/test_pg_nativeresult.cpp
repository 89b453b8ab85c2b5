// The driver's own result under a PostgreSQL query: a streamed statement holds one row at a time
// (single-row mode), whose text values are those the query reads; a whole result holds every row.

#include "platform/db/dbconnection.h"
#include "platform/db/dbstatement.h"
#include "platform/db/nativehandle.h"
#include "platform/db/testing/pgcluster.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

static auto *const pgEnvironment = ::testing::AddGlobalTestEnvironment(new PgTestEnvironment);

namespace {

void ConnectToCluster(TDbConnection &connection)
{
    const PgConnectionParams &pg = PgTestEnvironment::Cluster()->Params();
    connection.SetDriverName(QStringLiteral("PG"));
    connection.Server = pg.Host;
    connection.Port = pg.Port;
    connection.Database = pg.Database;
    connection.UserName = pg.UserName;
    connection.Password = pg.Password;
}

TEST(PgNativeResult, AStreamedStatementHoldsTheCurrentRowAloneAWholeOneEveryRow)
{
    ZM_REQUIRE_PG();
    TDbConnection connection;
    ConnectToCluster(connection);
    for (const bool streamed : {true, false}) {
        SCOPED_TRACE(streamed);
        TDbStatement statement(connection,
                               QStringLiteral("SELECT n, TIMESTAMP '2024-03-01' + n * INTERVAL '1 day' AS d "
                                              "FROM generate_series(1, :P_HASTA) AS n"),
                               streamed);
        TParams params;
        params.CreateParam(ftInteger, QStringLiteral("P_HASTA"), ptInput).SetAsInteger(3);
        statement.Exec(params);
        QSqlQuery &query = statement.Query();
        int rows = 0;
        while (query.next()) {
            PGresult *result = PgResultOf(query.result());
            ASSERT_NE(result, nullptr);
            EXPECT_EQ(PQresultStatus(result), streamed ? PGRES_SINGLE_TUPLE : PGRES_TUPLES_OK);
            const int row = streamed ? 0 : query.at();
            EXPECT_EQ(QByteArray(PQgetvalue(result, row, 0)), QByteArray::number(++rows));
            EXPECT_EQ(QByteArray(PQgetvalue(result, row, 1)),
                      QStringLiteral("2024-03-0%1 00:00:00").arg(rows + 1).toLatin1());
            EXPECT_EQ(query.value(0).toInt(), rows);
        }
        EXPECT_EQ(rows, 3);
    }
    EXPECT_EQ(PgResultOf(nullptr), nullptr);
}

// A COPY is libpq's own business (see pgcopy): a statement that starts one is refused, and the
// connection, which libpq would otherwise keep in the COPY, answers the next statement.
TEST(PgNativeResult, AStatementThatStartsACopyIsRefusedAndTheConnectionGoesOn)
{
    ZM_REQUIRE_PG();
    TDbConnection connection;
    ConnectToCluster(connection);
    connection.ExecSQL(QStringLiteral("CREATE TABLE IF NOT EXISTS zm_copia (A INTEGER)"));
    for (const char *copy : {"COPY (SELECT 1) TO STDOUT", "COPY zm_copia FROM STDIN"}) {
        SCOPED_TRACE(copy);
        EXPECT_THROW(connection.ExecSQL(QString::fromLatin1(copy)), EDatabaseError);
        TDbStatement next(connection, QStringLiteral("SELECT COUNT(*) FROM zm_copia"));
        next.Exec({});
        ASSERT_TRUE(next.Query().next());
        EXPECT_EQ(next.Query().value(0).toInt(), 0);
    }
}

} // namespace
