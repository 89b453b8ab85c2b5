#include "platform/db/dbtransaction.h"

TDbTransaction::TDbTransaction(TDbConnection &connection, TMode mode)
    : m_connection(connection), m_owned(mode == StartNew || !connection.InTransaction()), m_active(false)
{
    if (!m_owned)
        return;
    m_connection.StartTransaction();
    m_active = true;
}

TDbTransaction::~TDbTransaction()
{
    try {
        Rollback();
    } catch (...) {
        // the error that ends the scope is the one to report; Rollback raises only off its thread
    }
}

void TDbTransaction::Commit()
{
    if (!m_owned)
        return;
    m_connection.Commit();
    m_active = false;
}

void TDbTransaction::Rollback()
{
    if (!m_active)
        return;
    m_active = false;
    m_connection.Rollback();
}
