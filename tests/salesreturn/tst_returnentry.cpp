// What the return window's boxes do on both engines: a sale receipt number
// (with or without "NO.") bringing in its lines, goods found with cancelled
// ones included, members of any state, the walk-in member told by its name,
// typed prices and rates without a minimum price, and held returns.
#include "sales/SaleFixture.h"

namespace {
// Member number A takes part in every test; L is added in init with a lost-card state, and G1 to
// G3 are the cola, crisps and gift cup goods numbers.
const QString A = QStringLiteral("000100001");
const QString L = QStringLiteral("000100002");
const QString G1 = QStringLiteral("0001000001"), G2 = QStringLiteral("0001000002"), G3 = QStringLiteral("0001000003");
using Kind = SaleLookup::GoodsResult::Kind;
// Parses text such as "9.00" into Money so that test amounts read as they are printed.
Money M(const char *t) { return Money::fromString(QString::fromUtf8(t)); }
} // namespace

// Each test gets a fresh SaleFixture from init and loses it in cleanup, so posted receipts and
// holds never carry from one test to the next.
class TstReturnEntry : public QObject {
    Q_OBJECT
    std::unique_ptr<SaleFixture> f;

    // Builds an empty return receipt at a fixed timestamp for the given member, aborting the run
    // if SelectMember refuses, since every later check relies on a member being set.
    SaleReceipt newReturn(const QString &member = A)
    {
        // The direction is set before NewReceipt and SelectMember, so the member is chosen under
        // the return's rules rather than the sale's.
        SaleReceipt r;
        r.direction = SaleDirection::Return;
        r.NewReceipt(f->dm.OperatorNo, f->dm.PosNo, QDateTime(QDate(2026, 5, 5), QTime(9, 0, 0)));
        const auto m = SaleLookup::SelectMember(f->db(), r, member);
        if (!m.ok()) qFatal("member: %s", qPrintable(m.message));
        r.member = m.member;
        return r;
    }

