// Paging by key on both engines: page contents and button states over 250,
// 200 and 50 rows, re-paging after deletes, ordering within a page, the
// count with sums in one statement, statements whose quoted texts hold
// keywords, conditions with OR, bound values, picture columns, and hostile
// condition values that must find exactly their rows and change nothing.
#include "lists/StatementText.h"
#include "lists/TPageShow.h"
#include "db/BatchInsert.h"
#include "db/ZvError.h"
#include "support/TestDb.h"

#include <QThread>
#include <limits>
#include <tuple>

#include <QTest>

namespace {

// Collects the key of each row on the current page through keyOf, in display order, so a whole
// page can be compared against an expected key list in one step.
QList<qint64> Keys(const TPageShow &p)
{
    QList<qint64> r;
    for (int i = 0; i < p.Page.rows.size(); ++i) r << p.keyOf(i);
    return r;
}

// Inclusive list of keys from..to, so Range(201, 250) has 50 entries; it is empty when from is
// greater than to.
QList<qint64> Range(qint64 from, qint64 to)
{
    QList<qint64> r;
    for (qint64 k = from; k <= to; ++k) r << k;
    return r;
}

// Log rows 1..n: times one minute apart, going back in time as the key
// grows, operators "op0".."op2" in turn.
void FillLog(Database &db, int n, const QStringList &events = {})
{
    // The transaction groups the batch so all n rows land together; keys run 1..n because every
    // test starts from an empty schema.
    Transaction tx(db);
    BatchInsert ins(db, QStringLiteral("操作日志"),
                    {QStringLiteral("操作时间"), QStringLiteral("操作员"), QStringLiteral("收银机"), QStringLiteral("事件")});
    // Row i is stamped base minus i minutes, so key 1 is 11:59 and key 60 is exactly 11:00;
    // boundValuesAndBrackets relies on that boundary.
    const QDateTime base(QDate(2024, 3, 1), QTime(12, 0));
    // The operator is op(i % 3): key 1 is op1, key 2 op2, key 3 op0. Entry i-1 of events, when
    // there is one, replaces the default event text, so hostileValues places its value at key 2.
    for (int i = 1; i <= n; ++i)
        ins.add({base.addSecs(-60 * i), QStringLiteral("op%1").arg(i % 3), QStringLiteral("001"),
                 i - 1 < events.size() ? events[i - 1] : QStringLiteral("事件%1").arg(i)});
    ins.finish();
    tx.commit();
}

// Sets the connection, statement and bound values, clears paging state, fixes the page size,
// counts, then shows page 1. The count comes before the first page here and in every test that
// builds its own TPageShow.
TPageShow Open(Database &db, const QString &sql, int pageSize = 100, const QVariantList &params = {})
{
    TPageShow p;
    p.AdoConnection = &db;
    p.AntSqlStr = sql;
    p.AntParams = params;
    p.ResetPaging();
    p.setPageSize(pageSize);
    p.CountRecords();
    p.ShowFirstPage();
    return p;
}

} // namespace

class TestPageShow : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDb> tdb;
    Database &db() { return tdb->db(); }

