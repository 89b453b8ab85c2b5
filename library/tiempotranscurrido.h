#pragma once

#include "platform/rtl/datetime.h"

#include <QString>

// The time from pDtHorInic to pDtHorFina as "dD:hH:mM:sS.", each part truncated toward zero (negative
// parts when the end comes first). A span beyond what 64 bits of milliseconds hold raises EInvalidOp.
QString TiempoTranscurrido(TDateTime pDtHorInic, TDateTime pDtHorFina);
