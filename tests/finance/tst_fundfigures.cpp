// The fund figures of a fixture day, worked out by hand: rows on the first
// and last second of the day count, rows a second outside do not; the
// handover of one operator, the summary of all operators and of one shop,
// and the per-operator summary that reads each table once.
#include "finance/FundFigures.h"
#include "finance/FundReceipt.h"
#include "finance/FundExport.h"
#include "finance/FundOperatorSheet.h"
#include "export/ExportReadback.h"
#include "support/TestDb.h"

#include <QtTest>

using namespace fund;

namespace {

const QDate kDay(2026, 3, 11); // a Wednesday
const QString kA = QStringLiteral("张三");
const QString kB = QStringLiteral("李四");

// Builds a timestamp on kDay moved by dayOffset days, converted with Database::sqlDateTime for
// binding; At(-1, 23, 59, 59) is one second before the day starts and At(1, 0) one second after it
// ends.
QVariant At(int dayOffset, int h, int m = 0, int s = 0)
{
    return Database::sqlDateTime(QDateTime(kDay.addDays(dayOffset), QTime(h, m, s)));
}

// Inserts one sale; the money values are passed as Latin-1 text rather than as doubles, the
// quantity as a number.
void Sale(Database &db, const QString &no, const QVariant &when, const QString &op, const QString &shop, double qty,
          const char *total, const char *profit, const char *cash, const char *change, const char *card)
{
    db.exec(QStringLiteral("INSERT INTO \"销售单\" (\"单号\",\"开单时间\",\"店号\",\"操作员\",\"数量\",\"总金额\",\"总利润\","
                           "\"现金支付\",\"找零金额\",\"卡内支付\") VALUES (?,?,?,?,?,?,?,?,?,?)"),
            {no, when, shop, op, qty, QString::fromLatin1(total), QString::fromLatin1(profit), QString::fromLatin1(cash),
             QString::fromLatin1(change), QString::fromLatin1(card)});
}

// Fills every table the figures read with rows of A and B on kDay and a few just outside it; the
// expected values in the tests below are sums over these rows.
void Fill(Database &db)
{
    // Sales: A in shop 01 at the first second, B in shop 02 at the last one;
    // A again a second before and a second after the day.
    Sale(db, QStringLiteral("S1"), At(0, 0, 0, 0), kA, QStringLiteral("01"), 3, "120.00", "30.00", "100.00", "14.50", "34.50");
    // S2 belongs to shop 02, which oneShop isolates; S3 and S4 lie a second outside the day and
    // only S3 joins the two-day period.
    Sale(db, QStringLiteral("S2"), At(0, 23, 59, 59), kB, QStringLiteral("02"), 1, "10.00", "2.00", "10.00", "0", "0");
    Sale(db, QStringLiteral("S3"), At(1, 0, 0, 0), kA, QStringLiteral("01"), 5, "50.00", "9.00", "50.00", "0", "0");
    Sale(db, QStringLiteral("S4"), At(-1, 23, 59, 59), kA, QStringLiteral("01"), 7, "70.00", "9.00", "70.00", "0", "0");
    // One customer return by A: quantity 1, total 20, profit 5, refunded 15 in cash and 5 to the
    // card; the net figures subtract it, e.g. 130 - 20 = 110.
    db.exec(QStringLiteral("INSERT INTO \"退货单\" (\"单号\",\"开单时间\",\"店号\",\"操作员\",\"数量\",\"总金额\",\"总减少利润\","
                           "\"退付现金\",\"退回卡内\") VALUES ('R1',?,'01',?,1,20,5,15,5)"),
            {At(0, 10), kA});
    // Stock in by A (60) and a supplier return by B (12); the return counts for B and not in A's
    // handover.
    db.exec(QStringLiteral("INSERT INTO \"商品进货信息\" (\"店号\",\"单号\",\"进货数\",\"进货总额\",\"进货日期\",\"操作员\") "
                           "VALUES ('01','J1',10,60,?,?)"),
            {At(0, 11), kA});
    db.exec(QStringLiteral("INSERT INTO \"商品退货信息\" (\"店号\",\"单号\",\"退货数\",\"退货总额\",\"退货日期\",\"操作员\") "
                           "VALUES ('01','T1',2,12,?,?)"),
            {At(0, 12), kB});
    // M1 by A and M2 by B today with deposits 20 and 10; M3 three days earlier stays out, giving
    // two new cards.
    db.exec(QStringLiteral("INSERT INTO \"会员档案\" (\"编号\",\"卡号\",\"店号\",\"登记日期\",\"操作员\",\"办卡押金\") VALUES "
                           "('M1','C1','01',?,?,20),('M2','C2','01',?,?,10),('M3','C3','01',?,?,40)"),
            {At(0, 9), kA, At(0, 9), kB, At(-3, 9), kA});
    // A cancels a card today; B restores one cancelled earlier; a row with
    // today's restore date that is not restored does not count.
    db.exec(QStringLiteral("INSERT INTO \"会员注销信息\" (\"店号\",\"会员编号\",\"注销日期\",\"注销操作员\",\"返还办卡押金\","
                           "\"返还卡内余额\",\"是否恢复\",\"恢复日期\",\"恢复操作员\",\"收取办卡押金\",\"收取充值金额\") VALUES "
                           "('01','M9',?,?,20,7.25,?,NULL,NULL,0,0),"
                           "('01','M8',?,?,20,0,?,?,?,20,30),"
                           "('01','M7',?,?,20,0,?,?,?,20,99)"),
            {At(0, 13), kA, false, At(-5, 9), kA, true, At(0, 14), kB, At(-5, 9), kA, false, At(0, 15), kB});
    // The cancellation rows give 20 + 7.25 = 27.25 refunded for M9 and 20 + 30 = 50 collected for
    // M8, while M7 adds nothing; the recharge adds 100 for A.
    db.exec(QStringLiteral("INSERT INTO \"会员充值\" (\"店号\",\"会员编号\",\"充值金额\",\"充值日期\",\"操作员\") VALUES ('01','M1',100,?,?)"),
            {At(0, 16), kA});
    // 500 in and 200 out, both by A, for a daily net of 300.
    db.exec(QStringLiteral("INSERT INTO \"日常收支信息\" (\"店号\",\"收支金额\",\"登记日期\",\"操作员\") VALUES ('01',500,?,?),('01',-200,?,?)"),
            {At(0, 17), kA, At(0, 18), kA});
    // The stock count gains 2 worth 8 and loses 1 worth 3.5; the write-off below is 1 worth 4.
    db.exec(QStringLiteral("INSERT INTO \"商品盘点\" (\"店号\",\"盘盈数量\",\"盘盈金额\",\"盘亏数量\",\"盘亏金额\",\"盘点日期\",\"操作员\") "
                           "VALUES ('01',2,8,1,3.5,?,?)"),
            {At(0, 19), kA});
    db.exec(QStringLiteral("INSERT INTO \"商品报损\" (\"店号\",\"报损数量\",\"损失金额\",\"报损日期\",\"操作员\") VALUES ('01',1,4,?,?)"),
            {At(0, 20), kA});
    // Deposit adjustments by A: -2 within the day, 5 three days later.
    db.exec(QStringLiteral("INSERT INTO \"会员办卡押金处理\" (\"店号\",\"会员编号\",\"金额\",\"处理日期\",\"操作员\") VALUES "
                           "('01','M1',-2,?,?),('01','M1',5,?,?)"),
            {At(0, 21), kA, At(3, 9), kA});
}

QString M(const Money &m) { return m.toString(); }

} // namespace

