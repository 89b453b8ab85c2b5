#pragma once

#include "platform/report/reportobjects.h"

#include <vector>

enum class TBandKind { PageHeader, Data, PageFooter };

// A horizontal strip of the page. A data band repeats once per record of its dataset; headers and
// footers print on every page. A growing band takes the height its growing memos need.
struct TReportBand
{
    TBandKind kind = TBandKind::Data;
    double heightMm = 5;
    QString dataSetName; // data bands only
    bool grows = true;
    bool allowSplit = false; // a data band taller than the space left continues on the next page

    std::vector<TReportMemo> memos;
    std::vector<TReportPicture> pictures;
    std::vector<TReportLine> lines;

    TReportMemo &AddMemo(const QRectF &rect, const QString &text)
    {
        TReportMemo &memo = memos.emplace_back();
        memo.rect = rect;
        memo.text = text;
        return memo;
    }
};
