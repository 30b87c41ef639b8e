// The stored statistics of a fixture day, its month and its year, worked out
// by hand: all shops and one shop, a period stored twice, an insert that
// fails after the delete, the deposit adjustments, daily income and expense;
// the three rankings; and the banded sheet read back.
#include "finance/PeriodStatistics.h"
#include "finance/Rankings.h"
#include "finance/StatisticsSheet.h"
#include "support/TestDb.h"
#include "db/ZvError.h"
#include "spreadsheets/ZipReader.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// The fixture day. At() places every row relative to it, so the boundary cases sit one second on
// either side of its midnights.
const QDate kDay(2026, 3, 11);
const QString kA = QStringLiteral("张三");
const QString kB = QStringLiteral("李四");

// Returns a database datetime dayOffset days from kDay at the given time. At(-1, 23, 59, 59) is
// the last second before the day.
QVariant At(int dayOffset, int h, int m = 0, int s = 0)
{
    return Database::sqlDateTime(QDateTime(kDay.addDays(dayOffset), QTime(h, m, s)));
}
QVariant On(const QDate &d, int h) { return Database::sqlDateTime(QDateTime(d, QTime(h, 0))); }

// Inserts a sale with shop, quantity, profit, card payment and member name. The amounts go in as
// text, and member defaults to an empty name.
void Sale(Database &db, const QString &no, const QVariant &when, const QString &op, const QString &shop, double qty,
          const char *total, const char *profit, const char *cash, const char *change, const char *card,
          const QString &member = QString())
{
    db.exec(QStringLiteral("INSERT INTO \"销售单\" (\"单号\",\"开单时间\",\"店号\",\"操作员\",\"数量\",\"总金额\",\"总利润\","
                           "\"现金支付\",\"找零金额\",\"卡内支付\",\"会员姓名\") VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
            {no, when, shop, op, qty, QString::fromLatin1(total), QString::fromLatin1(profit), QString::fromLatin1(cash),
             QString::fromLatin1(change), QString::fromLatin1(card), member});
}

// Inserts a sale line; every line goes under sale number 'NO.1'. The rankings read name, type,
// quantity and amount from these rows.
void Line(Database &db, const QVariant &when, const QString &name, const QString &type, double qty, const char *amount)
{
    db.exec(QStringLiteral("INSERT INTO \"销售单信息\" (\"销售单号\",\"销售时间\",\"商品名称\",\"商品类型\",\"数量\",\"合计金额\") "
                           "VALUES ('NO.1',?,?,?,?,?)"),
            {when, name, type, qty, QString::fromLatin1(amount)});
}

// Fills the one data set read by the period, empty-period, replace, failure and sheet tests.
void Fill(Database &db)
{
    db.exec(QStringLiteral("INSERT INTO \"店面信息\" (\"编号\",\"名称\") VALUES ('01','总店'),('02','分店')"));
    // Sales: the first and last second of the day count (shops 01 and 02),
    // a second before and after do not, nor a sale in July.
    Sale(db, QStringLiteral("S1"), At(0, 0, 0, 0), kA, QStringLiteral("01"), 3, "120.00", "30.00", "100.00", "14.50", "34.50");
    Sale(db, QStringLiteral("S2"), At(0, 23, 59, 59), kB, QStringLiteral("02"), 1, "10.00", "2.00", "10.00", "0", "0");
    Sale(db, QStringLiteral("S3"), At(1, 0, 0, 0), kA, QStringLiteral("01"), 5, "50.00", "9.00", "50.00", "0", "0");
    Sale(db, QStringLiteral("S4"), At(-1, 23, 59, 59), kA, QStringLiteral("01"), 7, "70.00", "9.00", "70.00", "0", "0");
    Sale(db, QStringLiteral("S5"), On(QDate(2026, 7, 1), 9), kA, QStringLiteral("01"), 2, "40.00", "4.00", "40.00", "0", "0");
    // Return R1 on the day: 20.00 in total, 5.00 of profit taken back, 15 refunded in cash and 5
    // back to the card.
    db.exec(QStringLiteral("INSERT INTO \"退货单\" (\"单号\",\"开单时间\",\"店号\",\"操作员\",\"数量\",\"总金额\",\"总减少利润\","
                           "\"退付现金\",\"退回卡内\") VALUES ('R1',?,'01',?,1,20,5,15,5)"),
            {At(0, 10), kA});
    // Purchase J1 of 10 items for 60, then purchase return T1 of 2 for 12. Both enter 合计金额 (−60 +
    // 12).
    db.exec(QStringLiteral("INSERT INTO \"商品进货信息\" (\"店号\",\"单号\",\"进货数\",\"进货总额\",\"进货日期\",\"操作员\") "
                           "VALUES ('01','J1',10,60,?,?)"),
            {At(0, 11), kA});
    db.exec(QStringLiteral("INSERT INTO \"商品退货信息\" (\"店号\",\"单号\",\"退货数\",\"退货总额\",\"退货日期\",\"操作员\") "
                           "VALUES ('01','T1',2,12,?,?)"),
            {At(0, 12), kB});
    // Members are cleared first. M1 and M2 register on the day (deposits 20 and 10), and M3 three
    // days before (40), which only March counts.
    db.exec(QStringLiteral("DELETE FROM \"会员档案\""));
    db.exec(QStringLiteral("INSERT INTO \"会员档案\" (\"编号\",\"卡号\",\"店号\",\"登记日期\",\"操作员\",\"办卡押金\") VALUES "
                           "('M1','C1','01',?,?,20),('M2','C2','02',?,?,10),('M3','C3','01',?,?,40)"),
            {At(0, 9), kA, At(0, 9), kB, At(-3, 9), kA});
    // Cancellations: M9 is cancelled on the day and not restored, refunding 20 + 7.25 = 27.25. M8
    // and M7 were cancelled on 6 March and both carry a restore date on the day, but only M8 is
    // flagged restored. So the day counts one restore charging 20 + 30 = 50, and March counts
    // three cancellations: 27.25 + 20 + 20 = 67.25.
    db.exec(QStringLiteral("INSERT INTO \"会员注销信息\" (\"店号\",\"会员编号\",\"注销日期\",\"注销操作员\",\"返还办卡押金\","
                           "\"返还卡内余额\",\"是否恢复\",\"恢复日期\",\"恢复操作员\",\"收取办卡押金\",\"收取充值金额\") VALUES "
                           "('01','M9',?,?,20,7.25,?,NULL,NULL,0,0),"
                           "('01','M8',?,?,20,0,?,?,?,20,30),"
                           "('01','M7',?,?,20,0,?,?,?,20,99)"),
            {At(0, 13), kA, false, At(-5, 9), kA, true, At(0, 14), kB, At(-5, 9), kA, false, At(0, 15), kB});
    // A recharge of 100 for M1 on the day.
    db.exec(QStringLiteral("INSERT INTO \"会员充值\" (\"店号\",\"会员编号\",\"充值金额\",\"充值日期\",\"操作员\") VALUES ('01','M1',100,?,?)"),
            {At(0, 16), kA});
    // Daily income 100 and expense -30.
    db.exec(QStringLiteral("INSERT INTO \"日常收支信息\" (\"店号\",\"收支金额\",\"登记日期\",\"操作员\") VALUES ('01',100,?,?),('01',-30,?,?)"),
            {At(0, 17), kA, At(0, 18), kA});
    // A stocktake gain of 2 worth 8 and a loss of 1 worth 3.5. These, and the damage below, do not
    // enter 合计金额.
    db.exec(QStringLiteral("INSERT INTO \"商品盘点\" (\"店号\",\"盘盈数量\",\"盘盈金额\",\"盘亏数量\",\"盘亏金额\",\"盘点日期\",\"操作员\") "
                           "VALUES ('01',2,8,1,3.5,?,?)"),
            {At(0, 19), kA});
    // Damage of 1 item worth 4.
    db.exec(QStringLiteral("INSERT INTO \"商品报损\" (\"店号\",\"报损数量\",\"损失金额\",\"报损日期\",\"操作员\") VALUES ('01',1,4,?,?)"),
            {At(0, 20), kA});
    // Deposit adjustments: -2 within the day, 5 three days later (still March).
    db.exec(QStringLiteral("INSERT INTO \"会员办卡押金处理\" (\"店号\",\"会员编号\",\"金额\",\"处理日期\",\"操作员\") VALUES "
                           "('01','M1',-2,?,?),('01','M1',5,?,?)"),
            {At(0, 21), kA, At(3, 9), kA});
}

// The stored row's figures as texts: counts "0", amounts "0.00".
QHash<QString, QString> Stored(Database &db, qint64 id)
{
    // Returns an empty hash when no row has that ID.
    const RowSet r = db.fetch(QStringLiteral("SELECT * FROM \"信息统计\" WHERE \"ID\"=?"), {id});
    QHash<QString, QString> out;
    if (r.rows.isEmpty()) return out;
    for (const QString &c : stats::FigureColumns()) {
        const QVariant v = r.value(0, c);
        // By the short name where it is the first of that name (the sale
        // returns' "退货总数"), and always by the column's own name.
        const QString text = c.endsWith(QStringLiteral("总数")) || c.endsWith(QStringLiteral("数量"))
                                 ? fund::CountText(v.toDouble())
                                 : Money::fromVariant(v).toString();
        // Example: "退货总数" reads the sale returns' 1, while the full name "(进货信息)退货总数" reads the
        // purchase returns' 2.
        if (!out.contains(stats::ShortName(c))) out.insert(stats::ShortName(c), text);
        out.insert(c, text);
    }
    // Name, kind and shop are compared as stored; both dates are compared only by their ISO date
    // part.
    for (const char *c : {"统计名称", "统计属性", "统计店面"}) out.insert(QString::fromUtf8(c), r.value(0, QString::fromUtf8(c)).toString());
    out.insert(QStringLiteral("开始日期"), Database::toDateTime(r.value(0, QStringLiteral("开始日期"))).date().toString(Qt::ISODate));
    out.insert(QStringLiteral("结束日期"), Database::toDateTime(r.value(0, QStringLiteral("结束日期"))).date().toString(Qt::ISODate));
    return out;
}

// Counts every stored statistics row.
qint64 StatCount(Database &db) { return db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"信息统计\"")).toLongLong(); }

