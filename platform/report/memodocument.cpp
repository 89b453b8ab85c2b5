/*
 * Lays a memo's text out as a QTextDocument and cuts it between lines. LayOutMemo builds the
 * document at the memo's width, LineBreakAtOrAbove finds where it may be cut, and LinesWithin
 * makes the copy that holds one slice. The metrics come from one shared image device, so a slice
 * is measured in the same units as the document it was taken from.
 */
#include "platform/report/memodocument.h"

#include "platform/report/tagtext.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace {

// Cut positions have been converted to millimetres and back, so a line may miss the slice's edge
// by a fraction and must still count as inside.
constexpr double roundingSlack = 0.5; // layout units

QPaintDevice *layoutDevice()
{
    // Static because the documents keep a pointer to the device and outlive this call. The
    // resolution is a whole number: 96 / 25.4 * 1000 rounds to 3780 dots per metre.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        image.setDotsPerMeterX(qRound(LayoutDotsPerMm * 1000));
        image.setDotsPerMeterY(qRound(LayoutDotsPerMm * 1000));
        return image;
    }();
    return &device;
}

const char *alignName(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignHCenter)
        return "center";
    if (alignment & Qt::AlignRight)
        return "right";
    if (alignment & Qt::AlignJustify)
        return "justify";
    return "left";
}

void useLayoutMetrics(QTextDocument &document)
{
    document.documentLayout()->setPaintDevice(layoutDevice());
    document.setUseDesignMetrics(true);
    document.setDocumentMargin(2);
}

} // namespace

std::shared_ptr<QTextDocument> LayOutMemo(const TReportMemo &memo, const QString &expandedText)
{
    auto document = std::make_shared<QTextDocument>();
    useLayoutMetrics(*document);
    document->setDefaultFont(memo.font.ToQFont());
    document->setDefaultStyleSheet(QStringLiteral("body { color: %1; }").arg(memo.font.color.name()));
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(memo.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    document->setDefaultTextOption(option);
    const QString rich = memo.htmlTags ? TagTextToRichText(expandedText) : PlainTextToRichText(expandedText);
    // pre-wrap keeps runs of spaces that HTML would collapse. Both places are filled by one arg()
    // call, so a "%1" inside the memo's own text is left alone.
    document->setHtml(
        QStringLiteral("<body><div align=\"%1\" style=\"white-space: pre-wrap\">%2</div></body>")
            .arg(QLatin1String(alignName(memo.alignment)), rich));
    document->setTextWidth(memo.rect.width() * LayoutDotsPerMm);
    return document;
}

double LineBreakAtOrAbove(const QTextDocument &document, double y)
{
    // Lines are visited from top to bottom, so the first one ending below y settles the answer.
    // With line bottoms at 20, 36 and 52, y = 40 returns 36 and y = 10 returns 0.
    double lastFitting = 0;
    const QAbstractTextDocumentLayout &layout = *document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const double blockTop = layout.blockBoundingRect(block).top();
        const QTextLayout &lines = *block.layout();
        for (int i = 0; i < lines.lineCount(); ++i) {
            const double bottom = blockTop + lines.lineAt(i).rect().bottom();
            if (bottom > y)
                return lastFitting;
            lastFitting = bottom;
        }
    }
    return lastFitting;
}

std::shared_ptr<QTextDocument> LinesWithin(const QTextDocument &document, double top, double bottom)
{
    // Character positions of the first and the last whole line in the slice. When no line fits,
    // start stays -1 and end 0, and the two removals below leave the copy empty.
    int start = -1;
    int end = 0;
    const QAbstractTextDocumentLayout &layout = *document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const double blockTop = layout.blockBoundingRect(block).top();
        const QTextLayout &lines = *block.layout();
        for (int i = 0; i < lines.lineCount(); ++i) {
            const QTextLine line = lines.lineAt(i);
            if (blockTop + line.rect().top() < top - roundingSlack ||
                blockTop + line.rect().bottom() > bottom + roundingSlack)
                continue;
            if (start < 0)
                start = block.position() + line.textStart();
            end = block.position() + line.textStart() + line.textLength();
        }
    }
    std::shared_ptr<QTextDocument> piece(document.clone());
    useLayoutMetrics(*piece);
    piece->setTextWidth(document.textWidth());
    QTextCursor cursor(piece.get());
    // The tail is removed before the head, because removing the head first would shift the
    // positions found above.
    cursor.setPosition(std::max(start, end));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    cursor.setPosition(0);
    cursor.setPosition(std::max(start, 0), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    return piece;
}
