// zappserver as the module meets it: a real server process on a loopback port and an SQLite file.

#include "server/tests/appservercases.h"

INSTANTIATE_TEST_SUITE_P(SQLite, AppServer, ::testing::Values(QStringLiteral("SQLite")));

namespace {

TEST(AppServerProcess, SigtermStopsItWithExitCodeZero)
{
    TServerProcess server;
    server.Start();
    auto client = std::make_unique<TRpcClient>();
    client->Connect(server.Host(), server.Port(), NetClassId);
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_FALSE(server.Running());
}

} // namespace
