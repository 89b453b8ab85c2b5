#pragma once

#include "platform/rtl/datetime.h"

#include <QString>
#include <optional>
#include <vector>

// One row of the hours statement: an employee's summed quantity of one contract, concept and accrual
// period. Missing values stay empty so the rules can name them.
struct THoursRow
{
    double CodEmpl = 0;
    QString NomEmpl; // "APE_EMPL NOM_EMPL", for the progress registry
    QString NroCont;
    int CodConc = 0;
    std::optional<double> CanAcum;
    std::optional<TDateTime> FecInic;
    std::optional<TDateTime> FecFina;
};

enum class THoursFindingKind { Error, Warning };

struct THoursFinding
{
    THoursFindingKind Kind;
    QString Text; // the rule broken, in Spanish, without the row's identity
};

// Hours a day of the accrual period may hold at most, and above which a row is worth a second look.
constexpr double MaxHoursPerDay = 24;
constexpr double WarnHoursPerDay = 12;

// Judges one row. Errors: quantity missing, not finite, negative or above MaxHoursPerDay for each day
// of [FecInic, FecFina]; a period date missing or FecInic after FecFina; the employee not active.
// Warning: above WarnHoursPerDay for each day, when the quantity is within the error limit.
std::vector<THoursFinding> CheckHoursRow(const THoursRow &row, bool employeeActive);

// Days of the closed accrual period, counted by calendar date (times of day ignored).
int HoursPeriodDays(TDateTime fecInic, TDateTime fecFina);

// The GN_DLOGE text of a finding, in the log entry form the error report prints:
// "<b>Empleado 1234:</b>  Contrato C-1, concepto 100, período 01/03/2024 - 31/03/2024: <rule>".
QString HoursLogEntry(const THoursRow &row, const THoursFinding &finding);
