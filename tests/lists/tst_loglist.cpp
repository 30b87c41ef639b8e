// The operation log list and the list window base, driven like an operator
// does: opened from the main window's menu, paged with clicks on the paging
// buttons, queried, printed to PDF, closed with Esc; a list with the write
// right deletes, adds and changes rows; the member password prompt.
#include "mainwindow/MainFixture.h"

#include "PdfText.h"
#include "core/ui/TfrmInput.h"
#include "core/ui/TfrmLogInfo.h"
#include "core/ui/TfrmLogInfoRec.h"
#include "core/ui/TfrmMain.h"
#include "core/ui/WindowRegistry.h"
#include "db/BatchInsert.h"
#include "lists/ui/TfrmFind_Single.h"
#include "lists/ui/TfrmReportPreview.h"
#include "support/MessageCapture.h"

#include <QScreen>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

namespace {

// All filled rows are timed from this base.
const QDateTime kBase(QDate(2024, 3, 1), QTime(8, 0));

// Reads the directory from ZV_SCREENSHOT_DIR and creates it when the variable is set; when it is
// unset the result is empty and callers take no screenshot.
QString ScreenshotDir()
{
    const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    if (!dir.isEmpty()) QDir().mkpath(dir);
    return dir;
}

// The numbers N of the texts "事件N" in reading order.
QList<int> EventNumbers(const QString &text)
{
    QList<int> r;
    QRegularExpression re(QStringLiteral("事件(\\d+)"));
    // globalMatch yields matches in text order, so the list follows the reading order of the PDF
    // text; for example "事件12 事件3" gives 12, 3.
    for (auto it = re.globalMatch(text); it.hasNext();) r << it.next().captured(1).toInt();
    return r;
}

// Log rows 1..n, one minute apart and later as the key grows; operators
// "op0".."op2" in turn, POS "001" or "002".
void FillLog(Database &db, int n, const QStringList &events = {})
{
    // All rows go in under one transaction. Row i is timed kBase + i minutes, its operator is "op"
    // + i % 3, and its POS is "002" for odd i and "001" for even i. The events list replaces the
    // event text of the first rows; for example, row 2 is op2 at POS 001, 08:02, with events[1]
    // when that is given.
    Transaction tx(db);
    BatchInsert ins(db, QStringLiteral("操作日志"),
                    {QStringLiteral("操作时间"), QStringLiteral("操作员"), QStringLiteral("收银机"), QStringLiteral("事件")});
    for (int i = 1; i <= n; ++i)
        ins.add({kBase.addSecs(60 * i), QStringLiteral("op%1").arg(i % 3), QStringLiteral("00%1").arg(1 + i % 2),
                 i - 1 < events.size() ? events[i - 1] : QStringLiteral("事件%1").arg(i)});
    ins.finish();
    tx.commit();
}

// Keys of the rows the grid shows, top to bottom.
QList<qint64> GridKeys(TListWindow &w)
{
    // The keys are left unsorted: they follow the grid's order, so a page shown newest first reads
    // descending.
    QList<qint64> r;
    const int keyCol = w.model()->keyColumn();
    for (int i = 0; i < w.model()->rowCount(); ++i) r << w.model()->index(i, keyCol).data().toLongLong();
    return r;
}

// Keys from from to to, inclusive; descending reverses them to match a page shown newest first.
QList<qint64> Range(qint64 from, qint64 to, bool descending = false)
{
    QList<qint64> r;
    for (qint64 k = from; k <= to; ++k) r << k;
    if (descending) std::reverse(r.begin(), r.end());
    return r;
}

// Checks only that the button exists, not that it is enabled; a click on a disabled button does
// nothing, such as 下一页 on the last page.
void Click(TListWindow &w, const QString &pageButton)
{
    QPushButton *b = w.pageButton(pageButton);
    QVERIFY(b);
    QTest::mouseClick(b, Qt::LeftButton);
}

// Clicks a tool bar command of the list window.
void ClickCommand(TListWindow &w, const QString &caption)
{
    // Clicks the tool button that the tool bar made for the command's action; both the action and
    // its widget must exist.
    QAction *a = w.commandAction(caption);
    QVERIFY(a);
    QWidget *button = w.toolBar()->widgetForAction(a);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Runs `inside` once the next modal window is up (it must close it).
template <typename F>
void WhenModal(F inside)
{
    // The zero-time single shot fires once the modal dialog's own event loop is running, so
    // WhenModal must be called before the click that opens the dialog. A failed QVERIFY inside
    // returns only from the lambda.
    QTimer::singleShot(0, [inside] {
        QWidget *m = QApplication::activeModalWidget();
        QVERIFY(m);
        inside(m);
    });
}

// A list with the write right over "日常收支信息": its record window is a
// stand-in that stores a row and signals it through PostState, as the
// record windows do.
class IncomeList : public TListWindow {
public:
    // Rows are ordered by date descending and "收支金额" is summed; the list can be edited under the
    // "日常收支管理_读写" right.
    static ListWindowSetup MakeSetup()
    {
        ListWindowSetup s;
        s.objectName = QStringLiteral("IncomeList");
        s.caption = QStringLiteral("日常收支信息");
        s.table = QStringLiteral("日常收支信息");
        s.order = QStringLiteral("收支日期 desc");
        s.columns = {{QStringLiteral("收支日期"), {}, 150}, {QStringLiteral("收支类型"), {}, 100},
                     {QStringLiteral("收支金额"), {}, 90}, {QStringLiteral("经手人"), {}, 90}};
        s.sums = QStringLiteral("收支金额");
        s.sumCaptions = {QStringLiteral("收支金额:")};
        s.writeRight = QStringLiteral("日常收支管理_读写");
        return s;
    }
    IncomeList() : TListWindow(MakeSetup()) {}
    // Records every openRecord call as its key and read-only flag, so a test can check how a row
    // was opened.
    QList<std::pair<qint64, bool>> opened;
    bool store = true;

protected:
    // A negative id means a new row, which is inserted with date kBase, older than every filled
    // row. Any other id sets "经手人" to "改过" on that row. Read-only opens are only recorded.
    void openRecord(qint64 id, bool readOnly) override
    {
        opened << std::make_pair(id, readOnly);
        if (readOnly || !store) return;
        if (id < 0)
            DM().db().exec(QStringLiteral("INSERT INTO \"日常收支信息\" (\"收支日期\",\"收支类型\",\"收支金额\",\"经手人\") VALUES (?,?,?,?)"),
                           {kBase, QStringLiteral("新"), QStringLiteral("1.00"), QStringLiteral("新人")});
        else
            DM().db().exec(QStringLiteral("UPDATE \"日常收支信息\" SET \"经手人\"=? WHERE \"ID\"=?"), {QStringLiteral("改过"), id});
        // "P" tells the list that a row was stored; the list then reloads and sets PostState to
        // "C", as recordWindowHandshake checks.
        DM().PostState = QStringLiteral("P");
    }
};

// Row i is dated kBase + i days and has amount i.25, so n rows total n(n+1)/2 + n/4; for 201 rows
// that is 20301 + 50.25 = 20351.25.
void FillIncome(Database &db, int n)
{
    Transaction tx(db);
    BatchInsert ins(db, QStringLiteral("日常收支信息"),
                    {QStringLiteral("收支日期"), QStringLiteral("收支类型"), QStringLiteral("收支金额"), QStringLiteral("经手人")});
    for (int i = 1; i <= n; ++i)
        ins.add({kBase.addDays(i), QStringLiteral("类%1").arg(i % 4), QStringLiteral("%1.25").arg(i), QStringLiteral("人%1").arg(i)});
    ins.finish();
    tx.commit();
}

} // namespace

// init gives each test a fresh fixture and message capture, and cleanup drops both; windows run
// against the fixture's database.
class TestLogList : public QObject {
    Q_OBJECT
    std::unique_ptr<MainFixture> fx;
    std::unique_ptr<MessageCapture> messages;

