/*
 * Builds one maintenance statement per table name and runs them in list order, choosing the
 * command once from the connection's driver.
 */
#include "zadmin/tablestatistics.h"

#include "platform/db/dbconnection.h"

void RefreshStatistics(TDbConnection &connection, const QStringList &tables)
{
    const QString command = connection.Driver() == TDbDriver::PG ? QStringLiteral("VACUUM (ANALYZE) %1")
                                                                 : QStringLiteral("ANALYZE %1");
    for (const QString &table : tables)
        connection.ExecSQL(command.arg(table));
}
