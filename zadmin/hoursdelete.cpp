/*
 * Deletes one company's rows of NM_ACUMU in a date range, for one employee or for all of them.
 * RangeParams makes the parameters and DeleteHours writes the SQL that names them, so the two must
 * agree on names and on when the employee takes part. The company is looked up first, and nothing
 * is deleted when it is missing.
 */
#include "hoursdelete.h"

#include "platform/db/dbconnection.h"
#include "platform/db/dbquery.h"

namespace {

TParams RangeParams(qint16 company, QDate from, QDate to, std::optional<double> employee)
{
    TParams params;
    params.CreateParam(ftSmallint, QStringLiteral("PSM_COD_EMPR"), ptInput).SetAsSmallInt(company);
    params.CreateParam(ftDate, QStringLiteral("PDT_DESDE"), ptInput).SetAsDate(rtl::QDateToDateTime(from));
    // The day after the last, so that a stored date with a time of day still counts.
    params.CreateParam(ftDate, QStringLiteral("PDT_HASTA"), ptInput)
        .SetAsDate(rtl::QDateToDateTime(to.addDays(1)));
    // Made under the same condition that adds the COD_EMPL clause in DeleteHours, so that every
    // parameter has its place in the text and the reverse.
    if (employee)
        params.CreateParam(ftFloat, QStringLiteral("PFL_COD_EMPL"), ptInput).SetAsFloat(*employee);
    return params;
}

} // namespace

qint64 DeleteHours(TDbConnection &connection, qint16 company, QDate from, QDate to,
                   std::optional<double> employee)
{
    const TParams params = RangeParams(company, from, to, employee);
    TDbQuery known;
    known.SetConnection(&connection);
    known.SetSQL({QStringLiteral("SELECT 1 AS HAY FROM GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR")});
    known.ParamByName(QStringLiteral("PSM_COD_EMPR")).SetAsSmallInt(company);
    known.Open();
    if (known.Eof())
        throw Exception(QStringLiteral("la empresa %1 no existe en GN_EMPRE").arg(company));
    known.Close();
    // The range is half open: 1 to 31 January becomes >= 1 January and < 1 February. When from is
    // after to no date satisfies both bounds, and nothing is deleted.
    QString sql =
        QStringLiteral("DELETE FROM NM_ACUMU WHERE COD_EMPR = :PSM_COD_EMPR AND FEC_ACUM >= :PDT_DESDE "
                       "AND FEC_ACUM < :PDT_HASTA");
    if (employee)
        sql += QStringLiteral(" AND COD_EMPL = :PFL_COD_EMPL");
    return connection.ExecSQL(sql, params); // one statement: all the range or nothing
}
