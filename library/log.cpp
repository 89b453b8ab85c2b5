/*
 * Records the messages of a run in GN_DLOGE, or in a client dataset that needs no database. The
 * full InicLog comes first: it sets the key of the run, moves the queries to the caller's
 * connection and writes their SQL for its driver. GrabarLog and GrabarLogQ2 then clean a message
 * and pass it to GrabarEntrada, which inserts the first entry and appends later ones to that same
 * row. After InicLogCache each entry becomes a pending row of its own, and AplicarLogCache writes
 * these in batches. The client methods only add rows to CdsRptErrores, which either form of
 * InicLog creates and empties.
 */
#include "ugnlibre.h"

#include "platform/db/dbtransaction.h"
#include "platform/rtl/exception.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

constexpr qsizetype LongitudEntrada = 1024; // the row and client-log cut
constexpr int LoteCache = 50;

const QString DriverMSSQL = QStringLiteral("MSSQL");
const QString DriverOracle = QStringLiteral("ORA");

// The platform's Trim: blanks and control characters at both ends.
QString Recortar(const QString &texto)
{
    qsizetype inicio = 0;
    qsizetype fin = texto.size();
    while (inicio < fin && texto[inicio] <= u' ')
        ++inicio;
    while (fin > inicio && texto[fin - 1] <= u' ')
        --fin;
    return texto.mid(inicio, fin - inicio);
}

// The answer depends on the connection the query has now, so it is asked only after the query has
// been moved to its final one.
bool EsOracle(const TDbQuery &query)
{
    return query.Connection()->DriverName() == DriverOracle;
}

} // namespace

QString TDtmGnLibre::NombreEjecutable()
{
    // The extension is removed in any case, "carga.EXE" giving "carga"; a name without it stays as
    // it is.
    QString nombre = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    return nombre.remove(QStringLiteral(".exe"), Qt::CaseInsensitive);
}

QStringList TDtmGnLibre::SqlVerificarPrograma()
{
    // The comparison ignores case and the stored code is returned, so InicLog goes on with the
    // spelling of the master table.
    return {QStringLiteral("SELECT COD_PROG"), QStringLiteral("FROM GN_PROGR"),
            QStringLiteral("WHERE UPPER (COD_PROG) = UPPER (:PSTCODPROG)")};
}

QStringList TDtmGnLibre::SqlContarLog()
{
    // The count tells GrabarEntrada whether to insert or append. The thread number is part of the
    // key, so each thread has its own row. Only the columns are trimmed here; the values must
    // arrive trimmed.
    return {QStringLiteral("SELECT COUNT(COD_EMPR) AS CONTEO"),
            QStringLiteral("FROM GN_DLOGE"),
            QStringLiteral("WHERE COD_EMPR = :PSM_COD_EMPR"),
            QStringLiteral("  AND RMT_LOGP = :PIN_RMT_LOGP"),
            QStringLiteral("  AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA)"),
            QStringLiteral("  AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG)"),
            QStringLiteral("  AND RMT_THRD = :PIN_RMT_THRD")};
}

// The append statement before the first InicLog: it also matches the process date.
QStringList TDtmGnLibre::SqlActualizarLogInicial()
{
    // The IF and FI marks bracket the text meant for one driver. The cast to NVARCHAR(MAX) matters
    // because SQL Server cuts a concatenation of shorter string types at 8000 bytes, and this text
    // grows with each entry.
    return {
        QStringLiteral(" UPDATE GN_DLOGE SET "),
        QStringLiteral("{IF MSSQL}"),
        QStringLiteral(" TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + :PST_TXT_ERRO "),
        QStringLiteral("{FI}"),
        QStringLiteral("{IF ORA}"),
        QStringLiteral(" TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO "),
        QStringLiteral("{FI}"),
        QStringLiteral(" WHERE COD_EMPR = :PSM_COD_EMPR "),
        QStringLiteral("   AND RMT_LOGP = :PIN_RMT_LOGP "),
        QStringLiteral("   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) "),
        QStringLiteral("   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) "),
        QStringLiteral("   AND FEC_PROC = :PDT_FEC_PROC "),
        QStringLiteral("   AND RMT_THRD = :PIN_RMT_THRD ")};
}

