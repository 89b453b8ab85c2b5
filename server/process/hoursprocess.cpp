#include "server/process/hoursprocess.h"

#include "platform/db/dbquery.h"
#include "platform/db/dbtransaction.h"
#include "server/process/hoursrun.h"
#include "server/process/payrollload.h"
#include "server/process/runclaim.h"
#include "server/process/runregistry.h"
#include "server/sessionregistry.h"
#include "server/useraccounts.h"

#include <cstdio>
#include <optional>

namespace {

// Writes the log entries of a run that did not get to write them itself; answers why it could not
// (empty when written). A failing log must not hide the fault that led here, so its error only follows.
QString writeLog(const TCallContext &context, const TRunErrorLog &log)
{
    try {
        TDbConnection &connection = context.Database->ThreadConnection();
        connection.Rollback();
        TDbTransaction transaction(connection);
        log.Write(connection, rtl::Now());
        transaction.Commit();
        return {};
    } catch (const Exception &e) {
        return e.Message;
    }
}

Variant refusal(const QString &text)
{
    return rtl::VarArrayOf({text, int32_t(0), int32_t(0), int32_t(0)});
}

// A run works under the session of the form that started it, which must be the caller's own or
// another open session of the same user.
void checkSession(const TCallContext &context, int32_t session)
{
    if (session != context.SessionNumber &&
        (session <= 0 ||
         !TSessionRegistry(context.Database->ThreadConnection()).IsOpenSessionOf(session, context.UserCode)))
        throw EHoursRequestError(
            QStringLiteral("Solicitud inválida: la sesión %1 no es una sesión abierta del usuario.")
                .arg(session));
}

} // namespace

int THoursProcess::Procesar(const TCallContext &context, Variant &request, Variant &answer)
{
    // Until the request names its session, the log goes under the caller's own.
    TRunIdentity identity = RunIdentityOf(context, context.SessionNumber);
    TRunErrorLog log(identity);
    QString runGuid;
    std::optional<TRunClaim> claim;
    try {
        const THoursRequest checked = THoursRequest::Parse(request);
        runGuid = checked.RunGuid;
        checkSession(context, checked.SessionId);
        identity = RunIdentityOf(context, checked.SessionId);
        log = TRunErrorLog(identity);
        claim.emplace(context, identity, checked);
        const THoursRunOutcome outcome = THoursRun(context, identity, checked, claim->Cancelled()).Run(log);
        answer = rtl::VarArrayOf(
            {outcome.Summary, int32_t(outcome.Warnings), int32_t(outcome.Errors), int32_t(outcome.Rows)});
        return outcome.Errors ? 1 : 0;
    } catch (const Exception &e) {
        // The client then shows its error summary and the report of GN_DLOGE: put the reason there.
        // A run whose claim went stopped as a cancelled one does, but nobody cancelled it.
        QString summary = claim && claim->Lost() ? TRunClaim::LostText : e.Message;
        log.Add(summary);
        if (const QString unwritten = writeLog(context, log); !unwritten.isEmpty())
            summary += QStringLiteral(" (El log de errores no se pudo escribir: %1)").arg(unwritten);
        // a refused request is the client's affair; anything else the server's administrator reads
        if (!dynamic_cast<const EHoursRequestError *>(&e))
            std::fprintf(stderr,
                         "zappserver: la ejecución %s (empresa %d, sesión %d) terminó sin publicar: %s\n",
                         qUtf8Printable(runGuid), identity.CodEmpr, identity.SessionId,
                         qUtf8Printable(summary.simplified()));
        answer = refusal(summary);
        return 1;
    }
}

int THoursProcess::Progreso(const TCallContext &context, Variant &request, Variant &answer)
{
    try {
        const TProgressRequest checked = TProgressRequest::Parse(request);
        TDbConnection &connection = context.Database->ThreadConnection();
        checkSession(context, checked.SessionId);
        if (checked.CodUsua.trimmed().compare(context.UserCode, Qt::CaseInsensitive) ||
            !TUserAccounts(connection).HasCompany(context.UserCode, checked.CodEmpr))
            throw EHoursRequestError(QStringLiteral("Solicitud inválida: \"Progreso\" solo consulta las "
                                                    "ejecuciones del propio usuario en sus empresas."));
        const TRunIdentity identity{int16_t(checked.CodEmpr), checked.SessionId, context.UserCode.left(8),
                                    checked.CodProg.trimmed().left(8)};
        const TRunState state = TRunRegistry::Read(connection, identity).value_or(TRunState{});
        answer = rtl::VarArrayOf(
            {int32_t(state.Total), state.Description,
             int32_t(TPayrollLoad::PublishedRows(connection, identity.CodEmpr, checked.RunGuid)),
             int32_t(state.Done)});
        return 0;
    } catch (const EHoursRequestError &e) {
        answer = refusal(e.Message);
        return 1;
    }
}

bool THoursProcess::Cancelar(const TCallContext &context)
{
    return TRunClaim::Cancel(context.Database->ThreadConnection(), context.CompanyCode,
                             context.SessionNumber);
}
