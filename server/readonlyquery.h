#pragma once

#include "platform/data/datapacket.h"
#include "platform/data/params.h"
#include "server/guardedreader.h"
#include "server/pagedstatement.h"
#include "server/servercontext.h"
#include "server/textquery/textquerycatalog.h"

#include <functional>

struct TReadOnlyQueryLimits
{
    int MaxRows = 2'000'000;
    int TimeoutMs = 120'000;
    qsizetype MaxBytes = qsizetype(32) * 1024 * 1024; // of the answer's rows
    std::optional<TRowPage> Page = std::nullopt;      // only these rows of the statement's, in its order
};

// Runs a statement that a client sent as text. The text (dialect blocks resolved as "MSSQL") is parsed
// into the syntax tree of the subset the module sends and refused, naming why, when it leaves it;
// what runs is the server's own text written back from the tree, with the caller's company
// required of every company table it reads, on the thread's guarded reader (TGuardedReader), with
// the parameters bound by name. Answers the rows as a data packet; columns named in `declared` take
// its field definitions (see QueryPacket); when it declares every column the packet is filled
// straight from the cursor.
TDataPacket RunReadOnlyQuery(const TCallContext &context, const QString &text, const TParams &params,
                             const TReadOnlyQueryLimits &limits = {}, const TFieldDefs &declared = {});

// The number of rows of the statement, run the same way; EReadOnlyQueryError above limits.MaxRows,
// as reading them would give.
int CountReadOnlyQuery(const TCallContext &context, const QString &text, const TParams &params,
                       const TReadOnlyQueryLimits &limits = {});

// Runs the statement the same way and hands its cursor to `read`, for callers that want the values
// without a data packet. The guard holds while `read` runs.
void ScanReadOnlyQuery(const TCallContext &context, const QString &text, const TParams &params,
                       const TReadOnlyQueryLimits &limits,
                       const std::function<void(TReadOnlyCursor &)> &read);

// The tables a text statement may read, with the columns the database gives them; read once per
// process.
const TTextQueryCatalog &ReadableCatalog(TDbConnection &connection);

// Sets up, once per database, what the guarded readers need there (PostgreSQL: the companies' reader
// roles and views; the server's database user needs CREATEROLE).
void PrepareReadOnlyQueries(TDbConnection &connection);