TClientDataSet *TDtmGnLibre::CrearCdsRptErrores()
{
    auto *cds = new TClientDataSet(this);
    cds->setObjectName(QStringLiteral("CdsRptErrores"));
    // This only defines the column; the dataset itself is created by ReiniciarLogCliente at the
    // first start of a log.
    cds->FieldDefs().Add(QStringLiteral("TXT_ERRO"), ftString, LongitudEntrada);
    return cds;
}

TDbQuery *TDtmGnLibre::CrearQryCacheLog()
{
    auto *query = new TDbQuery(this);
    query->setObjectName(QStringLiteral("QryCacheLog"));
    query->SetConnection(DBGnLibre);
    // With cached updates a posted row stays in memory until AplicarLogCache writes it.
    query->CachedUpdates = true;
    // The condition is never true: the query opens with the columns of the table and no rows,
    // however large the log is.
    query->SetSQL({QStringLiteral("SELECT ACT_USUA, ACT_HORA, ACT_ESTA,"),
                   QStringLiteral("COD_EMPR, RMT_LOGP, COD_USUA,"),
                   QStringLiteral("COD_PROG, FEC_PROC, RMT_ERRO,"), QStringLiteral("RMT_THRD, TXT_ERRO"),
                   QStringLiteral("FROM GN_DLOGE"), QStringLiteral("WHERE 1 = 0")});
    return query;
}

// The insert of a cached batch: a plain query, so it follows the cache query's connection and not
// the SQuery components that InicBanderas moves.
TDbQuery *TDtmGnLibre::CrearQryAplicarCache()
{
    auto *query = new TDbQuery(this);
    query->setObjectName(QStringLiteral("QryAplicarCache"));
    query->SetConnection(DBGnLibre);
    return query;
}

void TDtmGnLibre::ReiniciarLogCliente()
{
    // The dataset must be active before it can be emptied. The first call creates it from its
    // field definitions, later ones only drop the rows of the previous run.
    if (!CdsRptErrores->Active())
        CdsRptErrores->CreateDataSet();
    CdsRptErrores->EmptyDataSet();
}

