#pragma once

#include <QDate>
#include <optional>

class TDbConnection;

// Removes a company's accumulated hours (NM_ACUMU) whose accrual date lies within [from, to], of
// one employee when given; returns how many rows. Refuses (Exception) a company
// that GN_EMPRE lacks, a mistyped code rather than one without hours.
qint64 DeleteHours(TDbConnection &connection, qint16 company, QDate from, QDate to,
                   std::optional<double> employee);
