// The four sales query windows (sale lines, return lines, sale receipts,
// return receipts), opened from the main window's menus in their three
// modes and driven like an operator does: the category tree, queries that
// build on the last one, the receipt lines below the receipts, printing to
// PDF and exporting. An operator without "查看进货价及利润" meets purchase
// prices and profit nowhere: not in the grid, the totals, the query
// dialog, the export file or the printed report.
#include "mainwindow/MainFixture.h"

#include "core/ui/TfrmMain.h"
#include "core/ui/WindowRegistry.h"
#include "core/CommandTable.h"
#include "db/BatchInsert.h"
#include "db/ZvError.h"
#include "export/WhenShown.h"
#include "lists/PdfText.h"
#include "lists/TPageShow.h"
#include "lists/ui/ExportListCommand.h"
#include "lists/ui/TfrmExcelItem.h"
#include "lists/ui/TfrmFind_Single.h"
#include "lists/ui/TfrmItemSel.h"
#include "lists/ui/TfrmReportPreview.h"
#include "sales/SalesQuery.h"
#include "sales/ui/SalesQueryWindows.h"
#include "sales/ui/TfrmSaleDanRec.h"
#include "sales/ui/TfrmSale.h"
#include "sales/ui/TfrmSaleRec.h"
#include "support/MessageCapture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

using namespace salesquery;

