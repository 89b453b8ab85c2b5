// The suite's shared rules for rounding money and quantities, writing numbers, dates and fixed-width
// text, and testing loosely typed values.

#include "library/ugnlibre.h"

#include "platform/rtl/exception.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Callers' stored results depend on the power of ten being a single-precision value: 0.01 becomes
// 0.0099999998 and the rounding carries that error.
float potenciaDiezSimple(int16_t exponente)
{
    const float potencia = std::pow(10.0f, static_cast<float>(exponente));
    if (std::isinf(potencia))
        throw EOverflow(QStringLiteral("Floating point overflow"));
    return potencia;
}

// Division with the platform's floating-point errors instead of infinities and NaNs.
Extended dividir(Extended dividendo, Extended divisor)
{
    if (divisor == 0) {
        if (dividendo == 0 || std::isnan(dividendo))
            throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
        throw EZeroDivide(QStringLiteral("Floating point division by zero"));
    }
    return dividendo / divisor;
}

Extended fraccion(Extended valor)
{
    return valor - std::trunc(valor);
}

QString enteroComoTexto(Extended entero)
{
    if (!(std::fabs(entero) < 0x1p63L))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    return QString::number(static_cast<qint64>(entero));
}

} // namespace

// Halves up on the signed fraction: a negative quotient is always cut toward zero.
Extended TDtmGnLibre::RedondearFloat(Extended pExNumero, int16_t pSmPotenciaDiez) const
{
    const float potencia = potenciaDiezSimple(pSmPotenciaDiez);
    const Extended cociente = dividir(pExNumero, potencia);
    const Extended entero = std::trunc(cociente);
    return (fraccion(cociente) >= 0.5L ? entero + 1 : entero) * potencia;
}

// Negative quotients are left as they are: a negative amount comes back unrounded.
Extended TDtmGnLibre::RedondearValor(Extended pNumeroARedondear, int32_t pNumeroDeRedondeo,
                                     TTipoRedondeo pTipoRedondeo) const
{
    const Extended cocienteExtendido = dividir(pNumeroARedondear, pNumeroDeRedondeo);
    double cociente = static_cast<double>(cocienteExtendido);
    // Held as a double: a quotient beyond its range is the platform's overflow, not an infinity.
    if (std::isinf(cociente) && std::isfinite(cocienteExtendido))
        throw EOverflow(QStringLiteral("Floating point overflow"));
    const double parteFraccion = cociente - std::trunc(cociente);
    if (parteFraccion > 0) {
        const double entero = std::trunc(cociente);
        switch (pTipoRedondeo) {
        case trNormal:
            cociente = parteFraccion >= 0.5 ? entero + 1 : entero;
            break;
        case trPorArriba:
            cociente = entero + 1;
            break;
        case trPorAbajo:
            cociente = entero;
            break;
        }
    }
    return static_cast<Extended>(pNumeroDeRedondeo) * cociente;
}

// Cut to hundredths and add one when the digits after them, read as thousandths, reach 5; negative
// amounts never reach it and are rounded to hundredths with halves away from zero.
Extended TDtmGnLibre::RedondearVenez(Extended pExNumero) const
{
    Extended numero = pExNumero;
    const Extended centesimos = fraccion(numero) * 100;
    const double restoCentesimos = static_cast<double>(fraccion(centesimos));
    const Extended milesimo = std::nearbyint(static_cast<Extended>(restoCentesimos) * 10); // halves to even
    if (milesimo >= 5)
        numero = std::trunc(numero) + (std::trunc(centesimos) + 1) / 100;

    const Extended escalado = numero * 100;
    return (std::trunc(escalado) + std::trunc(fraccion(escalado) * 2)) / 100;
}

Extended TDtmGnLibre::FormatearFloat(const QString &pStFormato, Extended pExNumero) const
{
    return rtl::StrToFloat(rtl::FormatFloat(pStFormato, pExNumero));
}

QString TDtmGnLibre::FormatFloatDef(const QString &Format, const Variant &Value, Extended Default) const
{
    return rtl::FormatFloat(Format, EsNumero(Value) ? Value.AsExtended() : Default);
}

