#pragma once

#include "platform/db/dbconnection.h"

// A transaction for the length of a scope: started on construction, rolled back on destruction unless
// Commit() went through or Rollback() came first. A failed commit leaves it to the destructor, so the
// transaction never stays open; the rollback raises nothing, so the error that ends the scope is the one
// reported.
//
// JoinActive joins a transaction the caller already has open instead: Commit() and the destructor
// then leave it to the caller, and the work commits or rolls back with the caller's.
class TDbTransaction
{
public:
    enum TMode { StartNew, JoinActive };

    explicit TDbTransaction(TDbConnection &connection, TMode mode = StartNew);
    ~TDbTransaction();
    TDbTransaction(const TDbTransaction &) = delete;
    TDbTransaction &operator=(const TDbTransaction &) = delete;

    void Commit();
    // Ends the transaction without its changes before the end of the scope.
    void Rollback();
    // Whether this guard started the transaction (not so when it joined the caller's).
    bool Owned() const { return m_owned; }

private:
    TDbConnection &m_connection;
    bool m_owned;
    bool m_active; // started here and neither committed nor rolled back yet
};

// Runs `change` in a transaction of its own and returns what it returns: committed when it returns,
// rolled back when it raises.
template <class TChange> auto InTransaction(TDbConnection &connection, TChange change)
{
    TDbTransaction transaction(connection);
    auto result = change();
    transaction.Commit();
    return result;
}
