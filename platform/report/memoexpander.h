#pragma once

#include "platform/rtl/datetime.h"

#include <QString>

class TReport;

// Where a memo is being printed, for the built-in fields.
struct TPrintPosition
{
    int page = 1;
    int totalPages = 0; // 0 until the first pass has counted them
    int line = 0;       // record number in the current data band
    TDateTime now = 0;
};

// Replaces every "[expr]" of a memo text by its value. Unknown datasets, fields and variables raise
// EReportError, so a misspelt layout fails loudly instead of printing blanks. A "[" without a
// closing "]" is text.
QString ExpandMemoText(const QString &text, const TReport &report, const TPrintPosition &position);
