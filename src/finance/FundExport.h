#pragma once
// The spreadsheet of the handover and fund summary windows: the caption
// and period in A1, the operator (or the shop) in row 3, and from row 5 the
// headings in column A of their own rows and the figures two to a row,
// labels in columns A and D, values in columns B and E.
#include "finance/FundFigures.h"
#include "finance/FundReceipt.h"
#include "spreadsheets/ExportWriter.h"

#include <QVector>

namespace fund {

// The sheet's rows, the first being A1.
QVector<QVector<ExportCell>> SheetRows(const ReceiptHeading &heading, const Figures &f);
// Writes the sheet as .xlsx to `path` (through a temporary file beside it,
// so a failure leaves nothing behind); raises ZvError.
void WriteSheet(const QString &path, const ReceiptHeading &heading, const Figures &f);

} // namespace fund