    // A sale of A posted: 3 cola at 9.00 (a member price), 2 crisps, a gift cup.
    QString postSale()
    {
        SaleReceipt s;
        s.NewReceipt(f->dm.OperatorNo, f->dm.PosNo, QDateTime(QDate(2026, 5, 4), QTime(10, 11, 12)));
        s.member = SaleLookup::SelectMember(f->db(), s, A).member;
        // Cola goes in at 9.00 instead of its 10.00 list price, so the receipt lookup can show
        // that the sold price, not the list price, comes back.
        s.AppendLine(SalePricing::LineAtPrice(LoadGoods(f->db(), G1), M("9.00"), QStringLiteral("3")));
        s.AppendLine(ListLine(LoadGoods(f->db(), G2), QStringLiteral("2")));
        // The trailing true turns this line into the gift: saleReceiptNumber reads it back at 0.00
        // with a profit of -1.00.
        s.AppendLine(ListLine(LoadGoods(f->db(), G3), QStringLiteral("1"), true));
        SalePayment p;
        // Paid 40.00 with 6.00 change, which is 34.00: 27.00 for the cola, 7.00 for two crisps at
        // 3.50, and nothing for the cup.
        p.cash = M("40.00");
        p.change = M("6.00");
        const auto res = SalePosting::PostSale(f->context(), s, p);
        if (!res.ok()) qFatal("sale: %s", qPrintable(res.message));
        // The posted number carries the "NO." prefix that saleReceiptNumber checks and then
        // strips.
        return res.number;
    }

private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }
    void init()
    {
        f = std::make_unique<SaleFixture>();
        // A single member type serves both members, so any difference between A and L comes from
        // their own records.
        f->addMemberType(QStringLiteral("普通卡"), 0, 99999, 90);
        // A has a points remainder of 0.5 and introducer 000100009, which membersOfAnyState reads
        // back through SelectMember.
        f->addMember(A, QStringLiteral("C0001"), QStringLiteral("张三"), QStringLiteral("普通卡"), QStringLiteral("100.00"), 10, 0.5,
                     QStringLiteral("000100009"));
        // L is stored with the lost-card state, which a sale refuses and a return accepts.
        f->addMember(L, QStringLiteral("C0002"), QStringLiteral("李四"), QStringLiteral("普通卡"), QStringLiteral("0"), 0, 0, QString(),
                     QStringLiteral("已挂失"));
        // Cola, list 10.00, cost 6.00 and 100 in stock; every profit check below on cola subtracts
        // the 6.00 cost.
        f->addGoods(G1, QStringLiteral("可口可乐"), QStringLiteral("6901"), QStringLiteral("10.00"), QStringLiteral("9.50"),
                    QStringLiteral("6.00"), 100);
        // Crisps have no stock, and the two false flags show up on receipt lines as 参与积分 and 参与打折
        // both off.
        f->addGoods(G2, QStringLiteral("薯片"), QStringLiteral("6902"), QStringLiteral("3.50"), QStringLiteral("0"),
                    QStringLiteral("2.00"), 0, QStringLiteral("食品"), false, false);
        f->addGoods(G3, QStringLiteral("赠品杯"), QStringLiteral("6903"), QStringLiteral("4.00"), QStringLiteral("0"),
                    QStringLiteral("1.00"), 100);
    }
    void cleanup() { f.reset(); }

    void saleReceiptNumber_data()
    {
        QTest::addColumn<bool>("withPrefix");
        QTest::newRow("as printed") << true;
        QTest::newRow("without NO.") << false;
    }
    // Runs once with the receipt number as printed and once with the first three characters,
    // "NO.", cut off; both must be recognised.
    void saleReceiptNumber()
    {
        QFETCH(bool, withPrefix);
        const QString number = postSale();
        QVERIFY(number.startsWith(QStringLiteral("NO.")));
        SaleReceipt r = newReturn();
        const QString typed = withPrefix ? number : number.mid(3);
        SaleLookup::GoodsEntry entry;
        // A receipt number brings in its lines at their sold quantities, so an empty quantity must
        // not cause a refusal.
        entry.quantity = QString();   // the quantity box plays no part
        entry.specifiedPrice = true;  // nor the price box
        auto res = SaleLookup::LookupGoods(f->dm, r, typed, entry);
        QCOMPARE(int(res.kind), int(Kind::ReceiptAdded));
        // All three posted lines come back, the gift included.
        QCOMPARE(res.linesAdded, 3);
        QCOMPARE(r.lines.size(), 3);
        const SaleLine &cola = r.lines[0];
        QCOMPARE(cola.商品编号, G1);
        QCOMPARE(cola.单价.toString(), QStringLiteral("9.00"));   // sold price, under the minimum
        QCOMPARE(cola.数量, QStringLiteral("3"));
        QCOMPARE(cola.合计金额.toString(), QStringLiteral("27.00"));
        QCOMPARE(cola.原单价.toString(), QStringLiteral("10.00"));
        QCOMPARE(cola.原合计金额.toString(), QStringLiteral("30.00"));
        QCOMPARE(cola.进货价.toString(), QStringLiteral("6.00"));
        // Profit is 27.00 less three times the 6.00 cost, which gives 9.00; 原合计金额 is 3 × 10.00 at
        // list price.
        QCOMPARE(cola.利润.toString(), QStringLiteral("9.00"));
        QVERIFY(cola.参与积分);
        // The flags come from the goods record.
        QVERIFY(!r.lines[1].参与积分);
        QVERIFY(!r.lines[1].参与打折);
        QCOMPARE(r.lines[2].单价.toString(), QStringLiteral("0.00"));
        // The gift is taken back at 0.00, so its profit is 0.00 less the 1.00 cost.
        QCOMPARE(r.lines[2].利润.toString(), QStringLiteral("-1.00"));
        QCOMPARE(r.totalAmount.toString(), QStringLiteral("34.00"));
        // The total quantity is 3 + 2 + 1.
        QCOMPARE(r.totalQuantityText(), QStringLiteral("6"));
        QVERIFY(!r.pending);
        // Typed twice, brought in twice.
        res = SaleLookup::LookupGoods(f->dm, r, typed, entry);
        QCOMPARE(int(res.kind), int(Kind::ReceiptAdded));
        QCOMPARE(r.lines.size(), 6);
        QCOMPARE(r.totalAmount.toString(), QStringLiteral("68.00"));
    }

    void receiptReturnedBeforeIsTold()
    {
        const QString number = postSale();
        SaleReceipt r = newReturn();
        SaleLookup::GoodsEntry entry;
        auto res = SaleLookup::LookupGoods(f->dm, r, number, entry);
        // Nothing of this receipt has been returned yet, so the count is zero.
        QCOMPARE(res.returnedBefore, 0);
        // Another member's return of the same goods, and one of A at another price, do not count.
        f->addMember(QStringLiteral("000100003"), QStringLiteral("C0003"), QStringLiteral("王五"), QStringLiteral("普通卡"));
        SaleReceipt other = newReturn(QStringLiteral("000100003"));
        other.AppendLine(SalePricing::LineAtPrice(LoadGoods(f->db(), G1), M("9.00"), QStringLiteral("3")));
        SalePayment cash;
        // Each return is paid with exactly its own sum, so posting has no change to work out.
        cash.cash = other.sumAmount();
        QVERIFY(SalePosting::PostReturn(f->context(), other, cash).ok());
        SaleReceipt dearer = newReturn();
        dearer.AppendLine(SalePricing::LineAtPrice(LoadGoods(f->db(), G1), M("10.00"), QStringLiteral("1")));
        cash.cash = dearer.sumAmount();
        QVERIFY(SalePosting::PostReturn(f->context(), dearer, cash).ok());
        // The count matches by the member and the sold price as well as the goods, so neither the
        // other member's return nor A's return at 10.00 is counted.
        QCOMPARE(SaleLookup::ReturnedBefore(f->db(), number, r.lines), 0);
        // The receipt returned: all three of its lines are told.
        cash.cash = r.sumAmount();
        // Posting r, which holds all three lines of the sale, makes every line of that receipt
        // count as returned before.
        QVERIFY(SalePosting::PostReturn(f->context(), r, cash).ok());
        SaleReceipt again = newReturn();
        res = SaleLookup::LookupGoods(f->dm, again, number.mid(3), entry);
        QCOMPARE(int(res.kind), int(Kind::ReceiptAdded));
        // The earlier return is only reported: the lookup still reports ReceiptAdded and all three
        // lines are added again.
        QCOMPARE(res.returnedBefore, 3);
        QCOMPARE(again.lines.size(), 3);
    }

    void goodsForAReturn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("price");
        QTest::newRow("list price at member rate") << "6901" << "2" << int(Kind::Added) << "" << "9.50";
        QTest::newRow("out of stock, no discount") << "6902" << "1" << int(Kind::Added) << "" << "3.50";
        // Goods 6904 is added in the test body with a third true flag; a return still finds it, at
        // its 5.00 list price.
        QTest::newRow("cancelled goods") << "6904" << "1" << int(Kind::Added) << "" << "5.00";
        // An empty message column stands for success; on a refusal no line is added, so the price
        // column stays empty and is not checked.
        QTest::newRow("unknown") << "12345" << "1" << int(Kind::Refused) << "该商品并不存在,请您重新输入" << "";
        QTest::newRow("blank quantity") << "6901" << "" << int(Kind::Refused) << "退货数量不能为空,请您重新输入" << "";
        QTest::newRow("bad quantity") << "6901" << "x" << int(Kind::Refused) << "退售数量的数字格式有误,请您重新输入" << "";
    }
    void goodsForAReturn()
    {
        QFETCH(QString, text);
        QFETCH(QString, quantity);
        // Extra goods 6904 is added only for this test, so init's three goods stay the same for
        // every other test.
        f->addGoods(QStringLiteral("0001000004"), QStringLiteral("旧报纸"), QStringLiteral("6904"), QStringLiteral("5.00"),
                    QStringLiteral("0"), QStringLiteral("4.00"), 0, QStringLiteral("杂志"), true, false, true);
        // Switching on the member-type discount, so the cola row shows the price a member gets.
        f->dm.Param.会员是否享受按会员类型打折优惠 = true;
        SaleReceipt r = newReturn();
        SaleLookup::GoodsEntry entry;
        entry.quantity = quantity;
        const auto res = SaleLookup::LookupGoods(f->dm, r, text, entry);
        QTEST(int(res.kind), "kind");
        QTEST(res.message, "message");
        QFETCH(QString, price);
        if (!price.isEmpty()) QCOMPARE(r.lines.last().单价.toString(), price);
    }

    void typedPriceAndRateWaitForTheGoods()
    {
        SaleReceipt r = newReturn();
        SaleLookup::GoodsEntry entry;
        entry.specifiedPrice = true;
        auto res = SaleLookup::LookupGoods(f->dm, r, QStringLiteral("6901"), entry);
        // With a typed price requested, the line waits for the price and offers the 10.00 list
        // price as the default.
        QCOMPARE(int(res.kind), int(Kind::AwaitPrice));
        QCOMPARE(res.priceText, QStringLiteral("10.00"));
        // No minimum price for a return: 0.00 takes a gift back.
        QVERIFY(r.RepriceLastLine(QStringLiteral("0.00"), QStringLiteral("2")).ok());
        QCOMPARE(r.lines.last().合计金额.toString(), QStringLiteral("0.00"));
        // Profit is 0.00 less twice the 6.00 cost, which gives -12.00.
        QCOMPARE(r.lines.last().利润.toString(), QStringLiteral("-12.00"));
        // Re-priced under the minimum, and a negative price refused.
        QVERIFY(r.RepriceLastLine(QStringLiteral("5.00"), QStringLiteral("1")).ok());
        // The receipt has just this one line, and 10.00 at 5.00 means the line still holds two
        // units.
        QCOMPARE(r.totalAmount.toString(), QStringLiteral("10.00"));
        QCOMPARE(r.RepriceLastLine(QStringLiteral("-1"), QStringLiteral("1")).message, QStringLiteral("退售单价的金额格式有误,请您重新输入"));
        QCOMPARE(r.RepriceLastLine(QString(), QStringLiteral("1")).message, QStringLiteral("退售单价不能为空,请重新输入"));
        // A rate: 100 offered, anything from 0 to 100 taken.
        entry.specifiedPrice = false;
        entry.specifiedRate = true;
        // The lookup waits for a rate and offers 100 as the default, ignoring the "50" passed as
        // the last argument.
        res = SaleLookup::LookupGoods(f->dm, r, QStringLiteral("6901"), entry, QStringLiteral("50"));
        QCOMPARE(int(res.kind), int(Kind::AwaitRate));
        QCOMPARE(res.rateText, QStringLiteral("100"));
        QVERIFY(r.RerateLastLine(QStringLiteral("50"), QStringLiteral("1")).ok());
        // A rate of 50 on the 10.00 list price gives 5.00.
        QCOMPARE(r.lines.last().单价.toString(), QStringLiteral("5.00"));
        QCOMPARE(r.RerateLastLine(QStringLiteral("101"), QStringLiteral("1")).message, QStringLiteral("退售折率不能大于100或是小于0,请重新输入"));
        QCOMPARE(r.RerateLastLine(QStringLiteral("x"), QStringLiteral("1")).message, QStringLiteral("退售折率的数字格式有误,请您重新输入"));
        QCOMPARE(r.ChangeLastQuantity(QString()).message, QStringLiteral("退售数量不能为空,请您重新输入"));
        QVERIFY(r.ChangeLastQuantity(QStringLiteral("4")).ok());
        // Four units at the 5.00 rated price give 20.00.
        QCOMPARE(r.lines.last().合计金额.toString(), QStringLiteral("20.00"));
    }

    void membersOfAnyState()
    {
        SaleReceipt r;
        r.direction = SaleDirection::Return;
        // A return receipt with no member set, to show that member selection depends on the
        // direction.
        r.NewReceipt(f->dm.OperatorNo, f->dm.PosNo);
        // A lost card is refused a sale and takes its refund.
        SaleReceipt sale;
        sale.NewReceipt(f->dm.OperatorNo, f->dm.PosNo);
        // The same lost card is refused on a sale receipt but accepted on the return receipt
        // below.
        QCOMPARE(SaleLookup::SelectMember(f->db(), sale, L).message, QStringLiteral("该会员处于挂失状态，不能进行销售"));
        const auto m = SaleLookup::SelectMember(f->db(), r, L);
        QVERIFY(m.ok());
        QCOMPARE(m.member.姓名, QStringLiteral("李四"));
        // The remainder and introducer come with the member.
        const auto a = SaleLookup::SelectMember(f->db(), r, A);
        QCOMPARE(a.member.积分余数, 0.5);
        QCOMPARE(a.member.介绍人编号, QStringLiteral("000100009"));
        // Lines present: the return's own refusal.
        r.member = a.member;
        r.AppendLine(ListLine(LoadGoods(f->db(), G1), QStringLiteral("1")));
        // Once the return has a line, changing its member is refused, even to a member a return
        // would otherwise accept.
        QCOMPARE(SaleLookup::SelectMember(f->db(), r, L).message,
                 QStringLiteral("当前的退售还没有结束，不能进行会员的切换,如果需切换,请先单击【Del】,取消当前退售单"));
        // Without a member.
        SaleReceipt none;
        none.direction = SaleDirection::Return;
        // A return with no member refuses any goods lookup, asking for the member first.
        QCOMPARE(SaleLookup::LookupGoods(f->dm, none, QStringLiteral("6901"), {}).message, QStringLiteral("请输入会员信息再进行商品退售"));
    }

    void walkInToldByName()
    {
        // A promotion at 80 for members at the member rate: a member of the
        // walk-in type who is not the walk-in member is priced as a member
        // in a return (by name), at the promotion rate in a sale (by type).
        SystemParameters p;
        p.当前是否促销 = true;
        p.促销打折方式 = 0;
        p.促销打折_全场打折率 = 80;
        p.促销打折_会员打折方式 = 1;
        SaleMember m;
        m.编号 = QStringLiteral("X");
        m.姓名 = QStringLiteral("王五");
        m.类型 = SaleMember::NoCardName();
        m.rate = 95;
        const SaleGoods g = LoadGoods(f->db(), G3);
        SalePricing::LineInput in;
        // The sale treats the walk-in type as a non-member: the cup's 4.00 at the 80 promotion
        // rate gives 3.20.
        QCOMPARE(SalePricing::PriceGoodsLine(g, m, p, std::nullopt, in).单价.toString(), QStringLiteral("3.20"));
        in.direction = SaleDirection::Return;
        // The return uses the member's own rate of 95 instead, since the member number is not the
        // walk-in one: 4.00 × 0.95 gives 3.80.
        QCOMPARE(SalePricing::PriceGoodsLine(g, m, p, std::nullopt, in).单价.toString(), QStringLiteral("3.80"));
    }

    void heldReturns()
    {
        SaleReceipt r = newReturn();
        r.AppendLine(SalePricing::LineAtPrice(LoadGoods(f->db(), G1), M("8.00"), QStringLiteral("2")));
        r.AppendLine(ListLine(LoadGoods(f->db(), G2), QStringLiteral("1")));
        const QDateTime now(QDate::currentDate(), QTime(12, 0, 0));
        // Holding returns a non-empty hold number that is later used to recall the hold.
        const QString number = SaleHolds::HoldReceipt(f->context(), r, now);
        QVERIFY(!number.isEmpty());
        // A held return writes one header row and one row per line to the return hold tables, and
        // nothing to the sale hold table.
        QCOMPARE(f->count(QStringLiteral("退货挂单")), 1LL);
        QCOMPARE(f->count(QStringLiteral("退货挂单信息")), 2LL);
        QCOMPARE(f->count(QStringLiteral("销售挂单")), 0LL);
        QCOMPARE(SaleHolds::OpenHolds(f->db(), SaleDirection::Return).rows.size(), 1);
        // OpenHolds with no direction lists sale holds, so the held return does not appear there.
        QCOMPARE(SaleHolds::OpenHolds(f->db()).rows.size(), 0);
        // The stored value for cola is its line profit, (8.00 − 6.00) × 2, which gives 4.00.
        QCOMPARE(Money::fromVariant(f->value(QStringLiteral("SELECT \"减少利润\" FROM \"退货挂单信息\" WHERE \"商品编号\"=?"), {G1})).toString(),
                 QStringLiteral("4.00"));

        SaleReceipt back;
        back.direction = SaleDirection::Return;
        back.NewReceipt(f->dm.OperatorNo, f->dm.PosNo);
        // An empty string means success; the recalled receipt gets a new number of its own rather
        // than the hold's number.
        QCOMPARE(SaleHolds::RecallReceipt(f->context(), number, back, now.addSecs(5)), QString());
        QVERIFY(back.isReturn());
        QVERIFY(back.number != number);
        QCOMPARE(back.member.编号, A);
        QCOMPARE(back.lines.size(), 2);
        QCOMPARE(back.lines[0].单价.toString(), QStringLiteral("8.00"));
        QCOMPARE(back.lines[0].原单价.toString(), QStringLiteral("10.00"));
        QCOMPARE(back.lines[0].利润.toString(), QStringLiteral("4.00"));
        QCOMPARE(back.lines[0].合计金额.toString(), QStringLiteral("16.00"));
        QVERIFY(!back.lines[1].参与积分);
        // The total is 16.00 for the cola plus 3.50 for one crisps at list price.
        QCOMPARE(back.totalAmount.toString(), QStringLiteral("19.50"));
        // Taken: a second recall is refused, and yesterday's holds are void.
        SaleReceipt again = back;
        // A recalled hold is marked as taken, so recalling it a second time is refused.
        QCOMPARE(SaleHolds::RecallReceipt(f->context(), number, again, now), QStringLiteral("该挂单已经被取出,不能再次取单"));
        SaleHolds::HoldReceipt(f->context(), r, now.addDays(-1));
        // Only the hold dated a day earlier is expired, giving a count of 1; the first hold was
        // already taken, so no open return holds remain.
        QCOMPARE(SaleHolds::ExpireOldHolds(f->db(), now.date(), SaleDirection::Return), 1);
        QCOMPARE(SaleHolds::OpenHolds(f->db(), SaleDirection::Return).rows.size(), 0);
    }
};

// The tests run without a GUI application object, since none of them shows a window.
QTEST_GUILESS_MAIN(TstReturnEntry)
#include "tst_returnentry.moc"
