/*
 * Checks that SaleReceiptLayout turns receipt Data into fixed-width text lines, with widths
 * counted in GBK bytes, in a port-printer layout and in an ordinary-printer layout. It also checks
 * the byte stream sent to a port printer. data() supplies one card member with a balance, two
 * lines and payment totals, and each test changes a field and compares whole lines.
 */
#include "framework/TextHelpers.h"
#include "sales/SalePricing.h"
#include "sales/SaleReceiptLayout.h"

#include <QTest>

namespace {
// Only the name and list price of the goods are set; LineAtPrice fills the rest of the line from
// the sold price and the quantity text.
SaleLine line(const QString &name, const QString &price, const QString &quantity, const QString &list)
{
    SaleGoods g;
    g.名称 = name;
    g.零售价 = Money::fromString(list);
    return SalePricing::LineAtPrice(g, Money::fromString(price), quantity);
}

// The totals agree with the lines. The list total is 2 × 3.00 + 10.00 = 16.00 and the discount 2 ×
// 0.30 + 1.00 = 1.60, so 14.40 is payable and the change is 20.00 − 14.40 = 5.60, with nothing
// paid by card.
SaleReceiptLayout::Data data()
{
    SaleReceiptLayout::Data d;
    d.title1 = QStringLiteral("泽沃超市");
    d.footer1 = QStringLiteral("谢谢惠顾");
    d.posNo = QStringLiteral("001");
    d.number = QStringLiteral("NO.0001001260504101112");
    d.now = QDateTime(QDate(2026, 5, 4), QTime(10, 15, 0));
    d.member.编号 = QStringLiteral("000100001");
    d.member.卡号 = QStringLiteral("C0001");
    d.member.姓名 = QStringLiteral("张三");
    d.member.类型 = QStringLiteral("金卡");
    d.member.卡内金额 = Money::fromString(QStringLiteral("500.00"));
    d.lines << line(QStringLiteral("可口可乐 330ml 罐装饮料特价"), QStringLiteral("2.70"), QStringLiteral("2"), QStringLiteral("3.00"))
            << line(QStringLiteral("面包"), QStringLiteral("9.00"), QStringLiteral("1"), QStringLiteral("10.00"));
    d.totalQuantity = QStringLiteral("3");
    d.listTotal = Money::fromString(QStringLiteral("16.00"));
    d.discountTotal = Money::fromString(QStringLiteral("1.60"));
    d.cash = Money::fromString(QStringLiteral("20.00"));
    d.card = Money();
    d.change = Money::fromString(QStringLiteral("5.60"));
    d.remark = QStringLiteral("无");
    return d;
}
} // namespace

class TstSaleReceiptLayout : public QObject {
    Q_OBJECT
private slots:
    // The long goods name is cut after "罐装" to fit the 19-byte name column that "品称" plus 15
    // blanks sets. The discount of 90% is (16.00 − 1.60) / 16.00, and the remaining balance stays
    // at 500.00 because the card paid 0.
    void portLayout()
    {
        const QString dash32 = QString(32, QLatin1Char('-'));
        const auto sp = [](int n) { return QString(n, QLatin1Char(' ')); };
        // Widths in GBK bytes: a Chinese character counts two.
        const QStringList expected{
            sp(12) + QStringLiteral("泽沃超市") + sp(12),
            sp(12) + QStringLiteral("--------") + sp(12),           // 8-byte title: 8 / 2 + 4 dashes
            QStringLiteral("编号:000100001") + sp(4) + QStringLiteral("卡号:C0001"),
            QStringLiteral("姓名:张三") + sp(9) + QStringLiteral("类型:金卡"),
            QStringLiteral("时间:2026-05-04 10:15:00 POS:001"),
            QStringLiteral("单号:NO.0001001260504101112"),
            dash32,
            QStringLiteral("品称") + sp(15) + QStringLiteral("数量") + sp(2) + QStringLiteral("单价") + sp(2),
            QStringLiteral("可口可乐 330ml 罐装") + QStringLiteral(" 2  ") + QStringLiteral("  2.70  "),
            QStringLiteral("面包") + sp(15) + QStringLiteral(" 1  ") + QStringLiteral("  9.00  "),
            dash32,
            QStringLiteral("总数:3 合计:16.00 折扣:90%"),
            QStringLiteral("应付总额:14.40") + sp(2) + QStringLiteral("现金实付:20.00"),
            QStringLiteral("卡内实付:0.00") + sp(3) + QStringLiteral("找零金额:5.60"),
            dash32,
            QStringLiteral("卡内原余额:500.00") + sp(3) + QStringLiteral("现余:500.00"),
            dash32,
            QStringLiteral("备注:无"),
            dash32,
            sp(12) + QStringLiteral("谢谢惠顾") + sp(12),
        };
        const QStringList actual = SaleReceiptLayout::Lines(data(), false);
        // Setting ZV_DUMP prints each actual line in brackets, which shows trailing blanks when
        // the comparison fails.
        if (qEnvironmentVariableIsSet("ZV_DUMP")) for (const QString &s : actual) qInfo("[%s]", qPrintable(s));
        QCOMPARE(actual, expected);
    }

