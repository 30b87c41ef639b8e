/*
 * Data-driven QTest cases fix how SalePricing prices one goods line and how SaleReceipt keeps its
 * lines, pending goods and running totals in step. priceGoodsLine passes a goods record, a member
 * and SystemParameters through PriceGoodsLine. It then checks each money field of the returned
 * SaleLine against worked rows. The receipt tests build lines with LineAtPrice and append them,
 * then change a quantity, price or rate, or drop a line, and require totalAmount to equal
 * sumAmount afterwards. Refused input must come back as a message and leave the receipt as it was.
 */
#include "sales/SalePricing.h"
#include "sales/SaleReceipt.h"

#include <QTest>

namespace {
// Builds a goods record with fixed identity fields and stock 10. Only the list price, minimum
// price, cost and discountable flag vary between cases, each given as decimal text parsed by
// Money::fromString.
SaleGoods goods(const QString &list, const QString &minimum = QStringLiteral("0"), bool discountable = true,
                const QString &cost = QStringLiteral("0"))
{
    SaleGoods g;
    g.编号 = QStringLiteral("0001000001");
    g.条形码 = QStringLiteral("6901234567892");
    g.名称 = QStringLiteral("Kellogg's 玉米片");
    g.类型 = QStringLiteral("食品");
    g.零售价 = Money::fromString(list);
    g.最低售价 = Money::fromString(minimum);
    g.进货价 = Money::fromString(cost);
    g.是否参与打折 = discountable;
    g.库存数量 = 10;
    return g;
}

// Builds a member from a name, a type and a percentage rate, e.g. 95 for 95 %. Passing kNoCard as
// both name and type is how the rows model the walk-in member.
SaleMember member(const QString &name, const QString &type, double rate)
{
    SaleMember m;
    m.编号 = QStringLiteral("000100001");
    m.姓名 = name;
    m.类型 = type;
    m.rate = rate;
    return m;
}

// kNoCard serves as both name and type of the walk-in member; kCard with kGold makes a named card
// member.
const QString kNoCard = QStringLiteral("无卡会员");
const QString kCard = QStringLiteral("张三");
const QString kGold = QStringLiteral("金卡");
} // namespace

