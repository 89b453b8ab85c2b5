#pragma once

#include "platform/report/memoexpander.h"
#include "platform/report/preparedreport.h"

class TReport;
struct TReportBand;

// One pass over the layout: fills pages top to bottom, the page header first and the page footer
// at the bottom of every page, the data bands in between; a band that does not fit starts a new
// page, and one taller than a page (allowSplit) continues over several, cut between text lines.
class TReportPaginator
{
public:
    TReportPaginator(const TReport &report, int totalPages, TDateTime now);
    TPreparedReport Run();

private:
    struct BandInstance
    {
        std::vector<TPreparedText> texts; // positions relative to the band
        std::vector<TPreparedPicture> pictures;
        std::vector<TReportLine> lines;
        double heightMm = 0;
    };

    BandInstance instantiate(const TReportBand &band) const;
    void startPage();
    void printRecords(const TReportBand &band);
    void place(const TReportBand &band);
    void emitSlice(const BandInstance &instance, double from, double to);
    // The lowest cut at or above `cut` that splits no text line; `from` when some text has no whole
    // line between the two.
    double cutBetweenLines(const BandInstance &instance, double from, double cut) const;
    bool atPageTop() const { return m_y <= m_bodyTop; }

    const TReport &m_report;
    TPrintPosition m_position;
    TPreparedReport m_result;
    double m_y = 0; // next free position on the current page, millimetres from the paper's top
    double m_bodyTop = 0;
    double m_bodyBottom = 0;
};
