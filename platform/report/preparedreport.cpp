/*
 * Paints prepared pages on a device and writes the export files. WritePdf and Print make the
 * device cover the whole sheet, work out its dots per millimetre and send the pages through
 * PaintPage, which picks a paint function by the item's type. WriteCsv ignores the pages and uses
 * only the collected rows.
 */
#include "platform/report/preparedreport.h"

#include "platform/report/csvtext.h"
#include "platform/report/memodocument.h"
#include "platform/report/reporterror.h"

#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

namespace {

QRectF toDots(const QRectF &mm, double dotsPerMm)
{
    return {mm.x() * dotsPerMm, mm.y() * dotsPerMm, mm.width() * dotsPerMm, mm.height() * dotsPerMm};
}

void paintText(QPainter &painter, const TPreparedText &text, double dotsPerMm)
{
    painter.save();
    painter.translate(text.rectMm.topLeft() * dotsPerMm);
    // From here one painter unit is one layout unit, so the text keeps the line breaks it was
    // measured with. At 1200 dots per inch the factor is 1200 / 96 = 12.5.
    painter.scale(dotsPerMm / LayoutDotsPerMm, dotsPerMm / LayoutDotsPerMm);
    const QRectF box(QPointF(0, 0), text.rectMm.size() * LayoutDotsPerMm);
    if (text.background.isValid())
        painter.fillRect(box, text.background);
    painter.setClipRect(box);
    double offset = 0;
    if (text.verticalAlignment & Qt::AlignVCenter)
        offset = (box.height() - text.contentHeight) / 2;
    else if (text.verticalAlignment & Qt::AlignBottom)
        offset = box.height() - text.contentHeight;
    // Text taller than its box gives a negative offset: centring 60 units in 40 gives -10. Zero
    // keeps the first lines visible and lets the clip take the end.
    painter.translate(0, std::max(0.0, offset));
    text.document->drawContents(&painter);
    painter.restore();
    // restore() has dropped the scale and the clip, so the frame is drawn in device dots and the
    // outer half of its stroke is not clipped away.
    if (text.frame.visible) {
        painter.setPen(QPen(text.frame.color, text.frame.widthMm * dotsPerMm));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(toDots(text.rectMm, dotsPerMm));
    }
}

void paintPicture(QPainter &painter, const TPreparedPicture &picture, double dotsPerMm)
{
    if (picture.image.isNull())
        return;
    const QRectF box = toDots(picture.rectMm, dotsPerMm);
    QSizeF size = picture.image.size();
    // Fits the image to the box in both directions, so a small one is enlarged. An image of 400 x
    // 200 in a box of 100 x 100 becomes 100 x 50 and starts 25 below the top.
    size.scale(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.center() - QPointF(size.width() / 2, size.height() / 2), size);
    painter.drawImage(target, picture.image);
}

void paintLine(QPainter &painter, const TReportLine &line, double dotsPerMm)
{
    painter.setPen(QPen(line.color, line.widthMm * dotsPerMm));
    painter.drawLine(line.from * dotsPerMm, line.to * dotsPerMm);
}

} // namespace

void TPreparedReport::PaintPage(int index, QPainter &painter, double dotsPerMm) const
{
    // Items are painted in the order they were added, so a later one covers an earlier one.
    for (const TPreparedItem &item : pages.at(index).items) {
        if (const auto *text = std::get_if<TPreparedText>(&item))
            paintText(painter, *text, dotsPerMm);
        else if (const auto *picture = std::get_if<TPreparedPicture>(&item))
            paintPicture(painter, *picture, dotsPerMm);
        else
            paintLine(painter, std::get<TReportLine>(item), dotsPerMm);
    }
}

void TPreparedReport::WritePdf(const QString &fileName) const
{
    QPdfWriter writer(fileName);
    writer.setPageSize(QPageSize(paperSizeMm, QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&writer))
        throw EReportError(QStringLiteral("Cannot write %1").arg(fileName));
    const double dotsPerMm = writer.resolution() / 25.4;
    for (int i = 0; i < PageCount(); ++i) {
        // begin() has already opened the first page, so newPage() is needed only between pages.
        if (i > 0)
            writer.newPage();
        PaintPage(i, painter, dotsPerMm);
    }
}

void TPreparedReport::Print(QPrinter &printer) const
{
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer))
        throw EReportError(QStringLiteral("Cannot print on %1").arg(printer.printerName()));
    const double dotsPerMm = printer.resolution() / 25.4;
    for (int i = 0; i < PageCount(); ++i) {
        if (i > 0)
            printer.newPage();
        PaintPage(i, painter, dotsPerMm);
    }
}

void TPreparedReport::WriteCsv(const QString &fileName) const
{
    QFile file(fileName);
    // write() may only fill the file's buffer, so a full disk can show up as late as flush(); its
    // result is therefore checked too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(CsvText(rows)) < 0 ||
        !file.flush())
        throw EReportError(QStringLiteral("Cannot write %1").arg(fileName));
}
