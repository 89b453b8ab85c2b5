#pragma once

#include "platform/db/dbconnection.h"

// Runs `change` in a transaction of its own and returns what it returns: committed when it returns,
// rolled back when it raises.
template <class TChange> auto InTransaction(TDbConnection &connection, TChange change)
{
    connection.StartTransaction();
    try {
        auto result = change();
        connection.Commit();
        return result;
    } catch (...) {
        if (connection.InTransaction())
            connection.Rollback();
        throw;
    }
}