using Expect = QList<std::pair<QString, QString>>;

} // namespace

class TstStatistics : public QObject {
    Q_OBJECT
private slots:
    void periodsAndNames();
    void figuresOfThePeriod_data();
    void figuresOfThePeriod();
    void emptyPeriodStoresZeros();
    void storedAgainReplacesTheRow();
    void failedInsertKeepsTheOldRow();
    void rankings_data();
    void rankings();
    void topTenOnly();
    void bandedSheet();
};

void TstStatistics::periodsAndNames()
{
    // 2026 is not a leap year, so February ends on the 28th.
    QCOMPARE(stats::MonthPeriod(2026, 2).last, QDate(2026, 2, 28));
    QCOMPARE(stats::MonthPeriod(2026, 12).last, QDate(2026, 12, 31));
    QCOMPARE(stats::YearPeriod(2024).last, QDate(2024, 12, 31));
    QCOMPARE(stats::DayName(QStringLiteral("所有店面"), kDay), QStringLiteral("所有店面(2026-03-11)统计"));
    QCOMPARE(stats::MonthName(QStringLiteral("01|总店"), 2026, 3), QStringLiteral("01|总店(2026-03月度)统计"));
    QCOMPARE(stats::YearName(QStringLiteral("所有店面"), 2026), QStringLiteral("所有店面(2026年度)统计"));
    // ShopCode gives the text before the first '|', and an empty string for 所有店面.
    QCOMPARE(stats::ShopCode(QStringLiteral("所有店面")), QString());
    QCOMPARE(stats::ShopCode(QStringLiteral("01|总店|东")), QStringLiteral("01"));
    // 41 columns in all, and the bands must cover them exactly.
    QCOMPARE(stats::AllColumns().size(), 41);
    int covered = 0;
    // Each band starts where the previous one ended, so there are neither gaps nor overlaps.
    for (const stats::Band &b : stats::Bands()) {
        QCOMPARE(b.first, covered);
        covered += b.count;
    }
    QCOMPARE(covered, 41);
}

