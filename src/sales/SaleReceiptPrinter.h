#pragma once
#include "devices/Receipt.h"
#include "sales/SaleReceiptLayout.h"

struct DeviceSettings;

// The printed sale receipt on the workstation's receipt printer: the lines
// of SaleReceiptLayout, straight to the printer port (ESC "@", GBK text,
// CR LF line ends, the paper feed) or through the printer driver (the wider
// columns, the feed as empty lines and a final line of two blanks).
namespace SaleReceiptPrinter {

// The receipt as the printing engine takes it, one row per layout line.
zv::Receipt ReceiptOf(const SaleReceiptLayout::Data &data, bool ordinaryPrinter);

} // namespace SaleReceiptPrinter

// Prints `copies` copies by the route the settings choose. A port that
// cannot be written shows "找不到POS小票打印机,是否您没有打开电源或是端口设置错误"
// once per copy; a driver failure is shown once and ends the copies. True
// when every copy printed (and when no receipt printer is configured or
// `copies` is 0 or less, as nothing is to be printed).
bool PrintSaleReceipt(const SaleReceiptLayout::Data &data, const DeviceSettings &device, int copies);
