/*
 * Checks a whole CSV text against one table's rules and only then writes it, so the text is read
 * twice. In the first pass each record goes through parse and check; faults gather in one
 * TImportFaults, while the keys and the day range of each company build up in members.
 * checkRowsHeld needs those complete before it can ask the table which keys it already has. If no
 * fault remains, load parses the text again and hands bound rows to TBatchInsert. readHeader must
 * come first, because m_used, which it fills, gives every later step its column positions.
 */
#include "tableimport.h"

#include "platform/db/dbconnection.h"
#include "platform/db/dbquery.h"
#include "platform/db/dbstatement.h"
#include "platform/db/dbtransaction.h"
#include "platform/db/dbvalues.h"
#include "zadmin/auditvalues.h"
#include "zadmin/batchinsert.h"
#include "zadmin/csv.h"
#include "zadmin/csvvalues.h"
#include "zadmin/importfaults.h"
#include "zadmin/tablestatistics.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <optional>

namespace {

// Every imported table has the company in its key: the rows it holds are looked up company by company.
const QString CompanyColumn = QStringLiteral("COD_EMPR");
// These get the run's own audit values when the file does not name them, or names them and leaves
// the field blank.
const QStringList AuditColumns = {QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"),
                                  QStringLiteral("ACT_ESTA")};

struct TColumnType
{
    TFieldType Type;
    int Size;
};

// The table's columns as the database describes them, by upper-case name, in the table's order.
QList<QPair<QString, TColumnType>> TableColumns(TDbConnection &connection, const QString &table)
{
    TDbQuery query;
    query.SetConnection(&connection);
    // The condition is never true, so no row is read, yet the open query still describes its
    // fields.
    query.SetSQL({QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table)});
    query.Open();
    QList<QPair<QString, TColumnType>> columns;
    for (const TField *field : query.Fields())
        columns.append({field->FieldName().toUpper(), {field->DataType(), field->Size()}});
    return columns;
}

QString Joined(const QStringList &texts)
{
    return texts.join(QStringLiteral(", "));
}

// The text of a reference's fault or warning, its placeholders filled with the values.
QString Filled(const QString &pattern, const QStringList &values)
{
    // The two-value form of arg fills both placeholders in one pass, so a "%2" inside the first
    // value is not replaced by the second. Values after the second are not shown.
    return values.size() == 1 ? pattern.arg(values[0]) : pattern.arg(values[0], values.value(1));
}

class TTableImport
{
public:
    // The table and warn are kept by reference and must outlive this object. The column query runs
    // here, before ImportTable starts its transaction.
    TTableImport(TDbConnection &connection, const TImportTable &table, bool replace,
                 const std::function<void(const QString &)> &warn)
        : m_db(connection), m_table(table), m_replace(replace), m_warn(warn), m_audit(connection.Driver())
    {
        for (const auto &[name, type] : TableColumns(connection, table.Table))
            m_known.insert(name, type);
    }

    TImportSummary Run(const QString &text, const QString &path)
    {
        TImportFaults faults;
        TCsvReader reader(text);
        TCsvRecord record;
        // Without a readable header no field can be matched to a column, so this fault is reported
        // alone and ends the run.
        if (!reader.Next(record) || !record.Fault.isEmpty()) {
            faults.Add(1,
                       record.Fault.isEmpty() ? QStringLiteral("falta la fila de encabezado") : record.Fault);
            throw Exception(faults.Report(path));
        }
        // Faults found in the header do not stop the run: the records are still parsed, so that
        // one report shows their field faults too.
        readHeader(record, faults);
        loadReferences();
        while (reader.Next(record))
            check(record, faults);
        for (const TReferenceCheck &check : m_references) {
            // The total is known only after the last record. With 23 distinct missing keys,
            // checkReference has shown 20 and this line announces 3 more.
            if (check.Warned.size() > MostWarningsShown)
                m_warn(QStringLiteral("... y %1 avisos más como esos: valores de %2 que %3 no tiene")
                           .arg(check.Warned.size() - MostWarningsShown)
                           .arg(Joined(check.Reference->Columns), check.Reference->Table));
        }
        // Runs even when faults exist, to put the keys already held in the same report. After an
        // incomplete header no range was noted, so it makes no query.
        checkRowsHeld(faults);
        if (!faults.Empty())
            throw Exception(faults.Report(path));
        return load(text);
    }

private:
    // A column of the file that is loaded. Its index in m_used and its Field differ once an
    // ignored column comes before it: if the first header name is unknown, the second has index 0
    // but Field 1.
    struct TUsedColumn
    {
        QString Name;
        TColumnType Type;
        int Field;     // position in the file's records
        bool Required; // a value on every line
        // Must be in upper case, as the field is upper-cased before the comparison; an empty list
        // allows any value.
        QStringList Allowed;
    };