// March: 16 items and 250.00 from S1 to S4. Deposits are 73.00 = 20 + 10 + 40 − 2 + 5. 合计金额 is 230
// − 48 + 73 − 67.25 + 50 + 100 + 70 = 407.75. The year adds S5's 40.00, reaching 447.75.
void TstStatistics::figuresOfThePeriod_data()
{
    // Each row names a kind, the period, the shop box text and the expected texts; only the listed
    // columns are checked.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::addColumn<QString>("shop");
    // In the first row, 合计金额 adds up as 110.00 net sales − 60 purchases + 12 purchase returns + 23
    // deposits − 27.25 refunds + 50 restores + 100 recharge + 70 daily = 277.75. 合计现金总额 is that
    // minus the 29.50 card net. Shop 01 gives 257.75 the same way, from 100.00 net sales and 13
    // deposits.
    QTest::addColumn<Expect>("expect");
    // The day, every shop: S1 and S2; deposits 20 + 10, the adjustment of
    // the day (-2) added and the later one (5) taken off.
    QTest::newRow("day, every shop") << stats::DailyKind() << kDay << kDay << QStringLiteral("所有店面")
        << Expect{{"销售总数", "4"}, {"销售总额", "130.00"}, {"现金支付金额", "95.50"}, {"卡内支付金额", "34.50"},
                  {"退货总数", "1"}, {"退货总额", "20.00"}, {"现金退还金额", "15.00"}, {"卡内退还金额", "5.00"},
                  {"实售总数", "3"}, {"实售总额", "110.00"}, {"现金实付金额", "80.50"}, {"卡内实付金额", "29.50"},
                  {"利润总额", "27.00"}, {"进货总数", "10"}, {"进货总额", "60.00"}, {"(进货信息)退货总数", "2"}, {"(进货信息)退货总额", "12.00"}, {"盘盈总数", "2"}, {"盘盈总额", "8.00"},
                  {"盘亏总数", "1"}, {"盘亏总额", "3.50"}, {"损失总数", "1"}, {"损失总额", "4.00"}, {"办卡数量", "2"},
                  {"办卡押金总额", "23.00"}, {"销卡数量", "1"}, {"销卡退还总额", "27.25"}, {"复卡数量", "1"},
                  {"复卡收取总额", "50.00"}, {"充值总额", "100.00"}, {"日常收入", "100.00"}, {"日常支出", "30.00"},
                  {"汇总金额", "70.00"}, {"合计金额", "277.75"}, {"合计现金总额", "248.25"}, {"合计卡付总额", "29.50"},
                  {"开始日期", "2026-03-11"}, {"结束日期", "2026-03-11"}, {"统计店面", "所有店面"}};
    // One shop: S1 only, M1 only (20 - 2 - 5).
    QTest::newRow("day, shop 01") << stats::DailyKind() << kDay << kDay << QStringLiteral("01|总店")
        << Expect{{"销售总数", "3"}, {"销售总额", "120.00"}, {"现金支付金额", "85.50"}, {"实售总额", "100.00"},
                  {"现金实付金额", "70.50"}, {"利润总额", "25.00"}, {"办卡数量", "1"}, {"办卡押金总额", "13.00"},
                  {"合计金额", "257.75"}, {"合计现金总额", "228.25"}, {"统计店面", "01|总店"}};
    // March: S1 to S4, M1 to M3, both adjustments within it, and the two
    // cards cancelled on the 6th (20 each).
    QTest::newRow("month") << stats::MonthlyKind() << QDate(2026, 3, 1) << QDate(2026, 3, 31) << QStringLiteral("所有店面")
        << Expect{{"销售总数", "16"}, {"销售总额", "250.00"}, {"现金支付金额", "215.50"}, {"实售总数", "15"},
                  {"实售总额", "230.00"}, {"利润总额", "45.00"}, {"办卡数量", "3"}, {"办卡押金总额", "73.00"},
                  {"销卡数量", "3"}, {"销卡退还总额", "67.25"},
                  {"合计金额", "407.75"}, {"合计卡付总额", "29.50"}, {"合计现金总额", "378.25"},
                  {"开始日期", "2026-03-01"}, {"结束日期", "2026-03-31"}};
    // The year adds the July sale.
    QTest::newRow("year") << stats::YearlyKind() << QDate(2026, 1, 1) << QDate(2026, 12, 31) << QStringLiteral("所有店面")
        << Expect{{"销售总数", "18"}, {"销售总额", "290.00"}, {"现金支付金额", "255.50"}, {"实售总额", "270.00"},
                  {"利润总额", "49.00"}, {"合计金额", "447.75"}, {"结束日期", "2026-12-31"}};
}