private slots:
    // Runs before each test function and each data row, so every case gets a fresh database
    // holding only the schema and empty tables.
    void init() { tdb = std::make_unique<TestDb>(TestDb::Content::Schema); }
    void cleanup() { tdb.reset(); }

    // Each row gives a statement and the four parts Split must return, without their keywords.
    // Case is kept, and keywords inside quoted texts, bracketed or double-quoted names,
    // sub-queries and longer words must not start a part.
    void splitKeepsCaseAndSkipsQuotedKeywords_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("order");
        QTest::newRow("plain") << "select * from [操作日志] order by 操作时间 desc" << "*" << "[操作日志]" << "" << "操作时间 desc";
        QTest::newRow("case kept") << "Select A,[b] From T Where x='Ab' Order By A" << "A,[b]" << "T" << "x='Ab'" << "A";
        QTest::newRow("keywords in texts") << "select * from T where e='x from y where z order by w' order by ID"
                                           << "*" << "T" << "e='x from y where z order by w'" << "ID";
        // Keywords used as quoted column names stay in the select and where parts; with no order
        // clause the order part is empty.
        QTest::newRow("keywords in names") << "select [from],\"where\" from T where [order]=1" << "[from],\"where\"" << "T"
                                           << "[order]=1" << "";
        // The sub-query's own where and order stay inside its parentheses; only the outer order by
        // ID is split off.
        QTest::newRow("sub-query") << "select * from T where k in (select k from U where v=1 order by k) order by k"
                                   << "*" << "T" << "k in (select k from U where v=1 order by k)" << "k";
        QTest::newRow("words containing keywords") << "select fromage,ordered from wherehouse" << "fromage,ordered"
                                                   << "wherehouse" << "" << "";
    }
    void splitKeepsCaseAndSkipsQuotedKeywords()
    {
        QFETCH(QString, sql);
        QFETCH(QString, select);
        QFETCH(QString, from);
        QFETCH(QString, where);
        QFETCH(QString, order);
        const StatementText::Parts p = StatementText::Split(sql);
        QCOMPARE(p.select, select);
        QCOMPARE(p.from, from);
        QCOMPARE(p.where, where);
        QCOMPARE(p.order, order);
    }

    // pages is rows divided by the size, rounded up: 250 by 100 gives 3 pages with 50 on the last.
    // A size of 0 or below falls back to 100, so 150 rows give 2 pages, and 0 rows give 0 pages.
    void paging_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("pageSize");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("lastPageRows");
        QTest::newRow("250 by 100") << 250 << 100 << 3 << 50;
        QTest::newRow("200 by 100") << 200 << 100 << 2 << 100;
        QTest::newRow("50 by 100") << 50 << 100 << 1 << 50;
        QTest::newRow("size 0 is 100") << 250 << 0 << 3 << 50;
        QTest::newRow("negative size is 100") << 150 << -7 << 2 << 50;
        QTest::newRow("none") << 0 << 100 << 0 << 0;
    }
    void paging()
    {
        QFETCH(int, rows);
        QFETCH(int, pageSize);
        QFETCH(int, pages);
        QFETCH(int, lastPageRows);
        FillLog(db(), rows);
        TPageShow p = Open(db(), QStringLiteral("select * from [操作日志]"), pageSize);
        // The size that was read back is what the page arithmetic below uses, not the value that
        // was requested.
        QCOMPARE(p.pageSize(), pageSize > 0 ? pageSize : 100);
        const int size = p.pageSize();
        QCOMPARE(p.AllCount, qint64(rows));
        QCOMPARE(p.PageCount, pages);
        // The paging panel shows only when there is more than one page; First and Last are enabled
        // whenever there is at least one row.
        QCOMPARE(p.panelVisible(), pages > 1);
        QCOMPARE(p.FirstEnabled, rows > 0);
        QCOMPARE(p.LastEnabled, rows > 0);
        QVERIFY(!p.PriorEnabled);
        // With no rows the grid still gets the statement's columns, and Next stays disabled.
        if (rows == 0) {
            QVERIFY(p.Page.rows.isEmpty());
            QVERIFY(p.Page.columns.contains(QStringLiteral("事件")));   // the grid keeps its columns
            QVERIFY(!p.NextEnabled);
            return;
        }
        // Forward to the end, page by page.
        for (int page = 1; page <= pages; ++page) {
            // Paging is by key: page p starts at key (p-1)*size+1. For size 100 and page 3 that is
            // key 201, and the page ends at min(250, 300) = 250.
            QCOMPARE(p.CurrentPage, page);
            const int first = (page - 1) * size + 1;
            QCOMPARE(Keys(p), Range(first, std::min(rows, page * size)));
            QCOMPARE(p.FirstKey, qint64(first));
            QCOMPARE(p.NextEnabled, page < pages);
            QCOMPARE(p.PriorEnabled, page > 1);
            // On the last pass this Next is issued on the final page, so the checks below confirm
            // it left the page unchanged.
            p.ShowNextPage();
        }
        // A further next does nothing.
        QCOMPARE(p.CurrentPage, pages);
        QCOMPARE(Keys(p).size(), lastPageRows);
        // Back to the start.
        for (int page = pages - 1; page >= 1; --page) {
            // Every page before the last is full, so page*size is its end key; for example, page 2
            // holds 101..200.
            p.ShowPriorPage();
            QCOMPARE(p.CurrentPage, page);
            QCOMPARE(Keys(p), Range((page - 1) * size + 1, page * size));
        }
        // Prior on page 1 stays on page 1.
        p.ShowPriorPage();
        QCOMPARE(p.CurrentPage, 1);
        p.ShowLastPage();
        QCOMPARE(p.CurrentPage, pages);
        // The last page holds the final lastPageRows keys; with 250 rows that is 201..250.
        QCOMPARE(Keys(p), Range(rows - lastPageRows + 1, rows));
        QVERIFY(!p.NextEnabled);
        QCOMPARE(p.PriorEnabled, pages > 1);
    }

    void orderSortsWithinPages()
    {
        FillLog(db(), 250);
        // Times go back as keys grow: "desc" by time reads keys ascending,
        // "asc" by time reads them descending, but pages are cut by key.
        TPageShow p = Open(db(), QStringLiteral("select * from [操作日志] order by [操作时间] asc"));
        // Ascending time means descending keys, so page 1 shows keys 100 down to 1. It is still
        // cut from the key range 1..100 and not from the whole table's order.
        QList<qint64> expected = Range(1, 100);
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(Keys(p), expected);
        p.ShowNextPage();
        expected = Range(101, 200);
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(Keys(p), expected);
        p.ShowLastPage();
        expected = Range(201, 250);
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(Keys(p), expected);
        // Prior from the last page (3) goes back to page 2, again sorted within the page.
        p.ShowPriorPage();
        QCOMPARE(p.CurrentPage, 2);
        expected = Range(101, 200);
        std::reverse(expected.begin(), expected.end());
        QCOMPARE(Keys(p), expected);
        // All rows, in the statement's order; for a report only its columns.
        const RowSet all = p.AllRows(QString(), false, {QStringLiteral("事件")});
        QCOMPARE(all.columns, (QStringList{QStringLiteral("ID"), QStringLiteral("事件"), QStringLiteral("操作时间")}));
        QCOMPARE(all.rows.size(), 250);
        QCOMPARE(all.rows.first()[0].toLongLong(), qint64(250));
        QCOMPARE(all.rows.last()[0].toLongLong(), qint64(1));
        // Sorting by 操作员 with true puts op2 first and op0 last, so true gives descending order.
        const RowSet byOperator = p.AllRows(QStringLiteral("操作员"), true);
        QCOMPARE(byOperator.value(0, QStringLiteral("操作员")).toString(), QStringLiteral("op2"));
        QCOMPARE(byOperator.value(249, QStringLiteral("操作员")).toString(), QStringLiteral("op0"));
        // Two order items: operator, then time descending.
        TPageShow q = Open(db(), QStringLiteral("select * from 操作日志 order by 操作员, 操作时间 desc"), 10);
        // Ten per page covers keys 1..10, sorted by operator and then by newest time first.
        // Because time falls as the key grows, that is op0 3,6,9, then op1 1,4,7,10, then op2
        // 2,5,8.
        QCOMPARE(Keys(q), (QList<qint64>{3, 6, 9, 1, 4, 7, 10, 2, 5, 8}));
    }

    void conditionWithOrNeitherRepeatsNorLoses()
    {
        FillLog(db(), 250);
        // Operators op1 or op2 match keys that are not multiples of 3: 250 - 83 = 167 rows, which
        // at 30 per page is 6 pages.
        TPageShow p = Open(db(), QStringLiteral("select * from 操作日志 where 操作员='op1' or 操作员='op2' order by ID"), 30);
        QList<qint64> seen;
        for (int i = 0; i < p.PageCount; ++i) {
            seen += Keys(p);
            p.ShowNextPage();
        }
        QList<qint64> expected;
        for (qint64 k = 1; k <= 250; ++k)
            if (k % 3 != 0) expected << k;
        // Walking PageCount pages must yield each matching key exactly once and in key order, with
        // no row lost or repeated where the pages meet.
        QCOMPARE(seen, expected);
        QCOMPARE(p.AllCount, qint64(expected.size()));
    }

    void boundValuesAndBrackets()
    {
        FillLog(db(), 120);
        // The two values bind in order to the two ? marks. From 11:00 onward keeps keys 1..60, and
        // op0 within those is every third key, 20 rows in all.
        const QVariantList params{QStringLiteral("op0"), QDateTime(QDate(2024, 3, 1), QTime(11, 0))};
        TPageShow p = Open(db(), QStringLiteral("select [ID],[事件] from [操作日志] where [操作员]=? and [操作时间]>=? order by [ID]"),
                           5, params);
        // Keys 3, 6, ..., 60 are op0 within the last hour.
        QCOMPARE(p.AllCount, qint64(20));
        // At 5 per page the 20 rows make 4 pages, so the last page is 48..60.
        QCOMPARE(Keys(p), (QList<qint64>{3, 6, 9, 12, 15}));
        p.ShowLastPage();
        QCOMPARE(Keys(p), (QList<qint64>{48, 51, 54, 57, 60}));
        // Page columns are only the two selected, in the order selected, with the key column among
        // them.
        QCOMPARE(p.Page.columns, (QStringList{QStringLiteral("ID"), QStringLiteral("事件")}));
    }

    // The sale lines with their receipts' fields: a join paged by the lines'
    // qualified key, and the same rows as a derived table given in parts.
    void joinsAndDerivedTables()
    {
        Transaction tx(db());
        // Receipts R1..R3 belong to stores 0001..0003; R2 is the one the condition below drops.
        for (int r = 1; r <= 3; ++r)
            db().exec(QStringLiteral("INSERT INTO \"销售单\" (\"单号\",\"店号\",\"操作员\") VALUES (?,?,?)"),
                      {QStringLiteral("R%1").arg(r), QStringLiteral("000%1").arg(r), QStringLiteral("op")});
        // Line i goes to receipt R(1 + i % 3): 1→R2, 2→R3, 3→R1, 4→R2, 5→R3, 6→R1, 7→R2. The
        // amount of line i is "i.10".
        for (int i = 1; i <= 7; ++i)
            db().exec(QStringLiteral("INSERT INTO \"销售单信息\" (\"销售单号\",\"数量\",\"合计金额\") VALUES (?,?,?)"),
                      {QStringLiteral("R%1").arg(1 + i % 3), i, QStringLiteral("%1.10").arg(i)});
        tx.commit();
        TPageShow p;
        p.AdoConnection = &db();
        // Both tables have an ID, so the key is named with its table; KeyColumn later reports it
        // unqualified, as the result names it.
        p.MainID = QStringLiteral("销售单信息.ID");
        p.AntSqlStr = QStringLiteral("select 店号,销售单信息.*,操作员 from 销售单信息,销售单 where 单号=销售单号 and 店号<>'0002' "
                                     "order by 销售单号 desc");
        p.ResetPaging();
        p.setPageSize(2);
        QCOMPARE(p.CountWithSums(QStringLiteral("合计金额")), QStringList{QStringLiteral("16.40")});
        QCOMPARE(p.AllCount, qint64(4));   // lines 2, 5 (receipt R3) and 3, 6 (R1)
        p.ShowFirstPage();
        QCOMPARE(p.KeyColumn, QStringLiteral("ID"));
        QCOMPARE(Keys(p), (QList<qint64>{2, 3}));
        QCOMPARE(p.Page.value(0, QStringLiteral("店号")).toString(), QStringLiteral("0003"));
        p.ShowNextPage();
        QCOMPARE(Keys(p), (QList<qint64>{5, 6}));
        QVERIFY(!p.NextEnabled);
        QVERIFY(p.PriorEnabled);

        TPageShow d;
        d.AdoConnection = &db();
        // The parts are select, from, condition, the condition's bound values and order. The
        // derived table takes the lines table's name as its alias, so the key ID resolves against
        // it.
        d.SetParts(QStringLiteral("*"),
                   QStringLiteral("(select 店号,销售单信息.*,操作员 from 销售单信息,销售单 where 单号=销售单号) as 销售单信息"),
                   QStringLiteral("店号<>?"), {QStringLiteral("0002")}, QStringLiteral("销售单号 desc"));
        d.ResetPaging();
        d.setPageSize(2);
        d.CountRecords();
        QCOMPARE(d.AllCount, qint64(4));
        // The last page can be reached straight after counting, without first showing page 1.
        d.ShowLastPage();
        QCOMPARE(Keys(d), (QList<qint64>{5, 6}));
        d.ShowPriorPage();
        QCOMPARE(Keys(d), (QList<qint64>{2, 3}));
        // AllRows with its defaults returns all four matching rows, regardless of the page shown.
        QCOMPARE(d.AllRows().rows.size(), 4);
    }

    void countWithSums()
    {
        Transaction tx(db());
        BatchInsert ins(db(), QStringLiteral("销售单信息"),
                        {QStringLiteral("销售单号"), QStringLiteral("单价"), QStringLiteral("数量"), QStringLiteral("合计金额")});
        // For receipt A, 2.50×3 = 7.50 and 1.10×2.5 = 2.75, so the price times quantity sum and
        // the amount sum are both 10.25, and the quantities sum to 5.5.
        ins.add({QStringLiteral("A"), QStringLiteral("2.50"), 3, QStringLiteral("7.50")});
        ins.add({QStringLiteral("A"), QStringLiteral("1.10"), 2.5, QStringLiteral("2.75")});
        ins.add({QStringLiteral("B"), QStringLiteral("9.99"), 1, QStringLiteral("9.99")});
        ins.finish();
        tx.commit();
        TPageShow p;
        p.AdoConnection = &db();
        p.AntSqlStr = QStringLiteral("select * from 销售单信息 where 销售单号='A'");
        p.ResetPaging();
        // Items are separated by '|' and may be expressions; results come back as texts in the
        // same order, and 5.5 is shown without trailing zeros.
        const QStringList sums = p.CountWithSums(QStringLiteral("数量*单价|合计金额|数量"));
        QCOMPARE(p.AllCount, qint64(2));
        QCOMPARE(sums, (QStringList{QStringLiteral("10.25"), QStringLiteral("10.25"), QStringLiteral("5.5")}));
        p.AntSqlStr = QStringLiteral("select * from 销售单信息 where 销售单号='none'");
        // With no matching rows each sum is "0", there are no pages, and Empty is set.
        QCOMPARE(p.CountWithSums(QStringLiteral("数量*单价|合计金额")), (QStringList{QStringLiteral("0"), QStringLiteral("0")}));
        QCOMPARE(p.PageCount, 0);
        QVERIFY(p.Empty);
        // An empty sum list returns an empty list.
        QVERIFY(p.CountWithSums(QString()).isEmpty());
    }

    // The whole of "销售单信息" is counted from the kept figures: the same
    // count, key range and sums as summing the rows (here forced with a
    // condition every row meets), before and after changes, for the kept
    // items and, summed from the rows, for one that is not kept.
    void wholeTableFromKeptFigures_data()
    {
        // The items being summed: all kept items, one kept item plus an expression that is not
        // kept, or a count with no sums.
        QTest::addColumn<QString>("sums");
        QTest::newRow("kept") << QStringLiteral("数量|合计金额|合计利润");
        QTest::newRow("one not kept") << QStringLiteral("数量|数量*单价");
        QTest::newRow("count only") << QString();
    }
    void wholeTableFromKeptFigures()
    {
        QFETCH(QString, sums);
        // Amounts and prices are stored as texts; quantity is the only number passed as a double.
        const auto add = [&](const char *receipt, const char *price, double qty, const char *amount, const char *profit) {
            db().exec(QStringLiteral("INSERT INTO \"销售单信息\" (\"销售单号\",\"单价\",\"数量\",\"合计金额\",\"合计利润\") VALUES (?,?,?,?,?)"),
                      {QString::fromUtf8(receipt), QString::fromUtf8(price), qty, QString::fromUtf8(amount), QString::fromUtf8(profit)});
        };
        // A plain select over the whole table is compared with the same select whose always-true
        // condition forces the row-by-row path. Sums, count, key range, page count and the last
        // page's rows must all agree.
        const auto check = [&] {
            TPageShow whole, scanned;
            whole.AdoConnection = scanned.AdoConnection = &db();
            whole.AntSqlStr = QStringLiteral("select * from 销售单信息 order by 销售时间 desc");
            scanned.AntSqlStr = QStringLiteral("select * from 销售单信息 where 1=1 order by 销售时间 desc");
            const QStringList a = whole.CountWithSums(sums), b = scanned.CountWithSums(sums);
            QCOMPARE(a, b);
            QCOMPARE(whole.AllCount, scanned.AllCount);
            QCOMPARE(whole.MinKey, scanned.MinKey);
            QCOMPARE(whole.MaxKey, scanned.MaxKey);
            QCOMPARE(whole.PageCount, scanned.PageCount);
            whole.ShowLastPage();
            scanned.ShowLastPage();
            QCOMPARE(whole.Page.rows, scanned.Page.rows);
        };
        // First on the empty table, then after 251 inserts, then after deletes at both ends and an
        // update.
        check();
        // Quantities cycle 1, 2, 3 over the 250 A lines; the single B line adds a fractional
        // quantity and a negative profit.
        for (int i = 0; i < 250; ++i) add("A", "2.35", 1 + i % 3, "7.05", "0.15");
        add("B", "0.10", 0.5, "0.05", "-0.01");
        check();
        // Removing keys above 240 and below 3 moves both ends of the key range and the count. The
        // update then changes a summed amount, which the kept figures must follow.
        db().exec(QStringLiteral("DELETE FROM \"销售单信息\" WHERE \"ID\" > 240 OR \"ID\" < 3"));
        db().exec(QStringLiteral("UPDATE \"销售单信息\" SET \"合计金额\" = 1.01 WHERE \"ID\" = 10"));
        check();
    }

    // The count with sums of a large table is read in key ranges by several
    // connections at once on the embedded engine: the same count, key range
    // and sums as the statement run whole, for conditions with OR, on a
    // column without an index, matching nothing, every row or one row at
    // either end, and conditions an index serves; a count inside a
    // transaction runs whole.
    void countInParts_data()
    {
        // Each row is a condition for the same 997 rows. parted says whether splitting is expected
        // where the engine and thread count allow it; it is true for every row.
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("parted");   // on the embedded engine
        QTest::newRow("or") << QStringLiteral("销售单号='R1' or 打折率<50") << true;
        QTest::newRow("no index") << QStringLiteral("打折率<90") << true;
        QTest::newRow("none") << QStringLiteral("打折率<0") << true;
        QTest::newRow("every row") << QStringLiteral("数量>-1") << true;
        QTest::newRow("first row") << QStringLiteral("商品名称='甲1'") << true;
        QTest::newRow("last row") << QStringLiteral("商品名称='甲997'") << true;
        QTest::newRow("hostile value") << QStringLiteral("商品名称='a''b' or 打折率<40") << true;
        QTest::newRow("index") << QStringLiteral("销售单号='R1'") << true;
        QTest::newRow("index, or") << QStringLiteral("销售单号='R1' or 销售单号 in ('R3','R4')") << true;
        QTest::newRow("index, nothing") << QStringLiteral("销售单号='none'") << true;
        QTest::newRow("key range") << QStringLiteral("[ID]>500 and 打折率<70") << true;
    }
    void countInParts()
    {
        QFETCH(QString, where);
        QFETCH(bool, parted);
        {
            Transaction tx(db());
            BatchInsert ins(db(), QStringLiteral("销售单信息"),
                            {QStringLiteral("销售单号"), QStringLiteral("商品名称"), QStringLiteral("打折率"), QStringLiteral("数量"),
                             QStringLiteral("合计金额"), QStringLiteral("合计利润")});
            // Receipt R(i % 7), name 甲i (so 甲1 is the first key and 甲997 the last), discount i %
            // 100, quantity 0.5×(i % 5), amount "i.ii" and a negative profit.
            for (int i = 1; i <= 997; ++i)
                ins.add({QStringLiteral("R%1").arg(i % 7), QStringLiteral("甲%1").arg(i), double(i % 100), 0.5 * (i % 5),
                         QStringLiteral("%1.%2").arg(i).arg(i % 100, 2, 10, QLatin1Char('0')),
                         QStringLiteral("-0.%1").arg(i % 10)});
            ins.finish();
            tx.commit();
        }
        const QString sql = QStringLiteral("select * from 销售单信息 where %1 order by 销售时间 desc").arg(where);
        const QString sums = QStringLiteral("数量|合计金额|合计利润|数量*合计金额");
        // PartedCountMinSpan is shared static state, so count saves and restores it around each
        // call; later tests then see the default value.
        const qint64 threshold = TPageShow::PartedCountMinSpan;
        const auto count = [&](qint64 minSpan, int *parts) {
            TPageShow::PartedCountMinSpan = minSpan;
            TPageShow p;
            p.AdoConnection = &db();
            p.AntSqlStr = sql;
            const QStringList r = p.CountWithSums(sums);
            TPageShow::PartedCountMinSpan = threshold;
            *parts = p.LastCountParts;
            return std::make_tuple(r, p.AllCount, p.MinKey, p.MaxKey);
        };
        int wholeParts = 0, parts = 0;
        // A maximum span never splits, so the statement runs whole in a single part and gives the
        // reference result.
        const auto whole = count(std::numeric_limits<qint64>::max(), &wholeParts);
        QCOMPARE(wholeParts, 1);
        // A span of 1 splits whenever allowed. The count, key range and sums must still equal the
        // whole run exactly.
        const auto inParts = count(1, &parts);
        QCOMPARE(inParts, whole);
        // Parts are expected only on SQLite with at least two ideal threads; on any other engine
        // the count must run in one part.
        const bool expectParts = parted && db().engine() == Engine::SQLite && QThread::idealThreadCount() >= 2;
        QCOMPARE(parts > 1, expectParts);
        // Inside a transaction the other connections would not see its
        // changes: the statement runs whole and counts them.
        Transaction tx(db());
        // The transaction stays open until the function ends, so this row is uncommitted and
        // visible only through this connection.
        db().exec(QStringLiteral("INSERT INTO \"销售单信息\" (\"销售单号\",\"打折率\",\"数量\",\"合计金额\") VALUES ('R1', 1, 1, 1)"));
        const auto inTransaction = count(1, &parts);
        QCOMPARE(parts, 1);
        QCOMPARE(inTransaction, count(std::numeric_limits<qint64>::max(), &parts));
        // Conditions that begin with 销售单号='R1' match the inserted row, so the count inside the
        // transaction is one higher than before.
        if (where.startsWith(QStringLiteral("销售单号='R1'"))) QCOMPARE(std::get<1>(inTransaction), std::get<1>(whole) + 1);
    }

    // A condition on an indexed column whose rows lie together at the end
    // (or the start) of the table, as today's sales do: every page holds
    // the right rows, the first and the last page found either way.
    void densePagesAtEitherEnd_data()
    {
        // from..to are the keys whose rows fall on the day, at the end, start or middle of 3000
        // rows, or a single last row.
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("end") << 1801 << 3000;
        QTest::newRow("start") << 1 << 1200;
        QTest::newRow("middle") << 1001 << 2200;
        QTest::newRow("one row at the end") << 3000 << 3000;
    }
    void densePagesAtEitherEnd()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        const QDate day(2024, 5, 6);
        {
            Transaction tx(db());
            BatchInsert ins(db(), QStringLiteral("销售单信息"), {QStringLiteral("销售单号"), QStringLiteral("销售时间")});
            // Rows in from..to get the day at 09:00; the others get a date 10 to 14 days earlier.
            for (int i = 1; i <= 3000; ++i)
                ins.add({QStringLiteral("R%1").arg(i),
                         Database::sqlDateTime(QDateTime(i >= from && i <= to ? day : day.addDays(-10 - i % 5), QTime(9, 0)))});
            ins.finish();
            tx.commit();
        }
        // Some rows of the day whose keys are not in one run.
        db().exec(QStringLiteral("UPDATE \"销售单信息\" SET \"销售时间\" = ? WHERE \"ID\" = ?"),
                  {Database::sqlDateTime(QDateTime(day.addDays(-3), QTime(9, 0))), from + 5});
        // The update has moved key from+5 three days back, so the day's keys no longer form one
        // run. When from is 3000 that key does not exist, and both the update and removeOne change
        // nothing.
        QList<qint64> expected = Range(from, to);
        expected.removeOne(from + 5);
        // The day is bound as the half-open range [day, day+1).
        TPageShow p = Open(db(),
                           QStringLiteral("select * from 销售单信息 where 销售时间>=? and 销售时间<? order by 销售时间 desc"),
                           100, {Database::sqlDateTime(QDateTime(day, QTime(0, 0))), Database::sqlDateTime(QDateTime(day.addDays(1), QTime(0, 0)))});
        QCOMPARE(p.AllCount, qint64(expected.size()));
        QList<qint64> seen;
        // guard caps the walk at 100 pages; 1200 rows need 12 pages.
        for (int guard = 0; guard < 100; ++guard) {
            for (int r = 0; r < p.Page.rows.size(); ++r) seen << p.keyOf(r);
            if (!p.NextEnabled) break;
            p.ShowNextPage();
        }
        std::sort(seen.begin(), seen.end());
        QCOMPARE(seen, expected);
        p.ShowLastPage();
        QList<qint64> last;
        for (int r = 0; r < p.Page.rows.size(); ++r) last << p.keyOf(r);
        std::sort(last.begin(), last.end());
        // n is the row count of the last page: 1199 rows give 99, a single row gives 1, and an
        // exact multiple of 100 gives 100.
        const int n = int(expected.size() % 100 == 0 ? 100 : expected.size() % 100);
        QCOMPARE(last, expected.mid(expected.size() - n));
        p.ShowFirstPage();
        QList<qint64> first;
        for (int r = 0; r < p.Page.rows.size(); ++r) first << p.keyOf(r);
        std::sort(first.begin(), first.end());
        // The first page holds the 100 smallest keys; mid clamps to the one row when only one
        // exists.
        QCOMPARE(first, expected.mid(0, 100));
    }

    // A condition that the engine refuses is reported as when the statement
    // runs whole.
    void countInPartsReportsAFailure()
    {
        // One row keeps the table non-empty, and a span of 1 makes the split path the one tried.
        // The unknown column must still raise ZvError.
        db().exec(QStringLiteral("INSERT INTO \"销售单信息\" (\"销售单号\") VALUES ('A')"));
        const qint64 threshold = TPageShow::PartedCountMinSpan;
        TPageShow::PartedCountMinSpan = 1;
        TPageShow p;
        p.AdoConnection = &db();
        p.AntSqlStr = QStringLiteral("select * from 销售单信息 where 没有这个列 = 1");
        bool raised = false;
        try {
            p.CountWithSums(QStringLiteral("数量"));
        } catch (const ZvError &) {
            raised = true;
        }
        // The threshold is restored before QVERIFY, so a failed check cannot leave the shared
        // value changed.
        TPageShow::PartedCountMinSpan = threshold;
        QVERIFY(raised);
    }

    void deletes()
    {
        FillLog(db(), 201);
        // Order matters: the row is deleted from the table, the page drops it by its row index,
        // and then the count is refreshed.
        auto drop = [&](TPageShow &p, qint64 key) {
            db().exec(QStringLiteral("DELETE FROM \"操作日志\" WHERE \"ID\"=?"), {key});
            p.RowDeleted(p.rowOfKey(key));
            p.CountRecords();
        };
        // The only row of the last page: the previous page is shown.
        TPageShow p = Open(db(), QStringLiteral("select * from 操作日志"));
        p.ShowLastPage();
        QCOMPARE(Keys(p), QList<qint64>{201});
        drop(p, 201);
        QCOMPARE(p.CurrentPage, 2);
        QCOMPARE(Keys(p), Range(101, 200));
        QCOMPARE(p.PageCount, 2);
        QVERIFY(!p.NextEnabled);
        // Every row of a middle page: the rows that follow, same page number.
        FillLog(db(), 1);   // key 202
        // Reopened so the count and pages reflect keys 1..200 and 202; page 2 then holds 101..200.
        p = Open(db(), QStringLiteral("select * from 操作日志"));
        p.ShowNextPage();
        for (qint64 k = 101; k <= 200; ++k) drop(p, k);
        // After page 2 is emptied, it shows the rows after it, here only key 202.
        QCOMPARE(p.CurrentPage, 2);
        QCOMPARE(Keys(p), QList<qint64>{202});
        QCOMPARE(p.AllCount, qint64(101));
        QCOMPARE(p.PageCount, 2);
        p.ShowPriorPage();
        QCOMPARE(Keys(p), Range(1, 100));
        // A row in the middle of a page: the page stays, without it.
        drop(p, 50);
        // Deleting one row from a full page leaves the page in place with 99 rows, with no row
        // pulled in from the next page.
        QCOMPARE(p.CurrentPage, 1);
        QCOMPARE(Keys(p).size(), 99);
        QVERIFY(!Keys(p).contains(50));
        // Every row of the first page: the rows that follow, as page 1.
        for (const qint64 k : Keys(p)) drop(p, k);
        // Keys(p) is evaluated once before the loop, so each drop does not change the list being
        // walked.
        QCOMPARE(p.CurrentPage, 1);
        QCOMPARE(Keys(p), QList<qint64>{202});
        QCOMPARE(p.PageCount, 1);
        QVERIFY(!p.PriorEnabled && !p.NextEnabled);
    }

    void pictureColumnIsNotRead()
    {
        // A 1000-byte value fills the picture column.
        db().exec(QStringLiteral("INSERT INTO \"会员档案\" (\"编号\",\"姓名\",\"IMAGE\") VALUES (?,?,?)"),
                  {QStringLiteral("M1"), QStringLiteral("张三"), QByteArray(1000, 'x')});
        TPageShow p = Open(db(), QStringLiteral("select * from 会员档案"));
        QCOMPARE(p.AllCount, qint64(1));
        QVERIFY(p.Page.columns.contains(QStringLiteral("姓名")));
        // Picture columns are left out of the page unless ReadPictures is set; showing the page
        // again then reads them.
        QVERIFY(!p.Page.columns.contains(QStringLiteral("IMAGE")));
        p.ReadPictures = true;
        p.ShowFirstPage();
        QVERIFY(p.Page.columns.contains(QStringLiteral("IMAGE")));
    }

    void hostileValues_data()
    {
        // Each value carries quotes, statement separators, brackets, condition tokens, keywords, ?
        // marks, backslashes, full-width text or great length, and must still be matched only as
        // text.
        QTest::addColumn<QString>("value");
        QTest::newRow("quote") << "O'Brien";
        QTest::newRow("quotes and semicolon") << "x'; DELETE FROM \"操作日志\"; --";
        QTest::newRow("double quote") << "say \"hi\"";
        QTest::newRow("brackets") << "[操作日志] (ID) ]";
        QTest::newRow("and token") << "a <并且> b <或者> c";
        QTest::newRow("keywords") << "x order by ID desc where 1=1 from y";
        QTest::newRow("question mark") << "why? who?";
        QTest::newRow("backslash") << "C:\\path\\'x";
        QTest::newRow("chinese") << "张三李四的备注，含全角（括号）";
        QTest::newRow("long") << QString(10000, QLatin1Char('q')) + QStringLiteral("'尾");
    }
    void hostileValues()
    {
        QFETCH(QString, value);
        // The target row sits among decoys; the value is quoted as the query
        // dialogs quote it.
        FillLog(db(), 120, {QStringLiteral("decoy"), value, value + QStringLiteral("x"), QStringLiteral("decoy2")});
        // Events for keys 1..4 are decoy, the value, the value plus "x", and decoy2. textLiteral
        // quotes the value for use inside the statement.
        const QString literal = Dialect::textLiteral(value);
        TPageShow p = Open(db(), QStringLiteral("select * from 操作日志 where (事件=%1) order by 操作时间 desc").arg(literal), 100);
        // Only key 2 equals the value exactly, and the text read back is unchanged.
        QCOMPARE(p.AllCount, qint64(1));
        QCOMPARE(Keys(p), QList<qint64>{2});
        QCOMPARE(p.Page.value(0, QStringLiteral("事件")).toString(), value);
        // LIKE with the value inside, over pages.
        QString pattern = value;
        // Backslashes are doubled first, so the escapes added for % and _ are not doubled
        // afterwards. The pattern plus % then matches key 2 and key 3.
        pattern.replace(QLatin1String("\\"), QLatin1String("\\\\")).replace(QLatin1String("%"), QLatin1String("\\%")).replace(QLatin1String("_"), QLatin1String("\\_"));
        // One row per page, so the two matches fall on two pages.
        TPageShow q = Open(db(), QStringLiteral("select * from 操作日志 where 事件 like %1 escape '\\'")
                                     .arg(Dialect::textLiteral(pattern + QStringLiteral("%"))), 1);
        QCOMPARE(q.AllCount, qint64(2));
        QCOMPARE(Keys(q), QList<qint64>{2});
        q.ShowNextPage();
        QCOMPARE(Keys(q), QList<qint64>{3});
        // The table still holds 120 rows: nothing inside the value ran as a statement.
        QCOMPARE(db().scalar(QStringLiteral("SELECT count(*) FROM \"操作日志\"")).toInt(), 120);
    }

    void errorLeavesThePageShown()
    {
        FillLog(db(), 150);
        TPageShow p = Open(db(), QStringLiteral("select * from 操作日志"));
        const QList<qint64> before = Keys(p);
        // Replacing the statement with one that fails makes Next throw. Page 1, its keys and
        // LastKey 100 must stay as they were.
        p.AntSqlStr = QStringLiteral("select * from 操作日志 where 没有这一列=1");
        QVERIFY_THROWS_EXCEPTION(ZvError, p.ShowNextPage());
        QCOMPARE(p.CurrentPage, 1);
        QCOMPARE(Keys(p), before);
        QCOMPARE(p.LastKey, qint64(100));
    }
};

QTEST_GUILESS_MAIN(TestPageShow)
#include "tst_pageshow.moc"
