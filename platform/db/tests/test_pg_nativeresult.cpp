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

TEST(PgNativeResult, AStreamedStatementHoldsTheCurrentRowAloneAWholeOneEveryRow)
{
    ZM_REQUIRE_PG();
    const PgConnectionParams &pg = PgTestEnvironment::Cluster()->Params();
    TDbConnection connection;
    connection.SetDriverName(QStringLiteral("PG"));
    connection.Server = pg.Host;
    connection.Port = pg.Port;
    connection.Database = pg.Database;
    connection.UserName = pg.UserName;
    connection.Password = pg.Password;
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

} // namespace