void TstStatistics::figuresOfThePeriod()
{
    QFETCH(QString, kind);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    QFETCH(QString, shop);
    QFETCH(Expect, expect);
    TestDb t;
    Fill(t.db());
    // No row is stored yet for this shop and period.
    QVERIFY(!stats::Exists(t.db(), shop, {first, last}));
    // The name goes in with spaces around it, and the log text is built from the same name, kind,
    // shop and dates.
    const qint64 id = stats::SumPeriodFigures(t.db(), {first, last}, shop, kind, QStringLiteral(" 统计一 "), kA,
                                              QStringLiteral("001"), stats::AddLogText(QStringLiteral("统计一"), kind, shop,
                                                                                       first.toString(Qt::ISODate), last.toString(Qt::ISODate)));
    // Exists matches the exact period: the same shop over one more day finds nothing.
    QVERIFY(stats::Exists(t.db(), shop, {first, last}));
    QVERIFY(!stats::Exists(t.db(), shop, {first, last.addDays(1)}));
    const auto got = Stored(t.db(), id);
    // The name is stored trimmed.
    QCOMPARE(got.value(QStringLiteral("统计名称")), QStringLiteral("统计一"));
    QCOMPARE(got.value(QStringLiteral("统计属性")), kind);
    for (const auto &e : expect) QCOMPARE(got.value(e.first), e.second);
    // The log line is written with the row.
    const QString logged = t.db().scalar(QStringLiteral("SELECT \"事件\" FROM \"操作日志\" ORDER BY \"ID\" DESC LIMIT 1")).toString();
    // The newest log line starts with the add event, the name and the kind.
    QVERIFY2(logged.startsWith(QStringLiteral("新增[统计信息];统计名称:统计一;统计属性:") + kind), qPrintable(logged));
}