    // One reference with all its keys in memory. Both sets hold tab-joined texts in the form keyOf
    // builds, which makes a lookup a plain text comparison.
    struct TReferenceCheck
    {
        const TImportReference *Reference;
        QList<int> Positions; // in m_used
        QSet<QString> Known;
        // Takes in the keys past the display limit as well, so its size gives the number left
        // unshown.
        QSet<QString> Warned;
    };

    // Warnings of one reference shown one by one; the others are counted.
    static constexpr int MostWarningsShown = 20;

    // The file's rows of one company, and the first and last day of the range column among them.
    struct TRange
    {
        Variant Company;
        // First and Last stay Empty when the table has no range column.
        Variant First;
        Variant Last;
    };

    void readHeader(const TCsvRecord &header, TImportFaults &faults)
    {
        // Ignored columns count too, because a record must have as many fields as the header has
        // names.
        m_fields = int(header.Fields.size());
        QStringList unknown;
        for (int i = 0; i < m_fields; ++i) {
            const QString name = header.Fields[i].trimmed().toUpper();
            if (!m_known.contains(name) || !IsCsvType(m_known[name].Type)) {
                unknown.append(name.isEmpty() ? QStringLiteral("(sin nombre)") : name);
                continue;
            }
            // The first occurrence stays in m_used, so position keeps giving one answer for the
            // name.
            if (position(name) >= 0) {
                faults.Add(1, QStringLiteral("la columna %1 aparece dos veces").arg(name));
                continue;
            }
            // MayBeEmpty waives the value and not the column: a key column listed there must still
            // be in the header, but its fields may be blank.
            const bool required = (m_table.Key.contains(name) || m_table.Required.contains(name)) &&
                                  !m_table.MayBeEmpty.contains(name);
            m_used.push_back({name, m_known[name], i, required, m_table.Allowed.value(name)});
        }
        if (!unknown.isEmpty())
            m_warn(QStringLiteral("línea 1: se ignoran las columnas que %1 no tiene o que no se cargan desde "
                                  "un archivo CSV: %2")
                       .arg(m_table.Table, Joined(unknown)));
        for (const QString &name : m_table.Key + m_table.Required) {
            if (position(name) < 0) {
                faults.Add(1, QStringLiteral("falta la columna %1").arg(name));
                // Makes check stop after parsing, since key columns without a position could not
                // be looked up in a row.
                m_headerComplete = false;
            }
        }
        for (const QString &name : AuditColumns) {
            if (m_known.contains(name) && position(name) < 0)
                m_auditAdded.append(name);
        }
    }

    // Gives the index in m_used, which is also the index in a parsed row but not in the record's
    // fields; -1 when the file does not load the column.
    int position(const QString &name) const
    {
        for (size_t i = 0; i < m_used.size(); ++i) {
            if (m_used[i].Name == name)
                return int(i);
        }
        return -1;
    }

    // The rows the references name, read once: master tables are small beside a file of hours.
    void loadReferences()
    {
        for (const TImportReference &reference : m_table.References) {
            // Points into m_table.References, so that list must not change during the run.
            TReferenceCheck check{&reference, {}, {}, {}};
            for (const QString &name : reference.Columns)
                check.Positions.append(position(name));
            if (check.Positions.contains(-1))
                continue; // the header lacks a column, which is a fault of its own
            QSqlQuery query =
                select(QStringLiteral("SELECT %1 FROM %2").arg(Joined(reference.Columns), reference.Table));
            while (query.next()) {
                QStringList key;
                for (int i = 0; i < reference.Columns.size(); ++i)
                    key.append(keyText(query.value(i), reference.Columns[i]));
                check.Known.insert(key.join(u'\t'));
            }
            m_references.push_back(check);
        }
    }

