#pragma once

#include "platform/rtl/datetime.h"
#include "platform/rtl/exception.h"
#include "platform/rtl/variant.h"

#include <QList>
#include <QString>
#include <cstdint>

// A request the process refuses; the message tells the user what to correct.
ZM_DECLARE_EXCEPTION(EHoursRequestError, Exception)

// One value of the query-by-example conditions that the hours statement names as :P_QBE_<n>.
struct THoursFilterValue
{
    QString Name;
    Variant Value;
};

// The "Procesar" request: ["Procesar", session number, run GUID, hours statement, from date, to date,
// ordinary-hours prototype, overtime prototype] and, when the list was filtered, a ninth element with
// the filter's values: an array of [name, value] pairs, names of the form P_QBE_<n>, values a number,
// text, date or Boolean. "Resumen" takes the same layout. The two prototypes must differ: a run
// replaces what earlier runs published for its prototypes, so one named twice would stand for two.
struct THoursRequest
{
    int32_t SessionId = 0;
    QString RunGuid;
    QString Statement;
    TDateTime FecInic = 0; // whole days
    TDateTime FecFina = 0;
    int16_t CodProH = 0;
    int16_t CodProS = 0;
    QList<THoursFilterValue> FilterValues;

    // Checks the layout, the element types and the values that need no database. Raises
    // EHoursRequestError naming the element at fault.
    static THoursRequest Parse(const Variant &request, const QString &operation = QStringLiteral("Procesar"));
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