void TstStatistics::emptyPeriodStoresZeros()
{
    TestDb t;
    Fill(t.db());
    // A day in February: no rows, but the March adjustments come after it.
    const qint64 id = stats::SumPeriodFigures(t.db(), stats::DayPeriod(QDate(2026, 2, 2)), stats::AllShops(), stats::DailyKind(),
                                              QStringLiteral("空"), kA, QStringLiteral("001"), QString());
    const auto got = Stored(t.db(), id);
    for (const QString &c : {QStringLiteral("销售总数"), QStringLiteral("办卡数量")}) QCOMPARE(got.value(c), QStringLiteral("0"));
    for (const QString &c : {QStringLiteral("销售总额"), QStringLiteral("日常支出"), QStringLiteral("合计卡付总额")})
        QCOMPARE(got.value(c), QStringLiteral("0.00"));
    // Both March adjustments, −2 and 5, lie after the day and are taken off: −(−2 + 5) = −3.00,
    // which is also the whole 合计金额.
    QCOMPARE(got.value(QStringLiteral("办卡押金总额")), QStringLiteral("-3.00"));
    QCOMPARE(got.value(QStringLiteral("合计金额")), QStringLiteral("-3.00"));
}

void TstStatistics::storedAgainReplacesTheRow()
{
    TestDb t;
    Fill(t.db());
    Database &db = t.db();
    const fund::Period day = stats::DayPeriod(kDay);
    // Two rows for the same day: every shop, and shop 01.
    stats::SumPeriodFigures(db, day, stats::AllShops(), stats::DailyKind(), QStringLiteral("旧"), kA, QStringLiteral("001"), QString());
    stats::SumPeriodFigures(db, day, QStringLiteral("01|总店"), stats::DailyKind(), QStringLiteral("一店"), kA, QStringLiteral("001"), QString());
    QCOMPARE(StatCount(db), 2);
    // S9 adds 5.00 at noon on the day.
    Sale(db, QStringLiteral("S9"), At(0, 12), kA, QStringLiteral("01"), 1, "5.00", "1.00", "5.00", "0", "0");
    // Storing every shop for the day again replaces 旧 instead of adding a row; the shop-01 row is
    // left as it was.
    const qint64 id = stats::SumPeriodFigures(db, day, stats::AllShops(), stats::DailyKind(), QStringLiteral("新"), kA,
                                              QStringLiteral("001"), QString());
    // Still one row for every shop and the day, now with the new sale.
    QCOMPARE(StatCount(db), 2);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"信息统计\" WHERE \"统计名称\"='旧'")).toLongLong(), 0);
    // 130.00 + 5.00.
    QCOMPARE(Stored(db, id).value(QStringLiteral("销售总额")), QStringLiteral("135.00"));
}