    // The main window is sized and shown so that menus and the client area are laid out before any
    // command runs.
    std::unique_ptr<TfrmMain> newMain()
    {
        auto main = std::make_unique<TfrmMain>();
        main->resize(1280, 800);
        main->show();
        return main;
    }

    // Picks the command from its menu as an operator would: captions starting with "今日" are under
    // 【今日信息】 and all others under 【系统报表】. Returns null when the menu has no such item; otherwise
    // it settles the events and looks the window up in the registry by class name.
    TfrmLogInfoRec *openLog(TfrmMain &main, const QString &caption)
    {
        if (!ChooseFromMenu(main.menuBar(), caption.startsWith(QStringLiteral("今日")) ? QStringLiteral("【今日信息】")
                                                                                       : QStringLiteral("【系统报表】"),
                            main.commandAction(caption)))
            return nullptr;
        settle();
        return qobject_cast<TfrmLogInfoRec *>(main.registry().window(QStringLiteral("TfrmLogInfoRec")));
    }

private slots:
    // Pages hold 100 rows. The query hook is cleared, so the real dialog is used unless a test
    // sets its own.
    void init()
    {
        fx = std::make_unique<MainFixture>();
        QVERIFY(fx->started());
        fx->dm.Param.Pagesize = 100;
        messages = std::make_unique<MessageCapture>(true);
        TListWindow::SetQueryDialog({});
    }
    // The hooks are static, so they are cleared before the next test; settle runs pending events
    // before the fixture is dropped.
    void cleanup()
    {
        TListWindow::SetQueryDialog({});
        TListWindow::SetExcelHandler({});
        messages.reset();
        settle();
        fx.reset();
    }

    // Both commands are enabled even without the right; running one then fails with the no-right
    // message and opens nothing.
    void commandsOpenTheLogList()
    {
        auto main = newMain();
        QVERIFY(main->commandAction(QStringLiteral("操作日志报表"))->isEnabled());
        QVERIFY(main->commandAction(QStringLiteral("今日操作日志信息报表"))->isEnabled());
        // Without the right nothing opens.
        QVERIFY(!main->RunCommand(QStringLiteral("操作日志报表")));
        QCOMPARE(messages->texts(QStringLiteral("error")), QStringList{TDM::NoRightMessage()});
        fx->grantOnly({QStringLiteral("查看操作日志信息")});
        TfrmLogInfoRec *w = openLog(*main, QStringLiteral("操作日志报表"));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("操作日志信息"));
        // A second command brings the same window to the front.
        QVERIFY(main->RunCommand(QStringLiteral("今日操作日志信息报表")));
        // Both commands share one window: the second brings it to the front instead of adding
        // another subwindow.
        QCOMPARE(main->clientArea()->subWindowList().size(), 1);
    }

