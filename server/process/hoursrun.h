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

// One "Procesar" run of a checked request (see THoursProcess), in one pass over the hours list as the
// database delivers it: the registry row exists before the list is read and names the phase the run is
// in ("Leyendo la lista de horas", "Validando horas", then "Registrando errores" or "Publicando en
// nómina"); every row is judged as it comes and, while no row has an error, goes on to the payroll
// load (see TPayrollLoad), which the first error drops. Request faults found on the way (an unknown
// prototype, a statement the guard refuses, whose columns are not the hours list's or whose rows are
// not ordered by employee) raise EHoursRequestError, and nothing is published.
class THoursRun
{
public:
    THoursRun(const TCallContext &context, TRunIdentity identity, THoursRequest request,
              const std::atomic<bool> &cancelled);

    // Errors and warnings go to `log`, which the run writes as it goes; the caller writes what is left
    // when the run raised instead.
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
