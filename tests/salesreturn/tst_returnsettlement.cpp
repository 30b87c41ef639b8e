// The refund checks of "退售结算" and the lines of the printed return
// receipt on both printer routes.
#include "framework/TextHelpers.h"
#include "sales/SalePricing.h"
#include "sales/SaleReceiptLayout.h"
#include "sales/SaleSettlement.h"

#include <QTest>

namespace {
// Parses a literal amount with Money::fromString, so expected values and inputs read as plain
// text.
Money M(const char *t) { return Money::fromString(QString::fromUtf8(t)); }
} // namespace

class TstReturnSettlement : public QObject {
    Q_OBJECT
private slots:
    // In each row, an empty message together with SaleField::None means the refund is accepted.
    // Otherwise the message names the rule that failed and the focus names the field to retype.
    // For example, 50 + 30 against 80 matches exactly and is accepted, while 50 + 20 = 70 falls
    // short and 60 + 30 = 90 goes over; both of those are refused with the focus on cash.
    void confirm_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<bool>("noCard");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        // The focus column is an int, so the SaleField values are cast once here and reused in the
        // rows.
        const int none = int(SaleField::None), cashF = int(SaleField::Cash), cardF = int(SaleField::Card);
        const QString less = QStringLiteral("退还金额(退付现金＋退回卡内)不能小于应退金额,请您重新输入");
        const QString more = QStringLiteral("退还金额(退付现金＋退回卡内)不能大于应退金额,请您重新输入");
        const QString overCard = QStringLiteral("退回卡内金额不能超过该本应结算的＂应退金额＂");
        const QString negative = QStringLiteral("退付现金和退回卡内不能为负数,请您重新输入");
        QTest::newRow("50 + 30 for 80") << "80.00" << false << "50.00" << "30.00" << "" << none;
        QTest::newRow("50 + 20 for 80") << "80.00" << false << "50.00" << "20.00" << less << cashF;
        QTest::newRow("60 + 30 for 80") << "80.00" << false << "60.00" << "30.00" << more << cashF;
        // A card refund of 90.00 against 80.00 due is reported by its own card rule, with the
        // focus on the card, and not as the sum being too large.
        QTest::newRow("card over the due") << "80.00" << false << "0" << "90.00" << overCard << cardF;
        // Blank cash counts as nothing, so 0 + 80.00 meets the due.
        QTest::newRow("blank cash, card all") << "80.00" << false << "" << "80.00" << "" << none;
        // The sum is exactly 80.00 (-10 + 90), yet the row is refused; a matching total does not
        // get past the sign check.
        QTest::newRow("cash below 0") << "80.00" << false << "-10.00" << "90.00" << negative << cashF;
        QTest::newRow("card below 0") << "80.00" << false << "90.00" << "-10.00" << negative << cardF;
        // For the walk-in member the typed card amount is dropped, so 80.00 cash alone meets the
        // due; confirm() then checks that the card result is zero.
        QTest::newRow("walk-in: card ignored") << "80.00" << true << "80.00" << "80.00" << "" << none;
        // The letter o in place of a zero makes the cash text unparseable.
        QTest::newRow("not an amount") << "80.00" << false << "8o" << "0" << "您所输入的金额格式有误,请您重新输入" << cashF;
        // With nothing due, two blank fields are accepted.
        QTest::newRow("nothing due") << "0.00" << false << "" << "" << "" << none;
    }
    // Runs the return-direction confirmation on each row. Only for accepted rows does it check
    // that cash plus card equals the due, that no change is given and that the remark passes
    // through.
    void confirm()
    {
        QFETCH(QString, due);
        QFETCH(bool, noCard);
        QFETCH(QString, cash);
        QFETCH(QString, card);
        SaleSettlement::Input in;
        in.due = Money::fromString(due);
        in.balance = M("-500.00");   // a refund never looks at the balance
        in.noCardMember = noCard;
        in.cash = cash;
        in.card = card;
        in.remark = QStringLiteral("备注");
        const auto r = SaleSettlement::Confirm(in, SystemParameters(), SaleDirection::Return);
        QTEST(r.message, "message");
        QTEST(int(r.focus), "focus");
        if (r.ok()) {
            QCOMPARE(r.cash + r.card, in.due);
            QCOMPARE(r.change, Money());
            QCOMPARE(r.remark, QStringLiteral("备注"));
            if (noCard) QCOMPARE(r.card, Money());
        }
    }

    // OtherRefund returns the due minus the typed field as text, for example 80 - 50 = 30.00. A
    // typed amount above the due gives a negative text, and unparseable text gives an empty
    // string.
    void otherFieldAndMethod()
    {
        QCOMPARE(SaleSettlement::OtherRefund(QStringLiteral("50"), M("80.00")), QStringLiteral("30.00"));
        QCOMPARE(SaleSettlement::OtherRefund(QStringLiteral("100"), M("80.00")), QStringLiteral("-20.00"));
        QCOMPARE(SaleSettlement::OtherRefund(QStringLiteral("x"), M("80.00")), QString());
        // The return labels depend on which amounts are non-zero: both give the combined label and
        // card alone gives the card label. Two zeros fall back to the cash label. Without a
        // direction, the sale labels are used.
        QCOMPARE(SaleSettlement::PaymentMethod(M("1"), M("1"), SaleDirection::Return), QStringLiteral("退付现金+退回卡内"));
        QCOMPARE(SaleSettlement::PaymentMethod(Money(), M("1"), SaleDirection::Return), QStringLiteral("退回卡内"));
        QCOMPARE(SaleSettlement::PaymentMethod(Money(), Money(), SaleDirection::Return), QStringLiteral("退付现金"));
        QCOMPARE(SaleSettlement::PaymentMethod(M("1"), M("1")), QStringLiteral("现金支付+卡内支付"));
    }

    // Covers the two printer layouts for a card member, plus the port layout for the walk-in
    // member.
    void receiptLines_data()
    {
        QTest::addColumn<bool>("ordinary");
        QTest::addColumn<bool>("noCard");
        QTest::newRow("port") << false << false;
        QTest::newRow("ordinary printer") << true << false;
        QTest::newRow("port, walk-in") << false << true;
    }
    void receiptLines()
    {
        QFETCH(bool, ordinary);
        QFETCH(bool, noCard);
        SaleReceiptLayout::Data d;
        d.direction = SaleDirection::Return;
        d.title1 = QStringLiteral("泽沃超市");
        d.footer1 = QStringLiteral("谢谢惠顾");
        d.posNo = QStringLiteral("001");
        d.number = QStringLiteral("NO.0001001260504101112");
        d.now = QDateTime(QDate(2026, 5, 4), QTime(10, 15, 0));
        d.member.编号 = QStringLiteral("000100001");
        d.member.卡号 = QStringLiteral("C0001");
        d.member.姓名 = noCard ? SaleMember::NoCardName() : QStringLiteral("张三");
        d.member.卡内金额 = M("500.00");
        SaleGoods g;
        g.名称 = QStringLiteral("面包");
        g.零售价 = M("10.00");
        // Two loaves at 9.00, below the 10.00 list price, make the 18.00 total, which the refund
        // splits as 8.00 cash and 10.00 card.
        d.lines << SalePricing::LineAtPrice(g, M("9.00"), QStringLiteral("2"));
        d.totalQuantity = QStringLiteral("2");
        d.total = M("18.00");
        d.cash = M("8.00");
        d.card = M("10.00");
        d.remark = QStringLiteral("坏了");
        const QStringList lines = SaleReceiptLayout::Lines(d, ordinary);
        const QString dash32(32, QLatin1Char('-'));
        // The left half of each pair line is cut or padded to these widths, 20 and 25 on the
        // ordinary printer or 16 and 20 on the port, so the right halves line up.
        const int pay = ordinary ? 20 : 16, bal = ordinary ? 25 : 20;
        // The number line must be found and must not be the first line, since the titles come
        // before it.
        const int at = int(lines.indexOf(QStringLiteral("单号:NO.0001001260504101112")));
        QVERIFY(at > 0);
        // After the goods lines and their dashes: totals, refunds, balance.
        QStringList tail{SaleReceiptLayout::CutText(QStringLiteral("合计总数:2"), pay) + QStringLiteral("合计总额:18.00"),
                         SaleReceiptLayout::CutText(QStringLiteral("现金退还:8.00"), pay) + QStringLiteral("卡内退还:10.00"),
                         dash32};
        // Only a card member gets the balance line: 500.00 before, plus the 10.00 card refund,
        // leaves 510.00.
        if (!noCard)
            tail << SaleReceiptLayout::CutText(QStringLiteral("卡内原余额:500.00"), bal) + QStringLiteral("现余:510.00") << dash32;
        tail << QStringLiteral("备注:坏了") << dash32 << zv::CenterText(QStringLiteral("谢谢惠顾"), 32);
        // Skips the number line and the four lines after it, then compares everything to the end,
        // footer included.
        QCOMPARE(lines.mid(at + 5), tail);
        // Width is counted with GbkLength, so each Chinese character counts as two; the padded
        // left half must come to exactly the pay width.
        QCOMPARE(zv::GbkLength(tail[0].left(tail[0].indexOf(QStringLiteral("合计总额")))), pay);
        // No sale figures on a return.
        QVERIFY(!lines.join(QLatin1Char('\n')).contains(QStringLiteral("找零金额")));
    }
};

QTEST_GUILESS_MAIN(TstReturnSettlement)
#include "tst_returnsettlement.moc"
