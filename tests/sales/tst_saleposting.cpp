/*
 * Posts paid receipts through SalePosting::PostSale and checks what it writes: the 销售单 header, one
 * 销售单信息 row per line, goods stock and sales counters, the member's balance, purchase totals and
 * points, introducers' points, the buyer's level and one 操作日志 row. Options give the posting time
 * (now) and hooks that throw after a numbered statement (afterStatement) or after the commit
 * (afterCommit), so tests show that a failure leaves the database as it was and a retry after a
 * lost commit writes nothing. Further tests cover suffixes for clashing numbers, exact decimal
 * money and points, refusals when the member row changed after selection, and threads posting at
 * once on their own connections.
 */
#include "SaleFixture.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QThread>
#include <atomic>

namespace {
const QString A = QStringLiteral("000100001");
const QString B = QStringLiteral("000100002");
const QString C = QStringLiteral("000100003");
const QString D = QStringLiteral("000100004");
const QString G1 = QStringLiteral("0001000001"), G2 = QStringLiteral("0001000002"), G3 = QStringLiteral("0001000003"),
              G4 = QStringLiteral("0001000004");

// Thrown from the afterStatement hook to stop a posting partway; as a ZvError it is caught by the
// same handler as any posting error.
class Injected : public ZvError {
public:
    Injected() : ZvError(QStringLiteral("injected failure")) {}
};
} // namespace

// f is rebuilt by init with fill's data before each slot, so postings of one slot never meet
// another's rows.
class TstSalePosting : public QObject {
    Q_OBJECT
    std::unique_ptr<SaleFixture> f;

    void fill()
    {
        // Point bands and rates: 1 to 9 at 100, 10 to 99 at 95, 100 to 999 at 90;
        // levelsOfTheBuyerOnly relies on the boundary at 10.
        f->addMemberType(QStringLiteral("普通卡"), 1, 9, 100);
        f->addMemberType(QStringLiteral("银卡"), 10, 99, 95);
        f->addMemberType(QStringLiteral("金卡"), 100, 999, 90);
        // The introducer chain A -> B -> C -> A (a circle).
        f->addMember(A, QStringLiteral("C0001"), QStringLiteral("张三"), QStringLiteral("普通卡"), QStringLiteral("500.00"), 0, 0.5, B);
        // B: 10 points and remainder 0.3, introduced by C; C in turn is introduced by A.
        f->addMember(B, QStringLiteral("C0002"), QStringLiteral("李四"), QStringLiteral("银卡"), QStringLiteral("0"), 10, 0.3, C);
        f->addMember(C, QStringLiteral("C0003"), QStringLiteral("王五"), QStringLiteral("普通卡"), QStringLiteral("0"), 0, 0, A);
        // D's stored type does not match its points; a sale of A leaves it.
        f->addMember(D, QStringLiteral("C0004"), QStringLiteral("赵六"), QStringLiteral("普通卡"), QStringLiteral("0"), 50, 0);
        f->addGoods(G1, QStringLiteral("可口可乐"), QStringLiteral("6901"), QStringLiteral("10.00"), QStringLiteral("0"),
                    QStringLiteral("6.00"), 100);
        f->addGoods(G2, QStringLiteral("薯片"), QStringLiteral("6902"), QStringLiteral("3.50"), QStringLiteral("0"),
                    QStringLiteral("2.00"), 100);
        f->addGoods(G3, QStringLiteral("赠品杯"), QStringLiteral("6903"), QStringLiteral("4.00"), QStringLiteral("0"),
                    QStringLiteral("1.00"), 100);
        // G4 is in category 杂志 and its last flag is off, so it earns no points.
        f->addGoods(G4, QStringLiteral("报纸"), QStringLiteral("6904"), QStringLiteral("5.00"), QStringLiteral("0"),
                    QStringLiteral("4.50"), 100, QStringLiteral("杂志"), false);
    }

    // A receipt of A: 3 x 10.00 and 2 x 3.50 earning points, a gift cup
    // earning points by quantity only, 1 x 5.00 without points: 42.00 in all.
    SaleReceipt memberReceipt(const QString &member = A, const QDateTime &start = QDateTime(QDate(2026, 5, 4), QTime(10, 11, 12)))
    {
        SaleReceipt r;
        // The fixture's operator and till numbers, 0001 and 001, begin every receipt number.
        r.NewReceipt(f->dm.OperatorNo, f->dm.PosNo, start);
        const auto m = SaleLookup::SelectMember(f->db(), r, member);
        // A refused member would make every check below meaningless, so the run stops.
        if (!m.ok()) qFatal("member %s: %s", qPrintable(member), qPrintable(m.message));
        r.member = m.member;
        r.AppendLine(ListLine(LoadGoods(f->db(), G1), QStringLiteral("3")));
        r.AppendLine(ListLine(LoadGoods(f->db(), G2), QStringLiteral("2")));
        // The third argument makes this line a gift, priced 0.00 with its 4.00 as discount.
        r.AppendLine(ListLine(LoadGoods(f->db(), G3), QStringLiteral("1"), true));
        r.AppendLine(ListLine(LoadGoods(f->db(), G4), QStringLiteral("1")));
        return r;
    }
    // The default card amount equals memberReceipt's total of 42.00; the remark lands in the
    // header's 备注 column.
    SalePayment cardPayment(const QString &card = QStringLiteral("42.00"))
    {
        SalePayment p;
        p.card = Money::fromString(card);
        p.remark = QStringLiteral("备注");
        return p;
    }

private slots:
    void init()
    {
        f = std::make_unique<SaleFixture>();
        fill();
    }
    void cleanup() { f.reset(); }

