// A run's log entries read back into their parts, as the report splits them and zmenu --batch prints them.

#include "platform/ui/testing/guitestmain.h"
#include "process/hallazgo.h"

namespace {

// One log entry and the parts expected from it. Esperado is filled by position: the warning flag
// first, then employee, contract, concept, period and message.
struct TCaso
{
    const char *Nombre;
    const char *Texto;
    THallazgo Esperado;
};

TEST(Hallazgo, AnEntryIsReadIntoItsPartsAndAWarningIsToldFromAnError)
{
    // The first three entries have the full row shape and split into fields. The last three do
    // not, so the whole text must come back in Mensaje with the other fields empty and Aviso
    // false. That holds even when the text opens with the warning words, or when it carries the
    // bold numbers of two messages, where picking one number would misfile the other.
    const TCaso casos[] = {
        {"error of a row",
         "<b>Empleado 1002:</b>  Contrato C2, concepto 1, período 01/03/2024 - 31/03/2024: la cantidad de "
         "horas "
         "(-2) es negativa.",
         {false, "1002", "C2", "1", "01/03/2024 - 31/03/2024", "la cantidad de horas (-2) es negativa."}},
        {"warning of a row",
         "<b>Empleado 1004:</b>  Contrato C1, concepto 4, período 01/03/2024 - 01/03/2024: aviso de "
         "verificación: la cantidad de horas (13) supera 12 horas por día del período (12 en 1 días).",
         {true, "1004", "C1", "4", "01/03/2024 - 01/03/2024",
          "aviso de verificación: la cantidad de horas (13) supera 12 horas por día del período (12 en 1 "
          "días)."}},
        {"a period without dates and a rule that names a colon",
         "<b>Empleado 7:</b>  Contrato A-1, concepto 3, período (sin fecha) - (sin fecha): falta la fecha: "
         "ver",
         {false, "7", "A-1", "3", "(sin fecha) - (sin fecha)", "falta la fecha: ver"}},
        {"a refused request",
         "Solicitud inválida: la fecha inicial es posterior a la fecha final.",
         {false, "", "", "", "", "Solicitud inválida: la fecha inicial es posterior a la fecha final."}},
        {"a cancel that mentions a warning",
         "aviso de verificación: Proceso cancelado por el usuario",
         {false, "", "", "", "", "aviso de verificación: Proceso cancelado por el usuario"}},
        {"several messages in one entry",
         "<b>13:</b>  mensaje\n<b>14:</b>  otro",
         {false, "", "", "", "", "<b>13:</b>  mensaje\n<b>14:</b>  otro"}},
    };
    for (const TCaso &caso : casos) {
        // Names the failing row, since the six checks below are shared by the whole table.
        SCOPED_TRACE(caso.Nombre);
        // The literals hold accented text as UTF-8, so a plain Latin-1 conversion would break
        // words such as "período".
        const THallazgo leido = THallazgo::Leer(QString::fromUtf8(caso.Texto));
        EXPECT_EQ(leido.Aviso, caso.Esperado.Aviso);
        EXPECT_EQ(leido.CodEmpl, caso.Esperado.CodEmpl);
        EXPECT_EQ(leido.NroCont, caso.Esperado.NroCont);
        EXPECT_EQ(leido.CodConc, caso.Esperado.CodConc);
        EXPECT_EQ(leido.Periodo, caso.Esperado.Periodo);
        EXPECT_EQ(leido.Mensaje, caso.Esperado.Mensaje);
    }
}

} // namespace
