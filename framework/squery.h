#pragma once

#include "platform/db/dbquery.h"

// The component package's query: a database query with the package's company, debug and
// statement-log switches, kept for the callers that set them.
class SQuery : public TDbQuery
{
    Q_OBJECT
public:
    explicit SQuery(QObject *parent = nullptr) : TDbQuery(parent) {}

    int Company = 0;
    bool DebugMode = false;
    bool SLogSQL = false;
};
