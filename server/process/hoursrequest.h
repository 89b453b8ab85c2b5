#pragma once

#include "platform/rtl/datetime.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/variant.h"

#include <QString>
#include <cstdint>

// A request the process refuses; the message tells the user what to correct.
ZM_DECLARE_EXCEPTION(EHoursRequestError, Exception)

// The "Procesar" request: ["Procesar", session number, run GUID, hours statement, from date, to date,
// ordinary-hours prototype, overtime prototype].
struct THoursRequest
{
    int32_t SessionId = 0;
    QString RunGuid;
    QString Statement;
    TDateTime FecInic = 0; // whole days
    TDateTime FecFina = 0;
    int16_t CodProH = 0;
    int16_t CodProS = 0;

    // Checks the layout, the element types and the values that need no database. Raises
    // EHoursRequestError naming the element at fault.
    static THoursRequest Parse(const Variant &request);
};

// The "Progreso" request: ["Progreso", company, session number, program, user, run GUID].
struct TProgressRequest
{
    int32_t CodEmpr = 0;
    int32_t SessionId = 0;
    QString CodProg;
    QString CodUsua;
    QString RunGuid;

    static TProgressRequest Parse(const Variant &request);
};
