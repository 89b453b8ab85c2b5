#include "server/process/runerrorlog.h"

#include "platform/db/dbstatement.h"
#include "platform/db/dbtransaction.h"
#include "platform/db/dbvalues.h"

#include <QSqlError>
#include <QSqlQuery>

void TRunErrorLog::Write(TDbConnection &connection, TDateTime fecProc) const
{
    if (m_entries.isEmpty())
        return;
    const TDbDriver driver = connection.Driver();
    const auto bind = [&](const Variant &value, TFieldType type) {
        return DbBindValue(value, type, driver, QStringLiteral("GN_DLOGE"));
    };
    QSqlQuery insert(connection.SqlDatabase());
    if (!insert.prepare(
            QStringLiteral("INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, RMT_LOGP, "
                           "COD_USUA, COD_PROG, FEC_PROC, RMT_THRD, TXT_ERRO) "
                           "VALUES (?, ?, 'A', ?, ?, ?, ?, ?, ?, ?)")))
        RaiseDbError(QStringLiteral("GN_DLOGE"), insert.lastError(), insert.driver());
    const QVariant user = bind(m_identity.CodUsua, ftString);
    const QVariant now = bind(Variant::FromDate(rtl::Now()), ftDateTime);
    const QVariant company = bind(m_identity.CodEmpr, ftSmallint);
    const QVariant session = bind(m_identity.SessionId, ftInteger);
    const QVariant program = bind(m_identity.CodProg, ftString);
    const QVariant date = bind(Variant::FromDate(fecProc), ftDateTime);
    const QVariant thread = bind(Thread, ftInteger);
    for (const QString &entry : m_entries) {
        for (const QVariant &value : {user, now, company, session, user, program, date, thread})
            insert.addBindValue(value);
        insert.addBindValue(entry);
        if (!insert.exec())
            RaiseDbError(QStringLiteral("GN_DLOGE"), insert.lastError(), insert.driver());
    }
}

void TRunErrorLog::Flush(TDbConnection &connection, TDateTime fecProc)
{
    if (m_entries.isEmpty())
        return;
    TDbTransaction transaction(connection);
    Write(connection, fecProc);
    transaction.Commit();
    m_entries.clear();
}