void TDtmGnLibre::InicLog(const QString &pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                          SDatabase &pDataBase, const QString &pStCodUsua, TDateTime pDtFecProc,
                          const QString & /*pStSqlQbe*/, int32_t pInThreadID)
{
    gBoCacheLogErrores = false;
    // A user that is already set wins over the argument, so a second start with another user keeps
    // the first one. The program code, in contrast, is replaced at each start.
    if (Recortar(gStCodUsua).isEmpty())
        gStCodUsua = pStCodUsua;
    gStCodProg = pStNomProg;
    gSmCodigoEmpresa = pSmCodigoEmpresa;
    gBoIndErro = false;
    ReiniciarLogCliente();
    // This has to precede the building of the SQL below, because the test for Oracle looks at the
    // connection QryInsLog has by then. The cache queries move as well.
    for (TDbQuery *query : findChildren<TDbQuery *>(Qt::FindDirectChildrenOnly))
        query->SetConnection(&pDataBase);

    // The guard closes the query on each way out, the exceptions below included.
    const auto cerrarVerificacion = qScopeGuard([this] { QryProgr->Close(); });
    if (Recortar(gStCodProg).isEmpty())
        gStCodProg = NombreEjecutable();
    // A name that is still blank skips the search and falls through to the exception below.
    if (!Recortar(gStCodProg).isEmpty()) {
        QryProgr->Close();
        QryProgr->ParamByName(QStringLiteral("PSTCODPROG")).SetAsString(gStCodProg);
        QryProgr->Open();
        // Rows would otherwise carry an empty program code: a code the master lacks stops here too.
        gStCodProg = Recortar(QryProgr->FieldByName(QStringLiteral("COD_PROG")).AsString());
    }
    if (gStCodProg.isEmpty())
        throw Exception(QStringLiteral("Error al iniciar Log de Errores: El código de programa no ha sido "
                                       "encontrado en el maestro de programas."));

    // These three change only after the program check. If it throws, the company and program code
    // are already the new ones while date, session and thread are still those of the earlier
    // start.
    gDtFecProc = pDtFecProc;
    gInRmtLogP = pInSessionID;
    gInRmtThrd = pInThreadID;

    // This replaces the initial statement and does not match FEC_PROC. Its key is thus the same
    // five columns that SqlContarLog counts by, which GrabarEntrada fills with one helper.
    QryUpdLog->SetSQL({QStringLiteral(" UPDATE GN_DLOGE SET ")});
    if (pDataBase.DriverName() == DriverMSSQL)
        QryUpdLog->SQL() << QStringLiteral(
            " TXT_ERRO = CAST(TXT_ERRO AS NVARCHAR(MAX)) + CHAR(13) + CHAR(10) + :PST_TXT_ERRO ");
    else
        QryUpdLog->SQL() << QStringLiteral(" TXT_ERRO = TXT_ERRO || CHR(13)||CHR(10) || :PST_TXT_ERRO ");
    QryUpdLog->SQL() << QStringLiteral(" WHERE COD_EMPR = :PSM_COD_EMPR ")
                     << QStringLiteral("   AND RMT_LOGP = :PIN_RMT_LOGP ")
                     << QStringLiteral("   AND UPPER(RTRIM(COD_USUA)) = UPPER(:PST_COD_USUA) ")
                     << QStringLiteral("   AND UPPER(RTRIM(COD_PROG)) = UPPER(:PST_COD_PROG) ")
                     << QStringLiteral("   AND RMT_THRD = :PIN_RMT_THRD ");

    const bool oracle = EsOracle(*QryInsLog);
    QStringList &insercion = QryInsLog->SQL();
    insercion.clear();
    insercion << QStringLiteral(" INSERT INTO GN_DLOGE (ACT_USUA, ACT_HORA, ACT_ESTA, ")
              << QStringLiteral("                       COD_EMPR, RMT_LOGP, COD_USUA, ")
              << QStringLiteral("                       COD_PROG, FEC_PROC, ")
              << QStringLiteral("                       RMT_THRD, TXT_ERRO  ");
    // The column here, its parameter further down and the value set in GrabarEntrada all hang on
    // the same test. Changing one alone leaves the statement with unequal lists or a parameter
    // that does not exist.
    if (oracle)
        insercion << QStringLiteral(", RMT_ERRO ");
    insercion << QStringLiteral(") ")
              << QStringLiteral(" VALUES (:PST_ACT_USUA, :PDT_ACT_HORA, :PST_ACT_ESTA, ")
              << QStringLiteral("         :PSM_COD_EMPR, :PIN_RMT_LOGP, :PST_COD_USUA, ")
              << QStringLiteral("         :PST_COD_PROG, :PDT_FEC_PROC, ")
              << QStringLiteral("         :PIN_RMT_THRD, :PST_TXT_ERRO  ");
    if (oracle)
        insercion << QStringLiteral(", :PIN_RMT_ERRO ");
    insercion << QStringLiteral(") ");
}

void TDtmGnLibre::InicLogCache(const QString &pStNomProg, int16_t pSmCodigoEmpresa, int32_t pInSessionID,
                               SDatabase &pDataBase, const QString &pStCodUsua, TDateTime pDtFecProc,
                               const QString &pStSqlQbe, int32_t pInThreadID)
{
    InicLog(pStNomProg, pSmCodigoEmpresa, pInSessionID, pDataBase, pStCodUsua, pDtFecProc, pStSqlQbe,
            pInThreadID);
    // Set last, because InicLog switches the cache off. If InicLog throws, the log stays in direct
    // mode.
    gBoCacheLogErrores = true;
}

void TDtmGnLibre::InicLog()
{
    // This form keeps the run's key, connection and SQL, and clears only the cache mode, the error
    // flag and the client rows.
    gBoCacheLogErrores = false;
    gBoIndErro = false;
    ReiniciarLogCliente();
}