    void rowsOfACardSale()
    {
        // Carry on: A's stored remainder joins this sale's points and what is left over is stored
        // again.
        f->dm.Param.会员积分剩余金额累计到下次积分 = true;
        SaleReceipt r = memberReceipt();
        // 40.00 by card plus 5.00 cash less 3.00 change pays the 42.00.
        SalePayment pay = cardPayment(QStringLiteral("40.00"));
        pay.cash = Money::fromString(QStringLiteral("5.00"));
        pay.change = Money::fromString(QStringLiteral("3.00"));
        SalePosting::Options o;
        // now stamps the header and lines; the number still comes from the receipt's start time,
        // as its 101112 ending shows.
        o.now = QDateTime(QDate(2026, 5, 4), QTime(10, 15, 0));
        const auto res = SalePosting::PostSale(f->context(), r, pay, o);
        QVERIFY2(res.ok(), qPrintable(res.message));
        QCOMPARE(res.number, QStringLiteral("NO.0001001260504101112"));

        QSqlQuery q = f->db().exec(QStringLiteral("SELECT * FROM \"销售单\""));
        QVERIFY(q.next());
        // m reads a column as Money text, s as plain text, both from the single header row.
        const auto m = [&](const char *c) { return Money::fromVariant(q.value(QString::fromUtf8(c))).toString(); };
        const auto s = [&](const char *c) { return q.value(QString::fromUtf8(c)).toString(); };
        QCOMPARE(s("单号"), res.number);
        QCOMPARE(Database::toDateTime(q.value(QStringLiteral("开单时间"))), o.now);
        QCOMPARE(s("店号"), QStringLiteral("0001"));
        QCOMPARE(s("操作员"), QStringLiteral("管理员"));
        // Cash and card were both paid, so both appear, joined by +.
        QCOMPARE(s("付款方式"), QStringLiteral("现金支付+卡内支付"));
        QCOMPARE(s("会员编号"), A);
        QCOMPARE(s("会员卡号"), QStringLiteral("C0001"));
        QCOMPARE(s("会员姓名"), QStringLiteral("张三"));
        QCOMPARE(m("原卡内金额"), QStringLiteral("500.00"));
        // 3 + 2 + 1 + 1: the gift counts in the quantity.
        QCOMPARE(q.value(QStringLiteral("数量")).toDouble(), 7.0);
        QCOMPARE(m("总金额"), QStringLiteral("42.00"));
        // 原总金额 values the gift at its 4.00: 30 + 7 + 4 + 5 = 46.00, and 折让金额 is that 4.00.
        QCOMPARE(m("原总金额"), QStringLiteral("46.00"));
        QCOMPARE(m("折让金额"), QStringLiteral("4.00"));
        // 整单打折率 is 42.00 / 46.00 as a percentage, stored unrounded.
        QCOMPARE(q.value(QStringLiteral("整单打折率")).toDouble(), 4200.0 / 46.0);
        // 42.00 - (18.00 + 4.00 + 1.00 + 4.50)
        QCOMPARE(m("总利润"), QStringLiteral("14.50"));
        QCOMPARE(m("应收金额"), QStringLiteral("42.00"));
        QCOMPARE(m("现金支付"), QStringLiteral("5.00"));
        QCOMPARE(m("卡内支付"), QStringLiteral("40.00"));
        QCOMPARE(m("找零金额"), QStringLiteral("3.00"));
        // 500.00 less the 40.00 card payment.
        QCOMPARE(m("现卡内余额"), QStringLiteral("460.00"));
        QCOMPARE(s("备注"), QStringLiteral("备注"));
        QVERIFY(!q.next());

        QSqlQuery l = f->db().exec(QStringLiteral("SELECT * FROM \"销售单信息\" ORDER BY \"ID\""));
        QStringList lines;
        while (l.next()) {
            QStringList v;
            for (const char *c : {"销售单号", "商品编号", "商品条形码", "商品名称", "商品类型"}) v << l.value(QString::fromUtf8(c)).toString();
            for (const char *c : {"单价", "合计金额", "原零售价", "原合计金额", "折让金额", "进货单价", "合计利润"})
                v << Money::fromVariant(l.value(QString::fromUtf8(c))).toString();
            v << SalePricing::FormatNumber(l.value(QStringLiteral("数量")).toDouble())
              << SalePricing::FormatNumber(l.value(QStringLiteral("打折率")).toDouble())
              << (Database::toBool(l.value(QStringLiteral("是否赠送"))) ? QStringLiteral("赠") : QStringLiteral("-"));
            QCOMPARE(Database::toDateTime(l.value(QStringLiteral("销售时间"))), o.now);
            lines << v.join(QLatin1Char(' '));
        }
        const QString n = res.number;
        // Each line keeps its own figures: the gift cup is priced 0.00 against a list 4.00, with
        // 4.00 discount and profit 0.00 - 1.00; G4 yields 5.00 - 4.50.
        QCOMPARE(lines, (QStringList{n + " 0001000001 6901 可口可乐 食品 10.00 30.00 10.00 30.00 0.00 6.00 12.00 3 100 -",
                                     n + " 0001000002 6902 薯片 食品 3.50 7.00 3.50 7.00 0.00 2.00 3.00 2 100 -",
                                     n + " 0001000003 6903 赠品杯 食品 0.00 0.00 4.00 4.00 4.00 1.00 -1.00 1 100 赠",
                                     n + " 0001000004 6904 报纸 杂志 5.00 5.00 5.00 5.00 0.00 4.50 0.50 1 100 -"}));

        // Stock 100 - 3; G1's counters take the quantity and the 30.00 amount.
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), 97.0);
        QCOMPARE(f->goodsReal(G1, QStringLiteral("销售数量")), 3.0);
        QCOMPARE(f->goodsReal(G1, QStringLiteral("销售总额")), 30.0);
        // The gift still leaves the stock but adds nothing to 销售总额.
        QCOMPARE(f->goodsReal(G3, QStringLiteral("库存数量")), 99.0);
        QCOMPARE(f->goodsReal(G3, QStringLiteral("销售总额")), 0.0);

        QCOMPARE(f->memberMoney(A, QStringLiteral("卡内金额")).toString(), QStringLiteral("460.00"));
        // Member purchases take all 7 items and the 42.00 receipt total.
        QCOMPARE(f->memberReal(A, QStringLiteral("购买数量")), 7.0);
        QCOMPARE(f->memberMoney(A, QStringLiteral("购买总额")).toString(), QStringLiteral("42.00"));
        // 37.00 earns points at 10 yuan a point, with 0.5 carried: 4 points, 0.2 left.
        QCOMPARE(f->memberReal(A, QStringLiteral("积分")), 4.0);
        QCOMPARE(f->memberReal(A, QStringLiteral("积分余数")), 0.2);
        // The result reports the points the buyer earned.
        QCOMPARE(res.points, 4.0);

        QCOMPARE(f->value(QStringLiteral("SELECT \"事件\" FROM \"操作日志\"")).toString(),
                 QStringLiteral("[商品销售],单号:%1;会员编号:000100001;会员卡号:C0001;会员姓名:张三;总数量:7;总额:42.00").arg(n));
        // The till number is logged in 收银机.
        QCOMPARE(f->value(QStringLiteral("SELECT \"收银机\" FROM \"操作日志\"")).toString(), QStringLiteral("001"));
        // A successful post clears the receipt's reserved number; lostCommitAnswerPostsOnce shows
        // the case where it stays.
        QVERIFY(r.reservedNumber.isEmpty());
    }

    // A sale posted with a time of its own (the demo shop's past sales) is
    // logged at that time, not when it was posted.
    void logLineAtTheSaleTime()
    {
        const QDateTime past(QDate(2025, 11, 3), QTime(15, 4, 5));
        SaleReceipt r = memberReceipt(A, past);
        SalePosting::Options o;
        o.now = past;
        const auto res = SalePosting::PostSale(f->context(), r, cardPayment(), o);
        QVERIFY2(res.ok(), qPrintable(res.message));
        // Log time and header time both equal o.now, in the past, not the moment of posting.
        QCOMPARE(f->value(QStringLiteral("SELECT \"操作时间\" FROM \"操作日志\"")).toDateTime(), past);
        QCOMPARE(f->value(QStringLiteral("SELECT \"开单时间\" FROM \"销售单\"")).toDateTime(), past);
    }

    void walkInSale()
    {
        SaleReceipt r;
        r.NewReceipt(f->dm.OperatorNo, f->dm.PosNo);
        r.member = SaleLookup::SelectNoCardMember(f->db(), r).member;
        r.AppendLine(ListLine(LoadGoods(f->db(), G2), QStringLiteral("2")));
        SalePayment pay;
        pay.cash = Money::fromString(QStringLiteral("10.00"));
        // 10.00 cash less 3.00 change pays 2 x 3.50.
        pay.change = Money::fromString(QStringLiteral("3.00"));
        const auto res = SalePosting::PostSale(f->context(), r, pay);
        QVERIFY(res.ok());
        // No card part was paid, so only cash appears.
        QCOMPARE(f->value(QStringLiteral("SELECT \"付款方式\" FROM \"销售单\"")).toString(), QStringLiteral("现金支付"));
        // The walk-in member's record takes the purchase totals like any member.
        const QString w = QStringLiteral("000000000");
        QCOMPARE(f->memberReal(w, QStringLiteral("购买数量")), 2.0);
        QCOMPARE(f->memberMoney(w, QStringLiteral("购买总额")).toString(), QStringLiteral("7.00"));
        // The walk-in record keeps its 无卡会员 type after the sale.
        QCOMPARE(f->memberText(w, QStringLiteral("类型")), QStringLiteral("无卡会员"));
        QCOMPARE(f->goodsReal(G2, QStringLiteral("库存数量")), 98.0);
    }

    void points_data()
    {
        QTest::addColumn<int>("rule");         // 会员积分规则
        QTest::addColumn<int>("mode");         // 0 amount, 1 quantity
        QTest::addColumn<bool>("carry");
        QTest::addColumn<bool>("introducer");  // 是否每推荐会员一名一次性奖励积分
        QTest::addColumn<double>("share");     // points per introducer point
        QTest::addColumn<bool>("multi");       // 是否允许会员多级积分
        QTest::addColumn<QList<double>>("expected");   // A, A rem, B, B rem, C, C rem
        using L = QList<double>;
        // A earns 37.00 / 10 + 0.5 = 4.2 (carry) or 3 (no carry); by quantity
        // 6 items / 3 = 2 (+0.5 carried).
        QTest::newRow("points on recharge: none at a sale") << 0 << 0 << true << true << 2.0 << true
                                                            << L{0, 0.5, 10, 0.3, 0, 0};
        // With the introducer rule off, B and C keep their stored figures.
        QTest::newRow("amount, carry, no introducer rule") << 1 << 0 << true << false << 2.0 << true
                                                           << L{4, 0.2, 10, 0.3, 0, 0};
        // Without carry only this sale's whole points count; the stored remainder is neither used
        // nor changed.
        QTest::newRow("amount, no carry: remainder left alone") << 1 << 0 << false << false << 2.0 << false
                                                                << L{3, 0.5, 10, 0.3, 0, 0};
        QTest::newRow("quantity, no carry") << 1 << 1 << false << false << 2.0 << false << L{2, 0.5, 10, 0.3, 0, 0};
        // In quantity mode the remainder stays at 0.5 even with carry on.
        QTest::newRow("quantity, carry") << 1 << 1 << true << false << 2.0 << false << L{2, 0.5, 10, 0.3, 0, 0};
        // Introducer: X = 4.2 / 2 = 2.1; B: floor(0.3 + 2.1) = 2, 0.4 left.
        QTest::newRow("introducer, carry") << 1 << 0 << true << true << 2.0 << false << L{4, 0.2, 12, 0.4, 0, 0};
        // Next level: X = (2.1 + 0.4) / 2 = 1.25 to C; C's introducer A is the buyer: stop.
        QTest::newRow("two levels, carry, circle stops") << 1 << 0 << true << true << 2.0 << true << L{4, 0.2, 12, 0.4, 1, 0.25};
        // No carry: X = 3 / 2 = 1.5: B + 1; next X = 1.5 / 2 = 0.75: C + 0.
        QTest::newRow("two levels, no carry") << 1 << 0 << false << true << 2.0 << true << L{3, 0.5, 11, 0.3, 0, 0};
        // A share value of 0 gives introducers nothing, even with the rule on.
        QTest::newRow("share value 0 gives nothing") << 1 << 0 << true << true << 0.0 << true << L{4, 0.2, 10, 0.3, 0, 0};
    }
    // The row's parameters are set before the receipt is built; the six stored figures are
    // compared within 1e-9.
    void points()
    {
        QFETCH(int, rule);
        QFETCH(int, mode);
        QFETCH(bool, carry);
        QFETCH(bool, introducer);
        QFETCH(double, share);
        QFETCH(bool, multi);
        QFETCH(QList<double>, expected);
        SystemParameters &p = f->dm.Param;
        p.会员积分规则 = rule;
        p.会员积分方式 = mode;
        p.会员积分剩余金额累计到下次积分 = carry;
        p.是否每推荐会员一名一次性奖励积分 = introducer;
        p.是否给会员介绍人积分_积分值 = share;
        p.是否允许会员多级积分 = multi;
        SaleReceipt r = memberReceipt();
        const auto res = SalePosting::PostSale(f->context(), r, cardPayment());
        QVERIFY2(res.ok(), qPrintable(res.message));
        const QList<double> actual{f->memberReal(A, QStringLiteral("积分")), f->memberReal(A, QStringLiteral("积分余数")),
                                   f->memberReal(B, QStringLiteral("积分")), f->memberReal(B, QStringLiteral("积分余数")),
                                   f->memberReal(C, QStringLiteral("积分")), f->memberReal(C, QStringLiteral("积分余数"))};
        for (int i = 0; i < actual.size(); ++i)
            QVERIFY2(qAbs(actual[i] - expected[i]) < 1e-9,
                     qPrintable(QStringLiteral("value %1: %2, expected %3").arg(i).arg(actual[i]).arg(expected[i])));
    }

    // Points and remainders are reckoned in exact decimals: an introducer's
    // remainder that reaches a whole number is a whole point, never a
    // remainder of 0.99999999999999989.
    void remaindersStraddlingAWholePoint_data()
    {
        QTest::addColumn<double>("buyerStart");        // the buyer's stored remainder
        QTest::addColumn<double>("introducerStart");   // the introducer's
        QTest::addColumn<QList<int>>("sales");         // yuan of each sale (10 yuan a point)
        QTest::addColumn<double>("buyerPoints");
        QTest::addColumn<double>("buyerRemainder");
        QTest::addColumn<double>("introducerPoints");
        QTest::addColumn<double>("introducerRemainder");
        // Sale of 113: A's 11.3 gives 11 points, 0.3 left; B's share 11.3 / 10 = 1.13 gives 1,
        // 0.13 left. Sale of 84: A's 8.4 + 0.3 = 8.7 gives 8, 0.7 left; B's 0.87 + 0.13 reaches
        // exactly 1.00, a whole point with remainder 0.
        QTest::newRow("1.13 then 0.87") << 0.0 << 0.0 << QList<int>{113, 84} << 19.0 << 0.7 << 2.0 << 0.0;
        QTest::newRow("0.29 then 0.71") << 0.0 << 0.0 << QList<int>{29, 62} << 9.0 << 0.1 << 1.0 << 0.0;
        // A: 2.9, then 6.1 + 0.9 = 7.0; B gets 0.29 + 0.70 = 0.99 and stays under a point.
        QTest::newRow("0.29 then 0.70 stays under") << 0.0 << 0.0 << QList<int>{29, 61} << 9.0 << 0.0 << 0.0 << 0.99;
        QTest::newRow("0.29 then 0.72 passes") << 0.0 << 0.0 << QList<int>{29, 63} << 9.0 << 0.2 << 1.0 << 0.01;
        // B starts at a negative remainder, -0.13, and a share of 1.13 brings it to exactly 1.00.
        QTest::newRow("stored -0.13 and 1.13") << 0.0 << -0.13 << QList<int>{113} << 11.0 << 0.3 << 1.0 << 0.0;
        QTest::newRow("stored 0.57 and 0.43") << 0.0 << 0.57 << QList<int>{43} << 4.0 << 0.3 << 1.0 << 0.0;
        // A's 0.7 and a 3-yuan sale make 1.0, one point; B's share is 1.0 / 10 = 0.1.
        QTest::newRow("buyer's 0.7 and 0.3") << 0.7 << 0.0 << QList<int>{3} << 1.0 << 0.0 << 0.0 << 0.1;
        // Ten 1-yuan sales: A's remainder grows 0.1 a sale to a whole point at the tenth; B's
        // shares 0.01, 0.02 up to 0.10 add to 0.55.
        QTest::newRow("ten sales of 0.1 point") << 0.0 << 0.0 << QList<int>(10, 1) << 1.0 << 0.0 << 0.0 << 0.55;
    }
    void remaindersStraddlingAWholePoint()
    {
        QFETCH(double, buyerStart);
        QFETCH(double, introducerStart);
        QFETCH(QList<int>, sales);
        SystemParameters &p = f->dm.Param;
        p.会员积分剩余金额累计到下次积分 = true;
        p.是否每推荐会员一名一次性奖励积分 = true;
        // Share 10: B gets a tenth of what A earns; with multi-level off, C is never touched.
        p.是否给会员介绍人积分_积分值 = 10;
        p.是否允许会员多级积分 = false;
        // A 1.00 goods, so a line's quantity is its amount in yuan.
        f->addGoods(QStringLiteral("0001000009"), QStringLiteral("一元货"), QString(), QStringLiteral("1.00"));
        // Points are zeroed and the remainders set from the row for buyer and introducer.
        f->db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"积分\"=0,\"积分余数\"=? WHERE \"编号\"=?"), {buyerStart, A});
        f->db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"积分\"=0,\"积分余数\"=? WHERE \"编号\"=?"), {introducerStart, B});
        for (int yuan : sales) {
            SaleReceipt r;
            r.NewReceipt(f->dm.OperatorNo, f->dm.PosNo);
            r.member = SaleLookup::SelectMember(f->db(), r, A).member;
            r.AppendLine(ListLine(LoadGoods(f->db(), QStringLiteral("0001000009")), QString::number(yuan)));
            SalePayment pay;
            // Cash pays the whole sum, so no card balance limits the sales.
            pay.cash = r.sumAmount();
            const auto res = SalePosting::PostSale(f->context(), r, pay);
            QVERIFY2(res.ok(), qPrintable(res.message));
        }
        // Exact comparisons: the stored figure is the decimal, with no residue.
        const auto exact = [&](const QString &member, const QString &column, double expected) {
            const double v = f->memberReal(member, column);
            QVERIFY2(v == expected, qPrintable(QStringLiteral("%1 %2: %3, expected %4")
                                                   .arg(member, column, QString::number(v, 'g', 17), QString::number(expected, 'g', 17))));
        };
        QFETCH(double, buyerPoints);
        QFETCH(double, buyerRemainder);
        QFETCH(double, introducerPoints);
        QFETCH(double, introducerRemainder);
        exact(A, QStringLiteral("积分"), buyerPoints);
        exact(A, QStringLiteral("积分余数"), buyerRemainder);
        exact(B, QStringLiteral("积分"), introducerPoints);
        exact(B, QStringLiteral("积分余数"), introducerRemainder);
    }

    // 10,000 small card payments: the balance, the purchase total and the
    // goods' sales amount are the exact sums, stored without binary residue.
    void tenThousandSmallCardPayments()
    {
        // Rule 0: no points, so only money columns change.
        f->dm.Param.会员积分规则 = 0;
        const Money start = Money::fromString(QStringLiteral("1000.00"));
        // Purchases are zeroed so the final figure is this loop's sum alone.
        f->db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"卡内金额\"=?,\"购买总额\"=0 WHERE \"编号\"=?"), {start.toSql(), A});
        SaleReceipt r;
        r.NewReceipt(f->dm.OperatorNo, f->dm.PosNo);
        r.member = SaleLookup::SelectMember(f->db(), r, A).member;
        // One line of G2 at 3.50, the same receipt posted every time.
        r.AppendLine(ListLine(LoadGoods(f->db(), G2), QStringLiteral("1")));
        const int payments = 10000;
        Money paid, bought;
        for (int i = 0; i < payments; ++i) {
            // A distinct number per posting, T00000 to T09999.
            r.number = QStringLiteral("T%1").arg(i, 5, 10, QLatin1Char('0'));
            SalePayment pay;
            pay.card = Money::fromFen(1 + i % 17);   // 0.01 ... 0.17
            // Cash pays whatever of 3.50 the card part leaves.
            pay.cash = r.sumAmount() - pay.card;
            const auto res = SalePosting::PostSale(f->context(), r, pay);
            QVERIFY2(res.ok(), qPrintable(res.message));
            paid += pay.card;
            bought += r.sumAmount();
        }
        const auto exact = [&](const QVariant &stored, Money expected) {
            QVERIFY2(stored.toDouble() == expected.toDouble(),
                     qPrintable(QStringLiteral("%1, expected %2").arg(stored.toString(), expected.toString())));
        };
        const QString memberSql = QStringLiteral("SELECT \"%1\" FROM \"会员档案\" WHERE \"编号\"=?");
        exact(f->value(memberSql.arg(QStringLiteral("卡内金额")), {A}), start - paid);
        // bought is 10000 x 3.50 = 35000.00, in both the member's and the goods' totals.
        exact(f->value(memberSql.arg(QStringLiteral("购买总额")), {A}), bought);
        exact(f->value(QStringLiteral("SELECT \"销售总额\" FROM \"商品档案\" WHERE \"编号\"=?"), {G2}), bought);
        // 10000 = 588 x 17 + 4 payments, so 588 x 153 + (1 + 2 + 3 + 4) = 89964 + 10 = 89974 fen.
        QCOMPARE(paid, Money::fromFen(89974));
        // The receipts' own balances agree with the member's row.
        QCOMPARE(Money::fromVariant(f->value(QStringLiteral("SELECT SUM(\"卡内支付\") FROM \"销售单\""))), paid);
    }

    void levelsOfTheBuyerOnly()
    {
        f->dm.Param.会员积分剩余金额累计到下次积分 = true;
        // A has 6 points: 4 more take it to 10, into the silver band.
        f->db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"积分\"=6 WHERE \"编号\"=?"), {A});
        SaleReceipt r = memberReceipt();
        QVERIFY(SalePosting::PostSale(f->context(), r, cardPayment()).ok());
        // Only the buyer is re-levelled during a post; D keeps its mismatched type.
        QCOMPARE(f->memberText(A, QStringLiteral("类型")), QStringLiteral("银卡"));
        QCOMPARE(f->memberText(D, QStringLiteral("类型")), QStringLiteral("普通卡"));
        // The shop-wide refresh still fixes D.
        f->dm.RefreshMemberLevels();
        QCOMPARE(f->memberText(D, QStringLiteral("类型")), QStringLiteral("银卡"));
        // RefreshMemberLevels leaves the walk-in member's 无卡会员 type alone.
        QCOMPARE(f->memberText(QStringLiteral("000000000"), QStringLiteral("类型")), QStringLiteral("无卡会员"));
    }

    void refusedAgainstTheCurrentRow_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<bool>("debtAllowed");
        QTest::addColumn<QString>("message");
        // A balance of 10.00 cannot cover a 42.00 card payment.
        QTest::newRow("balance spent at another till")
            << "UPDATE \"会员档案\" SET \"卡内金额\"=? WHERE \"编号\"=?" << QVariantList{QStringLiteral("10.00"), A} << false
            << "卡内支付金额不能超过该会员卡内剩余金额";
        // -80.00 less 42.00 would be -122.00, beyond the 100.00 allowed.
        QTest::newRow("debt beyond the maximum meanwhile")
            << "UPDATE \"会员档案\" SET \"卡内金额\"=? WHERE \"编号\"=?" << QVariantList{QStringLiteral("-80.00"), A} << true
            << "允许会员卡内欠款,不过卡内欠款金额不能高于 100.00 元";
        QTest::newRow("cancelled meanwhile") << "UPDATE \"会员档案\" SET \"状态\"=? WHERE \"编号\"=?"
                                             << QVariantList{QStringLiteral("已注销"), A} << false << "该会员处于注销状态，不能进行销售";
        QTest::newRow("reported lost meanwhile") << "UPDATE \"会员档案\" SET \"状态\"=? WHERE \"编号\"=?"
                                                 << QVariantList{QStringLiteral("已挂失"), A} << false
                                                 << "该会员处于挂失状态，不能进行销售";
        // A deleted member gets the unknown-member message.
        QTest::newRow("deleted meanwhile") << "DELETE FROM \"会员档案\" WHERE \"编号\"=?" << QVariantList{A} << false
                                           << "您输入的卡号或编号有误,请您重新输入";
    }
    void refusedAgainstTheCurrentRow()
    {
        QFETCH(QString, change);
        QFETCH(QVariantList, params);
        QFETCH(bool, debtAllowed);
        QFETCH(QString, message);
        f->dm.Param.会员是否允许欠款 = debtAllowed;
        f->dm.Param.会员卡内的最高欠款额 = Money::fromString(QStringLiteral("100"));
        SaleReceipt r = memberReceipt();
        // Another workstation changes the member after it was chosen.
        auto other = f->t.openAnother();
        // The change commits on another connection after memberReceipt read the member, so
        // PostSale has to check the row as it is now.
        other->exec(change, params);
        const QStringList before = f->snapshot();
        const auto res = SalePosting::PostSale(f->context(), r, cardPayment());
        QCOMPARE(res.message, message);
        // A refusal writes nothing and leaves the receipt's lines in place.
        QCOMPARE(f->snapshot(), before);
        QCOMPARE(r.lines.size(), 4);
    }

    void failureAfterEachStatementChangesNothing()
    {
        SystemParameters &p = f->dm.Param;
        p.会员积分剩余金额累计到下次积分 = true;
        p.是否每推荐会员一名一次性奖励积分 = true;
        // Share 2 and multi-level on, so the posting also runs the introducer statements.
        p.是否给会员介绍人积分_积分值 = 2;
        p.是否允许会员多级积分 = true;
        SaleReceipt r = memberReceipt();
        const QStringList before = f->snapshot();
        int statements = 0;
        // Attempt k throws after statement k; each attempt that fires must leave the database as
        // before and the receipt without a reserved number. The first attempt that does not fire
        // completes, and its k is one past the statement count.
        for (int k = 1;; ++k) {
            SalePosting::Options o;
            bool fired = false;
            o.afterStatement = [&](int n) {
                if (n == k) { fired = true; throw Injected(); }
            };
            try {
                const auto res = SalePosting::PostSale(f->context(), r, cardPayment(), o);
                QVERIFY(!fired);
                QVERIFY(res.ok());
                statements = res.statements;
                QCOMPARE(k, statements + 1);
                break;
            } catch (const ZvError &e) {
                QVERIFY2(fired, qPrintable(e.message()));
                QCOMPARE(f->snapshot(), before);
                QVERIFY(r.reservedNumber.isEmpty());
            }
            // Bounds the loop at 100 attempts.
            QVERIFY(k < 100);
        }
        // The lines, the 4 goods in one statement, the receipt, the member,
        // 2 introducers, levels, log.
        QCOMPARE(statements, 8);
        // Posted exactly once, at the last attempt.
        QCOMPARE(f->count(QStringLiteral("销售单")), 1LL);
        QCOMPARE(f->count(QStringLiteral("销售单信息")), 4LL);
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), 97.0);
        // 500.00 less the 42.00 card payment, charged once.
        QCOMPARE(f->memberMoney(A, QStringLiteral("卡内金额")).toString(), QStringLiteral("458.00"));
        // B: 0.3 + 4.2 / 2 = 2.4, so 2 points over its 10.
        QCOMPARE(f->memberReal(B, QStringLiteral("积分")), 12.0);
        QCOMPARE(f->count(QStringLiteral("操作日志")), 1LL);
    }

    void goodsCountersOfEveryLine_data()
    {
        QTest::addColumn<int>("goods");      // distinct goods on the receipt
        QTest::addColumn<int>("repeats");    // lines per goods
        QTest::newRow("one goods") << 1 << 1;
        QTest::newRow("three goods") << 3 << 1;
        QTest::newRow("same goods on three lines") << 2 << 3;
        // More goods than one statement takes, so the goods counters have to be updated across
        // several.
        QTest::newRow("more goods than one statement takes") << 70 << 1;
        QTest::newRow("many goods, each twice") << 33 << 2;
    }
    // Every goods of the receipt, and no other, loses its stock and gains
    // its sales counters, whatever the number of goods and lines.
    void goodsCountersOfEveryLine()
    {
        QFETCH(int, goods);
        QFETCH(int, repeats);
        QStringList numbers;
        for (int i = 0; i < goods; ++i) {
            // Numbers out of order, so that the lines are not sorted already.
            const QString no = QStringLiteral("9%1").arg((i * 37) % 101, 4, 10, QLatin1Char('0'));
            f->addGoods(no, QStringLiteral("货%1").arg(i), QString(), QStringLiteral("1.25"));
            numbers << no;
        }
        const QStringList untouched{G1, G2, G3, G4};
        SaleReceipt r;
        r.NewReceipt(f->dm.OperatorNo, f->dm.PosNo);
        r.member = SaleLookup::SelectMember(f->db(), r, A).member;
        for (int k = 0; k < repeats; ++k)
            for (const QString &no : numbers) r.AppendLine(ListLine(LoadGoods(f->db(), no), k ? QStringLiteral("0.5") : QStringLiteral("2")));
        SalePayment pay;
        pay.cash = r.sumAmount();
        const auto res = SalePosting::PostSale(f->context(), r, pay);
        QVERIFY2(res.ok(), qPrintable(res.message));
        const double sold = 2 + 0.5 * (repeats - 1);
        // 2 x 1.25 = 2.50, and 0.5 x 1.25 = 0.63 on each further line.
        const Money amount = Money::fromFen(250 + 63 * (repeats - 1));
        for (const QString &no : numbers) {
            // Each goods started with stock 100.
            QCOMPARE(f->goodsReal(no, QStringLiteral("库存数量")), 100 - sold);
            QCOMPARE(f->goodsReal(no, QStringLiteral("销售数量")), sold);
            QCOMPARE(Money::fromVariant(f->value(QStringLiteral("SELECT \"销售总额\" FROM \"商品档案\" WHERE \"编号\"=?"), {no})),
                     amount);
        }
        // G1 to G4 are not on this receipt and keep stock 100 and no sales.
        for (const QString &no : untouched) {
            QCOMPARE(f->goodsReal(no, QStringLiteral("库存数量")), 100.0);
            QCOMPARE(f->goodsReal(no, QStringLiteral("销售数量")), 0.0);
        }
        QCOMPARE(f->count(QStringLiteral("销售单信息")), qlonglong(goods * repeats));
    }

    void lostCommitAnswerPostsOnce()
    {
        SaleReceipt r = memberReceipt();
        SalePosting::Options o;
        // Throws once the commit is done, as when the server's answer is lost.
        o.afterCommit = [] { throw ZvError(QStringLiteral("server closed the connection unexpectedly")); };
        QVERIFY_THROWS_EXCEPTION(ZvError, SalePosting::PostSale(f->context(), r, cardPayment(), o));
        // The reserved number stays on the receipt after the throw; the second call then reports
        // alreadyPosted under the same number and writes nothing.
        QVERIFY(!r.reservedNumber.isEmpty());
        // F10 again: the sale is there already; nothing more is written.
        const QStringList after = f->snapshot();
        const auto res = SalePosting::PostSale(f->context(), r, cardPayment());
        QVERIFY(res.ok());
        QVERIFY(res.alreadyPosted);
        QCOMPARE(res.number, r.number);
        QCOMPARE(f->snapshot(), after);
        QCOMPARE(f->count(QStringLiteral("销售单")), 1LL);
        QCOMPARE(f->memberMoney(A, QStringLiteral("卡内金额")).toString(), QStringLiteral("458.00"));
    }

    void sameSecondGetsASuffix()
    {
        const QDateTime start(QDate(2026, 5, 4), QTime(10, 11, 12));
        QStringList numbers;
        for (int i = 0; i < 3; ++i) {
            // The same start time each time, so all three want the same base number.
            SaleReceipt r = memberReceipt(A, start);
            const auto res = SalePosting::PostSale(f->context(), r, cardPayment());
            QVERIFY(res.ok());
            numbers << res.number;
        }
        const QString base = QStringLiteral("NO.0001001260504101112");
        // Suffixes start at -2.
        QCOMPARE(numbers, (QStringList{base, base + "-2", base + "-3"}));
        QCOMPARE(f->count(QStringLiteral("销售单信息"), QStringLiteral("\"销售单号\"=?"), {base + "-2"}), 4LL);
        // The database itself refuses a second row with a taken number.
        QVERIFY(!f->db().tryExec(QStringLiteral("INSERT INTO \"销售单\" (\"单号\") VALUES (?)"), {base}));
    }

    void receiptWithoutNumberGetsOne_data()
    {
        QTest::addColumn<QString>("number");
        // Null, empty and blank numbers all count as no number.
        QTest::newRow("no number") << QString();
        QTest::newRow("empty") << QStringLiteral("");
        QTest::newRow("blanks") << QStringLiteral("   ");
    }
    // A receipt that lost its number (the window's new-receipt step failed)
    // is posted under a fresh one; two such receipts in one second get two.
    void receiptWithoutNumberGetsOne()
    {
        QFETCH(QString, number);
        const QDateTime now(QDate(2026, 5, 4), QTime(12, 0, 1));
        const QString base = QStringLiteral("NO.0001001260504120001");
        for (const QString &expected : {base, base + QStringLiteral("-2")}) {
            SaleReceipt r = memberReceipt();
            r.number = number;
            // The start time is cleared too, so o.now supplies both the new number's time and
            // startTime.
            r.startTime = QDateTime();
            SalePosting::Options o;
            o.now = now;
            const auto res = SalePosting::PostSale(f->context(), r, cardPayment(), o);
            QVERIFY2(res.ok(), qPrintable(res.message));
            QCOMPARE(res.number, expected);
            // The receipt takes the base number even on the second run, while the posted number
            // carries -2.
            QCOMPARE(r.number, base);
            QCOMPARE(r.startTime, now);
            QCOMPARE(f->count(QStringLiteral("销售单"), QStringLiteral("\"单号\"=?"), {expected}), 1LL);
            QCOMPARE(f->count(QStringLiteral("销售单信息"), QStringLiteral("\"销售单号\"=?"), {expected}), 4LL);
            QCOMPARE(f->count(QStringLiteral("操作日志"), QStringLiteral("\"事件\" LIKE ?"),
                              {QStringLiteral("[商品销售],单号:%1;%").arg(expected)}),
                     1LL);
        }
        // No header or line row is ever stored without a number.
        QCOMPARE(f->count(QStringLiteral("销售单"), QStringLiteral("\"单号\" IS NULL OR \"单号\"=''")), 0LL);
        QCOMPARE(f->count(QStringLiteral("销售单信息"), QStringLiteral("\"销售单号\" IS NULL OR \"销售单号\"=''")), 0LL);
    }

    void takenNumbersGiveTheFirstFreeSuffix_data()
    {
        QTest::addColumn<QStringList>("taken");   // suffixes already stored ("" the number itself)
        QTest::addColumn<QString>("expected");
        QStringList many{QString()};
        for (int n = 2; n <= 40; ++n) many << QStringLiteral("-%1").arg(n);
        // The first free suffix is used: with the base, -2 and -4 taken, -3.
        QTest::newRow("a gap") << QStringList{QString(), QStringLiteral("-2"), QStringLiteral("-4")} << QStringLiteral("-3");
        QTest::newRow("sixteen taken") << many.mid(0, 16) << QStringLiteral("-17");
        QTest::newRow("forty taken") << many << QStringLiteral("-41");
        // The base itself is free, so it is used with no suffix, whatever later suffixes exist.
        QTest::newRow("only later ones taken") << QStringList{QStringLiteral("-2"), QStringLiteral("-17")} << QString();
    }
    void takenNumbersGiveTheFirstFreeSuffix()
    {
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        const QDateTime start(QDate(2026, 5, 4), QTime(10, 11, 12));
        const QString base = QStringLiteral("NO.0001001260504101112");
        // Header rows with only 单号 filled, there to occupy numbers.
        for (const QString &t : taken) f->db().exec(QStringLiteral("INSERT INTO \"销售单\" (\"单号\") VALUES (?)"), {base + t});
        SaleReceipt r = memberReceipt(A, start);
        const auto res = SalePosting::PostSale(f->context(), r, cardPayment());
        QVERIFY2(res.ok(), qPrintable(res.message));
        QCOMPARE(res.number, base + expected);
        QCOMPARE(f->count(QStringLiteral("销售单信息"), QStringLiteral("\"销售单号\"=?"), {base + expected}), 4LL);
    }

    // A till whose goods rows another till has just changed waits for it and
    // then changes every goods of its receipt: none is left out because the
    // row it found had been changed meanwhile.
    void tillWaitingForAnotherTillsGoodsChangesEveryGoods_data()
    {
        QTest::addColumn<int>("shared");   // goods both receipts hold
        QTest::addColumn<int>("own");      // goods only the waiting till sells
        QTest::newRow("the same three goods") << 3 << 0;
        QTest::newRow("ten goods shared, five more") << 10 << 5;
        QTest::newRow("more goods than one statement takes") << 40 << 3;
    }
    void tillWaitingForAnotherTillsGoodsChangesEveryGoods()
    {
        QFETCH(int, shared);
        QFETCH(int, own);
        // A goods table of a real size for the server's plan, and index plans.
        QStringList numbers;
        for (int i = 0; i < shared + own; ++i) {
            // 13 and 97 share no factor, so the numbers are distinct for up to 97 goods.
            numbers << QStringLiteral("5%1").arg(i * 13 % 97, 4, 10, QLatin1Char('0'));
            // Price 1.10 and no points, so only stock, counters and money move.
            f->addGoods(numbers.last(), QStringLiteral("货%1").arg(i), QString(), QStringLiteral("1.10"), QStringLiteral("0"),
                        QStringLiteral("0"), 100, QStringLiteral("食品"), false);
        }
        f->db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"卡内金额\"=1000"));
        UseIndexPlans(f->db());
        // sold collects the expected totals of both receipts as their lines are built, before any
        // thread starts.
        QMap<QString, GoodsSold> sold;
        const auto receiptOf = [&](Database &db, const QString &member, const QStringList &goods, const QString &quantity,
                                   const QTime &time) {
            SaleReceipt r;
            r.NewReceipt(f->dm.OperatorNo, f->dm.PosNo, QDateTime(QDate(2026, 5, 4), time));
            r.member = SaleLookup::SelectMember(db, r, member).member;
            // Lines in the reverse order of the goods numbers.
            for (int i = int(goods.size()) - 1; i >= 0; --i) {
                r.AppendLine(ListLine(LoadGoods(db, goods[i]), quantity));
                sold[goods[i]].quantity += r.lines.last().quantity();
                sold[goods[i]].amount += r.lines.last().合计金额;
            }
            return r;
        };
        // The first till sells A the shared goods, 1 each; the later one sells D every goods, 2
        // each, a second later.
        SaleReceipt first = receiptOf(f->db(), A, numbers.mid(0, shared), QStringLiteral("1"), QTime(10, 0, 0));
        SaleReceipt later = receiptOf(f->db(), D, numbers, QStringLiteral("2"), QTime(10, 0, 1));
        const ConnectionSettings settings = f->t.settings();
        QString secondError;
        bool secondOk = false;
        int secondAttempts = 0;
        // Stays null until the hook starts the thread; the null test keeps the hook from starting
        // a second one.
        QThread *second = nullptr;
        SalePosting::Options o;
        // The first till has changed its goods rows and not yet committed:
        // the second till posts now and has to wait for those rows.
        o.afterStatement = [&](int n) {
            // Statement 2 is the goods update, so the first till now holds those rows uncommitted.
            if (n != 2 || second) return;
            // The thread opens its own connection from the same settings and posts later as till
            // 002; a refusal message or exception text lands in secondError.
            second = QThread::create([&] {
                auto db = Database::open(settings, &secondError);
                if (!db) return;
                try {
                    UseIndexPlans(*db);
                    SaleContext ctx = f->context();
                    ctx.db = db.get();
                    ctx.posNo = QStringLiteral("002");
                    SalePayment pay;
                    pay.cash = later.sumAmount();
                    const auto res = SalePosting::PostSale(ctx, later, pay);
                    secondOk = res.ok();
                    secondError = res.message;
                    secondAttempts = res.attempts;
                } catch (const ZvError &e) {
                    secondError = e.message();
                }
            });
            second->start();
            // Until the second till waits for a row lock (on SQLite, for the
            // file's write lock: a while).
            if (f->db().engine() != Engine::PostgreSQL) { QThread::msleep(700); return; }
            // Asked on a connection of its own: inside the first till's
            // transaction the server would answer from the snapshot of the
            // activity it took at the first look.
            auto watcher = f->t.openAnother();
            QElapsedTimer waited;
            waited.start();
            // Polls every 20 ms, for up to 20 seconds, until some session waits on a lock.
            while (waited.elapsed() < 20000
                   && watcher->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type='Lock'"))
                              .toInt() == 0)
                QThread::msleep(20);
        };
        SalePayment pay;
        pay.cash = first.sumAmount();
        // Posting continues after the hook returns and commits, releasing the rows the second till
        // waits for.
        const auto res = SalePosting::PostSale(f->context(), first, pay, o);
        QVERIFY2(res.ok(), qPrintable(res.message));
        QVERIFY(second);
        second->wait();
        delete second;
        // The waiting till must succeed; its attempt count is only logged.
        QVERIFY2(secondOk, qPrintable(secondError));
        qInfo("the waiting till posted at its attempt %d", secondAttempts);
        CheckEveryGoods(*f, sold);
    }

    void tillsPostingAtOnceLoseNothing()
    {
        // Four tills, each with its own connection and its own card member,
        // all selling the same two goods and three of thirty others, and
        // starting receipts in the same second (so their numbers clash and
        // take suffixes), with the plans of a real-sized goods table.
        const int tills = 4, sales = 12, others = 30;
        const QStringList members{A, B, C, D};
        QStringList extra;
        for (int i = 0; i < others; ++i) {
            extra << QStringLiteral("7%1").arg(i, 4, 10, QLatin1Char('0'));
            f->addGoods(extra.last(), QStringLiteral("杂货%1").arg(i), QString(), QStringLiteral("1.00"), QStringLiteral("0"),
                        QStringLiteral("0"), 100, QStringLiteral("食品"), false);
        }
        // Introducers are cleared so only each buyer earns points; balances of 1000.00 cover 12
        // sales of 20.00.
        f->db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"卡内金额\"=1000, \"积分\"=0, \"积分余数\"=0, \"介绍人编号\"=NULL"));
        // A copy handed to every thread's context; the fixture's own parameters stay unchanged.
        SystemParameters p = f->dm.Param;
        p.会员积分剩余金额累计到下次积分 = true;
        p.会员积分_金额 = Money::fromString(QStringLiteral("3"));
        const ConnectionSettings settings = f->t.settings();
        const QDateTime start(QDate(2026, 5, 4), QTime(10, 11, 12));
        // Counters are atomics; errors and sold are shared and guarded by lock.
        std::atomic<int> failures{0}, retries{0};
        QStringList errors;
        QMap<QString, GoodsSold> sold;
        QMutex lock;
        QList<QThread *> threads;
        for (int t = 0; t < tills; ++t) {
            threads << QThread::create([&, t] {
                QString error;
                auto db = Database::open(settings, &error);
                if (!db) { ++failures; return; }
                SaleContext ctx;
                ctx.db = db.get();
                ctx.operatorNo = QStringLiteral("0001");
                ctx.operatorName = QStringLiteral("管理员");
                ctx.posNo = QStringLiteral("001");
                ctx.param = p;
                try {
                    UseIndexPlans(*db);
                } catch (const ZvError &e) {
                    ++failures;
                    return;
                }
                const SaleGoods g1 = LoadGoods(*db, G1), g2 = LoadGoods(*db, G2);
                for (int i = 0; i < sales; ++i) {
                    try {
                        SaleReceipt r;
                        r.NewReceipt(ctx.operatorNo, ctx.posNo, start);
                        r.member = SaleLookup::SelectMember(*db, r, members[t]).member;
                        // Three of the thirty extras: offsets 0, 11 and 22 differ mod 30, so they
                        // are distinct, added from the highest k down.
                        for (int k = 2; k >= 0; --k)
                            r.AppendLine(ListLine(LoadGoods(*db, extra[(t * 7 + i * 3 + k * 11) % others]), QStringLiteral("1")));
                        r.AppendLine(ListLine(g2, QStringLiteral("2")));
                        // Each receipt is 3 x 1.00 + 2 x 3.50 + 10.00 = 20.00, paid by card.
                        r.AppendLine(ListLine(g1, QStringLiteral("1")));
                        SalePayment pay;
                        pay.card = Money::fromString(QStringLiteral("20.00"));
                        const auto res = SalePosting::PostSale(ctx, r, pay);
                        // A refusal is turned into an exception so it is counted and reported like
                        // a thrown error.
                        if (!res.ok()) throw ZvError(res.message);
                        // Attempts beyond the first count as retries after a clash.
                        retries += res.attempts - 1;
                        QMutexLocker l(&lock);
                        for (const SaleLine &line : r.lines) {
                            sold[line.商品编号].quantity += line.quantity();
                            sold[line.商品编号].amount += line.合计金额;
                        }
                    } catch (const ZvError &e) {
                        ++failures;
                        QMutexLocker l(&lock);
                        errors << e.message();
                    }
                }
            });
        }
        for (QThread *th : threads) th->start();
        for (QThread *th : threads) { th->wait(); delete th; }
        QVERIFY2(failures == 0, qPrintable(errors.join(QLatin1Char('\n'))));
        qInfo("%d postings, %d of them tried again after a clash", tills * sales, int(retries));
        const int total = tills * sales;
        QCOMPARE(f->count(QStringLiteral("销售单")), qlonglong(total));
        // Every number is distinct, suffixes included.
        QCOMPARE(f->value(QStringLiteral("SELECT COUNT(DISTINCT \"单号\") FROM \"销售单\"")).toLongLong(), qlonglong(total));
        // Five lines per receipt.
        QCOMPARE(f->count(QStringLiteral("销售单信息")), qlonglong(5 * total));
        QCOMPARE(sold.value(G1).quantity, double(total));
        QCOMPARE(sold.value(G2).quantity, double(2 * total));
        CheckEveryGoods(*f, sold);
        // Member figures are skipped once the goods checks have failed.
        if (QTest::currentTestFailed()) return;
        for (const QString &m : members) {
            // 1000.00 less 12 x 20.00 is 760.00, or 76000 fen.
            QCOMPARE(f->memberMoney(m, QStringLiteral("卡内金额")), Money::fromFen(100000 - 2000 * sales));
            // 17.00 / 3 = 5.67 a sale with the remainder carried: 12 x 5.67 = 68.04.
            QCOMPARE(f->memberReal(m, QStringLiteral("积分")), 68.0);
            QCOMPARE(f->memberReal(m, QStringLiteral("积分余数")), 0.04);
            // 3 + 2 + 1 items a sale, extras included.
            QCOMPARE(f->memberReal(m, QStringLiteral("购买数量")), 6.0 * sales);
        }
        // One log line per sale.
        QCOMPARE(f->count(QStringLiteral("操作日志")), qlonglong(total));
    }
};

QTEST_GUILESS_MAIN(TstSalePosting)
#include "tst_saleposting.moc"