class TstFundFigures : public QObject {
    Q_OBJECT
private slots:
    void weekStartsOnSunday_data();
    void weekStartsOnSunday();
    void otherPeriods();
    void emptyPeriodIsZero();
    void allOperatorsOfTheDay();
    void handoverOfOneOperator();
    void oneShop();
    void perOperator();
    void handoverReceipt();
    void handoverSheet();
    void operatorSheet();
};

// In each row the week starts on the same or preceding Sunday, across a month boundary in the last
// one, and ends on the given day.
void TstFundFigures::weekStartsOnSunday_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("first");
    QTest::newRow("wednesday") << QDate(2026, 3, 11) << QDate(2026, 3, 8);
    QTest::newRow("sunday") << QDate(2026, 3, 8) << QDate(2026, 3, 8);
    QTest::newRow("saturday") << QDate(2026, 3, 14) << QDate(2026, 3, 8);
    QTest::newRow("monday across a month") << QDate(2026, 6, 1) << QDate(2026, 5, 31);
}

void TstFundFigures::weekStartsOnSunday()
{
    QFETCH(QDate, today);
    QFETCH(QDate, first);
    const Period p = PeriodOf(Mode::Week, today);
    QCOMPARE(p.first, first);
    QCOMPARE(p.last, today);
}

