#pragma once

#include "platform/report/preparedreport.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

// The print preview of a prepared report at 100 %, with printing and a PDF export button. The pages
// are shown as prepared; nothing in them can be edited.
class TReportPreview
{
public:
    explicit TReportPreview(TPreparedReport prepared, QWidget *parent = nullptr);
    QPrintPreviewDialog &Dialog() { return m_dialog; }
    int Exec() { return m_dialog.exec(); }

private:
    void exportPdf();

    TPreparedReport m_prepared;
    QPrinter m_printer;
    QPrintPreviewDialog m_dialog;
};
