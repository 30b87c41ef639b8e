/*
 * Renders the layout's lines into the printing engine's receipt and prints them by the route the
 * workstation's device settings choose.
 */
#include "sales/SaleReceiptPrinter.h"

#include "core/TDM.h"

namespace SaleReceiptPrinter {

zv::Receipt ReceiptOf(const SaleReceiptLayout::Data &data, bool ordinaryPrinter)
{
    zv::Receipt r;
    for (const QString &line : SaleReceiptLayout::Lines(data, ordinaryPrinter)) r.line(line);
    return r;
}

} // namespace SaleReceiptPrinter

bool PrintSaleReceipt(const SaleReceiptLayout::Data &data, const DeviceSettings &device, int copies)
{
    const zv::ReceiptPrinterSettings printer = zv::ReceiptPrinterSettings::FromDevice(device);
    // No printer configured, or no copies asked for, counts as success without printing.
    if (!printer.present || copies <= 0) return true;
    return zv::PrintReceipt(SaleReceiptPrinter::ReceiptOf(data, printer.usesDriver()), printer, copies);
}
