#pragma once

#include "server/servercontext.h"

#include <memory>

// Where zadmin finds the database: an SQLite file (--db) or the [BaseDatos] section (driver,
// server, port, database, user, password) of zappserver's settings file (--settings).
struct TAdminDatabase
{
    QString SqliteFile;
    QString SettingsFile;
};

// A connection to the database with its schema brought up to date. Only `init` (mayCreate) makes
// a new SQLite file: any other command on a missing file is a mistyped name, refused with Exception.
std::unique_ptr<TDbConnection> OpenAdminDatabase(const TAdminDatabase &where, bool mayCreate);
