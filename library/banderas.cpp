#include "ugnlibre.h"

#include "platform/db/dbtransaction.h"
#include "platform/db/identifier.h"
#include "platform/rtl/exception.h"

#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cstdint>

namespace {

// Conflicts with another writer that a fresh attempt resolves; the database gives only its text.
constexpr int IntentosRMT = 5;
constexpr int EsperaRMTms = 50;

bool EsConflictoPasajero(const EDbEngineError &error)
{
    static const QString textos[] = {QStringLiteral("database is locked"),
                                     QStringLiteral("could not serialize"),
                                     QStringLiteral("deadlock detected")};
    for (const QString &texto : textos) {
        if (error.Message.contains(texto, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

// The flag file is opened for appending, so the flags of earlier runs stay in it.
void TDtmGnLibre::InicBanderas(const QString &pStArchivoBanderas, SDatabase &pDataBase,
                               const QString &pStCodUsua, TDateTime pDtFecProc)
{
    QDir().mkpath(QFileInfo(pStArchivoBanderas).absolutePath());
    gTxArcBand.Append(pStArchivoBanderas);
    gBoBanderasAbierto = true;
    for (SQuery *query : findChildren<SQuery *>(Qt::FindDirectChildrenOnly))
        query->SetConnection(&pDataBase);
    gQrTemporalB = std::make_unique<SQuery>();
    gQrTemporalB->setObjectName(QStringLiteral("gQrTemporalB"));
    gQrTemporalB->SetConnection(DBGnLibre);
    if (gStCodProg.isEmpty())
        gStCodProg = NombreEjecutable();
    if (gStCodUsua.isEmpty())
        gStCodUsua = pStCodUsua;
    gDtFecProc = pDtFecProc;
    gDataIB = rtl::VarArrayOf({Variant(gSmCodigoEmpresa), Variant(QStringLiteral("GN_DLOGF")),
                               Variant(QStringLiteral("RMT_FLAG"))});
}

void TDtmGnLibre::GenerarBandera(const QString &pStMenBand)
{
    gTxArcBand.WriteLn(pStMenBand);
    if (!gQrTemporalB)
        throw Exception(
            QStringLiteral("GenerarBandera: el log de banderas no ha sido iniciado (InicBanderas)"));
    SQuery &query = *gQrTemporalB;
    query.Close();
    query.SetSQL({QStringLiteral(
        "INSERT INTO GN_DLOGF(ACT_USUA, ACT_HORA, ACT_ESTA,                      COD_EMPR, RMT_LOGP, "
        "COD_USUA, COD_PROG,                      FEC_PROC, RMT_FLAG, TXT_FLAG )               "
        "VALUES(:PSTACT_USUA, :PDTACT_HORA,                      :PSTACT_ESTA, :PSMCOD_EMPR,                 "
        "     :PINRMT_LOGP,                                    :PSTCOD_USUA, :PSTCOD_PROG,                   "
        "   :PDTFEC_PROC, :PINRMT_FLAG,                      :PSTTXT_FLAG ) ")});
    query.ParamByName(QStringLiteral("PSTACT_USUA")).SetAsString(gStCodUsua);
    query.ParamByName(QStringLiteral("PDTACT_HORA")).SetAsDateTime(rtl::Now());
    query.ParamByName(QStringLiteral("PSTACT_ESTA")).SetAsString(QStringLiteral("A"));
    query.ParamByName(QStringLiteral("PSMCOD_EMPR")).SetAsSmallInt(gSmCodigoEmpresa);
    query.ParamByName(QStringLiteral("PINRMT_LOGP")).SetAsInteger(gInRmtLogP);
    query.ParamByName(QStringLiteral("PSTCOD_USUA")).SetAsString(gStCodUsua);
    query.ParamByName(QStringLiteral("PSTCOD_PROG")).SetAsString(gStCodProg);
    query.ParamByName(QStringLiteral("PDTFEC_PROC")).SetAsDateTime(gDtFecProc);
    query.ParamByName(QStringLiteral("PINRMT_FLAG")).SetAsInteger(GenerarRMT(gDataIB));
    query.ParamByName(QStringLiteral("PSTTXT_FLAG")).SetAsString(pStMenBand);
    query.ExecSQL();
}

void TDtmGnLibre::CerrarBanderas(TDateTime, TDateTime)
{
    if (gBoBanderasAbierto)
        gTxArcBand.Close();
    gBoBanderasAbierto = false;
    gQrTemporalB.reset();
}

int32_t TDtmGnLibre::GenerarRMT(const Variant &pDataIn)
{
    // Out of the 16-bit range raises, rather than wrapping onto another company's numbers.
    const int16_t empresa = pDataIn[0].AsSmallint();
    const QString tabla = pDataIn[1].AsString();
    const QString columna = pDataIn[2].AsString();
    CheckIdentifier(tabla, QStringLiteral("the table of a sequence"));
    CheckIdentifier(columna, QStringLiteral("the column of a sequence"));
    for (int intento = 1;; ++intento) {
        try {
            return SiguienteRMT(empresa, tabla, columna);
        } catch (const EDbEngineError &error) {
            if (intento == IntentosRMT || !EsConflictoPasajero(error) || DBGnLibre->InTransaction())
                throw;
        }
        QThread::msleep(EsperaRMTms * intento);
    }
}

// Reads and advances GN_CORMT under a write lock, so that two callers never get the same number:
// SQLite's transactions take the database's write lock at their start; on PostgreSQL a transaction
// lock on company and table also covers the first number, before any GN_CORMT row exists. Inside a
// transaction of the caller the work joins it.
int32_t TDtmGnLibre::SiguienteRMT(int16_t pSmCodEmpr, const QString &pStTabla, const QString &pStColumna)
{
    SDatabase &db = *DBGnLibre;
    TDbTransaction transaction(db, TDbTransaction::JoinActive);
    SQuery query;
    query.SetConnection(&db);
    const auto claves = [&] {
        query.ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(pSmCodEmpr);
        query.ParamByName(QStringLiteral("P_NOM_TABL")).SetAsString(pStTabla);
    };
    if (db.Driver() == TDbDriver::PG) {
        TParams llave;
        llave.CreateParam(ftSmallint, QStringLiteral("P_COD_EMPR"), ptInput).SetAsSmallInt(pSmCodEmpr);
        llave.CreateParam(ftString, QStringLiteral("P_NOM_TABL"), ptInput).SetAsString(pStTabla);
        db.ExecSQL(QStringLiteral("SELECT pg_advisory_xact_lock(:P_COD_EMPR, hashtext(UPPER(:P_NOM_TABL)))"),
                   llave);
    }
    query.SetSQL({QStringLiteral(" SELECT RMT_MAXI  FROM GN_CORMT  WHERE (COD_EMPR = :P_COD_EMPR) AND  "
                                 "(UPPER (NOM_TABL) = UPPER (:P_NOM_TABL)) ")});
    claves();
    query.Open();
    const bool hayFila = !query.IsEmpty();
    const Variant ultimo = query.FieldByName(QStringLiteral("RMT_MAXI")).Value();
    query.Close();

    query.SetSQL({QStringLiteral(" SELECT MAX (") + pStColumna + QStringLiteral(") AS SECUENCIAL ") +
                  QStringLiteral(" FROM ") + pStTabla + QStringLiteral(" WHERE (COD_EMPR = :P_COD_EMPR) ")});
    query.ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(pSmCodEmpr);
    query.Open();
    const TField &secuencial = query.FieldByName(QStringLiteral("SECUENCIAL"));
    const int32_t mayor = secuencial.IsNull() ? 0 : secuencial.AsInteger();
    query.Close();

    int64_t nuevo = int64_t(mayor) + 1;
    if (hayFila && !rtl::VarIsNull(ultimo))
        nuevo = std::max<int64_t>(ultimo.AsInteger(), mayor) + 1;
    // The numbers are 32-bit: past the last one nothing is stored, rather than wrapping around.
    if (nuevo > INT32_MAX)
        throw ERangeError(QStringLiteral("GenerarRMT: la secuencia de %1.%2 de la empresa %3 llegó a su "
                                         "máximo (%4)")
                              .arg(pStTabla, pStColumna)
                              .arg(pSmCodEmpr)
                              .arg(INT32_MAX));
    // A row whose last number is null is advanced in place: a second row for the same company and
    // table would break the table's key.
    if (hayFila)
        query.SetSQL({QStringLiteral(" UPDATE GN_CORMT SET RMT_MAXI = :P_RMT_MAXI  WHERE (COD_EMPR = "
                                     ":P_COD_EMPR) AND  (UPPER (NOM_TABL) = UPPER (:P_NOM_TABL)) ")});
    else
        query.SetSQL({QStringLiteral(" INSERT INTO GN_CORMT  VALUES (:P_COD_EMPR, UPPER (:P_NOM_TABL), "
                                     ":P_RMT_MAXI) ")});
    claves();
    query.ParamByName(QStringLiteral("P_RMT_MAXI")).SetAsInteger(int32_t(nuevo));
    query.ExecSQL();
    transaction.Commit();
    return int32_t(nuevo);
}
