#include "ugnlibre.h"

#include "library/tiempotranscurrido.h"
#include "platform/rtl/exception.h"

#include <array>

namespace {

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
    return TiempoTranscurrido(pDtHorInic, pDtHorFina);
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
