#pragma once

#include "platform/report/linecondition.h"
#include "platform/report/reportfont.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <optional>

// What a band holds. Positions and sizes are millimetres from the band's top-left corner.

struct THighlight
{
    TLineCondition condition;
    QColor background;
};

struct TFrame
{
    bool visible = false;
    double widthMm = 0.2;
    QColor color = Qt::black;
};

enum class TStretch { Fixed, Grow }; // Grow: the memo and its band get taller for longer text

struct TReportMemo
{
    QRectF rect;
    QString text; // with "[expr]" fields
    TReportFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    bool htmlTags = false; // <b>, <i>, <u>, <font color>, <br> format the text
    TStretch stretch = TStretch::Fixed;
    TFrame frame;
    QColor background; // invalid: transparent
    std::optional<THighlight> highlight;
};

// A picture from a blob field's bytes ("Qry", "FIELD") or a fixed image; drawn centred, scaled down
// to fit with its proportions kept.
struct TReportPicture
{
    QRectF rect;
    QString dataSetName;
    QString fieldName;
    QImage image;
};

struct TReportLine
{
    QPointF from;
    QPointF to;
    double widthMm = 0.2;
    QColor color = Qt::black;
};