namespace {

// Right names are handed to grantOnly. The tests grant kBrowse to open the lists and add kCost
// where prices and profit should show.
const QString kCost = QStringLiteral("查看进货价及利润");
const QString kBrowse = QStringLiteral("销售及退货管理_浏览");
// A goods type whose name holds an apostrophe, used to show that type names reach the queries as
// values.
const QString kOddType = QStringLiteral("老王's酒");

QDate Today() { return QDate::currentDate(); }
// Times are relative to the current day, so the fixture's midnight boundaries hold on whatever
// date the tests run.
QDateTime At(int dayOffset, int h, int m = 0, int s = 0) { return QDateTime(Today().addDays(dayOffset), QTime(h, m, s)); }

// Sale receipts S1..S4 (keys 1..4) and their lines L1..L5 (keys 1..5),
// and a line L6 whose receipt does not exist (never listed). S1 ends
// yesterday one second before midnight, S2 begins today at midnight, S3 is
// tomorrow at midnight, S4 today at noon. Purchase prices all end in ".77"
// (or ".17") and profits are odd amounts, so that a leak is found by value.
// Returns R1..R3 (keys 1..3): R1 today, R2 yesterday, R3 tomorrow at
// midnight; their lines RL1..RL4.
void Fill(Database &db)
{
    // The whole fixture is written in one transaction. It is committed at the end so the main
    // window's queries see every row.
    Transaction tx(db);
    {
        BatchInsert t(db, QStringLiteral("商品类型"), {QStringLiteral("类型名称")});
        // The category tree test expects the children in this order: 饮料, 零食, then kOddType.
        for (const QString &n : {QStringLiteral("饮料"), QStringLiteral("零食"), kOddType}) t.add({n});
        t.finish();
    }
    // These fields are shared by sale and return receipts, and each table adds its own profit
    // total.
    const QStringList receiptCols{QStringLiteral("单号"),     QStringLiteral("开单时间"), QStringLiteral("店号"),
                                  QStringLiteral("操作员"),   QStringLiteral("付款方式"), QStringLiteral("会员编号"),
                                  QStringLiteral("会员卡号"), QStringLiteral("会员姓名"), QStringLiteral("数量"),
                                  QStringLiteral("总金额")};
    {
        BatchInsert s(db, QStringLiteral("销售单"), receiptCols + QStringList{QStringLiteral("总利润")});
        s.add({"NO.S1", At(-1, 23, 59, 59), "0001", "甲", "现金", "M1", "C1", "张三", "3", "12.00", "4.69"});
        s.add({"NO.S2", At(0, 0), "0001", "乙", "卡内", "M2", "C2", "李四", "2", "7.50", "3.96"});
        s.add({"NO.S3", At(1, 0), "0002", "甲", "现金", "M0", "C0", "无卡会员", "1", "20.00", "4.23"});
        // A fractional quantity, 1.5, checks that totals are not rounded to whole items.
        s.add({"NO.S4", At(0, 12), "0001", "乙", "现金", "M1", "C1", "张三", "1.5", "3.00", "1.25"});
        s.finish();
    }
    {
        BatchInsert l(db, QStringLiteral("销售单信息"),
                      {QStringLiteral("销售单号"), QStringLiteral("销售时间"), QStringLiteral("商品编号"), QStringLiteral("商品名称"),
                       QStringLiteral("商品类型"), QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("合计金额"),
                       QStringLiteral("原零售价"), QStringLiteral("原合计金额"), QStringLiteral("进货单价"),
                       QStringLiteral("合计利润")});
        // The sale lines sum to quantity 7.5, amount 42.50 and profit 14.13 (1.23 + 3.46 + 3.96 +
        // 4.23 + 1.25). These are the totals the status bar and the pages expect.
        l.add({"NO.S1", At(-1, 23, 59, 59), "G1", "可乐", "饮料", "1", "3.00", "3.00", "3.00", "3.00", "1.77", "1.23"});
        l.add({"NO.S1", At(-1, 23, 59, 59), "G2", "薯片", "零食", "2", "4.50", "9.00", "4.50", "9.00", "2.77", "3.46"});
        l.add({"NO.S2", At(0, 0), "G1", "可乐", "饮料", "2", "3.75", "7.50", "3.75", "7.50", "1.77", "3.96"});
        l.add({"NO.S3", At(1, 0), "G3", "白酒", kOddType, "1", "20.00", "20.00", "20.00", "20.00", "15.77", "4.23"});
        l.add({"NO.S4", At(0, 12), "G4", "雪碧", "饮料", "1.5", "2.00", "3.00", "2.00", "3.00", "1.17", "1.25"});
        // L6 belongs to NO.X, which has no receipt, so the join drops it although it is dated
        // today. The raw table still holds six lines.
        l.add({"NO.X", At(0, 10), "G1", "可乐", "饮料", "9", "1.00", "9.00", "1.00", "9.00", "0.77", "0.23"});
        l.finish();
    }
    {
        BatchInsert r(db, QStringLiteral("退货单"), receiptCols + QStringList{QStringLiteral("总减少利润")});
        // R1 has two lines, 3.00 + 4.50 = 7.50, with reduced profit 1.23 + 1.73 = 2.96.
        r.add({"NO.R1", At(0, 9), "0001", "甲", "退付现金", "M2", "C2", "李四", "2", "7.50", "2.96"});
        r.add({"NO.R2", At(-1, 10), "0001", "乙", "退回卡内", "M1", "C1", "张三", "2", "6.00", "2.46"});
        r.add({"NO.R3", At(1, 0), "0002", "甲", "退付现金", "M2", "C2", "李四", "1", "4.50", "1.73"});
        r.finish();
    }
    {
        BatchInsert l(db, QStringLiteral("退货单信息"),
                      {QStringLiteral("退货单号"), QStringLiteral("退货时间"), QStringLiteral("商品编号"), QStringLiteral("商品名称"),
                       QStringLiteral("商品类型"), QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("合计金额"),
                       QStringLiteral("原零售价"), QStringLiteral("原合计金额"), QStringLiteral("进货单价"),
                       QStringLiteral("减少利润")});
        // The return lines sum to quantity 5, amount 18.00 and reduced profit 7.15. The two 饮料
        // lines are RL1 and RL3.
        l.add({"NO.R1", At(0, 9), "G1", "可乐", "饮料", "1", "3.00", "3.00", "3.00", "3.00", "1.77", "1.23"});
        l.add({"NO.R1", At(0, 9), "G2", "薯片", "零食", "1", "4.50", "4.50", "4.50", "4.50", "2.77", "1.73"});
        l.add({"NO.R2", At(-1, 10), "G1", "可乐", "饮料", "2", "3.00", "6.00", "3.00", "6.00", "1.77", "2.46"});
        l.add({"NO.R3", At(1, 0), "G2", "薯片", "零食", "1", "4.50", "4.50", "4.50", "4.50", "2.77", "1.73"});
        l.finish();
    }
    tx.commit();
}

// Values of the cost columns in the fixture: none may reach an operator
// without the right.
const QStringList kCostValues{QStringLiteral("1.77"), QStringLiteral("2.77"), QStringLiteral("15.77"), QStringLiteral("1.17"),
                              QStringLiteral("1.23"), QStringLiteral("3.46"), QStringLiteral("3.96"), QStringLiteral("4.23"),
                              QStringLiteral("4.69"), QStringLiteral("1.73"), QStringLiteral("2.46"), QStringLiteral("2.96"),
                              QStringLiteral("14.13"), QStringLiteral("7.15"), QStringLiteral("5.21")};

// Returns the keys of the rows the model holds now. They are sorted so comparisons ignore the
// newest-first display order, and with Pagesize 100 every fixture row is on the page.
QList<qint64> SortedKeys(TListWindow &w)
{
    QList<qint64> r;
    const int keyCol = w.model()->keyColumn();
    for (int i = 0; i < w.model()->rowCount(); ++i) r << w.model()->index(i, keyCol).data().toLongLong();
    std::sort(r.begin(), r.end());
    return r;
}

// Returns the field names of the grid's columns, leaving out the key column, so cost columns can
// be looked for by name.
QStringList GridFields(TListWindow &w)
{
    QStringList r;
    for (int c = 0; c < w.model()->columnCount(); ++c)
        if (c != w.model()->keyColumn()) r << w.model()->fieldOf(c);
    return r;
}

// Clicks the toolbar button bound to the action, so the command goes through the widget an
// operator uses. A failed QVERIFY here returns from this helper only.
void ClickCommand(TListWindow &w, const QString &caption)
{
    QAction *a = w.commandAction(caption);
    QVERIFY(a);
    QWidget *button = w.toolBar()->widgetForAction(a);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Types a text: Latin keys as key presses, Chinese as the input method
// commits it.
void TypeInto(QLineEdit *edit, const QString &text)
{
    // Key clicks can only type ASCII. Any other character sends the whole text in through insert,
    // as an input method's commit would.
    bool latin = true;
    for (const QChar c : text) latin = latin && c.unicode() < 128;
    if (latin) QTest::keyClicks(edit, text);
    else edit->insert(text);
}

// A zero-delay timer runs the callback once the event loop turns, which happens inside the modal
// dialog's own loop. It must therefore be set up before the call that opens the dialog.
template <typename F>
void WhenModal(F inside)
{
    QTimer::singleShot(0, [inside] {
        QWidget *m = QApplication::activeModalWidget();
        QVERIFY(m);
        inside(m);
    });
}

// Answers the single-condition dialog: the item, the text typed, OK.
// *items receives the items it offered.
void AnswerSingle(const QString &item, const QString &text, QStringList *items = nullptr, bool narrow = false)
{
    // The callback runs after this function has returned, so it captures by value. An items
    // pointer must outlive the dialog.
    WhenModal([=](QWidget *m) {
        auto *d = qobject_cast<TfrmFind_Single *>(m);
        QVERIFY(d);
        if (items)
            for (int i = 0; i < d->itemBox()->count(); ++i) *items << d->itemBox()->itemText(i);
        const int at = d->itemBox()->findText(item);
        // An unknown item cancels the dialog before failing, so its modal loop ends and the test
        // does not hang.
        if (at < 0) {
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
            QFAIL(qPrintable(QStringLiteral("no item ") + item));
        }
        d->itemBox()->setCurrentIndex(at);
        // Fuzzy matching is turned off, so the typed text must match the value exactly.
        d->fuzzyBox()->setChecked(false);
        d->narrowBox()->setChecked(narrow);
        d->textEdit()->setFocus();
        TypeInto(d->textEdit(), text);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
}

// Reads the items the dialog offers and cancels it.
void ReadItemsAndCancel(QStringList *items)
{
    // Cancelling means no query runs. A query-mode command then opens no window and RunCommand
    // returns false.
    WhenModal([=](QWidget *m) {
        auto *d = qobject_cast<TfrmFind_Single *>(m);
        QVERIFY(d);
        for (int i = 0; i < d->itemBox()->count(); ++i) *items << d->itemBox()->itemText(i);
        QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
    });
}

QString ScreenshotDir()
{
    // Screenshots and PDF copies are taken only when ZV_SCREENSHOT_DIR is set. The directory is
    // created on each call.
    const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    if (!dir.isEmpty()) QDir().mkpath(dir);
    return dir;
}

struct WindowCase {
    QString windowClass;
    Kind kind;
};

} // namespace

// Each test gets a fresh fixture and database from init and a fresh main window from start. Rights
// and open windows therefore never carry over between tests.
class TestSalesQuery : public QObject {
    Q_OBJECT
    std::unique_ptr<MainFixture> fx;
    // Collects the messages the windows raise. Most tests require the list to stay empty, and some
    // expect a given error.
    std::unique_ptr<MessageCapture> messages;
    std::unique_ptr<TfrmMain> main;

    // Grants exactly the given rights, then creates and shows the main window at a fixed size.
    void start(const QStringList &rights)
    {
        fx->grantOnly(rights);
        main = std::make_unique<TfrmMain>();
        main->resize(1280, 800);
        main->show();
    }
    // Returns null when no window of that class is open, which is how closing is checked.
    TListWindow *window(const QString &cls)
    {
        return qobject_cast<TListWindow *>(main->registry().window(cls));
    }

private slots:
    // Names the engine in the log, since the statements are checked on each engine.
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }
    void init()
    {
        fx = std::make_unique<MainFixture>();
        QVERIFY(fx->started());
        // A page of 100 holds every fixture row, so SortedKeys sees all matches on the first page.
        fx->dm.Param.Pagesize = 100;
        Fill(fx->dm.db());
        messages = std::make_unique<MessageCapture>(true);
        // The query dialog hook is shared by every window. Clearing it means the real
        // TfrmFind_Single appears unless a test installs its own.
        TListWindow::SetQueryDialog({});
    }
    void cleanup()
    {
        // The static hooks are reset before the next test. The main window goes before the
        // captured messages and the fixture that owns the database.
        TListWindow::SetQueryDialog({});
        TListWindow::SetExcelHandler({});
        main.reset();
        messages.reset();
        settle();
        fx.reset();
    }

    // The rows of the statements the windows run, on each engine: lines
    // with their receipt's fields (a line without a receipt is not one),
    // in the column order of the list, paged by key.
    void lineStatements()
    {
        Database &db = fx->dm.db();
        // An empty condition gives every line that has a receipt.
        const RowSet all = db.fetch(Statement(Kind::SaleLines, {}).sql);
        // The receipt's fields come before the line's own ID, number and time, and the operator
        // comes last.
        QCOMPARE(all.columns.mid(0, 8), (QStringList{"店号", "会员编号", "会员卡号", "会员姓名", "付款方式", "ID", "销售单号", "销售时间"}));
        QCOMPARE(all.columns.last(), QStringLiteral("操作员"));
        // There are five rows, not six, because L6 has no receipt.
        QCOMPARE(all.rows.size(), 5);
        // Newest first: S3 (tomorrow), S4, S2, then S1's two lines.
        QStringList order;
        for (int r = 0; r < all.rows.size(); ++r) order << all.value(r, QStringLiteral("商品名称")).toString();
        // Newest first: S3 tomorrow, S4 at noon, then S2 at midnight.
        QCOMPARE(order.mid(0, 3), (QStringList{"白酒", "雪碧", "可乐"}));
        QCOMPARE(all.value(0, QStringLiteral("会员姓名")).toString(), QStringLiteral("无卡会员"));
        QCOMPARE(all.value(1, QStringLiteral("操作员")).toString(), QStringLiteral("乙"));

        // Today is half-open. L3 at 00:00 is in, S1's lines at 23:59:59 yesterday are out, and L6
        // is out for want of a receipt, leaving IDs 3 and 5.
        const RowSet today = db.fetch(Statement(Kind::SaleLines, DayCondition(Kind::SaleLines, Today())).sql,
                                      DayCondition(Kind::SaleLines, Today()).params);
        QStringList ids;
        for (const auto &row : today.rows) ids << row[today.indexOf(QStringLiteral("ID"))].toString();
        ids.sort();
        QCOMPARE(ids, (QStringList{"3", "5"}));

        // Only RL1 and RL3 are 饮料.
        const SqlFragment back = Statement(Kind::ReturnLines, GoodsTypeCondition(QStringLiteral("饮料")));
        const RowSet returns = db.fetch(back.sql, back.params);
        QCOMPARE(returns.rows.size(), 2);
        QCOMPARE(returns.columns.mid(0, 7), (QStringList{"店号", "会员编号", "会员卡号", "会员姓名", "付款方式", "ID", "退货单号"}));

        // Paged by key through the list's paging, two to a page.
        TPageShow p;
        p.AdoConnection = &db;
        p.AntSqlStr = Statement(Kind::SaleLines, {}).sql;
        p.setPageSize(2);
        // Sums are requested as a |-separated list and come back as text in the same order.
        const QStringList sums = p.CountWithSums(QStringLiteral("数量|合计金额|合计利润"));
        QCOMPARE(p.AllCount, qint64(5));
        QCOMPARE(sums, (QStringList{"7.5", "42.50", "14.13"}));
        QList<qint64> seen;
        // Five rows at two a page make three pages, and the keys seen across them must be each key
        // exactly once.
        p.ShowFirstPage();
        for (int page = 0; page < 3; ++page) {
            for (int r = 0; r < p.Page.rows.size(); ++r) seen << p.keyOf(r);
            p.ShowNextPage();
        }
        std::sort(seen.begin(), seen.end());
        QCOMPARE(seen, (QList<qint64>{1, 2, 3, 4, 5}));
        // The last page holds only the fifth row.
        p.ShowLastPage();
        QCOMPARE(p.Page.rows.size(), 1);
        QCOMPARE(p.keyOf(0), qint64(5));
    }

    // Conditions whose matches lie close together (today's lines, a goods
    // type, a receipt's field) are paged by walking the line keys: every
    // page forward and back holds exactly the lines the join finds.
    void walkedPages_data()
    {
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("joined");   // the same over the plain join (l: lines, r: receipts)
        QTest::addColumn<int>("count");
        // Today's count is the 500 newer receipts × 2 lines plus L3 and L5, which is 1002. The
        // goods type matches every receipt's first line plus L1, L3 and L5, which is 1003. The
        // member matches the 500 odd receipts × 2 plus S1's two lines and S4's one, also 1003.
        QTest::newRow("today") << "" << "" << 1002;
        QTest::newRow("goods type") << "\"商品类型\"=?" << "l.\"商品类型\"=?" << 1003;
        QTest::newRow("receipt field") << "\"会员姓名\"=?" << "r.\"会员姓名\"=?" << 1003;
    }
    void walkedPages()
    {
        QFETCH(QString, condition);
        QFETCH(QString, joined);
        QFETCH(int, count);
        Database &db = fx->dm.db();
        {
            // 1,000 receipts of two lines each: the first 500 two days ago,
            // the rest today; the lines' types and the members alternate.
            Transaction tx(db);
            BatchInsert r(db, QStringLiteral("销售单"), {QStringLiteral("单号"), QStringLiteral("开单时间"), QStringLiteral("会员姓名")});
            BatchInsert l(db, QStringLiteral("销售单信息"),
                          {QStringLiteral("销售单号"), QStringLiteral("销售时间"), QStringLiteral("商品名称"), QStringLiteral("商品类型"),
                           QStringLiteral("数量"), QStringLiteral("合计金额")});
            for (int i = 0; i < 1000; ++i) {
                // Receipts 0–499 fall two days ago and 500–999 today, one second apart from 08:00.
                // Today's matches therefore sit together in key order.
                const QDateTime t = i < 500 ? At(-2, 8).addSecs(i) : At(0, 8).addSecs(i);
                const QString no = QStringLiteral("NO.W%1").arg(i);
                r.add({no, t, i % 2 ? QStringLiteral("张三") : QStringLiteral("李四")});
                for (int k = 0; k < 2; ++k)
                    l.add({no, t, QStringLiteral("货%1").arg(k), (2 * i + k) % 2 ? QStringLiteral("零食") : QStringLiteral("饮料"), 1,
                           QStringLiteral("1.00")});
            }
            r.finish();
            l.finish();
            tx.commit();
        }
        SqlFragment cond, plain;
        if (condition.isEmpty()) {
            cond = DayCondition(Kind::SaleLines, Today());
            plain = CommandTable::DayCondition(QStringLiteral("销售时间"), Today());
            // The join needs the day condition's columns qualified. l. is prepended to the first
            // column and inserted after each ' AND "'.
            plain.sql = QStringLiteral("l.") + plain.sql.replace(QStringLiteral(" AND \""), QStringLiteral(" AND l.\""));
        } else {
            const QString value = condition.contains(QStringLiteral("商品类型")) ? QStringLiteral("饮料") : QStringLiteral("张三");
            cond = SqlFragment(condition, {value});
            plain = SqlFragment(joined, {value});
        }
        QList<qint64> expected;
        // The expected keys come from the plain join in key order, independently of the walk.
        for (const auto &row : db.fetch(QStringLiteral("SELECT l.\"ID\" FROM \"销售单信息\" l JOIN \"销售单\" r ON r.\"单号\"=l.\"销售单号\" WHERE ")
                                            + plain.sql + QStringLiteral(" ORDER BY l.\"ID\""),
                                        plain.params)
                                 .rows)
            expected << row[0].toLongLong();
        // Checks the generated data before the pages are checked.
        QCOMPARE(expected.size(), count);

        const SqlFragment st = Statement(Kind::SaleLines, cond);
        TPageShow p;
        p.AdoConnection = &db;
        p.AntSqlStr = st.sql;
        p.AntParams = st.params;
        // With a walk source set, pages are found by walking the line keys. At 100 a page, 1002 or
        // 1003 rows make 11 pages.
        p.WalkFromPart = LineWalkSource(Kind::SaleLines);
        p.setPageSize(100);
        p.CountWithSums(QStringLiteral("数量|合计金额"));
        QCOMPARE(p.AllCount, qint64(count));
        QList<qint64> forward, backward;
        p.ShowFirstPage();
        for (int page = 0; page < p.PageCount; ++page) {
            QList<qint64> keys;
            for (int r = 0; r < p.Page.rows.size(); ++r) keys << p.keyOf(r);
            std::sort(keys.begin(), keys.end());
            // Keys are sorted within each page and appended page by page. Matching the ascending
            // expected list means consecutive pages hold consecutive key ranges, with no gap or
            // repeat.
            forward += keys;
            p.ShowNextPage();
        }
        QCOMPARE(forward, expected);
        p.ShowLastPage();
        for (int page = 0; page < p.PageCount; ++page) {
            QList<qint64> keys;
            for (int r = 0; r < p.Page.rows.size(); ++r) keys << p.keyOf(r);
            std::sort(keys.begin(), keys.end());
            // Going back, each page is put in front. The same list results only if every prior
            // page matches its forward counterpart.
            backward = keys + backward;
            p.ShowPriorPage();
        }
        QCOMPARE(backward, expected);
        // The walk is what found them (a walk source that cannot run fails).
        if (db.engine() == Engine::SQLite) {
            // A walk source naming a missing table must make the first page throw ZvError. This
            // shows that these pages came from the walk.
            p.WalkFromPart = QStringLiteral("\"没有这张表\"");
            bool failed = false;
            try {
                p.ShowFirstPage();
            } catch (const ZvError &) {
                failed = true;
            }
            QVERIFY(failed);
        }
    }

    // Each window from its three menu entries: every row, today's (a
    // half-open day: midnight belongs to the day it begins), and a query
    // typed into the dialog first; the totals in the status bar.
    void modes_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<qint64>>("keys");
        QTest::addColumn<QStringList>("status");
        // Builds the status texts: record count, quantity total, amount total and profit total,
        // each caption followed by its value.
        const auto st = [](const char *caption, int count, const char *a, const char *b, const char *c, bool sale) {
            return QStringList{"总记录数:", QString::number(count), sale ? "销售总数:" : "退货总数:", a,
                               sale ? "销售总额:" : "退货总额:", b, QString::fromUtf8(caption), c};
        };
        QTest::newRow("sale lines, all") << "销售信息报表" << "TfrmSaleRec" << "" << "" << QList<qint64>{1, 2, 3, 4, 5}
                                         << st("合计利润:", 5, "7.5", "42.50", "14.13", true);
        QTest::newRow("sale lines, today") << "今日销售信息报表" << "TfrmSaleRec" << "" << "" << QList<qint64>{3, 5}
                                           << st("合计利润:", 2, "3.5", "10.50", "5.21", true);
        // The 饮料 lines are L1, L3 and L5. Quantity is 1 + 2 + 1.5 = 4.5, amount is 3.00 + 7.50 +
        // 3.00 = 13.50, and profit is 1.23 + 3.96 + 1.25 = 6.44.
        QTest::newRow("sale lines, query") << "销售信息查询" << "TfrmSaleRec" << "商品类型" << "饮料" << QList<qint64>{1, 3, 5}
                                           << st("合计利润:", 3, "4.5", "13.50", "6.44", true);
        QTest::newRow("sale lines, query by receipt field") << "销售信息查询" << "TfrmSaleRec" << "会员姓名" << "张三"
                                                            << QList<qint64>{1, 2, 5}
                                                            << st("合计利润:", 3, "4.5", "15.00", "5.94", true);
        QTest::newRow("return lines, all") << "销售退货信息报表" << "TfrmSaleBackRec" << "" << "" << QList<qint64>{1, 2, 3, 4}
                                           << st("减少利润:", 4, "5", "18.00", "7.15", false);
        QTest::newRow("return lines, today") << "今日销售退货信息报表" << "TfrmSaleBackRec" << "" << "" << QList<qint64>{1, 2}
                                             << st("减少利润:", 2, "2", "7.50", "2.96", false);
        // RL1 and RL3 give quantity 1 + 2 = 3, amount 9.00 and reduced profit 1.23 + 2.46 = 3.69.
        QTest::newRow("return lines, query") << "销售退货信息查询" << "TfrmSaleBackRec" << "商品类型" << "饮料"
                                             << QList<qint64>{1, 3} << st("减少利润:", 2, "3", "9.00", "3.69", false);
        QTest::newRow("sale receipts, all") << "销售单信息报表" << "TfrmSaleDanRec" << "" << "" << QList<qint64>{1, 2, 3, 4}
                                            << st("合计利润:", 4, "7.5", "42.50", "14.13", true);
        // Today's receipts are S2 at midnight and S4 at noon. They total 2 + 1.5 = 3.5 and 10.50,
        // with profit 3.96 + 1.25 = 5.21.
        QTest::newRow("sale receipts, today") << "今日销售单信息报表" << "TfrmSaleDanRec" << "" << "" << QList<qint64>{2, 4}
                                              << st("合计利润:", 2, "3.5", "10.50", "5.21", true);
        QTest::newRow("sale receipts, query") << "销售单信息查询" << "TfrmSaleDanRec" << "会员姓名" << "张三"
                                              << QList<qint64>{1, 4} << st("合计利润:", 2, "4.5", "15.00", "5.94", true);
        QTest::newRow("return receipts, all") << "销售退货单信息报表" << "TfrmSaleBackDanRec" << "" << "" << QList<qint64>{1, 2, 3}
                                              << st("减少利润:", 3, "5", "18.00", "7.15", false);
        QTest::newRow("return receipts, today") << "今日销售退货单信息报表" << "TfrmSaleBackDanRec" << "" << ""
                                                << QList<qint64>{1} << st("减少利润:", 1, "2", "7.50", "2.96", false);
        // Only R2 belongs to 张三: quantity 2, 6.00, reduced profit 2.46.
        QTest::newRow("return receipts, query") << "销售退货单信息查询" << "TfrmSaleBackDanRec" << "会员姓名" << "张三"
                                                << QList<qint64>{2} << st("减少利润:", 1, "2", "6.00", "2.46", false);
    }
    void modes()
    {
        QFETCH(QString, command);
        QFETCH(QString, windowClass);
        QFETCH(QString, item);
        QFETCH(QString, value);
        QFETCH(QList<qint64>, keys);
        QFETCH(QStringList, status);
        start({kBrowse, kCost});
        QVERIFY(main->commandAction(command)->isEnabled());
        // The answer is scheduled before the command, because the query-mode command opens the
        // dialog before the window.
        if (!item.isEmpty()) AnswerSingle(item, value);
        QVERIFY(main->RunCommand(command));
        settle();
        TListWindow *w = window(windowClass);
        QVERIFY(w);
        QCOMPARE(SortedKeys(*w), keys);
        // The whole status text is compared, so captions, order and number formats all matter.
        QCOMPARE(w->statusTexts(), status);
        QCOMPARE(messages->texts(), QStringList{});
        // Read-only lists.
        QVERIFY(!w->commandAction(QStringLiteral("新增")));
        QVERIFY(!w->commandAction(QStringLiteral("删除")));
        // " 全部 " shows every row again.
        ClickCommand(*w, QStringLiteral("全部"));
        QCOMPARE(w->pages().AllCount, qint64(windowClass.contains(QStringLiteral("Back")) ? (windowClass.contains(QStringLiteral("Dan")) ? 3 : 4)
                                                                                           : (windowClass.contains(QStringLiteral("Dan")) ? 4 : 5)));
        // Only the all-rows report entries are captured, once per class.
        if (!ScreenshotDir().isEmpty() && item.isEmpty() && !command.startsWith(QStringLiteral("今日")))
            w->window()->grab().save(ScreenshotDir() + QStringLiteral("/") + windowClass + QStringLiteral(".png"));
        // Esc closes it.
        w->grid()->setFocus();
        // Escape is sent to the grid with focus on it, as an operator would press it.
        QTest::keyClick(w->grid(), Qt::Key_Escape);
        settle();
        QVERIFY(!window(windowClass));
    }

    // Every entry of the three menus reached with the keys, as an operator
    // does: the report and today entries open their window, the query
    // entries the dialog first (cancelled: no window).
    void fromTheMenus_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("windowClass");
        const char *classes[] = {"TfrmSaleRec", "TfrmSaleDanRec", "TfrmSaleBackRec", "TfrmSaleBackDanRec"};
        const char *names[] = {"销售信息", "销售单信息", "销售退货信息", "销售退货单信息"};
        // Each list has three entries, one in each menu, making twelve rows in all.
        for (int i = 0; i < 4; ++i) {
            const QString n = QString::fromUtf8(names[i]);
            QTest::newRow(qPrintable(n + QStringLiteral("报表"))) << "【系统报表】" << n + QStringLiteral("报表") << classes[i];
            QTest::newRow(qPrintable(QStringLiteral("今日") + n + QStringLiteral("报表")))
                << "【今日信息】" << QStringLiteral("今日") + n + QStringLiteral("报表") << classes[i];
            QTest::newRow(qPrintable(n + QStringLiteral("查询"))) << "【系统查询】" << n + QStringLiteral("查询") << classes[i];
        }
    }
    void fromTheMenus()
    {
        QFETCH(QString, menu);
        QFETCH(QString, command);
        QFETCH(QString, windowClass);
        // Only the browse right is granted, which is enough to open every list.
        start({kBrowse});
        const bool query = command.endsWith(QStringLiteral("查询"));
        QStringList items;
        if (query) ReadItemsAndCancel(&items);
        // The command's action is chosen through the named menu instead of being run directly.
        QVERIFY(ChooseFromMenu(main->menuBar(), menu, main->commandAction(command)));
        settle();
        QCOMPARE(messages->texts(), QStringList{});
        if (query) {
            // The dialog offered items, and cancelling it left no window open.
            QVERIFY(!items.isEmpty());
            QVERIFY(!window(windowClass));
            return;
        }
        TListWindow *w = window(windowClass);
        QVERIFY(w);
        // The window's title is the caption registered for its class.
        QCOMPARE(w->windowTitle(), FindByClass(windowClass)->caption);
        QVERIFY(w->pages().AllCount > 0);
    }