QString TDtmGnLibre::DepurarMensaje(const QString &pStMensaje) const
{
    static const QString etiquetas[] = {
        QStringLiteral("[Phys]"),
        QStringLiteral("[ODBC]"),
        QStringLiteral("[Microsoft]"),
        QStringLiteral("[SQL Server Native Client 10.0]"),
        QStringLiteral("[SQL Server Native Client 11.0]"),
        QStringLiteral("[SQL Server Native Client 12.0]"),
        QStringLiteral("[SQL Server]"),
        QStringLiteral("dbo."),
        QStringLiteral("[Firedac]"),
    };
    // Each label is removed wherever it occurs, in any case: "[Microsoft][SQL Server]Invalid
    // object name 'dbo.X'" becomes "Invalid object name 'X'".
    QString mensaje = pStMensaje;
    for (const QString &etiqueta : etiquetas)
        mensaje.remove(etiqueta, Qt::CaseInsensitive);
    return mensaje;
}

QString TDtmGnLibre::TextoCodigo(const Variant &pVaCodigo) const
{
    if (rtl::VarIsNull(pVaCodigo) || rtl::VarIsEmpty(pVaCodigo))
        return {};
    // The format "0" writes numbers without decimals or thousands separators, so 12.0 gives "12".
    // A null code gives no text, and the entry then starts with a bare colon.
    if (EsNumero(pVaCodigo))
        return rtl::FormatFloat(QStringLiteral("0"), pVaCodigo.AsExtended());
    return pVaCodigo.AsString();
}

void TDtmGnLibre::GrabarLog(const Variant &pVaCodigo, const QString &pStMenErro)
{
    const QString mensaje = DepurarMensaje(pStMenErro);
    // Raised before the write, so the run counts as having errors even when the entry cannot be
    // stored.
    gBoIndErro = true;
    // Code 15 with the message "Falta" is stored as "<b>15:</b>  Falta".
    GrabarEntrada(QStringLiteral("<b>") + TextoCodigo(pVaCodigo) + QStringLiteral(":</b>  ") + mensaje, true);
}

void TDtmGnLibre::GrabarLogQ2(const QString &pStMenErro)
{
    gBoIndErro = true;
    // No code goes in front and no cut is asked for, so even a first entry is sent at its full
    // length.
    GrabarEntrada(DepurarMensaje(pStMenErro), false);
}

void TDtmGnLibre::GrabarEntrada(const QString &pStEntrada, bool pBoCortarInsercion)
{
    // The cut applies to inserted and cached rows, not to appended text. An entry of 1500
    // characters from GrabarLog keeps 1024 as the first of its row, but is appended whole to an
    // existing one.
    const QString insertado = pBoCortarInsercion ? pStEntrada.left(LongitudEntrada) : pStEntrada;
    // In cache mode no row is counted or extended. This also lies outside the try, so its
    // exceptions pass without the "Error GrabarLog" prefix.
    if (gBoCacheLogErrores) {
        GrabarEntradaCache(insertado);
        return;
    }
    try {
        // The statements trim and raise only the column side fully, so blanks are taken off here;
        // otherwise a user with trailing blanks would never match its own row.
        const QString usuario = Recortar(gStCodUsua).toUpper();
        const QString programa = Recortar(gStCodProg).toUpper();
        // Count and update must get the same five values. If they differed, the count could find a
        // row that the update misses, and the entry would be lost without an error.
        const auto claves = [&](SQuery &query) {
            query.ParamByName(QStringLiteral("PSM_COD_EMPR")).SetAsSmallInt(gSmCodigoEmpresa);
            query.ParamByName(QStringLiteral("PIN_RMT_LOGP")).SetAsInteger(gInRmtLogP);
            query.ParamByName(QStringLiteral("PST_COD_USUA")).SetAsString(usuario);
            query.ParamByName(QStringLiteral("PST_COD_PROG")).SetAsString(programa);
            query.ParamByName(QStringLiteral("PIN_RMT_THRD")).SetAsInteger(gInRmtThrd);
        };
        QryConteo->Close();
        claves(*QryConteo);
        QryConteo->Open();
        const int conteo = QryConteo->FieldByName(QStringLiteral("CONTEO")).AsInteger();
        QryConteo->Close();
        // The run already has a row, so the text goes to its end after a line break.
        if (conteo > 0) {
            claves(*QryUpdLog);
            QryUpdLog->ParamByName(QStringLiteral("PST_TXT_ERRO")).SetAsString(pStEntrada);
            QryUpdLog->ExecSQL();
            return;
        }
        // The row keeps user and program as they were given; later searches even out case and
        // trailing blanks on the column side.
        QryInsLog->ParamByName(QStringLiteral("PST_ACT_USUA")).SetAsString(gStCodUsua);
        QryInsLog->ParamByName(QStringLiteral("PDT_ACT_HORA")).SetAsDateTime(rtl::Now());
        QryInsLog->ParamByName(QStringLiteral("PST_ACT_ESTA")).SetAsString(QStringLiteral("A"));
        QryInsLog->ParamByName(QStringLiteral("PSM_COD_EMPR")).SetAsSmallInt(gSmCodigoEmpresa);
        QryInsLog->ParamByName(QStringLiteral("PIN_RMT_LOGP")).SetAsInteger(gInRmtLogP);
        QryInsLog->ParamByName(QStringLiteral("PST_COD_USUA")).SetAsString(gStCodUsua);
        QryInsLog->ParamByName(QStringLiteral("PST_COD_PROG")).SetAsString(gStCodProg);
        QryInsLog->ParamByName(QStringLiteral("PDT_FEC_PROC")).SetAsDateTime(gDtFecProc);
        if (EsOracle(*QryInsLog))
            QryInsLog->ParamByName(QStringLiteral("PIN_RMT_ERRO")).SetAsInteger(0);
        QryInsLog->ParamByName(QStringLiteral("PIN_RMT_THRD")).SetAsInteger(gInRmtThrd);
        QryInsLog->ParamByName(QStringLiteral("PST_TXT_ERRO")).SetAsString(insertado);
        QryInsLog->ExecSQL();
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Error GrabarLog: ") + e.Message);
    }
}

