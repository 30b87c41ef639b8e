/*
 * Tests parking a receipt and taking it back. HoldReceipt writes one 销售挂单 header and one 销售挂单信息
 * row per line and returns the hold number; OpenHolds lists holds not yet taken, HoldLines reads a
 * hold's lines, RecallReceipt loads a hold into a receipt and marks it taken, and ExpireOldHolds
 * voids holds from before a given day. Each slot gets a fresh SaleFixture from init; receipt()
 * builds the shared three-line receipt and describe() flattens it so a held and a recalled receipt
 * compare field by field.
 */
#include "SaleFixture.h"

namespace {
const QString A = QStringLiteral("000100001");
const QString G1 = QStringLiteral("0001000001"), G2 = QStringLiteral("0001000002");
// Every test time is built on this one day, so the hold numbers, which carry the time to the
// second, and the expiry cut stay fixed.
const QDate kToday(2026, 5, 4);
QDateTime at(const QDate &d, int h, int m, int s) { return QDateTime(d, QTime(h, m, s)); }
} // namespace

class TstSaleHolds : public QObject {
    Q_OBJECT
    std::unique_ptr<SaleFixture> f;

    // A receipt of member A: 2 x 10.00 at 90 %, a gift, a line at a typed rate.
    SaleReceipt receipt()
    {
        SaleReceipt r;
        r.NewReceipt(QStringLiteral("0001"), QStringLiteral("001"), at(kToday, 9, 0, 0));
        // The member is chosen before any line is added, since SelectMember refuses a member
        // change once the receipt has lines.
        r.member = SaleLookup::SelectMember(f->db(), r, A).member;
        const SaleGoods g1 = LoadGoods(f->db(), G1), g2 = LoadGoods(f->db(), G2);
        SalePricing::LineInput in;
        in.quantity = QStringLiteral("2");
        r.AppendLine(SalePricing::PriceGoodsLine(g1, r.member, f->dm.Param, std::nullopt, in));
        // in is reused, so the gift flag and quantity are changed for the second line only after
        // the first was priced.
        in.gift = true;
        in.quantity = QStringLiteral("1");
        r.AppendLine(SalePricing::PriceGoodsLine(g2, r.member, f->dm.Param, std::nullopt, in));
        // RerateLastLine turns the pending goods into a new line, a third one of G2 at 87.5 % and
        // quantity 1.5, so pending has to be set first.
        r.pending = g2;
        // Every test counts on three held lines, so a refused rate stops the run.
        if (!r.RerateLastLine(QStringLiteral("87.5"), QStringLiteral("1.5")).ok()) qFatal("rate refused");
        return r;
    }

    // One string for the member with points, rate and the receipt totals, then one per line with
    // its flags as 1 or 0; equal lists mean every field a hold must carry came back.
    static QStringList describe(const SaleReceipt &r)
    {
        QStringList out;
        const SaleMember &m = r.member;
        out << QStringList{m.编号, m.卡号, m.姓名, m.类型, m.性别, m.办卡时间, m.卡内金额.toString(), m.pointsText(),
                           SalePricing::FormatNumber(m.rate), r.totalQuantityText(), r.totalAmount.toString()}
                   .join(QLatin1Char(' '));
        for (const SaleLine &l : r.lines)
            out << QStringList{l.商品编号, l.商品条形码, l.商品辅助条码, l.商品名称, l.商品类型, l.单价.toString(), l.数量,
                               l.合计金额.toString(), l.原单价.toString(), l.原合计金额.toString(), l.rateText(),
                               l.折让金额.toString(), l.进货价.toString(), l.利润.toString(), l.最低售价.toString(),
                               l.参与积分 ? "1" : "0", l.参与打折 ? "1" : "0", l.是否赠送 ? "1" : "0"}
                       .join(QLatin1Char(' '));
        return out;
    }

private slots:
    void init()
    {
        f = std::make_unique<SaleFixture>();
        // Turns on discounts by member type, so the 金卡 rate of 90 applies to the member's lines.
        f->dm.Param.会员是否享受按会员类型打折优惠 = true;
        // A points band of 100 to 999 at rate 90; the member's 150 points fall inside it.
        f->addMemberType(QStringLiteral("金卡"), 100, 999, 90);
        f->addMember(A, QStringLiteral("C0001"), QStringLiteral("张三"), QStringLiteral("金卡"), QStringLiteral("300.50"), 150);
        f->addGoods(G1, QStringLiteral("可口可乐"), QStringLiteral("6901"), QStringLiteral("10.00"), QStringLiteral("0"),
                    QStringLiteral("6.00"));
        // G2 has minimum price 1.00, cost 2.00, stock 50 and its last flag off, so it earns no
        // points.
        f->addGoods(G2, QStringLiteral("薯片"), QStringLiteral("6902"), QStringLiteral("3.50"), QStringLiteral("1.00"),
                    QStringLiteral("2.00"), 50, QStringLiteral("食品"), false);
    }
    void cleanup() { f.reset(); }

