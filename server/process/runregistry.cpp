#include "server/process/runregistry.h"

#include "platform/db/dbquery.h"

namespace {

// The key of the run's row; the monitor reads the first row of the session, so one is enough.
const QString RowKey = QStringLiteral("P");

TParams keyParams(const TRunIdentity &identity)
{
    TParams params;
    params.CreateParam(ftSmallint, QStringLiteral("PSM_COD_EMPR"), ptInput).SetAsSmallInt(identity.CodEmpr);
    params.CreateParam(ftInteger, QStringLiteral("PIN_RMT_IPRO"), ptInput).SetAsInteger(identity.SessionId);
    params.CreateParam(ftString, QStringLiteral("PST_COD_USUA"), ptInput).SetAsString(identity.CodUsua);
    params.CreateParam(ftString, QStringLiteral("PST_COD_PROG"), ptInput).SetAsString(identity.CodProg);
    params.CreateParam(ftString, QStringLiteral("PST_RES_RGPR"), ptInput).SetAsString(RowKey);
    return params;
}

const QString RunCondition = QStringLiteral(" WHERE COD_EMPR = :PSM_COD_EMPR AND RMT_IPRO = :PIN_RMT_IPRO"
                                            "   AND COD_USUA = :PST_COD_USUA AND RES_RGPR = :PST_RES_RGPR");
const QString KeyCondition = RunCondition + QStringLiteral(" AND COD_PROG = :PST_COD_PROG");
// A reader may name the program in any case, as the module's cleanup of the row does.
const QString ReadCondition = RunCondition + QStringLiteral(" AND UPPER(COD_PROG) = UPPER(:PST_COD_PROG)");

} // namespace

TRunRegistry::TRunRegistry(std::unique_ptr<TDbConnection> connection, TRunIdentity identity,
                           int reportIntervalMs)
    : m_connection(std::move(connection)), m_identity(std::move(identity)),
      m_reportIntervalMs(reportIntervalMs)
{
}

void TRunRegistry::Start(int total, const QString &description)
{
    TParams params = keyParams(m_identity);
    params.CreateParam(ftFloat, QStringLiteral("PDO_NUM_RGPR"), ptInput).SetAsFloat(total);
    params.CreateParam(ftString, QStringLiteral("PST_DES_RGPR"), ptInput).SetAsString(description);
    params.CreateParam(ftDateTime, QStringLiteral("PDT_FEC_RGPR"), ptInput).SetAsDateTime(rtl::Now());
    m_connection->StartTransaction();
    try {
        m_connection->ExecSQL(QStringLiteral("DELETE FROM GN_RGPRO") + KeyCondition, params);
        m_connection->ExecSQL(
            QStringLiteral(
                "INSERT INTO GN_RGPRO (RMT_IPRO, COD_EMPR, COD_EMPL, NOM_EMPL, NRO_REGI, COD_USUA, "
                "COD_PROG, RES_RGPR, DES_RGPR, FEC_RGPR, NUM_RGPR) "
                "VALUES (:PIN_RMT_IPRO, :PSM_COD_EMPR, 0, '', 0, :PST_COD_USUA, :PST_COD_PROG, "
                ":PST_RES_RGPR, :PST_DES_RGPR, :PDT_FEC_RGPR, :PDO_NUM_RGPR)"),
            params);
        m_connection->Commit();
    } catch (...) {
        m_connection->Rollback();
        throw;
    }
    m_sinceReport.start();
}

void TRunRegistry::Report(int done, double codEmpl, const QString &nomEmpl, const QString &description,
                          bool force)
{
    if (!force && m_sinceReport.isValid() && m_sinceReport.elapsed() < m_reportIntervalMs)
        return;
    TParams params = keyParams(m_identity);
    params.CreateParam(ftInteger, QStringLiteral("PIN_NRO_REGI"), ptInput).SetAsInteger(done);
    params.CreateParam(ftFloat, QStringLiteral("PDO_COD_EMPL"), ptInput).SetAsFloat(codEmpl);
    params.CreateParam(ftString, QStringLiteral("PST_NOM_EMPL"), ptInput).SetAsString(nomEmpl.left(128));
    params.CreateParam(ftString, QStringLiteral("PST_DES_RGPR"), ptInput).SetAsString(description.left(255));
    params.CreateParam(ftDateTime, QStringLiteral("PDT_FEC_RGPR"), ptInput).SetAsDateTime(rtl::Now());
    m_connection->ExecSQL(
        QStringLiteral("UPDATE GN_RGPRO SET NRO_REGI = :PIN_NRO_REGI, COD_EMPL = :PDO_COD_EMPL,"
                       " NOM_EMPL = :PST_NOM_EMPL, DES_RGPR = :PST_DES_RGPR,"
                       " FEC_RGPR = :PDT_FEC_RGPR") +
            KeyCondition,
        params);
    m_sinceReport.start();
}

std::optional<TRunState> TRunRegistry::Read(TDbConnection &connection, const TRunIdentity &identity)
{
    TDbQuery query;
    query.SetConnection(&connection);
    query.SQL() << QStringLiteral("SELECT NRO_REGI, NUM_RGPR, DES_RGPR FROM GN_RGPRO") + ReadCondition;
    const TParams params = keyParams(identity);
    for (const TParam &p : params)
        query.ParamByName(p.Name()) = p;
    query.Open();
    if (query.IsEmpty())
        return std::nullopt;
    return TRunState{query.FieldByName(QStringLiteral("NRO_REGI")).AsInteger(),
                     int(query.FieldByName(QStringLiteral("NUM_RGPR")).AsFloat()),
                     query.FieldByName(QStringLiteral("DES_RGPR")).AsString()};
}
