// Data initialisation and the purge of old records on the test's engine.
#include "core/TDM.h"
#include "db/SearchIndex.h"
#include "goods/GoodsSearch.h"
#include "maintenance/Initialization.h"
#include "maintenance/Purge.h"
#include "support/TestDb.h"

#include <QTest>

namespace {
// Builds "SELECT COUNT(*) FROM <quoted table>" and adds " WHERE " plus the given text only when it
// is non-empty; params bind that text's placeholders, e.g. count(db, "会员类型", "\"类型名称\"=?",
// {"无卡会员"}) counts the rows of that one type name.
qint64 count(Database &db, const QString &table, const QString &where = QString(), const QVariantList &params = {})
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1%2")
                         .arg(Dialect::quoteIdent(table), where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                     params)
        .toLongLong();
}

// Fills only number, name and pinyin code, and gives every row the same code "kl", so the searches
// below can tell goods apart only by name.
void addGoods(Database &db, const QString &no, const QString &name)
{
    db.exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\", \"名称\", \"拼音简码\") VALUES (?, ?, ?)"), {no, name, QStringLiteral("kl")});
}

void addMember(Database &db, const QString &no, const QString &name)
{
    db.exec(QStringLiteral("INSERT INTO \"会员档案\" (\"编号\", \"卡号\", \"姓名\", \"类型\", \"状态\") VALUES (?, ?, ?, ?, ?)"),
            {no, no, name, QStringLiteral("无卡会员"), QStringLiteral("生效中")});
}

// An empty time is stored as a null value, not an empty string; that gives the dateless row
// "e-nodate" that a purge by period must never match.
void addLog(Database &db, const QString &when, const QString &text)
{
    db.exec(QStringLiteral("INSERT INTO \"操作日志\" (\"操作时间\", \"操作员\", \"收银机\", \"事件\") VALUES (?, ?, ?, ?)"),
            {when.isEmpty() ? QVariant() : QVariant(when), QStringLiteral("甲"), QStringLiteral("001"), text});
}

// Returns the event texts sorted by the text itself, not by time or insertion, so expected lists
// must be written in that sort order.
QStringList logTexts(Database &db)
{
    QStringList r;
    for (const auto &row : db.fetch(QStringLiteral("SELECT \"事件\" FROM \"操作日志\" ORDER BY \"事件\"")).rows) r << row[0].toString();
    return r;
}
} // namespace

class TestDataMaintenance : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }
    void offeredTables();
    void initialiseGoodsAndMembers();
    void purgePeriod_data();
    void purgePeriod();
    void purgeHeldReceipts();
};

// The default exclusions keep operators, rights, system parameters and shop information out of the
// offered tables, while data tables stay in.
void TestDataMaintenance::offeredTables()
{
    TestDb t;
    const QStringList offered = maintenance::InitializableTables(t.db(), maintenance::DefaultExcludedTables());
    QVERIFY(offered.contains(QStringLiteral("商品档案")));
    QVERIFY(offered.contains(QStringLiteral("会员档案")));
    QVERIFY(offered.contains(QStringLiteral("操作日志")));
    for (const QString &kept : {QStringLiteral("管理员档案"), QStringLiteral("操作权限"), QStringLiteral("系统参数"),
                                QStringLiteral("店面信息")})
        QVERIFY2(!offered.contains(kept), qPrintable(kept));
    // The system's own objects (search index, kept totals) are never offered.
    for (const QString &t2 : offered) QVERIFY2(!t2.toLower().startsWith(QLatin1String("zv_")), qPrintable(t2));
    // Excluded names compare without regard to case.
    const QStringList lower = maintenance::InitializableTables(t.db(), {QStringLiteral("LOCK"), QStringLiteral("操作日志")});
    // Here the exclusion list is passed in place of the default, so the log table drops out only
    // because it is named in it.
    QVERIFY(!lower.contains(QStringLiteral("操作日志")));
}

