#include "server/readonlyquery.h"

#include "platform/db/dbquery.h"
#include "platform/db/dbrows.h"
#include "platform/db/dbvalues.h"
#include "platform/db/dialect.h"
#include "server/hoursplan.h"
#include "server/pgreaders.h"
#include "server/querypacket.h"
#include "server/readcatalog.h"
#include "server/textquery/textquery.h"

#include <QMutex>
#include <QSqlRecord>
#include <optional>

namespace {

const QString Refused = QStringLiteral("Sentencia no permitida: ");

QString TooLarge(qsizetype bytes)
{
    return Refused + QStringLiteral("la respuesta supera %1 MB").arg(bytes / (1024 * 1024));
}

QString TooManyRows(int maxRows)
{
    return Refused + QStringLiteral("la consulta devuelve más de %1 filas").arg(maxRows);
}

// A page shows no row past the cap, as the whole answer would not.
TRowPage WithinRowCap(TRowPage page, int maxRows)
{
    if (page.First >= maxRows)
        throw EReadOnlyQueryError(TooManyRows(maxRows));
    page.Rows = qMin(page.Rows, maxRows - page.First);
    return page;
}

using TGuardedWork = std::function<void(TGuardedReader &reader, const QString &statement)>;

// Parses the client's text, writes the server's statement back for the caller's guarded reader (the
// hours list as a plan of our own, see WriteHoursPlan) and hands both to `work`.
void RunGuarded(const TCallContext &context, const QString &text, const TReadOnlyQueryLimits &limits,
                const TGuardedWork &work)
{
    const QString resolved = ResolveDialect(text, QStringLiteral("MSSQL"));
    std::optional<TTextQuery> query;
    try {
        query = TTextQuery::Parse(resolved, ReadableCatalog(context.Database->ThreadConnection()));
    } catch (const EStatementRefused &e) {
        throw EReadOnlyQueryError(e.Message);
    }
    TGuardedReader reader(*context.Database, context.CompanyCode, limits.TimeoutMs);
    TTextQuery::TWriteOptions options;
    options.Dialect = reader.Driver();
    options.Company = context.CompanyCode;
    options.TableSource = [&reader](const QString &table) { return reader.TableSource(table); };
    const std::optional<QString> plan = WriteHoursPlan(query->Tree(), options);
    // Tables just loaded have no statistics yet: PostgreSQL then takes the grouped hours for a row
    // or two and joins BI_EMPLE in a nested loop that reads every employee again for each group,
    // minutes where a hash or merge join takes a second. Neither is wrong for the plan at any size.
    if (plan && reader.Driver() == TDbDriver::PG)
        reader.Connection().ExecSQL(QStringLiteral("SET LOCAL enable_nestloop = off"));
    work(reader, plan ? *plan : query->Write(options));
}

// The packet of a statement whose every column `declared` defines, filled as the rows come.
std::optional<TDataPacket> DeclaredPacket(TReadOnlyCursor &cursor, const TFieldDefs &declared,
                                          qsizetype maxBytes)
{
    const QSqlRecord record = cursor.Query().record();
    TFieldDefs defs;
    for (int i = 0; i < record.count(); ++i) {
        const TFieldDef *fixed = declared.Find(record.fieldName(i));
        if (!fixed)
            return std::nullopt;
        defs.Add(record.fieldName(i), fixed->DataType, fixed->Size, fixed->Required);
    }
    TDataPacket packet(defs);
    QStringList names;
    for (const TFieldDef &def : defs)
        names << QStringLiteral("field ") + def.Name;
    std::vector<Variant> values(size_t(defs.Count()));
    while (cursor.Next()) {
        for (int i = 0; i < defs.Count(); ++i)
            values[size_t(i)] = PacketValue(DbFieldValue(cursor.Query().value(i), defs[i].DataType, names[i]),
                                            defs[i].DataType);
        packet.AppendRow(values);
        if (packet.RowBytes() > maxBytes)
            throw EReadOnlyQueryError(TooLarge(maxBytes));
    }
    return packet;
}

// The packet of any statement: the query builds the fields from the columns the database reports.
TDataPacket QueriedPacket(TGuardedReader &reader, const QString &statement, const TParams &params,
                          const TReadOnlyQueryLimits &limits, const TFieldDefs &declared)
{
    TDbQuery query;
    query.SetConnection(&reader.Connection());
    query.MaxRows = limits.MaxRows;
    // the query holds its rows as read and as records before the packet: a third of the budget each
    query.MaxBytes = limits.MaxBytes / 3;
    query.Streamed = true;
    query.SetSQL({statement});
    for (int i = 0; i < query.Params().Count(); ++i) {
        TParam &target = query.Params().Items(i);
        const TParam *given = params.FindParam(target.Name());
        if (!given)
            throw EReadOnlyQueryError(QStringLiteral("Falta el valor del parámetro %1").arg(target.Name()));
        target.SetDataType(given->DataType());
        target.SetValue(given->Value());
    }
    try {
        query.Open();
    } catch (const EDatabaseError &e) {
        throw EReadOnlyQueryError(Refused + e.Message);
    }
    TDataPacket packet = QueryPacket(query, declared);
    if (packet.RowBytes() > limits.MaxBytes)
        throw EReadOnlyQueryError(TooLarge(limits.MaxBytes));
    return packet;
}

} // namespace

