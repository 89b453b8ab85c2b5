/*
 * Gathers the faults of an input file as finished texts and joins them into one report. Both forms
 * of Add format the text at once and keep the line number beside it, which Report needs for
 * sorting. Faults may therefore be added in any order.
 */
#include "importfaults.h"

#include <algorithm>

namespace {

constexpr int LongestValueShown = 40;

// The value as the fault shows it: on one line and not too long to read.
QString Shown(QString value)
{
    // Each character is replaced by itself, so a CR LF pair becomes two spaces.
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    // The ellipsis counts towards the limit: a value of 41 characters becomes its first 39 and the
    // ellipsis, 40 in all.
    if (value.size() > LongestValueShown)
        value = value.left(LongestValueShown - 1) + QChar(0x2026);
    return value;
}

} // namespace

void TImportFaults::Add(int line, const QString &reason)
{
    m_faults.push_back({line, QStringLiteral("línea %1: %2").arg(line).arg(reason)});
}

void TImportFaults::Add(int line, const QString &column, const QString &value, const QString &reason)
{
    // The three texts go in through a single arg call, so a "%4" inside the file's own value is
    // shown as it is and not taken for a placeholder.
    m_faults.push_back({line, QStringLiteral("línea %1, columna %2, valor \"%3\": %4")
                                  .arg(line)
                                  .arg(column, Shown(value), reason)});
}

QString TImportFaults::Report(const QString &file) const
{
    // Sorts a copy, since Report is const. The sort is stable, so faults of the same line stay in
    // the order they were added.
    std::vector<TFault> faults = m_faults;
    std::stable_sort(faults.begin(), faults.end(),
                     [](const TFault &a, const TFault &b) { return a.Line < b.Line; });
    QString report = QStringLiteral("%1: %2 %3, no se cargó nada:")
                         .arg(file)
                         .arg(faults.size())
                         .arg(faults.size() == 1 ? QStringLiteral("error") : QStringLiteral("errores"));
    for (size_t i = 0; i < faults.size() && i < size_t(MostShown); ++i)
        report += QStringLiteral("\n  ") + faults[i].Text;
    // With 103 faults, 100 are listed and this line says 3 more.
    if (faults.size() > size_t(MostShown))
        report += QStringLiteral("\n  ... y %1 errores más").arg(faults.size() - MostShown);
    return report;
}
