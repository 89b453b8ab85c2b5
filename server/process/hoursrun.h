#pragma once

#include "server/process/hoursrequest.h"
#include "server/process/runerrorlog.h"
#include "server/process/runidentity.h"
#include "server/servercontext.h"

#include <atomic>

// How a run ended.
struct THoursRunOutcome
{
    int Rows = 0;
    int Errors = 0;
    int Warnings = 0;
    int Published = 0;
    QString Summary;
};

// One "Procesar" run of a checked request (see THoursProcess). Request faults found on the way (an
// unknown prototype, a statement the guard refuses or whose columns are not the hours list's) raise
// EHoursRequestError before anything is written.
class THoursRun
{
public:
    THoursRun(const TCallContext &context, TRunIdentity identity, THoursRequest request,
              const std::atomic<bool> &cancelled);

    // Errors and warnings go to `log`; the caller writes it when the run raised instead.
    THoursRunOutcome Run(TRunErrorLog &log);

private:
    const TCallContext &m_context;
    const TRunIdentity m_identity;
    const THoursRequest m_request;
    const std::atomic<bool> &m_cancelled;
};

// The identity a run of the caller is kept under: the caller's company and user, the session the
// request names (the form's, which the monitor and the error report ask for), the program of the
// caller's login, else "ZNmPcaht".
TRunIdentity RunIdentityOf(const TCallContext &context, int32_t session);
