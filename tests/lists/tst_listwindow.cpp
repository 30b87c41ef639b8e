// The list window base as an operator meets it on a list with the write
// right: the page shown after deletes and after changes that take rows out
// of the condition, the list after " 新增 ", and the columns a missing right
// withholds; on both engines.
#include "mainwindow/MainFixture.h"

#include "db/BatchInsert.h"
#include "core/ui/TfrmLogInfoRec.h"
#include "lists/ui/GroupPanel.h"
#include "lists/ui/TListWindow.h"
#include "members/ui/TfrmMemRec.h"
#include "support/MessageCapture.h"

#include <QAction>
#include <QHeaderView>
#include <QMimeData>
#include <QTreeWidget>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QToolBar>
#include <algorithm>

namespace {

const QDateTime kBase(QDate(2024, 3, 1), QTime(8, 0));

// A list over "日常收支信息" whose record window is a stand-in: a new row
// is inserted, a changed row gets "经手人" = "改过"; both signal through
// PostState as the record windows do.
class IncomeList : public TListWindow {
public:
    static ListWindowSetup MakeSetup(const QStringList &withheld = {})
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
        s.withheldColumns = withheld;
        return s;
    }
    explicit IncomeList(const QStringList &withheld = {}) : TListWindow(MakeSetup(withheld)) {}
    bool tellKey = false;
    qint64 added = -1;

protected:
    void openRecord(qint64 id, bool readOnly) override
    {
        if (readOnly) return;
        if (id < 0) {
            DM().db().exec(QStringLiteral("INSERT INTO \"日常收支信息\" (\"收支日期\",\"收支类型\",\"收支金额\",\"经手人\") VALUES (?,?,?,?)"),
                           {kBase.addYears(-1), QStringLiteral("新"), QStringLiteral("1.00"), QStringLiteral("新人")});
            added = DM().db().scalar(QStringLiteral("SELECT max(\"ID\") FROM \"日常收支信息\"")).toLongLong();
            if (tellKey) setAddedKey(added);
        } else {
            DM().db().exec(QStringLiteral("UPDATE \"日常收支信息\" SET \"经手人\"=? WHERE \"ID\"=?"), {QStringLiteral("改过"), id});
        }
        DM().PostState = QStringLiteral("P");
    }
};

// Rows 1..n a day apart (later as the key grows), "经手人" "人N".
void FillIncome(Database &db, int n)
{
    Transaction tx(db);
    BatchInsert ins(db, QStringLiteral("日常收支信息"),
                    {QStringLiteral("收支日期"), QStringLiteral("收支类型"), QStringLiteral("收支金额"), QStringLiteral("经手人")});
    for (int i = 1; i <= n; ++i)
        ins.add({kBase.addDays(i), QStringLiteral("类%1").arg(i % 4), QStringLiteral("%1.00").arg(i), QStringLiteral("人%1").arg(i)});
    ins.finish();
    tx.commit();
}

// The keys the grid shows, ascending.
QList<qint64> ShownKeys(TListWindow &w)
{
    QList<qint64> r;
    const int keyCol = w.model()->keyColumn();
    for (int i = 0; i < w.model()->rowCount(); ++i) r << w.model()->index(i, keyCol).data().toLongLong();
    std::sort(r.begin(), r.end());
    return r;
}

QList<qint64> Range(qint64 from, qint64 to)
{
    QList<qint64> r;
    for (qint64 k = from; k <= to; ++k) r << k;
    return r;
}

void ClickCommand(TListWindow &w, const QString &caption)
{
    QAction *a = w.commandAction(caption);
    QVERIFY(a && a->isEnabled());
    QTest::mouseClick(w.toolBar()->widgetForAction(a), Qt::LeftButton);
}

void ClickPage(TListWindow &w, const QString &caption)
{
    QPushButton *b = w.pageButton(caption);
    QVERIFY(b && b->isEnabled());
    QTest::mouseClick(b, Qt::LeftButton);
}

QStringList Headings(TListWindow &w)
{
    QStringList r;
    for (int c = 0; c < w.model()->columnCount(); ++c)
        if (!w.grid()->isColumnHidden(c)) r << w.model()->headerData(c, Qt::Horizontal).toString();
    return r;
}

} // namespace

