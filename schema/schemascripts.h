#pragma once

#include <QString>
#include <QStringList>

class TDbConnection;

// The database's versioned schema: one folder of numbered scripts per dialect ("sqlite",
// "postgres"), compiled in as resources. A script is named <version>_<topic>.sql; later work adds
// higher numbers and never edits an applied script.

// Resource paths of the dialect's scripts, lowest version first; empty for an unknown dialect.
QStringList SchemaScripts(const QString &dialect);

// The version number that starts a script's file name (0 when it has none).
int SchemaScriptVersion(const QString &path);

// The statements of a script, split at semicolons outside quotes and comments; blank ones dropped.
QStringList SchemaStatements(const QString &script);

// Brings the connection's database up to date: each script whose version ZM_SCHEMA_VERSION does
// not list yet runs in a transaction of its own, together with the row that records it. The
// dialect follows the connection's driver name; a driver without scripts raises.
void ApplySchema(TDbConnection &connection);
