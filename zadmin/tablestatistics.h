#pragma once

#include <QStringList>

class TDbConnection;

// Brings the planner's statistics of the tables up to date after a bulk load, which changes them
// most (the hours list is planned from them): ANALYZE on SQLite; VACUUM (ANALYZE) on PostgreSQL,
// which also records the new rows as visible to every transaction, so that the first reader does
// not rewrite every page and a read that an index answers need not visit the table. Runs outside a
// transaction; the tables are the tool's own names.
void RefreshStatistics(TDbConnection &connection, const QStringList &tables);
