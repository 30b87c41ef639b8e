/*
 * Builds the fund summary once as a grid of typed cells (SheetRows) and uses that grid in two
 * ways: PlainReport turns it into the text lines and row kinds of a printed report, and WriteSheet
 * streams it into an .xlsx file. Each cell is text, money or a number, and each consumer formats
 * it. The shape of a row carries meaning. A row of one cell is a heading, a row of five cells
 * holds two label and value pairs around an empty spacer, and an empty row is a gap. WriteSheet
 * writes into a ".part" file beside the target and renames it over the target only after the
 * writer has finished.
 */
#include "finance/FundExport.h"

#include "db/ZvError.h"
#include "lists/Export.h"
#include "spreadsheets/XlsxWriter.h"

#include <QFile>

namespace fund {

namespace {

ExportCell Text(const QString &t)
{
    ExportCell c;
    c.kind = ExportCell::Text;
    c.text = t;
    return c;
}
// Money travels in the cell as a double, and PlainReport turns it back with Money::fromDouble for
// display.
ExportCell Amount(const Money &m)
{
    ExportCell c;
    c.kind = ExportCell::Money;
    c.number = m.toDouble();
    return c;
}
// Counts are doubles because quantity sums can carry decimals; card counts are cast in by the
// caller.
ExportCell Count(double n)
{
    ExportCell c;
    c.kind = ExportCell::Number;
    c.number = n;
    return c;
}

using Row = QVector<ExportCell>;

Row Heading(const QString &t) { return {Text(t)}; }
Row One(const QString &label, const ExportCell &value) { return {Text(label), value}; }
// The empty third cell puts the second label in column D and its value in column E; PlainReport
// drops that index.
Row Two(const QString &l1, const ExportCell &v1, const QString &l2, const ExportCell &v2)
{
    return {Text(l1), v1, ExportCell(), Text(l2), v2};
}

QString Day(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

} // namespace

// The row order is fixed, and callers rely on it. Index 0 is the caption that WriteSheet puts in
// the header, while indexes 1 and 3 are gaps, so PlainReport begins at index 2.
QVector<QVector<ExportCell>> SheetRows(const ReceiptHeading &h, const Figures &f)
{
    const auto S = [](const char *t) { return QString::fromUtf8(t); };
    QVector<Row> r;
    r << Heading(h.caption + QStringLiteral("(") + Day(h.period.first) + QStringLiteral(" 至 ") + Day(h.period.last)
                 + QStringLiteral(")"));
    r << Row();
    // `who` holds the shop for the fund windows and the operator otherwise, and fundWindow picks
    // the label to match.
    r << Heading((h.fundWindow ? S("统计店面：") : S("操作员：")) + h.who);
    r << Row();
    r << Heading(S("销售资金汇总>>>"));
    r << Heading(S("【销售信息】"));
    r << Two(S("销售总数："), Count(f.salesCount), S("销售总额："), Amount(f.salesTotal));
    r << Two(S("现金支付金额："), Amount(f.cashPaid), S("卡内支付金额："), Amount(f.cardPaid));
    r << Heading(S("【退货信息】"));
    r << Two(S("退货总数："), Count(f.returnsCount), S("退货总额："), Amount(f.returnsTotal));
    r << Two(S("现金退还金额："), Amount(f.cashRefunded), S("卡内退还金额："), Amount(f.cardRefunded));
    r << Heading(S("【汇总信息】"));
    r << Two(S("实售总数："), Count(f.netCount()), S("实售总额："), Amount(f.netTotal()));
    r << Two(S("现金实付金额："), Amount(f.netCash()), S("卡内实付金额："), Amount(f.netCard()));
    r << One(S("利润总额："), Amount(f.netProfit()));
    r << Heading(S("其它信息汇总>>>"));
    r << Heading(S("【进货信息】"));
    r << Two(S("进货总数："), Count(f.stockInCount), S("进货总额："), Amount(f.stockInTotal));
    // Returns to suppliers and restored cards enter the grand total: they
    // are on the sheet as they are in the window.
    r << Two(S("退货总数："), Count(f.supplierReturnCount), S("退货总额："), Amount(f.supplierReturnTotal));
    r << Heading(S("【会员信息】"));
    // The card counts are qint64 in Figures, so they are converted before they become number
    // cells.
    r << Two(S("办卡数量："), Count(double(f.newCards)), S("办卡押金总额："), Amount(f.depositTotal));
    r << Two(S("销卡数量："), Count(double(f.cancelledCards)), S("销卡退还总额："), Amount(f.cancelRefund));
    r << Two(S("复卡数量："), Count(double(f.restoredCards)), S("复卡收取总额："), Amount(f.restoreTotal));
    r << One(S("充值总额："), Amount(f.rechargeTotal));
    r << Heading(S("【日常收支】"));
    r << One(S("汇总金额："), Amount(f.dailyNet));
    // The expense is derived as income minus net. For example, income 50 and net 30 give an
    // expense of 20.
    r << Two(S("日常收入："), Amount(f.dailyIncome), S("日常支出："), Amount(f.dailyExpense()));
    r << Heading(S("【盘点信息】"));
    r << Two(S("盘盈总数："), Count(f.gainCount), S("盘盈总额："), Amount(f.gainTotal));
    r << Two(S("盘亏总数："), Count(f.shortCount), S("盘亏总额："), Amount(f.shortTotal));
    r << Heading(S("【报损信息】"));
    r << Two(S("损失总数："), Count(f.lossCount), S("损失总额："), Amount(f.lossTotal));
    r << Heading(S("信息总汇>>>"));
    r << Heading(S("【资金总汇】"));
    r << One(S("合计金额："), Amount(f.grandTotal()));
    r << Two(S("合计现金总额："), Amount(f.grandCash()), S("合计卡付总额："), Amount(f.grandCard()));
    return r;
}

// The four report columns are label, value, label, value, with relative widths of 1.2 for the
// labels and 1.0 for the values.
ReportDefinition PlainReport(const ReceiptHeading &h, const Figures &f)
{
    ReportDefinition def;
    def.title = h.caption + (h.fundWindow ? QStringLiteral("(统计期段：") : QStringLiteral("(当班期段：")) + Day(h.period.first)
                + QStringLiteral(" 至 ") + Day(h.period.last) + QStringLiteral(")");
    def.pageHeadings = false;
    def.printDateInFooter = true;
    def.columns << ReportColumn{QString(), 1.2} << ReportColumn{QString(), 1.0, false, true} << ReportColumn{QString(), 1.2}
                << ReportColumn{QString(), 1.0, false, true};
    const QVector<Row> rows = SheetRows(h, f);
    // Index 0 is skipped because the caption is already the title, and index 1 because it is the
    // gap after it. The operator or shop heading at index 2 is the first row printed.
    for (int i = 2; i < rows.size(); ++i) {
        const Row &r = rows[i];
        // Gap rows have no place in the report, so they are dropped rather than printed as empty
        // lines.
        if (r.isEmpty()) continue;
        QStringList cells;
        // Index 2 is the spacer. A One row has only two cells, so columns 3 and 4 become empty
        // strings.
        for (int c : {0, 1, 3, 4}) {
            if (c >= r.size()) {
                cells << QString();
                continue;
            }
            const ExportCell &cell = r[c];
            if (cell.kind == ExportCell::Text) cells << cell.text;
            else if (cell.kind == ExportCell::Money) cells << Money::fromDouble(cell.number).toString();
            else if (cell.kind == ExportCell::Number) cells << CountText(cell.number);
            else cells << QString();
        }
        // A heading row still fills four entries in `cells`, but the report gets only the first
        // entry, marked as a band.
        const bool heading = r.size() == 1;
        def.rows << (heading ? QStringList{cells.first()} : cells);
        def.rowKinds << (heading ? ReportRowKind::Band : ReportRowKind::Detail);
    }
    return def;
}

void WriteSheet(const QString &path, const ReceiptHeading &heading, const Figures &f)
{
    const QVector<Row> rows = SheetRows(heading, f);
    const QString temporary = path + QStringLiteral(".part");
    // A stale ".part" left by an earlier run is removed before the writer starts.
    QFile::remove(temporary);
    XlsxWriter w;
    try {
        // The caption is the sheet's header row, a band over the five
        // columns the figures take.
        w.begin(temporary, Export::SheetName(heading.caption),
                {rows.first().first().text, QString(), QString(), QString(), QString()});
        // Index 0 went into begin() as the header row, so the data rows start at 1.
        for (int i = 1; i < rows.size(); ++i) w.addRow(rows[i]);
        w.finish();
    } catch (...) {
        // The half-written file is discarded, and the original exception is rethrown unchanged to
        // the caller.
        w.abandon();
        QFile::remove(temporary);
        throw;
    }
    // QFile::rename does not replace an existing file, so the old target is removed first.
    QFile::remove(path);
    if (!QFile::rename(temporary, path)) {
        // If the rename fails, the temporary file is deleted and the failure is reported as a
        // ZvError that names the target path.
        QFile::remove(temporary);
        throw ZvError(QStringLiteral("导出文件无法写入：") + path);
    }
}

} // namespace fund
