/*
 * Reads a company's payroll rows, with the names that belong to them, and writes them to a CSV
 * file or a spreadsheet. The Columns table drives it all: the SELECT list, the headings, the type
 * each value is read as and the cell formats follow its order. ExportPayroll checks the company,
 * runs the query, and only then opens a TRowSink, to which it gives one row at a time. Commit on
 * the sink comes last, after the query is known to have reached its end without an error.
 */
#include "payrollexport.h"

#include "platform/db/dbconnection.h"
#include "platform/db/dbstatement.h"
#include "platform/db/dbvalues.h"
#include "zadmin/csv.h"
#include "zadmin/csvvalues.h"
#include "zadmin/xlsxsheet.h"

#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <memory>

namespace {

// One column of the output. Type governs how the value is read and written as CSV, Format only how
// the spreadsheet shows it.
struct TExportColumn
{
    const char *Name;
    const char *Source; // the column of the joined tables it is read from
    TFieldType Type;
    TSheetFormat Format;
};

// The position in this array is also the field's position in the query result and in the row of
// values, so a column is added, moved or removed here alone. FEC_ACUM and FEC_FINA both read
// n.FEC_FINA. Sources starting with e, c or p depend on the aliases in SelectText.
constexpr TExportColumn Columns[] = {
    {"COD_EMPR", "n.COD_EMPR", ftSmallint, TSheetFormat::Code},
    {"COD_EMPL", "n.COD_EMPL", ftFloat, TSheetFormat::Code},
    {"NRO_CONT", "n.NRO_CONT", ftString, TSheetFormat::Text},
    {"COD_CONC", "n.COD_CONC", ftSmallint, TSheetFormat::Code},
    {"FEC_ACUM", "n.FEC_FINA", ftDate, TSheetFormat::Date},
    {"CAN_ACUM", "n.CAN_ACUM", ftFloat, TSheetFormat::Quantity},
    {"FEC_INIC", "n.FEC_INIC", ftDate, TSheetFormat::Date},
    {"FEC_FINA", "n.FEC_FINA", ftDate, TSheetFormat::Date},
    {"APE_EMPL", "e.APE_EMPL", ftString, TSheetFormat::Text},
    {"NOM_EMPL", "e.NOM_EMPL", ftString, TSheetFormat::Text},
    {"NOM_CONC", "c.NOM_CONC", ftString, TSheetFormat::Text},
    {"COD_PROT", "n.COD_PROT", ftSmallint, TSheetFormat::Code},
    {"NOM_PROT", "p.NOM_PROT", ftString, TSheetFormat::Text},
};

QString SelectText()
{
    // The joins are LEFT so that a payroll row whose employee, concept or prototype is missing is
    // still exported, with those names null. The ORDER BY keeps an employee's rows together, then
    // those of a contract and concept by period.
    QStringList sources;
    for (const TExportColumn &column : Columns)
        sources.append(QLatin1String(column.Source));
    // The end bound is the day after `to`, so that a period end with a time of day still counts.
    return QStringLiteral("SELECT %1 FROM NM_NOVHO n "
                          "LEFT JOIN BI_EMPLE e ON e.COD_EMPR = n.COD_EMPR AND e.COD_EMPL = n.COD_EMPL "
                          "LEFT JOIN NM_CONCE c ON c.COD_EMPR = n.COD_EMPR AND c.COD_CONC = n.COD_CONC "
                          "LEFT JOIN NM_TPROT p ON p.COD_EMPR = n.COD_EMPR AND p.COD_PROT = n.COD_PROT "
                          "WHERE n.COD_EMPR = ? AND n.FEC_INIC >= ? AND n.FEC_FINA < ? "
                          "ORDER BY n.COD_EMPL, n.NRO_CONT, n.COD_CONC, n.FEC_INIC, n.FEC_FINA")
        .arg(sources.join(QStringLiteral(", ")));
}

// The bound value depends on the driver, so both ends of the range must go through here to be
// compared in the same form.
QVariant DateValue(QDate date, TDbDriver driver)
{
    return DbBindValue(Variant::FromDate(rtl::QDateToDateTime(date)), ftDate, driver,
                       QStringLiteral("fecha"));
}

// Where the rows go: a CSV file or a spreadsheet.
class TRowSink
{
public:
    virtual ~TRowSink() = default;
    virtual void Add(const std::vector<Variant> &values) = 0;
    virtual void Commit() = 0;
};

// QSaveFile writes to a temporary file and puts it in place of the target on commit. If the sink
// is destroyed without Commit, as when an exception passes, the temporary file is dropped and an
// existing target keeps its content.
class TCsvSink : public TRowSink
{
public:
    explicit TCsvSink(const QString &path) : m_file(path)
    {
        if (!m_file.open(QIODevice::WriteOnly))
            throw Exception(QStringLiteral("no se puede escribir %1: %2").arg(path, m_file.errorString()));
        QStringList names;
        for (const TExportColumn &column : Columns)
            names.append(QLatin1String(column.Name));
        m_file.write(CsvRecord(names).toUtf8());
    }