    // Binds the values to the question marks in order and raises on failure. The query comes back
    // positioned before its first row, so callers start with next().
    QSqlQuery select(const QString &sql, const QVariantList &values = {})
    {
        m_db.EnsureConnected();
        m_db.CheckThread();
        QSqlQuery query(m_db.SqlDatabase());
        // Forward-only reading lets the driver avoid caching rows already passed, which counts
        // when a long range of keys is read.
        query.setForwardOnly(true);
        if (!query.prepare(sql))
            RaiseDbError(QStringLiteral("no se puede leer %1").arg(m_table.Table), query.lastError());
        for (int i = 0; i < values.size(); ++i)
            query.bindValue(i, values[i]);
        if (!query.exec())
            RaiseDbError(QStringLiteral("no se puede leer %1").arg(m_table.Table), query.lastError());
        return query;
    }

    // Brings a stored value to the same key text that keyOf makes from a parsed field, so the two
    // can be matched. The type comes from the imported table even for a value read from a
    // reference, so the column must have the same name in both.
    QString keyText(const QVariant &stored, const QString &column) const
    {
        const TColumnType type = m_known.value(column);
        return CsvKeyText(DbFieldValue(stored, type.Type, column), type.Type);
    }

    // The row's values in the order of m_used, a faulty field's Empty (each fault added); nothing
    // when the record itself is faulty.
    std::optional<std::vector<Variant>> parse(const TCsvRecord &record, TImportFaults &faults) const
    {
        if (!record.Fault.isEmpty()) {
            faults.Add(record.Line, record.Fault);
            return std::nullopt;
        }
        // A wrong count gets one fault for the record, as its fields can no longer be matched
        // reliably to columns.
        if (record.Fields.size() != m_fields) {
            faults.Add(
                record.Line,
                QStringLiteral("se esperaban %1 campos y hay %2").arg(m_fields).arg(record.Fields.size()));
            return std::nullopt;
        }
        std::vector<Variant> values;
        values.reserve(m_used.size());
        for (const TUsedColumn &column : m_used) {
            const QString &text = record.Fields[column.Field];
            try {
                values.push_back(value(column, text));
            } catch (const Exception &error) {
                faults.Add(record.Line, column.Name, text, error.Message);
                // Keeps the row aligned with m_used. Empty means a faulty field and Null a
                // permitted blank; Whole and checkReference depend on that difference.
                values.emplace_back();
            }
        }
        return values;
    }

    static bool Whole(const std::vector<Variant> &values)
    {
        return std::none_of(values.begin(), values.end(),
                            [](const Variant &v) { return rtl::VarIsEmpty(v); });
    }

    // Reports a bad field by throwing; parse turns the exception into a fault with the line,
    // column and text, and goes on to the next field.
    static Variant value(const TUsedColumn &column, const QString &text)
    {
        Variant value = ParseCsvValue(text, column.Type.Type, column.Type.Size);
        if (rtl::VarIsNull(value)) {
            if (column.Required)
                throw Exception(QStringLiteral("falta el valor"));
            return value;
        }
        if (!column.Allowed.isEmpty()) {
            // The upper-case form is also what gets stored: "a" in the file is written as "A" if
            // the list allows "A".
            value = Variant(value.AsString().toUpper());
            if (!column.Allowed.contains(value.AsString()))
                throw Exception(
                    QStringLiteral("se espera %1").arg(column.Allowed.join(QStringLiteral(" o "))));
        }
        return value;
    }

    // Every column asked for must be in m_used, since the position is used as an index at once.
    // check ensures this through m_headerComplete, and loadReferences by skipping references whose
    // columns are not all there.
    QString keyOf(const std::vector<Variant> &values, const QStringList &columns) const
    {
        QStringList key;
        for (const QString &name : columns) {
            const int i = position(name);
            key.append(CsvKeyText(values[i], m_used[i].Type.Type));
        }
        return key.join(u'\t');
    }

