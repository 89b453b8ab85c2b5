#pragma once

#include "platform/data/datapacket.h"
#include "platform/db/dbquery.h"

// The rows of an open query as a data packet. Columns named in `declared` take its type, size and
// required flag (their values converted), so a provider answers the same field list whatever types
// the database reports; other columns keep the query's own.
TDataPacket QueryPacket(TDbQuery &query, const TFieldDefs &declared = {});

// A value as a packet field of the type holds it: Null for null or empty, else converted to the type.
Variant PacketValue(const Variant &value, TFieldType type);
