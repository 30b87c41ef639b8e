// The goods list window in its modes, its totals, the type tree, the
// purchase-price right and cancelling and restoring selected rows, on both
// engines.
#include "GoodsFixture.h"
#include "core/CommandTable.h"
#include "goods/GoodsCategories.h"
#include "goods/ui/TfrmSpRec.h"
#include "support/MessageCapture.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace {

struct ListFixture : GoodsFixture {
    ListFixture()
    {
        for (const char *t : {"饮料", "食品"}) {
            CategoryRow r;
            r.values[QStringLiteral("类型名称")] = QString::fromUtf8(t);
            GoodsCategories::Save(dm, GoodsCategory::GoodsType, r);
        }
        add(QStringLiteral("G1"), QStringLiteral("可乐"), QStringLiteral("饮料"), 3, QStringLiteral("2"), QStringLiteral("2.5"));
        add(QStringLiteral("G2"), QStringLiteral("面包"), QStringLiteral("食品"), 2, QStringLiteral("5"), QStringLiteral("6"));
        add(QStringLiteral("G3"), QStringLiteral("雪碧"), QStringLiteral("饮料"), 1.5, QStringLiteral("1"), QStringLiteral("3"));
        dm.db().exec(QStringLiteral("UPDATE \"商品档案\" SET \"是否注销\"=? WHERE \"编号\"='G3'"), {true});
    }
    void add(const QString &no, const QString &name, const QString &type, double stock, const QString &buy,
             const QString &sell)
    {
        GoodsRecord r = GoodsArchive::NewRecord(dm);
        r.编号 = no;
        r.名称 = name;
        r.类型 = type;
        r.库存数量 = QString::number(stock);
        r.进货价 = buy;
        r.零售价 = sell;
        GoodsArchive::Save(dm, r);
    }
    void setRight(const QString &right, bool granted)
    {
        dm.db().exec(QStringLiteral("UPDATE \"操作权限\" SET %1=?").arg(Dialect::quoteIdent(right)), {granted});
        dm.ADOQuery1.open(dm.db(), dm.OperatorRightType);
    }
};

std::unique_ptr<TfrmSpRec> openList(const QString &command)
{
    auto w = std::make_unique<TfrmSpRec>();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    if (!QTest::qWaitForWindowActive(w.get())) return nullptr;
    w->applyCommand(CommandTable::Request(*CommandTable::Find(command)));
    return w;
}

QStringList headings(TfrmSpRec &w)
{
    QStringList r;
    for (int c = 0; c < w.model()->columnCount(); ++c)
        if (!w.grid()->isColumnHidden(c)) r << w.model()->headerData(c, Qt::Horizontal).toString();
    return r;
}

QStringList numbers(TfrmSpRec &w)
{
    QStringList r;
    for (int i = 0; i < w.pages().Page.rows.size(); ++i) r << w.pages().Page.value(i, QStringLiteral("编号")).toString();
    return r;
}

QString statusValue(TfrmSpRec &w, const QString &caption)
{
    const QStringList t = w.statusTexts();
    const int i = int(t.indexOf(caption));
    return i >= 0 && i + 1 < t.size() ? t[i + 1] : QStringLiteral("<none>");
}

} // namespace

class TestGoodsList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }
    void archiveColumnsTotalsAndTree();
    void purchasePriceHiddenWithoutRight();
    void modes_data();
    void modes();
    void cancelSelectedRows();
    void restoreInRestoreMode();
    void browseOnlyRights();
};

