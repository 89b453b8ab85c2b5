#pragma once

#include "platform/data/params.h"
#include "platform/db/dbdriver.h"

#include <QVariant>

// The audit columns of the rows zadmin writes: ACT_USUA the writer ("ZADMIN" unless told), ACT_HORA
// the moment the tool started its work, ACT_ESTA "A"; bound as the driver takes them.
struct TAuditValues
{
    explicit TAuditValues(TDbDriver driver, const QString &user = QStringLiteral("ZADMIN"));

    // PST_ACT_USUA, PDT_ACT_HORA and PST_ACT_ESTA, for statements with named markers.
    TParams Params() const;
    // The value of the audit column of that name (ACT_USUA, ACT_HORA or ACT_ESTA).
    QVariant Value(const QString &column) const;

    QVariant User;
    QVariant Time;
    QVariant State;

private:
    TDateTime m_time;
};
