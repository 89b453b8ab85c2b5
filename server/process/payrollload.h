#pragma once

#include "platform/db/dbconnection.h"
#include "platform/rtl/datetime.h"
#include "server/process/hoursrules.h"

#include <functional>
#include <memory>

// What every payroll row of a run carries besides the hours, and what the run replaces.
struct TPayrollRun
{
    int16_t CodEmpr = 0;
    TDateTime FecDesd = 0; // the run's period
    TDateTime FecHast = 0;
    int16_t CodProH = 0; // the run's two prototypes
    int16_t CodProS = 0;
    // Whether the run loads the period's whole list, so that what an earlier run published for the
    // prototypes and the list no longer holds is gone; a filtered list shows part of the period only.
    bool WholeList = true;
    QString RunGuid;
    int32_t SessionId = 0;
    QString CodUsua;
};

// Loads a run's hours into the payroll table NM_NOVHO: rows are added as the run judges them and
// published in one transaction, which replaces the rows an earlier run of the same company and period
// published for the run's prototypes (rows of other prototypes stay; for a filtered list only the rows
// of its keys, as the others may lie outside the filter rather than be gone) and gives a row that
// another period's run published under the same key (an overlapping period) the new values instead of
// a second copy. How the rows travel is the database's own (see TSqlitePayrollLoad, TPgPayrollLoad); nothing
// is published until Publish returns, and a load dropped or destroyed before publishes nothing.
class TPayrollLoad
{
public:
    // The load for the database of `connection`, which the load uses until it ends.
    static std::unique_ptr<TPayrollLoad> Open(TDbConnection &connection, TPayrollRun run);
    virtual ~TPayrollLoad() = default;

    // A row of the hours list and the chosen prototype that takes its concept.
    virtual void Add(const THoursRow &row, int16_t codProt) = 0;
    // Publishes the rows added, telling `written` the rows written so far while it works. Returns the
    // rows published.
    virtual int Publish(const std::function<void(int)> &written) = 0;
    // Drops the rows added: nothing is published.
    virtual void Discard() = 0;
    // Whether no other connection can write to the database while Publish works (SQLite's one writer).
    virtual bool PublishLocksOutWriters() const = 0;

    // The rows a run (by its GUID) has in NM_NOVHO: all of them or none, as publishing is one transaction.
    static int PublishedRows(TDbConnection &connection, int16_t company, const QString &runGuid);

protected:
    // NM_NOVHO's columns, in the order the loads write them: those of the row, then the run's.
    static const QStringList RowColumns;
    static const QStringList RunColumns;
    // The conflict clause of an insert that a row of another period's run may meet.
    static QString UpsertClause();
    // Deletes the rows the run replaces as a whole (none for a filtered list), inside the connection's
    // transaction; returns how many.
    static int DeleteReplaced(TDbConnection &connection, const TPayrollRun &run);
};