    // 250 rows at 100 per page give three pages, and each page is shown newest first.
    void pagesByKeyAndSortsEachPage()
    {
        FillLog(fx->dm.db(), 250);
        fx->grantOnly({QStringLiteral("查看操作日志信息")});
        auto main = newMain();
        TfrmLogInfoRec *w = openLog(*main, QStringLiteral("操作日志报表"));
        QVERIFY(w);
        // Later rows have larger keys; "order by 操作时间 desc" sorts each
        // page, but pages are cut by key.
        QCOMPARE(GridKeys(*w), Range(1, 100, true));
        QCOMPARE(w->statusTexts(), (QStringList{QStringLiteral("总记录数:"), QStringLiteral("250")}));
        QVERIFY(w->pagingPanel()->isVisible());
        QCOMPARE(w->pageCountLabel()->text(), QStringLiteral("3"));
        QCOMPARE(w->currentPageLabel()->text(), QStringLiteral("1"));
        QVERIFY(!w->pageButton(QStringLiteral("上一页"))->isEnabled());
        QVERIFY(w->commandAction(QStringLiteral("打印"))->isEnabled());
        // The export comes with its own work: the button waits for it.
        QVERIFY(!w->commandAction(QStringLiteral("Excel"))->isEnabled());
        // Read-only list: no editing commands at all.
        QVERIFY(!w->commandAction(QStringLiteral("新增")));
        QVERIFY(!w->commandAction(QStringLiteral("删除")));

        // Each page holds the next 100 keys and the last page holds the 50 left over; 下一页 is
        // disabled on the last page.
        Click(*w, QStringLiteral("下一页"));
        QCOMPARE(GridKeys(*w), Range(101, 200, true));
        QCOMPARE(w->currentPageLabel()->text(), QStringLiteral("2"));
        Click(*w, QStringLiteral("下一页"));
        QCOMPARE(GridKeys(*w), Range(201, 250, true));
        QVERIFY(!w->pageButton(QStringLiteral("下一页"))->isEnabled());
        Click(*w, QStringLiteral("上一页"));
        QCOMPARE(GridKeys(*w), Range(101, 200, true));
        Click(*w, QStringLiteral("第一页"));
        QCOMPARE(GridKeys(*w), Range(1, 100, true));
        Click(*w, QStringLiteral("最后一页"));
        QCOMPARE(GridKeys(*w), Range(201, 250, true));
        QCOMPARE(w->currentPageLabel()->text(), QStringLiteral("3"));

        // A click on a heading sorts the page by that column.
        const int timeCol = 0;
        // A click on the first heading re-sorts only the rows shown, which turns page 3 from
        // descending to ascending keys.
        QTest::mouseClick(w->grid()->horizontalHeader()->viewport(), Qt::LeftButton, {},
                          QPoint(w->grid()->horizontalHeader()->sectionViewportPosition(timeCol) + 5, 5));
        QCOMPARE(GridKeys(*w), Range(201, 250));

        // Esc closes the window and frees it.
        w->grid()->setFocus();
        // Esc on the grid closes the window; after settle the registry no longer holds it.
        QTest::keyClick(w->grid(), Qt::Key_Escape);
        settle();
        QVERIFY(!main->registry().window(QStringLiteral("TfrmLogInfoRec")));
    }

    // The three WriteLog lines come after the 30 filled rows as keys 31 to 33, and only these
    // count for today.
    void todayShowsTodaysLines()
    {
        FillLog(fx->dm.db(), 30);
        fx->dm.OperatorName = QStringLiteral("今天的人");
        for (int i = 0; i < 3; ++i) fx->dm.WriteLog(QStringLiteral("今天%1").arg(i));
        fx->grantOnly({QStringLiteral("查看操作日志信息")});
        auto main = newMain();
        TfrmLogInfoRec *w = openLog(*main, QStringLiteral("今日操作日志信息报表"));
        QVERIFY(w);
        QCOMPARE(w->pages().AllCount, qint64(3));
        QList<qint64> keys = GridKeys(*w);
        std::sort(keys.begin(), keys.end());
        QCOMPARE(keys, (QList<qint64>{31, 32, 33}));
        // Three rows fit on one page, so the paging panel is hidden; 全部 drops the today condition
        // and counts all 33 rows.
        QVERIFY(!w->pagingPanel()->isVisible());
        ClickCommand(*w, QStringLiteral("全部"));
        QCOMPARE(w->pages().AllCount, qint64(33));
    }

