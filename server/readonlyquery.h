#pragma once

#include "platform/data/datapacket.h"
#include "platform/data/params.h"
#include "platform/rtl/exception.h"
#include "server/servercontext.h"

// A statement that arrived as text and was refused: not one SELECT, a table off the allow-list,
// an attempt to write, or too many rows or too much time.
ZM_DECLARE_EXCEPTION(EReadOnlyQueryError, Exception)

struct TReadOnlyQueryLimits
{
    int MaxRows = 500'000;
    int TimeoutMs = 120'000;
};

// Runs a statement that a client sent as text: dialect blocks resolved as "MSSQL", then exactly one
// SELECT over the allow-listed tables, with the parameters bound by name, in a read-only
// transaction, seeing only the rows of the caller's company (tables with COD_EMPR are replaced by
// views filtered to it). Answers the rows as a data packet; columns named in `declared` take its
// field definitions (see QueryPacket).
TDataPacket RunReadOnlyQuery(const TCallContext &context, const QString &text, const TParams &params,
                             const TReadOnlyQueryLimits &limits = {}, const TFieldDefs &declared = {});

// Sets up, once per database, what RunReadOnlyQuery needs there (PostgreSQL: the reader role
// "zm_lector", which the server's database user must be allowed to create and join).
void PrepareReadOnlyQueries(TDbConnection &connection);
