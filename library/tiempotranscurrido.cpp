#include "library/tiempotranscurrido.h"

#include "platform/rtl/exception.h"
#include "platform/rtl/numbers.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr int64_t MSecsPerDay = 86400000;
constexpr int64_t MSecsPerHour = 3600000;
constexpr int64_t MSecsPerMinute = 60000;
constexpr int64_t MSecsPerSecond = 1000;

} // namespace

QString TiempoTranscurrido(TDateTime pDtHorInic, TDateTime pDtHorFina)
{
    // Extended precision, so that an interval a hair short of a millisecond counts the lower one.
    const Extended diferencia = Extended(pDtHorFina) - Extended(pDtHorInic);
    const Extended milisegundos = diferencia * Extended(MSecsPerDay);
    // Beyond the 64-bit range (or NaN) the platform's truncation fails rather than give a wrapped text.
    if (!(std::fabs(milisegundos) < 0x1p63L))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    int64_t resto = static_cast<int64_t>(milisegundos);

    const int64_t dias = resto / MSecsPerDay;
    resto -= dias * MSecsPerDay;
    const int64_t horas = resto / MSecsPerHour;
    resto -= horas * MSecsPerHour;
    const int64_t minutos = resto / MSecsPerMinute;
    resto -= minutos * MSecsPerMinute;
    const int64_t segundos = resto / MSecsPerSecond;

    return QStringLiteral("%1D:%2H:%3M:%4S.").arg(dias).arg(horas).arg(minutos).arg(segundos);
}