void TstStatistics::failedInsertKeepsTheOldRow()
{
    TestDb t;
    Fill(t.db());
    Database &db = t.db();
    const fund::Period day = stats::DayPeriod(kDay);
    const qint64 id = stats::SumPeriodFigures(db, day, stats::AllShops(), stats::DailyKind(), QStringLiteral("旧"), kA,
                                              QStringLiteral("001"), QString());
    // Every further insert into the table is refused.
    if (db.engine() == Engine::SQLite) {
        db.exec(QStringLiteral("CREATE TRIGGER \"refuse\" BEFORE INSERT ON \"信息统计\" BEGIN SELECT RAISE(ABORT,'refused'); END"));
    } else {
        db.exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ LANGUAGE plpgsql"));
        db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON \"信息统计\" FOR EACH ROW EXECUTE FUNCTION refuse()"));
    }
    // A successful store would now show 135.00, so an unchanged 130.00 shows that the old row
    // survived.
    Sale(db, QStringLiteral("S9"), At(0, 12), kA, QStringLiteral("01"), 1, "5.00", "1.00", "5.00", "0", "0");
    // SumPeriodFigures must throw when its insert is refused.
    QVERIFY_THROWS_EXCEPTION(std::exception, stats::SumPeriodFigures(db, day, stats::AllShops(), stats::DailyKind(),
                                                                     QStringLiteral("新"), kA, QStringLiteral("001"),
                                                                     QStringLiteral("刷新[统计信息];统计名称:新")));
    // The delete went back with the insert: the old row is still there, and no log line.
    QCOMPARE(StatCount(db), 1);
    QCOMPARE(Stored(db, id).value(QStringLiteral("销售总额")), QStringLiteral("130.00"));
    // No log line with the refresh text is left.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作日志\" WHERE \"事件\" LIKE ?"), {QStringLiteral("刷新%")}).toLongLong(), 0);
}

void TstStatistics::rankings_data()
{
    // Kind and order are passed as ints and cast back in the test.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("expect"); // name|quantity|amount, in order
    const int A = int(ranking::Order::Amount), N = int(ranking::Order::Quantity);
    // Goods by amount: 面包 leads with 50.00. 可乐 has 10 + 5 = 15 for 30 + 15 = 45.00, and 牛奶 has
    // 44.00. The out-of-day lines of 100 items are excluded.
    QTest::newRow("goods by amount") << int(ranking::Kind::Goods) << A
                                     << QStringList{"面包|2|50.00", "可乐|15|45.00", "牛奶|3|44.00"};
    QTest::newRow("goods by quantity") << int(ranking::Kind::Goods) << N
                                       << QStringList{"可乐|15|45.00", "牛奶|3|44.00", "面包|2|50.00"};
    // Types: 饮料 is 15 + 3 = 18 for 45 + 44 = 89.00, and 食品 is 2 for 50.00, so 饮料 is first in both
    // orders.
    QTest::newRow("types by amount") << int(ranking::Kind::GoodsTypes) << A << QStringList{"饮料|18|89.00", "食品|2|50.00"};
    QTest::newRow("types by quantity") << int(ranking::Kind::GoodsTypes) << N << QStringList{"饮料|18|89.00", "食品|2|50.00"};
    // Members: 王五 has 3 for 120.00. 赵六 has two sales, 1 + 9 = 10 for 10 + 5 = 15.00. 钱七's sale
    // falls on the next day.
    QTest::newRow("members by amount") << int(ranking::Kind::Members) << A << QStringList{"王五|3|120.00", "赵六|10|15.00"};
    QTest::newRow("members by quantity") << int(ranking::Kind::Members) << N << QStringList{"赵六|10|15.00", "王五|3|120.00"};
}

