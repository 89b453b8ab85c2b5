#pragma once

#include "framework/sdatabase.h"
#include "framework/squery.h"
#include "platform/data/clientdataset.h"
#include "platform/report/preparedreport.h"
#include "platform/rpc/appserver.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/numbers.h"
#include "platform/rtl/textfile.h"
#include "platform/rtl/variant.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class TDBGrid;

enum TTipoRedondeo { trNormal, trPorArriba, trPorAbajo };
using TArrayVar = std::array<Variant, 2>;
using TArrayPalabras = QStringList;

// The suite's general library data module: one instance per loaded module. Its services are split
// into one source file each (tiempo, calendario, redondeo, archivos, and the database half). Its
// components (the connection, the queries on it, the datasets) are made in the constructor, in an
// order that the declarations below do not decide.
class TDtmGnLibre : public QObject
{
    Q_OBJECT
public:
    explicit TDtmGnLibre(QObject *owner = nullptr);
    ~TDtmGnLibre() override;

    // Elapsed time (TiempoTranscurrido) and stopwatches (tiempo.cpp).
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

    // The module's own database connection, configured from the [BaseDatos] section of the settings
    // file and opened on first use (conexion.cpp).
    SDatabase *DBGnLibre = nullptr;
    void DBGnLibreAfterConnect(QObject *Sender);
    int16_t VersionMSSQL() const;
    // The statements that follow a connect to a database of that driver name (any case).
    static QStringList SentenciasAlConectar(const QString &pStDriverName);

    // Error log: GN_DLOGE directly or in cached batches, the client log and the error text file (log.cpp).
    void InicLog(const QString &pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                 SDatabase &pDataBase, const QString &pStCodUsua, TDateTime pDtFecProc,
                 const QString &pStSqlQbe, int32_t pInThreadID);
    void InicLogCache(const QString &pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                      SDatabase &pDataBase, const QString &pStCodUsua, TDateTime pDtFecProc,
                      const QString &pStSqlQbe, int32_t pInThreadID);
    void InicLog();
    void GrabarLog(const Variant &pVaCodigo, const QString &pStMenErro);
    void GrabarLogQ2(const QString &pStMenErro);
    void GrabarLogCli(const Variant &pVaCodigo, const QString &pStMenErro);
    void GrabarLogQ2Cli(const QString &pStMenErro);
    void GrabarTitulo(const QString &pStMenErro);
    // Writes the pending cached rows in one transaction. Never raises for database errors: a batch
    // that cannot be written is rolled back and stays pending for the next call, the answer is false
    // and gStErrLogCache holds the database's reason (empty after a batch that was written).
    bool AplicarLogCache();
    void CerrarLog(TDateTime pDtHorInic, TDateTime &pDtHorFina);

    int16_t gSmCodigoEmpresa = 0;
    QString gStCodUsua;
    QString gStCodProg;
    TDateTime gDtFecProc = 0;
    int32_t gInRmtLogP = 0;
    int32_t gInRmtThrd = 0;
    bool gBoIndErro = false;
    QString gStErrLogCache;
    TTextFile gTxArcErro;
    TClientDataSet *CdsRptErrores = nullptr;

    // Flag log and table sequence numbers (banderas.cpp).
    void InicBanderas(const QString &pStArchivoBanderas, SDatabase &pDataBase, const QString &pStCodUsua,
                      TDateTime pDtFecProc);
    void GenerarBandera(const QString &pStMenBand);
    void CerrarBanderas(TDateTime pDtHorInic, TDateTime pDtHorFina);
    int32_t GenerarRMT(const Variant &pDataIn);

    TTextFile gTxArcBand;
    bool gBoBanderasAbierto = false;
    std::unique_ptr<SQuery> gQrTemporalB;
    Variant gDataIB;

    // Error report of the client log and then the run's database log (reporte.cpp). GenerarRptError
    // shows the preview and returns when it closes; PrepararRptError lays the same report out without
    // a window, for MostrarRptError, GuardarRptErrorPdf or a test. pBoCliente is accepted and not used.
    void GenerarRptError(int32_t pInSessionID, TClientDataSet &pQryGnEmpre, bool pBoCliente);
    TPreparedReport PrepararRptError(int32_t pInSessionID, TClientDataSet &pQryGnEmpre);
    void MostrarRptError(TPreparedReport pPreparado);
    void GuardarRptErrorPdf(int32_t pInSessionID, TClientDataSet &pQryGnEmpre, const QString &pStArchivo);
    // The report's variables; false (Value untouched) for any other name.
    bool RptErroresGetValue(const QString &VarName, Variant &Value) const;
    // Appends the TEX_EROR texts of an encoded data packet to the client log.
    void CopiarErrores(const QByteArray &pStErrores);

    QString gStTituloRpt;
    QString gStRptDefinicion;
    TClientDataSet *QryGnDloge = nullptr;
    TClientDataSet *CdsRptErrorAux = nullptr;

