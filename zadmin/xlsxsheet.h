#pragma once

#include "platform/rtl/variant.h"

#include <QList>
#include <QString>
#include <QTemporaryFile>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// How a column's cells are shown.
enum class TSheetFormat { Code, Quantity, Date, Text };

struct TSheetColumn
{
    QString Name;
    TSheetFormat Format;
};

// A spreadsheet file (xlsx) of one sheet, written through libxlsxwriter: a bold header row that
// stays in view (frozen panes) with a filter, codes as whole numbers, quantities with two decimals,
// dates as dates. Rows are written as they come, in little memory. The file appears when Commit
// succeeds, whole; until then, or when anything fails (Exception), it is not there.
class TXlsxSheet
{
public:
    TXlsxSheet(const QString &path, const QList<TSheetColumn> &columns);
    ~TXlsxSheet();
    TXlsxSheet(const TXlsxSheet &) = delete;
    TXlsxSheet &operator=(const TXlsxSheet &) = delete;

    // One value per column; a null leaves its cell empty.
    void AddRow(const std::vector<Variant> &values);
    void Commit();

private:
    void write(int column, const Variant &value);
    void check(int error) const;

    QString m_path;
    QTemporaryFile m_scratch; // the file being written, beside the final one
    QList<TSheetColumn> m_columns;
    lxw_workbook *m_workbook = nullptr;
    lxw_worksheet *m_sheet = nullptr;
    std::vector<lxw_format *> m_formats; // by column
    unsigned m_row = 0;
};