    // Naming the member 无卡会员 drops the balance line and the rule after it, so 备注 moves up to index
    // 15. The ordinary layout uses wider gaps and a 22-byte name column.
    void ordinaryPrinterWidths()
    {
        SaleReceiptLayout::Data d = data();
        d.member.姓名 = QStringLiteral("无卡会员");
        const QStringList l = SaleReceiptLayout::Lines(d, true);
        const auto sp = [](int n) { return QString(n, QLatin1Char(' ')); };
        QCOMPARE(l[1], sp(11) + QString(10, QLatin1Char('-')) + sp(11));   // 8-byte title: 8 + 2 dashes
        QCOMPARE(l[2], QStringLiteral("编号:000100001") + sp(5) + QStringLiteral("卡号:C0001"));
        QCOMPARE(l[7], QStringLiteral("品称") + sp(18) + QStringLiteral("数量 ") + sp(4) + QStringLiteral("单价") + sp(4));
        QCOMPARE(l[8], QStringLiteral("可口可乐 330ml 罐装饮 ") + QStringLiteral("  2  ") + sp(4) + QStringLiteral("2.70") + sp(4));
        QCOMPARE(l[11], QStringLiteral("总数:3  合计:16.00  折扣:90%"));
        QCOMPARE(l[12], QStringLiteral("应付总额:14.40") + sp(6) + QStringLiteral("现金实付:20.00"));
        // The walk-in member has no balance lines.
        QCOMPARE(l[15], QStringLiteral("备注:无"));
        // OrdinaryPrinterLines appends feed lines after the layout: for 2, that is two empty
        // strings and then one of two blanks.
        QCOMPARE(SaleReceiptLayout::OrdinaryPrinterLines(l, 2).mid(l.size()), (QStringList{QString(), QString(), QStringLiteral("  ")}));
    }

    // An empty title leaves only its rule of 0 / 2 + 4 = 4 dashes, centred with 14 blanks each
    // side, so every later line moves up one index. A zero list total prints 0% instead of
    // dividing by zero.
    void listTotalZeroPrintsZeroPercent()
    {
        SaleReceiptLayout::Data d = data();
        d.title1.clear();
        d.listTotal = Money();
        d.discountTotal = Money();
        const QStringList l = SaleReceiptLayout::Lines(d, false);
        QCOMPARE(l[0], QString(14, QLatin1Char(' ')) + QStringLiteral("----") + QString(14, QLatin1Char(' ')));
        QCOMPARE(l[10], QStringLiteral("总数:3 合计:0.00 折扣:0%"));
    }

    // PortBytes starts with the ESC @ command and a line break, ends each GBK-encoded line with CR
    // LF, and adds one CR CR LF per feed line.
    void portBytes()
    {
        const QByteArray b = SaleReceiptLayout::PortBytes({QStringLiteral("单号:1"), QStringLiteral("ab")}, 2);
        QCOMPARE(b, QByteArray("\x1b@\r\n") + zv::ToGbk(QStringLiteral("单号:1")) + "\r\nab\r\n\r\r\n\r\r\n");
        QCOMPARE(zv::ToGbk(QStringLiteral("单号:1")).size(), 6);
    }

    void cutText()
    {
        // Text shorter than the byte width is padded with blanks up to it.
        QCOMPARE(SaleReceiptLayout::CutText(QStringLiteral("ab"), 4), QStringLiteral("ab  "));
        // A Chinese character that would be cut in half leaves a blank.
        QCOMPARE(SaleReceiptLayout::CutText(QStringLiteral("a可乐"), 4), QStringLiteral("a可 "));
    }
};

QTEST_GUILESS_MAIN(TstSaleReceiptLayout)
#include "tst_salereceiptlayout.moc"
