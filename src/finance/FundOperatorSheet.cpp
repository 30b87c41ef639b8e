/*
 * Defines seven per-operator lists, each a band name with column captions, and three pages that
 * group those lists by index. It builds each operator's row for a list from Figures. OperatorRow
 * is the single source of the cells: OperatorRowTexts formats them for display, and
 * WriteOperatorSheet writes them into an .xlsx sheet. Each case of OperatorRow must yield one cell
 * per caption of the list at the same index. The sheet is written to a ".part" file beside the
 * target and then renamed over it.
 */
#include "finance/FundOperatorSheet.h"

#include "db/ZvError.h"
#include "lists/Export.h"
#include "spreadsheets/XlsxWriter.h"

#include <QFile>

namespace fund {

namespace {

QString S(const char *t) { return QString::fromUtf8(t); }

ExportCell Text(const QString &t)
{
    ExportCell c;
    c.kind = ExportCell::Text;
    c.text = t;
    return c;
}
ExportCell Amount(const Money &m)
{
    ExportCell c;
    c.kind = ExportCell::Money;
    c.number = m.toDouble();
    return c;
}
ExportCell Count(double n)
{
    ExportCell c;
    c.kind = ExportCell::Number;
    c.number = n;
    return c;
}

} // namespace

// Built once on first use. The position of each list is its index in OperatorRow's switch and in
// OperatorPages().
const QVector<OperatorList> &OperatorLists()
{
    static const QVector<OperatorList> lists{
        {S("销售信息"), {S("操作员"), S("销售总数"), S("销售总额"), S("退货总数"), S("退货总额"), S("实售总数"), S("实售总额"),
                         S("现金支付金额"), S("卡内支付金额"), S("利润总额")}},
        {S("进货信息"), {S("操作员"), S("进货总数"), S("进货总额"), S("退货总数"), S("退货总额")}},
        {S("会员信息"), {S("操作员"), S("办卡数量"), S("办卡押金"), S("销卡数量"), S("销卡退额"), S("复卡数量"), S("复卡收款"),
                         S("充值总额")}},
        {S("盘点信息"), {S("操作员"), S("盘盈总数"), S("盘盈总额"), S("盘亏总数"), S("盘亏总额")}},
        {S("报损信息"), {S("操作员"), S("损失总数"), S("损失总额")}},
        {S("日常收支"), {S("操作员"), S("日常收入"), S("日常支出"), S("日常汇总")}},
        {S("资金总汇"), {S("操作员"), S("合计金额"), S("合计现金总额"), S("合计卡付总额")}},
    };
    return lists;
}

// The pages cover indexes 0 to 6 between them, each index exactly once.
const QVector<OperatorPage> &OperatorPages()
{
    static const QVector<OperatorPage> pages{
        {S("|>销售信息与进货信息汇总<|"), {0, 1}},
        {S("|>会员相关信息及盘点信息汇总<|"), {2, 3}},
        {S("|>报损信息与日常收支信息及综合资金汇总<|"), {4, 5, 6}},
    };
    return pages;
}

// The name is followed by one cell per remaining caption. For example, list 0 has 10 captions,
// giving the name plus 9 figures. An unknown index yields only the name.
QVector<ExportCell> OperatorRow(int list, const QString &name, const Figures &f)
{
    QVector<ExportCell> r{Text(name)};
    switch (list) {
    case 0:
        r << Count(f.salesCount) << Amount(f.salesTotal) << Count(f.returnsCount) << Amount(f.returnsTotal)
          << Count(f.netCount()) << Amount(f.netTotal()) << Amount(f.cashPaid) << Amount(f.cardPaid) << Amount(f.netProfit());
        break;
    case 1:
        r << Count(f.stockInCount) << Amount(f.stockInTotal) << Count(f.supplierReturnCount) << Amount(f.supplierReturnTotal);
        break;
    case 2:
        r << Count(double(f.newCards)) << Amount(f.depositTotal) << Count(double(f.cancelledCards)) << Amount(f.cancelRefund)
          << Count(double(f.restoredCards)) << Amount(f.restoreTotal) << Amount(f.rechargeTotal);
        break;
    case 3:
        r << Count(f.gainCount) << Amount(f.gainTotal) << Count(f.shortCount) << Amount(f.shortTotal);
        break;
    case 4:
        r << Count(f.lossCount) << Amount(f.lossTotal);
        break;
    case 5:
        // Income, expense and net follow the caption order of the daily list, not the field order
        // of Figures.
        r << Amount(f.dailyIncome) << Amount(f.dailyExpense()) << Amount(f.dailyNet);
        break;
    case 6:
        r << Amount(f.grandTotal()) << Amount(f.grandCash()) << Amount(f.grandCard());
        break;
    default:
        break;
    }
    return r;
}

// Money goes through the Money round trip. Any kind other than text or money is printed through
// CountText.
QStringList OperatorRowTexts(int list, const QString &name, const Figures &f)
{
    QStringList t;
    for (const ExportCell &c : OperatorRow(list, name, f)) {
        if (c.kind == ExportCell::Text) t << c.text;
        else if (c.kind == ExportCell::Money) t << Money::fromDouble(c.number).toString();
        else t << CountText(c.number);
    }
    return t;
}

void WriteOperatorSheet(const QString &path, const QString &caption, const QStringList &operators,
                        const QMap<QString, Figures> &figures)
{
    int width = 0;
    // The widest list (10 captions) sets the width, and the caption band is padded with empty
    // cells to match it.
    for (const OperatorList &l : OperatorLists()) width = std::max(width, int(l.captions.size()));
    QStringList band{caption};
    while (band.size() < width) band << QString();
    const QString temporary = path + QStringLiteral(".part");
    QFile::remove(temporary);
    XlsxWriter w;
    try {
        w.begin(temporary, Export::SheetName(caption), band);
        for (const OperatorPage &page : OperatorPages()) {
            // Each page is laid out in this order: a blank row, the page title, then for each list
            // a bracketed band, a caption row and one row per operator.
            w.addRow({});
            w.addRow({Text(page.title)});
            for (int list : page.lists) {
                const OperatorList &l = OperatorLists()[list];
                w.addRow({Text(QStringLiteral("【") + l.name + QStringLiteral("】"))});
                QVector<ExportCell> head;
                for (const QString &c : l.captions) head << Text(c);
                w.addRow(head);
                // An operator missing from `figures` gets a default Figures and so shows zeros.
                for (const QString &name : operators) w.addRow(OperatorRow(list, name, figures.value(name)));
            }
        }
        w.finish();
    } catch (...) {
        w.abandon();
        QFile::remove(temporary);
        throw;
    }
    // The old target is removed first because QFile::rename does not overwrite an existing file.
    QFile::remove(path);
    if (!QFile::rename(temporary, path)) {
        QFile::remove(temporary);
        throw ZvError(QStringLiteral("导出文件无法写入：") + path);
    }
}

} // namespace fund
