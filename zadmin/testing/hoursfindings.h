#pragma once

// The rows of the hours statement judged by the rules of the hours process, written out again here
// so that zadmin's demo data is checked against the rules and not against its own idea of them.

#include "platform/db/dbquery.h"
#include "platform/db/dialect.h"
#include "platform/rtl/datetime.h"
#include "schema/hoursliststatement.h"

#include <QDate>
#include <cmath>
#include <gtest/gtest.h>

// The hours statement as the server runs the process form's (its plain dialect block) with its
// grouping, each row with its employee's state.
inline QStringList HoursStatement()
{
    QStringList lines =
        ResolveDialect(HoursListStatement().join(u'\n'), QStringLiteral("MSSQL")).split(u'\n');
    lines.first() += QStringLiteral(", b.EST_EMPL");
    QStringList grouping = HoursListGrouping();
    grouping.first().replace(QStringLiteral("REL_EMPL "), QStringLiteral("REL_EMPL, EST_EMPL "));
    return lines + grouping;
}

struct TFindings
{
    int Rows = 0;
    int Errors = 0;
    int Warnings = 0;
    double MostCleanHoursPerDay = 0;
};

inline TFindings Judge(TDbConnection &connection, QDate from, QDate to)
{
    TDbQuery query;
    query.SetConnection(&connection);
    query.SetSQL(HoursStatement());
    query.ParamByName(QStringLiteral("P_COD_PROH")).SetAsSmallInt(10);
    query.ParamByName(QStringLiteral("P_COD_PROS")).SetAsSmallInt(11);
    query.ParamByName(QStringLiteral("P_FEC_INIC")).SetAsDate(rtl::QDateToDateTime(from));
    query.ParamByName(QStringLiteral("P_FEC_FINA")).SetAsDate(rtl::QDateToDateTime(to));
    query.Open();
    TFindings findings;
    for (; !query.Eof(); query.Next()) {
        ++findings.Rows;
        const TField &quantity = query.FieldByName(QStringLiteral("CAN_ACUM"));
        const QDate start = rtl::DateTimeToQDate(query.FieldByName(QStringLiteral("FEC_INIC")).AsDateTime());
        const QDate end = rtl::DateTimeToQDate(query.FieldByName(QStringLiteral("FEC_FINA")).AsDateTime());
        const qint64 days = start.daysTo(end) + 1;
        const bool active = query.FieldByName(QStringLiteral("EST_EMPL")).AsString() == u"A";
        if (quantity.IsNull() || !std::isfinite(quantity.AsFloat()) || quantity.AsFloat() < 0 ||
            start > end || quantity.AsFloat() > 24.0 * days || !active) {
            ++findings.Errors;
        } else if (quantity.AsFloat() > 12.0 * days) {
            ++findings.Warnings;
        } else {
            findings.MostCleanHoursPerDay =
                std::max(findings.MostCleanHoursPerDay, quantity.AsFloat() / days);
            EXPECT_GE(start, from);
            EXPECT_LE(end, to);
            EXPECT_EQ(start.month(), end.month()) << "an accrual period is a calendar month at most";
        }
    }
    return findings;
}