    void check(const TCsvRecord &record, TImportFaults &faults)
    {
        const std::optional<std::vector<Variant>> values = parse(record, faults);
        if (!values || !m_headerComplete)
            return;
        // Comes before the test for a whole row, so a fault in one field does not hide a missing
        // reference in others.
        for (TReferenceCheck &check : m_references)
            checkReference(check, *values, record, faults);
        // A row with a faulty field is not entered in m_keyLines and does not widen a range.
        if (!Whole(*values))
            return;
        const QString key = keyOf(*values, m_table.Key);
        if (const int earlier = m_keyLines.value(key, 0)) {
            faults.Add(record.Line, QStringLiteral("repite la fila de la línea %1 (mismos %2)")
                                        .arg(earlier)
                                        .arg(Joined(m_table.Key)));
            return;
        }
        m_keyLines.insert(key, record.Line);
        noteRange(*values);
    }

    void checkReference(TReferenceCheck &check, const std::vector<Variant> &values, const TCsvRecord &record,
                        TImportFaults &faults)
    {
        for (int i : check.Positions) {
            if (rtl::VarIsEmpty(values[i]))
                return; // a faulty field, reported already
        }
        const QString key = keyOf(values, check.Reference->Columns);
        if (check.Known.contains(key))
            return;
        const QString text = Filled(check.Reference->Missing, key.split(u'\t'));
        if (!check.Reference->WarningOnly) {
            // A reference may span several columns; the fault is placed on the last of them, while
            // the message carries the key's values.
            const TUsedColumn &last = m_used[check.Positions.constLast()];
            faults.Add(record.Line, last.Name, record.Fields[last.Field], text);
        } else if (!check.Warned.contains(key)) {
            check.Warned.insert(key);
            // The key is inserted before the size is tested, so the 20th distinct key is still
            // shown and the 21st is only counted.
            if (check.Warned.size() <= MostWarningsShown)
                m_warn(QStringLiteral("línea %1: %2").arg(record.Line).arg(text));
        }
    }

    // Receives only whole rows whose key is new, and needs the company column, and the range
    // column if the table has one, to be in m_used.
    void noteRange(const std::vector<Variant> &values)
    {
        const Variant &company = values[position(CompanyColumn)];
        TRange &range = m_ranges[company.AsInt64()];
        range.Company = company;
        if (m_table.RangeColumn.isEmpty())
            return;
        const TDateTime day = values[position(m_table.RangeColumn)].AsDateTime();
        // The first day sets both ends and later ones widen them: 5, 3 and 9 March leave First at
        // 3 and Last at 9.
        if (rtl::VarIsEmpty(range.First) || day < range.First.AsDateTime())
            range.First = Variant::FromDate(day);
        if (rtl::VarIsEmpty(range.Last) || day > range.Last.AsDateTime())
            range.Last = Variant::FromDate(day);
    }

    // Binds as a plain date whatever type the column has, so a limit carries no time of day.
    QVariant bound(const Variant &value, const QString &column) const
    {
        return DbBindValue(value, ftDate, m_db.Driver(), column);
    }

    // Keys of the file that the table holds already: faults, or rows to replace.
    void checkRowsHeld(TImportFaults &faults)
    {
        for (const TRange &range : std::as_const(m_ranges)) {
            // One query per company, limited to that company's own days. It can return rows the
            // file does not mention; the lookup in m_keyLines drops those.
            QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                              .arg(Joined(m_table.Key), m_table.Table, CompanyColumn);
            QVariantList values = {
                DbBindValue(range.Company, m_known[CompanyColumn].Type, m_db.Driver(), CompanyColumn)};
            if (!m_table.RangeColumn.isEmpty()) {
                // The day after the last, so that a stored date with a time of day still counts.
                sql += QStringLiteral(" AND %1 >= ? AND %1 < ?").arg(m_table.RangeColumn);
                // For days from 1 to 31 March the limits are 1 March and 1 April: a row stored at
                // 18:00 on the 31st is read, one at midnight on 1 April is not.
                values << bound(range.First, m_table.RangeColumn)
                       << bound(Variant::FromDate(range.Last.AsDateTime() + 1), m_table.RangeColumn);
            }
            QSqlQuery query = select(sql, values);
            while (query.next()) {
                QStringList key;
                QStringList named;
                for (int i = 0; i < m_table.Key.size(); ++i) {
                    key.append(keyText(query.value(i), m_table.Key[i]));
                    named.append(m_table.Key[i] + u' ' + key.constLast());
                }
                const int line = m_keyLines.value(key.join(u'\t'), 0);
                if (!line)
                    continue;
                // With replace the held rows are only counted here; the conflict clause overwrites
                // them during load.
                if (m_replace)
                    ++m_replaced;
                else
                    faults.Add(line, QStringLiteral("la fila ya está en %1 (%2); --replace la reemplaza")
                                         .arg(m_table.Table, Joined(named)));
            }
        }
    }

