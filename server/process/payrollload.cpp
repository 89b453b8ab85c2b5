#include "server/process/payrollload.h"

#include "platform/db/dbstatement.h"
#include "platform/db/dbvalues.h"

#include <QSqlError>

namespace {

const QString Columns =
    QStringLiteral("COD_EMPR, COD_EMPL, NRO_CONT, COD_CONC, FEC_INIC, FEC_FINA, CAN_ACUM, "
                   "COD_PROT, FEC_DESD, FEC_HAST, GUI_PROC, RMT_IPRO, ACT_USUA, ACT_HORA, "
                   "ACT_ESTA");

QString insertText(int rows)
{
    QStringList groups;
    const QString group = QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < rows; ++i)
        groups << group;
    return QStringLiteral("INSERT INTO NM_TNOVH (%1) VALUES %2").arg(Columns, groups.join(u','));
}

void prepare(QSqlQuery &query, const QString &text)
{
    if (!query.prepare(text))
        RaiseDbError(QStringLiteral("NM_TNOVH"), query.lastError());
}

} // namespace

TPayrollLoad::TPayrollLoad(TDbConnection &connection, TPayrollRun run)
    : m_connection(connection), m_run(std::move(run)), m_driver(connection.Driver()),
      m_batchInsert(connection.SqlDatabase()), m_rowInsert(connection.SqlDatabase())
{
    m_connection.ExecSQL(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS NM_TNOVH ("
                                        " COD_EMPR SMALLINT, COD_EMPL DOUBLE PRECISION, NRO_CONT CHAR(12),"
                                        " COD_CONC SMALLINT, FEC_INIC TIMESTAMP, FEC_FINA TIMESTAMP,"
                                        " CAN_ACUM DOUBLE PRECISION, COD_PROT SMALLINT, FEC_DESD TIMESTAMP,"
                                        " FEC_HAST TIMESTAMP, GUI_PROC VARCHAR(38), RMT_IPRO INTEGER,"
                                        " ACT_USUA VARCHAR(8), ACT_HORA TIMESTAMP, ACT_ESTA CHAR(1))"));
    m_connection.ExecSQL(QStringLiteral("DELETE FROM NM_TNOVH"));
    prepare(m_batchInsert, insertText(BatchRows));
    prepare(m_rowInsert, insertText(1));

    const auto bind = [&](const Variant &value, TFieldType type) {
        return DbBindValue(value, type, m_driver, QStringLiteral("NM_NOVHO"));
    };
    m_runValues = {bind(Variant::FromDate(m_run.FecDesd), ftDate),
                   bind(Variant::FromDate(m_run.FecHast), ftDate),
                   bind(m_run.RunGuid, ftString),
                   bind(m_run.SessionId, ftInteger),
                   bind(m_run.CodUsua.left(8), ftString),
                   bind(Variant::FromDate(rtl::Now()), ftDateTime),
                   bind(QStringLiteral("A"), ftString)};
    m_pending.reserve(BatchRows);
}

void TPayrollLoad::Stage(const THoursRow &row, int16_t codProt)
{
    m_pending.emplace_back(row, codProt);
    if (int(m_pending.size()) == BatchRows)
        flush();
}

void TPayrollLoad::bindRow(QSqlQuery &query, size_t index)
{
    const auto &[row, codProt] = m_pending[index];
    const auto bind = [&](const Variant &value, TFieldType type) {
        query.addBindValue(DbBindValue(value, type, m_driver, QStringLiteral("NM_NOVHO")));
    };
    bind(m_run.CodEmpr, ftSmallint);
    bind(row.CodEmpl, ftFloat);
    bind(row.NroCont, ftString);
    bind(int16_t(row.CodConc), ftSmallint);
    bind(Variant::FromDate(*row.FecInic), ftDateTime);
    bind(Variant::FromDate(*row.FecFina), ftDateTime);
    bind(*row.CanAcum, ftFloat);
    bind(codProt, ftSmallint);
    for (const QVariant &value : m_runValues)
        query.addBindValue(value);
}

void TPayrollLoad::flush()
{
    const auto run = [](QSqlQuery &query) {
        if (!query.exec())
            RaiseDbError(QStringLiteral("NM_TNOVH"), query.lastError());
    };
    if (int(m_pending.size()) == BatchRows) {
        for (size_t i = 0; i < m_pending.size(); ++i)
            bindRow(m_batchInsert, i);
        run(m_batchInsert);
    } else {
        for (size_t i = 0; i < m_pending.size(); ++i) {
            bindRow(m_rowInsert, i);
            run(m_rowInsert);
        }
    }
    m_staged += int(m_pending.size());
    m_pending.clear();
}

int TPayrollLoad::Publish()
{
    flush();
    TParams period;
    period.CreateParam(ftSmallint, QStringLiteral("PSM_COD_EMPR"), ptInput).SetAsSmallInt(m_run.CodEmpr);
    period.CreateParam(ftDate, QStringLiteral("PDT_FEC_DESD"), ptInput).SetAsDate(m_run.FecDesd);
    period.CreateParam(ftDate, QStringLiteral("PDT_FEC_HAST"), ptInput).SetAsDate(m_run.FecHast);
    m_connection.ExecSQL(QStringLiteral("DELETE FROM NM_NOVHO WHERE COD_EMPR = :PSM_COD_EMPR"
                                        " AND FEC_DESD = :PDT_FEC_DESD AND FEC_HAST = :PDT_FEC_HAST"),
                         period);
    QStringList updates;
    for (const QString &column : Columns.split(QStringLiteral(", ")).mid(6))
        updates << QStringLiteral("%1 = excluded.%1").arg(column);
    m_connection.ExecSQL(
        QStringLiteral("INSERT INTO NM_NOVHO (%1) SELECT %1 FROM NM_TNOVH WHERE 1 = 1"
                       " ON CONFLICT (COD_EMPR, COD_EMPL, NRO_CONT, COD_CONC, FEC_INIC, FEC_FINA)"
                       " DO UPDATE SET %2")
            .arg(Columns, updates.join(QStringLiteral(", "))));
    m_connection.ExecSQL(QStringLiteral("DELETE FROM NM_TNOVH"));
    return m_staged;
}

void TPayrollLoad::Discard()
{
    m_pending.clear();
    m_connection.ExecSQL(QStringLiteral("DELETE FROM NM_TNOVH"));
}
