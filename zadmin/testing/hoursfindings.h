#pragma once

// The rows of the hours statement judged by the rules of the hours process, written out again here
// so that zadmin's demo data is checked against the rules and not against its own idea of them.

#include "platform/db/dbquery.h"
#include "platform/rtl/datetime.h"

#include <QDate>
#include <cmath>
#include <gtest/gtest.h>

// The hours statement as the process form sends it for prototypes 10 and 11, with its grouping.
inline const QStringList HoursStatement = {
    QStringLiteral("SELECT a.COD_EMPL, b.APE_EMPL, b.NOM_EMPL, NRO_CONT, a.COD_CONC,SUM(CAN_ACUM) CAN_ACUM,  "
                   "FEC_INIC, FEC_FINA, b.REL_EMPL, b.EST_EMPL"),
    QStringLiteral("FROM   NM_ACUMU a, BI_EMPLE b"),
    QStringLiteral("where  a.COD_EMPR = b.COD_EMPR"),
    QStringLiteral("  and  a.COD_EMPL = b.COD_EMPL"),
    QStringLiteral("  and  a.COD_CONC in (SELECT COD_CONC from NM_PROTO c where a.COD_EMPR = c.COD_EMPR and "
                   "(COD_PROT = :P_COD_PROH or COD_PROT = :P_COD_PROS))"),
    QStringLiteral("  and  (a.FEC_ACUM >= :P_FEC_INIC and a.FEC_ACUM <= :P_FEC_FINA)"),
    QStringLiteral(
        " GROUP BY a.COD_EMPL, APE_EMPL, NOM_EMPL, NRO_CONT, COD_CONC, FEC_INIC, FEC_FINA, REL_EMPL, "
        "EST_EMPL "),
    QStringLiteral(" ORDER BY a.COD_EMPL, NRO_CONT, COD_CONC, FEC_INIC, FEC_FINA")};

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
    query.SetSQL(HoursStatement);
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