    // Turns the insert into an upsert when replacing. "excluded" is the row that was to be
    // inserted, so each named column outside the key takes the new value, added audit columns
    // included, and unnamed ones keep what is stored. A file with nothing beyond the key gets DO
    // NOTHING. The database needs a unique index on exactly the key columns for this clause.
    QString conflictClause(const QStringList &names) const
    {
        if (!m_replace)
            return {};
        QStringList updates;
        for (const QString &name : names) {
            if (!m_table.Key.contains(name))
                updates.append(QStringLiteral("%1 = excluded.%1").arg(name));
        }
        return QStringLiteral("ON CONFLICT (%1) DO %2")
            .arg(Joined(m_table.Key), updates.isEmpty() ? QStringLiteral("NOTHING")
                                                        : QStringLiteral("UPDATE SET ") + Joined(updates));
    }

    // Parses the text anew rather than keeping every parsed row from the check, so only keys and
    // ranges are held between the passes.
    TImportSummary load(const QString &text)
    {
        QStringList names;
        for (const TUsedColumn &column : m_used)
            names.append(column.Name);
        // Each row below must follow this order: the file's columns first, then the added audit
        // columns.
        names += m_auditAdded;
        TBatchInsert insert(m_db, m_table.Table, names, conflictClause(names));
        TCsvReader reader(text);
        TCsvRecord record;
        // Skips the header, which readHeader has already turned into m_used.
        reader.Next(record);
        TImportFaults checked; // stays empty: the same text passed the check
        while (reader.Next(record)) {
            const std::optional<std::vector<Variant>> values = parse(record, checked);
            Q_ASSERT(values && Whole(*values));
            QVariantList row;
            row.reserve(names.size());
            for (size_t i = 0; i < m_used.size(); ++i)
                row.append(boundValue((*values)[i], m_used[i]));
            for (const QString &name : m_auditAdded)
                row.append(m_audit.Value(name));
            insert.Add(row, record.Line);
        }
        insert.Finish();
        return {insert.Count(), m_replaced};
    }

    QVariant boundValue(const Variant &value, const TUsedColumn &column) const
    {
        if (rtl::VarIsNull(value) && AuditColumns.contains(column.Name))
            return m_audit.Value(column.Name);
        // Dates as dates: the columns a file fills hold no time of day.
        const TFieldType type =
            FieldFamily(column.Type.Type) == TFieldFamily::DateTime ? ftDate : column.Type.Type;
        return DbBindValue(value, type, m_db.Driver(), column.Name);
    }

    TDbConnection &m_db;
    const TImportTable &m_table;
    const bool m_replace;
    const std::function<void(const QString &)> &m_warn;
    const TAuditValues m_audit;
    QHash<QString, TColumnType> m_known;
    int m_fields = 0;
    std::vector<TUsedColumn> m_used;
    bool m_headerComplete = true; // every key and required column is named
    QStringList m_auditAdded;
    std::vector<TReferenceCheck> m_references;
    // From a key's text to the first line that has it; it finds repeats within the file and gives
    // a line to keys the table holds.
    QHash<QString, int> m_keyLines;
    QHash<qint64, TRange> m_ranges; // by company
    qint64 m_replaced = 0;
};

} // namespace

TImportSummary ImportTable(TDbConnection &connection, const TImportTable &table, const QString &path,
                           bool replace, const std::function<void(const QString &)> &warn)
{
    QString note;
    const QString text = ReadCsvText(path, &note);
    if (!note.isEmpty())
        warn(note);
    TTableImport import(connection, table, replace, warn);
    const TImportSummary summary = InTransaction(connection, [&] { return import.Run(text, path); });
    // Reached only if the import did not throw, and placed after the transaction because
    // PostgreSQL refuses VACUUM inside one.
    RefreshStatistics(connection, {table.Table});
    return summary;
}
