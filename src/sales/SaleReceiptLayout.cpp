/*
 * Turns a posted sale or return into printed lines. Data::From gathers titles, footers, member,
 * lines and the posting's payments. Lines lays them out 32 GBK bytes wide, with wider columns for
 * the ordinary printer, and PortBytes or OrdinaryPrinterLines wraps them for the printer route.
 * CutText pads each left column so the right-hand items line up.
 */
#include "sales/SaleReceiptLayout.h"

#include "framework/TextHelpers.h"

#include <cmath>

namespace SaleReceiptLayout {

Data Data::From(const SystemParameters &p, const QString &posNo, const SaleReceipt &r, const SalePosting::Result &posted,
                const QString &remark, const QDateTime &now)
{
    Data d;
    d.title1 = p.小票标题1;
    d.title2 = p.小票标题2;
    d.footer1 = p.小票脚注1;
    d.footer2 = p.小票脚注2;
    d.footer3 = p.小票脚注3;
    d.posNo = posNo;
    // The posting's number, which may carry a clash suffix, wins; an empty one falls back to the
    // receipt's own.
    d.number = posted.number.isEmpty() ? r.number : posted.number;
    d.now = now;
    d.member = r.member;
    // The balance the posting found and charged (it may have changed since
    // the member was chosen).
    if (!posted.alreadyPosted && !posted.number.isEmpty()) d.member.卡内金额 = posted.balanceBefore;
    d.lines = r.lines;
    d.totalQuantity = r.totalQuantityText();
    d.listTotal = r.listTotal();
    d.discountTotal = r.discountTotal();
    d.cash = posted.cash;
    d.card = posted.card;
    d.change = posted.change;
    // The printed total is the sum of the receipt's line amounts, not a posted figure.
    d.total = r.sumAmount();
    d.remark = remark;
    d.direction = r.direction;
    return d;
}

QString CutText(const QString &text, int width)
{
    QString t = zv::GbkLeft(text, width);
    const int len = zv::GbkLength(t);
    // Padding is counted in GBK bytes: "编号:A12" is 8 bytes, so a width of 19 adds 11 blanks.
    if (len < width) t += QString(width - len, QLatin1Char(' '));
    return t;
}

QStringList Lines(const Data &d, bool ordinary)
{
    const int memberCut = ordinary ? 19 : 18;
    const int nameCut = ordinary ? 22 : 19;
    const int qtyWidth = ordinary ? 5 : 4;
    const int priceWidth = ordinary ? 12 : 8;
    const int payCut = ordinary ? 20 : 16;
    const int balanceCut = ordinary ? 25 : 20;
    const QString dashes = QString(32, QLatin1Char('-'));

    QStringList out;
    int n = 0;
    for (const QString &title : {d.title1, d.title2}) {
        if (title.trimmed().isEmpty()) continue;
        out << zv::CenterText(title, 32);
        // n ends as the byte length of the last non-blank title, so the dash rule follows the
        // second title when both exist.
        n = zv::GbkLength(title);
    }
    int dashCount;
    if (ordinary) dashCount = n + 2 <= 32 ? n + 2 : n;
    else dashCount = n / 2 < 30 ? n / 2 + 4 : n / 2 + 6;
    out << zv::CenterText(zv::RepeatText(QStringLiteral("-"), dashCount), 32);

    const SaleMember &m = d.member;
    // Only the left item is cut to its column; the card number or type after it is not cut.
    out << CutText(QStringLiteral("编号:") + m.编号, memberCut) + QStringLiteral("卡号:") + m.卡号;
    out << CutText(QStringLiteral("姓名:") + m.姓名, memberCut) + QStringLiteral("类型:") + m.类型;
    out << QStringLiteral("时间:") + d.now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral(" POS:") + d.posNo;
    out << QStringLiteral("单号:") + d.number;
    out << dashes;
    out << CutText(QStringLiteral("品称"), nameCut) + zv::CenterText(QStringLiteral("数量"), qtyWidth)
            + zv::CenterText(QStringLiteral("单价"), priceWidth);
    for (const SaleLine &l : d.lines)
        out << CutText(l.商品名称, nameCut) + zv::CenterText(l.数量, qtyWidth) + zv::CenterText(l.单价.toString(), priceWidth);
    out << dashes;

    if (d.direction == SaleDirection::Return) {
        // The return: what was taken back and how it was paid back.
        out << CutText(QStringLiteral("合计总数:") + d.totalQuantity, payCut) + QStringLiteral("合计总额:") + d.total.toString();
        out << CutText(QStringLiteral("现金退还:") + d.cash.toString(), payCut) + QStringLiteral("卡内退还:") + d.card.toString();
        out << dashes;
        // A refund adds to the card, so the new balance is the old one plus the card refund;
        // walk-in buyers get no balance lines.
        if (!m.isNoCardMember()) {
            out << CutText(QStringLiteral("卡内原余额:") + m.卡内金额.toString(), balanceCut) + QStringLiteral("现余:")
                    + (m.卡内金额 + d.card).toString();
            out << dashes;
        }
        out << QStringLiteral("备注:") + d.remark;
        out << dashes;
        for (const QString &footer : {d.footer1, d.footer2, d.footer3})
            if (!footer.trimmed().isEmpty()) out << zv::CenterText(footer, 32);
        return out;
    }
    const Money due = d.listTotal - d.discountTotal;
    // The rate over a list total of 0 is 0.
    long long percent = 0;
    if (!d.listTotal.isZero()) {
        const long double x = (long double)due.fen() * 100.0L / (long double)d.listTotal.fen();
        // The rate is rounded to whole percent, half away from zero: a list total of 200.00 and a
        // due of 171.00 give 85.5, printed as 86%.
        percent = x >= 0 ? (long long)std::floor(x + 0.5L) : -(long long)std::floor(-x + 0.5L);
    }
    const QString gap = ordinary ? QStringLiteral("  ") : QStringLiteral(" ");
    out << QStringLiteral("总数:") + d.totalQuantity + gap + QStringLiteral("合计:") + d.listTotal.toString() + gap
            + QStringLiteral("折扣:") + QString::number(percent) + QStringLiteral("%");
    out << CutText(QStringLiteral("应付总额:") + due.toString(), payCut) + QStringLiteral("现金实付:") + d.cash.toString();
    out << CutText(QStringLiteral("卡内实付:") + d.card.toString(), payCut) + QStringLiteral("找零金额:") + d.change.toString();
    out << dashes;
    if (!m.isNoCardMember()) {
        out << CutText(QStringLiteral("卡内原余额:") + m.卡内金额.toString(), balanceCut) + QStringLiteral("现余:")
                + (m.卡内金额 - d.card).toString();
        out << dashes;
    }
    out << QStringLiteral("备注:") + d.remark;
    out << dashes;
    for (const QString &footer : {d.footer1, d.footer2, d.footer3})
        if (!footer.trimmed().isEmpty()) out << zv::CenterText(footer, 32);
    return out;
}

QByteArray PortBytes(const QStringList &lines, int feedLines)
{
    // ESC @ resets the printer before the first line, and each feed is CR CR LF.
    QByteArray b("\x1b@\r\n");
    for (const QString &l : lines) b += zv::ToGbk(l) + "\r\n";
    for (int i = 0; i < feedLines; ++i) b += "\r\r\n";
    return b;
}

QStringList OrdinaryPrinterLines(const QStringList &lines, int feedLines)
{
    QStringList out = lines;
    for (int i = 0; i < feedLines; ++i) out << QString();
    out << QStringLiteral("  ");
    return out;
}

} // namespace SaleReceiptLayout
