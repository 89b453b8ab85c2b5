#pragma once

#include "platform/db/dbconnection.h"
#include "platform/rtl/datetime.h"
#include "server/process/runidentity.h"

#include <QStringList>

// The error log rows (GN_DLOGE) of one run, one row per entry. Entries are kept until Write, which
// runs inside the caller's transaction, so the log lands together with what the run publishes.
class TRunErrorLog
{
public:
    explicit TRunErrorLog(TRunIdentity identity) : m_identity(std::move(identity)) {}

    void Add(const QString &entry) { m_entries << entry; }
    int Count() const { return int(m_entries.size()); }

    void Write(TDbConnection &connection, TDateTime fecProc) const;

    // The thread number the process's rows carry.
    static constexpr int32_t Thread = 1;

private:
    TRunIdentity m_identity;
    QStringList m_entries;
};
