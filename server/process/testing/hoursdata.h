#pragma once

// Hours data for the process's tests and benchmark: employees, pay prototypes and accumulated hours
// of company 1 (plus look-alike rows that a run must leave out), the statement the module sends and
// the payroll table's content a run should publish, worked out here without SQL.

#include "platform/db/dbconnection.h"
#include "platform/db/dbquery.h"
#include "platform/db/dbstatement.h"
#include "platform/db/dbtransaction.h"
#include "platform/db/dbvalues.h"
#include "platform/rtl/datetime.h"
#include "schema/hoursliststatement.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <map>
#include <tuple>

namespace hoursdata {

inline const int16_t Company = 1;
inline const int16_t OtherCompany = 2;
inline const int16_t ProtoHours = 10;    // concepts 1, 2, 4
inline const int16_t ProtoOvertime = 11; // concepts 3, 5
inline const int16_t ProtoOther = 12;    // conc 9, never chosen
inline const int Concepts[] = {1, 3, 2, 5, 4};

inline TDateTime FirstDay()
{
    return rtl::EncodeDate(2024, 3, 1);
}

inline QString DateText(TDateTime date)
{
    return rtl::DateTimeToQDate(date).toString(QStringLiteral("yyyy-MM-dd"));
}

inline QString EmployeeCode(int employee)
{
    return QString::number(1000 + employee);
}

// Employees × concepts × periods rows of the hours list; each period has DaysPerPeriod days with
// hours, one NM_ACUMU row per day.
struct THoursSeed
{
    int Employees = 20;
    int ConceptsPerEmployee = 3; // the first of Concepts
    int Periods = 2;
    int DaysPerPeriod = 3;

    int Rows() const { return Employees * ConceptsPerEmployee * Periods; }
    TDateTime PeriodStart(int period) const { return FirstDay() + period * DaysPerPeriod; }
    TDateTime LastDay() const { return PeriodStart(Periods) - 1; }
    static double Hours(int employee, int conc, int day) { return 1 + ((employee + conc + day) % 4) * 0.5; }
};

inline int16_t PrototypeOf(int conc)
{
    return conc == 3 || conc == 5 ? ProtoOvertime : ProtoHours;
}

// The key and the loaded values of a payroll row, in comparable text.
using TPayrollKey = std::tuple<QString, QString, int, QString, QString>; // employee, contract, conc, period
struct TPayrollValue
{
    double CanAcum = 0;
    int CodProt = 0;
    bool operator==(const TPayrollValue &) const = default;
};
using TPayroll = std::map<TPayrollKey, TPayrollValue>;

inline QString ContractOf(int employee)
{
    return QStringLiteral("C%1").arg(employee % 3);
}

// What a clean run over the whole seed publishes.
inline TPayroll ExpectedPayroll(const THoursSeed &seed)
{
    TPayroll payroll;
    for (int e = 0; e < seed.Employees; ++e)
        for (int c = 0; c < seed.ConceptsPerEmployee; ++c)
            for (int p = 0; p < seed.Periods; ++p) {
                double sum = 0;
                for (int d = 0; d < seed.DaysPerPeriod; ++d)
                    sum += THoursSeed::Hours(e, Concepts[c], p * seed.DaysPerPeriod + d);
                payroll[{EmployeeCode(e), ContractOf(e), Concepts[c], DateText(seed.PeriodStart(p)),
                         DateText(seed.PeriodStart(p + 1) - 1)}] = {sum, PrototypeOf(Concepts[c])};
            }
    return payroll;
}

// Runs one prepared statement for every row of values, in one transaction.
inline void InsertRows(TDbConnection &connection, const QString &sql, const std::vector<QVariantList> &rows)
{
    TDbTransaction transaction(connection);
    QSqlQuery insert(connection.SqlDatabase());
    if (!insert.prepare(sql))
        RaiseDbError(sql, insert.lastError());
    for (const QVariantList &row : rows) {
        for (const QVariant &value : row)
            insert.addBindValue(value);
        if (!insert.exec())
            RaiseDbError(sql, insert.lastError());
    }
    insert.finish();
    transaction.Commit();
}

// NM_ACUMU rows; ACT_USUA marks them so a test can take its own rows out again.
inline void AddAccumulated(TDbConnection &connection, const std::vector<QVariantList> &rows,
                           const QString &actUsua = QStringLiteral("TEST"))
{
    std::vector<QVariantList> marked = rows;
    for (QVariantList &row : marked)
        row << actUsua;
    InsertRows(
        connection,
        QStringLiteral("INSERT INTO NM_ACUMU (COD_EMPR, COD_EMPL, NRO_CONT, COD_CONC, FEC_ACUM, CAN_ACUM, "
                       "FEC_INIC, FEC_FINA, ACT_USUA, ACT_HORA, ACT_ESTA) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '2024-01-01', 'A')"),
        marked);
}

// One NM_ACUMU row of company 1 inside the first period (for rows that break a rule).
inline QVariantList AccumulatedRow(int employee, int conc, const QVariant &hours, TDateTime fecInic,
                                   TDateTime fecFina, int day = 0)
{
    return {int(Company), 1000 + employee,   ContractOf(employee), conc, DateText(FirstDay() + day),
            hours,        DateText(fecInic), DateText(fecFina)};
}

// Employees (active, plus one inactive: employee -1), prototypes and the hours of the seed, and rows
// the run must not see: another company's, a conc of an unchosen prototype, a day before the range.
inline void Seed(TDbConnection &connection, const THoursSeed &seed)
{
    std::vector<QVariantList> employees;
    for (int16_t company : {Company, OtherCompany})
        for (int e = -1; e < seed.Employees; ++e)
            employees.push_back({int(company), 1000 + e, QStringLiteral("APELLIDO %1").arg(e),
                                 QStringLiteral("NOMBRE %1").arg(e), QStringLiteral("DNI%1").arg(e),
                                 e < 0 ? QStringLiteral("I") : QStringLiteral("A")});
    InsertRows(
        connection,
        QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, APE_EMPL, NOM_EMPL, REL_EMPL, EST_EMPL, "
                       "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (?, ?, ?, ?, ?, ?, 'TEST', '2024-01-01', 'A')"),
        employees);
    std::vector<QVariantList> prototypes, concepts;
    for (int16_t company : {Company, OtherCompany}) {
        for (int16_t prototype : {ProtoHours, ProtoOvertime, ProtoOther})
            prototypes.push_back(
                {int(company), int(prototype), QStringLiteral("PROTOTIPO %1").arg(prototype)});
        for (int conc : {1, 2, 3, 4, 5})
            concepts.push_back({int(company), int(PrototypeOf(conc)), conc});
        concepts.push_back({int(company), int(ProtoOther), 9});
    }
    InsertRows(
        connection,
        QStringLiteral("INSERT INTO NM_TPROT (COD_EMPR, COD_PROT, NOM_PROT, TIP_PROT) VALUES (?, ?, ?, 'P')"),
        prototypes);
    InsertRows(connection,
               QStringLiteral("INSERT INTO NM_PROTO (COD_EMPR, COD_PROT, COD_CONC) VALUES (?, ?, ?)"),
               concepts);