// Today starts on the day itself, Month on the first of the month and History on 2000-01-01; the
// boolean of Caption picks the operator wording.
void TstFundFigures::otherPeriods()
{
    QCOMPARE(PeriodOf(Mode::Today, kDay).first, kDay);
    QCOMPARE(PeriodOf(Mode::Month, kDay).first, QDate(2026, 3, 1));
    QCOMPARE(PeriodOf(Mode::History, kDay).first, QDate(2000, 1, 1));
    QCOMPARE(PeriodOf(Mode::History, kDay).last, kDay);
    QCOMPARE(Caption(Mode::Week, false), QStringLiteral("本周资金信息汇总"));
    QCOMPARE(Caption(Mode::History, true), QStringLiteral("历史操作员资金信息汇总"));
}

void TstFundFigures::emptyPeriodIsZero()
{
    TestDb t;
    Fill(t.db());
    // This period, forty to thirty days before kDay, holds no rows, yet with the last argument
    // true depositTotal is -3.00: both adjustments (-2 and 5) fall after the period and their sum
    // comes off.
    const Figures f = Compute(t.db(), {kDay.addDays(-40), kDay.addDays(-30)}, {}, true);
    QCOMPARE(CountText(f.salesCount), QStringLiteral("0"));
    QCOMPARE(f.newCards, 0);
    QCOMPARE(M(f.salesTotal), QStringLiteral("0.00"));
    QCOMPARE(M(f.dailyExpense()), QStringLiteral("0.00"));
    // The adjustments after the period (-2 and 5) come off its deposits.
    QCOMPARE(M(f.depositTotal), QStringLiteral("-3.00"));
    // With false the adjustments are ignored and every figure is zero.
    const Figures h = Compute(t.db(), {kDay.addDays(-40), kDay.addDays(-30)}, {}, false);
    QCOMPARE(M(h.depositTotal), QStringLiteral("0.00"));
    QCOMPARE(M(h.grandTotal()), QStringLiteral("0.00"));
    QCOMPARE(M(h.grandCash()), QStringLiteral("0.00"));
}

void TstFundFigures::allOperatorsOfTheDay()
{
    TestDb t;
    Fill(t.db());
    const Figures f = Compute(t.db(), {kDay, kDay}, {}, true);
    // The sales count sums quantities, S1's 3 and S2's 1; S3 and S4 lie a second outside.
    QCOMPARE(CountText(f.salesCount), QStringLiteral("4"));
    QCOMPARE(M(f.salesTotal), QStringLiteral("130.00"));
    QCOMPARE(M(f.salesProfit), QStringLiteral("32.00"));
    QCOMPARE(M(f.cashPaid), QStringLiteral("95.50")); // 100.00 paid less 14.50 change, and 10.00
    QCOMPARE(M(f.cardPaid), QStringLiteral("34.50"));
    QCOMPARE(CountText(f.returnsCount), QStringLiteral("1"));
    QCOMPARE(M(f.returnsTotal), QStringLiteral("20.00"));
    QCOMPARE(CountText(f.netCount()), QStringLiteral("3"));
    // The net figures subtract R1: 130 - 20, 95.50 - 15, 34.50 - 5 and 32 - 5.
    QCOMPARE(M(f.netTotal()), QStringLiteral("110.00"));
    QCOMPARE(M(f.netCash()), QStringLiteral("80.50"));
    QCOMPARE(M(f.netCard()), QStringLiteral("29.50"));
    QCOMPARE(M(f.netProfit()), QStringLiteral("27.00"));
    QCOMPARE(CountText(f.stockInCount), QStringLiteral("10"));
    QCOMPARE(M(f.stockInTotal), QStringLiteral("60.00"));
    QCOMPARE(CountText(f.supplierReturnCount), QStringLiteral("2"));
    QCOMPARE(M(f.supplierReturnTotal), QStringLiteral("12.00"));
    QCOMPARE(f.newCards, 2);
    // 20 + 10 new, -2 adjusted today, 5 adjusted after the day taken off.
    QCOMPARE(M(f.depositTotal), QStringLiteral("23.00"));
    QCOMPARE(f.cancelledCards, 1);
    // 27.25 is M9's deposit 20 and balance 7.25; 50 is M8's 20 and 30; M7 is not marked restored
    // and is left out.
    QCOMPARE(M(f.cancelRefund), QStringLiteral("27.25"));
    QCOMPARE(f.restoredCards, 1);
    QCOMPARE(M(f.restoreTotal), QStringLiteral("50.00"));
    QCOMPARE(M(f.rechargeTotal), QStringLiteral("100.00"));
    QCOMPARE(M(f.dailyNet), QStringLiteral("300.00"));
    QCOMPARE(M(f.dailyIncome), QStringLiteral("500.00"));
    QCOMPARE(M(f.dailyExpense()), QStringLiteral("200.00"));
    QCOMPARE(CountText(f.gainCount), QStringLiteral("2"));
    QCOMPARE(M(f.gainTotal), QStringLiteral("8.00"));
    QCOMPARE(CountText(f.shortCount), QStringLiteral("1"));
    QCOMPARE(M(f.shortTotal), QStringLiteral("3.50"));
    QCOMPARE(CountText(f.lossCount), QStringLiteral("1"));
    QCOMPARE(M(f.lossTotal), QStringLiteral("4.00"));
    // 110 - 60 + 12 + 23 - 27.25 + 50 + 100 + 300
    QCOMPARE(M(f.grandTotal()), QStringLiteral("507.75"));
    QCOMPARE(M(f.grandCard()), QStringLiteral("29.50"));
    // Card money is only the net card 29.50, so cash is 507.75 - 29.50.
    QCOMPARE(M(f.grandCash()), QStringLiteral("478.25"));
}

