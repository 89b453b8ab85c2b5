/*
 * Turns report text into Qt rich text by copying known tags in normalised form and escaping
 * everything between them. TagTextToRichText scans from one "<" to the next and lets richTag judge
 * each match; PlainTextToRichText handles the stretches in between.
 */
#include "platform/report/tagtext.h"

#include <QColor>
#include <QRegularExpression>

namespace {

QString withLineBreaks(QString escaped)
{
    // The pair goes first, or "a\r\nb" would yield two breaks instead of one.
    escaped.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    escaped.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    return escaped;
}

// The tag at the start of the view in Qt's rich-text form, or an empty text when it is none of ours.
QString richTag(const QRegularExpressionMatch &match)
{
    const QString closing = match.captured(1);
    const QString name = match.captured(2).toLower();
    if (name == QLatin1String("br"))
        return closing.isEmpty() ? QStringLiteral("<br>") : QString();
    // For b, i and u only the slash and name survive, so "<B x=1>" becomes "<b>".
    if (name != QLatin1String("font"))
        return QStringLiteral("<%1%2>").arg(closing, name);
    if (!closing.isEmpty())
        return QStringLiteral("</font>");
    static const QRegularExpression colorAttribute(QStringLiteral(R"(color\s*=\s*["']?([#\w]+)["']?)"),
                                                   QRegularExpression::CaseInsensitiveOption);
    const QString color = colorAttribute.match(match.captured(3)).captured(1);
    // A missing or invalid colour still opens a font element, so a later "</font>" has its
    // partner.
    if (!QColor::isValidColorName(color))
        return QStringLiteral("<font>");
    return QStringLiteral("<font color=\"%1\">").arg(QColor::fromString(color).name());
}

} // namespace

QString PlainTextToRichText(const QString &text)
{
    return withLineBreaks(text.toHtmlEscaped());
}

QString TagTextToRichText(const QString &text)
{
    static const QRegularExpression tag(QStringLiteral(R"(<(/?)(b|i|u|br|font)(\s[^<>]*)?/?>)"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString rich;
    qsizetype done = 0;
    for (qsizetype at = text.indexOf(QLatin1Char('<')); at >= 0;
         at = text.indexOf(QLatin1Char('<'), at + 1)) {
        const QRegularExpressionMatch match = tag.match(text, at, QRegularExpression::NormalMatch,
                                                        QRegularExpression::AnchorAtOffsetMatchOption);
        if (!match.hasMatch())
            continue;
        // An empty answer, as for "</br>", leaves the tag in the pending text, which is escaped
        // later.
        const QString replacement = richTag(match);
        if (replacement.isEmpty())
            continue;
        rich += PlainTextToRichText(text.mid(done, at - done)) + replacement;
        done = match.capturedEnd();
        // The loop searches from at + 1, which is then exactly done.
        at = done - 1;
    }
    return rich + PlainTextToRichText(text.mid(done));
}
