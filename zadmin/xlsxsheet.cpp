#include "xlsxsheet.h"

#include "platform/rtl/exception.h"

#include <QDate>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <xlsxwriter.h>

namespace {

const char *NumberFormat(TSheetFormat format)
{
    switch (format) {
    case TSheetFormat::Code:
        return "0";
    case TSheetFormat::Quantity:
        return "#,##0.00";
    case TSheetFormat::Date:
        return "dd/mm/yyyy";
    case TSheetFormat::Text:
        break;
    }
    return nullptr;
}

double ColumnWidth(const TSheetColumn &column)
{
    switch (column.Format) {
    case TSheetFormat::Date:
    case TSheetFormat::Quantity:
        return 12;
    case TSheetFormat::Text:
        return 24;
    case TSheetFormat::Code:
        break;
    }
    return std::max<double>(10, column.Name.size() + 2);
}

} // namespace

TXlsxSheet::TXlsxSheet(const QString &path, const QList<TSheetColumn> &columns)
    : m_path(path), m_scratch(path + QStringLiteral(".XXXXXX")), m_columns(columns)
{
    if (!m_scratch.open())
        throw Exception(QStringLiteral("no se puede escribir %1: %2").arg(path, m_scratch.errorString()));
    m_scratch.close();
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char *>(folder.constData());
    m_workbook = workbook_new_opt(QFile::encodeName(m_scratch.fileName()).constData(), &options);
    if (!m_workbook)
        throw Exception(QStringLiteral("no se puede crear la hoja de cálculo %1").arg(path));
    m_sheet = workbook_add_worksheet(m_workbook, nullptr);
    lxw_format *header = workbook_add_format(m_workbook);
    format_set_bold(header);
    format_set_bottom(header, LXW_BORDER_THIN);
    for (int i = 0; i < columns.size(); ++i) {
        lxw_format *format = nullptr;
        if (const char *number = NumberFormat(columns[i].Format)) {
            format = workbook_add_format(m_workbook);
            format_set_num_format(format, number);
        }
        m_formats.push_back(format);
        check(worksheet_set_column(m_sheet, lxw_col_t(i), lxw_col_t(i), ColumnWidth(columns[i]), nullptr));
        check(worksheet_write_string(m_sheet, 0, lxw_col_t(i), columns[i].Name.toUtf8().constData(), header));
    }
    worksheet_freeze_panes(m_sheet, 1, 0);
}

TXlsxSheet::~TXlsxSheet()
{
    if (m_workbook)
        workbook_close(m_workbook); // a file left unfinished; the scratch file removes it
}

void TXlsxSheet::check(int error) const
{
    if (error == LXW_NO_ERROR)
        return;
    if (error == LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE)
        throw Exception(QStringLiteral("%1: más filas de las %2 que caben en una hoja de cálculo")
                            .arg(m_path)
                            .arg(LXW_ROW_MAX - 1));
    throw Exception(QStringLiteral("no se puede escribir la hoja de cálculo %1: %2")
                        .arg(m_path, QString::fromUtf8(lxw_strerror(lxw_error(error)))));
}

void TXlsxSheet::write(int column, const Variant &value)
{
    if (rtl::VarIsNull(value) || rtl::VarIsEmpty(value))
        return;
    const auto col = lxw_col_t(column);
    lxw_format *format = m_formats[size_t(column)];
    switch (m_columns[column].Format) {
    case TSheetFormat::Code:
    case TSheetFormat::Quantity:
        check(worksheet_write_number(m_sheet, m_row, col, value.AsDouble(), format));
        return;
    case TSheetFormat::Date: {
        const QDate date = rtl::DateTimeToQDate(value.AsDateTime());
        lxw_datetime day = {date.year(), date.month(), date.day(), 0, 0, 0};
        check(worksheet_write_datetime(m_sheet, m_row, col, &day, format));
        return;
    }
    case TSheetFormat::Text:
        break;
    }
    check(worksheet_write_string(m_sheet, m_row, col, value.AsString().toUtf8().constData(), format));
}

void TXlsxSheet::AddRow(const std::vector<Variant> &values)
{
    ++m_row;
    for (int i = 0; i < m_columns.size(); ++i)
        write(i, values[size_t(i)]);
}

void TXlsxSheet::Commit()
{
    check(worksheet_autofilter(m_sheet, 0, 0, m_row, lxw_col_t(m_columns.size() - 1)));
    const lxw_error closed = workbook_close(m_workbook);
    m_workbook = nullptr;
    check(closed);
    if (std::rename(QFile::encodeName(m_scratch.fileName()).constData(),
                    QFile::encodeName(m_path).constData()) != 0)
        throw Exception(QStringLiteral("no se puede escribir %1: %2")
                            .arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
    m_scratch.setAutoRemove(false);
}