void TstFundFigures::handoverOfOneOperator()
{
    TestDb t;
    Fill(t.db());
    // A's rows only, no shop filter, adjustments left out.
    const Figures f = Compute(t.db(), {kDay, kDay}, {kA, QString()}, false);
    QCOMPARE(CountText(f.salesCount), QStringLiteral("3"));
    QCOMPARE(M(f.salesTotal), QStringLiteral("120.00"));
    // 100.00 paid less 14.50 change.
    QCOMPARE(M(f.cashPaid), QStringLiteral("85.50"));
    QCOMPARE(M(f.supplierReturnTotal), QStringLiteral("0.00"));
    QCOMPARE(f.newCards, 1);
    QCOMPARE(M(f.depositTotal), QStringLiteral("20.00")); // no adjustments in the handover
    QCOMPARE(f.cancelledCards, 1);
    QCOMPARE(f.restoredCards, 0);
    // 100 - 60 + 20 - 27.25 + 100 + 300
    QCOMPARE(M(f.grandTotal()), QStringLiteral("432.75"));
    // 432.75 less the card money 34.50 - 5 = 29.50.
    QCOMPARE(M(f.grandCash()), QStringLiteral("403.25"));
    // Two days: the sale a second after midnight joins.
    const Figures two = Compute(t.db(), {kDay, kDay.addDays(1)}, {kA, QString()}, false);
    // The two-day period adds S3's 5 to S1's 3; S4 of the day before stays out.
    QCOMPARE(CountText(two.salesCount), QStringLiteral("8"));
}

void TstFundFigures::oneShop()
{
    TestDb t;
    Fill(t.db());
    // Shop 02 holds only S2 and no deposit or adjustment rows, so each total is 10.
    const Figures f = Compute(t.db(), {kDay, kDay}, {QString(), QStringLiteral("02")}, true);
    QCOMPARE(M(f.salesTotal), QStringLiteral("10.00"));
    QCOMPARE(M(f.depositTotal), QStringLiteral("0.00"));
    QCOMPARE(M(f.grandTotal()), QStringLiteral("10.00"));
    QCOMPARE(M(f.grandCash()), QStringLiteral("10.00"));
}