    void holdAndRecall()
    {
        SaleReceipt r = receipt();
        const QStringList held = describe(r);
        // The number is "NO.", operator 0001, till 001, then the hold time as two-digit year,
        // month, day, hour, minute and second, here ending 093005.
        const QString number = SaleHolds::HoldReceipt(f->context(), r, at(kToday, 9, 30, 5));
        QCOMPARE(number, QStringLiteral("NO.0001001260504093005"));
        QCOMPARE(f->count(QStringLiteral("销售挂单")), 1LL);
        // Two priced lines and the rerated one.
        QCOMPARE(f->count(QStringLiteral("销售挂单信息"), QStringLiteral("\"挂单单号\"=?"), {number}), 3LL);
        QCOMPARE(f->value(QStringLiteral("SELECT \"操作员\" FROM \"销售挂单\"")).toString(), QStringLiteral("管理员"));

        const RowSet open = SaleHolds::OpenHolds(f->db());
        QCOMPARE(open.rows.size(), 1);
        QCOMPARE(open.value(0, QStringLiteral("单号")).toString(), number);
        QCOMPARE(SaleHolds::HoldLines(f->db(), number).rows.size(), 3);

        // Recalled into another receipt; the number it ends with is built from the recall time,
        // 112233, not from this start time or the hold time.
        SaleReceipt other;
        other.NewReceipt(QStringLiteral("0002"), QStringLiteral("002"), at(kToday, 11, 0, 0));
        // An empty message means the recall succeeded.
        QCOMPARE(SaleHolds::RecallReceipt(f->context(), number, other, at(kToday, 11, 22, 33)), QString());
        // A fresh receipt number, the held member, rate, totals and lines as they were.
        QCOMPARE(other.number, QStringLiteral("NO.0001001260504112233"));
        QCOMPARE(describe(other), held);
        // The pending goods set in receipt() does not come back with the hold.
        QVERIFY(!other.pending);
        QVERIFY(SaleHolds::OpenHolds(f->db()).rows.isEmpty());

        // Posted after the recall, the sale carries the lines as recalled.
        SalePayment pay;
        pay.card = other.totalAmount;
        QVERIFY(SalePosting::PostSale(f->context(), other, pay).ok());
        QCOMPARE(f->value(QStringLiteral("SELECT \"总金额\" FROM \"销售单\"")).toString().toDouble(), other.totalAmount.toDouble());
    }

    void recallTwiceIsRefused()
    {
        SaleReceipt r = receipt();
        const QString number = SaleHolds::HoldReceipt(f->context(), r, at(kToday, 9, 30, 5));
        // Another till takes it first.
        auto second = f->t.openAnother();
        // A copy of the context whose db is the second connection, as a second till would have.
        SaleContext ctx2 = f->context();
        ctx2.db = second.get();
        SaleReceipt there;
        QCOMPARE(SaleHolds::RecallReceipt(ctx2, number, there, at(kToday, 10, 0, 0)), QString());
        QCOMPARE(there.lines.size(), 3);

        SaleReceipt mine;
        mine.NewReceipt(QStringLiteral("0001"), QStringLiteral("001"), at(kToday, 10, 0, 1));
        mine.member = SaleLookup::SelectNoCardMember(f->db(), mine).member;
        mine.AppendLine(ListLine(LoadGoods(f->db(), G1), QStringLiteral("1")));
        const QStringList before = describe(mine);
        QCOMPARE(SaleHolds::RecallReceipt(f->context(), number, mine, at(kToday, 10, 0, 2)),
                 QStringLiteral("该挂单已经被取出,不能再次取单"));
        // A refused recall leaves the target receipt's member and lines as they were.
        QCOMPARE(describe(mine), before);
        // An unknown hold number gets the same message as a taken one.
        QCOMPARE(SaleHolds::RecallReceipt(f->context(), QStringLiteral("NO.nothing"), mine, at(kToday, 10, 0, 2)),
                 QStringLiteral("该挂单已经被取出,不能再次取单"));
    }

