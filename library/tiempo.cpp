#include "ugnlibre.h"

#include "platform/rtl/exception.h"

#include <array>
#include <cmath>

namespace {

constexpr int64_t MSecsPerDay = 86400000;
constexpr int64_t MSecsPerHour = 3600000;
constexpr int64_t MSecsPerMinute = 60000;
constexpr int64_t MSecsPerSecond = 1000;

// One table for the whole module, shared by every instance; slot n lives at index n - 1.
std::array<TDateTime, 5> gCronometros{};

TDateTime &SlotCronometro(uint8_t pByCronometro)
{
    // Callers pass 1 to 5; anything else would index outside the table.
    if (pByCronometro < 1 || pByCronometro > gCronometros.size())
        throw Exception(QStringLiteral("Cronómetro inválido: %1").arg(pByCronometro));
    return gCronometros[pByCronometro - 1];
}

} // namespace

QString TDtmGnLibre::TimeEllapsed(TDateTime pDtHorInic, TDateTime pDtHorFina) const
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

TDateTime TDtmGnLibre::Cronometro(uint8_t pByCronometro, QChar pChAccion)
{
    TDateTime &inicio = SlotCronometro(pByCronometro);
    if (pChAccion == u'I') {
        inicio = rtl::Now();
        return inicio;
    }
    if (pChAccion == u'R')
        return rtl::Now() - inicio;
    throw Exception(QStringLiteral("Accion inválida para la función Cronometro"));
}

void TDtmGnLibre::IniciarCronometro(uint8_t pByCronometro)
{
    Cronometro(pByCronometro, u'I');
}

TDateTime TDtmGnLibre::GetTiempoCronometro(uint8_t pByCronometro)
{
    return Cronometro(pByCronometro, u'R');
}

TDateTime TDtmGnLibre::SumaATiempo(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDTiempo) const
{
    uint16_t horas, minutos, segundos, milisegundos;
    rtl::DecodeTime(pTDTiempo, horas, minutos, segundos, milisegundos);

    // Below zero a 16-bit field would wrap into a plausible but wrong time (00:00:00 less one second
    // giving 18:12:15), so it is refused with the same error as an hour past 23.
    const auto sumar = [pSmCantidad](uint16_t &campo) {
        const int suma = campo + pSmCantidad;
        if (suma < 0)
            throw EConvertError(QStringLiteral("Invalid argument to time encode"));
        campo = static_cast<uint16_t>(suma);
    };
    switch (pChUnidad.toUpper().unicode()) {
    case u'H':
        sumar(horas);
        break;
    case u'M':
        sumar(minutos);
        break;
    case u'S':
        sumar(segundos);
        break;
    case u'L':
        sumar(milisegundos);
        break;
    default:
        break;
    }

    segundos += milisegundos / 1000;
    milisegundos %= 1000;
    minutos += segundos / 60;
    segundos %= 60;
    horas += minutos / 60;
    minutos %= 60;
    return rtl::EncodeTime(horas, minutos, segundos, milisegundos);
}