void TstFundFigures::perOperator()
{
    TestDb t;
    Fill(t.db());
    const QString nobody = QStringLiteral("王五");
    // nobody has no rows but still gets an entry, with every figure zero.
    const auto all = ComputeByOperator(t.db(), {kDay, kDay}, QString(), {kA, kB, nobody});
    QCOMPARE(all.size(), 3);
    const Figures a = all.value(kA), b = all.value(kB), n = all.value(nobody);
    QCOMPARE(M(a.salesTotal), QStringLiteral("120.00"));
    QCOMPARE(M(a.depositTotal), QStringLiteral("13.00")); // 20 - 2 - 5
    // A's handover 432.75 less the 7 of adjustments, since this summary counts them.
    QCOMPARE(M(a.grandTotal()), QStringLiteral("425.75"));
    QCOMPARE(M(b.salesTotal), QStringLiteral("10.00"));
    QCOMPARE(M(b.supplierReturnTotal), QStringLiteral("12.00"));
    QCOMPARE(b.restoredCards, 1);
    QCOMPARE(M(b.restoreTotal), QStringLiteral("50.00"));
    // B has sale 10, supplier return 12, M2's deposit 10 and M8's restore 50, making 82, all of it
    // cash.
    QCOMPARE(M(b.grandTotal()), QStringLiteral("82.00"));
    QCOMPARE(M(b.grandCash()), QStringLiteral("82.00"));
    QCOMPARE(M(n.grandTotal()), QStringLiteral("0.00"));
    // The operators add up to the shop's figure.
    const Figures whole = Compute(t.db(), {kDay, kDay}, {}, true);
    // 425.75 + 82 = 507.75, the whole day's figure.
    QCOMPARE(M(a.grandTotal() + b.grandTotal()), M(whole.grandTotal()));
    // One shop: only B's sale there.
    const auto shop = ComputeByOperator(t.db(), {kDay, kDay}, QStringLiteral("02"), {kA, kB});
    QCOMPARE(M(shop.value(kA).salesTotal), QStringLiteral("0.00"));
    QCOMPARE(M(shop.value(kB).grandTotal()), QStringLiteral("10.00"));
}

void TstFundFigures::handoverReceipt()
{
    TestDb t;
    Fill(t.db());
    const Figures f = Compute(t.db(), {kDay, kDay}, {kA, QString()}, false);
    // Receipt lines for the handover of A: the centred title, dashes, then the period and operator
    // lines.
    const QStringList l = ReceiptLines({QStringLiteral("交班信息"), {kDay, kDay}, kA, false}, f);
    // ">> 交班信息 <<" is 14 bytes: 9 blanks in front, 9 behind; 14 dashes.
    QCOMPARE(l.value(0), QString(9, QLatin1Char(' ')) + QStringLiteral(">> 交班信息 <<") + QString(9, QLatin1Char(' ')));
    QCOMPARE(l.value(1), QString(9, QLatin1Char(' ')) + QString(14, QLatin1Char('-')) + QString(9, QLatin1Char(' ')));
    QCOMPARE(l.value(2), QStringLiteral(">>当班期段:"));
    QCOMPARE(l.value(3), QStringLiteral("开始日期:2026-03-11结束日期:2026-03-11"));
    QCOMPARE(l.value(4), QStringLiteral("操 作 员:") + kA);
    QVERIFY(l.contains(QStringLiteral("销售总数:3         销售总额:120.00")));
    QVERIFY(l.contains(QStringLiteral("现金支付:85.50     卡内支付:34.50")));
    QVERIFY(l.contains(QStringLiteral("日常收入:500.00    日常支出:200.00")));
    QVERIFY(l.contains(QStringLiteral("充值总额:100.00")));
    // The last line carries 403.25 cash and 29.50 card, the same figures as grandCash and
    // grandCard.
    QCOMPARE(l.last(), QStringLiteral("现金合计:403.25    卡付合计:29.50"));
    QCOMPARE(l.count(QStringLiteral(">>其它信息汇总:")), 2);
    // With the last flag true the headings read 统计期段 and 统计店面 instead of 当班期段 and the operator.
    const QStringList fundLines = ReceiptLines({QStringLiteral("今日资金信息汇总"), {kDay, kDay}, QStringLiteral("所有店面"), true}, f);
    QCOMPARE(fundLines.value(2), QStringLiteral(">>统计期段:"));
    QCOMPARE(fundLines.value(4), QStringLiteral("统计店面:所有店面"));
}