    // Rows straddle the start of the given day: a hold at its first second stays open, one a
    // second earlier or older expires.
    void expiry_data()
    {
        QTest::addColumn<QDateTime>("held");
        QTest::addColumn<bool>("stillOpen");
        QTest::newRow("yesterday's last second") << at(kToday.addDays(-1), 23, 59, 59) << false;
        QTest::newRow("a week ago") << at(kToday.addDays(-7), 12, 0, 0) << false;
        QTest::newRow("today's first second") << at(kToday, 0, 0, 0) << true;
        QTest::newRow("today at noon") << at(kToday, 12, 0, 0) << true;
    }
    void expiry()
    {
        QFETCH(QDateTime, held);
        QFETCH(bool, stillOpen);
        const QString number = SaleHolds::HoldReceipt(f->context(), receipt(), held);
        // ExpireOldHolds returns how many holds it voided, one or none here.
        QCOMPARE(SaleHolds::ExpireOldHolds(f->db(), kToday), stillOpen ? 0 : 1);
        QCOMPARE(SaleHolds::OpenHolds(f->db()).rows.size(), stillOpen ? 1 : 0);
        // The void rows and their lines stay.
        QCOMPARE(f->count(QStringLiteral("销售挂单信息"), QStringLiteral("\"挂单单号\"=?"), {number}), 3LL);
        SaleReceipt r;
        // Only a hold still open can be recalled; an expired one gives a message.
        const QString message = SaleHolds::RecallReceipt(f->context(), number, r, at(kToday, 13, 0, 0));
        QCOMPARE(message.isEmpty(), stillOpen);
    }

    // Two holds in one second share a base number; the second gets "-2" and must keep its own
    // single line, not the three of the first.
    void sameSecondHoldsKeepTheirLines()
    {
        const QDateTime t = at(kToday, 9, 30, 5);
        SaleReceipt one = receipt();
        SaleReceipt two;
        two.NewReceipt(QStringLiteral("0001"), QStringLiteral("001"), t);
        two.member = SaleLookup::SelectNoCardMember(f->db(), two).member;
        two.AppendLine(ListLine(LoadGoods(f->db(), G1), QStringLiteral("5")));
        const QString n1 = SaleHolds::HoldReceipt(f->context(), one, t);
        const QString n2 = SaleHolds::HoldReceipt(f->context(), two, t);
        QCOMPARE(n2, n1 + QStringLiteral("-2"));
        SaleReceipt back;
        QCOMPARE(SaleHolds::RecallReceipt(f->context(), n2, back, at(kToday, 9, 31, 0)), QString());
        QCOMPARE(describe(back), describe(two));
        QCOMPARE(back.lines.size(), 1);
    }

    void emptyReceiptIsNotHeld()
    {
        SaleReceipt r;
        r.NewReceipt(QStringLiteral("0001"), QStringLiteral("001"));
        // A receipt without lines is not held: an empty number comes back and no header row is
        // written.
        QCOMPARE(SaleHolds::HoldReceipt(f->context(), r), QString());
        QCOMPARE(f->count(QStringLiteral("销售挂单")), 0LL);
    }

    void holdNumbersAreUniqueInTheDatabase()
    {
        const QString n = SaleHolds::HoldReceipt(f->context(), receipt(), at(kToday, 9, 30, 5));
        // The schema itself refuses a second 销售挂单 row with a taken number; tryExec reports that as
        // false.
        QVERIFY(!f->db().tryExec(QStringLiteral("INSERT INTO \"销售挂单\" (\"单号\") VALUES (?)"), {n}));
    }
};

QTEST_GUILESS_MAIN(TstSaleHolds)
#include "tst_saleholds.moc"
