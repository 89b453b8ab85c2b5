/*
 * Replaces the data of company 1 with a made-up set: the company, two prototypes with their
 * concepts, employees, daily hours and, when asked for, rows that break or strain the hours rules.
 * LoadDemo runs a TDemoLoader through InTransaction and refreshes the statistics afterwards. The
 * loader works out its days in the constructor; Load then clears the old rows, writes the small
 * tables and feeds two batch inserts that last as long as the loader. Values come from counters,
 * not chance, so the same options give the same rows apart from the audit time.
 */
#include "demodata.h"

#include "platform/db/dbconnection.h"
#include "platform/db/dbquery.h"
#include "platform/db/dbtransaction.h"
#include "platform/db/dbvalues.h"
#include "server/process/hoursrules.h"
#include "zadmin/auditvalues.h"
#include "zadmin/batchinsert.h"
#include "zadmin/tablestatistics.h"

#include <array>
#include <cmath>
#include <limits>

namespace {

// The deletes, checks and inserts below use this one company number.
constexpr int16_t Company = 1;
constexpr int16_t OrdinaryPrototype = 10;
constexpr int16_t OvertimePrototype = 11;
constexpr int16_t OrdinaryConcept = 100;
constexpr int16_t OvertimeConcept = 110;
constexpr double OrdinaryHours = 8;
const QString Contract = QStringLiteral("0001");
// Written to ACT_USUA and used by refuseOthersData to know the demo's own rows. If it changes,
// rows of earlier runs count as someone else's.
const QString DemoUser = QStringLiteral("ZDEMO");
// The tables whose rows of company 1 the demo replaces.
const QStringList DemoTables = {QStringLiteral("NM_ACUMU"), QStringLiteral("NM_PROTO"),
                                QStringLiteral("NM_TPROT"), QStringLiteral("NM_CONCE"),
                                QStringLiteral("BI_EMPLE")};
// These names are read through QLatin1String, so they must stay plain ASCII, unlike the surnames
// below, which go through fromUtf8. refuseOthersData also puts them between quotes in SQL and
// compares them with the stored names: a new name makes the prototypes of earlier runs look
// foreign.
const char *const OrdinaryName = "Horas ordinarias";
const char *const OvertimeName = "Horas extras";

// Count is no fault but the number of them, which Load uses as its divisor. A new fault goes
// before it and needs its case in addFaultRow.
enum class TFault { Negative, AboveDayLimit, StartAfterEnd, InactiveEmployee, Missing, NotFinite, Count };

const std::array<const char *, 12> Surnames = {"Quispe", "Flores", "Sánchez", "Rodríguez",
                                               "García", "Huamán", "Mamani",  "Rojas",
                                               "Chávez", "Vargas", "Mendoza", "Castillo"};
const std::array<const char *, 10> FirstNames = {"María", "José", "Rosa",   "Luis",  "Carmen",
                                                 "Jorge", "Ana",  "Carlos", "Elena", "Miguel"};

// Use it once: construct, Load, then Summary. It keeps references to the connection and the
// options, so both must outlive it.
class TDemoLoader
{
public:
    // Values are bound by position, so the column lists here and the value lists in addEmployee
    // and addHours must keep the same order.
    TDemoLoader(TDbConnection &connection, const TDemoOptions &options)
        : m_db(connection), m_options(options), m_audit(connection.Driver(), DemoUser),
          m_employees(connection, QStringLiteral("BI_EMPLE"),
                      {QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPL"), QStringLiteral("APE_EMPL"),
                       QStringLiteral("NOM_EMPL"), QStringLiteral("REL_EMPL"), QStringLiteral("EST_EMPL"),
                       QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"), QStringLiteral("ACT_ESTA")}),
          m_hours(connection, QStringLiteral("NM_ACUMU"),
                  {QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPL"), QStringLiteral("NRO_CONT"),
                   QStringLiteral("COD_CONC"), QStringLiteral("FEC_ACUM"), QStringLiteral("CAN_ACUM"),
                   QStringLiteral("FEC_INIC"), QStringLiteral("FEC_FINA"), QStringLiteral("ACT_USUA"),
                   QStringLiteral("ACT_HORA"), QStringLiteral("ACT_ESTA")})
    {
        // Both ends count: 10 days from 1 March end on 10 March.
        const QDate last = options.From.addDays(options.Days - 1);
        for (int day = 0; day < options.Days; ++day) {
            const QDate date = options.From.addDays(day);
            const QDate monthStart(date.year(), date.month(), 1);
            // The day before the next month's first, which gives the right length for each month,
            // 29 February included.
            const QDate monthEnd = monthStart.addMonths(1).addDays(-1);
            // Each day carries its month's period, cut to the range. For 30 days from 20 January,
            // 25 January gets 20 to 31 January and 5 February gets 1 to 18 February. The dates are
            // converted here once and reused for each employee.
            m_days.push_back({dateValue(date), dateValue(std::max(monthStart, options.From)),
                              dateValue(std::min(monthEnd, last))});
        }
    }

    void Load()
    {
        // Must come before clearCompany, which deletes the very rows this looks for.
        if (m_options.KeepOthersData)
            refuseOthersData();
        clearCompany();
        writeCompany();
        writePrototypes();
        for (int code = 1; code <= m_options.Employees; ++code) {
            addEmployee(code, true);
            addDailyHours(code);
        }
        int inactive = 0;
        for (int k = 0; k < m_options.Errors; ++k) {
            // Faults take turns in the order of the enum: k = 0 is Negative, k = 3
            // InactiveEmployee, and k = 6 starts again.
            const auto fault = TFault(k % int(TFault::Count));
            // An inactive employee is a new one, numbered after the active ones; other faults go
            // round the active employees. With 50 employees and 10 errors, k = 3 and k = 9 create
            // employees 51 and 52, while k = 4 falls on employee 5. Employees must be above zero
            // here, since it is the divisor.
            const int employee = fault == TFault::InactiveEmployee ? m_options.Employees + ++inactive
                                                                   : k % m_options.Employees + 1;
            if (fault == TFault::InactiveEmployee)
                addEmployee(employee, false);
            addFaultRow(k, fault, employee);
        }
        for (int k = 0; k < m_options.Warnings; ++k)
            addWarningRow(k);
        // Rows short of a full batch are still in memory at this point; without both calls they
        // would be neither written nor counted.
        m_employees.Finish();
        m_hours.Finish();
    }

    // Counts only rows already written, so it is complete only after Load.
    TDemoSummary Summary() const { return {m_employees.Count(), m_hours.Count()}; }

private:
    struct TDay
    {
        QVariant Date;
        QVariant PeriodStart;
        QVariant PeriodEnd;
    };

    QVariant dateValue(QDate date) const
    {
        return DbBindValue(Variant::FromDate(rtl::QDateToDateTime(date)), ftDate, m_db.Driver(),
                           QStringLiteral("fecha"));
    }

    static TParams CompanyParams()
    {
        TParams company;
        company.CreateParam(ftSmallint, QStringLiteral("PSM_COD_EMPR"), ptInput).SetAsSmallInt(Company);
        return company;
    }

    // The statement must hold the marker :PSM_COD_EMPR and return a number in its first column.
    // COUNT(*) always gives one row, so the field is read without a test for an empty result.
    qint64 count(const QString &sql)
    {
        TDbQuery query;
        query.SetConnection(&m_db);
        query.SetSQL({sql});
        query.ParamByName(QStringLiteral("PSM_COD_EMPR")).SetAsSmallInt(Company);
        query.Open();
        return query.Fields().front()->AsInteger();
    }

    void refuseOthersData()
    {
        const QString others =
            QStringLiteral(" WHERE COD_EMPR = :PSM_COD_EMPR AND ACT_USUA <> '%1'").arg(DemoUser);
        // The first four tables are checked by the user in ACT_USUA. The demo writes no user into
        // NM_TPROT and NM_PROTO, so there a row counts as its own only when its codes, and for
        // NM_TPROT its name, are exactly those writePrototypes inserts.
        const struct
        {
            QString sql;
            const char *what;
        } checks[] = {
            {QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE") + others, "la empresa misma"},
            {QStringLiteral("SELECT COUNT(*) FROM BI_EMPLE") + others, "empleados"},
            {QStringLiteral("SELECT COUNT(*) FROM NM_ACUMU") + others, "filas de horas"},
            {QStringLiteral("SELECT COUNT(*) FROM NM_CONCE") + others, "nombres de conceptos"},
            {QStringLiteral(
                 "SELECT COUNT(*) FROM NM_TPROT WHERE COD_EMPR = :PSM_COD_EMPR AND NOT ((COD_PROT = "
                 "%1 AND NOM_PROT = '%2') OR (COD_PROT = %3 AND NOM_PROT = '%4'))")
                 .arg(OrdinaryPrototype)
                 .arg(QLatin1String(OrdinaryName))
                 .arg(OvertimePrototype)
                 .arg(QLatin1String(OvertimeName)),
             "prototipos"},
            {QStringLiteral(
                 "SELECT COUNT(*) FROM NM_PROTO WHERE COD_EMPR = :PSM_COD_EMPR AND NOT ((COD_PROT = "
                 "%1 AND COD_CONC = %2) OR (COD_PROT = %3 AND COD_CONC = %4))")
                 .arg(OrdinaryPrototype)
                 .arg(OrdinaryConcept)
                 .arg(OvertimePrototype)
                 .arg(OvertimeConcept),
             "conceptos de prototipos"},
        };
        QStringList found;
        // Each check runs before anything is raised, so one message lists what was found with its
        // number of rows, as in "empleados (12), filas de horas (340)".
        for (const auto &check : checks) {
            if (const qint64 rows = count(check.sql))
                found.append(QStringLiteral("%1 (%2)").arg(QLatin1String(check.what)).arg(rows));
        }
        if (!found.isEmpty())
            throw Exception(QStringLiteral("la empresa %1 tiene datos que demo no hizo: %2; demo los "
                                           "reemplazaría. --force los reemplaza.")
                                .arg(Company)
                                .arg(found.join(QStringLiteral(", "))));
    }

    void clearCompany()
    {
        const TParams company = CompanyParams();
        // The order of DemoTables matters: hours go before employees and concepts, and prototype
        // concepts before prototypes, so that no row is left pointing at a deleted one. GN_EMPRE
        // is not in the list; writeCompany updates its row in place.
        for (const QString &table : DemoTables)
            m_db.ExecSQL(QStringLiteral("DELETE FROM %1 WHERE COD_EMPR = :PSM_COD_EMPR").arg(table), company);
    }

    void writeCompany()
    {
        TParams params = m_audit.Params();
        params.CreateParam(ftSmallint, QStringLiteral("PSM_COD_EMPR"), ptInput).SetAsSmallInt(Company);
        params.CreateParam(ftString, QStringLiteral("PST_NOM_EMPR"), ptInput)
            .SetAsString(QStringLiteral("Textiles Andinos S.A.C. (demostración)"));
        params.CreateParam(ftString, QStringLiteral("PST_NIT_EMPR"), ptInput)
            .SetAsString(QStringLiteral("20512345678"));
        params.CreateParam(ftString, QStringLiteral("PST_PAI_EMPR"), ptInput)
            .SetAsString(QStringLiteral("Perú"));
        // The company's row may exist already, since clearCompany leaves it. The update then
        // overwrites the listed columns, the audit ones included, so the row becomes the demo's
        // own for the next check; other columns keep their values.
        m_db.ExecSQL(QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR, "
                                    "ACT_USUA, ACT_HORA, ACT_ESTA) "
                                    "VALUES (:PSM_COD_EMPR, :PST_NOM_EMPR, :PST_NIT_EMPR, :PST_PAI_EMPR, "
                                    ":PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA) "
                                    "ON CONFLICT (COD_EMPR) DO UPDATE SET NOM_EMPR = excluded.NOM_EMPR, "
                                    "NIT_EMPR = excluded.NIT_EMPR, PAI_EMPR = excluded.PAI_EMPR, "
                                    "ACT_USUA = excluded.ACT_USUA, ACT_HORA = excluded.ACT_HORA, "
                                    "ACT_ESTA = excluded.ACT_ESTA"),
                     params);
    }

    void writePrototypes()
    {
        // Two rows are far below a full batch, so nothing is written until Finish. Each of the
        // three batches here is finished before the next one starts.
        TBatchInsert prototypes(m_db, QStringLiteral("NM_TPROT"),
                                {QStringLiteral("COD_EMPR"), QStringLiteral("COD_PROT"),
                                 QStringLiteral("NOM_PROT"), QStringLiteral("TIP_PROT")});
        prototypes.Add({Company, OrdinaryPrototype, QLatin1String(OrdinaryName), QStringLiteral("P")});
        prototypes.Add({Company, OvertimePrototype, QLatin1String(OvertimeName), QStringLiteral("P")});
        prototypes.Finish();
        TBatchInsert names(m_db, QStringLiteral("NM_CONCE"),
                           {QStringLiteral("COD_EMPR"), QStringLiteral("COD_CONC"),
                            QStringLiteral("NOM_CONC"), QStringLiteral("ACT_USUA"),
                            QStringLiteral("ACT_HORA"), QStringLiteral("ACT_ESTA")});
        names.Add({Company, OrdinaryConcept, QLatin1String(OrdinaryName), m_audit.User, m_audit.Time,
                   m_audit.State});
        names.Add({Company, OvertimeConcept, QLatin1String(OvertimeName), m_audit.User, m_audit.Time,
                   m_audit.State});
        names.Finish();
        // Comes last because each row joins a prototype code and a concept code written just
        // above.
        TBatchInsert concepts(
            m_db, QStringLiteral("NM_PROTO"),
            {QStringLiteral("COD_EMPR"), QStringLiteral("COD_PROT"), QStringLiteral("COD_CONC")});
        concepts.Add({Company, OrdinaryPrototype, OrdinaryConcept});
        concepts.Add({Company, OvertimePrototype, OvertimeConcept});
        concepts.Finish();
    }

    void addEmployee(int code, bool active)
    {
        // The remainder picks the first surname and the quotient the second: code 25 gives index 1
        // and index 2, "Flores Sánchez", with first name 5, "Jorge". The pair of surnames repeats
        // after 144 codes.
        const QString surnames = QString::fromUtf8(Surnames[code % Surnames.size()]) + u' ' +
                                 QString::fromUtf8(Surnames[(code / Surnames.size()) % Surnames.size()]);
        // The number added to 40'000'000 gives each employee a different eight-digit document:
        // code 7 has 40000007.
        m_employees.Add(
            {Company, double(code), surnames, QString::fromUtf8(FirstNames[code % FirstNames.size()]),
             QString::number(40'000'000 + code), active ? QStringLiteral("A") : QStringLiteral("I"),
             m_audit.User, m_audit.Time, m_audit.State});
    }

    void addHours(int employee, const QString &contract, int16_t payConcept, const QVariant &date,
                  const QVariant &quantity, const QVariant &periodStart, const QVariant &periodEnd)
    {
        m_hours.Add({Company, double(employee), contract, payConcept, date, quantity, periodStart, periodEnd,
                     m_audit.User, m_audit.Time, m_audit.State});
    }

    // Rows in key order (contract, concept, date), which keeps the table's index appends cheap.
    void addDailyHours(int employee)
    {
        for (const TDay &day : m_days)
            addHours(employee, Contract, OrdinaryConcept, day.Date, OrdinaryHours, day.PeriodStart,
                     day.PeriodEnd);
        for (int d = 0; d < int(m_days.size()); ++d) {
            // Runs through 0.5, 1, 1.5 and 2 hours, shifted by one step per employee: employee 3
            // on day index 2 has 5 % 4 = 1, so 1 hour.
            const double overtime = 0.5 * (1 + (employee + d) % 4);
            addHours(employee, Contract, OvertimeConcept, m_days[d].Date, overtime, m_days[d].PeriodStart,
                     m_days[d].PeriodEnd);
        }
    }

    // A one-day period on a day of the range (the day after it too, for a period that ends before
    // it starts).
    void addFaultRow(int k, TFault fault, int employee)
    {
        // Goes round the range when there are more faults than days: with 10 days, k = 12 falls on
        // the third. Days must be above zero.
        const QDate date = m_options.From.addDays(k % m_options.Days);
        const QVariant day = dateValue(date);
        // The row starts out as an ordinary day of 8 hours, and the switch below spoils one value
        // of it.
        QVariant quantity = OrdinaryHours;
        QVariant periodStart = day;
        switch (fault) {
        case TFault::Negative:
            quantity = -OrdinaryHours;
            break;
        case TFault::AboveDayLimit:
            // The period is a single day, so one hour over the daily limit is enough.
            quantity = MaxHoursPerDay + 1;
            break;
        case TFault::StartAfterEnd:
            // The period still ends on the day itself, so it now starts one day after its end.
            periodStart = dateValue(date.addDays(1));
            break;
        case TFault::Missing:
            // A null that keeps its type: the column is bound as NULL, yet the driver still sees a
            // double.
            quantity = QVariant(QMetaType(QMetaType::Double));
            break;
        case TFault::NotFinite:
            quantity = std::numeric_limits<double>::infinity();
            break;
        // For InactiveEmployee the fault is in the employee's own row, which Load has added with
        // state "I"; the hours stay ordinary. Count is named only so that the switch covers the
        // whole enum.
        case TFault::InactiveEmployee:
        case TFault::Count:
            break;
        }
        // A contract of its own, ERR-1, ERR-2 and so on, keeps the row from sharing a key with the
        // daily row of the same employee, concept and date, and makes it easy to find.
        addHours(employee, QStringLiteral("ERR-%1").arg(k + 1), OrdinaryConcept, day, quantity, periodStart,
                 day);
    }

    void addWarningRow(int k)
    {
        const QVariant day = dateValue(m_options.From.addDays(k % m_options.Days));
        // Gets its own contract, ADV-1 and on, for the same reason as the fault rows. It stays a
        // warning only while WarnHoursPerDay + 1 does not pass MaxHoursPerDay.
        addHours(k % m_options.Employees + 1, QStringLiteral("ADV-%1").arg(k + 1), OvertimeConcept, day,
                 WarnHoursPerDay + 1, day, day);
    }

    TDbConnection &m_db;
    // A reference, not a copy; in LoadDemo the caller's options outlive the loader.
    const TDemoOptions &m_options;
    TAuditValues m_audit;
    TBatchInsert m_employees;
    TBatchInsert m_hours;
    std::vector<TDay> m_days;
};

} // namespace

TDemoSummary LoadDemo(TDbConnection &connection, const TDemoOptions &options)
{
    // The loader lives only inside the lambda, so its prepared queries are gone before
    // InTransaction goes on; the summary is returned by value. An exception from Load leaves the
    // lambda and skips the refresh below.
    const TDemoSummary summary = InTransaction(connection, [&] {
        TDemoLoader loader(connection, options);
        loader.Load();
        return loader.Summary();
    });
    // Runs after the transaction, once the rows of these tables have been replaced. GN_EMPRE,
    // where one row is written, is not among them.
    RefreshStatistics(connection, DemoTables);
    return summary;
}