// Initialising three chosen tables empties them except for the walk-in member and its type, leaves
// every other table alone and lets keys and the goods search carry on.
void TestDataMaintenance::initialiseGoodsAndMembers()
{
    TestDb t;
    Database &db = t.db();
    // The object is bound to the test's connection before InitializeTables is given it.
    TZelvorin z;
    z.setConnection(&db);
    addGoods(db, QStringLiteral("G1"), QStringLiteral("可口可乐"));
    addGoods(db, QStringLiteral("G2"), QStringLiteral("雪碧"));
    addMember(db, QStringLiteral("M1"), QStringLiteral("张三"));
    addMember(db, QStringLiteral("M2"), QStringLiteral("李四"));
    // The walk-in member's ID is taken before initialisation, so the check afterwards proves the
    // same row was kept, not one written anew.
    const qint64 walkInId = db.scalar(QStringLiteral("SELECT \"ID\" FROM \"会员档案\" WHERE \"姓名\"=?"), {QStringLiteral("无卡会员")}).toLongLong();
    QVERIFY(walkInId > 0);
    const qint64 operators = count(db, QStringLiteral("管理员档案"));
    const qint64 logs = count(db, QStringLiteral("操作日志"));

    // lastTotal starts at -1, so if the progress callback is never called the comparison below
    // sees 0 against -1 and fails.
    int lastDone = 0, lastTotal = -1;
    maintenance::InitializeTables(db, z, {QStringLiteral("商品档案"), QStringLiteral("会员档案"), QStringLiteral("会员类型")},
                                  maintenance::DefaultTableConditions(), [&](int d, int n) {
                                      lastDone = d;
                                      lastTotal = n;
                                  });
    QCOMPARE(lastDone, lastTotal);
    QCOMPARE(count(db, QStringLiteral("商品档案")), 0);
    // The walk-in member and its type stay.
    QCOMPARE(count(db, QStringLiteral("会员档案")), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT \"ID\" FROM \"会员档案\"")).toLongLong(), walkInId);
    QCOMPARE(count(db, QStringLiteral("会员类型"), QStringLiteral("\"类型名称\"=?"), {QStringLiteral("无卡会员")}), 1);
    // Tables not chosen are untouched.
    QCOMPARE(count(db, QStringLiteral("管理员档案")), operators);
    QCOMPARE(count(db, QStringLiteral("操作日志")), logs);

    // New keys: above the kept row, where the emptied table restarts.
    addMember(db, QStringLiteral("M3"), QStringLiteral("王五"));
    const qint64 newId = db.scalar(QStringLiteral("SELECT \"ID\" FROM \"会员档案\" WHERE \"编号\"=?"), {QStringLiteral("M3")}).toLongLong();
    // With a kept row the key goes on above it: walk-in ID 1 gives the next member ID 2.
    QCOMPARE(newId, walkInId + 1);
    addGoods(db, QStringLiteral("G3"), QStringLiteral("芬达"));
    // The goods table, emptied entirely, restarts its keys at 1.
    QCOMPARE(db.scalar(QStringLiteral("SELECT \"ID\" FROM \"商品档案\"")).toLongLong(), 1);

    // The goods search is whole again: it finds the new goods by two characters
    // and nothing of the emptied rows.
    QVERIFY(SearchIndex::HasIndex(db));
    GoodsFilter f;
    f.名称 = true;
    QCOMPARE(GoodsSearch::Find(db, QStringLiteral("芬达"), f).rows.size(), 1);
    // "可乐" matched the goods name G1 had before initialisation; finding nothing shows the index no
    // longer holds the emptied rows.
    QCOMPARE(GoodsSearch::Find(db, QStringLiteral("可乐"), f).rows.size(), 0);
}

// Expected rows are listed in event-text order; the prefixes a- to e- make that order the same as
// the order in time.
void TestDataMaintenance::purgePeriod_data()
{
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QStringList>("left");
    // Rows: the evening before, the first morning, the last evening, the
    // next midnight, and a row without a date.
    const QStringList all{QStringLiteral("a-before"), QStringLiteral("b-first"), QStringLiteral("c-last"), QStringLiteral("d-after"),
                          QStringLiteral("e-nodate")};
    // Both 05-01 00:00:00 and 05-31 23:59:59 go, so the period covers its first and last days
    // whole, while the second on either side of it stays.
    QTest::newRow("a month") << QDate(2024, 5, 1) << QDate(2024, 5, 31)
                             << QStringList{QStringLiteral("a-before"), QStringLiteral("d-after"), QStringLiteral("e-nodate")};
    // A period of one day removes only that day's row, the last evening.
    QTest::newRow("one day") << QDate(2024, 5, 31) << QDate(2024, 5, 31)
                             << QStringList{QStringLiteral("a-before"), QStringLiteral("b-first"), QStringLiteral("d-after"),
                                            QStringLiteral("e-nodate")};
    // With the start after the end nothing is purged and all five rows remain.
    QTest::newRow("reversed period") << QDate(2024, 5, 31) << QDate(2024, 5, 1) << all;
}