void TestGoodsList::archiveColumnsTotalsAndTree()
{
    ListFixture f;
    auto w = openList(QStringLiteral("商品档案"));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("商品档案"));
    const QStringList h = headings(*w);
    QCOMPARE(h.mid(0, 12), (QStringList{"编号", "条形码", "辅助条码", "名称", "拼音简码", "类型", "产地", "货位", "供应商",
                                        "库存数量", "库存下限", "进货价"}));
    QCOMPARE(h.last(), QStringLiteral("是否注销"));
    QCOMPARE(numbers(*w), (QStringList{"G1", "G2", "G3"}));
    QCOMPARE(statusValue(*w, QStringLiteral("总记录数:")), QStringLiteral("3"));
    QCOMPARE(statusValue(*w, QStringLiteral("库存总量:")), QStringLiteral("6.5"));
    QCOMPARE(statusValue(*w, QStringLiteral("库存总值:")), QStringLiteral("17.50"));   // 3*2 + 2*5 + 1.5*1
    QCOMPARE(statusValue(*w, QStringLiteral("零售总值:")), QStringLiteral("24.00"));   // 7.5 + 12 + 4.5
    SaveScreenshot(w.get(), QStringLiteral("TfrmSpRec"));

    // The type tree: the root lists everything, a type its goods.
    QTreeWidget *tree = w->typeTree();
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("所有商品类型"));
    QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
    QTreeWidgetItem *drinks = tree->topLevelItem(0)->child(0);
    QCOMPARE(drinks->text(0), QStringLiteral("饮料"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(drinks).center());
    QCOMPARE(numbers(*w), (QStringList{"G1", "G3"}));
    QCOMPARE(statusValue(*w, QStringLiteral("库存总量:")), QStringLiteral("4.5"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
    QCOMPARE(numbers(*w).size(), 3);

    // " 注销 " only on an active row, " 恢复 " only on a cancelled one.
    w->grid()->setFocus();
    QVERIFY(w->cancelAction()->isEnabled() && !w->restoreAction()->isEnabled());
    QTest::keyClick(w->grid(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(w->grid()->currentIndex().row(), 2);
    QVERIFY(!w->cancelAction()->isEnabled() && w->restoreAction()->isEnabled());

    w->toggleTree();
    QVERIFY(!tree->isVisible());
    QCOMPARE(w->treeAction()->text(), QStringLiteral("显示树形栏"));
}

void TestGoodsList::purchasePriceHiddenWithoutRight()
{
    ListFixture f;
    f.setRight(QStringLiteral("查看进货价及利润"), false);
    auto w = openList(QStringLiteral("商品档案"));
    QVERIFY(w);
    QVERIFY(!headings(*w).contains(QStringLiteral("进货价")));
    QCOMPARE(statusValue(*w, QStringLiteral("库存总值:")), QStringLiteral("<none>"));
    QCOMPARE(statusValue(*w, QStringLiteral("零售总值:")), QStringLiteral("24.00"));
    // The printed list never shows it.
    const ReportDefinition def = w->reportDefinition(w->AllRows());
    QStringList cols;
    for (const auto &c : def.columns) cols << c.heading;
    QCOMPARE(cols, (QStringList{"编号", "名称", "条形码", "辅助条码", "类型", "零售价", "最低售价", "库存数量"}));
    QCOMPARE(def.title, QStringLiteral("商品信息"));
    QCOMPARE(def.rows.value(0), (QStringList{"G1", "可乐", "", "", "饮料", "2.50", "0.00", "3"}));
}

void TestGoodsList::modes_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("cancelVisible");
    QTest::addColumn<bool>("restoreVisible");
    QTest::addColumn<bool>("editVisible");
    QTest::newRow("archive") << "商品档案" << "商品档案" << QStringList{"G1", "G2", "G3"} << true << true << true;
    QTest::newRow("cancellation") << "商品注销管理" << "商品注销管理" << QStringList{"G1", "G2"} << true << false << false;
    QTest::newRow("restore") << "商品注销恢复" << "商品注销恢复管理" << QStringList{"G3"} << false << true << false;
    QTest::newRow("report") << "商品信息报表" << "商品档案" << QStringList{"G1", "G2", "G3"} << false << false << false;
    QTest::newRow("today") << "今日商品信息报表" << "商品档案" << QStringList{"G1", "G2", "G3"} << false << false << false;
}

void TestGoodsList::modes()
{
    QFETCH(QString, command);
    QFETCH(QString, caption);
    QFETCH(QStringList, rows);
    QFETCH(bool, cancelVisible);
    QFETCH(bool, restoreVisible);
    QFETCH(bool, editVisible);
    ListFixture f;
    auto w = openList(command);
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(numbers(*w), rows);
    QCOMPARE(w->cancelAction()->isVisible(), cancelVisible);
    QCOMPARE(w->restoreAction()->isVisible(), restoreVisible);
    QCOMPARE(w->commandAction(QStringLiteral("新增"))->isVisible(), editVisible);
    QCOMPARE(w->commandAction(QStringLiteral("修改"))->isVisible(), editVisible);
    QCOMPARE(w->labelAction()->isVisible(), editVisible);
}

void TestGoodsList::cancelSelectedRows()
{
    ListFixture f;
    f.add(QStringLiteral("G4"), QStringLiteral("牛奶"), QStringLiteral("饮料"), 1, QStringLiteral("1"), QStringLiteral("1"));
    auto w = openList(QStringLiteral("商品注销管理"));
    QVERIFY(w);
    QCOMPARE(numbers(*w), (QStringList{"G1", "G2", "G4"}));
    MessageCapture mc(true);
    w->grid()->setFocus();
    QTest::keyClick(w->grid(), Qt::Key_A, Qt::ControlModifier);   // every row of the page
    QCOMPARE(w->grid()->selectionModel()->selectedRows().size(), 3);
    w->cancelAction()->trigger();
    QCOMPARE(mc.texts(QStringLiteral("question")), QStringList{QStringLiteral("您确定要注销您所选择的这些商品么?")});
    QStringList tail = f.logLines().mid(f.logLines().size() - 3);
    tail.sort();
    QCOMPARE(tail, (QStringList{"注销[商品信息],;编号：G1;名称：可乐", "注销[商品信息],;编号：G2;名称：面包",
                                "注销[商品信息],;编号：G4;名称：牛奶"}));
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\" WHERE \"是否注销\"=?"), {true}).toInt(), 4);
    QCOMPARE(numbers(*w), QStringList{});   // the processed rows left the list

    // "No" leaves everything as it was.
    auto archive = openList(QStringLiteral("商品注销恢复"));
    QVERIFY(archive);
    mc.answers.enqueue(false);
    archive->grid()->setFocus();
    QTest::keyClick(archive->grid(), Qt::Key_Home, Qt::ControlModifier);
    archive->restoreAction()->trigger();
    QCOMPARE(numbers(*archive).size(), 4);
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\" WHERE \"是否注销\"=?"), {true}).toInt(), 4);
}

