#pragma once

#include "server/process/hoursrules.h"

#include <QSet>

// Tells a row of the hours list that repeats the payroll key (employee, contract, concept, accrual
// period) of an earlier one, without remembering the whole list: the module's statement groups by that
// key and orders by it, and any list ordered by employee has all of an employee's rows together, so
// the keys of the current employee are all that a repeat can match. A list that is not ordered by
// employee raises EHoursRequestError, as a repeat could then go unseen.
class TRepeatedRows
{
public:
    // Whether the row's key came before; a row without its period dates has no key and never repeats.
    bool Repeats(const THoursRow &row);

private:
    struct TKey
    {
        QString NroCont;
        int CodConc;
        TDateTime FecInic, FecFina;
        bool operator==(const TKey &) const = default;
    };
    friend size_t qHash(const TKey &key, size_t seed) noexcept
    {
        return qHashMulti(seed, key.NroCont, key.CodConc, key.FecInic, key.FecFina);
    }

    bool m_started = false;
    double m_employee = 0;
    QSet<TKey> m_keys; // of m_employee
};
