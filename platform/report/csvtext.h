#pragma once

#include <QByteArray>
#include <QStringList>
#include <vector>

// RFC 4180: fields holding a comma, a quote or a line break are quoted, quotes doubled, records end
// with CRLF; UTF-8 without a byte-order mark.
QByteArray CsvText(const std::vector<QStringList> &rows);
