#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// A memo's font as a layout writes it. Families missing on the machine fall back to a metric-compatible
// one, so a layout designed for Arial keeps its line breaks.
struct TReportFont
{
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;

    QFont ToQFont() const;
};

QString ResolvedFontFamily(const QString &family);