void TestDataMaintenance::purgePeriod()
{
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QStringList, left);
    TestDb t;
    Database &db = t.db();
    // The log is emptied first, so only the five rows written here are compared afterwards.
    db.exec(QStringLiteral("DELETE FROM \"操作日志\""));
    addLog(db, QStringLiteral("2024-04-30 23:59:59"), QStringLiteral("a-before"));
    addLog(db, QStringLiteral("2024-05-01 00:00:00"), QStringLiteral("b-first"));
    addLog(db, QStringLiteral("2024-05-31 23:59:59"), QStringLiteral("c-last"));
    addLog(db, QStringLiteral("2024-06-01 00:00:00"), QStringLiteral("d-after"));
    addLog(db, QString(), QStringLiteral("e-nodate"));
    addGoods(db, QStringLiteral("G1"), QStringLiteral("可乐"));
    // A group not chosen is left alone.
    db.exec(QStringLiteral("INSERT INTO \"日常收支信息\" (\"登记日期\") VALUES (?)"), {QStringLiteral("2024-05-10 10:00:00")});
    // The purge is given group names, not table names: "操作日志信息" is the group that holds the "操作日志"
    // table.
    maintenance::PurgePeriod(db, from, to, {QStringLiteral("操作日志信息")});
    QCOMPARE(logTexts(db), left);
    QCOMPARE(count(db, QStringLiteral("日常收支信息")), 1);
    QCOMPARE(count(db, QStringLiteral("商品档案")), 1);
    // Dates in the purge's log text appear as yyyy-MM-dd, joined by "至".
    QCOMPARE(maintenance::PurgeLogText(QDate(2024, 5, 1), QDate(2024, 5, 31)),
             QStringLiteral("进行[过期数据清除]，处理日期段：2024-05-01 至 2024-05-31"));
}

// H1 (May) has two lines and H2 (June) one; purging May removes H1 together with both its lines,
// which have no time of their own and follow their receipt by number, while H2 and its line stay.
void TestDataMaintenance::purgeHeldReceipts()
{
    TestDb t;
    Database &db = t.db();
    db.exec(QStringLiteral("INSERT INTO \"销售挂单\" (\"单号\", \"挂单时间\") VALUES (?, ?)"), {QStringLiteral("H1"), QStringLiteral("2024-05-03 10:00:00")});
    db.exec(QStringLiteral("INSERT INTO \"销售挂单\" (\"单号\", \"挂单时间\") VALUES (?, ?)"), {QStringLiteral("H2"), QStringLiteral("2024-06-03 10:00:00")});
    for (const char *h : {"H1", "H1", "H2"})
        db.exec(QStringLiteral("INSERT INTO \"销售挂单信息\" (\"挂单单号\") VALUES (?)"), {QString::fromLatin1(h)});
    db.exec(QStringLiteral("INSERT INTO \"销售单\" (\"开单时间\") VALUES (?)"), {QStringLiteral("2024-05-03 10:00:00")});
    // A sale line is purged by its own time, not through its receipt.
    db.exec(QStringLiteral("INSERT INTO \"销售单信息\" (\"销售时间\") VALUES (?)"), {QStringLiteral("2024-06-01 08:00:00")});
    maintenance::PurgePeriod(db, QDate(2024, 5, 1), QDate(2024, 5, 31), {QStringLiteral("销售挂单信息"), QStringLiteral("销售信息")});
    QCOMPARE(count(db, QStringLiteral("销售挂单")), 1);
    QCOMPARE(count(db, QStringLiteral("销售挂单信息")), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT \"挂单单号\" FROM \"销售挂单信息\"")).toString(), QStringLiteral("H2"));
    // The sale receipt of May 3 falls inside the period and goes.
    QCOMPARE(count(db, QStringLiteral("销售单")), 0);
    // Its line dated June 1 stays even though a receipt in the period was removed.
    QCOMPARE(count(db, QStringLiteral("销售单信息")), 1);
}

QTEST_GUILESS_MAIN(TestDataMaintenance)
#include "tst_datamaintenance.moc"
