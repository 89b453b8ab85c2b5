#pragma once

#include "platform/rtl/datetime.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/variant.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

enum TTipoRedondeo { trNormal, trPorArriba, trPorAbajo };
using TArrayVar = std::array<Variant, 2>;
using TArrayPalabras = QStringList;

// The suite's general library data module: one instance per loaded module. Its services are split
// into one source file each (tiempo, calendario, redondeo, archivos, and the database half).
class TDtmGnLibre : public QObject
{
    Q_OBJECT
public:
    explicit TDtmGnLibre(QObject *owner = nullptr);
    ~TDtmGnLibre() override;

    // Elapsed time and stopwatches (tiempo.cpp).
    QString TimeEllapsed(TDateTime pDtHorInic, TDateTime pDtHorFina) const;
    TDateTime Cronometro(uint8_t pByCronometro, QChar pChAccion);
    void IniciarCronometro(uint8_t pByCronometro);
    TDateTime GetTiempoCronometro(uint8_t pByCronometro);
    TDateTime SumaATiempo(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDTiempo) const;

    // Calendar arithmetic (calendario.cpp).
    int16_t DiasEntre(TDateTime pDTFechaIni, TDateTime pDTFechaFin, const QString &pStTipoDeCalentario) const;
    int16_t DiasEntreConsol(TDateTime pDTFechaIni, TDateTime pDTFechaFin,
                            const QString &pStTipoDeCalentario) const;
    void ValidarLimFecCalCom(uint16_t &pWoYear, uint16_t &pWoMonth, uint16_t &pWoDay) const;
    void ValidarLimFecCalComInic(uint16_t &pWoYear, uint16_t &pWoMonth, uint16_t &pWoDay) const;
    TDateTime EncodeDateC(int16_t pSmAno, int16_t pSmMes, int16_t pSmDia) const;
    TDateTime SumaAFecha(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDFecha, bool pBoAjusteUnDia) const;
    TDateTime SumaAFechaComerc(int16_t pSmCantidad, QChar pChUnidad, TDateTime pTDFecha, bool pBoAjusteUnDia,
                               QChar pChTipoCalen) const;
    uint16_t Year(TDateTime pTDFecha) const;
    uint16_t Month(TDateTime pTDFecha) const;
    uint16_t Day(TDateTime pTDFecha) const;
    TDateTime EneroPrimero(TDateTime pDTFecha) const;
    TDateTime DiciembreUltimo(TDateTime pDTFecha) const;
    TDateTime PrimerDiaDelMes(TDateTime pDTFecha) const;
    TDateTime UltimoDiaDelMes(TDateTime pDTFecha) const;
    bool EsBisiesto(uint16_t Year) const;
    QString NombreMes(int16_t pSmMes, QChar pChTipo) const;
    QString FechaServidor(TDateTime pDTFecha) const;

    // Rounding, formatting and value tests (redondeo.cpp).
    Extended RedondearFloat(Extended pExNumero, int16_t pSmPotenciaDiez) const;
    Extended RedondearValor(Extended pNumeroARedondear, int32_t pNumeroDeRedondeo,
                            TTipoRedondeo pTipoRedondeo) const;
    Extended RedondearVenez(Extended pExNumero) const;
    Extended FormatearFloat(const QString &pStFormato, Extended pExNumero) const;
    QString FormatFloatDef(const QString &Format, const Variant &Value, Extended Default) const;
    QString FStFormatearFlotante(Extended PExValFlot) const;
    QString FormatearNumero(Extended pExNumero, const QString &pStSeparador, int16_t pSmDecimales) const;
    QString FormatearFecha(TDateTime pTDFecha, const QString &pStFormato) const;
    QString CorregirLongitud(int16_t pSmLongitud, const QString &pStCadena, QChar pChTruncamiento,
                             QChar pChRelleno, QChar pChJustificacion) const;
    TArrayPalabras SepararPalabras(const QString &pStFrase) const;
    TArrayVar IntersecRangNum(const Variant &pVrRango1Izq, const Variant &pVrRango1Der,
                              const Variant &pVrRango2Izq, const Variant &pVrRango2Der) const;
    bool EsNumero(const Variant &pVrNumero) const;
    bool EsFecha(const Variant &pVrFecha) const;

    // File naming (archivos.cpp).
    QString GenerarSecuenciaArchivo(const QString &pStFileName, bool pBoUseExist) const;
    void GenerarSecuenciaArchivo(const QString &pStFileName, const QString &pStFileExt,
                                 QString &pStArchivoError) const;
    bool ArchivoenUso(const QString &pStFileName) const;
};