const TTextQueryCatalog &ReadableCatalog(TDbConnection &connection)
{
    static QMutex mutex;
    static std::optional<TTextQueryCatalog> catalog;
    QMutexLocker lock(&mutex);
    if (catalog)
        return *catalog;
    TTextQueryCatalog read;
    for (const TReadableTable &table : ReadableTables) {
        TParams name;
        name.CreateParam(ftString, QStringLiteral("P_TABLA"), ptInput).SetAsString(QLatin1String(table.Name));
        TTextQueryCatalog::TTable entry{QLatin1String(table.Name), table.PerCompany, {}};
        ForEachRow(connection,
                   connection.Driver() == TDbDriver::PG
                       ? QStringLiteral("SELECT column_name FROM information_schema.columns WHERE "
                                        "table_schema = 'public' AND table_name = LOWER(:P_TABLA)")
                       : QStringLiteral("SELECT name FROM pragma_table_info(:P_TABLA)"),
                   name,
                   [&](const TDataSet &row) { entry.Columns << row.Fields()[0]->AsString().toUpper(); });
        read.Tables << entry;
    }
    catalog = std::move(read);
    return *catalog;
}

void PrepareReadOnlyQueries(TDbConnection &connection)
{
    if (connection.Driver() == TDbDriver::PG)
        PgReaders::Prepare(connection);
}

void ScanReadOnlyQuery(const TCallContext &context, const QString &text, const TParams &params,
                       const TReadOnlyQueryLimits &limits, const std::function<void(TReadOnlyCursor &)> &read)
{
    RunGuarded(context, text, limits, [&](TGuardedReader &reader, const QString &statement) {
        reader.Scan(statement, params, limits.MaxRows, read);
    });
}

TDataPacket RunReadOnlyQuery(const TCallContext &context, const QString &text, const TParams &params,
                             const TReadOnlyQueryLimits &limits, const TFieldDefs &declared)
{
    TDataPacket packet;
    RunGuarded(context, text, limits, [&](TGuardedReader &reader, const QString &written) {
        TParams bound = params;
        const QString statement =
            limits.Page ? PagedStatement(written, WithinRowCap(*limits.Page, limits.MaxRows), bound)
                        : written;
        std::optional<TDataPacket> streamed;
        if (declared.Count() > 0)
            reader.Scan(statement, bound, limits.MaxRows, [&](TReadOnlyCursor &cursor) {
                streamed = DeclaredPacket(cursor, declared, limits.MaxBytes);
            });
        packet = streamed ? std::move(*streamed) : QueriedPacket(reader, statement, bound, limits, declared);
    });
    return packet;
}

int CountReadOnlyQuery(const TCallContext &context, const QString &text, const TParams &params,
                       const TReadOnlyQueryLimits &limits)
{
    int64_t rows = 0;
    RunGuarded(context, text, limits, [&](TGuardedReader &reader, const QString &statement) {
        reader.Scan(CountedStatement(statement), params, 1, [&](TReadOnlyCursor &cursor) {
            if (cursor.Next())
                rows = cursor.Query().value(0).toLongLong();
        });
    });
    if (rows > limits.MaxRows)
        throw EReadOnlyQueryError(TooManyRows(limits.MaxRows));
    return int(rows);
}
