/*
 * Connects a prepared report to Qt's preview dialog. When the dialog emits paintRequested, the
 * held pages are painted on the printer it passes. Both export actions go through exportTo, which
 * gets a file name from the replaceable chooser and calls the writer it was given as a member
 * pointer.
 */
#include "platform/report/reportpreview.h"

#include "platform/report/reporterror.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPageSize>
#include <QPrintPreviewWidget>
#include <QToolBar>

TReportPreview::TReportPreview(TPreparedReport prepared, QWidget *parent)
    : m_prepared(std::move(prepared)), m_printer(QPrinter::HighResolution), m_dialog(&m_printer, parent)
{
    m_printer.setPageSize(QPageSize(m_prepared.paperSizeMm, QPageSize::Millimeter));
    m_printer.setPageOrientation(QPageLayout::Portrait);
    QObject::connect(&m_dialog, &QPrintPreviewDialog::paintRequested,
                     [this](QPrinter *printer) { m_prepared.Print(*printer); });
    m_chooser = [this](const QString &caption, const QString &filter) {
        return QFileDialog::getSaveFileName(&m_dialog, caption, {}, filter);
    };
    // The dialog's own toolbar is looked up as a child widget; if none is found, the preview still
    // works but has no export actions.
    if (auto *toolBar = m_dialog.findChild<QToolBar *>()) {
        toolBar->addAction(QObject::tr("Exportar PDF"), [this] {
            exportTo(QObject::tr("Exportar PDF"), QStringLiteral("PDF (*.pdf)"), &TPreparedReport::WritePdf);
        });
        toolBar->addAction(QObject::tr("Exportar CSV"), [this] {
            exportTo(QObject::tr("Exportar CSV"), QStringLiteral("CSV (*.csv)"), &TPreparedReport::WriteCsv);
        });
    }
    // Setting a factor also switches the widget to custom zoom, so it stops fitting pages to the
    // window.
    if (auto *preview = m_dialog.findChild<QPrintPreviewWidget *>())
        preview->setZoomFactor(1.0);
}

void TReportPreview::exportTo(const QString &caption, const QString &filter,
                              void (TPreparedReport::*write)(const QString &) const)
{
    const QString fileName = m_chooser(caption, filter);
    if (fileName.isEmpty())
        return;
    // Only EReportError becomes a message box; other exceptions pass to the caller.
    try {
        (m_prepared.*write)(fileName);
    } catch (const EReportError &error) {
        QMessageBox::warning(&m_dialog, caption, error.Message);
    }
}
