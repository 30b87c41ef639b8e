/*
 * Checks the sale settlement rules without a database or widgets. SaleSettlement::Confirm
 * validates the typed cash and card amounts against the amount due, the member's card balance and
 * the debt limits in SystemParameters. It returns a message, the field to focus, the change and
 * the amounts it took. PrefillFor and ChangeText serve the same dialog, while
 * SalePosting::ComputePoints and IntroducerShare compute what a sale earns. Each table-driven slot
 * reads the row its _data partner adds, fills the parameters and the input, and compares the
 * result field by field.
 */
#include "sales/SalePosting.h"
#include "sales/SaleSettlement.h"

#include <QTest>

namespace {
// Parses a UTF-8 literal through Money::fromString so the PrefillFor and ChangeText calls below
// stay short.
Money M(const char *t) { return Money::fromString(QString::fromUtf8(t)); }
} // namespace

class TstSaleSettlement : public QObject {
    Q_OBJECT
private slots:
    // An empty message marks an accepted row, whose focus is None. Rejected rows leave change and
    // method empty because confirm compares those two only when the result is ok.
    void confirm_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<bool>("noCard");
        QTest::addColumn<bool>("debtAllowed");
        QTest::addColumn<QString>("maxDebt");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("focus");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("method");
        // The focus column is an int, so the SaleField values are stored as ints and compared with
        // r.focus cast the same way.
        const int none = int(SaleField::None), cash = int(SaleField::Cash), card = int(SaleField::Card);
        const QString short_ = QStringLiteral("收取金额(现金支付＋卡内支付)不能小于应收金额,请您重新输入");
        const QString overBalance = QStringLiteral("卡内支付金额不能超过该会员卡内剩余金额");
        // The expected text carries the amount 100.00, so only rows whose maxDebt is 100.00 may
        // expect it.
        const QString overDebt = QStringLiteral("允许会员卡内欠款,不过卡内欠款金额不能高于 100.00 元");
        const QString overDue = QStringLiteral("卡内支付金额不能超过该本应结算的＂应收金额＂");
        const QString negative = QStringLiteral("现金支付和卡内支付不能为负数,请您重新输入");
        // A walk-in member pays 100.00 against 85.50, so the change is 100.00 − 85.50 = 14.50.
        QTest::newRow("cash with change") << "85.50" << "0" << true << false << "0" << "100.00" << "0" << "" << none << "14.50"
                                          << "现金支付";
        QTest::newRow("card only") << "85.50" << "200" << false << false << "0" << "0" << "85.50" << "" << none << "0.00"
                                   << "卡内支付";
        // 35.50 + 50.00 covers 85.50 exactly with a balance of 200. The change is 0.00 and both
        // methods are named.
        QTest::newRow("cash and card") << "85.50" << "200" << false << false << "0" << "35.50" << "50.00" << "" << none
                                       << "0.00" << "现金支付+卡内支付";
        // Empty cash and card texts parse as zero, which meets a due of 0.00.
        QTest::newRow("blank fields count as 0") << "0.00" << "0" << true << false << "0" << "" << "" << "" << none << "0.00"
                                                 << "现金支付";
        // One fen short, 85.49 < 85.50, is refused and the cash field takes the focus.
        QTest::newRow("short of the amount due") << "85.50" << "0" << true << false << "0" << "85.49" << "0" << short_ << cash
                                                 << "" << "";
        // A card amount of 60.00 exceeds the balance of 50.00 with debt not allowed. It is refused
        // even though 40 + 60 covers the due.
        QTest::newRow("card over the balance") << "100.00" << "50.00" << false << false << "0" << "40" << "60.00" << overBalance
                                               << card << "" << "";
        // A negative balance does not block a sale that takes nothing from the card.
        QTest::newRow("member in debt pays in cash") << "10.00" << "-20.00" << false << false << "0" << "10" << "0" << ""
                                                     << none << "0.00" << "现金支付";
        // With the balance at −20.00 and debt not allowed, any card amount is over the balance.
        QTest::newRow("member in debt cannot pay by card") << "10.00" << "-20.00" << false << false << "0" << "5" << "5"
                                                           << overBalance << card << "" << "";
        // Debt is allowed up to 100.00. Taking 140.00 from a balance of 50.00 leaves −90.00,
        // inside the limit, and 60 + 140 meets the 200.00 due.
        QTest::newRow("debt within the maximum") << "200.00" << "50.00" << false << true << "100.00" << "60" << "140.00" << ""
                                                 << none << "0.00" << "现金支付+卡内支付";
        // Taking 160.00 from 50.00 would leave −110.00, beyond the 100.00 limit, so the debt
        // message is chosen.
        QTest::newRow("debt over the maximum") << "200.00" << "50.00" << false << true << "100.00" << "40" << "160.00" << overDebt
                                               << card << "" << "";
        // The card may not pay more than the due, even when the balance could cover it.
        QTest::newRow("card over the amount due") << "50.00" << "500.00" << false << false << "0" << "0" << "60.00" << overDue
                                                  << card << "" << "";
        // −5 cash plus 15.00 card would sum to the due of 10.00, yet the negative amount is
        // refused.
        QTest::newRow("negative cash") << "10.00" << "500.00" << false << false << "0" << "-5" << "15.00" << negative << cash
                                       << "" << "";
        QTest::newRow("negative card") << "10.00" << "500.00" << false << false << "0" << "20" << "-10.00" << negative << card
                                       << "" << "";
        // A walk-in member's card text is ignored. The change check in confirm, 10 + card − 10 =
        // 0.00, holds only if the card amount taken is zero.
        QTest::newRow("walk-in pays no card amount") << "10.00" << "0" << true << false << "0" << "10" << "99" << "" << none
                                                     << "0.00" << "现金支付";
        // The text holds a letter where a digit belongs, so it is not an amount and the cash field
        // gets the focus.
        QTest::newRow("not an amount") << "10.00" << "0" << true << false << "0" << "1O" << "0" << "您所输入的金额格式有误,请您重新输入"
                                       << cash << "" << "";
        // 9.995 passes against 10.00 with change 0.00. The cash taken therefore equals 10.00 at
        // two decimals before the comparison.
        QTest::newRow("compared at the fen") << "10.00" << "0" << true << false << "0" << "9.995" << "0" << "" << none << "0.00"
                                             << "现金支付";
    }
    void confirm()
    {
        QFETCH(QString, due);
        QFETCH(QString, balance);
        QFETCH(bool, noCard);
        QFETCH(bool, debtAllowed);
        QFETCH(QString, maxDebt);
        QFETCH(QString, cash);
        QFETCH(QString, card);
        QFETCH(QString, message);
        QFETCH(int, focus);
        SystemParameters p;
        p.会员是否允许欠款 = debtAllowed;
        p.会员卡内的最高欠款额 = Money::fromString(maxDebt);
        SaleSettlement::Input in;
        in.due = Money::fromString(due);
        in.balance = Money::fromString(balance);
        in.noCardMember = noCard;
        // The amounts go in as typed text, so parsing, blank handling and the format message are
        // Confirm's job.
        in.cash = cash;
        in.card = card;
        // The remark is not validated. Confirm is only expected to carry it unchanged into an
        // accepted result.
        in.remark = QStringLiteral("备注");
        const SaleSettlement::Result r = SaleSettlement::Confirm(in, p);
        QCOMPARE(r.message, message);
        QCOMPARE(int(r.focus), focus);
        if (r.ok()) {
            QTEST(r.change.toString(), "change");
            QTEST(SaleSettlement::PaymentMethod(r.cash, r.card), "method");
            QCOMPARE(r.remark, QStringLiteral("备注"));
            // The change must equal the amounts Confirm took minus the due. That is why the
            // result's cash and card are summed, not the typed texts.
            QCOMPARE(r.cash + r.card - in.due, r.change);
        }
    }

    void prefillAndChange()
    {
        using SaleSettlement::Prefill;
        // PrefillFor(due, balance) works as follows. A balance equal to the due prefills the card
        // and a zero balance the cash. A positive shortfall or a negative balance prefills
        // neither.
        QCOMPARE(SaleSettlement::PrefillFor(M("85.50"), M("85.50")), Prefill::Card);
        QCOMPARE(SaleSettlement::PrefillFor(M("85.50"), M("0")), Prefill::Cash);
        QCOMPARE(SaleSettlement::PrefillFor(M("85.50"), M("20")), Prefill::None);
        QCOMPARE(SaleSettlement::PrefillFor(M("85.50"), M("-20")), Prefill::None);
        // ChangeText works on the raw texts: 100 + 0 − 85.50 gives 14.50. An empty card text, or
        // cash that does not parse, gives an empty string instead of a number.
        QCOMPARE(SaleSettlement::ChangeText(QStringLiteral("100"), QStringLiteral("0"), M("85.50")), QStringLiteral("14.50"));
        QCOMPARE(SaleSettlement::ChangeText(QStringLiteral("100"), QString(), M("85.50")), QString());
        QCOMPARE(SaleSettlement::ChangeText(QStringLiteral("abc"), QStringLiteral("0"), M("85.50")), QString());
    }

    void points_data()
    {
        QTest::addColumn<int>("mode");          // 0 by amount, 1 by quantity
        QTest::addColumn<QString>("perPoint");  // yuan or items per point
        QTest::addColumn<bool>("carry");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<int>("quantity");
        QTest::addColumn<double>("stored");
        QTest::addColumn<double>("earned");
        QTest::addColumn<double>("remainder");
        QTest::addColumn<bool>("setsRemainder");
        // The rate is 10 yuan a point with carry. 37.00 / 10 = 3.7, plus the stored 0.5, gives
        // 4.2, so 4 points are earned and 0.2 is stored.
        QTest::newRow("amount, carry, remainder 0.5") << 0 << "10" << true << "37.00" << 0 << 0.5 << 4.0 << 0.2 << true;
        // Without carry the stored 0.5 is ignored. 3.7 earns 3, and the remainder is neither kept
        // nor written.
        QTest::newRow("amount, no carry") << 0 << "10" << false << "37.00" << 0 << 0.5 << 3.0 << 0.0 << false;
        QTest::newRow("quantity 2 + 2 at 3 per point") << 1 << "3" << false << "0" << 4 << 0.0 << 1.0 << 0.0 << false;
        // Four items at 3 a point: 4 / 3 rounds to 1.33, so 1 point is earned and 0.33 is carried.
        QTest::newRow("quantity with carry") << 1 << "3" << true << "0" << 4 << 0.0 << 1.0 << 0.33 << true;
        // 2.99 / 3 = 0.9967 rounds to 1.00 before the whole part is taken, giving 1 point and no
        // remainder.
        QTest::newRow("rounded to two decimals before the whole part") << 0 << "3" << true << "2.99" << 0 << 0.0 << 1.0 << 0.0
                                                                       << true;
        // 5.00 / 10 = 0.5, plus the stored −1.2, gives −0.7. Nothing is earned and the negative
        // total is carried.
        QTest::newRow("negative remainder after returns") << 0 << "10" << true << "5.00" << 0 << -1.2 << 0.0 << -0.7 << true;
        // A zero amount per point earns nothing and leaves the stored 0.25 as the remainder.
        QTest::newRow("zero per point earns nothing") << 0 << "0" << true << "50.00" << 0 << 0.25 << 0.0 << 0.25 << true;
    }
    void points()
    {
        QFETCH(int, mode);
        QFETCH(QString, perPoint);
        QFETCH(bool, carry);
        QFETCH(QString, amount);
        QFETCH(int, quantity);
        QFETCH(double, stored);
        SystemParameters p;
        p.会员积分方式 = mode;
        p.会员积分_金额 = Money::fromString(perPoint);
        // Both per-point settings come from the same text, and quantity mode reads it as an
        // integer.
        p.会员积分_数量 = perPoint.toInt();
        p.会员积分剩余金额累计到下次积分 = carry;
        const SalePosting::Points r = SalePosting::ComputePoints(p, Money::fromString(amount), quantity, stored);
        QTEST(r.earned, "earned");
        QTEST(r.remainder, "remainder");
        QTEST(r.setsRemainder, "setsRemainder");
    }

    void introducerShare()
    {
        // The share is the first value divided by the second, at two decimals: 25 / 10 = 2.5 and
        // 10 / 3 = 3.33. A zero or negative divisor gives 0.
        QCOMPARE(SalePosting::IntroducerShare(25, 10), 2.5);
        QCOMPARE(SalePosting::IntroducerShare(10, 3), 3.33);
        QCOMPARE(SalePosting::IntroducerShare(25, 0), 0.0);
        QCOMPARE(SalePosting::IntroducerShare(25, -5), 0.0);
    }
};

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TstSaleSettlement)
#include "tst_salesettlement.moc"
