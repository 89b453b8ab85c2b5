#pragma once

#include "platform/rtl/variant.h"
#include "server/servercontext.h"

// "Resumen" ["Resumen", session, run GUID, hours statement, from, to, ordinary-hours prototype,
// overtime prototype(, the values of the list's filter)], the layout of "Procesar" (see THoursRequest):
// what a run of the same request would load and what it would replace, for the clerk to confirm
// before the run. It reads the list once, on the server, and keeps only the counts. Result 0 and the
// answer:
//   0 the lines to show, CR LF between them: one a prototype, "Prototipo 10 HORAS ORDINARIAS: 400
//     filas, 200 empleados, 3200 horas; reemplaza 400 filas publicadas el 24/12/2026 10:15.", and one
//     for rows of concepts neither prototype takes, when there are any
//   1 the rows of the list
//   2 an array of [COD_PROT, NOM_PROT, rows, employees, hours, rows it replaces, when the last of those
//     was published (null when it replaces none)], one a prototype, the ordinary-hours one first
// A request the run would refuse answers 1, with the refusal as element 0.
class THoursSummary
{
public:
    int Resumen(const TCallContext &context, Variant &request, Variant &answer);
};
