#pragma once

#include "platform/db/dbconnection.h"
#include "platform/rtl/datetime.h"
#include "server/process/runidentity.h"

#include <QStringList>

// The error log rows (GN_DLOGE) of one run, one row per entry. A run hands its entries over in
// batches (Flush), each committed on its own, so that a run with many findings holds few at a time
// and the log can be read while the run works; what is kept when a run raises, its reason among it,
// the caller writes inside a transaction of its own (Write).
class TRunErrorLog
{
public:
    explicit TRunErrorLog(TRunIdentity identity) : m_identity(std::move(identity)) {}

    void Add(const QString &entry) { m_entries << entry; }
    // The entries kept, not yet flushed.
    int Count() const { return int(m_entries.size()); }

    // Writes the kept entries inside the caller's transaction.
    void Write(TDbConnection &connection, TDateTime fecProc) const;
    // Writes the kept entries in a transaction of their own and forgets them.
    void Flush(TDbConnection &connection, TDateTime fecProc);

    // The thread number the process's rows carry.
    static constexpr int32_t Thread = 1;

private:
    TRunIdentity m_identity;
    QStringList m_entries;
};
