#pragma once

#include "platform/db/testing/pgcluster.h"
#include "server/servercontext.h"

// The server's settings for a database of the test PostgreSQL cluster (the cluster's own one unless
// another database of it is named).
inline TServerDatabaseSettings PgServerSettings(const PgConnectionParams &pg, const QString &database = {})
{
    TServerDatabaseSettings settings;
    settings.Driver = QStringLiteral("PG");
    settings.Server = pg.Host;
    settings.Port = pg.Port;
    settings.Database = database.isEmpty() ? pg.Database : database;
    settings.UserName = pg.UserName;
    settings.Password = pg.Password;
    return settings;
}
