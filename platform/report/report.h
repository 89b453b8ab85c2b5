#pragma once

#include "platform/report/preparedreport.h"
#include "platform/report/reportband.h"
#include "platform/rtl/variant.h"

#include <QMap>
#include <QMarginsF>
#include <QSizeF>
#include <deque>
#include <functional>

class TDataSet;
class QWidget;

// Answers a variable by name; true when it set the value, false to leave it to the report's own.
using TReportGetValue = std::function<bool(const QString &name, Variant &value)>;

// A banded report: page header, data bands (printed one after the other, each once per record of its
// dataset) and page footer on a page measured in millimetres. Memo texts take "[expr]" fields:
// [Qry."FIELD"] (a field of a named dataset's current record), [NAME] (a variable: OnGetValue first,
// then Variables), and [PAGE#], [TOTALPAGES#], [DATE], [TIME], [LINE#] (record number in the band).
// Datasets are opened when closed and left open; their cursors return where they were.
class TReport
{
public:
    QSizeF paperSizeMm{215.9, 279.4}; // US Letter, portrait
    QMarginsF marginsMm{10, 10, 10, 10};
    QMap<QString, Variant> Variables;
    TReportGetValue OnGetValue;

    void SetDataSet(const QString &name, TDataSet *dataSet) { m_dataSets[name] = dataSet; }
    TDataSet &DataSet(const QString &name) const; // EReportError when not registered

    TReportBand &AddBand(TBandKind kind, double heightMm, const QString &dataSetName = {});
    const std::deque<TReportBand> &Bands() const { return m_bands; }

    // The variable's value as the report prints it; EReportError for an unknown name.
    Variant VariableValue(const QString &name) const;

    TPreparedReport Prepare() const;
    void ExportToPdf(const QString &fileName) const;
    // The data bands' rows, one line per record and one column per memo, as UTF-8 CSV.
    void ExportToCsv(const QString &fileName) const;
    // Modal preview with print and PDF export; the prepared report is not editable.
    void ShowPreview(QWidget *parent = nullptr) const;

private:
    QMap<QString, TDataSet *> m_dataSets;
    std::deque<TReportBand> m_bands;
};