void TDtmGnLibre::GrabarEntradaCache(const QString &pStEntrada)
{
    if (!QryCacheLog->Active()) {
        QryCacheLog->Open();
        // The database numbers the rows, except on Oracle, where the module sends 0.
        TField &rmtErro = QryCacheLog->FieldByName(QStringLiteral("RMT_ERRO"));
        const bool oracle = EsOracle(*QryCacheLog);
        // Besides guarding the field, these settings decide whether AplicarLogCache names RMT_ERRO
        // in its insert, since it passes over read-only and auto-increment fields. They need the
        // open query and are made once per opening.
        rmtErro.ReadOnly = !oracle;
        rmtErro.AutoGenerateValue = oracle ? arNone : arAutoInc;
    }
    QryCacheLog->Append();
    QryCacheLog->FieldByName(QStringLiteral("ACT_USUA")).SetAsString(gStCodUsua);
    QryCacheLog->FieldByName(QStringLiteral("ACT_HORA")).SetAsDateTime(rtl::Now());
    QryCacheLog->FieldByName(QStringLiteral("ACT_ESTA")).SetAsString(QStringLiteral("A"));
    QryCacheLog->FieldByName(QStringLiteral("COD_EMPR")).SetAsInteger(gSmCodigoEmpresa);
    QryCacheLog->FieldByName(QStringLiteral("RMT_LOGP")).SetAsInteger(gInRmtLogP);
    QryCacheLog->FieldByName(QStringLiteral("COD_USUA")).SetAsString(gStCodUsua);
    QryCacheLog->FieldByName(QStringLiteral("COD_PROG")).SetAsString(gStCodProg);
    QryCacheLog->FieldByName(QStringLiteral("FEC_PROC")).SetAsDateTime(gDtFecProc);
    // Elsewhere the field is read-only and takes no value.
    if (EsOracle(*QryCacheLog))
        QryCacheLog->FieldByName(QStringLiteral("RMT_ERRO")).SetAsInteger(0);
    QryCacheLog->FieldByName(QStringLiteral("RMT_THRD")).SetAsInteger(gInRmtThrd);
    QryCacheLog->FieldByName(QStringLiteral("TXT_ERRO")).SetAsString(pStEntrada);
    QryCacheLog->Post();
    // The result is not looked at: a failed batch stays pending with its reason in gStErrLogCache.
    // As the count then remains at 50 or more, the next entry tries the whole batch again.
    if (QryCacheLog->ChangeCount() >= LoteCache)
        AplicarLogCache();
}

