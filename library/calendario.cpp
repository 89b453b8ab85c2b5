// Payroll calendar arithmetic: actual and 30/360 commercial counts, date sums with end-of-month clamping,
// month boundaries, month names and the database server's date format.

#include "library/ugnlibre.h"

#include "platform/rtl/exception.h"
#include "platform/rtl/inifile.h"

#include <array>
#include <cmath>

namespace {

struct PartesFecha
{
    uint16_t ano = 0;
    uint16_t mes = 0;
    uint16_t dia = 0;
};

PartesFecha separar(TDateTime fecha)
{
    PartesFecha p;
    rtl::DecodeDate(fecha, p.ano, p.mes, p.dia);
    return p;
}

constexpr uint16_t Febrero = 2;

// Whole days toward zero, wrapped to 16 bits as every count is. Beyond the 64-bit range (or NaN) the
// platform's truncation fails rather than give an arbitrary count.
int16_t diasTruncados(double dias)
{
    if (!(std::fabs(dias) < 0x1p63))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    return static_cast<int16_t>(static_cast<int64_t>(dias));
}

QChar tipoCalendario(const QString &texto)
{
    return texto.isEmpty() ? QChar() : texto.front();
}

// 30/360 count of a period, both ends included. A period from the last day of a February to the day
// before the last day of a later February is paid as whole commercial years. The consolidated count
// takes the start's February days as they are. Callers rely on the count wrapping as a 16-bit value.
int16_t diasComerciales(const TDtmGnLibre &lib, TDateTime fechaIni, TDateTime fechaFin, bool consolidado)
{
    PartesFecha ini = separar(fechaIni);
    PartesFecha fin = separar(fechaFin);
    const bool casoFebrero = ini.mes == Febrero && fin.mes == Febrero &&
                             lib.UltimoDiaDelMes(fechaIni) == fechaIni &&
                             fechaFin + 1 == lib.UltimoDiaDelMes(fechaFin);
    if (casoFebrero)
        ++fin.dia;
    if (consolidado)
        lib.ValidarLimFecCalComInic(ini.ano, ini.mes, ini.dia);
    else if (casoFebrero || ini.mes != Febrero)
        lib.ValidarLimFecCalCom(ini.ano, ini.mes, ini.dia);
    lib.ValidarLimFecCalCom(fin.ano, fin.mes, fin.dia);

    const int dias = (fin.ano - ini.ano) * 360 + (fin.mes - ini.mes) * 30 + (fin.dia - ini.dia);
    return static_cast<int16_t>(casoFebrero ? dias : dias + 1);
}

const std::array<const char *, 12> NombresMes{"ENERO",      "FEBRERO", "MARZO",     "ABRIL",
                                              "MAYO",       "JUNIO",   "JULIO",     "AGOSTO",
                                              "SEPTIEMBRE", "OCTUBRE", "NOVIEMBRE", "DICIEMBRE"};

} // namespace

int16_t TDtmGnLibre::DiasEntre(TDateTime pDTFechaIni, TDateTime pDTFechaFin,
                               const QString &pStTipoDeCalentario) const
{
    switch (tipoCalendario(pStTipoDeCalentario).unicode()) {
    case u'A':
        return static_cast<int16_t>(diasTruncados(std::fabs(pDTFechaFin - pDTFechaIni)) + 1);
    case u'C':
        return diasComerciales(*this, pDTFechaIni, pDTFechaFin, false);
    default:
        return 0;
    }
}

int16_t TDtmGnLibre::DiasEntreConsol(TDateTime pDTFechaIni, TDateTime pDTFechaFin,
                                     const QString &pStTipoDeCalentario) const
{
    switch (tipoCalendario(pStTipoDeCalentario).unicode()) {
    case u'A':
        return diasTruncados(pDTFechaFin - pDTFechaIni + 1);
    case u'C':
        return diasComerciales(*this, pDTFechaIni, pDTFechaFin, true);
    default:
        return 0;
    }
}

void TDtmGnLibre::ValidarLimFecCalCom(uint16_t &pWoYear, uint16_t &pWoMonth, uint16_t &pWoDay) const
{
    if (pWoMonth == Febrero) {
        const uint16_t ultimoDia = EsBisiesto(pWoYear) ? 29 : 28;
        if (pWoDay == ultimoDia)
            pWoDay = 30;
    } else if (pWoDay == 31) {
        pWoDay = 30;
    }
}

void TDtmGnLibre::ValidarLimFecCalComInic(uint16_t &, uint16_t &, uint16_t &pWoDay) const
{
    if (pWoDay == 31)
        pWoDay = 30;
}