    void Add(const std::vector<Variant> &values) override
    {
        QStringList fields;
        // Columns is indexed by the value's position, so a row must not hold more values than
        // there are columns.
        for (size_t i = 0; i < values.size(); ++i)
            fields.append(FormatCsvValue(values[i], Columns[i].Type));
        m_file.write(CsvRecord(fields).toUtf8());
    }

    void Commit() override
    {
        // A write that failed earlier also shows up here, since commit then returns false. That is
        // why the results of the write calls are not looked at one by one.
        if (!m_file.commit())
            throw Exception(
                QStringLiteral("no se puede escribir %1: %2").arg(m_file.fileName(), m_file.errorString()));
    }

private:
    QSaveFile m_file;
};

// Hands rows on to TXlsxSheet, which gets the headings and formats when it is made, in the order
// in which the values arrive later.
class TXlsxSink : public TRowSink
{
public:
    explicit TXlsxSink(const QString &path) : m_sheet(path, SheetColumns()) {}
    void Add(const std::vector<Variant> &values) override { m_sheet.AddRow(values); }
    void Commit() override { m_sheet.Commit(); }

private:
    static QList<TSheetColumn> SheetColumns()
    {
        QList<TSheetColumn> columns;
        for (const TExportColumn &column : Columns)
            columns.append({QLatin1String(column.Name), column.Format});
        return columns;
    }

    TXlsxSheet m_sheet;
};

void RefuseUnknownCompany(QSqlQuery &query, qint16 company)
{
    // A company that does not exist is a mistyped one, not a company with nothing loaded.
    if (!query.prepare(QStringLiteral("SELECT 1 FROM GN_EMPRE WHERE COD_EMPR = ?")))
        RaiseDbError(QStringLiteral("no se puede preparar la consulta de GN_EMPRE"), query.lastError());
    query.bindValue(0, int(company));
    if (!query.exec())
        RaiseDbError(QStringLiteral("falló la consulta de GN_EMPRE"), query.lastError());
    if (!query.next())
        throw Exception(QStringLiteral("la empresa %1 no existe en GN_EMPRE").arg(company));
    // Releases the result, because the caller prepares the export on the same query object.
    query.finish();
}

} // namespace

qint64 ExportPayroll(TDbConnection &connection, qint16 company, QDate from, QDate to, const QString &path,
                     TExportFormat format)
{
    // The connection has to be open before its database handle is taken for the query.
    connection.EnsureConnected();
    connection.CheckThread();
    QSqlQuery query(connection.SqlDatabase());
    RefuseUnknownCompany(query, company);
    // Rows are read once and in order, so the driver need not keep those already passed. It must
    // be set before the query is prepared and run.
    query.setForwardOnly(true);
    if (!query.prepare(SelectText()))
        RaiseDbError(QStringLiteral("no se puede preparar la exportación de la nómina"), query.lastError());
    query.bindValue(0, int(company));
    query.bindValue(1, DateValue(from, connection.Driver()));
    // For a `to` of 31 January the bound is 1 February, which matches the "<" in SelectText.
    query.bindValue(2, DateValue(to.addDays(1), connection.Driver()));
    if (!query.exec())
        RaiseDbError(QStringLiteral("falló la exportación de la nómina"), query.lastError());

    // Made only after the query has run, so an unknown company or a failing query does not touch
    // the file.
    const std::unique_ptr<TRowSink> sink = format == TExportFormat::Xlsx
                                               ? std::unique_ptr<TRowSink>(std::make_unique<TXlsxSink>(path))
                                               : std::make_unique<TCsvSink>(path);
    qint64 rows = 0;
    // One buffer serves all rows: each pass overwrites every element, so nothing of the previous
    // row remains.
    std::vector<Variant> values(std::size(Columns));
    while (query.next()) {
        for (size_t i = 0; i < std::size(Columns); ++i) {
            const TFieldType type = Columns[i].Type;
            values[i] = DbFieldValue(query.value(int(i)), type, QLatin1String(Columns[i].Name));
            // PostgreSQL pads CHAR columns; the padding is not part of the value.
            if (type == ftString && !rtl::VarIsNull(values[i]))
                values[i] = Variant(CsvKeyText(values[i], type));
        }
        sink->Add(values);
        ++rows;
    }
    // next() returns false at the end and also on a failure midway. Without this check a broken
    // read would be committed as a complete but shorter file.
    if (query.lastError().isValid())
        RaiseDbError(QStringLiteral("falló la exportación de la nómina"), query.lastError());
    sink->Commit();
    return rows;
}
