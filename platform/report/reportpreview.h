#pragma once

#include "platform/report/preparedreport.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <functional>

// The print preview of a prepared report at 100 %, with printing and export buttons for PDF and for
// the data-band rows as CSV. The pages are shown as prepared; nothing in them can be edited.
class TReportPreview
{
public:
    // Asks where to export: a caption and a file filter in, a file name out (empty: cancelled).
    using TFileChooser = std::function<QString(const QString &caption, const QString &filter)>;

    explicit TReportPreview(TPreparedReport prepared, QWidget *parent = nullptr);
    QPrintPreviewDialog &Dialog() { return m_dialog; }
    int Exec() { return m_dialog.exec(); }
    // Replaces the save dialog (tests and headless use).
    void SetFileChooser(TFileChooser chooser) { m_chooser = std::move(chooser); }

private:
    void exportTo(const QString &caption, const QString &filter,
                  void (TPreparedReport::*write)(const QString &) const);

    TPreparedReport m_prepared;
    QPrinter m_printer;
    QPrintPreviewDialog m_dialog;
    TFileChooser m_chooser;
};