    // Ctrl+F in the sale window: today's sale lines; Esc gives the keyboard
    // back to the sale window's goods box.
    void todayFromTheSaleWindow()
    {
        // The sale window needs the read-write right.
        start({QStringLiteral("销售及退货管理_读写"), kBrowse});
        QVERIFY(main->RunCommand(QStringLiteral("销售管理")));
        settle();
        auto *sale = qobject_cast<TfrmSale *>(main->registry().window(QStringLiteral("TfrmSale")));
        QVERIFY(sale);
        // Focus arrives only after the window is shown, so the test waits for it.
        QTRY_VERIFY(sale->goodsBox()->hasFocus());
        // Ctrl+F in the goods box opens today's sale lines, L3 and L5.
        QTest::keyClick(sale->goodsBox(), Qt::Key_F, Qt::ControlModifier);
        settle();
        auto *w = qobject_cast<TSaleLineQuery *>(window(QStringLiteral("TfrmSaleRec")));
        QVERIFY(w);
        QCOMPARE(SortedKeys(*w), (QList<qint64>{3, 5}));
        QCOMPARE(messages->texts(), QStringList{});
        w->grid()->setFocus();
        QTest::keyClick(w->grid(), Qt::Key_Escape);
        settle();
        QVERIFY(!window(QStringLiteral("TfrmSaleRec")));
        // After Escape the keyboard must return to the goods box. The test waits for this, as it
        // does on opening.
        QTRY_VERIFY(sale->goodsBox()->hasFocus());
    }

