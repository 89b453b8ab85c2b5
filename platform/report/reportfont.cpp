/*
 * Picks an installed font family for a layout's font and builds the QFont from it.
 */
#include "platform/report/reportfont.h"

#include <QFontDatabase>

QString ResolvedFontFamily(const QString &family)
{
    if (QFontDatabase::hasFamily(family))
        return family;
    static const struct
    {
        const char *family, *compatible;
    } metricCompatible[] = {{"Arial", "Liberation Sans"},
                            {"Helvetica", "Liberation Sans"},
                            {"Times New Roman", "Liberation Serif"},
                            {"Courier New", "Liberation Mono"}};
    // Without Arial, "arial" becomes Liberation Sans, but only if that is installed. Otherwise the
    // loop falls through, the name is returned unchanged and Qt chooses a replacement itself.
    for (const auto &pair : metricCompatible)
        if (family.compare(QLatin1String(pair.family), Qt::CaseInsensitive) == 0 &&
            QFontDatabase::hasFamily(QLatin1String(pair.compatible)))
            return QLatin1String(pair.compatible);
    return family;
}

QFont TReportFont::ToQFont() const
{
    QFont font(ResolvedFontFamily(family));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}