    std::vector<QVariantList> hours;
    hours.reserve(size_t(seed.Rows() * seed.DaysPerPeriod) + 3 * size_t(seed.Employees));
    for (int e = 0; e < seed.Employees; ++e) {
        for (int c = 0; c < seed.ConceptsPerEmployee; ++c)
            for (int p = 0; p < seed.Periods; ++p)
                for (int d = 0; d < seed.DaysPerPeriod; ++d) {
                    const int day = p * seed.DaysPerPeriod + d;
                    const double h = THoursSeed::Hours(e, Concepts[c], day);
                    for (int16_t company : {Company, OtherCompany})
                        hours.push_back({int(company), 1000 + e, ContractOf(e), Concepts[c],
                                         DateText(FirstDay() + day), company == Company ? h : h + 100,
                                         DateText(seed.PeriodStart(p)),
                                         DateText(seed.PeriodStart(p + 1) - 1)});
                }
        hours.push_back({int(Company), 1000 + e, ContractOf(e), 9, DateText(FirstDay()), 5.0,
                         DateText(seed.PeriodStart(0)), DateText(seed.PeriodStart(1) - 1)});
        hours.push_back({int(Company), 1000 + e, ContractOf(e), Concepts[0], DateText(FirstDay() - 1), 7.0,
                         DateText(seed.PeriodStart(0)), DateText(seed.PeriodStart(1) - 1)});
    }
    AddAccumulated(connection, hours);
}

// The statement the module sends: the hours list with its grouping and ordering, its lines ended by
// CRLF.
inline const QString HoursStatement =
    (HoursListStatement() + HoursListGrouping()).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");

// The payroll table's rows of a company, optionally only those of one run.
inline TPayroll ReadPayroll(TDbConnection &connection, int16_t company = Company)
{
    TDbQuery query;
    query.SetConnection(&connection);
    query.MaxRows = 10'000'000;
    query.SQL() << QStringLiteral(
        "SELECT COD_EMPL, NRO_CONT, COD_CONC, FEC_INIC, FEC_FINA, CAN_ACUM, COD_PROT "
        "FROM NM_NOVHO WHERE COD_EMPR = :PSM_COD_EMPR");
    query.ParamByName(QStringLiteral("PSM_COD_EMPR")).SetAsSmallInt(company);
    query.Open();
    TPayroll payroll;
    for (query.First(); !query.Eof(); query.Next()) {
        const TPayrollKey key{
            QString::number(query.FieldByName(QStringLiteral("COD_EMPL")).AsFloat(), 'f', 0),
            query.FieldByName(QStringLiteral("NRO_CONT")).AsString().trimmed(),
            query.FieldByName(QStringLiteral("COD_CONC")).AsInteger(),
            DateText(query.FieldByName(QStringLiteral("FEC_INIC")).AsDateTime()),
            DateText(query.FieldByName(QStringLiteral("FEC_FINA")).AsDateTime())};
        if (!payroll
                 .try_emplace(key, TPayrollValue{query.FieldByName(QStringLiteral("CAN_ACUM")).AsFloat(),
                                                 query.FieldByName(QStringLiteral("COD_PROT")).AsInteger()})
                 .second)
            throw std::runtime_error("NM_NOVHO holds a key twice");
    }
    return payroll;
}

} // namespace hoursdata
