/*
 * Replaces the bracketed expressions of a memo text in one pass from left to right. ExpandMemoText
 * finds the brackets and evaluate chooses by form: a double quote means a dataset field, then come
 * the built-in names, and what is left is a report variable. Values are appended and not scanned
 * again, so brackets inside field data print as they are.
 */
#include "platform/report/memoexpander.h"

#include "platform/data/dataset.h"
#include "platform/report/report.h"
#include "platform/report/reporterror.h"

#include <QRegularExpression>

namespace {

QString fieldValue(const QString &expr, const TReport &report)
{
    static const QRegularExpression fieldRef(QStringLiteral(R"re(^\s*(\w+)\s*\.\s*"([^"]+)"\s*$)re"));
    const QRegularExpressionMatch match = fieldRef.match(expr);
    if (!match.hasMatch())
        throw EReportError(QStringLiteral("Unsupported expression: [%1]").arg(expr));
    // DataSet raises by itself for an unregistered name; a missing field comes back as null and is
    // raised below.
    const TDataSet &dataSet = report.DataSet(match.captured(1));
    const TField *field = dataSet.FindField(match.captured(2));
    if (!field)
        throw EReportError(
            QStringLiteral("%1: Field '%2' not found").arg(match.captured(1), match.captured(2)));
    return field->AsString();
}

QString evaluate(const QString &expr, const TReport &report, const TPrintPosition &position)
{
    if (expr.contains(QLatin1Char('"')))
        return fieldValue(expr, report);
    const QString name = expr.trimmed();
    // Built-in names are compared before the variables, so a report variable called DATE is not
    // reached from a memo.
    if (name == QLatin1String("PAGE#"))
        return QString::number(position.page);
    if (name == QLatin1String("TOTALPAGES#"))
        return QString::number(position.totalPages);
    if (name == QLatin1String("LINE#"))
        return QString::number(position.line);
    if (name == QLatin1String("DATE"))
        return rtl::DateToStr(position.now);
    if (name == QLatin1String("TIME"))
        return rtl::TimeToStr(position.now);
    return rtl::VarToStr(report.VariableValue(name));
}

} // namespace

QString ExpandMemoText(const QString &text, const TReport &report, const TPrintPosition &position)
{
    QString expanded;
    qsizetype done = 0;
    for (qsizetype open = text.indexOf(QLatin1Char('[')); open >= 0;
         open = text.indexOf(QLatin1Char('['), done)) {
        // In "Page [PAGE#] of" open is 5 and close is 11, so mid(6, 5) gives PAGE# and copying
        // goes on from 12.
        const qsizetype close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0)
            break;
        expanded += QStringView(text).mid(done, open - done);
        expanded += evaluate(text.mid(open + 1, close - open - 1), report, position);
        done = close + 1;
    }
    return expanded + text.mid(done);
}
