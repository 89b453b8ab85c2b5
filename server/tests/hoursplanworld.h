#pragma once

// The hours list as the server plans it against the statement as written, on the guarded reader of
// a real database filled with random hours: two companies that share employee codes and map the
// prototypes to different concepts, employees without hours and hours without employees, inactive
// employees, concepts in both prototypes and in none, periods that end before they start, dates
// with a time, missing and negative quantities.

#include "platform/db/dialect.h"
#include "server/guardedreader.h"
#include "server/hoursplan.h"
#include "server/process/testing/hoursdata.h"
#include "server/readonlyquery.h"
#include "server/textquery/textquery.h"

#include <QSqlField>
#include <QSqlRecord>
#include <random>
#include <set>

namespace hoursplan {

using hoursdata::Company;

// What a statement answered: each column as "NAME type", each row as its values' "type:text".
struct TAnswer
{
    QStringList Columns;
    std::vector<QStringList> Rows;
};

// The first difference between two answers; empty when they are the same.
inline std::string Difference(const TAnswer &planned, const TAnswer &written)
{
    if (planned.Columns != written.Columns)
        return "columns " + planned.Columns.join(u", ").toStdString() + " against " +
               written.Columns.join(u", ").toStdString();
    for (size_t i = 0; i < std::min(planned.Rows.size(), written.Rows.size()); ++i)
        if (planned.Rows[i] != written.Rows[i])
            return "row " + std::to_string(i) + ": " + planned.Rows[i].join(u" | ").toStdString() +
                   " against " + written.Rows[i].join(u" | ").toStdString();
    if (planned.Rows.size() != written.Rows.size())
        return std::to_string(planned.Rows.size()) + " rows against " + std::to_string(written.Rows.size());
    return {};
}

// The module's hours statement with query-by-example conditions (" AND ...") where the form puts
// them, before the grouping.
inline QString HoursText(const QString &conditions = {})
{
    return QString(hoursdata::HoursStatement)
        .replace(QStringLiteral("\r\n GROUP BY"),
                 QStringLiteral("\r\n") + conditions + QStringLiteral("\r\n GROUP BY"));
}

inline const char *const Surnames[] = {"QUISPE", "Quiroga", "Flores", "SÁNCHEZ", "flores", "Ñahui"};
inline const char *const Contracts[] = {"C1", "C2", "0001"};

// A database of the server's with the random rows of one seed.
class THoursPlanWorld
{
public:
    THoursPlanWorld(const TServerDatabaseSettings &settings, unsigned seed)
        : Database(settings), m_random(seed)
    {
        Database.Prepare();
        fill(Database.ThreadConnection());
    }

    // Through the server's own path for text statements: the plan when the text is the hours list.
    TAnswer Planned(const QString &text, const TParams &params)
    {
        TCallContext context;
        context.CompanyCode = Company;
        context.Database = &Database;
        TAnswer answer;
        ScanReadOnlyQuery(context, text, params, {}, [&](TReadOnlyCursor &cursor) { answer = Read(cursor); });
        return answer;
    }