    // Cleanup of a run's error log and process-registry row on the application server, through its
    // EjecutarSQL (limpieza.cpp). A result of 1 raises Exception with the server's text.
    void LimpiarLogErrores(IAppServer &pDcomCnction, int16_t pSmCodEmpr, int32_t pInSessionID,
                           const QString &pStCodUsua, const QString &pStCodProg);
    void LimpiarRegistroProc(IAppServer &pDcomCnction, int16_t pSmCodEmpr, int32_t pInSessionID,
                             const QString &pStCodUsua, const QString &pStCodProg);

    // Query re-execution with new parameter values by position (reconsultar.cpp).
    void ReConsultar(TClientDataSet &pDataSet, std::vector<Variant> pValores);
    void ReConsultar(TDbQuery &pDataSet, std::vector<Variant> pValores);
    void ReConsultar(TClientDataSet &pDataSet, std::vector<Variant> pValores, bool pBoForzar);
    void ReConsultar(TDbQuery &pDataSet, std::vector<Variant> pValores, bool pBoForzar);

    // SQL text helpers (sqltextos.cpp). Keywords count as whole words of the statement's own level:
    // not inside quoted texts or identifiers, comments or parentheses (a subquery's clauses are not
    // the statement's), in any letter case; the pieces keep the text's own case.
    QString SentenciaWhere(const TClientDataSet &pQry) const;
    // The new ordering must be a list of columns (names, qualified names or positions, each with an
    // optional ASC or DESC); anything else raises Exception before the query is touched.
    void VerOrden(TDbQuery &pQuery, const QString &pStFiltro) const;
    // The dataset of the same name in the application's component (an object owned by Application())
    // named like pDataset's owner, when that owner's name holds "_"; pDataset itself when it does not
    // or when the application has no such component; nullptr when that component owns no object of
    // that name. An owned object of that name that is not a dataset raises Exception.
    TDataSet *BuscarDataset(TDataSet *pDataset) const;
    // The first column showing the field (exact name); EListError when no column does.
    int32_t NumeroColumna(TDBGrid &Grilla, const QString &NomCampo) const;

    // Political division names through the application server (divipol.cpp). The four datasets read
    // their rows from "DtsPTemporal" on first use and keep them for the module's lifetime.
    void LocalQuerys(IAppServerProvider &DComConnection, const Variant &Pais, const Variant &Dpto,
                     const Variant &Mpio, const Variant &Loca, QString &NomPais, QString &NomDpto,
                     QString &NomMpio, QString &NomLoca);
    // Sets the named fields (as text) from the server's answer for the codes; Null codes are sent as
    // 0. Raises Exception with the server's text when it refuses, and without changing any field when
    // a name is unknown or the answer is short.
    void DiviPol(IAppServer &pDcomCnction, TDataSet &pDataSet, const QList<Variant> &pValores,
                 const QStringList &pCampos);

    TClientDataSet *QryPais = nullptr;
    TClientDataSet *QryDpto = nullptr;
    TClientDataSet *QryMpio = nullptr;
    TClientDataSet *QryLoca = nullptr;

private:
    TClientDataSet *CrearQryPais();
    TClientDataSet *CrearQryDpto();
    TClientDataSet *CrearQryMpio();
    TClientDataSet *CrearQryLoca();
    TClientDataSet *CrearQryDivision(const QString &pStNombre, const QString &pStComando,
                                     const QString &pStCampoFiltro);
    SDatabase *CrearDBGnLibre();
    SQuery *CrearSQuery(const QString &pStNombre, const QStringList &pSlSql);
    TClientDataSet *CrearCdsRptErrores();
    TClientDataSet *CrearQryGnDloge();
    TClientDataSet *CrearCdsRptErrorAux();
    void AbrirLogCliente();
    TDbQuery *CrearQryCacheLog();
    TDbQuery *CrearQryAplicarCache();
    static QStringList SqlVerificarPrograma();
    static QStringList SqlContarLog();
    static QStringList SqlActualizarLogInicial();

    static QString NombreEjecutable();
    QString DepurarMensaje(const QString &pStMensaje) const;
    QString TextoCodigo(const Variant &pVaCodigo) const;
    void ReiniciarLogCliente();
    void GrabarEntrada(const QString &pStEntrada, bool pBoCortarInsercion);
    void GrabarEntradaCache(const QString &pStEntrada);
    void AgregarEntradaCliente(const QString &pStEntrada);
    int32_t SiguienteRMT(int16_t pSmCodEmpr, const QString &pStTabla, const QString &pStColumna);
    void ReabrirConValores(TDataSet &pDataSet, TParams &pParams, const std::vector<Variant> &pValores,
                           bool pBoForzar);

    bool gBoCacheLogErrores = false;
    SQuery *QryProgr = nullptr;
    SQuery *QryConteo = nullptr;
    SQuery *QryUpdLog = nullptr;
    SQuery *QryInsLog = nullptr;
    TDbQuery *QryCacheLog = nullptr;
    TDbQuery *QryAplicarCache = nullptr;
};
