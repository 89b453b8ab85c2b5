#include "server/process/hoursprocess.h"

#include "platform/db/dbquery.h"
#include "server/process/hoursrun.h"
#include "server/process/runregistry.h"

#include <QMutexLocker>

namespace {

// Writes the log entries of a run that did not get to write them itself. A failing log must not
// hide the fault that led here, so its own error is dropped.
void writeLog(const TCallContext &context, const TRunErrorLog &log)
{
    TDbConnection &connection = context.Database->ThreadConnection();
    try {
        if (connection.InTransaction())
            connection.Rollback();
        connection.StartTransaction();
        log.Write(connection, rtl::Now());
        connection.Commit();
    } catch (const Exception &) {
        if (connection.InTransaction())
            connection.Rollback();
    }
}

Variant refusal(const QString &text)
{
    return rtl::VarArrayOf({text, int32_t(0), int32_t(0), int32_t(0)});
}

int publishedRows(TDbConnection &connection, int16_t company, const QString &runGuid)
{
    TDbQuery query;
    query.SetConnection(&connection);
    query.SQL() << QStringLiteral("SELECT COUNT(*) AS CONTEO FROM NM_NOVHO"
                                  " WHERE COD_EMPR = :PSM_COD_EMPR AND GUI_PROC = :PST_GUI_PROC");
    query.ParamByName(QStringLiteral("PSM_COD_EMPR")).SetAsSmallInt(company);
    query.ParamByName(QStringLiteral("PST_GUI_PROC")).SetAsString(runGuid);
    query.Open();
    return query.FieldByName(QStringLiteral("CONTEO")).AsInteger();
}

} // namespace

int THoursProcess::Procesar(const TCallContext &context, Variant &request, Variant &answer)
{
    TRunErrorLog log(RunIdentityOf(context));
    try {
        const THoursRequest checked = THoursRequest::Parse(request, context.SessionNumber);
        const TRunClaim claim(context);
        const THoursRunOutcome outcome =
            THoursRun(context, RunIdentityOf(context), checked, *claim.Cancelled).Run(log);
        answer = rtl::VarArrayOf(
            {outcome.Summary, int32_t(outcome.Warnings), int32_t(outcome.Errors), int32_t(outcome.Rows)});
        return outcome.Errors ? 1 : 0;
    } catch (const Exception &e) {
        // The client then shows its error summary and the report of GN_DLOGE: put the reason there.
        log.Add(e.Message);
        writeLog(context, log);
        answer = refusal(e.Message);
        return 1;
    }
}

int THoursProcess::Progreso(const TCallContext &context, Variant &request, Variant &answer)
{
    const TRunIdentity identity = RunIdentityOf(context);
    try {
        const TProgressRequest checked = TProgressRequest::Parse(request);
        if (checked.CodEmpr != identity.CodEmpr || checked.SessionId != identity.SessionId ||
            checked.CodUsua.trimmed().compare(identity.CodUsua.trimmed(), Qt::CaseInsensitive) ||
            checked.CodProg.trimmed().compare(identity.CodProg, Qt::CaseInsensitive))
            throw EHoursRequestError(
                QStringLiteral("Solicitud inválida: \"Progreso\" solo consulta las ejecuciones de la propia "
                               "sesión (empresa, sesión, programa y usuario de esta conexión)."));
        TDbConnection &connection = context.Database->ThreadConnection();
        const TRunState state = TRunRegistry::Read(connection, identity).value_or(TRunState{});
        answer = rtl::VarArrayOf({int32_t(state.Total), state.Description,
                                  int32_t(publishedRows(connection, identity.CodEmpr, checked.RunGuid)),
                                  int32_t(state.Done)});
        return 0;
    } catch (const EHoursRequestError &e) {
        answer = refusal(e.Message);
        return 1;
    }
}

bool THoursProcess::Cancelar(const TCallContext &context)
{
    QMutexLocker lock(&s_mutex);
    const auto run = s_running.find({context.CompanyCode, context.SessionNumber});
    if (run == s_running.end())
        return false;
    *run->second = true;
    return true;
}

THoursProcess::TRunClaim::TRunClaim(const TCallContext &context)
    : m_key{context.CompanyCode, context.SessionNumber}
{
    QMutexLocker lock(&s_mutex);
    Cancelled = std::make_shared<std::atomic<bool>>(false);
    if (!s_running.try_emplace(m_key, Cancelled).second)
        throw EHoursRequestError(QStringLiteral(
            "Solicitud inválida: ya hay una ejecución del proceso en curso para esta sesión."));
}

THoursProcess::TRunClaim::~TRunClaim()
{
    QMutexLocker lock(&s_mutex);
    s_running.erase(m_key);
}
