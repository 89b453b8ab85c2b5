#pragma once

#include "platform/data/dataset.h"
#include "platform/data/params.h"

#include <functional>

class TDbConnection;

// Opens `sql` on the connection as a TDbQuery, each :NAME marker bound with the parameter of that
// name in `params` (EDatabaseError "Parameter '<name>' not found" without one, as in ExecSQL), and
// calls `row` with the query at each row in turn.
void ForEachRow(TDbConnection &connection, const QString &sql, const TParams &params,
                const std::function<void(const TDataSet &)> &row);
