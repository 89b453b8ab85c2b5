/*
 * Reads a condition string once into integers, so that testing a line needs no more text parsing.
 */
#include "platform/report/linecondition.h"
#include "platform/report/reporterror.h"

#include <QRegularExpression>

TLineCondition TLineCondition::Parse(const QString &condition)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^\s*\(\s*<LINE>\s+MOD\s+(\d+)\s*\)\s*(<>|=)\s*(\d+)\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = form.match(condition);
    TLineCondition parsed;
    if (match.hasMatch())
        parsed.m_modulus = match.captured(1).toInt();
    // toInt gives 0 for a number too large for int, so such a modulus is refused along with 0,
    // which Matches could not divide by.
    if (!match.hasMatch() || parsed.m_modulus <= 0)
        throw EReportError(QStringLiteral("Unsupported highlight condition: %1").arg(condition));
    parsed.m_equal = match.captured(2) == QLatin1String("=");
    parsed.m_remainder = match.captured(3).toInt();
    return parsed;
}

bool TLineCondition::Matches(int line) const
{
    return (line % m_modulus == m_remainder) == m_equal;
}
