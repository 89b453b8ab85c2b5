/*
 * Finds out what a query's columns and a table's keys look like, in terms of the suite's field
 * types. For SQLite the column types come from the declarations read through its C interface; for
 * other drivers they come from Qt's record, where PostgreSQL type numbers are tried before Qt's
 * own types. FieldTypeOfDeclaration and FieldTypeOfValue map a declared type text and a single
 * value to a field type. ReadTableInfo collects the primary key and the columns the database
 * numbers itself, with names in upper case.
 */
#include "dbcolumns.h"

#include "platform/db/dbconnection.h"
#include "platform/db/dbstatement.h"
#include "platform/db/identifier.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlRecord>
#include <QSqlResult>
#include <sqlite3.h>

namespace {

// Qt hands out the native handle inside a QVariant. The type name is compared first because the
// cast below is only valid for that exact pointer type; other drivers give nullptr. The statement
// still belongs to the query: do not finalize it or use it after the query is gone.
sqlite3_stmt *sqliteStatement(const QSqlQuery &query)
{
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt *const *>(handle.constData());
}

// Same check as for the statement. The returned connection stays owned by Qt and must not be
// closed here.
sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(handle.constData());
}

// PostgreSQL type identifiers (pg_type.oid) of the types the suite's tables use.
TFieldType fieldTypeOfPgType(int oid, int length, int &size)
{
    switch (oid) {
    case 16:
        return ftBoolean;
    case 17:
        return ftBlob;
    case 20:
        return ftLargeint;
    case 21:
        return ftSmallint;
    case 23:
        return ftInteger;
    case 25:
        return ftMemo;
    case 700:
        return ftSingle;
    case 701:
        return ftFloat;
    case 790:
        return ftCurrency;
    case 1042:
        // A char column without a usable length counts as one character.
        size = length > 0 ? length : 1;
        return ftFixedChar;
    case 1043:
        size = length;
        // A varchar without a limit has no size to enforce, so it is treated as a memo.
        return length > 0 ? ftString : ftMemo;
    case 1082:
        return ftDate;
    case 1083:
        return ftTime;
    case 1114:
    case 1184:
        return ftTimeStamp;
    case 1700:
        return ftFMTBcd;
    default:
        // Tells describeByDriver to fall back on Qt's type for the column.
        return ftUnknown;
    }
}

TFieldType fieldTypeOfMetaType(QMetaType type)
{
    switch (type.id()) {
    case QMetaType::Bool:
        return ftBoolean;
    case QMetaType::Short:
        return ftSmallint;
    case QMetaType::Int:
        return ftInteger;
    // Unsigned 32-bit values can exceed a signed integer, so they share the 64-bit type.
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::UInt:
        return ftLargeint;
    case QMetaType::Double:
    case QMetaType::Float:
        return ftFloat;
    case QMetaType::QDate:
        return ftDate;
    case QMetaType::QTime:
        return ftTime;
    case QMetaType::QDateTime:
        return ftDateTime;
    case QMetaType::QByteArray:
        return ftBlob;
    default:
        // Text and everything unlisted ends up here; describeByDriver narrows it to ftString when
        // the column has a length.
        return ftMemo;
    }
}

std::vector<TDbColumn> describeSqlite(QSqlQuery &query)
{
    std::vector<TDbColumn> columns;
    sqlite3_stmt *statement = sqliteStatement(query);
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
        TDbColumn column;
        column.Name = record.fieldName(i);
        if (statement) {
            const char *declared = sqlite3_column_decltype(statement, i);
            const char *table = sqlite3_column_table_name(statement, i);
            const char *origin = sqlite3_column_origin_name(statement, i);
            // An expression such as a sum has no declared type, so the column then keeps its
            // initial DataType and Size.
            if (declared)
                column.DataType = FieldTypeOfDeclaration(QString::fromUtf8(declared), column.Size);
            column.Table = table ? QString::fromUtf8(table) : QString();
            // True when an alias hides the real column: for "SELECT A AS B" the origin is A and
            // the name B. An expression has no origin and is not marked.
            column.Renamed =
                origin && column.Name.compare(QString::fromUtf8(origin), Qt::CaseInsensitive) != 0;
        }
        columns.push_back(column);
    }
    return columns;
}

std::vector<TDbColumn> describeByDriver(QSqlQuery &query, TDbDriver driver)
{
    std::vector<TDbColumn> columns;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField field = record.field(i);
        TDbColumn column;
        column.Name = field.name();
        column.Table = field.tableName();
        if (driver == TDbDriver::PG)
            column.DataType = fieldTypeOfPgType(field.typeID(), field.length(), column.Size);
        // Reached by the drivers other than PostgreSQL and by its unlisted types. A text column
        // with length 20, for example, first maps to ftMemo and then becomes ftString with size
        // 20.
        if (column.DataType == ftUnknown) {
            column.DataType = fieldTypeOfMetaType(field.metaType());
            if (column.DataType == ftMemo && field.length() > 0) {
                column.DataType = ftString;
                column.Size = field.length();
            }
        }
        columns.push_back(column);
    }
    return columns;
}

QStringList upperNames(const QSqlIndex &index)
{
    QStringList names;
    // One spelling for all databases, so key names can be compared with the auto-increment names
    // whatever case the server reports.
    for (int i = 0; i < index.count(); ++i)
        names << index.fieldName(i).toUpper();
    return names;
}

} // namespace