class TstSalePricing : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the inputs (list price, minimum, discount switch, member, promotion settings,
    // gift flag, quantity, cost) and then the expected price, rate, amount, list amount, discount
    // and profit. Amount is price times quantity and list amount is list price times quantity.
    // Discount is their difference, and profit is amount minus cost times quantity, each rounded
    // to the fen.
    void priceGoodsLine_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<bool>("discountable");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("memberRate");
        QTest::addColumn<bool>("typeDiscount");   // 会员是否享受按会员类型打折优惠
        QTest::addColumn<bool>("promotion");
        QTest::addColumn<int>("promotionMode");   // 0 store-wide, 1 by category
        QTest::addColumn<double>("storeRate");
        QTest::addColumn<double>("categoryRate"); // -1: the category has no row
        QTest::addColumn<int>("memberMode");      // 0 promotion, 1 member price, 2 discount on discount
        QTest::addColumn<bool>("gift");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("price");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("listAmount");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("profit");

        // With no promotion, a card member pays the type rate only while the type-discount switch
        // is on. 100.00 at 95 % gives 95.00 and, with cost 60, profit 35.00; with the switch off
        // the price stays 100.00 and profit is 40.00.
        auto row = [](const char *n) -> QTestData & { return QTest::newRow(n); };
        // No promotion.
        row("card member, type discount on") << "100.00" << "0" << true << kCard << kGold << 95.0 << true << false << 0 << 100.0
                                             << -1.0 << 0 << false << "1" << "60" << "95.00" << 95.0 << "95.00" << "100.00"
                                             << "5.00" << "35.00";
        row("card member, type discount off") << "100.00" << "0" << true << kCard << kGold << 95.0 << false << false << 0
                                              << 100.0 << -1.0 << 0 << false << "1" << "60" << "100.00" << 100.0 << "100.00"
                                              << "100.00" << "0.00" << "40.00";
        // The walk-in member gets its 90 % even with the switch off, so 100.00 becomes 90.00 and
        // the discount is 10.00.
        row("walk-in member always takes its type rate") << "100.00" << "0" << true << kNoCard << kNoCard << 90.0 << false
                                                         << false << 0 << 100.0 << -1.0 << 0 << false << "1" << "0" << "90.00"
                                                         << 90.0 << "90.00" << "100.00" << "10.00" << "90.00";
        // Goods that do not take part in discounts stay at 100 %, even under a store-wide 80 %
        // promotion with discount on discount.
        row("goods without discounts") << "100.00" << "0" << false << kCard << kGold << 95.0 << true << true << 0 << 80.0
                                       << -1.0 << 2 << false << "1" << "0" << "100.00" << 100.0 << "100.00" << "100.00"
                                       << "0.00" << "100.00";
        // Store-wide promotion.
        row("store-wide, walk-in type") << "100.00" << "0" << true << kNoCard << kNoCard << 90.0 << true << true << 0 << 80.0
                                        << -1.0 << 2 << false << "1" << "0" << "80.00" << 80.0 << "80.00" << "100.00" << "20.00"
                                        << "80.00";
        // At memberMode 0 the card member pays the promotion rate of 80. The row before shows that
        // the walk-in type also gets plain 80 under memberMode 2, not 80 × 90.
        row("store-wide, member at promotion") << "100.00" << "0" << true << kCard << kGold << 95.0 << true << true << 0 << 80.0
                                               << -1.0 << 0 << false << "1" << "0" << "80.00" << 80.0 << "80.00" << "100.00"
                                               << "20.00" << "80.00";
        // memberMode 1 replaces the promotion with the member's own 95 %, even though 80 % would
        // be cheaper.
        row("store-wide, member at member price") << "100.00" << "0" << true << kCard << kGold << 95.0 << true << true << 0
                                                  << 80.0 << -1.0 << 1 << false << "1" << "0" << "95.00" << 95.0 << "95.00"
                                                  << "100.00" << "5.00" << "95.00";
        // Discount on discount multiplies the rates: 100.00 × 90 % × 95 % = 85.50, so the rate is
        // 85.5 and the discount 14.50.
        row("store-wide 90, discount on discount 95") << "100.00" << "0" << true << kCard << kGold << 95.0 << true << true << 0
                                                      << 90.0 << -1.0 << 2 << false << "1" << "0" << "85.50" << 85.5 << "85.50"
                                                      << "100.00" << "14.50" << "85.50";
        // With the type-discount switch off, the member rate still stacks on the promotion and
        // gives the same 85.50.
        row("promotion rate ignores the type-discount switch") << "100.00" << "0" << true << kCard << kGold << 95.0 << false
                                                               << true << 0 << 90.0 << -1.0 << 2 << false << "1" << "0"
                                                               << "85.50" << 85.5 << "85.50" << "100.00" << "14.50" << "85.50";
        // Promotion by category.
        row("by category, row 70") << "100.00" << "0" << true << kCard << kGold << 95.0 << true << true << 1 << 50.0 << 70.0
                                   << 0 << false << "1" << "0" << "70.00" << 70.0 << "70.00" << "100.00" << "30.00" << "70.00";
        // In category mode the store-wide 50 is ignored. A category row of 70 gives 70.00, and
        // with no row for the category the price stays at 100.00 under memberMode 0.
        row("by category, no row: 100") << "100.00" << "0" << true << kCard << kGold << 95.0 << true << true << 1 << 50.0 << -1.0
                                        << 0 << false << "1" << "0" << "100.00" << 100.0 << "100.00" << "100.00" << "0.00"
                                        << "100.00";
        // With no category row, discount on discount leaves only the member rate: 95.00.
        row("by category, no row, discount on discount: member rate")
            << "100.00" << "0" << true << kCard << kGold << 95.0 << true << true << 1 << 50.0 << -1.0 << 2 << false << "1"
            << "0" << "95.00" << 95.0 << "95.00" << "100.00" << "5.00" << "95.00";
        // A category row of 80 stacks with the member's 95: 100.00 × 80 % × 95 % = 76.00.
        row("by category 80, discount on discount 95") << "100.00" << "0" << true << kCard << kGold << 95.0 << true << true << 1
                                                       << 50.0 << 80.0 << 2 << false << "1" << "0" << "76.00" << 76.0 << "76.00"
                                                       << "100.00" << "24.00" << "76.00";
        // The walk-in type takes the category 75 instead of its own 90, despite memberMode 1.
        // 20.00 × 75 % = 15.00, times 2 is 30.00 against a list amount of 40.00. Profit is 30.00 −
        // 2 × 5 = 20.00.
        row("by category, walk-in type takes the category rate") << "20.00" << "0" << true << kNoCard << kNoCard << 90.0 << true
                                                                 << true << 1 << 50.0 << 75.0 << 1 << false << "2" << "5"
                                                                 << "15.00" << 75.0 << "30.00" << "40.00" << "10.00" << "20.00";
        // Minimum price.
        row("raised to the minimum price") << "10.00" << "8.00" << true << kCard << kGold << 50.0 << true << false << 0 << 100.0
                                           << -1.0 << 0 << false << "1" << "6" << "8.00" << 80.0 << "8.00" << "10.00" << "2.00"
                                           << "2.00";
        // A price below the minimum is raised to it, and the rate is recomputed from the raised
        // price. In the previous row, 10.00 at 50 % is 5.00, raised to 8.00, so the rate is 80.
        // Here a list price of 0.00 makes the rate 0, and the discount goes negative (0.00 −
        // 1.00).
        row("minimum over a list price of 0: rate 0") << "0.00" << "1.00" << true << kCard << kGold << 95.0 << true << false
                                                      << 0 << 100.0 << -1.0 << 0 << false << "1" << "0" << "1.00" << 0.0
                                                      << "1.00" << "0.00" << "-1.00" << "1.00";
        // 3.00 at 50 % is 1.50, which is raised to 2.00; 2.00 / 3.00 gives the rate 66.67 after
        // rounding to two decimals.
        row("minimum rate rounded to two decimals") << "3.00" << "2.00" << true << kCard << kGold << 50.0 << true << false << 0
                                                    << 100.0 << -1.0 << 0 << false << "1" << "0" << "2.00" << 66.67 << "2.00"
                                                    << "3.00" << "1.00" << "2.00";
        // Rounding to the fen.
        row("0.50 at 95 % is 0.48") << "0.50" << "0" << true << kCard << kGold << 95.0 << true << false << 0 << 100.0 << -1.0
                                    << 0 << false << "1" << "0" << "0.48" << 95.0 << "0.48" << "0.50" << "0.02" << "0.48";
        // The price is rounded before it is multiplied. 9.99 × 85 % = 8.4915 → 8.49, so the amount
        // is 8.49 × 1.5 = 12.735 → 12.74 and the list amount 14.985 → 14.99, leaving a discount of
        // 2.25. Cost 5.55 × 1.5 = 8.325 → 8.33 gives profit 4.41. In the row before, 0.50 × 95 % =
        // 0.475 comes out as 0.48.
        row("price rounded before the amount") << "9.99" << "0" << true << kCard << kGold << 85.0 << true << false << 0 << 100.0
                                               << -1.0 << 0 << false << "1.5" << "5.55" << "8.49" << 85.0 << "12.74" << "14.99"
                                               << "2.25" << "4.41";
        // Non-discountable goods keep the list price, so 1.15 × 3 = 3.45 and profit is 3.45 − 3 ×
        // 0.38 = 2.31.
        row("1.15 times 3") << "1.15" << "0" << false << kCard << kGold << 95.0 << true << false << 0 << 100.0 << -1.0 << 0
                            << false << "3" << "0.38" << "1.15" << 100.0 << "3.45" << "3.45" << "0.00" << "2.31";
        // Gifts.
        row("gift: price 0, discount the list amount, negative profit")
            << "12.50" << "10.00" << true << kCard << kGold << 95.0 << true << false << 0 << 100.0 << -1.0 << 0 << true << "2"
            << "4.00" << "0.00" << 95.0 << "0.00" << "25.00" << "25.00" << "-8.00";
    }

    // Copies the row's settings into SystemParameters and a LineInput, then checks the six
    // computed fields. It also checks that the gift flag, quantity text, list price, minimum and
    // goods name are carried into the line unchanged.
    void priceGoodsLine()
    {
        QFETCH(QString, list);
        QFETCH(QString, minimum);
        QFETCH(bool, discountable);
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(double, memberRate);
        QFETCH(bool, typeDiscount);
        QFETCH(bool, promotion);
        QFETCH(int, promotionMode);
        QFETCH(double, storeRate);
        QFETCH(double, categoryRate);
        QFETCH(int, memberMode);
        QFETCH(bool, gift);
        QFETCH(QString, quantity);
        QFETCH(QString, cost);

        SystemParameters p;
        p.会员是否享受按会员类型打折优惠 = typeDiscount;
        p.当前是否促销 = promotion;
        p.促销打折方式 = promotionMode;
        p.促销打折_全场打折率 = storeRate;
        p.促销打折_会员打折方式 = memberMode;
        SalePricing::LineInput in;
        // A gift line is priced at 0.00 whatever the minimum. In the gift row, 2 × 12.50 gives a
        // list amount and discount of 25.00 and profit 0 − 2 × 4.00 = −8.00, while the rate column
        // still shows the member's 95.
        in.gift = gift;
        in.quantity = quantity;
        // A negative categoryRate stands for a category without a row and is passed as nullopt;
        // this is what separates "row 70" from "no row: 100".
        const std::optional<double> category = categoryRate < 0 ? std::nullopt : std::optional<double>(categoryRate);
        const SaleLine l = SalePricing::PriceGoodsLine(goods(list, minimum, discountable, cost), member(name, type, memberRate),
                                                       p, category, in);
        // Money is compared through toString, so a price of 85.5 must print as "85.50" to match
        // the row.
        QTEST(l.单价.toString(), "price");
        QTEST(l.打折率, "rate");
        QTEST(l.合计金额.toString(), "amount");
        QTEST(l.原合计金额.toString(), "listAmount");
        QTEST(l.折让金额.toString(), "discount");
        QTEST(l.利润.toString(), "profit");
        QCOMPARE(l.是否赠送, gift);
        QCOMPARE(l.数量, quantity);
        // Running the list text through Money::fromString and toString gives the same two-decimal
        // form the line's 原单价 prints.
        QCOMPARE(l.原单价.toString(), Money::fromString(list).toString());
        QCOMPARE(l.最低售价.toString(), Money::fromString(minimum).toString());
        QCOMPARE(l.商品名称, QStringLiteral("Kellogg's 玉米片"));
    }

    // ParseNumber accepts surrounding blanks and a leading minus. It rejects blank text, trailing
    // letters, quote-and-dash text and "inf". FormatNumber prints the shortest decimal text, so
    // "1.50" becomes "1.5".
    void numbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("shortest");
        QTest::newRow("whole") << "2" << true << "2";
        QTest::newRow("fraction") << " 1.50 " << true << "1.5";
        QTest::newRow("negative") << "-3" << true << "-3";
        QTest::newRow("blank") << "  " << false << "";
        QTest::newRow("letters") << "2x" << false << "";
        QTest::newRow("quote") << "' or 1=1 --" << false << "";
        QTest::newRow("infinity") << "inf" << false << "";
    }
    void numbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        double v = 0;
        // On failure only the return value is checked; the shortest form is looked up only for
        // accepted text.
        QCOMPARE(SalePricing::ParseNumber(text, &v), ok);
        if (ok) QTEST(SalePricing::FormatNumber(v), "shortest");
    }

    // RateOf gives price over list amount as a percentage rounded to two decimals. 1.00 / 3.00
    // gives 33.33, and a zero list amount gives 0 instead of a division by zero.
    void rateOfListAmountZeroIsZero()
    {
        QCOMPARE(SalePricing::RateOf(Money::fromString(QStringLiteral("5.00")), Money()), 0.0);
        QCOMPARE(SalePricing::RateOf(Money::fromString(QStringLiteral("1.00")), Money::fromString(QStringLiteral("3.00"))), 33.33);
        // 0.1 + 0.2 is not exactly 0.3 as a double, so FormatNumber must round before printing to
        // yield "0.3".
        QCOMPARE(SalePricing::FormatNumber(0.1 + 0.2), QStringLiteral("0.3"));
    }

    // --- the receipt model ---

    void newReceiptNumberAndReset()
    {
        // Fills the receipt with a member, a line and pending goods so that NewReceipt has state
        // to clear.
        SaleReceipt r;
        r.member = member(kCard, kGold, 95);
        r.AppendLine(SalePricing::LineAtPrice(goods(QStringLiteral("5.00")), Money::fromString(QStringLiteral("5.00")),
                                              QStringLiteral("2")));
        r.pending = goods(QStringLiteral("1.00"));
        // The number is "NO." followed by the two codes and the time as yyMMddhhmmss: 0001 + 001 +
        // 260305090807.
        r.NewReceipt(QStringLiteral("0001"), QStringLiteral("001"), QDateTime(QDate(2026, 3, 5), QTime(9, 8, 7)));
        QCOMPARE(r.number, QStringLiteral("NO.0001001260305090807"));
        QVERIFY(!r.hasLines());
        QVERIFY(!r.pending);
        // Resetting unchooses the member and puts its rate back to 100.
        QVERIFY(!r.member.isChosen());
        QCOMPARE(r.member.rate, 100.0);
        QCOMPARE(r.totalQuantityText(), QStringLiteral("0"));
        QCOMPARE(r.totalAmount.toString(), QStringLiteral("0.00"));
    }

    // The receipt starts with 2 × 5.00 = 10.00 and 1 × 3.00 = 3.00, for quantity 3 and total
    // 13.00, which a rejected quantity leaves in place. "3" gives 9.00, quantity 5 and total
    // 19.00; "0.5" gives 1.50, quantity 2.5 and total 11.50. "2,5" is refused, so a comma is not
    // taken as a decimal point.
    void changeLastQuantity_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("lastAmount");
        QTest::addColumn<QString>("totalQuantity");
        QTest::addColumn<QString>("total");
        QTest::newRow("blank") << " " << "销售数量不能为空,请您重新输入" << "3.00" << "3" << "13.00";
        QTest::newRow("not a number") << "2,5" << "销售数量的数字格式有误,请您重新输入" << "3.00" << "3" << "13.00";
        QTest::newRow("three") << "3" << "" << "9.00" << "5" << "19.00";
        QTest::newRow("fraction") << "0.5" << "" << "1.50" << "2.5" << "11.50";
    }
    void changeLastQuantity()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, message);
        SaleReceipt r;
        r.AppendLine(SalePricing::LineAtPrice(goods(QStringLiteral("5.00")), Money::fromString(QStringLiteral("5.00")),
                                              QStringLiteral("2")));
        // The second line's list price 4.00 differs from its sold price 3.00 and its cost is 1.00,
        // so the checks below cover list amount, discount and profit after the change.
        r.AppendLine(SalePricing::LineAtPrice(goods(QStringLiteral("4.00"), QStringLiteral("0"), true, QStringLiteral("1.00")),
                                              Money::fromString(QStringLiteral("3.00")), QStringLiteral("1")));
        const SaleResult res = r.ChangeLastQuantity(quantity);
        QCOMPARE(res.message, message);
        QTEST(r.lines.last().合计金额.toString(), "lastAmount");
        QTEST(r.totalQuantityText(), "totalQuantity");
        QTEST(r.totalAmount.toString(), "total");
        // totalAmount is a running total and must match a fresh sum over the lines after every
        // change, including refused ones.
        QCOMPARE(r.totalAmount, r.sumAmount());
        if (message.isEmpty()) {
            const SaleLine &l = r.lines.last();
            // After a quantity change the derived fields follow the stored unit prices. With "3"
            // the list amount is 12.00, the discount 12.00 − 9.00 = 3.00 and the profit 9.00 − 3 ×
            // 1.00 = 6.00.
            QCOMPARE(l.原合计金额, l.原单价.times(l.quantity()));
            QCOMPARE(l.折让金额, l.原合计金额 - l.合计金额);
            QCOMPARE(l.利润, l.合计金额 - l.进货价.times(l.quantity()));
        }
        // The first line never changes.
        QCOMPARE(r.lines.first().合计金额.toString(), QStringLiteral("10.00"));
    }

    // With no lines, even unparseable text is not an error: the result is ok and nothing changed.
    void changeQuantityWithoutLinesDoesNothing()
    {
        SaleReceipt r;
        const SaleResult res = r.ChangeLastQuantity(QStringLiteral("abc"));
        QVERIFY(res.ok());
        QVERIFY(!res.changed);
    }

    // The base line is 3 × 10.00 with minimum 6.00 (30.00). Without pending goods, the new price
    // replaces the last line's price at its own quantity and the box is ignored: 7.50 gives 22.50
    // and rate 75. With pending goods, a line is added at the box quantity: 2 × 7.00 with rate
    // 7.00 / 8.00 = 87.5 brings the total to 44.00, and 3 × 6.00 brings it to 48.00.
    void repriceLastLine_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("quantityBox");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("lastPrice");
        QTest::addColumn<QString>("lastQuantity");
        QTest::addColumn<double>("lastRate");
        QTest::addColumn<QString>("total");
        // The goods on the line and the pending goods both have minimum 6.00, so one message text
        // serves every refusal row.
        const QString minMsg = QStringLiteral("该商品的最低售价为:6.00元,不能低于最低售价销售");
        // The receipt holds one line of 3 x 10.00 (minimum 6.00); a pending
        // goods item has list price 8.00 and minimum 6.00.
        QTest::newRow("last line at its own quantity") << false << "7.50" << "1" << "" << 1 << "7.50" << "3" << 75.0 << "22.50";
        QTest::newRow("last line under the minimum") << false << "5.99" << "1" << minMsg << 1 << "10.00" << "3" << 100.0 << "30.00";
        QTest::newRow("blank") << false << " " << "1" << "单价不能为空,请重新输入" << 1 << "10.00" << "3" << 100.0 << "30.00";
        QTest::newRow("not an amount") << false << "7,5" << "1" << "销售单价的金额格式有误,请您重新输入" << 1 << "10.00" << "3"
                                       << 100.0 << "30.00";
        QTest::newRow("pending goods, quantity box 2") << true << "7.00" << "2" << "" << 2 << "7.00" << "2" << 87.5 << "44.00";
        QTest::newRow("pending goods under the minimum") << true << "5.00" << "2" << minMsg << 1 << "10.00" << "3" << 100.0
                                                         << "30.00";
        QTest::newRow("pending goods, rate of a third") << true << "6.00" << "3" << "" << 2 << "6.00" << "3" << 75.0 << "48.00";
    }
    void repriceLastLine()
    {
        QFETCH(bool, pending);
        QFETCH(QString, price);
        QFETCH(QString, quantityBox);
        QFETCH(QString, message);
        SaleReceipt r;
        r.AppendLine(SalePricing::LineAtPrice(goods(QStringLiteral("10.00"), QStringLiteral("6.00")),
                                              Money::fromString(QStringLiteral("10.00")), QStringLiteral("3")));
        if (pending) r.pending = goods(QStringLiteral("8.00"), QStringLiteral("6.00"));
        const SaleResult res = r.RepriceLastLine(price, quantityBox);
        QCOMPARE(res.message, message);
        QTEST(int(r.lines.size()), "lines");
        QTEST(r.lines.last().单价.toString(), "lastPrice");
        QTEST(r.lines.last().数量, "lastQuantity");
        QTEST(r.lines.last().打折率, "lastRate");
        QTEST(r.totalAmount.toString(), "total");
        QCOMPARE(r.totalAmount, r.sumAmount());
        // A refused price keeps the goods waiting for the next try.
        QCOMPARE(bool(r.pending), pending && !message.isEmpty());
    }

    // The rate must lie in 0..100, and the new price is the list price times the rate. 85 gives
    // 8.50, or 25.50 for 3, while 59 gives 5.90, under the 6.00 minimum, and is refused. For
    // pending goods, 95 % of 8.00 is 7.60, added at quantity 2 as 15.20 for a total of 45.20; 70 %
    // gives 5.60 and is refused. "8O" holds a letter O.
    void rerateLastLine_data()
    {
        QTest::addColumn<bool>("pending");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("lastPrice");
        QTest::addColumn<double>("lastRate");
        QTest::addColumn<QString>("total");
        const QString minMsg = QStringLiteral("该商品的最低售价为:6.00元,不能低于最低售价销售");
        QTest::newRow("last line 85 %") << false << "85" << "" << 1 << "8.50" << 85.0 << "25.50";
        QTest::newRow("last line under the minimum") << false << "59" << minMsg << 1 << "10.00" << 100.0 << "30.00";
        QTest::newRow("blank") << false << "" << "销售折率不能为空,请重新输入" << 1 << "10.00" << 100.0 << "30.00";
        QTest::newRow("not a number") << false << "8O" << "销售折率的数字格式有误,请您重新输入" << 1 << "10.00" << 100.0 << "30.00";
        QTest::newRow("over 100") << false << "100.5" << "销售折率不能大于100或是小于0,请重新输入" << 1 << "10.00" << 100.0
                                  << "30.00";
        QTest::newRow("below 0") << false << "-1" << "销售折率不能大于100或是小于0,请重新输入" << 1 << "10.00" << 100.0 << "30.00";
        QTest::newRow("pending 95 % of 8.00") << true << "95" << "" << 2 << "7.60" << 95.0 << "45.20";
        QTest::newRow("pending under the minimum") << true << "70" << minMsg << 1 << "10.00" << 100.0 << "30.00";
    }
    void rerateLastLine()
    {
        QFETCH(bool, pending);
        QFETCH(QString, rate);
        QFETCH(QString, message);
        SaleReceipt r;
        r.AppendLine(SalePricing::LineAtPrice(goods(QStringLiteral("10.00"), QStringLiteral("6.00")),
                                              Money::fromString(QStringLiteral("10.00")), QStringLiteral("3")));
        if (pending) r.pending = goods(QStringLiteral("8.00"), QStringLiteral("6.00"));
        // "2" is the quantity box; it applies only to a pending-goods line, since the existing
        // line keeps 3 as checked below.
        const SaleResult res = r.RerateLastLine(rate, QStringLiteral("2"));
        QCOMPARE(res.message, message);
        QTEST(int(r.lines.size()), "lines");
        QTEST(r.lines.last().单价.toString(), "lastPrice");
        QTEST(r.lines.last().打折率, "lastRate");
        QTEST(r.totalAmount.toString(), "total");
        QCOMPARE(r.totalAmount, r.sumAmount());
        if (message.isEmpty() && !pending) QCOMPARE(r.lines.last().数量, QStringLiteral("3"));
    }

    // Builds three lines of 2 × 1.00, 2 × 2.00 and 2 × 3.00. Indexes 3 and −1 fall outside 0..2
    // and are refused. Removing index 1 shifts the 3.00 line down and leaves quantity 4 and amount
    // 2.00 + 6.00 = 8.00.
    void removeSelectedLine()
    {
        SaleReceipt r;
        for (const char *p : {"1.00", "2.00", "3.00"})
            r.AppendLine(SalePricing::LineAtPrice(goods(QString::fromUtf8(p)), Money::fromString(QString::fromUtf8(p)),
                                                  QStringLiteral("2")));
        QVERIFY(!r.RemoveSelectedLine(3));
        QVERIFY(!r.RemoveSelectedLine(-1));
        QVERIFY(r.RemoveSelectedLine(1));
        QCOMPARE(r.lines.size(), 2);
        QCOMPARE(r.lines[1].单价.toString(), QStringLiteral("3.00"));
        QCOMPARE(r.totalQuantityText(), QStringLiteral("4"));
        QCOMPARE(r.totalAmount.toString(), QStringLiteral("8.00"));
    }
};

QTEST_GUILESS_MAIN(TstSalePricing)
#include "tst_salepricing.moc"
