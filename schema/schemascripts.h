#pragma once

#include "platform/db/dbdriver.h"

#include <QString>
#include <QStringList>

class TDbConnection;

// The database's versioned schema: one folder of numbered scripts for every database, compiled in
// as resources, where "{IF PG}" and "{IF SQLite}" blocks hold what differs. A script is named
// <version>_<topic>.sql; later work adds higher numbers and never edits an applied script.

// The name of the scripts' dialect blocks for the driver's database; empty for a database the
// schema is not written for.
QString SchemaDialect(TDbDriver driver);

// Resource paths of the scripts, lowest version first.
QStringList SchemaScripts();

// The version number that starts a script's file name (0 when it has none).
int SchemaScriptVersion(const QString &path);

// The statements of a script, split at semicolons outside quotes and comments; blank ones dropped.
QStringList SchemaStatements(const QString &script);

// The statements the script at path runs on the database of the dialect (a name SchemaDialect
// gives): its dialect blocks resolved, then split as above. EDatabaseError for a script that cannot
// be read.
QStringList SchemaScriptStatements(const QString &path, const QString &dialect);

// Brings the connection's database up to date: each script whose version ZM_SCHEMA_VERSION does
// not list yet runs in a transaction of its own, together with the row that records it. The
// dialect follows the connection's driver; a driver without a schema raises.
void ApplySchema(TDbConnection &connection);
