/*
 * Holds a report's datasets, bands and variables and turns them into a prepared report. The export
 * and preview methods each call Prepare anew, so they work on the data as it is at that moment.
 * DataSet and VariableValue are what memo expansion calls back into while the paginator runs.
 */
#include "platform/report/report.h"

#include "platform/data/dataset.h"
#include "platform/report/reporterror.h"
#include "platform/report/reportpaginator.h"
#include "platform/report/reportpreview.h"

namespace {

bool countsPages(const TReport &report)
{
    for (const TReportBand &band : report.Bands())
        for (const TReportMemo &memo : band.memos)
            if (memo.text.contains(QLatin1String("[TOTALPAGES#]")))
                return true;
    return false;
}

} // namespace

TDataSet &TReport::DataSet(const QString &name) const
{
    TDataSet *dataSet = m_dataSets.value(name);
    if (!dataSet)
        throw EReportError(QStringLiteral("Unknown report dataset '%1'").arg(name));
    return *dataSet;
}

TReportBand &TReport::AddBand(TBandKind kind, double heightMm, const QString &dataSetName)
{
    // A deque keeps references to its elements valid when more are added at the end, so callers
    // may hold on to one band while adding others.
    TReportBand &band = m_bands.emplace_back();
    band.kind = kind;
    band.heightMm = heightMm;
    band.dataSetName = dataSetName;
    return band;
}

Variant TReport::VariableValue(const QString &name) const
{
    // The callback sees the report's own value and may leave it as it is.
    Variant value = Variables.value(name);
    if (OnGetValue && OnGetValue(name, value))
        return value;
    if (!Variables.contains(name))
        throw EReportError(QStringLiteral("Unknown report variable '%1'").arg(name));
    // The callback worked on a copy, so if it changed the value but returned false, the change is
    // dropped here.
    return Variables.value(name);
}

TPreparedReport TReport::Prepare() const
{
    for (TDataSet *dataSet : m_dataSets)
        if (!dataSet->Active())
            dataSet->Open();
    // Both runs get the same time, so a date or time field cannot change its text between counting
    // and printing.
    const TDateTime now = rtl::Now();
    TPreparedReport prepared = TReportPaginator(*this, 0, now).Run();
    // The page total is known only after a full run. The first run prints it as 0, and the second
    // gets the count and replaces the whole result.
    if (countsPages(*this))
        prepared = TReportPaginator(*this, prepared.PageCount(), now).Run();
    return prepared;
}

void TReport::ExportToPdf(const QString &fileName) const
{
    Prepare().WritePdf(fileName);
}

void TReport::ExportToCsv(const QString &fileName) const
{
    Prepare().WriteCsv(fileName);
}

void TReport::ShowPreview(QWidget *parent) const
{
    TReportPreview preview(Prepare(), parent);
    preview.Exec();
}
