// The return posting on both engines: the rows of a return, the reversal of
// stock, sales counters, purchases, card and points, the introducers' points
// taken back, refusals against the current rows, a failure after each
// statement, a lost commit answer, and tills returning and selling on one
// card at once.
#include "sales/SaleFixture.h"

#include <QMutex>
#include <QThread>
#include <atomic>

namespace {
// Member numbers: in init A names B as its introducer and B names C, so a return by A can reach B
// and, when several levels are allowed, C.
const QString A = QStringLiteral("000100001");
const QString B = QStringLiteral("000100002");
const QString C = QStringLiteral("000100003");
// Goods codes: G1 is cola at 10.00 with cost 6.00, G2 is chips at 3.50 with cost 2.00, and G3 is
// the cancelled cup at 4.00 with cost 1.00 and no stock.
const QString G1 = QStringLiteral("0001000001"), G2 = QStringLiteral("0001000002"), G3 = QStringLiteral("0001000003");

// Derives from ZvError so the catch in failureAfterEachStatementChangesNothing takes it, while the
// fired flag tells it apart from a real failure.
class Injected : public ZvError {
public:
    Injected() : ZvError(QStringLiteral("injected failure")) {}
};

// Parses a decimal literal into Money, so test figures are written as exact strings rather than
// doubles.
Money M(const char *t) { return Money::fromString(QString::fromUtf8(t)); }
} // namespace

// Each slot gets a fresh SaleFixture from init and drops it in cleanup, so no slot sees another's
// rows or parameters.
class TstReturnPosting : public QObject {
    Q_OBJECT
    std::unique_ptr<SaleFixture> f;