void TstStatistics::rankings()
{
    QFETCH(int, kind);
    QFETCH(int, order);
    QFETCH(QStringList, expect);
    TestDb t;
    Database &db = t.db();
    // Midnight and 23:59:59 of the day both count.
    Line(db, At(0, 0, 0, 0), QStringLiteral("可乐"), QStringLiteral("饮料"), 10, "30.00");
    Line(db, At(0, 9), QStringLiteral("面包"), QStringLiteral("食品"), 2, "50.00");
    Line(db, At(0, 23, 59, 59), QStringLiteral("可乐"), QStringLiteral("饮料"), 5, "15.00");
    Line(db, At(0, 10), QStringLiteral("牛奶"), QStringLiteral("饮料"), 3, "44.00");
    // Outside the day.
    Line(db, At(1, 0, 0, 0), QStringLiteral("面包"), QStringLiteral("食品"), 100, "500.00");
    Line(db, At(-1, 23, 59, 59), QStringLiteral("牛奶"), QStringLiteral("饮料"), 100, "500.00");
    Sale(db, QStringLiteral("S1"), At(0, 8), kA, QStringLiteral("01"), 3, "120.00", "0", "120.00", "0", "0", QStringLiteral("王五"));
    Sale(db, QStringLiteral("S2"), At(0, 9), kA, QStringLiteral("01"), 1, "10.00", "0", "10.00", "0", "0", QStringLiteral("赵六"));
    Sale(db, QStringLiteral("S3"), At(0, 10), kA, QStringLiteral("01"), 9, "5.00", "0", "5.00", "0", "0", QStringLiteral("赵六"));
    Sale(db, QStringLiteral("S4"), At(1, 0, 0, 0), kA, QStringLiteral("01"), 99, "999.00", "0", "999.00", "0", "0", QStringLiteral("钱七"));
    // Ranked over kDay alone.
    const QVector<ranking::Row> rows = ranking::Rank(db, ranking::Kind(kind), ranking::Order(order), stats::DayPeriod(kDay));
    QStringList got;
    // Quantity as count text and amount as money text, joined by '|'.
    for (const ranking::Row &r : rows) got << r.name + QLatin1Char('|') + fund::CountText(r.quantity) + QLatin1Char('|') + r.amount.toString();
    QCOMPARE(got, expect);
    // With rows present the date passed in is not returned; the earliest row here is the line at
    // 23:59:59 the day before kDay.
    QCOMPARE(ranking::FirstSaleDay(db, QDate(2030, 1, 1)), kDay.addDays(-1));
}