class TestListWindow : public QObject {
    Q_OBJECT
    std::unique_ptr<MainFixture> fx;
    std::unique_ptr<MessageCapture> messages;

private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }
    void init()
    {
        fx = std::make_unique<MainFixture>();
        QVERIFY(fx->started());
        fx->dm.Param.Pagesize = 3;
        fx->grantOnly({QStringLiteral("日常收支管理_读写")});
        messages = std::make_unique<MessageCapture>(true);
    }
    void cleanup()
    {
        messages.reset();
        fx.reset();
    }

    // Eight rows, three to a page (1-3, 4-6, 7-8). Every row of one page is
    // deleted, or changed so that it leaves the condition, one by one from
    // the top of the grid: the list shows the rows that follow under the
    // same page number, or the page before when none follow; never an
    // empty grid while rows remain.
    void pageEmptied_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::addColumn<int>("page");
        QTest::addColumn<QList<qint64>>("shown");
        QTest::addColumn<int>("current");
        for (const bool deleting : {true, false}) {
            const char *how = deleting ? "deleted" : "changed";
            QTest::addRow("first page %s", how) << deleting << 1 << Range(4, 6) << 1;
            QTest::addRow("middle page %s", how) << deleting << 2 << Range(7, 8) << 2;
            QTest::addRow("last page %s", how) << deleting << 3 << Range(4, 6) << 2;
        }
    }
    void pageEmptied()
    {
        QFETCH(bool, deleting);
        QFETCH(int, page);
        QFETCH(QList<qint64>, shown);
        QFETCH(int, current);
        FillIncome(fx->dm.db(), 8);
        IncomeList w;
        w.show();
        // Rows changed by the stand-in record window leave this condition.
        QVERIFY(w.reload(SqlFragment(QStringLiteral("\"经手人\"<>?"), {QStringLiteral("改过")})));
        QCOMPARE(w.pages().PageCount, 3);
        for (int p = 1; p < page; ++p) ClickPage(w, QStringLiteral("下一页"));
        QCOMPARE(w.currentPageLabel()->text(), QString::number(page));
        const QList<qint64> gone = ShownKeys(w);
        for (const qint64 k : gone) {
            QVERIFY(w.pages().rowOfKey(k) >= 0);
            w.grid()->selectRow(w.pages().rowOfKey(k));
            ClickCommand(w, deleting ? QStringLiteral("删除") : QStringLiteral("修改"));
        }
        QCOMPARE(messages->texts(QStringLiteral("error")), QStringList{});
        QCOMPARE(w.statusTexts()[1], QString::number(8 - gone.size()));
        QCOMPARE(ShownKeys(w), shown);
        QCOMPARE(w.currentPageLabel()->text(), QString::number(current));
        QCOMPARE(w.pageCountLabel()->text(), QStringLiteral("2"));
        QVERIFY(w.currentKey() >= 0);
        // Every remaining row is still reached by paging.
        QList<qint64> seen;
        ClickPage(w, QStringLiteral("第一页"));
        seen << ShownKeys(w);
        while (w.pageButton(QStringLiteral("下一页"))->isEnabled()) {
            ClickPage(w, QStringLiteral("下一页"));
            seen << ShownKeys(w);
        }
        QList<qint64> all = Range(1, 8);
        for (qint64 k : gone) all.removeAll(k);
        QCOMPARE(seen, all);
    }

    // After " 新增 " the list shows every row, not only the condition's,
    // on the page of the new row with that row selected, wherever the
    // grid's order puts it; the totals count it.
    void newRowShownInTheWholeList_data()
    {
        QTest::addColumn<bool>("tellKey");
        QTest::newRow("the record window names the row") << true;
        QTest::newRow("the newest row") << false;
    }
    void newRowShownInTheWholeList()
    {
        QFETCH(bool, tellKey);
        FillIncome(fx->dm.db(), 8);
        IncomeList w;
        w.tellKey = tellKey;
        w.show();
        QVERIFY(w.reload(SqlFragment(QStringLiteral("\"收支类型\"=?"), {QStringLiteral("类1")})));
        QCOMPARE(w.statusTexts()[1], QStringLiteral("2"));
        ClickCommand(w, QStringLiteral("新增"));
        QCOMPARE(fx->dm.PostState, QStringLiteral("C"));
        QVERIFY(w.condition().isEmpty());
        QCOMPARE(w.statusTexts()[1], QStringLiteral("9"));
        QCOMPARE(w.statusTexts()[3], QStringLiteral("37.00"));
        QCOMPARE(w.currentPageLabel()->text(), QStringLiteral("3"));
        QCOMPARE(ShownKeys(w), Range(7, 9));
        QCOMPARE(w.currentKey(), w.added);
        // The new row's date is the oldest: the grid puts it last.
        QCOMPARE(w.grid()->currentIndex().row(), 2);
    }

    // The member list reads the same on both engines: dates of date columns
    // "yyyy-MM-dd" (the server keeps a time of day), Booleans "是"/"否"
    // (the embedded engine gives 0/1), a count as a whole number; the
    // printed report the same.
    void cellsReadAlikeOnBothEngines()
    {
        fx->grantOnly({QStringLiteral("会员档案_读写")});
        fx->dm.db().exec(QStringLiteral("INSERT INTO \"会员档案\" (\"编号\",\"卡号\",\"姓名\",\"出生日期\",\"登记日期\",\"充值次数\","
                                        "\"充值总额\",\"是否根据积分自动升级\",\"是否有期限限制\",\"积分\") VALUES (?,?,?,?,?,?,?,?,?,?)"),
                         {QStringLiteral("M1"), QStringLiteral("C1"), QStringLiteral("张三"), QDate(1998, 5, 2),
                          QDateTime(QDate(2024, 3, 1), QTime(0, 0)), 1, QStringLiteral("50"), true, false, 12.5});
        TfrmMemRec w;
        w.show();
        w.allCommand();
        const int row = w.pages().rowOfKey(fx->dm.db().scalar(QStringLiteral("SELECT \"ID\" FROM \"会员档案\" WHERE \"编号\"='M1'")).toLongLong());
        QVERIFY(row >= 0);
        const auto shown = [&](const QString &field) {
            for (int c = 0; c < w.model()->columnCount(); ++c)
                if (w.model()->fieldOf(c) == field) return w.model()->index(row, c).data().toString();
            return QStringLiteral("<none>");
        };
        QCOMPARE(shown(QStringLiteral("出生日期")), QStringLiteral("1998-05-02"));
        QCOMPARE(shown(QStringLiteral("登记日期")), QStringLiteral("2024-03-01"));
        QCOMPARE(shown(QStringLiteral("充值次数")), QStringLiteral("1"));
        QCOMPARE(shown(QStringLiteral("充值总额")), QStringLiteral("50.00"));
        QCOMPARE(shown(QStringLiteral("积分")), QStringLiteral("12.5"));
        QCOMPARE(shown(QStringLiteral("是否根据积分自动升级")), QStringLiteral("是"));
        QCOMPARE(shown(QStringLiteral("是否有期限限制")), QStringLiteral("否"));
        // Grid columns show their values and headings whole.
        for (const QString &field : {QStringLiteral("是否根据积分自动升级"), QStringLiteral("联系手机"), QStringLiteral("介绍人姓名")}) {
            for (int c = 0; c < w.model()->columnCount(); ++c)
                if (w.model()->fieldOf(c) == field)
                    QVERIFY2(w.grid()->columnWidth(c) >= w.grid()->horizontalHeader()->sectionSizeHint(c), qPrintable(field));
        }
        fx->dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"联系手机\"=?,\"住址\"=?"),
                         {QStringLiteral("+86 138 0013 8000 转 8001"), QStringLiteral("浙江省杭州市西湖区文三路一百号某某大厦十八楼")});
        w.allCommand();
        for (int c = 0; c < w.model()->columnCount(); ++c)
            if (w.model()->fieldOf(c) == QStringLiteral("联系手机") || w.model()->fieldOf(c) == QStringLiteral("住址"))
                QVERIFY2(w.grid()->columnWidth(c) >= static_cast<QAbstractItemView *>(w.grid())->sizeHintForColumn(c), qPrintable(w.model()->fieldOf(c)));
        // A time of day is kept where a column has one.
        QCOMPARE(TPageModel::CellText(QDateTime(QDate(2024, 3, 1), QTime(9, 5, 7)), QStringLiteral("操作时间"),
                                      TPageModel::ColumnKind(QStringLiteral("操作日志"), QStringLiteral("操作时间"))),
                 QStringLiteral("2024-03-01 09:05:07"));
    }

    // A heading dropped on the grouping panel groups the page's rows by
    // that column: each group with its count and its money sums, its rows
    // below; the footer sums the page's money columns; the hint shows while
    // nothing is grouped, and the grouping follows the page shown.
    void groupingPanelAndFooter()
    {
        fx->dm.Param.Pagesize = 6;
        FillIncome(fx->dm.db(), 8);
        IncomeList w;
        w.resize(900, 600);
        w.show();
        w.allCommand();
        QCOMPARE(w.groupPanel()->hint(), GroupPanel::HintText());
        QCOMPARE(w.footer()->text(), QStringLiteral("本页合计:  收支金额:21.00"));   // 1+...+6
        QVERIFY(!w.groupView()->isVisible());

        QMimeData mime;
        mime.setData(GroupPanel::MimeType(), QStringLiteral("收支类型").toUtf8());
        const QPoint at = w.groupPanel()->rect().center();
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(w.groupPanel(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(at), Qt::MoveAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(w.groupPanel(), &drop);
        QCOMPARE(w.groupField(), QStringLiteral("收支类型"));
        QVERIFY(w.groupPanel()->hint().isEmpty());
        QVERIFY(w.groupView()->isVisible());
        // Rows 1..6 by date descending: 6 (类2), 5 (类1), 4 (类0), 3 (类3), 2, 1.
        QTreeWidget *g = w.groupView();
        QStringList groups;
        for (int i = 0; i < g->topLevelItemCount(); ++i) groups << g->topLevelItem(i)->text(0) + QLatin1Char('|') + g->topLevelItem(i)->text(2);
        QCOMPARE(groups, (QStringList{"收支类型: 类2 (2条)|8.00", "收支类型: 类1 (2条)|6.00", "收支类型: 类0 (1条)|4.00",
                                      "收支类型: 类3 (1条)|3.00"}));
        QCOMPARE(g->topLevelItem(0)->child(0)->text(3), QStringLiteral("人6"));
        // Picking a row of a group makes it the list's current row.
        g->setCurrentItem(g->topLevelItem(1)->child(1));
        QCOMPARE(w.currentKey(), qint64(1));
        // The next page is grouped the same way.
        ClickPage(w, QStringLiteral("下一页"));
        QCOMPARE(w.footer()->text(), QStringLiteral("本页合计:  收支金额:15.00"));   // 7+8
        QCOMPARE(g->topLevelItemCount(), 2);
        QCOMPARE(g->topLevelItem(0)->text(0), QStringLiteral("收支类型: 类0 (1条)"));
        // Ending the grouping shows the grid and the hint again.
        QTest::mouseClick(w.groupPanel()->clearButton(), Qt::LeftButton);
        QVERIFY(w.groupField().isEmpty());
        QVERIFY(!w.groupView()->isVisible());
        QCOMPARE(w.groupPanel()->hint(), GroupPanel::HintText());
    }

    // The log list has the panel with its hint and no money footer; the
    // member list's footer sums its money columns.
    void panelOnTheLogAndMemberLists()
    {
        fx->grantOnly({QStringLiteral("查看操作日志信息"), QStringLiteral("会员档案_读写")});
        fx->dm.db().exec(QStringLiteral("INSERT INTO \"操作日志\" (\"操作时间\",\"操作员\",\"收银机\",\"事件\") VALUES (?,?,?,?)"),
                         {kBase, QStringLiteral("甲"), QStringLiteral("001"), QStringLiteral("[登录]")});
        TfrmLogInfoRec log;
        log.show();
        log.allCommand();
        QVERIFY(log.groupPanel()->isVisible());
        QCOMPARE(log.groupPanel()->hint(), GroupPanel::HintText());
        QVERIFY(!log.footer()->isVisible());
        log.groupBy(QStringLiteral("操作员"));
        QCOMPARE(log.groupView()->topLevelItem(0)->text(0), QStringLiteral("操作员: 甲 (1条)"));
        fx->dm.db().exec(QStringLiteral("INSERT INTO \"会员档案\" (\"编号\",\"姓名\",\"卡内金额\",\"办卡押金\") VALUES (?,?,?,?)"),
                         {QStringLiteral("M9"), QStringLiteral("李四"), QStringLiteral("12.5"), QStringLiteral("20")});
        TfrmMemRec members;
        members.show();
        members.allCommand();
        QVERIFY(members.footer()->isVisible());
        QVERIFY2(members.footer()->text().contains(QStringLiteral("卡内金额:12.50")), qPrintable(members.footer()->text()));
        QVERIFY(members.footer()->text().contains(QStringLiteral("办卡押金:20.00")));
    }

    // A withheld column is not shown, not offered by the query dialog and
    // not printed, whatever the window's own column list names.
    void withheldColumnIsNotShownNorPrinted()
    {
        FillIncome(fx->dm.db(), 2);
        IncomeList w({QStringLiteral("收支金额")});
        w.show();
        w.allCommand();
        QCOMPARE(Headings(w), (QStringList{"收支日期", "收支类型", "经手人"}));
        QVERIFY(w.setup().queryExcluded.contains(QStringLiteral("收支金额")));
        QVERIFY(w.withholds(QStringLiteral("\"收支金额\"")));
        QStringList printed;
        for (const ReportColumn &c : w.reportDefinition(w.AllRows()).columns) printed << c.heading;
        QCOMPARE(printed, (QStringList{"收支日期", "收支类型", "经手人"}));
    }
};

QTEST_MAIN(TestListWindow)
#include "tst_listwindow.moc"
