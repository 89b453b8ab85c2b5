/*
 * Deletes what a run left in the log and process tables, by sending the statements to the
 * application server instead of using the module's own connection. Each cleaning method packs a
 * DELETE and its four key values with Solicitud and hands them to Ejecutar, which turns a reported
 * error into an exception. The error log takes two requests, detail before header, and a failure
 * of the first keeps the second from being sent.
 */
#include "library/ugnlibre.h"

namespace {

// RTRIM and UPPER on both sides make a stored code padded with blanks match: "ABC  " is found by
// "abc".
const QString StDeleteDloge = QStringLiteral(
    " DELETE FROM GN_DLOGE  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
    "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
    "UPPER(RTRIM(:PST_COD_PROG))) ");
const QString StDeleteLogpr = QStringLiteral(
    " DELETE FROM GN_LOGPR  WHERE (COD_EMPR = :PSM_COD_EMPR)    AND (RMT_LOGP = :PIN_RMT_LOGP)    AND "
    "(UPPER(RTRIM(COD_USUA)) = UPPER(RTRIM(:PST_COD_USUA)))    AND (UPPER(RTRIM(COD_PROG)) = "
    "UPPER(RTRIM(:PST_COD_PROG))) ");
// Here the session number is compared with RMT_IPRO, not RMT_LOGP, and the codes are compared
// without trimming.
const QString StDeleteRgpro = QStringLiteral(
    " DELETE FROM GN_RGPRO  WHERE (COD_EMPR = :PSM_COD_EMPR) AND        (RMT_IPRO = :PIN_RMT_IPRO) AND       "
    " "
    "(UPPER (COD_USUA) = UPPER (:PST_COD_USUA)) AND        (UPPER (COD_PROG) = UPPER (:PST_COD_PROG)) ");

// Blanks and control characters off both ends, then upper case.
QString Normalizado(const QString &pStValor)
{
    // Everything up to the blank counts, so tabs and line breaks go too, while inner blanks stay:
    // " ab c" followed by a tab gives "AB C". For an all-blank value the first loop reaches the
    // end and the result is empty.
    qsizetype inicio = 0;
    qsizetype fin = pStValor.size();
    while (inicio < fin && pStValor[inicio].unicode() <= u' ')
        ++inicio;
    while (fin > inicio && pStValor[fin - 1].unicode() <= u' ')
        --fin;
    return pStValor.mid(inicio, fin - inicio).toUpper();
}

// The request of one statement: its text, then its four values in the order of its parameters.
Variant Solicitud(const QString &pStSentencia, int16_t pSmCodEmpr, int32_t pInSessionID,
                  const QString &pStCodUsua, const QString &pStCodProg)
{
    return rtl::VarArrayOf({Variant(pStSentencia), Variant(pSmCodEmpr), Variant(pInSessionID),
                            Variant(pStCodUsua), Variant(pStCodProg)});
}

// Sends one request; raises pStPrefijo + the server's text when EjecutarSQL answers 1. The answer and
// the error text come back in pVaDataOut and pVaError, for the caller's next statement.
void Ejecutar(IAppServer &pDcomCnction, const Variant &pVaDataIn, Variant &pVaDataOut, Variant &pVaError,
              const QString &pStPrefijo)
{
    QList<Variant> args{pVaDataIn, pVaDataOut, pVaError};
    const Variant resultado = pDcomCnction.Call(QStringLiteral("EjecutarSQL"), args);
    // The call works on the list, not on the caller's variables, so both answers are copied back
    // before the result is tested; the message below needs the new error text.
    pVaDataOut = args[1];
    pVaError = args[2];
    // Only the answer 1 raises; any other answer returns normally.
    if (resultado == Variant(int32_t(1)))
        throw Exception(pStPrefijo + rtl::VarToStr(pVaError));
}

} // namespace

void TDtmGnLibre::LimpiarLogErrores(IAppServer &pDcomCnction, int16_t pSmCodEmpr, int32_t pInSessionID,
                                    const QString &pStCodUsua, const QString &pStCodProg)
{
    Variant dataOut;
    Variant error{QString()};
    Ejecutar(
        pDcomCnction,
        Solicitud(StDeleteDloge, pSmCodEmpr, pInSessionID, Normalizado(pStCodUsua), Normalizado(pStCodProg)),
        dataOut, error, QStringLiteral("Error al Borrar el Detalle del Log de Errores: "));
    // This is a separate request: if it fails, nothing here brings back the detail rows already
    // deleted.
    Ejecutar(
        pDcomCnction,
        Solicitud(StDeleteLogpr, pSmCodEmpr, pInSessionID, Normalizado(pStCodUsua), Normalizado(pStCodProg)),
        dataOut, error, QStringLiteral("Error al Borrar el Log de Errores: "));
}

void TDtmGnLibre::LimpiarRegistroProc(IAppServer &pDcomCnction, int16_t pSmCodEmpr, int32_t pInSessionID,
                                      const QString &pStCodUsua, const QString &pStCodProg)
{
    Variant dataOut;
    Variant error{QString()};
    // The codes go as given, without Normalizado; the statement itself evens out upper and lower
    // case.
    Ejecutar(pDcomCnction, Solicitud(StDeleteRgpro, pSmCodEmpr, pInSessionID, pStCodUsua, pStCodProg),
             dataOut, error, QStringLiteral("Error al Borrar el Registro del Proceso: "));
}
