#pragma once

#include "platform/db/dbconnection.h"
#include "server/process/hoursrequest.h"

#include <QHash>
#include <optional>

// The two prototypes a request chose, as the company defines them: their names and the pay concepts
// each takes. Raises EHoursRequestError when the company lacks one of them.
class TRunPrototypes
{
public:
    TRunPrototypes(TDbConnection &connection, const THoursRequest &request, int16_t company);

    // The chosen prototype that takes the concept: the ordinary-hours one when both do.
    std::optional<int16_t> Of(int codConc) const;
    QString NameOf(int16_t codProt) const { return m_names.value(codProt); }

private:
    QHash<int, int16_t> m_concepts;
    QHash<int16_t, QString> m_names;
};