void TstStatistics::topTenOnly()
{
    TestDb t;
    // On an empty database FirstSaleDay returns the date passed in.
    QCOMPARE(ranking::FirstSaleDay(t.db(), kDay), kDay);
    for (int i = 1; i <= 12; ++i)
        Line(t.db(), At(0, 8), QStringLiteral("商品%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral(" 类 "), i, QByteArray::number(i * 10).constData());
    const auto rows = ranking::Rank(t.db(), ranking::Kind::Goods, ranking::Order::Amount, stats::DayPeriod(kDay));
    // Rank itself does not cut the list.
    QCOMPARE(rows.size(), 12);
    const auto bars = ranking::TopTen(rows, ranking::Order::Quantity);
    // TopTen keeps the first ten by its order. By quantity that is 商品12 (12) down to 商品03 (3),
    // dropping 商品01 and 商品02.
    QCOMPARE(bars.size(), 10);
    QCOMPARE(bars.first().label, QStringLiteral("商品12"));
    QCOMPARE(bars.first().value, 12.0);
    QCOMPARE(bars.last().label, QStringLiteral("商品03"));
    // Type labels are trimmed.
    const auto types = ranking::TopTen(ranking::Rank(t.db(), ranking::Kind::GoodsTypes, ranking::Order::Amount, stats::DayPeriod(kDay)),
                                       ranking::Order::Amount);
    QCOMPARE(types.size(), 1);
    QCOMPARE(types.first().label, QStringLiteral("类"));
    // All twelve fall under one type: 10 × (1 + 2 + … + 12) = 780.
    QCOMPARE(types.first().value, 780.0);
    // An empty list gives no bars.
    QVERIFY(ranking::TopTen({}, ranking::Order::Amount).isEmpty());
}

void TstStatistics::bandedSheet()
{
    TestDb t;
    Fill(t.db());
    // The name "日<&>" checks the XML escaping in the sheet.
    stats::SumPeriodFigures(t.db(), stats::DayPeriod(kDay), stats::AllShops(), stats::DailyKind(), QStringLiteral("日<&>"), kA,
                            QStringLiteral("001"), QString());
    stats::SumPeriodFigures(t.db(), stats::MonthPeriod(2026, 3), stats::AllShops(), stats::MonthlyKind(), QStringLiteral("月"), kA,
                            QStringLiteral("001"), QString());
    const RowSet rows = t.db().fetch(QStringLiteral("SELECT * FROM \"信息统计\" ORDER BY \"ID\""));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("统计信息.xlsx"));
    int progressed = 0;
    // The last count reported to the callback equals the two rows written.
    stats::WriteStatisticsSheet(path, rows, [&](int n) { progressed = n; });
    QCOMPARE(progressed, 2);
    // No file with ".part" appended remains.
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".part")));
    ZipReader zip;
    zip.open(path);
    const int book = zip.find("xl/workbook.xml");
    QVERIFY(book >= 0);
    // The workbook names the sheet 统计信息.
    QVERIFY(QString::fromUtf8(zip.read(book)).contains(QStringLiteral("name=\"统计信息\"")));
    const QString sheet = QString::fromUtf8(zip.read(zip.find("xl/worksheets/sheet1.xml")));
    // The bands merged over their columns, alternating fills (styles 3 and 4).
    QVERIFY(sheet.contains(QStringLiteral("<mergeCells count=\"10\">")));
    // The band widths of 5, 4, 4, 5, 4, 4, 2, 7, 3 and 3 columns add up to the 41 columns, A to
    // AO.
    for (const char *m : {"A1:E1", "F1:I1", "J1:M1", "N1:R1", "S1:V1", "W1:Z1", "AA1:AB1", "AC1:AI1", "AJ1:AL1", "AM1:AO1"})
        QVERIFY2(sheet.contains(QStringLiteral("<mergeCell ref=\"%1\"/>").arg(QLatin1String(m))), m);
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"A1\" s=\"3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">基本信息</t>")));
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"F1\" s=\"4\" t=\"inlineStr\"><is><t xml:space=\"preserve\">销售信息</t>")));
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"AM1\" s=\"4\" t=\"inlineStr\"><is><t xml:space=\"preserve\">信息总汇</t>")));
    // Row 2: names without their group; no "ID".
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"F2\" s=\"4\" t=\"inlineStr\"><is><t xml:space=\"preserve\">销售总数</t>")));
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"AO2\" s=\"4\" t=\"inlineStr\"><is><t xml:space=\"preserve\">合计卡付总额</t>")));
    QVERIFY(!sheet.contains(QStringLiteral("(销售信息)")));
    // The sheet has no ID column.
    QVERIFY(!sheet.contains(QStringLiteral(">ID<")));
    // The statistics from row 3, the name escaped, amounts as numbers.
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"A3\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">日&lt;&amp;&gt;</t>")));
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"D3\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">2026-03-11</t>")));
    // G is the seventh column, 销售总额: 130 in row 3 for the day and 250 in row 4 for March, written
    // as numbers with style 2.
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"G3\" s=\"2\"><v>130</v></c>")));
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"G4\" s=\"2\"><v>250</v></c>")));
    // AM3 holds the day's 合计金额, 277.75.
    QVERIFY(sheet.contains(QStringLiteral("<c r=\"AM3\" s=\"2\"><v>277.75</v></c>")));
    // Exactly two data rows, rows 3 and 4.
    QVERIFY(!sheet.contains(QStringLiteral("r=\"A5\"")));
    const QString styles = QString::fromUtf8(zip.read(zip.find("xl/styles.xml")));
    // Both fill colours and the size-10 font are defined in the styles.
    QVERIFY(styles.contains(QStringLiteral("FFFFFF80")) && styles.contains(QStringLiteral("FFA5CBF1")));
    QVERIFY(styles.contains(QStringLiteral("<sz val=\"10\"/>")));
}

QTEST_MAIN(TstStatistics)
#include "tst_statistics.moc"