    // The statement as written back from its tree, with the company condition, on the same reader.
    TAnswer Written(const QString &text, const TParams &params)
    {
        TGuardedReader reader(Database, Company, 60'000);
        TAnswer answer;
        reader.Scan(Parse(text).Write(options(&reader)), params, 1'000'000,
                    [&](TReadOnlyCursor &cursor) { answer = Read(cursor); });
        return answer;
    }

    bool HasPlan(const QString &text)
    {
        return WriteHoursPlan(Parse(text).Tree(), options(nullptr)).has_value();
    }

    // The list's parameters, random; now and then a range that ends before it starts, or prototypes
    // that take no concept.
    TParams RandomListParams()
    {
        const int16_t prototypes[] = {10, 11, 12, 0};
        TParams params;
        params.CreateParam(ftSmallint, QStringLiteral("P_COD_PROH"), ptInput).SetAsSmallInt(pick(prototypes));
        params.CreateParam(ftSmallint, QStringLiteral("P_COD_PROS"), ptInput).SetAsSmallInt(pick(prototypes));
        TDateTime from = randomDay(), to = randomDay();
        if (from > to && below(6) > 0)
            std::swap(from, to);
        params.CreateParam(ftDate, QStringLiteral("P_FEC_INIC"), ptInput).SetAsDate(from);
        params.CreateParam(ftDate, QStringLiteral("P_FEC_FINA"), ptInput).SetAsDate(to);
        return params;
    }

    // Up to three query-by-example conditions of the forms the form writes, on any column of the
    // list, with their values added to `params` as P_QBE_<n>.
    QString RandomConditions(TParams &params)
    {
        QString text;
        const int count = below(4);
        for (int n = 1; n <= count; ++n) {
            const QString name = QStringLiteral("P_QBE_%1").arg(n);
            TParam &param = params.CreateParam(ftUnknown, name, ptInput);
            const auto [condition, value] = randomCondition();
            param.SetValue(value);
            text += QStringLiteral(" AND ") + QString(condition).arg(name);
        }
        return text;
    }

    TServerDatabase Database;

private:
    static TAnswer Read(TReadOnlyCursor &cursor)
    {
        TAnswer answer;
        const QSqlRecord record = cursor.Query().record();
        for (int i = 0; i < record.count(); ++i)
            answer.Columns << record.fieldName(i) + u' ' + QLatin1String(record.field(i).metaType().name());
        while (cursor.Next()) {
            QStringList values;
            for (int i = 0; i < record.count(); ++i) {
                const QVariant value = cursor.Query().value(i);
                values << QLatin1String(value.metaType().name()) + u':' +
                              (value.isNull() ? QStringLiteral("NULL") : value.toString());
            }
            answer.Rows.push_back(values);
        }
        return answer;
    }

    TTextQuery Parse(const QString &text)
    {
        return TTextQuery::Parse(ResolveDialect(text, QStringLiteral("MSSQL")),
                                 ReadableCatalog(Database.ThreadConnection()));
    }

    TTextQuery::TWriteOptions options(TGuardedReader *reader) const
    {
        TTextQuery::TWriteOptions options;
        options.Dialect = reader                                ? reader->Driver()
                          : Database.Settings().Driver == u"PG" ? TDbDriver::PG
                                                                : TDbDriver::SQLite;
        options.Company = Company;
        if (reader)
            options.TableSource = [reader](const QString &table) { return reader->TableSource(table); };
        return options;
    }

    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    template <class T, size_t N> T pick(const T (&items)[N]) { return items[below(int(N))]; }
    static TDateTime dayOf(int day) { return rtl::EncodeDate(2024, 2, 20) + day; }
    TDateTime randomDay() { return dayOf(below(55)); }
    TDateTime monthStart(TDateTime day) const
    {
        const QDate date = rtl::DateTimeToQDate(day);
        return rtl::QDateToDateTime(QDate(date.year(), date.month(), 1));
    }
    int randomEmployee() { return 1 + below(70); }

    std::pair<QString, Variant> randomCondition()
    {
        const QDate month(2024, 2 + below(3), 1);
        switch (below(10)) {
        case 0:
            return {QStringLiteral("a.COD_EMPL = :%1"), Variant(double(randomEmployee()))};
        case 1:
            return {QStringLiteral("UPPER(APE_EMPL) LIKE :%1"),
                    Variant(QString::fromUtf8(pick(Surnames)).left(1 + below(3)).toUpper() + u'%')};
        case 2:
            return {QStringLiteral("UPPER(b.NOM_EMPL) LIKE :%1"),
                    Variant(QStringLiteral("N%1%").arg(below(3)))};
        case 3:
            return {QStringLiteral("NRO_CONT = :%1"), Variant(QString::fromLatin1(pick(Contracts)))};
        case 4:
            return {QStringLiteral("UPPER(NRO_CONT) LIKE :%1"), Variant(QStringLiteral("C%"))};
        case 5:
            return {QStringLiteral("COD_CONC = :%1"), Variant(int16_t(1 + below(7)))};
        case 6:
            return {QStringLiteral("CAN_ACUM = :%1"), Variant(0.25 * below(40))};
        case 7:
            return {QStringLiteral("FEC_INIC = :%1"), Variant::FromDate(rtl::QDateToDateTime(month))};
        case 8:
            return {QStringLiteral("FEC_FINA = :%1"),
                    Variant::FromDate(rtl::QDateToDateTime(month.addMonths(1).addDays(-1)))};
        default:
            return {QStringLiteral("UPPER(REL_EMPL) LIKE :%1"),
                    Variant(QStringLiteral("DNI-%1%").arg(below(7)))};
        }
    }

    void fill(TDbConnection &db)
    {
        using hoursdata::InsertRows;
        const int16_t companies[] = {Company, hoursdata::OtherCompany};
        std::vector<QVariantList> empresas, employees, prototypes, concepts, hours;
        for (const int16_t company : companies) {
            empresas.push_back({int(company), QStringLiteral("Empresa %1").arg(company)});
            for (int code = 1; code <= 60; ++code) {
                if (below(4) == 0)
                    continue; // hours of employees that BI_EMPLE lacks are left out of the list
                const auto orNull = [&](const QString &text) {
                    return below(8) == 0 ? QVariant(QMetaType(QMetaType::QString)) : QVariant(text);
                };
                employees.push_back({int(company), double(code), orNull(QString::fromUtf8(pick(Surnames))),
                                     orNull(QStringLiteral("N%1 %2").arg(below(3)).arg(code)),
                                     orNull(QStringLiteral("DNI-%1").arg(code)),
                                     below(5) == 0 ? QStringLiteral("I") : QStringLiteral("A")});
            }
            // Concept 3 is in both prototypes, 6 and 7 in none; the other company maps them otherwise.
            const std::vector<std::pair<int, int>> mapping =
                company == Company
                    ? std::vector<std::pair<int, int>>{{10, 1}, {10, 2}, {10, 3}, {11, 3}, {11, 4}, {12, 5}}
                    : std::vector<std::pair<int, int>>{{10, 5}, {10, 6}, {11, 1}, {12, 2}};
            for (const int prototype : {10, 11, 12})
                prototypes.push_back(
                    {int(company), prototype, QStringLiteral("PROTOTIPO %1").arg(prototype)});
            for (const auto &[prototype, conc] : mapping)
                concepts.push_back({int(company), prototype, conc});
            std::set<std::tuple<int, QString, int, TDateTime>> keys;
            for (int row = 0; row < 900; ++row) {
                const int employee = randomEmployee();
                const QString contract = QString::fromLatin1(pick(Contracts));
                const int conc = 1 + below(7);
                TDateTime day = randomDay();
                if (below(10) == 0)
                    day += 0.5; // noon: a date with a time
                if (!keys.insert({employee, contract, conc, day}).second)
                    continue;
                TDateTime start = monthStart(day);
                TDateTime end = rtl::QDateToDateTime(rtl::DateTimeToQDate(start).addMonths(1).addDays(-1));
                if (below(12) == 0)
                    std::swap(start, end);
                else if (below(8) == 0)
                    end = start + 14; // a fortnight: a period of its own that starts with the month's
                const QVariant quantity = below(12) == 0 ? QVariant(QMetaType(QMetaType::Double))
                                                         : QVariant(0.25 * (below(60) - 4));
                hours.push_back({int(company), double(employee), contract, conc, dateText(db, day), quantity,
                                 dateText(db, start), dateText(db, end)});
            }
        }
        InsertRows(db,
                   QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, ACT_USUA, ACT_HORA, ACT_ESTA) "
                                  "VALUES (?, ?, 'TEST', '2024-01-01', 'A')"),
                   empresas);
        InsertRows(db,
                   QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, APE_EMPL, NOM_EMPL, REL_EMPL, "
                                  "EST_EMPL, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (?, ?, ?, ?, ?, ?, 'TEST', "
                                  "'2024-01-01', 'A')"),
                   employees);
        InsertRows(db,
                   QStringLiteral(
                       "INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT, TIP_PROT) VALUES (?, ?, ?, 'P')"),
                   prototypes);
        InsertRows(db, QStringLiteral("INSERT INTO NM_PROTO (COD_EMPR, COD_PROT, COD_CONC) VALUES (?, ?, ?)"),
                   concepts);
        hoursdata::AddAccumulated(db, hours);
    }

    // A date as the server binds one of its type.
    static QVariant dateText(TDbConnection &db, TDateTime value)
    {
        return DbBindValue(Variant::FromDate(value), ftDateTime, db.Driver(), QStringLiteral("fecha"));
    }

    std::mt19937 m_random;
};

// The seed of a run: ZM_TEST_SEED when set, so that a failure can be repeated, else a new one.
inline unsigned TestSeed()
{
    bool given = false;
    const unsigned seed = qEnvironmentVariable("ZM_TEST_SEED").toUInt(&given);
    return given ? seed : std::random_device{}();
}

} // namespace hoursplan
