#pragma once

#include <QString>
#include <QStringList>

namespace rtl {

// The items of a comma text: commas and blanks separate them, an item in double quotes may hold both
// ("" inside stands for one quote; an unclosed quote runs to the end). Runs of separators make no
// empty items.
QStringList CommaTextItems(const QString &text);

} // namespace rtl