    // A return of `member`: `lines` as (goods, quantity) at list price.
    SaleReceipt returnOf(const QString &member, const QList<QPair<QString, QString>> &lines,
                         const QDateTime &start = QDateTime(QDate(2026, 5, 4), QTime(10, 11, 12)))
    {
        // Return receipts are built the same way as sales; only the direction differs, and
        // PostReturn is given the result.
        SaleReceipt r;
        r.direction = SaleDirection::Return;
        // Every receipt shares the same default start time, so two receipts from the same till get
        // the same number, which sameSecondGetsASuffix depends on.
        r.NewReceipt(f->dm.OperatorNo, f->dm.PosNo, start);
        // An empty member picks the walk-in member. A failed lookup aborts the whole run through
        // qFatal rather than failing one slot.
        const auto m = member.isEmpty() ? SaleLookup::SelectNoCardMember(f->db(), r) : SaleLookup::SelectMember(f->db(), r, member);
        if (!m.ok()) qFatal("member %s: %s", qPrintable(member), qPrintable(m.message));
        r.member = m.member;
        // Each line is priced at the goods' list price, so a line's amount is quantity times that
        // price, e.g. 3 cola give 30.00.
        for (const auto &l : lines) r.AppendLine(ListLine(LoadGoods(f->db(), l.first), l.second));
        return r;
    }
    static SalePayment refund(const char *cash, const char *card)
    {
        // Cash and card are the two refund parts; PostReturn checks their sum against the amount
        // due.
        SalePayment p;
        p.cash = M(cash);
        p.card = M(card);
        // Stored in the receipt's 备注 column, as rowsOfACardAndCashRefund checks.
        p.remark = QStringLiteral("退货");
        return p;
    }
    QStringList snapshot()
    {
        // Adds every row of the return header and return line tables to the fixture's snapshot,
        // each row as its table name and cells joined by '|'. Comparing two snapshots then shows
        // any row written, changed or removed.
        QStringList s = f->snapshot();
        for (const QString &table : {QStringLiteral("退货单"), QStringLiteral("退货单信息")})
            for (const auto &row : f->db().fetch(QStringLiteral("SELECT * FROM %1 ORDER BY \"ID\"").arg(Dialect::quoteIdent(table))).rows) {
                QStringList cells{table};
                for (const QVariant &v : row) cells << v.toString();
                s << cells.join(QLatin1Char('|'));
            }
        return s;
    }

private slots:
    // The same tests run on both engines, so the log names the one in use.
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }

    void init()
    {
        f = std::make_unique<SaleFixture>();
        // All three members use this card type.
        f->addMemberType(QStringLiteral("普通卡"), 0, 99999, 100);
        // A starts with 500.00 on the card, 10 points and a remainder of 0.5; B and C start with
        // 10 points and no card money.
        f->addMember(A, QStringLiteral("C0001"), QStringLiteral("张三"), QStringLiteral("普通卡"), QStringLiteral("500.00"), 10, 0.5, B);
        f->addMember(B, QStringLiteral("C0002"), QStringLiteral("李四"), QStringLiteral("普通卡"), QStringLiteral("0"), 10, 0.9, C);
        f->addMember(C, QStringLiteral("C0003"), QStringLiteral("王五"), QStringLiteral("普通卡"), QStringLiteral("0"), 10, 0);
        // Every member starts at 20 bought for 200.00, so a return of 6 worth 41.00 leaves 14 and
        // 159.00.
        f->db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"购买数量\"=20,\"购买总额\"=200"));
        f->addGoods(G1, QStringLiteral("可口可乐"), QStringLiteral("6901"), QStringLiteral("10.00"), QStringLiteral("0"),
                    QStringLiteral("6.00"), 100);
        f->addGoods(G2, QStringLiteral("薯片"), QStringLiteral("6902"), QStringLiteral("3.50"), QStringLiteral("0"),
                    QStringLiteral("2.00"), 100);
        // A goods item cancelled since it was sold can still be taken back.
        f->addGoods(G3, QStringLiteral("旧杯子"), QStringLiteral("6903"), QStringLiteral("4.00"), QStringLiteral("0"),
                    QStringLiteral("1.00"), 0, QStringLiteral("食品"), false, true, true);
        // Every goods row starts at 10 sold for 100.00, so taking back 3 cola leaves 7 and 70.00.
        f->db().exec(QStringLiteral("UPDATE \"商品档案\" SET \"销售数量\"=10,\"销售总额\"=100"));
        // Remainder carrying is on by default; buyerPoints and introducerReversal set it per row.
        f->dm.Param.会员积分剩余金额累计到下次积分 = true;
    }
    void cleanup() { f.reset(); }

    void rowsOfACardAndCashRefund()
    {
        // 3 x 10.00 and 2 x 3.50 back: 37.00, 7.00 in cash and 30.00 onto the card.
        SaleReceipt r = returnOf(A, {{G1, QStringLiteral("3")}, {G2, QStringLiteral("2")}, {G3, QStringLiteral("1")}});
        // 11.00 cash plus 30.00 card equals the 41.00 due, so the refund passes the sum checks.
        const auto res = SalePosting::PostReturn(f->context(), r, refund("11.00", "30.00"));
        QVERIFY2(res.ok(), qPrintable(res.message));
        // The posted number is the one the receipt was started with.
        QCOMPARE(res.number, r.number);
        // A return writes only to the return tables, never to the sales header.
        QCOMPARE(f->count(QStringLiteral("销售单")), 0LL);
        const RowSet h = f->db().fetch(QStringLiteral("SELECT * FROM \"退货单\""));
        QCOMPARE(h.rows.size(), 1);
        const auto hv = [&](const char *c) { return h.value(0, QString::fromUtf8(c)); };
        QCOMPARE(hv("单号").toString(), r.number);
        QCOMPARE(hv("付款方式").toString(), QStringLiteral("退付现金+退回卡内"));
        QCOMPARE(hv("会员编号").toString(), A);
        QCOMPARE(hv("会员姓名").toString(), QStringLiteral("张三"));
        QCOMPARE(Money::fromVariant(hv("原卡内金额")).toString(), QStringLiteral("500.00"));
        // 500.00 plus the 30.00 put back on the card.
        QCOMPARE(Money::fromVariant(hv("现卡内余额")).toString(), QStringLiteral("530.00"));
        // 3 cola + 2 chips + 1 cup.
        QCOMPARE(hv("数量").toDouble(), 6.0);
        // 30.00 + 7.00 + 4.00; the due amount equals the total because there is no discount.
        QCOMPARE(Money::fromVariant(hv("总金额")).toString(), QStringLiteral("41.00"));
        QCOMPARE(Money::fromVariant(hv("应退金额")).toString(), QStringLiteral("41.00"));
        // (30 - 18) + (7 - 4) + (4 - 1)
        QCOMPARE(Money::fromVariant(hv("总减少利润")).toString(), QStringLiteral("18.00"));
        QCOMPARE(Money::fromVariant(hv("退付现金")).toString(), QStringLiteral("11.00"));
        QCOMPARE(Money::fromVariant(hv("退回卡内")).toString(), QStringLiteral("30.00"));
        QCOMPARE(hv("备注").toString(), QStringLiteral("退货"));
        QCOMPARE(hv("店号").toString(), QStringLiteral("0001"));
        QCOMPARE(hv("操作员").toString(), QStringLiteral("管理员"));

        const RowSet l = f->db().fetch(QStringLiteral("SELECT * FROM \"退货单信息\" ORDER BY \"ID\""));
        QCOMPARE(l.rows.size(), 3);
        QCOMPARE(l.value(0, QStringLiteral("退货单号")).toString(), r.number);
        QCOMPARE(l.value(0, QStringLiteral("商品名称")).toString(), QStringLiteral("可口可乐"));
        // The line amount is 3 x 10.00.
        QCOMPARE(Money::fromVariant(l.value(0, QStringLiteral("合计金额"))).toString(), QStringLiteral("30.00"));
        QCOMPARE(Money::fromVariant(l.value(0, QStringLiteral("原零售价"))).toString(), QStringLiteral("10.00"));
        QCOMPARE(Money::fromVariant(l.value(0, QStringLiteral("进货单价"))).toString(), QStringLiteral("6.00"));
        // (10.00 - 6.00) x 3 lost on the cola line.
        QCOMPARE(Money::fromVariant(l.value(0, QStringLiteral("减少利润"))).toString(), QStringLiteral("12.00"));
        // (3.50 - 2.00) x 2 on the chips line.
        QCOMPARE(Money::fromVariant(l.value(1, QStringLiteral("减少利润"))).toString(), QStringLiteral("3.00"));

        // Stock back up, sales counters down; the cancelled cup too.
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), 103.0);
        QCOMPARE(f->goodsReal(G1, QStringLiteral("销售数量")), 7.0);
        QCOMPARE(f->goodsReal(G1, QStringLiteral("销售总额")), 70.0);
        QCOMPARE(f->goodsReal(G2, QStringLiteral("库存数量")), 102.0);
        // 100.00 less the 7.00 of chips.
        QCOMPARE(f->goodsReal(G2, QStringLiteral("销售总额")), 93.0);
        // The cup had no stock, so the one taken back gives 1 even though the goods item is
        // cancelled.
        QCOMPARE(f->goodsReal(G3, QStringLiteral("库存数量")), 1.0);
        // The member: purchases down, refund onto the card, 3.7 points back
        // (the cup earns none) with remainder 0.5: 3 points, remainder -0.2.
        QCOMPARE(f->memberReal(A, QStringLiteral("购买数量")), 14.0);
        QCOMPARE(f->memberMoney(A, QStringLiteral("购买总额")).toString(), QStringLiteral("159.00"));
        QCOMPARE(f->memberMoney(A, QStringLiteral("卡内金额")).toString(), QStringLiteral("530.00"));
        // The 3 points taken back leave 10 - 3.
        QCOMPARE(f->memberReal(A, QStringLiteral("积分")), 7.0);
        QCOMPARE(f->memberReal(A, QStringLiteral("积分余数")), -0.2);
        // The result reports the points taken back, not the new balance.
        QCOMPARE(res.points, 3.0);
        QCOMPARE(res.balanceAfter.toString(), QStringLiteral("530.00"));
        const QString log = f->value(QStringLiteral("SELECT \"事件\" FROM \"操作日志\"")).toString();
        // The log line is built from the receipt number, the member's number, card and name, the
        // total quantity and the total amount.
        QCOMPARE(log, QStringLiteral("[商品销售退货],单号:") + r.number
                          + QStringLiteral(";会员编号:000100001;会员卡号:C0001;会员姓名:张三;总数量:6;总额:41.00"));
    }

    // One cola worth 10.00 is refunded in each row, split between cash and card; method is the
    // label expected in 付款方式.
    void paymentMethod_data()
    {
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("method");
        QTest::newRow("cash only") << "10.00" << "0" << "退付现金";
        QTest::newRow("card only") << "0" << "10.00" << "退回卡内";
        QTest::newRow("both") << "4.00" << "6.00" << "退付现金+退回卡内";
    }
    void paymentMethod()
    {
        QFETCH(QString, cash);
        QFETCH(QString, card);
        SaleReceipt r = returnOf(A, {{G1, QStringLiteral("1")}});
        SalePayment p;
        p.cash = Money::fromString(cash);
        p.card = Money::fromString(card);
        QVERIFY(SalePosting::PostReturn(f->context(), r, p).ok());
        QTEST(f->value(QStringLiteral("SELECT \"付款方式\" FROM \"退货单\"")).toString(), "method");
        // Only the card part changes the balance; cash leaves it at 500.00.
        QCOMPARE(f->memberMoney(A, QStringLiteral("卡内金额")), M("500.00") + p.card);
    }

    void buyerPoints_data()
    {
        QTest::addColumn<bool>("carry");
        QTest::addColumn<int>("way");           // 0 by amount (10 yuan a point), 1 by quantity (3 a point)
        QTest::addColumn<QString>("quantity");  // of cola at 10.00
        QTest::addColumn<double>("remainder");
        QTest::addColumn<double>("points");
        QTest::addColumn<double>("newRemainder");
        // 3.7 points (37.00 in 3.7 x cola) less 0.5 is 3.2: 3 points, -0.2 stored.
        QTest::newRow("carry, worth 3.7, remainder 0.5") << true << 0 << "3.7" << 0.5 << 7.0 << -0.2;
        QTest::newRow("carry, worth 0.5, remainder 0.9") << true << 0 << "0.5" << 0.9 << 10.0 << 0.4;
        QTest::newRow("carry, worth 2, remainder 0") << true << 0 << "2" << 0.0 << 8.0 << 0.0;
        QTest::newRow("carry, worth 1.3, remainder -0.2") << true << 0 << "1.3" << -0.2 << 9.0 << -0.5;
        // Without carrying, only whole points go back and the remainder is left as it was: 3.7
        // takes 3, and 7 at 3 a point takes 2.
        QTest::newRow("no carry, worth 3.7") << false << 0 << "3.7" << 0.5 << 7.0 << 0.5;
        QTest::newRow("no carry, by quantity 7") << false << 1 << "7" << 0.5 << 8.0 << 0.5;
    }
    void buyerPoints()
    {
        QFETCH(bool, carry);
        QFETCH(int, way);
        QFETCH(QString, quantity);
        QFETCH(double, remainder);
        f->dm.Param.会员积分剩余金额累计到下次积分 = carry;
        f->dm.Param.会员积分方式 = way;
        // Each row sets A's starting remainder before the receipt is built.
        f->db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"积分余数\"=? WHERE \"编号\"=?"), {remainder, A});
        SaleReceipt r = returnOf(A, {{G1, quantity}});
        // The whole amount goes back onto the card, so the sum always matches the amount due.
        const auto res = SalePosting::PostReturn(f->context(), r, refund("0", qPrintable(r.sumAmount().toString())));
        QVERIFY2(res.ok(), qPrintable(res.message));
        QTEST(f->memberReal(A, QStringLiteral("积分")), "points");
        QTEST(f->memberReal(A, QStringLiteral("积分余数")), "newRemainder");
    }

    void introducerReversal_data()
    {
        QTest::addColumn<bool>("carry");
        QTest::addColumn<double>("share");          // points of the buyer per introducer point
        QTest::addColumn<double>("remainder");      // the introducer's
        QTest::addColumn<double>("points");         // the introducer's afterwards (from 10)
        QTest::addColumn<double>("newRemainder");
        // The buyer gives back 28 points whole (280.00, remainder 0): X = 28 / share.
        QTest::newRow("0.90 - 0.28") << true << 100.0 << 0.90 << 10.0 << 0.62;
        QTest::newRow("0.28 - 0.28") << true << 100.0 << 0.28 << 10.0 << 0.0;
        QTest::newRow("0.10 - 0.28") << true << 100.0 << 0.10 << 9.0 << 0.82;
        QTest::newRow("0.00 - 0.28") << true << 100.0 << 0.0 << 9.0 << 0.72;
        QTest::newRow("-0.50 - 0.28") << true << 100.0 << -0.5 << 9.0 << 0.22;
        QTest::newRow("0.90 - 2.80") << true << 10.0 << 0.90 << 8.0 << 0.10;
        QTest::newRow("0.00 - 2.80") << true << 10.0 << 0.0 << 7.0 << 0.20;
        // Without carrying, only the whole part of X is taken (0 or 2) and the remainder stays
        // 0.90.
        QTest::newRow("no carry, X 0.28") << false << 100.0 << 0.90 << 10.0 << 0.90;
        QTest::newRow("no carry, X 2.80") << false << 10.0 << 0.90 << 8.0 << 0.90;
    }
    void introducerReversal()
    {
        QFETCH(bool, carry);
        QFETCH(double, share);
        QFETCH(double, remainder);
        SystemParameters &p = f->dm.Param;
        p.会员积分剩余金额累计到下次积分 = carry;
        p.是否每推荐会员一名一次性奖励积分 = true;
        p.是否给会员介绍人积分_积分值 = share;
        // Giving A 100 points and no remainder makes the buyer's part exact: 28 cola is 280.00,
        // which is 28 points, leaving 72.
        f->db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"积分\"=100,\"积分余数\"=0 WHERE \"编号\"=?"), {A});
        // Each row sets only B's remainder; the buyer's side is the same in every row.
        f->db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"积分余数\"=? WHERE \"编号\"=?"), {remainder, B});
        SaleReceipt r = returnOf(A, {{G1, QStringLiteral("28")}});
        const auto res = SalePosting::PostReturn(f->context(), r, refund("280.00", "0"));
        QVERIFY2(res.ok(), qPrintable(res.message));
        // 100 - 28 whatever the introducer row.
        QCOMPARE(f->memberReal(A, QStringLiteral("积分")), 72.0);
        QTEST(f->memberReal(B, QStringLiteral("积分")), "points");
        QTEST(f->memberReal(B, QStringLiteral("积分余数")), "newRemainder");
        // One level only: C keeps its points.
        QCOMPARE(f->memberReal(C, QStringLiteral("积分")), 10.0);
    }

    void reversalUpTheChainStopsAtACircle()
    {
        SystemParameters &p = f->dm.Param;
        p.是否每推荐会员一名一次性奖励积分 = true;
        p.是否给会员介绍人积分_积分值 = 10;
        // Multi-level points let the reversal walk past B to C.
        p.是否允许会员多级积分 = true;
        // A -> B -> C -> A.
        f->db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"介绍人编号\"=? WHERE \"编号\"=?"), {A, C});
        f->db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"积分\"=100,\"积分余数\"=0 WHERE \"编号\"=?"), {A});
        SaleReceipt r = returnOf(A, {{G1, QStringLiteral("28")}});
        const auto res = SalePosting::PostReturn(f->context(), r, refund("280.00", "0"));
        QVERIFY2(res.ok(), qPrintable(res.message));
        // B: X = 28 / 10 = 2.80 from remainder 0.90: -1.90, so 2 points and 0.10 left.
        QCOMPARE(f->memberReal(B, QStringLiteral("积分")), 8.0);
        QCOMPARE(f->memberReal(B, QStringLiteral("积分余数")), 0.1);
        // C: X = (2.80 - 0.10) / 10 = 0.27 from remainder 0: 1 point and 0.73 left.
        QCOMPARE(f->memberReal(C, QStringLiteral("积分")), 9.0);
        QCOMPARE(f->memberReal(C, QStringLiteral("积分余数")), 0.73);
        // The walk stops at A: only its own return changed it.
        QCOMPARE(f->memberReal(A, QStringLiteral("积分")), 72.0);
        QCOMPARE(f->memberReal(A, QStringLiteral("积分余数")), 0.0);
        // The same eight statements as the failure test lists: here the two introducers are B and
        // C.
        QCOMPARE(res.statements, 8);
    }

    // The receipt is one cola at 10.00, so cash plus card must be exactly 10.00; an empty member
    // means the walk-in member.
    void refusedWithNothingWritten_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("message");
        QTest::newRow("quantity 0") << A << "0" << "0" << "0" << "退售数量必须大于0,请您重新输入";
        QTest::newRow("quantity below 0") << A << "-2" << "0" << "0" << "退售数量必须大于0,请您重新输入";
        QTest::newRow("cash below 0") << A << "1" << "-10.00" << "20.00" << "退付现金和退回卡内不能为负数,请您重新输入";
        QTest::newRow("card below 0") << A << "1" << "20.00" << "-10.00" << "退付现金和退回卡内不能为负数,请您重新输入";
        // 5.00 + 4.00 = 9.00 is short of 10.00.
        QTest::newRow("short") << A << "1" << "5.00" << "4.00" << "退还金额(退付现金＋退回卡内)不能小于应退金额,请您重新输入";
        // 5.00 + 6.00 = 11.00 is over 10.00.
        QTest::newRow("too much") << A << "1" << "5.00" << "6.00" << "退还金额(退付现金＋退回卡内)不能大于应退金额,请您重新输入";
        // A card refund to the walk-in member is refused with the negative-amount message.
        QTest::newRow("walk-in card refund") << QString() << "1" << "0" << "10.00" << "退付现金和退回卡内不能为负数,请您重新输入";
    }
    void refusedWithNothingWritten()
    {
        QFETCH(QString, member);
        QFETCH(QString, quantity);
        QFETCH(QString, cash);
        QFETCH(QString, card);
        SaleReceipt r = returnOf(member, {{G1, quantity}});
        // The snapshot is taken after the receipt is built, so only what PostReturn writes is
        // compared.
        const QStringList before = snapshot();
        SalePayment p;
        p.cash = Money::fromString(cash);
        p.card = Money::fromString(card);
        const auto res = SalePosting::PostReturn(f->context(), r, p);
        QTEST(res.message, "message");
        // A refusal must leave every compared table exactly as it was.
        QCOMPARE(snapshot(), before);
    }

    void memberGoneMeanwhile()
    {
        SaleReceipt r = returnOf(A, {{G1, QStringLiteral("1")}});
        // The member row goes away after the receipt has copied it, so PostReturn has to read the
        // member again at posting time to refuse.
        f->db().exec(QStringLiteral("DELETE FROM \"会员档案\" WHERE \"编号\"=?"), {A});
        const QStringList before = snapshot();
        const auto res = SalePosting::PostReturn(f->context(), r, refund("0", "10.00"));
        QCOMPARE(res.message, QStringLiteral("您输入的卡号或编号有误,请您重新输入"));
        QCOMPARE(snapshot(), before);
    }

    void lostAndCancelledCardsTakeTheirRefund_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("lost") << "已挂失";
        QTest::newRow("cancelled") << "已注销";
        QTest::newRow("expired") << "已到期";
    }
    // The card's state is changed after the receipt is built, yet the refund still goes onto the
    // card.
    void lostAndCancelledCardsTakeTheirRefund()
    {
        QFETCH(QString, state);
        SaleReceipt r = returnOf(A, {{G1, QStringLiteral("2")}});
        // The balance is set to 42 after the receipt copied 500.00, so the result and stored
        // balance must come from the current row.
        f->db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"状态\"=?, \"卡内金额\"=42 WHERE \"编号\"=?"), {state, A});
        const auto res = SalePosting::PostReturn(f->context(), r, refund("0", "20.00"));
        QVERIFY2(res.ok(), qPrintable(res.message));
        // The balance stored and printed is the current one.
        QCOMPARE(res.balanceBefore.toString(), QStringLiteral("42.00"));
        // 42.00 plus the 20.00 refunded.
        QCOMPARE(f->memberMoney(A, QStringLiteral("卡内金额")).toString(), QStringLiteral("62.00"));
        QCOMPARE(Money::fromVariant(f->value(QStringLiteral("SELECT \"现卡内余额\" FROM \"退货单\""))).toString(), QStringLiteral("62.00"));
    }

    void failureAfterEachStatementChangesNothing()
    {
        SystemParameters &p = f->dm.Param;
        p.是否每推荐会员一名一次性奖励积分 = true;
        // Introducer points and multiple levels are on so the posting runs the introducer and
        // level statements too.
        p.是否给会员介绍人积分_积分值 = 2;
        p.是否允许会员多级积分 = true;
        // 3 cola and 2 chips, 37.00, paid as 7.00 cash and 30.00 card.
        SaleReceipt r = returnOf(A, {{G1, QStringLiteral("3")}, {G2, QStringLiteral("2")}});
        const QStringList before = snapshot();
        int statements = 0;
        // Run k throws from the hook after statement k. Every failing run must roll back to the
        // snapshot. The first k past the last statement completes, so the successful run comes
        // when k equals the statement count plus one.
        for (int k = 1;; ++k) {
            SalePosting::Options o;
            bool fired = false;
            // The hook receives the number of the statement just run, starting at 1.
            o.afterStatement = [&](int n) {
                if (n == k) { fired = true; throw Injected(); }
            };
            try {
                const auto res = SalePosting::PostReturn(f->context(), r, refund("7.00", "30.00"), o);
                QVERIFY(!fired);
                QVERIFY2(res.ok(), qPrintable(res.message));
                statements = res.statements;
                QCOMPARE(k, statements + 1);
                break;
            } catch (const ZvError &e) {
                QVERIFY2(fired, qPrintable(e.message()));
                QCOMPARE(snapshot(), before);
                // The same receipt is reused on every run, so a rolled-back run must not leave a
                // reserved number behind.
                QVERIFY(r.reservedNumber.isEmpty());
            }
            // Stops the loop if the success case is never reached.
            QVERIFY(k < 100);
        }
        // Lines, goods, receipt, member, two introducers, levels, log.
        QCOMPARE(statements, 8);
        QCOMPARE(f->count(QStringLiteral("退货单")), 1LL);
        QCOMPARE(f->count(QStringLiteral("退货单信息")), 2LL);
        // After the one successful run: 100 + 3, and 500.00 + 30.00.
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), 103.0);
        QCOMPARE(f->memberMoney(A, QStringLiteral("卡内金额")).toString(), QStringLiteral("530.00"));
        QCOMPARE(f->count(QStringLiteral("操作日志")), 1LL);
    }

    void lostCommitAnswerPostsOnce()
    {
        SaleReceipt r = returnOf(A, {{G1, QStringLiteral("1")}});
        SalePosting::Options o;
        // Throwing after the commit stands for a connection that lost the commit's answer: the
        // rows are in, but the caller sees an error.
        o.afterCommit = [] { throw ZvError(QStringLiteral("server closed the connection unexpectedly")); };
        QVERIFY_THROWS_EXCEPTION(ZvError, SalePosting::PostReturn(f->context(), r, refund("0", "10.00"), o));
        // The second F10.
        const auto again = SalePosting::PostReturn(f->context(), r, refund("0", "10.00"));
        QVERIFY(again.alreadyPosted);
        QCOMPARE(f->count(QStringLiteral("退货单")), 1LL);
        // Stock rose once, from 100, and the card once, by 10.00.
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), 101.0);
        QCOMPARE(f->memberMoney(A, QStringLiteral("卡内金额")).toString(), QStringLiteral("510.00"));
    }

    void sameSecondGetsASuffix()
    {
        // Both receipts use the same default start time, so they get the same number.
        SaleReceipt r1 = returnOf(A, {{G1, QStringLiteral("1")}});
        SaleReceipt r2 = returnOf(A, {{G2, QStringLiteral("1")}});
        QCOMPARE(r1.number, r2.number);
        QVERIFY(SalePosting::PostReturn(f->context(), r1, refund("10.00", "0")).ok());
        const auto res = SalePosting::PostReturn(f->context(), r2, refund("3.50", "0"));
        QVERIFY(res.ok());
        // The second posting keeps the number and adds the suffix "-2".
        QCOMPARE(res.number, r1.number + QStringLiteral("-2"));
        QCOMPARE(f->value(QStringLiteral("SELECT COUNT(DISTINCT \"单号\") FROM \"退货单\"")).toLongLong(), 2LL);
    }

    void returnNumberIsUnique()
    {
        // The same number is inserted twice, so the second insert must fail on the table's
        // uniqueness of 单号.
        const QString sql = QStringLiteral("INSERT INTO \"退货单\" (\"单号\",\"开单时间\") VALUES ('NO.1',?)");
        f->db().exec(sql, {QDateTime::currentDateTime()});
        QString error;
        // tryExec reports the failure instead of throwing.
        QVERIFY(!f->db().tryExec(sql, {QDateTime::currentDateTime()}, &error));
    }

    void tillsReturningAndSellingOnOneCard()
    {
        // Four tills on one card member: two sell, two take goods back, all
        // the same two goods and three of thirty others, receipts started in
        // the same second, with the plans of a real-sized goods table.
        const int rounds = 10, others = 30;
        QStringList extra;
        for (int i = 0; i < others; ++i) {
            // Codes 70000 to 70029.
            extra << QStringLiteral("7%1").arg(i, 4, 10, QLatin1Char('0'));
            // Thirty extra goods at 1.00 with stock 100.
            f->addGoods(extra.last(), QStringLiteral("杂货%1").arg(i), QString(), QStringLiteral("1.00"), QStringLiteral("0"),
                        QStringLiteral("0"), 100, QStringLiteral("食品"), false);
        }
        // Every goods row starts with no sales and stock 100, so the net check can be made for
        // each row.
        f->db().exec(QStringLiteral("UPDATE \"商品档案\" SET \"销售数量\"=0,\"销售总额\"=0,\"库存数量\"=100"));
        // Clearing every introducer keeps introducer reversal out of the race; only A's own rows
        // are shared between tills.
        f->db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"卡内金额\"=1000,\"积分\"=1000,\"积分余数\"=0,\"购买数量\"=1000,"
                                    "\"购买总额\"=10000,\"介绍人编号\"=NULL"));
        // A copy of the parameters, which each thread copies again into its context.
        SystemParameters p = f->dm.Param;
        p.会员积分剩余金额累计到下次积分 = true;
        p.会员积分_金额 = M("3");
        // Each thread opens its own connection from these settings; connections are not shared
        // between threads.
        const ConnectionSettings settings = f->t.settings();
        // All tills start receipts in the same second, so return numbers clash and need suffixes.
        const QDateTime start(QDate(2026, 5, 4), QTime(10, 11, 12));
        std::atomic<int> failures{0};
        QStringList errors;
        // Net quantity and amount per goods code, written only under lock.
        QMap<QString, GoodsSold> net;   // sold less returned
        int sales = 0, returns = 0;
        QMutex lock;
        QList<QThread *> threads;
        for (int t = 0; t < 4; ++t) {
            // Odd tills take goods back, even tills sell.
            const bool back = t % 2 == 1;
            // Shared counters and lists are captured by reference; t and back are copied so each
            // thread keeps its own.
            threads << QThread::create([&, t, back] {
                QString error;
                auto db = Database::open(settings, &error);
                // A connection that cannot be opened counts as a failure and the thread stops.
                if (!db) { ++failures; return; }
                SaleContext ctx;
                ctx.db = db.get();
                ctx.operatorNo = QStringLiteral("0001");
                ctx.operatorName = QStringLiteral("管理员");
                // Till numbers 000 to 003.
                ctx.posNo = QStringLiteral("00%1").arg(t);
                ctx.param = p;
                try {
                    UseIndexPlans(*db);
                    const SaleGoods g1 = LoadGoods(*db, G1), g2 = LoadGoods(*db, G2);
                    for (int i = 0; i < rounds; ++i) {
                        SaleReceipt r;
                        r.direction = back ? SaleDirection::Return : SaleDirection::Sale;
                        r.NewReceipt(ctx.operatorNo, ctx.posNo, start);
                        r.member = SaleLookup::SelectMember(*db, r, A).member;
                        for (int k = 2; k >= 0; --k)
                            r.AppendLine(ListLine(LoadGoods(*db, extra[(t * 7 + i * 3 + k * 11) % others]), QStringLiteral("1")));
                        r.AppendLine(ListLine(g2, QStringLiteral("2")));
                        // Each receipt is 3.00 of extras + 7.00 of chips + 10.00 of cola = 20.00,
                        // which matches the card payment.
                        r.AppendLine(ListLine(g1, QStringLiteral("1")));
                        SalePayment pay;
                        pay.card = M("20.00");
                        const auto res = back ? SalePosting::PostReturn(ctx, r, pay) : SalePosting::PostSale(ctx, r, pay);
                        // A refused posting is turned into an exception so it is counted and its
                        // message kept.
                        if (!res.ok()) throw ZvError(res.message);
                        QMutexLocker l(&lock);
                        (back ? returns : sales) += 1;
                        for (const SaleLine &line : r.lines) {
                            // Returns subtract and sales add, giving the net that CheckEveryGoods
                            // compares with each row.
                            net[line.商品编号].quantity += back ? -line.quantity() : line.quantity();
                            net[line.商品编号].amount += back ? -line.合计金额 : line.合计金额;
                        }
                    }
                } catch (const ZvError &e) {
                    ++failures;
                    QMutexLocker l(&lock);
                    errors << e.message();
                }
            });
        }
        for (QThread *th : threads) th->start();
        // Each thread is waited for before it is deleted.
        for (QThread *th : threads) { th->wait(); delete th; }
        // Every error message is shown if any till failed.
        QVERIFY2(failures == 0, qPrintable(errors.join(QLatin1Char('\n'))));
        QCOMPARE(sales, 2 * rounds);
        QCOMPARE(returns, 2 * rounds);
        QCOMPARE(f->count(QStringLiteral("销售单")), qlonglong(sales));
        QCOMPARE(f->count(QStringLiteral("退货单")), qlonglong(returns));
        // Distinct numbers equal to the row count show the same-second clashes were all given
        // suffixes.
        QCOMPARE(f->value(QStringLiteral("SELECT COUNT(DISTINCT \"单号\") FROM \"退货单\"")).toLongLong(), qlonglong(returns));
        // Five lines per return: three extras, chips and cola.
        QCOMPARE(f->count(QStringLiteral("退货单信息")), qlonglong(5 * returns));
        // Every goods row: stock = start - sold + returned, counters the net.
        CheckEveryGoods(*f, net);
        // The card: start - paid + refunded, to the fen.
        QCOMPARE(f->memberMoney(A, QStringLiteral("卡内金额")), M("1000.00"));
        QCOMPARE(f->memberReal(A, QStringLiteral("购买数量")), 1000.0);
        QCOMPARE(f->memberMoney(A, QStringLiteral("购买总额")), M("10000.00"));
        // Points and remainder keep their value: 17.00 / 3 = 5.67 each way.
        const double value = f->memberReal(A, QStringLiteral("积分")) + f->memberReal(A, QStringLiteral("积分余数"));
        // Points and remainder together must return to 1000 within 1e-9, since each sale earns
        // what each return takes back.
        QVERIFY2(qAbs(value - 1000.0) < 1e-9, qPrintable(QString::number(value, 'f', 6)));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstReturnPosting)
#include "tst_returnposting.moc"