// A batch is all or nothing: one that fails is rolled back at once, so no half batch can be committed
// later by the caller's own work, and its rows stay pending. An open transaction on the connection is
// the caller's: the rows wait rather than roll it back. The rows go through one prepared insert.
bool TDtmGnLibre::AplicarLogCache()
{
    if (QryCacheLog->ChangeCount() == 0)
        return true;
    TDbConnection &db = *QryCacheLog->Connection();
    if (db.InTransaction()) {
        // Nothing is raised here; the false result and this text are the only signs that the rows
        // are still waiting.
        gStErrLogCache =
            QStringLiteral("La conexión %1 tiene una transacción abierta: el log queda pendiente")
                .arg(db.Name());
        return false;
    }
    try {
        // Columns and parameter marks come from the fields of the cache query, so a column added
        // to its select also enters this insert.
        std::vector<const TField *> columnas;
        QStringList nombres;
        QStringList marcas;
        for (const TField *campo : QryCacheLog->Fields()) {
            if (campo->IsAutoIncrement() || campo->ReadOnly)
                continue;
            columnas.push_back(campo);
            nombres << campo->FieldName();
            marcas << u':' + campo->FieldName();
        }
        // InicLog can move the queries between batches, and the insert has to run on the very
        // connection that holds the transaction below.
        QryAplicarCache->SetConnection(&db);
        QryAplicarCache->SetSQL(
            {QStringLiteral("INSERT INTO GN_DLOGE (%1) VALUES (%2)")
                 .arg(nombres.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")))});
        // Being local to the try block, the transaction is destroyed before the handler runs when
        // an insert fails.
        TDbTransaction transaction(db);
        QryCacheLog->WalkDelta([&](const TDeltaRecord &fila) {
            for (const TField *campo : columnas) {
                TParam &param = QryAplicarCache->ParamByName(campo->FieldName());
                // The type is set before the value, so that a null still reaches the database with
                // the type of its column.
                param.SetDataType(campo->DataType());
                param.SetValue(fila.NewValue(campo->Index()));
            }
            QryAplicarCache->ExecSQL();
            return false; // marked only once the transaction holds
        });
        transaction.Commit();
        // Only after the commit are the rows dropped from the pending ones. In the opposite order
        // a failed commit would lose them.
        QryCacheLog->CommitUpdates();
        gStErrLogCache.clear();
        return true;
    } catch (const Exception &e) {
        // The failure becomes a false result, so trouble with the log does not stop the process
        // that writes it.
        gStErrLogCache = e.Message;
    }
    return false;
}

void TDtmGnLibre::AgregarEntradaCliente(const QString &pStEntrada)
{
    // The dataset must be active, so a form of InicLog has to run before the first client entry.
    // Blanks are trimmed before the cut, so leading ones do not use up the 1024 characters.
    CdsRptErrores->Append();
    CdsRptErrores->FieldByName(QStringLiteral("TXT_ERRO"))
        .SetAsString(Recortar(pStEntrada).left(LongitudEntrada));
    CdsRptErrores->Post();
}

void TDtmGnLibre::GrabarLogCli(const Variant &pVaCodigo, const QString &pStMenErro)
{
    // The client entries raise the same error flag as the database ones, though no row goes to
    // GN_DLOGE.
    gBoIndErro = true;
    const QString mensaje = DepurarMensaje(pStMenErro);
    AgregarEntradaCliente(QStringLiteral("<b>") + TextoCodigo(pVaCodigo) + QStringLiteral(":</b>  ") +
                          mensaje);
}

void TDtmGnLibre::GrabarLogQ2Cli(const QString &pStMenErro)
{
    const QString mensaje = DepurarMensaje(pStMenErro);
    gBoIndErro = true;
    AgregarEntradaCliente(mensaje);
}

void TDtmGnLibre::GrabarTitulo(const QString &pStMenErro)
{
    // The title goes only to the text file, with a blank added at its end. It does not raise the
    // error flag, and the file is not opened here.
    gTxArcErro.WriteLn(pStMenErro + u' ');
}

void TDtmGnLibre::CerrarLog(TDateTime, TDateTime &pDtHorFina)
{
    // Only the end time is handed back. Cached rows are not written here, so a run that used
    // InicLogCache needs its own call to AplicarLogCache for the last entries short of a full
    // batch.
    pDtHorFina = rtl::Now();
}
