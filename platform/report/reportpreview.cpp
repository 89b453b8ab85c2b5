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
    if (auto *toolBar = m_dialog.findChild<QToolBar *>())
        toolBar->addAction(QObject::tr("Exportar PDF"), [this] { exportPdf(); });
    if (auto *preview = m_dialog.findChild<QPrintPreviewWidget *>())
        preview->setZoomFactor(1.0);
}

void TReportPreview::exportPdf()
{
    const QString fileName = QFileDialog::getSaveFileName(&m_dialog, QObject::tr("Exportar PDF"), {},
                                                          QStringLiteral("PDF (*.pdf)"));
    if (fileName.isEmpty())
        return;
    try {
        m_prepared.WritePdf(fileName);
    } catch (const EReportError &error) {
        QMessageBox::warning(&m_dialog, QObject::tr("Exportar PDF"), error.Message);
    }
}