TDateTime TDtmGnLibre::EncodeDateC(int16_t pSmAno, int16_t pSmMes, int16_t pSmDia) const
{
    int ano = pSmAno;
    int mes = pSmMes;
    int dia = pSmDia;
    if (mes > 12) {
        const int anos = (mes - 1) / 12;
        ano += anos;
        mes -= 12 * anos;
    } else if (mes < 1) {
        const int anos = (12 - mes) / 12;
        ano -= anos;
        mes += 12 * anos;
    }

    if (mes == Febrero && dia >= 29 && dia <= 31)
        dia = EsBisiesto(static_cast<uint16_t>(ano)) ? 29 : 28;
    else if ((mes == 4 || mes == 6 || mes == 9 || mes == 11) && dia == 31)
        dia = 30;

    // Narrowed as the parts of a date: a year or day out of range stays out of range, so the
    // conversion error reports it.
    return rtl::EncodeDate(static_cast<uint16_t>(ano), static_cast<uint16_t>(mes),
                           static_cast<uint16_t>(dia));
}

TDateTime TDtmGnLibre::SumaAFecha(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDFecha,
                                  bool pBoAjusteUnDia) const
{
    const TDateTime base = pBoAjusteUnDia ? pTDFecha + 1 : pTDFecha;
    const PartesFecha p = separar(base);
    switch (pChUnidad.toUpper().unicode()) {
    case u'D':
        return base + pSmCantidad;
    case u'S':
        return base + 7 * pSmCantidad;
    case u'M':
        return EncodeDateC(static_cast<int16_t>(p.ano), static_cast<int16_t>(p.mes + pSmCantidad),
                           static_cast<int16_t>(p.dia));
    case u'A':
    case u'Y':
        return EncodeDateC(static_cast<int16_t>(p.ano + pSmCantidad), static_cast<int16_t>(p.mes),
                           static_cast<int16_t>(p.dia));
    default:
        throw Exception(QStringLiteral("Unidad de Tiempo inválida para la función SumaAFecha"));
    }
}

// In the commercial calendar a 31st is not a payable day, so each one crossed pushes the result a day on.
TDateTime TDtmGnLibre::SumaAFechaComerc(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDFecha,
                                        bool pBoAjusteUnDia, QChar pChTipoCalen) const
{
    if (pChUnidad.toUpper() != u'D' || pChTipoCalen != u'C')
        return SumaAFecha(pSmCantidad, pChUnidad, pTDFecha, pBoAjusteUnDia);

    const TDateTime base = pBoAjusteUnDia ? pTDFecha + 1 : pTDFecha;
    int dias31 = 0;
    for (int i = 0; i <= pSmCantidad; ++i) {
        if (Day(base + i) == 31)
            ++dias31;
    }
    return base + pSmCantidad + dias31;
}

uint16_t TDtmGnLibre::Year(TDateTime pTDFecha) const
{
    return separar(pTDFecha).ano;
}

uint16_t TDtmGnLibre::Month(TDateTime pTDFecha) const
{
    return separar(pTDFecha).mes;
}

uint16_t TDtmGnLibre::Day(TDateTime pTDFecha) const
{
    return separar(pTDFecha).dia;
}

TDateTime TDtmGnLibre::EneroPrimero(TDateTime pDTFecha) const
{
    return rtl::EncodeDate(Year(pDTFecha), 1, 1);
}

TDateTime TDtmGnLibre::DiciembreUltimo(TDateTime pDTFecha) const
{
    return rtl::EncodeDate(Year(pDTFecha), 12, 31);
}

TDateTime TDtmGnLibre::PrimerDiaDelMes(TDateTime pDTFecha) const
{
    const PartesFecha p = separar(pDTFecha);
    return rtl::EncodeDate(p.ano, p.mes, 1);
}

// Stepped from the first of the month: from a 29th to 31st of January the month sum would clamp to a
// 29 February that century years such as 2100 lack, and fail.
TDateTime TDtmGnLibre::UltimoDiaDelMes(TDateTime pDTFecha) const
{
    return SumaAFecha(1, u'm', PrimerDiaDelMes(pDTFecha), false) - 1;
}

bool TDtmGnLibre::EsBisiesto(uint16_t Year) const
{
    return (Year & 3) == 0;
}

QString TDtmGnLibre::NombreMes(int16_t pSmMes, QChar pChTipo) const
{
    if (pSmMes < 1 || pSmMes > 12)
        return {};
    const QString nombre = QString::fromLatin1(NombresMes[pSmMes - 1]);
    // Every abbreviation is the name's first three letters.
    return pChTipo == u'C' ? nombre : nombre.left(3);
}

QString TDtmGnLibre::FechaServidor(TDateTime pDTFecha) const
{
    const TIniFile textos(rtl::SettingsFilePath());
    const QString formato =
        textos.ReadString(QStringLiteral("FormatoFechaServidor"), QStringLiteral("Formato"), {});
    if (formato.isEmpty())
        throw Exception(QStringLiteral("No se ha configurado un formato para fecha de servidor"));
    return rtl::FormatDateTime(formato, pDTFecha);
}