    // Without either right of the sales management nothing opens.
    void needsTheSalesRight()
    {
        // The cost right alone does not open a list.
        start({kCost});
        for (const QString &c : {QStringLiteral("销售信息报表"), QStringLiteral("今日销售退货单信息报表"), QStringLiteral("销售单信息查询")}) {
            // The messages are cleared each time, so every command is shown to raise exactly one
            // error message.
            messages->clear();
            QVERIFY(!main->RunCommand(c));
            QCOMPARE(messages->texts(QStringLiteral("error")), QStringList{QStringLiteral("您没有这个权限!")});
        }
        QVERIFY(main->registry().window(QStringLiteral("TfrmSaleRec")) == nullptr);
    }

    // The tree of goods types: the root shows all, a type its lines (a name
    // with a quote is a value, not SQL); the tree hides and shows.
    void categoryTree()
    {
        start({kBrowse});
        QVERIFY(main->RunCommand(QStringLiteral("销售信息报表")));
        auto *w = qobject_cast<TSaleLineQuery *>(window(QStringLiteral("TfrmSaleRec")));
        QVERIFY(w);
        QTreeWidget *tree = w->categoryTree();
        // There is one root, with the types as its children.
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem *root = tree->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("所有商品类型"));
        QStringList names;
        for (int i = 0; i < root->childCount(); ++i) names << root->child(i)->text(0);
        // The children follow the fixture's insertion order, including the name with an
        // apostrophe.
        QCOMPARE(names, (QStringList{"饮料", "零食", kOddType}));
        QVERIFY(root->isExpanded());
        // Clicks at the centre of the item's rectangle in the viewport, so selection goes through
        // mouse handling.
        const auto click = [&](QTreeWidgetItem *item) {
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        };
        click(root->child(0));
        QCOMPARE(SortedKeys(*w), (QList<qint64>{1, 3, 5}));
        // kOddType finds only L4 and no message appears. The apostrophe therefore reaches the
        // query as part of a value.
        click(root->child(2));
        QCOMPARE(SortedKeys(*w), QList<qint64>{4});
        QCOMPARE(messages->texts(), QStringList{});
        click(root);
        QCOMPARE(SortedKeys(*w), (QList<qint64>{1, 2, 3, 4, 5}));

