/*
 * Lays out the fund figures as fixed-width receipt text and packs the lines into a zv::Receipt.
 * Two-column lines go through Pair, which fits the first piece to 19 bytes so that the second
 * piece starts in the same column on every line. The widths are GBK byte lengths, so a Chinese
 * character counts as two. The sections follow the same order as the spreadsheet rows.
 */
#include "finance/FundReceipt.h"

#include "framework/TextHelpers.h"

namespace fund {

namespace {

QString Day(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// The first piece cut (or padded) to 19 bytes, the second after it.
QString Pair(const QString &first, const QString &second) { return zv::FitBytes(first, 19) + second; }

} // namespace

QStringList ReceiptLines(const ReceiptHeading &h, const Figures &f)
{
    // S only joins a label and a value. m, c and n format money, quantity-capable counts and whole
    // card counts.
    const auto S = [](const QString &label, const QString &value) { return label + value; };
    const auto m = [](const Money &v) { return v.toString(); };
    const auto c = [](double v) { return CountText(v); };
    const auto n = [](qint64 v) { return QString::number(v); };
    QStringList l;
    const QString title = QStringLiteral(">> ") + h.caption + QStringLiteral(" <<");
    // The title is framed by ">> " and " <<" and centred on the receipt width.
    l << zv::CenterText(title, zv::kReceiptWidth);
    const int len = zv::GbkLength(title);
    // The rule takes the title's GBK length while that length plus 2 is below the receipt width,
    // and 2 more otherwise. For example, a 20-byte title gets 20 dashes whenever 22 is below the
    // width.
    l << zv::CenterText(zv::RepeatText(QStringLiteral("-"), len + 2 < zv::kReceiptWidth ? len : len + 2), zv::kReceiptWidth);
    l << (h.fundWindow ? QStringLiteral(">>统计期段:") : QStringLiteral(">>当班期段:"));
    // The start and end dates share one line, with the end date aligned to the second column.
    l << Pair(S(QStringLiteral("开始日期:"), Day(h.period.first)), S(QStringLiteral("结束日期:"), Day(h.period.last)));
    l << (h.fundWindow ? QStringLiteral("统计店面:") : QStringLiteral("操 作 员:")) + h.who;
    l << QStringLiteral(">>销售资金汇总:");
    l << QStringLiteral("1、销售信息:");
    l << Pair(S(QStringLiteral("销售总数:"), c(f.salesCount)), S(QStringLiteral("销售总额:"), m(f.salesTotal)));
    l << Pair(S(QStringLiteral("现金支付:"), m(f.cashPaid)), S(QStringLiteral("卡内支付:"), m(f.cardPaid)));
    l << QStringLiteral("2、退货信息:");
    l << Pair(S(QStringLiteral("退货总数:"), c(f.returnsCount)), S(QStringLiteral("退货总额:"), m(f.returnsTotal)));
    l << Pair(S(QStringLiteral("现金退还:"), m(f.cashRefunded)), S(QStringLiteral("卡内退还:"), m(f.cardRefunded)));
    l << QStringLiteral("3、汇总信息:");
    l << Pair(S(QStringLiteral("实售总数:"), c(f.netCount())), S(QStringLiteral("实售总额:"), m(f.netTotal())));
    l << Pair(S(QStringLiteral("现金实付:"), m(f.netCash())), S(QStringLiteral("卡内实付:"), m(f.netCard())));
    l << S(QStringLiteral("利润总额:"), m(f.netProfit()));
    l << QStringLiteral(">>其它信息汇总:");
    l << QStringLiteral("1、进货信息:");
    l << Pair(S(QStringLiteral("进货总数:"), c(f.stockInCount)), S(QStringLiteral("进货总额:"), m(f.stockInTotal)));
    l << Pair(S(QStringLiteral("退货总数:"), c(f.supplierReturnCount)), S(QStringLiteral("退货总额:"), m(f.supplierReturnTotal)));
    l << QStringLiteral("2、会员信息:");
    // Card counts are whole qint64 values, so they use QString::number rather than CountText.
    l << Pair(S(QStringLiteral("办卡数量:"), n(f.newCards)), S(QStringLiteral("办卡押金:"), m(f.depositTotal)));
    l << Pair(S(QStringLiteral("销卡数量:"), n(f.cancelledCards)), S(QStringLiteral("销卡退还:"), m(f.cancelRefund)));
    l << Pair(S(QStringLiteral("复卡数量:"), n(f.restoredCards)), S(QStringLiteral("复卡收取:"), m(f.restoreTotal)));
    // This single line goes through zv::GbkLeft with 19, the same width as the first piece of a
    // Pair.
    l << zv::GbkLeft(S(QStringLiteral("充值总额:"), m(f.rechargeTotal)), 19);
    l << QStringLiteral("3、日常收支:");
    l << S(QStringLiteral("汇总金额:"), m(f.dailyNet));
    l << Pair(S(QStringLiteral("日常收入:"), m(f.dailyIncome)), S(QStringLiteral("日常支出:"), m(f.dailyExpense())));
    l << QStringLiteral("4、盘点信息:");
    l << Pair(S(QStringLiteral("盘盈总数:"), c(f.gainCount)), S(QStringLiteral("盘盈总额:"), m(f.gainTotal)));
    l << Pair(S(QStringLiteral("盘亏总数:"), c(f.shortCount)), S(QStringLiteral("盘亏总额:"), m(f.shortTotal)));
    l << QStringLiteral("4、报损信息:");
    l << Pair(S(QStringLiteral("报损总数:"), c(f.lossCount)), S(QStringLiteral("报损总额:"), m(f.lossTotal)));
    l << QStringLiteral(">>其它信息汇总:");
    l << S(QStringLiteral("合计金额:"), m(f.grandTotal()));
    l << Pair(S(QStringLiteral("现金合计:"), m(f.grandCash())), S(QStringLiteral("卡付合计:"), m(f.grandCard())));
    return l;
}

// The lines are added to the receipt one by one, in the order ReceiptLines returns them.
zv::Receipt ReceiptOf(const ReceiptHeading &heading, const Figures &f)
{
    zv::Receipt r;
    for (const QString &line : ReceiptLines(heading, f)) r.line(line);
    return r;
}

} // namespace fund