void TestGoodsList::restoreInRestoreMode()
{
    ListFixture f;
    auto w = openList(QStringLiteral("商品档案"));
    QVERIFY(w);
    MessageCapture mc(true);
    w->grid()->setFocus();
    QTest::keyClick(w->grid(), Qt::Key_Down);
    QTest::keyClick(w->grid(), Qt::Key_Down);   // G3, cancelled
    w->restoreAction()->trigger();
    QCOMPARE(f.logLines().last(), QStringLiteral("注销恢复[商品信息],;编号：G3;名称：雪碧"));
    QVERIFY(!GoodsArchive::Load(f.dm.db(), w->pages().keyOf(2))->是否注销);
    // The plain archive keeps the list and the row.
    QCOMPARE(numbers(*w), (QStringList{"G1", "G2", "G3"}));
    QCOMPARE(w->grid()->currentIndex().row(), 2);
    QVERIFY(w->cancelAction()->isEnabled() && !w->restoreAction()->isEnabled());
}

void TestGoodsList::browseOnlyRights()
{
    ListFixture f;
    f.setRight(QStringLiteral("商品档案_读写"), false);
    f.setRight(QStringLiteral("商品档案_浏览"), true);
    auto w = openList(QStringLiteral("商品档案"));
    QVERIFY(w);
    for (const char *c : {"新增", "修改", "删除"}) QVERIFY(!w->commandAction(QString::fromUtf8(c))->isEnabled());
    QVERIFY(!w->cancelAction()->isEnabled());
    QVERIFY(!w->restoreAction()->isEnabled());
    QVERIFY(w->printLabelsAction()->isEnabled());
    MessageCapture mc(true);
    w->cancelAction()->trigger();
    QVERIFY(mc.entries.isEmpty());
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\" WHERE \"是否注销\"=?"), {true}).toInt(), 1);
}

QTEST_MAIN(TestGoodsList)
#include "tst_goodslist.moc"
