#pragma once

#include "platform/report/reportobjects.h"

#include <QTextDocument>
#include <memory>

// Memo texts are laid out once, at a fixed resolution with design metrics, so line breaks and heights
// are the same on the PDF, the printer and the preview; painting scales the layout to the device.
constexpr double LayoutDotsPerMm = 96 / 25.4;

// The memo's expanded text laid out to the memo's width (height unbounded).
std::shared_ptr<QTextDocument> LayOutMemo(const TReportMemo &memo, const QString &expandedText);

// A copy of the document holding only the lines that lie within [top, bottom] (layout units), for
// the part of a memo that prints on one page. Clipping the whole text instead would leave the hidden
// lines' text in the PDF.
std::shared_ptr<QTextDocument> LinesWithin(const QTextDocument &document, double top, double bottom);

// The lowest line bottom at or above y (layout units), or 0 when the first line already reaches
// below y: where a memo may be cut without splitting a line.
double LineBreakAtOrAbove(const QTextDocument &document, double y);