std::vector<TDbColumn> DescribeColumns(QSqlQuery &query, TDbDriver driver)
{
    return driver == TDbDriver::SQLite ? describeSqlite(query) : describeByDriver(query, driver);
}

TFieldType FieldTypeOfDeclaration(const QString &declaration, int &size)
{
    // Splits a declaration into its name and an optional length; a scale is accepted but dropped.
    // "NUMERIC(10,2)" gives NUMERIC and 10, "DOUBLE PRECISION" gives the whole name and no length.
    // Being static, the pattern is built once.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*([A-Za-z][A-Za-z0-9_ ]*?)\s*(?:\(\s*(\d+)\s*(?:,\s*\d+\s*)?\))?\s*$)"));
    const QRegularExpressionMatch match = pattern.match(declaration);
    if (!match.hasMatch())
        return ftUnknown;
    const QString name = match.captured(1).toUpper();
    // A missing length converts to 0, which the tests below read as "not given".
    const int length = match.captured(2).toInt();
    if (name == u"SMALLINT" || name == u"INT2" || name == u"TINYINT")
        return ftSmallint;
    if (name == u"INTEGER" || name == u"INT" || name == u"INT4" || name == u"MEDIUMINT")
        return ftInteger;
    if (name == u"BIGINT" || name == u"INT8")
        return ftLargeint;
    if (name == u"REAL" || name == u"DOUBLE" || name == u"DOUBLE PRECISION" || name == u"FLOAT")
        return ftFloat;
    if (name == u"NUMERIC" || name == u"DECIMAL")
        return ftFMTBcd;
    if (name == u"MONEY")
        return ftCurrency;
    if (name == u"BOOLEAN" || name == u"BOOL" || name == u"BIT")
        return ftBoolean;
    if (name == u"DATE")
        return ftDate;
    if (name == u"TIME")
        return ftTime;
    if (name == u"DATETIME")
        return ftDateTime;
    if (name == u"TIMESTAMP")
        return ftTimeStamp;
    if (name == u"CHAR" || name == u"CHARACTER" || name == u"NCHAR") {
        size = length > 0 ? length : 1;
        return ftFixedChar;
    }
    // Only a limited varchar is a string: "VARCHAR(40)" gives ftString with size 40, while plain
    // "VARCHAR" passes on to the memo test below. That order matters, since the later test ignores
    // the length.
    if ((name == u"VARCHAR" || name == u"CHARACTER VARYING" || name == u"NVARCHAR" || name == u"VARCHAR2") &&
        length > 0) {
        size = length;
        return name == u"NVARCHAR" ? ftWideString : ftString;
    }
    if (name == u"VARCHAR" || name == u"NVARCHAR" || name == u"TEXT" || name == u"CLOB")
        return ftMemo;
    if (name == u"NTEXT")
        return ftWideMemo;
    if (name == u"BLOB" || name == u"BYTEA")
        return ftBlob;
    return ftUnknown;
}

// Judges by the value itself, for columns where no declaration helps. Integers map to the 64-bit
// type whatever their size, because one small value says nothing about the next row; text and
// invalid values become ftMemo.
TFieldType FieldTypeOfValue(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return ftLargeint;
    case QMetaType::Double:
        return ftFloat;
    case QMetaType::QByteArray:
        return ftBlob;
    default:
        return ftMemo;
    }
}

TDbTableInfo ReadTableInfo(TDbConnection &connection, const QString &table)
{
    CheckIdentifier(table, QStringLiteral("a table"));
    QSqlDatabase db = connection.SqlDatabase();
    TDbTableInfo info;
    // PostgreSQL folds unquoted names to lower case; Qt looks the name up as given.
    info.Key = upperNames(db.primaryIndex(connection.Driver() == TDbDriver::PG ? table.toLower() : table));
    switch (connection.Driver()) {
    case TDbDriver::SQLite: {
        sqlite3 *handle = sqliteHandle(db);
        // Asking about the key columns is enough, since SQLite allows AUTOINCREMENT only on an
        // integer primary key. The upper-case names still match because SQLite ignores case in
        // identifiers. Without a native handle the list stays empty.
        for (const QString &column : std::as_const(info.Key)) {
            int autoIncrement = 0;
            if (handle &&
                sqlite3_table_column_metadata(handle, nullptr, table.toUtf8().constData(),
                                              column.toUtf8().constData(), nullptr, nullptr, nullptr, nullptr,
                                              &autoIncrement) == SQLITE_OK &&
                autoIncrement)
                info.AutoIncrement << column;
        }
        break;
    }
    case TDbDriver::PG: {
        TParams params;
        params.CreateParam(ftString, QStringLiteral("P_TABLE"), ptInput).SetAsString(table);
        // Self-numbering columns are either identity columns or, as with serial types, have a
        // default that calls nextval. The schema condition keeps to the search path, and lower()
        // follows PostgreSQL's folding of unquoted names.
        TDbStatement statement(
            connection, QStringLiteral("SELECT column_name FROM information_schema.columns "
                                       "WHERE table_schema = ANY (current_schemas(false)) "
                                       "AND table_name = lower(:P_TABLE) "
                                       "AND (is_identity = 'YES' OR column_default LIKE 'nextval(%')"));
        statement.Exec(params);
        while (statement.Query().next())
            info.AutoIncrement << statement.Query().value(0).toString().toUpper();
        break;
    }
    // For these drivers only the key is filled in; AutoIncrement stays empty.
    case TDbDriver::MSSQL:
    case TDbDriver::ORA:
        break;
    }
    return info;
}
