#pragma once
// The spreadsheet of the handover and fund summary windows: the caption
// and period in A1, the operator (or the shop) in row 3, and from row 5 the
// headings in column A of their own rows and the figures two to a row,
// labels in columns A and D, values in columns B and E.
#include "finance/FundFigures.h"
#include "finance/FundReceipt.h"
#include "lists/ReportDefinition.h"
#include "spreadsheets/ExportWriter.h"

#include <QVector>

namespace fund {

// The sheet's rows, the first being A1.
QVector<QVector<ExportCell>> SheetRows(const ReceiptHeading &heading, const Figures &f);
// "普通打印": the same figures as a printed report, the title the caption
// and "(当班期段：" (fund windows "(统计期段：") start " 至 " end ")", the
// operator (or the shop) and the headings as bands, the figures two label
// and value pairs to a line.
ReportDefinition PlainReport(const ReceiptHeading &heading, const Figures &f);
// Writes the sheet as .xlsx to `path` (through a temporary file beside it,
// so a failure leaves nothing behind); raises ZvError.
void WriteSheet(const QString &path, const ReceiptHeading &heading, const Figures &f);

} // namespace fund
