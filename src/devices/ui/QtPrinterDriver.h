#pragma once
#include "devices/Receipt.h"

// The operating system's printers (CUPS) through QPrinter. With a PDF
// output set it offers one printer, "PDF", that writes the file instead.
class QtPrinterDriver : public zv::PrinterDriver {
public:
    QStringList PrinterNames() override;
    std::unique_ptr<QPagedPaintDevice> OpenPrinter(int index, bool landscape, QString *error) override;
    void setPdfOutput(const QString &path) { m_pdf = path; }

private:
    QString m_pdf;
};