void TstFundFigures::handoverSheet()
{
    // ReadBack needs python3, so the test is skipped without it.
    if (ReadbackPython().isEmpty()) QSKIP("python3 is missing");
    TestDb t;
    Fill(t.db());
    const Figures f = Compute(t.db(), {kDay, kDay}, {kA, QString()}, false);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("交班.xlsx"));
    WriteSheet(path, {QStringLiteral("交班信息"), {kDay, kDay}, kA, false}, f);
    // Only the sheet file is left in the directory.
    QCOMPARE(filesIn(dir.path()), QStringList{QStringLiteral("交班.xlsx")});
    const QJsonObject r = ReadBack(QStringLiteral("xlsx"), path);
    const QJsonArray rows = r["rows"].toArray();
    // at gives one cell as an array whose index 1 holds the value.
    const auto at = [&](int row, int col) { return rows[row].toArray()[col].toArray(); };
    QCOMPARE(at(0, 0)[1].toString(), QStringLiteral("交班信息(2026-03-11 至 2026-03-11)"));
    QCOMPARE(at(2, 0)[1].toString(), QStringLiteral("操作员：") + kA);
    QCOMPARE(at(4, 0)[1].toString(), QStringLiteral("销售资金汇总>>>"));
    QCOMPARE(at(5, 0)[1].toString(), QStringLiteral("【销售信息】"));
    // Labels in A and D, values in B and E.
    QCOMPARE(at(6, 0)[1].toString(), QStringLiteral("销售总数："));
    QCOMPARE(at(6, 1)[1].toDouble(), 3.0);
    QCOMPARE(at(6, 3)[1].toString(), QStringLiteral("销售总额："));
    QCOMPARE(at(6, 4)[1].toDouble(), 120.0);
    QCOMPARE(at(7, 1)[1].toDouble(), 85.5);
    // Index 2 of the cash cell must read 0.00.
    QCOMPARE(at(7, 1)[2].toString(), QStringLiteral("0.00"));
    // The last row holds the cash total 403.25 in column B and the card total 29.5 in column E.
    const QJsonArray last = rows[rows.size() - 1].toArray();
    QCOMPARE(last[0].toArray()[1].toString(), QStringLiteral("合计现金总额："));
    QCOMPARE(last[1].toArray()[1].toDouble(), 403.25);
    QCOMPARE(last[4].toArray()[1].toDouble(), 29.5);
}

void TstFundFigures::operatorSheet()
{
    if (ReadbackPython().isEmpty()) QSKIP("python3 is missing");
    TestDb t;
    Fill(t.db());
    const QStringList ops{kA, kB};
    const auto figures = ComputeByOperator(t.db(), {kDay, kDay}, QString(), ops);
    // A's texts for band 0 start with the sales count 3 and total 120.00; band 6 for B gives
    // 82.00, 82.00 and 0.00, B's grand total, cash and card worked out in perOperator.
    QCOMPARE(OperatorRowTexts(0, kA, figures.value(kA)),
             (QStringList{kA, "3", "120.00", "1", "20.00", "2", "100.00", "85.50", "34.50", "25.00"}));
    QCOMPARE(OperatorRowTexts(6, kB, figures.value(kB)), (QStringList{kB, "82.00", "82.00", "0.00"}));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("op.xlsx"));
    WriteOperatorSheet(path, QStringLiteral("今日操作员资金信息汇总"), ops, figures);
    const QJsonArray rows = ReadBack(QStringLiteral("xlsx"), path)["rows"].toArray();
    const auto text = [&](int row, int col) { return rows[row].toArray()[col].toArray()[1].toString(); };
    QCOMPARE(text(0, 0), QStringLiteral("今日操作员资金信息汇总"));
    // A band with the page, a band with the list, its headings, a row per operator.
    QCOMPARE(text(2, 0), QStringLiteral("|>销售信息与进货信息汇总<|"));
    QCOMPARE(text(3, 0), QStringLiteral("【销售信息】"));
    QCOMPARE(text(4, 2), QStringLiteral("销售总额"));
    QCOMPARE(text(5, 0), kA);
    // Operator rows follow the order of ops: A on row 5 with 120, B on row 6 with 10.
    QCOMPARE(rows[5].toArray()[2].toArray()[1].toDouble(), 120.0);
    QCOMPARE(text(6, 0), kB);
    QCOMPARE(rows[6].toArray()[2].toArray()[1].toDouble(), 10.0);
    // The sheet ends with B's row carrying 82 in column B.
    const QJsonArray last = rows[rows.size() - 1].toArray();
    QCOMPARE(last[0].toArray()[1].toString(), kB);
    QCOMPARE(last[1].toArray()[1].toDouble(), 82.0);
}

// No widgets are used, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TstFundFigures)
#include "tst_fundfigures.moc"
