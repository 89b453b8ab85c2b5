/*
 * Flows the data bands' records down the pages. Run opens the first page and prints the data bands
 * in turn; place lays a band out for the current record, opens a page when room is short and
 * passes slices to emitSlice. m_y is where the next slice starts, in millimetres from the top of
 * the paper, and startPage sets it together with the body's limits, so a page must be started
 * before a record is placed. Run moves the result out, so a paginator serves for one run.
 */
#include "platform/report/reportpaginator.h"

#include "platform/data/dataset.h"
#include "platform/report/memodocument.h"
#include "platform/report/report.h"
#include "platform/report/reporterror.h"

namespace {

// Absorbs the rounding error of adding and subtracting heights, so a band that exactly fills the
// room still counts as fitting.
constexpr double epsilonMm = 1e-6;

QImage pictureImage(const TReportPicture &picture, const TReport &report)
{
    if (picture.fieldName.isEmpty())
        return picture.image;
    // Blob fields hold one character per byte.
    const QByteArray bytes =
        report.DataSet(picture.dataSetName).FieldByName(picture.fieldName).AsString().toLatin1();
    // Bytes that cannot be decoded give a null image, which paintPicture skips.
    return QImage::fromData(bytes);
}

QString plainText(const QTextDocument &document)
{
    QString text = document.toPlainText();
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

const TReportBand *bandOf(const TReport &report, TBandKind kind)
{
    for (const TReportBand &band : report.Bands())
        if (band.kind == kind)
            return &band;
    return nullptr;
}

} // namespace

TReportPaginator::TReportPaginator(const TReport &report, int totalPages, TDateTime now) : m_report(report)
{
    m_position.totalPages = totalPages;
    m_position.now = now;
    m_result.paperSizeMm = report.paperSizeMm;
}

TPreparedReport TReportPaginator::Run()
{
    startPage();
    for (const TReportBand &band : m_report.Bands())
        if (band.kind == TBandKind::Data)
            printRecords(band);
    return std::move(m_result);
}

TReportPaginator::BandInstance TReportPaginator::instantiate(const TReportBand &band) const
{
    BandInstance instance;
    instance.heightMm = band.heightMm;
    for (const TReportMemo &memo : band.memos) {
        TPreparedText text;
        // The text is expanded with m_position as it is now, so page and line must be set before a
        // band is instantiated.
        text.document = LayOutMemo(memo, ExpandMemoText(memo.text, m_report, m_position));
        text.contentHeight = text.document->size().height();
        text.rectMm = memo.rect;
        if (memo.stretch == TStretch::Grow)
            text.rectMm.setHeight(std::max(memo.rect.height(), text.contentHeight / LayoutDotsPerMm));
        text.verticalAlignment = memo.alignment & Qt::AlignVertical_Mask;
        const bool highlighted = memo.highlight && memo.highlight->condition.Matches(m_position.line);
        text.background = highlighted ? memo.highlight->background : memo.background;
        text.frame = memo.frame;
        // The band reaches down to its lowest memo: with a height of 5, a memo at 1 that has grown
        // to 9 makes it 10. Pictures and lines add no height.
        if (band.grows)
            instance.heightMm = std::max(instance.heightMm, text.rectMm.bottom());
        instance.texts.push_back(std::move(text));
    }
    for (const TReportPicture &picture : band.pictures)
        instance.pictures.push_back(TPreparedPicture{picture.rect, pictureImage(picture, m_report)});
    instance.lines = band.lines;
    return instance;
}

void TReportPaginator::startPage()
{
    // The page is added first, because its number is the new page count and emitSlice writes to
    // the last page.
    m_result.pages.emplace_back();
    m_position.page = m_result.PageCount();
    m_y = m_report.marginsMm.top();
    if (const TReportBand *header = bandOf(m_report, TBandKind::PageHeader)) {
        const BandInstance instance = instantiate(*header);
        emitSlice(instance, 0, instance.heightMm);
        m_y += instance.heightMm;
    }
    m_bodyTop = m_y;
    m_bodyBottom = m_report.paperSizeMm.height() - m_report.marginsMm.bottom();
    // The footer is laid out before any data, so that its height can be taken off the body: on
    // 279.4 mm paper with a margin of 10, a footer of 8 ends the body at 261.4. emitSlice prints
    // at m_y, so m_y is moved there for the call and then set back.
    if (const TReportBand *footer = bandOf(m_report, TBandKind::PageFooter)) {
        const BandInstance instance = instantiate(*footer);
        m_bodyBottom -= instance.heightMm;
        const double bodyEnd = m_y;
        m_y = m_bodyBottom;
        emitSlice(instance, 0, instance.heightMm);
        m_y = bodyEnd;
    }
    // Tested on each page, since a growing header or footer can take a different height each time.
    if (m_bodyBottom - m_bodyTop < 1)
        throw EReportError(QStringLiteral("The page header and footer leave no room for data"));
}

void TReportPaginator::printRecords(const TReportBand &band)
{
    TDataSet &dataSet = m_report.DataSet(band.dataSetName);
    // A layout error or a raising callback must not leave the caller's grid frozen on another row.
    struct CursorKeeper
    {
        // The bookmark is initialised from dataSet, so dataSet must stay the first member. It is
        // taken before First() moves the cursor.
        TDataSet &dataSet;
        TBookmark where = dataSet.GetBookmark();
        ~CursorKeeper()
        {
            // The cursor goes back before the controls are enabled, so they wake on the caller's
            // row and not on the last one printed.
            if (dataSet.BookmarkValid(where))
                dataSet.GotoBookmark(where);
            dataSet.EnableControls();
        }
    } keeper{dataSet};
    dataSet.DisableControls();
    const int count = dataSet.RecordCount();
    dataSet.First();
    for (m_position.line = 1; !dataSet.Eof() && m_position.line <= count; ++m_position.line) {
        place(band);
        dataSet.Next();
    }
    m_position.line = 0;
}

void TReportPaginator::place(const TReportBand &band)
{
    BandInstance instance = instantiate(band);
    const double bodyHeight = m_bodyBottom - m_bodyTop;
    // Moves on only where that helps. With a body of 250 and 40 left, a band of 60 goes to a new
    // page, while a band of 300 that may split starts in the 40, since it has to be cut anyway. At
    // the top of a page a new one would give no more room.
    if (instance.heightMm > m_bodyBottom - m_y + epsilonMm && !atPageTop() &&
        (instance.heightMm <= bodyHeight || !band.allowSplit)) {
        startPage();
        instance = instantiate(band); // [PAGE#] has moved on
    }
    // Taken from the uncut texts and once per record, so a band split over several pages still
    // gives one row.
    QStringList row;
    for (const TPreparedText &text : instance.texts)
        row.append(plainText(*text.document));
    m_result.rows.push_back(std::move(row));

    if (!band.allowSplit) {
        // A band taller than the body is cut off at the body's bottom. m_y still moves by the full
        // height, so the next record finds no room and opens a page.
        emitSlice(instance, 0, std::min(instance.heightMm, m_bodyBottom - m_y));
        m_y += instance.heightMm;
        return;
    }
    // A fresh page takes at least one line (or the whole room), so this ends after at most one page per
    // line of the band plus one.
    for (double from = 0; from < instance.heightMm - epsilonMm;) {
        const double room = m_bodyBottom - m_y;
        if (instance.heightMm - from <= room + epsilonMm) {
            emitSlice(instance, from, instance.heightMm);
            m_y += instance.heightMm - from;
            return;
        }
        double cut = cutBetweenLines(instance, from, from + room);
        if (cut <= from + epsilonMm) {
            if (!atPageTop()) { // not even one line fits below the rows already on this page
                startPage();
                continue;
            }
            cut = from + room; // a single line taller than the page: cut through it
        }
        emitSlice(instance, from, cut);
        startPage();
        from = cut;
    }
}

double TReportPaginator::cutBetweenLines(const BandInstance &instance, double from, double cut) const
{
    // Starts with the lowest cut allowed and raises it for each text it would run through. Texts
    // wholly above or below the cut have no say.
    double best = cut;
    for (const TPreparedText &text : instance.texts) {
        const double top = text.rectMm.top();
        if (top >= cut || text.rectMm.bottom() <= cut)
            continue;
        // Line bottoms are measured from the text's own top, in layout units. For a text at 2 with
        // line bottoms 5, 10, 15 and 20 mm down, a cut at 20 asks for 18, gets 15 and becomes 17.
        // If not even the first line fits, the result is the text's top, so the text moves on
        // whole.
        const double lineBreak =
            top + LineBreakAtOrAbove(*text.document, (cut - top) * LayoutDotsPerMm) / LayoutDotsPerMm;
        // A break that is not below from would make no progress; returning from tells place that
        // no line fits.
        best = std::min(best, lineBreak > from + epsilonMm ? lineBreak : from);
    }
    return best;
}

void TReportPaginator::emitSlice(const BandInstance &instance, double from, double to)
{
    // Maps band positions to the paper so that from lands on m_y. With m_y = 30 and from = 40 the
    // vertical shift is -10, and a text at 45 prints at 35.
    const QPointF origin(m_report.marginsMm.left(), m_y - from);
    std::vector<TPreparedItem> &items = m_result.pages.back().items;
    for (const TPreparedText &text : instance.texts) {
        const double top = std::max(text.rectMm.top(), from);
        const double bottom = std::min(text.rectMm.bottom(), to);
        if (bottom <= top)
            continue;
        // An uncut text goes on sharing its document with the instance. A cut one gets a new
        // document from LinesWithin, so the full text stays whole for the slices to come.
        TPreparedText piece = text;
        piece.rectMm.translate(origin);
        if (top > text.rectMm.top() || bottom < text.rectMm.bottom()) {
            piece.rectMm.setTop(origin.y() + top);
            piece.rectMm.setBottom(origin.y() + bottom);
            const double sliceTop = (top - text.rectMm.top()) * LayoutDotsPerMm;
            piece.document =
                LinesWithin(*text.document, sliceTop, sliceTop + (bottom - top) * LayoutDotsPerMm);
            // Measured again because paintText aligns by this height, which must be that of the
            // lines left in the piece.
            piece.contentHeight = piece.document->size().height();
        }
        items.emplace_back(std::in_place_type<TPreparedText>, std::move(piece));
    }
    // Pictures and lines are not cut: they print in the slice where they start.
    const auto startsHere = [from, to](double top) { return top >= from && top < to; };
    // The test includes from but not to, so a picture starting exactly at a cut prints once, in
    // the lower slice.
    for (const TPreparedPicture &picture : instance.pictures)
        if (startsHere(picture.rectMm.top()))
            items.emplace_back(std::in_place_type<TPreparedPicture>, picture.rectMm.translated(origin),
                               picture.image);
    // A sloping line belongs to the slice that holds its higher end, whichever way it was drawn.
    for (const TReportLine &line : instance.lines)
        if (startsHere(std::min(line.from.y(), line.to.y())))
            items.emplace_back(std::in_place_type<TReportLine>, line.from + origin, line.to + origin,
                               line.widthMm, line.color);
}
