#pragma once

#include "server/process/hoursrequest.h"
#include "server/process/hoursrules.h"
#include "server/servercontext.h"

#include <functional>

// The rows of the hours statement of a request, read under the read-only guard and the server's row
// cap as the database delivers them, so that the first row is handled before the last is read and no
// row is kept. The statement names the list's four parameters and those of the filter the clerk
// applied to it.
class THoursList
{
public:
    THoursList(const TCallContext &context, const THoursRequest &request);

    // Hands every row to `take`, in the statement's order, until it answers false. A statement the
    // guard refuses, or whose columns are not the list's, raises EHoursRequestError.
    void Read(const std::function<bool(const THoursRow &)> &take) const;

private:
    const TCallContext &m_context;
    const THoursRequest &m_request;
};
