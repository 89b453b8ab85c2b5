#pragma once

#include "platform/data/fieldtype.h"

#include <QString>

// The error log GN_DLOGE as its providers answer it: the columns a report of a run reads, in the
// order of the select list, with the types the packet carries them in.
TFieldDefs ErrorLogFields();

// "SELECT <those columns> FROM GN_DLOGE ", for the conditions to follow.
QString ErrorLogSelect();