        // The return lines have the same tree.
        QVERIFY(main->RunCommand(QStringLiteral("销售退货信息报表")));
        auto *b = qobject_cast<TSaleLineQuery *>(window(QStringLiteral("TfrmSaleBackRec")));
        QVERIFY(b);
        QTreeWidgetItem *broot = b->categoryTree()->topLevelItem(0);
        // Child 1 is 零食, which holds RL2 and RL4.
        QTest::mouseClick(b->categoryTree()->viewport(), Qt::LeftButton, {},
                          b->categoryTree()->visualItemRect(broot->child(1)).center());
        QCOMPARE(SortedKeys(*b), (QList<qint64>{2, 4}));

        // The toggle's text names what it will do next, and it alternates with each trigger.
        QAction *toggle = w->treeToggle();
        QCOMPARE(toggle->text(), QStringLiteral("隐藏树形栏"));
        toggle->trigger();
        QVERIFY(!tree->isVisible());
        QCOMPARE(toggle->text(), QStringLiteral("显示树形栏"));
        toggle->trigger();
        QVERIFY(tree->isVisible());
        QCOMPARE(toggle->text(), QStringLiteral("隐藏树形栏"));
    }

    // The line windows remember their last query: a narrowing answer builds
    // on it, whatever " 全部 " or the tree showed meanwhile.
    void rememberedQuery()
    {
        start({kBrowse});
        QStringList answers;
        // Each 查询 click takes the next queued answer, and an empty queue gives an empty string. In
        // these answers N: replaces the remembered condition and Y: adds to it, as the results
        // below show.
        TListWindow::SetQueryDialog([&](QWidget *, const QString &) { return answers.isEmpty() ? QString() : answers.takeFirst(); });
        QVERIFY(main->RunCommand(QStringLiteral("销售信息报表")));
        auto *w = qobject_cast<TSaleLineQuery *>(window(QStringLiteral("TfrmSaleRec")));
        QVERIFY(w);
        answers << QStringLiteral("N:\"商品类型\"='饮料'");
        ClickCommand(*w, QStringLiteral("查询"));
        QCOMPARE(SortedKeys(*w), (QList<qint64>{1, 3, 5}));
        // The tree shows the snacks; a narrowing answer narrows the query, not the tree.
        QTreeWidgetItem *snacks = w->categoryTree()->topLevelItem(0)->child(1);
        QTest::mouseClick(w->categoryTree()->viewport(), Qt::LeftButton, {}, w->categoryTree()->visualItemRect(snacks).center());
        // The tree shows 零食, which is only L2, but the remembered query stays 饮料.
        QCOMPARE(SortedKeys(*w), QList<qint64>{2});
        answers << QStringLiteral("Y:\"数量\">=1.5");
        ClickCommand(*w, QStringLiteral("查询"));
        // Y narrows 饮料, not the tree's 零食. Of L1, L3 and L5, only L3 (2) and L5 (1.5) have
        // quantity ≥ 1.5, whereas L2 would have matched the tree.
        QCOMPARE(SortedKeys(*w), (QList<qint64>{3, 5}));
        // Every row again, the query still remembered.
        ClickCommand(*w, QStringLiteral("全部"));
        QCOMPARE(SortedKeys(*w), (QList<qint64>{1, 2, 3, 4, 5}));
        answers << QStringLiteral("Y:\"单价\"<3");
        ClickCommand(*w, QStringLiteral("查询"));
        // The remembered 饮料 and quantity ≥ 1.5 still hold after 全部. Of L3 at 3.75 and L5 at 2.00,
        // only L5 is under 3.
        QCOMPARE(SortedKeys(*w), QList<qint64>{5});
        // A new condition replaces it.
        answers << QStringLiteral("N:\"商品名称\"='薯片'");
        ClickCommand(*w, QStringLiteral("查询"));
        // N replaces all three conditions with the one name, leaving L2.
        QCOMPARE(SortedKeys(*w), QList<qint64>{2});
        // A faulty one: the message, the rows and the remembered query kept.
        answers << QStringLiteral("N:没有这一列=1");
        ClickCommand(*w, QStringLiteral("查询"));
        // A condition naming no column raises the error and changes nothing.
        QCOMPARE(messages->texts(QStringLiteral("error")), QStringList{QStringLiteral("您所入的查询信息有误,请您重新输入")});
        QCOMPARE(SortedKeys(*w), QList<qint64>{2});
        answers << QStringLiteral("Y:\"数量\">1");
        ClickCommand(*w, QStringLiteral("查询"));
        // Quantity above 1 on top of 薯片 still finds L2 (quantity 2), so the remembered query
        // survived the rejected one.
        QCOMPARE(SortedKeys(*w), QList<qint64>{2});
        answers << QStringLiteral("Y:\"数量\">5");
        ClickCommand(*w, QStringLiteral("查询"));
        // L2's quantity of 2 is not above 5, so the list empties.
        QCOMPARE(SortedKeys(*w), QList<qint64>{});

        // A query-mode command's answer is remembered too.
        TListWindow::SetQueryDialog({});
        w->close();
        settle();
        AnswerSingle(QStringLiteral("会员姓名"), QStringLiteral("张三"));
        QVERIFY(main->RunCommand(QStringLiteral("销售信息查询")));
        w = qobject_cast<TSaleLineQuery *>(window(QStringLiteral("TfrmSaleRec")));
        QVERIFY(w);
        QCOMPARE(SortedKeys(*w), (QList<qint64>{1, 2, 5}));
        // The answer is queued before the hook is installed, and the next 查询 consumes it.
        answers << QStringLiteral("Y:\"商品类型\"='饮料'");
        TListWindow::SetQueryDialog([&](QWidget *, const QString &) { return answers.isEmpty() ? QString() : answers.takeFirst(); });
        ClickCommand(*w, QStringLiteral("全部"));
        ClickCommand(*w, QStringLiteral("查询"));
        // 张三's lines are 1, 2 and 5. Narrowing to 饮料 drops L2, the 零食 line.
        QCOMPARE(SortedKeys(*w), (QList<qint64>{1, 5}));
    }

    // Values typed into the query dialog are values: quotes, a name with an
    // apostrophe, SQL text; nothing is changed in the tables.
    void hostileQueryValues_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<qint64>>("keys");
        // Each value is compared as text. None matches a row except kOddType, which finds L4.
        QTest::newRow("lines, break out") << "TfrmSaleRec" << "销售信息报表" << "商品名称" << "x' or '1'='1" << QList<qint64>{};
        QTest::newRow("lines, apostrophe") << "TfrmSaleRec" << "销售信息报表" << "商品类型" << kOddType << QList<qint64>{4};
        QTest::newRow("lines, statement") << "TfrmSaleBackRec" << "销售退货信息报表" << "会员姓名"
                                          << "'); DELETE FROM \"退货单信息\"; --" << QList<qint64>{};
        QTest::newRow("receipts, break out") << "TfrmSaleDanRec" << "销售单信息报表" << "单号" << "NO.S1' or ''='" << QList<qint64>{};
        QTest::newRow("receipts, brackets") << "TfrmSaleBackDanRec" << "销售退货单信息报表" << "备注" << "] or [单号" << QList<qint64>{};
    }
    void hostileQueryValues()
    {
        QFETCH(QString, windowClass);
        QFETCH(QString, command);
        QFETCH(QString, item);
        QFETCH(QString, value);
        QFETCH(QList<qint64>, keys);
        start({kBrowse});
        QVERIFY(main->RunCommand(command));
        TListWindow *w = window(windowClass);
        QVERIFY(w);
        // The answer is scheduled before the click so it answers the dialog that 查询 opens.
        AnswerSingle(item, value);
        ClickCommand(*w, QStringLiteral("查询"));
        // No error appears, so every value was parsed as data.
        QCOMPARE(messages->texts(), QStringList{});
        QCOMPARE(SortedKeys(*w), keys);
        // Row counts are unchanged after the query: six sale lines including L6, four return lines
        // and three return receipts.
        QCOMPARE(fx->dm.db().scalar(QStringLiteral("SELECT count(*) FROM \"销售单信息\"")).toInt(), 6);
        QCOMPARE(fx->dm.db().scalar(QStringLiteral("SELECT count(*) FROM \"退货单信息\"")).toInt(), 4);
        QCOMPARE(fx->dm.db().scalar(QStringLiteral("SELECT count(*) FROM \"退货单\"")).toInt(), 3);
    }

    // The pick button of the query dialog lists the values of a receipt's
    // field from the lines' row source, and the value picked finds its lines.
    void pickListOverTheJoin()
    {
        start({kBrowse});
        QVERIFY(main->RunCommand(QStringLiteral("销售信息报表")));
        TListWindow *w = window(QStringLiteral("TfrmSaleRec"));
        QVERIFY(w);
        QStringList offered;
        // The lambdas capture by reference because both modal loops run inside the ClickCommand
        // call below, while offered is still alive.
        WhenModal([&](QWidget *m) {
            auto *d = qobject_cast<TfrmFind_Single *>(m);
            QVERIFY(d);
            d->itemBox()->setCurrentIndex(d->itemBox()->findText(QStringLiteral("付款方式")));
            d->fuzzyBox()->setChecked(false);
            // This callback is scheduled before the pick button is clicked, so it runs inside the
            // picker's own modal loop.
            WhenModal([&](QWidget *m2) {
                auto *sel = qobject_cast<TfrmItemSel *>(m2);
                QVERIFY(sel);
                int card = -1;
                for (int r = 0; r < sel->grid()->rowCount(); ++r) {
                    offered << sel->grid()->item(r, 0)->text();
                    if (offered.last() == QStringLiteral("卡内")) card = r;
                }
                QVERIFY(card >= 0);
                sel->grid()->setCurrentCell(card, 0);
                QTest::mouseClick(sel->selectButton(), Qt::LeftButton);
            });
            QTest::mouseClick(d->pickButton(), Qt::LeftButton);
            // The picked value is written into the text box before OK is clicked.
            QCOMPARE(d->textEdit()->text(), QStringLiteral("卡内"));
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        ClickCommand(*w, QStringLiteral("查询"));
        offered.sort();
        // These are the distinct payment methods over the receipts that have lines: 现金 from S1, S3
        // and S4, and 卡内 from S2.
        QCOMPARE(offered, (QStringList{"卡内", "现金"}));
        QCOMPARE(messages->texts(), QStringList{});
        // 卡内 is S2's method, and its only line is L3.
        QCOMPARE(SortedKeys(*w), QList<qint64>{3});
    }

    // The receipt windows show the lines of the receipt the cursor is on.
    void receiptLines_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<bool>("cost");
        QTest::addColumn<QStringList>("first");    // names of the first receipt's lines
        QTest::addColumn<QStringList>("second");
        // Newest receipt first: S3 (白酒), then S4 (雪碧).
        QTest::newRow("sale, with cost") << "销售单信息报表" << "TfrmSaleDanRec" << true << QStringList{"白酒"} << QStringList{"雪碧"};
        QTest::newRow("sale, without") << "销售单信息报表" << "TfrmSaleDanRec" << false << QStringList{"白酒"} << QStringList{"雪碧"};
        // R3, tomorrow, has 薯片, and R1, today, has 可乐 and 薯片.
        QTest::newRow("return, without") << "销售退货单信息报表" << "TfrmSaleBackDanRec" << false << QStringList{"薯片"}
                                         << QStringList{"可乐", "薯片"};
    }
    void receiptLines()
    {
        QFETCH(QString, command);
        QFETCH(QString, windowClass);
        QFETCH(bool, cost);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        start(cost ? QStringList{kBrowse, kCost} : QStringList{kBrowse});
        QVERIFY(main->RunCommand(command));
        auto *w = qobject_cast<TSaleReceiptQuery *>(window(windowClass));
        QVERIFY(w);
        // Finds the name column by its heading, since the set of columns depends on the cost
        // right, and sorts the names.
        const auto names = [&] {
            QStringList r;
            const int c = w->lineModel()->columnCount();
            int nameCol = -1;
            for (int i = 0; i < c; ++i)
                if (w->lineModel()->headerData(i, Qt::Horizontal).toString() == QStringLiteral("商品名称")) nameCol = i;
            for (int row = 0; row < w->lineModel()->rowCount(); ++row) r << w->lineModel()->index(row, nameCol).data().toString();
            std::sort(r.begin(), r.end());
            return r;
        };
        QStringList headings;
        for (int i = 0; i < w->lineModel()->columnCount(); ++i) headings << w->lineModel()->headerData(i, Qt::Horizontal).toString();
        const bool sale = windowClass == QLatin1String("TfrmSaleDanRec");
        // The purchase price and the profit column appear only with the right.
        QCOMPARE(headings.contains(QStringLiteral("进货单价")), cost);
        QCOMPARE(headings.contains(sale ? QStringLiteral("合计利润") : QStringLiteral("减少利润")), cost);
        QCOMPARE(headings.first(), QStringLiteral("商品编号"));
        // The newest receipt first (tomorrow's), then the next one down.
        QCOMPARE(names(), first);
        w->grid()->setFocus();
        // Moving the grid's cursor down reloads the lines for the next receipt.
        QTest::keyClick(w->grid(), Qt::Key_Down);
        QCOMPARE(names(), second);
        // A query that finds nothing leaves no lines behind.
        TListWindow::SetQueryDialog([](QWidget *, const QString &) { return QStringLiteral("N:\"单号\"='无'"); });
        ClickCommand(*w, QStringLiteral("查询"));
        // The line grid must be emptied, not left holding the last receipt's lines.
        QCOMPARE(w->lineModel()->rowCount(), 0);
        QCOMPARE(messages->texts(), QStringList{});
        if (!ScreenshotDir().isEmpty() && cost) {
            ClickCommand(*w, QStringLiteral("全部"));
            w->window()->grab().save(ScreenshotDir() + QStringLiteral("/") + windowClass + QStringLiteral("-lines.png"));
        }
    }

    // Purchase prices and profit without "查看进货价及利润": not in the
    // grid, the status bar, the footer, the window's query dialog, the main
    // window's query-mode dialog, the export file or the printed report;
    // with the right, all of them there.
    void costRight_data()
    {
        QTest::addColumn<QString>("windowClass");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("queryCommand");
        QTest::addColumn<bool>("cost");
        for (const bool cost : {false, true}) {
            const char *suffix = cost ? ", with the right" : ", without the right";
            QTest::newRow(qPrintable(QStringLiteral("sale lines") + suffix)) << "TfrmSaleRec" << "销售信息报表" << "销售信息查询" << cost;
            QTest::newRow(qPrintable(QStringLiteral("return lines") + suffix))
                << "TfrmSaleBackRec" << "销售退货信息报表" << "销售退货信息查询" << cost;
            QTest::newRow(qPrintable(QStringLiteral("sale receipts") + suffix))
                << "TfrmSaleDanRec" << "销售单信息报表" << "销售单信息查询" << cost;
            QTest::newRow(qPrintable(QStringLiteral("return receipts") + suffix))
                << "TfrmSaleBackDanRec" << "销售退货单信息报表" << "销售退货单信息查询" << cost;
        }
    }
    void costRight()
    {
        QFETCH(QString, windowClass);
        QFETCH(QString, report);
        QFETCH(QString, queryCommand);
        QFETCH(bool, cost);
        // The registry entry for the class supplies the columns, the cost columns, the total
        // captions and the report title checked below.
        const QueryList &l = *FindByClass(windowClass);
        start(cost ? QStringList{kBrowse, kCost} : QStringList{kBrowse});
        InstallListExport();

        // The main window's query-mode dialog.
        QStringList mainItems;
        ReadItemsAndCancel(&mainItems);
        // The dialog is cancelled, so the query-mode command opens no window.
        QVERIFY(!main->RunCommand(queryCommand));
        QVERIFY(!mainItems.isEmpty());
        QVERIFY(mainItems.contains(QStringLiteral("会员姓名")));
        // Line lists also offer their receipt's fields.
        if (l.lines()) QVERIFY(mainItems.contains(QStringLiteral("店号")));   // the receipt's fields too
        // For receipt lists, only the totals whose names start with 总 are held to the right here.
        for (const QString &c : l.costColumns)
            if (mainItems.contains(c) != cost && (l.lines() || c.startsWith(QStringLiteral("总"))))
                QFAIL(qPrintable(QStringLiteral("main query dialog, column ") + c));

        QVERIFY(main->RunCommand(report));
        TListWindow *w = window(windowClass);
        QVERIFY(w);
        // Grid, status bar and footer.
        const QStringList fields = GridFields(*w);
        // Only the cost columns the list shows are looked for.
        for (const QString &c : l.costColumns)
            if (l.columns.contains(c)) QCOMPARE(fields.contains(c), cost);
        // Without the right, a line list loses two columns and a receipt list one.
        QCOMPARE(fields.size(), l.columns.size() - (cost ? 0 : (l.lines() ? 2 : 1)));
        const QString profitCaption = l.sumCaptions.last();
        QCOMPARE(w->statusTexts().contains(profitCaption), cost);
        // There are four caption–value pairs with the right and three without, because only the
        // profit total goes.
        QCOMPARE(w->statusTexts().size(), cost ? 8 : 6);
        QStringList footerHeadings;
        // Each footer part is a heading and a value joined by a colon, and only the heading is
        // kept.
        for (const QString &part : w->footer()->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            footerHeadings << part.section(QLatin1Char(':'), 0, 0);
        QVERIFY(footerHeadings.contains(QStringLiteral("本页合计")));
        // Cost totals appear in the footer only with the right, and only when the list shows that
        // column.
        for (const QString &c : l.costColumns) QCOMPARE(footerHeadings.contains(c), cost && l.columns.contains(c));
        // The window's own query dialog.
        QStringList items;
        ReadItemsAndCancel(&items);
        ClickCommand(*w, QStringLiteral("查询"));
        QVERIFY(items.contains(QStringLiteral("会员姓名")));
        for (const QString &c : l.costColumns)
            if (l.columns.contains(c)) QCOMPARE(items.contains(c), cost);

        // The export, read back (CSV in UTF-8).
        QTemporaryDir dir;
        QStringList offered;
        // The column chooser comes first, and Return accepts it. Only then does the file dialog
        // appear, so its handler is registered inside.
        whenShown("TfrmExcelItem", [&](QWidget *c) {
            auto *chooser = static_cast<TfrmExcelItem *>(c);
            for (int i = 0; i < chooser->ItemList->count(); ++i) offered << chooser->ItemList->item(i)->text();
            QTest::keyClick(chooser->ItemList, Qt::Key_Return);
            whenShown("QFileDialog", [&](QWidget *d) {
                auto *fd = static_cast<QFileDialog *>(d);
                // The CSV UTF-8 filter is chosen and the name is typed without a suffix, and the
                // test expects out.csv to result.
                fd->selectNameFilter(QStringLiteral("CSV UTF-8 文件(以逗号分隔)(*.csv)"));
                auto *edit = fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                edit->clear();
                QTest::keyClicks(edit, dir.filePath(QStringLiteral("out")));
                QTest::keyClick(edit, Qt::Key_Return);
            });
        });
        ClickCommand(*w, QStringLiteral("Excel"));
        const QString target = dir.filePath(QStringLiteral("out.csv"));
        QTRY_VERIFY(QFileInfo::exists(target));
        // The file can appear before the dialogs are gone, so the test waits for both.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(messages->texts(), QStringList{});
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(f.readAll());
        // A byte-order mark, if written, is dropped before the header is read.
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // The file has one header line plus one line per row of the list.
        QCOMPARE(lines.size(), 1 + int(w->pages().AllCount));
        const QStringList header = lines[0].split(QLatin1Char(','));
        // The key column is not exported.
        QVERIFY(!header.contains(QStringLiteral("ID")));
        QVERIFY(header.contains(QStringLiteral("会员姓名")) && header.contains(QStringLiteral("数量")));
        QStringList cells;
        for (const QString &line : lines.mid(1)) cells += line.split(QLatin1Char(','));
        for (const QString &c : l.costColumns) {
            if (!l.columns.contains(c)) continue;
            QCOMPARE(header.contains(c), cost);
            QCOMPARE(offered.contains(c), cost);
        }
        bool anyCostValue = false;
        // With the right, at least one fixture cost value must be exported; without it, none may
        // be, totals included.
        for (const QString &v : kCostValues) anyCostValue = anyCostValue || cells.contains(v);
        QCOMPARE(anyCostValue, cost);

        // The printed report, saved as PDF from the preview.
        const QString pdf = dir.filePath(QStringLiteral("print.pdf"));
        bool saved = false;
        // The preview is saved to PDF and then rejected, so no printer is needed.
        WhenModal([&](QWidget *m) {
            auto *preview = qobject_cast<TfrmReportPreview *>(m);
            QVERIFY(preview);
            saved = preview->savePdf(pdf);
            preview->reject();
        });
        ClickCommand(*w, QStringLiteral("打印"));
        QVERIFY(saved);
        const QString printed = Squeezed(PdfPages(pdf).join(QString()));
        QVERIFY(printed.contains(l.reportTitle));
        QVERIFY(printed.contains(QStringLiteral("打印日期：")));
        QVERIFY(printed.contains(QStringLiteral("第1页")));
        // These checks run whatever the right, so the printed report never carries purchase price
        // or profit columns or values.
        for (const QString &c : l.costColumns) QVERIFY2(!printed.contains(c), qPrintable(c));
        for (const QString &v : kCostValues) QVERIFY2(!printed.contains(v), qPrintable(v));
        // For receipt lists, the quantity total is printed only with the right.
        if (!l.lines()) {
            // The receipt's quantity is printed with the right only.
            QCOMPARE(printed.contains(l.sale() ? QStringLiteral("销售总数") : QStringLiteral("退货总数")), cost);
        }
        QCOMPARE(messages->texts(), QStringList{});
    }

    // The printed reports: the line list's seven columns and totals; the
    // receipts with their lines below them.
    void printedReports()
    {
        start({kBrowse, kCost});
        QTemporaryDir dir;
        // Prints a window to a PDF in the temporary directory and returns its path. The path is
        // captured by value for the modal callback.
        const auto print = [&](TListWindow *w, const QString &name) {
            const QString pdf = dir.filePath(name);
            WhenModal([pdf](QWidget *m) {
                auto *preview = qobject_cast<TfrmReportPreview *>(m);
                QVERIFY(preview);
                QVERIFY(preview->savePdf(pdf));
                preview->reject();
            });
            ClickCommand(*w, QStringLiteral("打印"));
            if (!ScreenshotDir().isEmpty()) QFile::copy(pdf, ScreenshotDir() + QStringLiteral("/") + name);
            return pdf;
        };
        QVERIFY(main->RunCommand(QStringLiteral("销售信息报表")));
        TListWindow *lines = window(QStringLiteral("TfrmSaleRec"));
        QVERIFY(lines);
        const QString linesPdf = print(lines, QStringLiteral("lines.pdf"));
        const QStringList layout = PdfLayoutLines(linesPdf);
        // The line holding the heading 销售单号 is the column-heading row.
        const int head = PdfLineOf(layout, QStringLiteral("销售单号"));
        QVERIFY(head >= 0);
        QStringList headings = layout[head].simplified().split(QLatin1Char(' '));
        // Exactly seven columns print, with cost columns and receipt fields left out.
        QCOMPARE(headings, (QStringList{"销售单号", "销售时间", "商品编号", "商品名称", "数量", "单价", "合计金额"}));
        QVERIFY(PdfLineOf(layout, QStringLiteral("销售信息")) < head);
        // Newest first: tomorrow's liquor, then today's lemonade.
        QVERIFY(PdfLineOf(layout, QStringLiteral("白酒")) < PdfLineOf(layout, QStringLiteral("雪碧")));
        const QString whole = Squeezed(layout.join(QString()));
        // These are the totals of the five joined lines, so NO.X's line is not among them.
        QVERIFY(whole.contains(QStringLiteral("销售总数:7.5")));
        QVERIFY(whole.contains(QStringLiteral("销售总额:42.50")));
        QVERIFY(!whole.contains(QStringLiteral("NO.X")));

        QVERIFY(main->RunCommand(QStringLiteral("今日销售退货信息报表")));
        TListWindow *back = window(QStringLiteral("TfrmSaleBackRec"));
        QVERIFY(back);
        const QString backText = Squeezed(PdfPages(print(back, QStringLiteral("back.pdf"))).join(QString()));
        QVERIFY(backText.contains(QStringLiteral("销售退货信息")));
        // Today's return lines, RL1 and RL2, give quantity 2 and amount 7.50.
        QVERIFY(backText.contains(QStringLiteral("退货总数:2")));
        QVERIFY(backText.contains(QStringLiteral("退货总额:7.50")));

        QVERIFY(main->RunCommand(QStringLiteral("今日销售单信息报表")));
        TListWindow *receipts = window(QStringLiteral("TfrmSaleDanRec"));
        QVERIFY(receipts);
        const QStringList rl = PdfLayoutLines(print(receipts, QStringLiteral("receipts.pdf")));
        const QString rtext = Squeezed(rl.join(QString()));
        QVERIFY(rtext.contains(QStringLiteral("销售单信息")));
        // Today's receipts S4 and S2, newest first, each with its lines.
        const int s4 = PdfLineOf(rl, QStringLiteral("NO.S4")), s2 = PdfLineOf(rl, QStringLiteral("NO.S2"));
        // S4 at noon comes before S2 at midnight, newest first.
        QVERIFY(s4 >= 0 && s2 > s4);
        // S4's only line, 雪碧, sits between the two receipt headers, and S2's 可乐 comes after S2.
        QVERIFY(PdfLineOf(rl, QStringLiteral("雪碧")) > s4 && PdfLineOf(rl, QStringLiteral("雪碧")) < s2);
        QVERIFY(PdfLineOf(rl, QStringLiteral("可乐")) > s2);
        QVERIFY(rtext.contains(QStringLiteral("销售商品明细：")));
        // These are S4's member and totals: quantity 1.5, amount 3.00.
        QVERIFY(rtext.contains(QStringLiteral("会员姓名:张三")));
        QVERIFY(rtext.contains(QStringLiteral("销售总数:1.5")));
        QVERIFY(rtext.contains(QStringLiteral("销售总额:3.00")));
        // Yesterday's S1 and tomorrow's S3 fall outside today, and 薯片 occurs only in S1.
        QVERIFY(!rtext.contains(QStringLiteral("NO.S1")) && !rtext.contains(QStringLiteral("NO.S3")));
        QVERIFY(!rtext.contains(QStringLiteral("薯片")));
        QCOMPARE(messages->texts(), QStringList{});
    }
};

// Widgets are used, so a full application runs the test.
QTEST_MAIN(TestSalesQuery)
#include "tst_salesquery.moc"
