/*
 * Opens a printer by its position in the name list and sets it up for a receipt. When a PDF output
 * path is set, "PDF" is the only name, so index 0 writes an 80 by 297 mm page to that file;
 * otherwise the index picks one of the system's printers by name.
 */
#include "QtPrinterDriver.h"

#include <QPrinter>
#include <QPrinterInfo>

QStringList QtPrinterDriver::PrinterNames()
{
    if (!m_pdf.isEmpty()) return {QStringLiteral("PDF")};
    return QPrinterInfo::availablePrinterNames();
}

std::unique_ptr<QPagedPaintDevice> QtPrinterDriver::OpenPrinter(int index, bool landscape, QString *error)
{
    const QStringList names = PrinterNames();
    // The index is checked against the same list PrinterNames returns, so with PDF output only 0
    // passes.
    if (index < 0 || index >= names.size()) {
        if (error) *error = QStringLiteral("打印机编号%1不存在").arg(index);
        return nullptr;
    }
    auto p = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!m_pdf.isEmpty()) {
        p->setOutputFormat(QPrinter::PdfFormat);
        p->setOutputFileName(m_pdf);
        p->setPageSize(QPageSize(QSizeF(80, 297), QPageSize::Millimeter));
    } else {
        p->setPrinterName(names.at(index));
        if (!p->isValid()) {
            // For an unusable printer, *error gets only the printer's name, not a sentence.
            if (error) *error = names.at(index);
            return nullptr;
        }
    }
    p->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    // Full page puts the painter's origin at the paper's corner instead of inside the printer
    // margins.
    p->setFullPage(true);
    p->setDocName(QStringLiteral("小票"));
    return p;
}