// A number for SQL text: the decimal separator is always a point, whatever the locale.
QString TDtmGnLibre::FStFormatearFlotante(Extended PExValFlot) const
{
    QString texto = rtl::FloatToStr(PExValFlot);
    const qsizetype coma = texto.indexOf(u',');
    if (coma >= 0)
        texto[coma] = u'.';
    return texto;
}

// Meant for non-negative amounts: a negative one is written as its magnitude with a leading minus, and
// decimals that round up to a whole unit carry into the whole part.
QString TDtmGnLibre::FormatearNumero(Extended pExNumero, const QString &pStSeparador,
                                     int16_t pSmDecimales) const
{
    const float potencia = potenciaDiezSimple(pSmDecimales);
    const Extended magnitud = std::fabs(pExNumero);
    Extended entero = std::trunc(magnitud);
    QString decimales = rtl::FormatFloat(QStringLiteral("0"), fraccion(magnitud) * potencia);
    if (decimales != u"0") {
        const int ancho = std::max<int>(pSmDecimales, 0);
        if (decimales.size() > ancho) { // rounded up to a whole unit
            entero += 1;
            decimales.fill(u'0', ancho);
        }
        decimales = CorregirLongitud(pSmDecimales, decimales, u'D', u'0', u'D');
    }
    const bool negativo = pExNumero < 0 && (entero != 0 || decimales != u"0");
    return (negativo ? QStringLiteral("-") : QString()) + enteroComoTexto(entero) + pStSeparador + decimales;
}

// Patterns stored in capitals format as their small-letter form.
QString TDtmGnLibre::FormatearFecha(TDateTime pTDFecha, const QString &pStFormato) const
{
    return rtl::FormatDateTime(pStFormato.toLower(), pTDFecha);
}

QString TDtmGnLibre::CorregirLongitud(int16_t pSmLongitud, const QString &pStCadena, QChar pChTruncamiento,
                                      QChar pChRelleno, QChar pChJustificacion) const
{
    const qsizetype longitud = std::max<qsizetype>(pSmLongitud, 0);
    if (pStCadena.size() == pSmLongitud)
        return pStCadena;
    if (pStCadena.size() > longitud) {
        if (pChTruncamiento == u'D')
            return pStCadena.left(longitud);
        if (pChTruncamiento == u'I')
            return pStCadena.right(longitud);
        return {};
    }
    const QString relleno(longitud - pStCadena.size(), pChRelleno);
    if (pChJustificacion == u'D')
        return relleno + pStCadena;
    if (pChJustificacion == u'I')
        return pStCadena + relleno;
    return {};
}

// Only the blank (code 32) separates words; a word of control characters alone is dropped, while the
// words kept are left as collected.
TArrayPalabras TDtmGnLibre::SepararPalabras(const QString &pStFrase) const
{
    TArrayPalabras palabras;
    QString palabra;
    const auto agregar = [&palabras, &palabra] {
        if (std::any_of(palabra.cbegin(), palabra.cend(), [](QChar c) { return c.unicode() > 32; }))
            palabras.append(palabra);
        palabra.clear();
    };
    for (const QChar c : pStFrase) {
        if (c == u' ')
            agregar();
        else
            palabra.append(c);
    }
    agregar();
    return palabras;
}

// Closed ranges; on a tie the second range's end is taken.
TArrayVar TDtmGnLibre::IntersecRangNum(const Variant &pVrRango1Izq, const Variant &pVrRango1Der,
                                       const Variant &pVrRango2Izq, const Variant &pVrRango2Der) const
{
    const Variant &izquierda = pVrRango1Izq > pVrRango2Izq ? pVrRango1Izq : pVrRango2Izq;
    const Variant &derecha = pVrRango1Der < pVrRango2Der ? pVrRango1Der : pVrRango2Der;
    if (izquierda <= derecha)
        return {izquierda, derecha};
    return {Variant::Null(), Variant::Null()};
}

bool TDtmGnLibre::EsNumero(const Variant &pVrNumero) const
{
    try {
        pVrNumero.AsDouble();
        return true;
    } catch (...) {
        return false;
    }
}

bool TDtmGnLibre::EsFecha(const Variant &pVrFecha) const
{
    try {
        pVrFecha.AsDateTime();
        return true;
    } catch (const EVariantError &) {
        return false;
    }
}