    // The query hook stands in for the dialog: it hands out the queued answers in turn and returns
    // an empty string once they run out. An "N:" answer replaces the condition and a "Y:" answer
    // narrows it, as the counts below show.
    void queriesCombine()
    {
        FillLog(fx->dm.db(), 250);
        fx->grantOnly({QStringLiteral("查看操作日志信息")});
        QStringList answers;
        TListWindow::SetQueryDialog([&](QWidget *, const QString &table) {
            // QCOMPARE returns from the function it is in, so it sits in a void lambda that is
            // called at once; the hook itself must return a QString.
            [&] { QCOMPARE(table, QStringLiteral("操作日志")); }();
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
        auto main = newMain();
        TfrmLogInfoRec *w = openLog(*main, QStringLiteral("操作日志报表"));
        QVERIFY(w);
        QVERIFY(w->commandAction(QStringLiteral("查询"))->isEnabled());

        // Gives the keys 1 to 250 that satisfy pred, in ascending order. In FillLog, op1 and op2
        // are the keys with k % 3 != 0, and POS 002 is the odd keys.
        auto expect = [&](auto pred) {
            QList<qint64> keys;
            for (qint64 k = 1; k <= 250; ++k)
                if (pred(k)) keys << k;
            return keys;
        };
        // A new condition with OR: bracketed before the key condition, so
        // the pages neither repeat nor lose rows.
        answers << QStringLiteral("N:\"操作员\"='op1' or \"操作员\"='op2'");
        // op1 or op2 covers the keys not divisible by 3: 250 − 83 = 167, on one page of 100 and
        // one of 67.
        ClickCommand(*w, QStringLiteral("查询"));
        QCOMPARE(w->pages().AllCount, qint64(167));
        QList<qint64> seen;
        for (int p = 0; p < 2; ++p) {
            QList<qint64> page = GridKeys(*w);
            std::sort(page.begin(), page.end());
            seen += page;
            Click(*w, QStringLiteral("下一页"));
        }
        // Sorting each page and joining them must give every matching key once, in order; this
        // holds only if the OR stays inside its brackets beside the key condition.
        QCOMPARE(seen, expect([](qint64 k) { return k % 3 != 0; }));
        // Narrowing.
        answers << QStringLiteral("Y:[收银机]='002'");
        ClickCommand(*w, QStringLiteral("查询"));
        // Narrowing to POS 002 keeps only the odd keys among them.
        QCOMPARE(w->pages().AllCount, qint64(expect([](qint64 k) { return k % 3 != 0 && k % 2 == 1; }).size()));
        // An empty answer changes nothing.
        ClickCommand(*w, QStringLiteral("查询"));
        QCOMPARE(w->pages().AllCount, qint64(expect([](qint64 k) { return k % 3 != 0 && k % 2 == 1; }).size()));
        // A new condition replaces.
        answers << QStringLiteral("N:\"操作员\"='op0'");
        ClickCommand(*w, QStringLiteral("查询"));
        // Replacing the condition with op0 gives the 83 multiples of 3 up to 250.
        QCOMPARE(w->pages().AllCount, qint64(83));
        // A faulty one: the message once, the rows kept.
        const QList<qint64> before = GridKeys(*w);
        messages->clear();
        answers << QStringLiteral("N:没有这一列=1");
        ClickCommand(*w, QStringLiteral("查询"));
        // The unknown column gives exactly one error message, and the grid and the count stay as
        // they were.
        QCOMPARE(messages->texts(QStringLiteral("error")), QStringList{QStringLiteral("您所入的查询信息有误,请您重新输入")});
        QCOMPARE(GridKeys(*w), before);
        QCOMPARE(w->pages().AllCount, qint64(83));
        // The condition in force is still the last good one.
        answers << QStringLiteral("Y:[收银机]='001'");
        ClickCommand(*w, QStringLiteral("查询"));
        // The narrowing applies to op0, the last good condition: the multiples of 3 that are even.
        QCOMPARE(w->pages().AllCount, qint64(expect([](qint64 k) { return k % 3 == 0 && k % 2 == 0; }).size()));
    }

    void throughTheQueryDialog()
    {
        FillLog(fx->dm.db(), 250);
        fx->grantOnly({QStringLiteral("查看操作日志信息")});
        auto main = newMain();
        TfrmLogInfoRec *w = openLog(*main, QStringLiteral("操作日志报表"));
        QVERIFY(w);
        // Types one condition into the single-condition dialog and confirms.
        auto ask = [&](const QString &column, const QString &text, bool narrow) {
            // Picks the column in the dialog's item box, turns fuzzy matching off for an exact
            // match, sets whether to narrow, types the value and confirms.
            WhenModal([=](QWidget *m) {
                auto *d = qobject_cast<TfrmFind_Single *>(m);
                QVERIFY(d);
                const int item = d->itemBox()->findText(column);
                QVERIFY2(item >= 0, qPrintable(column));
                d->itemBox()->setCurrentIndex(item);
                d->fuzzyBox()->setChecked(false);
                d->narrowBox()->setChecked(narrow);
                d->textEdit()->setFocus();
                QTest::keyClicks(d->textEdit(), text);
                QTest::mouseClick(d->okButton(), Qt::LeftButton);
            });
            ClickCommand(*w, QStringLiteral("查询"));
        };
        ask(QStringLiteral("操作员"), QStringLiteral("op1"), false);
        // op1 is k % 3 == 1, that is keys 1, 4, ..., 250: 84 rows on one page.
        QCOMPARE(w->pages().AllCount, qint64(84));
        QCOMPARE(w->pageCountLabel()->text(), QStringLiteral("1"));
        ask(QStringLiteral("收银机"), QStringLiteral("002"), true);
        // op1 (k % 3 == 1) on POS 002 (odd k): k % 6 == 1.
        QCOMPARE(w->pages().AllCount, qint64(42));
        for (qint64 k : GridKeys(*w)) QCOMPARE(k % 6, qint64(1));
        // A value that tries to break out of its quotes finds nothing.
        ask(QStringLiteral("操作员"), QStringLiteral("x' or '1'='1"), false);
        // The value that tries to break out of its quotes is taken as a plain operator name and
        // matches nothing. With no rows, printing is disabled and the paging panel is hidden, and
        // the table still holds all 250 rows.
        QCOMPARE(w->pages().AllCount, qint64(0));
        QVERIFY(GridKeys(*w).isEmpty());
        QVERIFY(!w->commandAction(QStringLiteral("打印"))->isEnabled());
        QVERIFY(!w->pagingPanel()->isVisible());
        QCOMPARE(fx->dm.db().scalar(QStringLiteral("SELECT count(*) FROM \"操作日志\"")).toInt(), 250);
        // Cancelling changes nothing.
        WhenModal([](QWidget *m) {
            auto *d = qobject_cast<TfrmFind_Single *>(m);
            QVERIFY(d);
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        });
        // Cancel leaves the empty result in force; only 全部 brings back all 250 rows.
        ClickCommand(*w, QStringLiteral("查询"));
        QCOMPARE(w->pages().AllCount, qint64(0));
        ClickCommand(*w, QStringLiteral("全部"));
        QCOMPARE(w->pages().AllCount, qint64(250));
    }

    // Each value is stored as the event of key 2 and then searched for.
    void hostileConditionValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("quotes") << "x'); DELETE FROM \"操作日志\"; --";
        QTest::newRow("brackets") << "[事件] ] [";
        QTest::newRow("tokens") << "<并且> <或者> (";
        QTest::newRow("order") << "a order by ID where 1=1";
        QTest::newRow("chinese") << "中文，全角（）";
        QTest::newRow("10000") << QString(10000, QLatin1Char('z'));
    }
    void hostileConditionValues()
    {
        QFETCH(QString, value);
        FillLog(fx->dm.db(), 150, {QStringLiteral("a"), value, QStringLiteral("b")});
        fx->grantOnly({QStringLiteral("查看操作日志信息")});
        // Dialect::textLiteral quotes the value for the engine, so the condition must find only
        // key 2 and must not run any part of the value as SQL; the row count afterwards shows that
        // nothing was deleted.
        QString answer = QStringLiteral("N:\"事件\"=") + Dialect::textLiteral(value);
        TListWindow::SetQueryDialog([&](QWidget *, const QString &) { return answer; });
        auto main = newMain();
        TfrmLogInfoRec *w = openLog(*main, QStringLiteral("操作日志报表"));
        QVERIFY(w);
        ClickCommand(*w, QStringLiteral("查询"));
        QVERIFY(messages->texts(QStringLiteral("error")).isEmpty());
        QCOMPARE(GridKeys(*w), QList<qint64>{2});
        QCOMPARE(fx->dm.db().scalar(QStringLiteral("SELECT count(*) FROM \"操作日志\"")).toInt(), 150);
        // Narrowed by the same value again: still that row.
        answer = QStringLiteral("Y:\"事件\" like ") + Dialect::textLiteral(value.left(3) + QStringLiteral("%"));
        // The answer now narrows with the value's first three characters followed by "%"; key 2
        // must still be the only match.
        ClickCommand(*w, QStringLiteral("查询"));
        QCOMPARE(GridKeys(*w), QList<qint64>{2});
    }

    // A failed read keeps the page that was last read successfully.
    void errorKeepsTheLastGoodPage()
    {
        FillLog(fx->dm.db(), 250);
        fx->grantOnly({QStringLiteral("查看操作日志信息")});
        auto main = newMain();
        TfrmLogInfoRec *w = openLog(*main, QStringLiteral("操作日志报表"));
        QVERIFY(w);
        Click(*w, QStringLiteral("下一页"));
        // Renaming the table makes every later read of the log fail.
        fx->dm.db().exec(QStringLiteral("ALTER TABLE \"操作日志\" RENAME TO \"操作日志旧\""));
        messages->clear();
        Click(*w, QStringLiteral("下一页"));
        // One failing click gives one message starting with "读取列表数据失败", and page 2 stays shown; 全部
        // fails as well and adds a second message.
        QCOMPARE(messages->texts(QStringLiteral("error")).size(), 1);
        QVERIFY(messages->texts(QStringLiteral("error"))[0].startsWith(QStringLiteral("读取列表数据失败")));
        QCOMPARE(GridKeys(*w), Range(101, 200, true));
        QCOMPARE(w->currentPageLabel()->text(), QStringLiteral("2"));
        ClickCommand(*w, QStringLiteral("全部"));
        QCOMPARE(messages->texts(QStringLiteral("error")).size(), 2);
        QCOMPARE(GridKeys(*w), Range(101, 200, true));
        fx->dm.db().exec(QStringLiteral("ALTER TABLE \"操作日志旧\" RENAME TO \"操作日志\""));
        // Once the name is restored, 下一页 works from page 2 again and shows page 3.
        Click(*w, QStringLiteral("下一页"));
        QCOMPARE(GridKeys(*w), Range(201, 250, true));
    }

    void doubleClickShowsTheLine()
    {
        // The event of key 2 holds a quote and a line break, and the detail window must show it
        // unchanged.
        FillLog(fx->dm.db(), 5, {QStringLiteral("第一条"), QStringLiteral("第二条：含'引号'与\n换行")});
        fx->grantOnly({QStringLiteral("查看操作日志信息")});
        auto main = newMain();
        TfrmLogInfoRec *w = openLog(*main, QStringLiteral("操作日志报表"));
        QVERIFY(w);
        // Row 2 (key 2) is the fourth line: newest first.
        const QRect cell = w->grid()->visualRect(w->model()->index(3, 0));
        QTest::mouseClick(w->grid()->viewport(), Qt::LeftButton, {}, cell.center());
        bool seen = false;
        WhenModal([&](QWidget *m) {
            auto *info = qobject_cast<TfrmLogInfo *>(m);
            QVERIFY(info);
            QCOMPARE(info->windowTitle(), QStringLiteral("操作日志信息"));
            QCOMPARE(info->eventField()->toPlainText(), QStringLiteral("第二条：含'引号'与\n换行"));
            QCOMPARE(info->operatorField()->text(), QStringLiteral("op2"));
            QCOMPARE(info->posField()->text(), QStringLiteral("001"));
            // Key 2 from FillLog has operator op2, POS 001 and time kBase plus 120 seconds.
            QCOMPARE(info->timeField()->text(), kBase.addSecs(120).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
            seen = true;
            QTest::mouseClick(info->exitButton(), Qt::LeftButton);
        });
        QTest::mouseDClick(w->grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(seen);
    }

    // The preview is driven inside WhenModal: it opens on page 1, steps to page index 1, saves the
    // PDF and records the renderer's page count before it is closed.
    void printsToPdf()
    {
        FillLog(fx->dm.db(), 120);
        fx->grantOnly({QStringLiteral("查看操作日志信息")});
        auto main = newMain();
        TfrmLogInfoRec *w = openLog(*main, QStringLiteral("操作日志报表"));
        QVERIFY(w);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("操作日志.pdf"));
        int pages = 0;
        WhenModal([&](QWidget *m) {
            auto *preview = qobject_cast<TfrmReportPreview *>(m);
            QVERIFY(preview);
            QVERIFY(preview->pageLabel()->text().startsWith(QStringLiteral("第1页")));
            QTest::mouseClick(preview->button(QStringLiteral("下一页")), Qt::LeftButton);
            QCOMPARE(preview->currentPage(), 1);
            QVERIFY(preview->savePdf(path));
            pages = preview->renderer().pageCount();
            if (!ScreenshotDir().isEmpty()) preview->grab().save(ScreenshotDir() + QStringLiteral("/report-preview.png"));
            QTest::mouseClick(preview->button(QStringLiteral("关闭(&C)")), Qt::LeftButton);
        });
        ClickCommand(*w, QStringLiteral("打印"));
        // 120 rows need at least three pages.
        QVERIFY(pages >= 3);
        const QStringList text = PdfPages(path);
        QCOMPARE(text.size(), pages);
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        QList<int> numbers;
        for (int i = 0; i < pages; ++i) {
            // Squeezed removes blanks so that headings and texts split over several lines still
            // match; EventNumbers reads the unsqueezed text so that neighbouring numbers stay
            // apart.
            const QString page = Squeezed(text[i]);
            QVERIFY(page.contains(QStringLiteral("操作日志信息")));
            for (const char *h : {"操作时间", "操作员", "收银机", "事件"}) QVERIFY(page.contains(QString::fromUtf8(h)));
            QVERIFY(page.contains(QStringLiteral("打印日期：") + today));
            QVERIFY(page.contains(QStringLiteral("第%1页").arg(i + 1)));
            numbers += EventNumbers(text[i]);
        }
        // Every row once, newest first as the window's statement orders.
        QList<int> expected;
        // The expected numbers run from 120 down to 1, each once, across all pages.
        for (int i = 120; i >= 1; --i) expected << i;
        QCOMPARE(numbers, expected);
        // The print date stands in the page footer, beside the page number.
        const QStringList lines = PdfLayoutLines(path);
        // PdfLineOf gives the first line that holds a text: the page number must lie below the
        // first line with "事件" and on the same line as the print date.
        QVERIFY(PdfLineOf(lines, QStringLiteral("第1页")) > PdfLineOf(lines, QStringLiteral("事件")));
        QCOMPARE(PdfLineOf(lines, QStringLiteral("打印日期：")), PdfLineOf(lines, QStringLiteral("第1页")));
    }

    // 60000 rows make the estimated page count exceed LargeReportPages, so the preview lays out
    // only the first pages and asks before it goes further.
    void previewAsksBeforeLayingOutManyPages()
    {
        ReportDefinition def;
        def.title = QStringLiteral("大报表");
        def.columns = {{QStringLiteral("编号")}, {QStringLiteral("名称")}};
        for (int i = 0; i < 60000; ++i) def.rows << QStringList{QString::number(i), QStringLiteral("名称%1").arg(i)};
        TfrmReportPreview preview{ReportRenderer(def)};
        preview.show();
        // The preview fits the screen.
        QVERIFY(preview.screen()->availableGeometry().contains(preview.frameGeometry()));
        QVERIFY(preview.renderer().estimatedPages() > TfrmReportPreview::LargeReportPages());
        QVERIFY(preview.renderer().knownPages() <= 2);
        // "No" to each question: nothing is laid out, printed or saved.
        messages->answers << false << false << false;
        // Three queued "no" answers, one each for the question asked by the last page, print and
        // save PDF buttons.
        QTest::mouseClick(preview.button(QStringLiteral("最后一页")), Qt::LeftButton);
        QTest::mouseClick(preview.button(QStringLiteral("打印(&P)")), Qt::LeftButton);
        QTest::mouseClick(preview.button(QStringLiteral("保存PDF(&S)")), Qt::LeftButton);
        QCOMPARE(messages->texts(QStringLiteral("question")).size(), 3);
        // After the refusals the preview stays on page index 0 and the layout is still incomplete;
        // stepping forward one page asks nothing.
        QCOMPARE(preview.currentPage(), 0);
        QVERIFY(!preview.renderer().complete());
        QTest::mouseClick(preview.button(QStringLiteral("下一页")), Qt::LeftButton);
        QCOMPARE(preview.currentPage(), 1);
        QVERIFY(preview.pageLabel()->text().startsWith(QStringLiteral("第2页")));
    }

    void excelGetsEveryRowInTheGridOrder()
    {
        FillLog(fx->dm.db(), 250);
        fx->grantOnly({QStringLiteral("查看操作日志信息")});
        RowSet exported;
        QString title;
        // The Excel hook receives the window and records all of its rows and its report title.
        // With a hook set the command is enabled, unlike in pagesByKeyAndSortsEachPage, where
        // cleanup had left no hook.
        TListWindow::SetExcelHandler([&](TListWindow &w) {
            exported = w.AllRows();
            title = w.ReportTitle();
        });
        auto main = newMain();
        TfrmLogInfoRec *w = openLog(*main, QStringLiteral("操作日志报表"));
        QVERIFY(w);
        QVERIFY(w->commandAction(QStringLiteral("Excel"))->isEnabled());
        // Sorted by "操作员" (a click on its heading).
        QHeaderView *h = w->grid()->horizontalHeader();
        // A click on the second heading sorts by 操作员; AllRows must then give all 250 rows, across
        // every page, in that order with op0 first.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, 5));
        ClickCommand(*w, QStringLiteral("Excel"));
        QCOMPARE(title, QStringLiteral("操作日志信息"));
        QCOMPARE(exported.rows.size(), 250);
        for (int i = 1; i < exported.rows.size(); ++i)
            QVERIFY(exported.value(i - 1, QStringLiteral("操作员")).toString() <= exported.value(i, QStringLiteral("操作员")).toString());
        QCOMPARE(exported.value(0, QStringLiteral("操作员")).toString(), QStringLiteral("op0"));
    }

    void screenshot()
    {
        // The first event is a long sales line, so the shot shows a wide event text.
        FillLog(fx->dm.db(), 250, {QStringLiteral("[商品销售],单号:NO.000100124030112000;会员编号:M0001;总数量:3;总额:25.50")});
        fx->grantOnly({QStringLiteral("查看操作日志信息")});
        auto main = newMain();
        TfrmLogInfoRec *w = openLog(*main, QStringLiteral("操作日志报表"));
        QVERIFY(w);
        const QString dir = ScreenshotDir();
        // Without ZV_SCREENSHOT_DIR the test is skipped after the window has opened.
        if (dir.isEmpty()) QSKIP("ZV_SCREENSHOT_DIR not set");
        QVERIFY(main->grab().save(dir + QStringLiteral("/log-list.png")));
    }

    void deletesRepage()
    {
        // 201 rows give pages of 100, 100 and 1, and the status texts show the count and the
        // amount total 20351.25.
        FillIncome(fx->dm.db(), 201);
        fx->grantOnly({QStringLiteral("日常收支管理_读写")});
        IncomeList w;
        w.show();
        w.allCommand();
        QCOMPARE(w.statusTexts(), (QStringList{QStringLiteral("总记录数:"), QStringLiteral("201"), QStringLiteral("收支金额:"),
                                               QStringLiteral("20351.25")}));
        // The only row of the last page: the previous page shows.
        Click(w, QStringLiteral("最后一页"));
        QCOMPARE(GridKeys(w), QList<qint64>{201});
        w.grid()->selectRow(0);
        // With no queued answer the delete question is taken as yes, as the deletion that follows
        // shows.
        ClickCommand(w, QStringLiteral("删除"));
        QCOMPARE(messages->texts(QStringLiteral("question")), QStringList{QStringLiteral("您确定要删除当前的记录信息么？")});
        // Deleting the only row of the last page (201.25) shows page 2 and lowers the total to
        // 20150.00.
        QCOMPARE(GridKeys(w), Range(101, 200, true));
        QCOMPARE(w.currentPageLabel()->text(), QStringLiteral("2"));
        QCOMPARE(w.statusTexts()[1], QStringLiteral("200"));
        QCOMPARE(w.statusTexts()[3], QStringLiteral("20150.00"));
        // Page 2 is now the last page, and the deletion wrote one log line.
        QVERIFY(!w.pageButton(QStringLiteral("下一页"))->isEnabled());
        // The deletion was logged in the same unit of work.
        QCOMPARE(fx->dm.db().scalar(QStringLiteral("SELECT count(*) FROM \"操作日志\"")).toInt(), 1);

        // A middle page emptied row by row: the rows that follow, same page number.
        fx->dm.db().exec(QStringLiteral("INSERT INTO \"日常收支信息\" (\"收支日期\",\"收支金额\") VALUES (?,?)"),
                         {kBase, QStringLiteral("1.00")});   // key 202
        // After allCommand, key 202 has date kBase, the oldest; by key it falls on page 2, after
        // 101 to 200.
        w.allCommand();
        Click(w, QStringLiteral("下一页"));
        // Deleting the top row 100 times removes keys 101 to 200; page 2 then shows 202, the row
        // that follows.
        for (int i = 0; i < 100; ++i) {
            w.grid()->selectRow(0);
            ClickCommand(w, QStringLiteral("删除"));
        }
        QCOMPARE(GridKeys(w), QList<qint64>{202});
        QCOMPARE(w.currentPageLabel()->text(), QStringLiteral("2"));
        QCOMPARE(w.statusTexts()[1], QStringLiteral("101"));
        Click(w, QStringLiteral("上一页"));
        QCOMPARE(GridKeys(w), Range(1, 100, true));

        // "No" deletes nothing.
        messages->answers.enqueue(false);
        // The queued false answers the question with no, so the count stays at 101.
        w.grid()->selectRow(0);
        ClickCommand(w, QStringLiteral("删除"));
        QCOMPARE(w.statusTexts()[1], QStringLiteral("101"));
    }

    void recordWindowHandshake()
    {
        FillIncome(fx->dm.db(), 150);
        fx->grantOnly({QStringLiteral("日常收支管理_读写")});
        IncomeList w;
        w.show();
        w.allCommand();
        // New: everything reloads and the last page shows with the new row selected.
        ClickCommand(w, QStringLiteral("新增"));
        // A new row reloads everything and shows the last page, page 2 of 151 rows, with key 151
        // current.
        QCOMPARE(fx->dm.PostState, QStringLiteral("C"));
        QCOMPARE(w.statusTexts()[1], QStringLiteral("151"));
        QCOMPARE(w.currentPageLabel()->text(), QStringLiteral("2"));
        QCOMPARE(w.currentKey(), qint64(151));
        // Modify: the page is read again and the same row stays current.
        Click(w, QStringLiteral("第一页"));
        w.grid()->selectRow(5);
        const qint64 key = w.currentKey();
        // A change rereads the page and keeps the same key current, and that key's row now holds
        // "改过".
        ClickCommand(w, QStringLiteral("修改"));
        QCOMPARE(w.currentKey(), key);
        const int row = w.pages().rowOfKey(key);
        QCOMPARE(w.pages().Page.value(row, QStringLiteral("经手人")).toString(), QStringLiteral("改过"));
        // Nothing stored: nothing reloaded.
        w.store = false;
        // With store off, nothing is written and PostState is not set, so the list does not reload
        // and the count stays at 151.
        ClickCommand(w, QStringLiteral("新增"));
        QCOMPARE(w.statusTexts()[1], QStringLiteral("151"));
        // Without the write right: editing is disabled and a double click
        // opens the row read-only.
        fx->grantOnly({QStringLiteral("日常收支管理_浏览")});
        // With only the browse right the edit commands are disabled, and a double click opens the
        // row read-only; opened records that one call.
        w.allCommand();
        QVERIFY(!w.commandAction(QStringLiteral("新增"))->isEnabled());
        QVERIFY(!w.commandAction(QStringLiteral("修改"))->isEnabled());
        QVERIFY(!w.commandAction(QStringLiteral("删除"))->isEnabled());
        w.opened.clear();
        const QRect cell = w.grid()->visualRect(w.model()->index(0, 0));
        QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(w.grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(w.opened.size(), 1);
        QVERIFY(w.opened.first().second);
    }

    void memberPasswordPrompt_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right") << "s3cret" << true;
        QTest::newRow("wrong") << "s3cre" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("case") << "S3CRET" << false;
    }
    void memberPasswordPrompt()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QStringList checked;
        // The checker receives each submitted text and accepts only the exact "s3cret", so a
        // change of case counts as wrong.
        TfrmInput dlg([&](const QString &t) {
            checked << t;
            return t == QLatin1String("s3cret");
        });
        dlg.show();
        // The result is "<NONE>" until a text is accepted, and "OK" after.
        QCOMPARE(dlg.resultText(), QStringLiteral("<NONE>"));
        QVERIFY(dlg.passwordField()->echoMode() == QLineEdit::Password);
        QTest::keyClicks(dlg.passwordField(), typed);
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
        QCOMPARE(checked, QStringList{typed});
        QCOMPARE(dlg.resultText(), accepted ? QStringLiteral("OK") : QStringLiteral("<NONE>"));
        // An accepted password closes the dialog. A rejected one leaves it open with an error and
        // the typed text selected for retyping, and cancel then closes it with the result still
        // "<NONE>".
        QCOMPARE(dlg.isVisible(), !accepted);
        if (!accepted) {
            QCOMPARE(messages->texts(QStringLiteral("error")), QStringList{QStringLiteral("您所输入的密码有误,请您重新输入")});
            QCOMPARE(dlg.passwordField()->selectedText(), typed);
            QTest::mouseClick(dlg.cancelButton(), Qt::LeftButton);
            QVERIFY(!dlg.isVisible());
            QCOMPARE(dlg.resultText(), QStringLiteral("<NONE>"));
        }
    }
};

// A widget main: the windows here need a QApplication.
QTEST_MAIN(TestLogList)
#include "tst_loglist.moc"
