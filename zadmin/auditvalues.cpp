/*
 * Takes the clock once, at construction, and hands that one moment out in two forms: named
 * parameters for single statements and converted values for batch rows.
 */
#include "auditvalues.h"

#include "platform/db/dbvalues.h"

namespace {
const QString ActiveState = QStringLiteral("A");
} // namespace

TAuditValues::TAuditValues(TDbDriver driver, const QString &user)
    : User(user), State(ActiveState), m_time(rtl::Now())
{
    Time = DbBindValue(Variant::FromDate(m_time), ftTimeStamp, driver, QStringLiteral("ACT_HORA"));
}

TParams TAuditValues::Params() const
{
    TParams params;
    params.CreateParam(ftString, QStringLiteral("PST_ACT_USUA"), ptInput).SetAsString(User.toString());
    // The unconverted moment goes in here, under the parameter's own ftTimeStamp type; Time
    // already has the driver's form.
    params.CreateParam(ftTimeStamp, QStringLiteral("PDT_ACT_HORA"), ptInput).SetAsDateTime(m_time);
    params.CreateParam(ftString, QStringLiteral("PST_ACT_ESTA"), ptInput).SetAsString(ActiveState);
    return params;
}

QVariant TAuditValues::Value(const QString &column) const
{
    if (column == u"ACT_USUA")
        return User;
    return column == u"ACT_HORA" ? Time : State;
}
