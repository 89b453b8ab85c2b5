#pragma once

#include "platform/db/dbconnection.h"

// The component package's connection: a database connection with the package's transaction switch
// and isolation level. Both are kept for the callers that set them; statements run as sent.
class SDatabase : public TDbConnection
{
    Q_OBJECT
public:
    explicit SDatabase(QObject *parent = nullptr) : TDbConnection(parent) {}

    bool STransac = false;
    int SIsolationLevel = 0;
};
