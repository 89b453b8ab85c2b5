#pragma once

#include "platform/report/reportobjects.h"

#include <QStringList>
#include <QTextDocument>
#include <memory>
#include <variant>
#include <vector>

class QPainter;
class QPrinter;

// A laid-out memo on a page; a memo split across pages has a document with its own lines on each.
struct TPreparedText
{
    QRectF rectMm;
    std::shared_ptr<QTextDocument> document;
    double contentHeight = 0; // layout units
    Qt::Alignment verticalAlignment = Qt::AlignTop;
    QColor background;
    TFrame frame;
};

struct TPreparedPicture
{
    QRectF rectMm;
    QImage image;
};

using TPreparedItem = std::variant<TPreparedText, TPreparedPicture, TReportLine>;

struct TPreparedPage
{
    std::vector<TPreparedItem> items; // positions from the paper's top-left corner
};

// The finished pages, ready to paint on any device, and the data-band rows for export.
class TPreparedReport
{
public:
    QSizeF paperSizeMm;
    std::vector<TPreparedPage> pages;
    std::vector<QStringList> rows; // one per data-band record: its memos' plain texts

    int PageCount() const { return int(pages.size()); }
    // Paints a page on a painter whose unit is one device dot, the paper's corner at (0, 0).
    void PaintPage(int index, QPainter &painter, double dotsPerMm) const;
    void WritePdf(const QString &fileName) const; // EReportError when the file cannot be written
    void Print(QPrinter &printer) const;
    void WriteCsv(const QString &fileName) const;
};
