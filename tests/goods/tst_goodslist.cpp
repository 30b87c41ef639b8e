// The goods list window in its modes, its totals, the type tree, the
// purchase-price right and cancelling and restoring selected rows, on both
// engines.
#include "GoodsFixture.h"
#include "core/CommandTable.h"
#include "goods/GoodsCategories.h"
#include "goods/ui/TfrmSpClass.h"
#include "goods/ui/TfrmBarPrint.h"
#include "goods/ui/TfrmLabelPreview.h"
#include "goods/ui/TfrmSpRec.h"
#include "lists/PdfText.h"
#include "lists/ReportRenderer.h"
#include "support/MessageCapture.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QHeaderView>
#include <QProcess>
#include <QTableView>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <memory>

namespace {

// Every test builds this fixture. It adds the types 饮料 and 食品 and three goods, G1 to G3, and
// cancels G3. The stock quantities 3, 2 and 1.5 sum to the 6.5 that the totals checks expect.
struct ListFixture : GoodsFixture {
    ListFixture()
    {
        // The types are saved before any goods, so that each good's 类型 matches a category and the
        // type tree has a node for it.
        for (const char *t : {"饮料", "食品"}) {
            CategoryRow r;
            r.values[QStringLiteral("类型名称")] = QString::fromUtf8(t);
            GoodsCategories::Save(dm, GoodsCategory::GoodsType, r);
        }
        add(QStringLiteral("G1"), QStringLiteral("可乐"), QStringLiteral("饮料"), 3, QStringLiteral("2"), QStringLiteral("2.5"));
        add(QStringLiteral("G2"), QStringLiteral("面包"), QStringLiteral("食品"), 2, QStringLiteral("5"), QStringLiteral("6"));
        add(QStringLiteral("G3"), QStringLiteral("雪碧"), QStringLiteral("饮料"), 1.5, QStringLiteral("1"), QStringLiteral("3"));
        // G3 is cancelled by a direct UPDATE rather than through GoodsArchive. The flag is passed
        // as a bound parameter rather than written as a literal.
        dm.db().exec(QStringLiteral("UPDATE \"商品档案\" SET \"是否注销\"=? WHERE \"编号\"='G3'"), {true});
    }
    // Each record starts from NewRecord, so every field not set here keeps that default. Stock
    // goes through QString::number, so 3 becomes "3" and 1.5 becomes "1.5".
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
    // Sets the right's column in every row of 操作权限, since there is no WHERE. It then reopens
    // ADOQuery1 with OperatorRightType so that windows opened afterwards read the new value. Each
    // caller here calls it before openList.
    void setRight(const QString &right, bool granted)
    {
        // Column names cannot be bound as parameters, so the right's name is quoted with
        // Dialect::quoteIdent and spliced into the statement.
        dm.db().exec(QStringLiteral("UPDATE \"操作权限\" SET %1=?").arg(Dialect::quoteIdent(right)), {granted});
        dm.ADOQuery1.open(dm.db(), dm.OperatorRightType);
    }
};

// The unique_ptr owns the window, so delete-on-close is switched off to keep closing from deleting
// it twice. A nullptr means the window never became active, and each caller checks for that with
// QVERIFY(w). The Find result is dereferenced directly, so the command must exist.
std::unique_ptr<TfrmSpRec> openList(const QString &command)
{
    auto w = std::make_unique<TfrmSpRec>();
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->show();
    if (!QTest::qWaitForWindowActive(w.get())) return nullptr;
    w->applyCommand(CommandTable::Request(*CommandTable::Find(command)));
    return w;
}

// Collects the visible headings in model order. Hidden columns are skipped, which lets a test
// prove that 进货价 is gone.
QStringList headings(TfrmSpRec &w)
{
    QStringList r;
    for (int c = 0; c < w.model()->columnCount(); ++c)
        if (!w.grid()->isColumnHidden(c)) r << w.model()->headerData(c, Qt::Horizontal).toString();
    return r;
}

// Reads 编号 from the current page's rows rather than from the grid. The result therefore follows
// paging, tree filtering and rows leaving the list.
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
    // The engine's name is logged so that the output of the runs on each engine can be told apart.
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }
    void archiveColumnsTotalsAndTree();
    void purchasePriceHiddenWithoutRight();
    void modes_data();
    void modes();
    void cancelSelectedRows();
    void restoreInRestoreMode();
    void browseOnlyRights();
    void queryCommand();
    void printedCodesWhole();
    void labelsFollowTheGrid();
    void staysOnPageAfterCancelOrRestore_data();
    void staysOnPageAfterCancelOrRestore();
    void treeFollowsCategoryWindow();
};

void TestGoodsList::archiveColumnsTotalsAndTree()
{
    ListFixture f;
    auto w = openList(QStringLiteral("商品档案"));
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("商品档案"));
    const QStringList h = headings(*w);
    // Only the first twelve headings are pinned down; beyond that the test checks just that 是否注销
    // comes last.
    QCOMPARE(h.mid(0, 12), (QStringList{"编号", "条形码", "辅助条码", "名称", "拼音简码", "类型", "产地", "货位", "供应商",
                                        "库存数量", "库存下限", "进货价"}));
    QCOMPARE(h.last(), QStringLiteral("是否注销"));
    // G3 is listed although it is cancelled, because the plain archive shows every good.
    QCOMPARE(numbers(*w), (QStringList{"G1", "G2", "G3"}));
    QCOMPARE(statusValue(*w, QStringLiteral("总记录数:")), QStringLiteral("3"));
    QCOMPARE(statusValue(*w, QStringLiteral("库存总量:")), QStringLiteral("6.5"));
    QCOMPARE(statusValue(*w, QStringLiteral("库存总值:")), QStringLiteral("17.50"));   // 3*2 + 2*5 + 1.5*1
    QCOMPARE(statusValue(*w, QStringLiteral("零售总值:")), QStringLiteral("24.00"));   // 7.5 + 12 + 4.5
    SaveScreenshot(w.get(), QStringLiteral("TfrmSpRec"));

    // The type tree: the root lists everything, a type its goods.
    QTreeWidget *tree = w->typeTree();
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("所有商品类型"));
    // There is one child for each of the two seeded types.
    QCOMPARE(tree->topLevelItem(0)->childCount(), 2);
    QTreeWidgetItem *drinks = tree->topLevelItem(0)->child(0);
    QCOMPARE(drinks->text(0), QStringLiteral("饮料"));
    // Clicking 饮料 narrows the list to G1 and G3, so the stock total becomes 3 + 1.5 = 4.5.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(drinks).center());
    QCOMPARE(numbers(*w), (QStringList{"G1", "G3"}));
    QCOMPARE(statusValue(*w, QStringLiteral("库存总量:")), QStringLiteral("4.5"));
    // Clicking the root brings back all three goods.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(tree->topLevelItem(0)).center());
    QCOMPARE(numbers(*w).size(), 3);

    // " 注销 " only on an active row, " 恢复 " only on a cancelled one.
    w->grid()->setFocus();
    // The current row is G1, which is active, so only cancelling is offered.
    QVERIFY(w->cancelAction()->isEnabled() && !w->restoreAction()->isEnabled());
    // Ctrl+End moves to G3, the cancelled row, which swaps which of the two actions is enabled.
    QTest::keyClick(w->grid(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(w->grid()->currentIndex().row(), 2);
    QVERIFY(!w->cancelAction()->isEnabled() && w->restoreAction()->isEnabled());

    // Hiding the tree turns the action's text into the offer to show it again.
    w->toggleTree();
    QVERIFY(!tree->isVisible());
    QCOMPARE(w->treeAction()->text(), QStringLiteral("显示树形栏"));
}

// Without 查看进货价及利润, the purchase price column and the stock value (3*2 + 2*5 + 1.5*1) disappear.
// The retail total 24.00 stays.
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

// There is one row per command. The restore command shows a caption different from its name, and
// the two report commands list every good but show none of the editing actions.
void TestGoodsList::modes_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<bool>("cancelVisible");
    QTest::addColumn<bool>("restoreVisible");
    QTest::addColumn<bool>("editVisible");
    QTest::newRow("archive") << "商品档案" << "商品档案" << QStringList{"G1", "G2", "G3"} << true << true << true;
    // The cancellation mode lists only active goods, G1 and G2. The restore mode below lists only
    // the cancelled G3.
    QTest::newRow("cancellation") << "商品注销管理" << "商品注销管理" << QStringList{"G1", "G2"} << true << false << false;
    QTest::newRow("restore") << "商品注销恢复" << "商品注销恢复管理" << QStringList{"G3"} << false << true << false;
    QTest::newRow("report") << "商品信息报表" << "商品档案" << QStringList{"G1", "G2", "G3"} << false << false << false;
    QTest::newRow("today") << "今日商品信息报表" << "商品档案" << QStringList{"G1", "G2", "G3"} << false << false << false;
}

// These checks are about visibility, not enablement. 新增, 修改 and the label action all follow the
// same flag.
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
    // G4 is added so that the cancellation list has three active rows to select.
    f.add(QStringLiteral("G4"), QStringLiteral("牛奶"), QStringLiteral("饮料"), 1, QStringLiteral("1"), QStringLiteral("1"));
    auto w = openList(QStringLiteral("商品注销管理"));
    QVERIFY(w);
    QCOMPARE(numbers(*w), (QStringList{"G1", "G2", "G4"}));
    // MessageCapture records the message boxes. Here the confirmation goes through, while the
    // false queued further down answers a question with No.
    MessageCapture mc(true);
    w->grid()->setFocus();
    // Ctrl+A selects every row on the page, which the selectedRows count of 3 confirms.
    QTest::keyClick(w->grid(), Qt::Key_A, Qt::ControlModifier);   // every row of the page
    QCOMPARE(w->grid()->selectionModel()->selectedRows().size(), 3);
    w->cancelAction()->trigger();
    QCOMPARE(mc.texts(QStringLiteral("question")), QStringList{QStringLiteral("您确定要注销您所选择的这些商品么?")});
    // The last three log lines are sorted, so the check does not depend on the order in which the
    // selected rows are written.
    QStringList tail = f.logLines().mid(f.logLines().size() - 3);
    tail.sort();
    QCOMPARE(tail, (QStringList{"注销[商品信息],;编号：G1;名称：可乐", "注销[商品信息],;编号：G2;名称：面包",
                                "注销[商品信息],;编号：G4;名称：牛奶"}));
    // There are four cancelled goods: G3 and the three just cancelled.
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\" WHERE \"是否注销\"=?"), {true}).toInt(), 4);
    // The cancellation list shows only active goods, so after cancelling all of them the page is
    // empty.
    QCOMPARE(numbers(*w), QStringList{});   // the processed rows left the list

    // "No" leaves everything as it was.
    auto archive = openList(QStringLiteral("商品注销恢复"));
    QVERIFY(archive);
    // The queued false answers the restore question with No. Afterwards all four cancelled goods
    // are still listed and still counted.
    mc.answers.enqueue(false);
    archive->grid()->setFocus();
    // Ctrl+Home makes the first row current, so the restore acts on that row alone.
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
    // Two Downs from G1 reach row 2, which is the cancelled G3.
    QTest::keyClick(w->grid(), Qt::Key_Down);   // G3, cancelled
    w->restoreAction()->trigger();
    QCOMPARE(f.logLines().last(), QStringLiteral("注销恢复[商品信息],;编号：G3;名称：雪碧"));
    // keyOf(2) is the key of the third row on the page. The record loaded with it must no longer
    // be cancelled.
    QVERIFY(!GoodsArchive::Load(f.dm.db(), w->pages().keyOf(2))->是否注销);
    // The plain archive keeps the list and the row.
    QCOMPARE(numbers(*w), (QStringList{"G1", "G2", "G3"}));
    // In the plain archive the row stays where it was. Because it is now active, the actions flip
    // back to offering cancellation.
    QCOMPARE(w->grid()->currentIndex().row(), 2);
    QVERIFY(w->cancelAction()->isEnabled() && !w->restoreAction()->isEnabled());
}

void TestGoodsList::browseOnlyRights()
{
    ListFixture f;
    // The read-write right is withdrawn and browsing is granted, so editing, cancelling and
    // restoring are disabled while label printing stays enabled.
    f.setRight(QStringLiteral("商品档案_读写"), false);
    f.setRight(QStringLiteral("商品档案_浏览"), true);
    auto w = openList(QStringLiteral("商品档案"));
    QVERIFY(w);
    for (const char *c : {"新增", "修改", "删除"}) QVERIFY(!w->commandAction(QString::fromUtf8(c))->isEnabled());
    QVERIFY(!w->cancelAction()->isEnabled());
    QVERIFY(!w->restoreAction()->isEnabled());
    QVERIFY(w->printLabelsAction()->isEnabled());
    MessageCapture mc(true);
    // Triggering the disabled cancel action must show no message and change nothing, so only G3
    // stays cancelled.
    w->cancelAction()->trigger();
    QVERIFY(mc.entries.isEmpty());
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\" WHERE \"是否注销\"=?"), {true}).toInt(), 1);
}

// The window's own " 查询 ": a condition the database refuses gives the
// query message and keeps the rows; a good one narrows the list. Without
// the purchase price right the dialog is not asked about that column.
void TestGoodsList::queryCommand()
{
    ListFixture f;
    f.setRight(QStringLiteral("查看进货价及利润"), false);
    QString answer;
    QString askedTable;
    TListWindow::SetQueryDialog([&](QWidget *, const QString &table) {
        askedTable = table;
        return answer;
    });
    auto w = openList(QStringLiteral("商品档案"));
    QVERIFY(w);
    QVERIFY(w->setup().queryExcluded.contains(QStringLiteral("进货价")));
    MessageCapture mc(true);
    // This condition has an unbalanced parenthesis, which the database refuses. The error message
    // shows, and the list keeps its three rows.
    answer = QStringLiteral("N:(\"名称\" like");
    w->commandAction(QStringLiteral("查询"))->trigger();
    QCOMPARE(askedTable, QStringLiteral("商品档案"));
    QCOMPARE(mc.texts(QStringLiteral("error")), QStringList{QStringLiteral("您所入的查询信息有误,请您重新输入")});
    QCOMPARE(numbers(*w), (QStringList{"G1", "G2", "G3"}));
    // Only 可乐 contains 乐, so the list narrows to G1.
    answer = QStringLiteral("N:\"名称\" like '%乐%'");
    w->commandAction(QStringLiteral("查询"))->trigger();
    QCOMPARE(numbers(*w), QStringList{"G1"});
    // The lambda captures this function's locals by reference, so it is removed before they go out
    // of scope.
    TListWindow::SetQueryDialog({});
}

// The printed goods list, read back from its PDF: every number and bar
// code whole on its row, not cut to "00010000…".
void TestGoodsList::printedCodesWhole()
{
    ListFixture f;
    // There are thirty goods with long names that compete for column width. Codes are "000100"
    // plus i padded to five digits, so i = 7 gives "00010000007". Bar codes are "69244362" plus
    // 41000 + i, so i = 7 gives "6924436241007".
    for (int i = 1; i <= 30; ++i) {
        GoodsRecord r = GoodsArchive::NewRecord(f.dm);
        r.编号 = QStringLiteral("000100%1").arg(i, 5, 10, QLatin1Char('0'));
        r.条形码 = QStringLiteral("69244362%1").arg(41000 + i);
        r.名称 = QStringLiteral("可口可乐零度碳酸饮料330ml罐装整箱二十四罐%1").arg(i);
        r.类型 = QStringLiteral("饮料");
        r.零售价 = QStringLiteral("3.5");
        GoodsArchive::Save(f.dm, r);
    }
    auto w = openList(QStringLiteral("商品档案"));
    QVERIFY(w);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("goods.pdf"));
    QVERIFY(ReportRenderer(w->reportDefinition(w->AllRows())).writePdf(path));
    // The PDF's text is read back line by line. Each code must be found on some line, and its bar
    // code must be on that same line.
    const QStringList lines = PdfLayoutLines(path);
    for (int i = 1; i <= 30; ++i) {
        const int at = PdfLineOf(lines, QStringLiteral("000100%1").arg(i, 5, 10, QLatin1Char('0')));
        QVERIFY2(at >= 0, qPrintable(QString::number(i)));
        QVERIFY2(lines[at].contains(QStringLiteral("69244362%1").arg(41000 + i)), qPrintable(lines[at]));
    }
    // U+2026 is the ellipsis character, so its absence means no text was cut short anywhere.
    QVERIFY(!lines.join(QString()).contains(QChar(0x2026)));
}

namespace {
// Runs f on the first visible window of type W once it shows.
template <typename W, typename F>
void whenShown(F f)
{
    // trigger() does not return until the label dialogs close, so this timer polls the top-level
    // windows every 20 ms from inside their event loop.
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, f] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *t = qobject_cast<W *>(w); t && t->isVisible()) {
                timer->stop();
                timer->deleteLater();
                // The timer is stopped before f runs, because f may itself open a modal window
                // during which the timer would fire again.
                f(t);
                return;
            }
    });
    timer->start();
}
} // namespace

// "打印标签" prints the rows in the grid's order: sorted by a clicked
// heading (descending after a second click), not by the list's statement.
void TestGoodsList::labelsFollowTheGrid()
{
    ListFixture f;
    // Names whose order is neither the codes' nor their reverse.
    for (const auto &[no, name] : {std::pair{"G1", "b可乐"}, std::pair{"G2", "c面包"}, std::pair{"G3", "a雪碧"}})
        f.dm.db().exec(QStringLiteral("UPDATE \"商品档案\" SET \"名称\"=? WHERE \"编号\"=?"),
                       {QString::fromUtf8(name), QString::fromUtf8(no)});
    auto w = openList(QStringLiteral("商品档案"));
    QVERIFY(w);
    QHeaderView *h = w->grid()->horizontalHeader();
    int section = -1;
    // The name column is found by its field rather than its heading.
    for (int c = 0; c < w->model()->columnCount(); ++c)
        if (w->model()->fieldOf(c) == QStringLiteral("名称")) section = c;
    QVERIFY(section >= 0);
    // The first click sorts by name ascending and the second switches to descending.
    for (int i = 0; i < 2; ++i)
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2));
    QVERIFY(w->sortDescending());
    QStringList gridNames;
    for (int r = 0; r < w->model()->rowCount(); ++r)
        gridNames << w->model()->index(r, section).data().toString();
    // Descending by name gives c, b, a, which is G2, G1, G3: neither the code order nor its
    // reverse.
    QCOMPARE(gridNames, (QStringList{"c面包", "b可乐", "a雪碧"}));

    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("labels.pdf"));
    bool shown = false;
    // When the bar print dialog shows, the test arms a watcher for the preview and then presses
    // OK. The preview exports the PDF and accepts, which unwinds both dialogs.
    whenShown<TfrmBarPrint>([&](TfrmBarPrint *d) {
        whenShown<TfrmLabelPreview>([&](TfrmLabelPreview *p) {
            shown = true;
            p->exportPdf(pdf);
            p->accept();
        });
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
    w->printLabelsAction()->trigger();
    QVERIFY(shown);
    QProcess p;
    // pdftotext has to be on the PATH. The "-" sends the UTF-8 text to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    QList<qsizetype> at;
    for (const QString &n : gridNames) at << text.indexOf(n);
    // Increasing positions mean the labels came out in the grid's order.
    QVERIFY2(at[0] >= 0 && at[0] < at[1] && at[1] < at[2], qPrintable(text));
}

// With three rows a page, the archive pages are G1–G3, G4–G6 and G7–G9. The cancellation list has
// G1, G2, G4 | G5, G6, G7 | G8, G9. Cancelling G6 gives G1, G2, G4 | G5, G7, G8 | G9, so page 2 of
// 3 holds G5, G7, G8. The current row lands on G5.
void TestGoodsList::staysOnPageAfterCancelOrRestore_data()
{
    // G1..G9 by key, G3 cancelled; three rows a page.
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("alsoCancelled");
    QTest::addColumn<bool>("lastPage");
    QTest::addColumn<QStringList>("picked");       // rows picked on the page, by number
    QTest::addColumn<bool>("cancel");              // " 注销 " (else " 恢复 ")
    QTest::addColumn<QStringList>("pageAfter");
    // In restore mode, with G4–G9 also cancelled, the list is G3, G4, G5 | G6, G7, G8 | G9.
    // Restoring G7 gives G3, G4, G5 | G6, G8, G9, which is two pages.
    QTest::addColumn<int>("pageNoAfter");
    // When the last page G8, G9 is emptied, six active rows remain. They fill two pages, and page
    // 2, with G5, G6, G7, is shown.
    QTest::addColumn<int>("pageCountAfter");
    QTest::addColumn<QString>("currentAfter");     // number of the current row afterwards
    // The plain archive: the row stays where it was, now cancelled.
    QTest::newRow("archive cancel") << "商品档案" << QStringList{} << false << QStringList{"G5"} << true
                                    << QStringList{"G4", "G5", "G6"} << 2 << 3 << "G5";
    QTest::newRow("archive restore") << "商品档案" << QStringList{"G8"} << true << QStringList{"G8"} << false
                                     << QStringList{"G7", "G8", "G9"} << 3 << 3 << "G8";
    // Cancelling: the row leaves, the page fills up from the rows after it.
    QTest::newRow("cancellation") << "商品注销管理" << QStringList{} << false << QStringList{"G6"} << true
                                  << QStringList{"G5", "G7", "G8"} << 2 << 3 << "G5";
    // Restoring: the same.
    QTest::newRow("restore") << "商品注销恢复" << QStringList{"G4", "G5", "G6", "G7", "G8", "G9"} << false
                             << QStringList{"G7"} << false << QStringList{"G6", "G8", "G9"} << 2 << 2 << "G6";
    // Every row of the last page leaves: the page before it is shown.
    QTest::newRow("last page emptied") << "商品注销管理" << QStringList{} << true << QStringList{"G8", "G9"} << true
                                       << QStringList{"G5", "G6", "G7"} << 2 << 2 << "G5";
}

void TestGoodsList::staysOnPageAfterCancelOrRestore()
{
    QFETCH(QString, command);
    QFETCH(QStringList, alsoCancelled);
    QFETCH(bool, lastPage);
    QFETCH(QStringList, picked);
    QFETCH(bool, cancel);
    QFETCH(QStringList, pageAfter);
    QFETCH(int, pageNoAfter);
    QFETCH(int, pageCountAfter);
    QFETCH(QString, currentAfter);
    ListFixture f;
    // G4 to G9 are added as active drinks, so that the list spans three pages.
    for (int i = 4; i <= 9; ++i)
        f.add(QStringLiteral("G%1").arg(i), QStringLiteral("商品%1").arg(i), QStringLiteral("饮料"), 1, QStringLiteral("1"),
              QStringLiteral("2"));
    for (const QString &no : alsoCancelled)
        f.dm.db().exec(QStringLiteral("UPDATE \"商品档案\" SET \"是否注销\"=? WHERE \"编号\"=?"), {true, no});
    // The page size is set before the window opens so that the window pages by three.
    f.dm.Param.Pagesize = 3;
    auto w = openList(command);
    QVERIFY(w);
    QTest::mouseClick(w->pageButton(lastPage ? QStringLiteral("最后一页") : QStringLiteral("下一页")), Qt::LeftButton);
    const int pageNo = w->pages().CurrentPage;
    // Starting on a later page is what makes staying on the page meaningful.
    QVERIFY(pageNo > 1);

    // Pick the rows with the keyboard.
    w->grid()->setFocus();
    // Home makes the page's first row current and selected.
    QTest::keyClick(w->grid(), Qt::Key_Home);
    const QStringList before = numbers(*w);
    bool first = true;
    int lastPicked = -1;
    for (int row = 0; row < before.size(); ++row)
        if (picked.contains(before[row])) lastPicked = row;
    for (int row = 0; row <= lastPicked; ++row) {
        // Until the first pick, a plain Down moves the current row and the selection together.
        // After that, Ctrl+Down moves only the current row and Ctrl+Space adds it. For G8, G9 on
        // the last page: Home selects G8, which is picked, then Ctrl+Down and Ctrl+Space add G9.
        if (row > 0) QTest::keyClick(w->grid(), Qt::Key_Down, first ? Qt::NoModifier : Qt::ControlModifier);
        if (!picked.contains(before[row])) continue;
        if (!first) QTest::keyClick(w->grid(), Qt::Key_Space, Qt::ControlModifier);
        first = false;
    }
    QCOMPARE(w->grid()->selectionModel()->selectedRows().size(), picked.size());

    MessageCapture mc(true);
    QAction *act = cancel ? w->cancelAction() : w->restoreAction();
    QVERIFY(act->isEnabled());
    // The action is clicked through its toolbar button, not triggered directly.
    QTest::mouseClick(w->toolBar()->widgetForAction(act), Qt::LeftButton);
    // However many rows are picked, there is exactly one confirmation.
    QCOMPARE(mc.texts(QStringLiteral("question")).size(), 1);
    for (const QString &no : picked)
        QCOMPARE(Database::toBool(f.scalar(QStringLiteral("SELECT \"是否注销\" FROM \"商品档案\" WHERE \"编号\"=?"), {no})),
                 cancel);

    QCOMPARE(numbers(*w), pageAfter);
    QCOMPARE(w->pages().CurrentPage, pageNoAfter);
    QCOMPARE(w->currentPageLabel()->text(), QString::number(pageNoAfter));
    QCOMPARE(w->pages().PageCount, pageCountAfter);
    QCOMPARE(w->pages().Page.value(w->grid()->currentIndex().row(), QStringLiteral("编号")).toString(), currentAfter);
    // The archive counts every good. Cancellation counts 是否注销 = false, and restore counts = true,
    // which is what the comparison with 商品注销恢复 yields.
    const qint64 expectedCount =
        f.scalar(command == QStringLiteral("商品档案") ? QStringLiteral("SELECT COUNT(*) FROM \"商品档案\"")
                 : QStringLiteral("SELECT COUNT(*) FROM \"商品档案\" WHERE \"是否注销\"=?"),
                 command == QStringLiteral("商品档案") ? QVariantList{} : QVariantList{command == QStringLiteral("商品注销恢复")})
            .toLongLong();
    QCOMPARE(statusValue(*w, QStringLiteral("总记录数:")), QString::number(expectedCount));
}

void TestGoodsList::treeFollowsCategoryWindow()
{
    ListFixture f;
    auto w = openList(QStringLiteral("商品档案"));
    QVERIFY(w);
    // Children of the root are read and sorted so the checks ignore tree order. If the tree has no
    // root, the result is an empty list.
    auto types = [&] {
        QStringList r;
        QTreeWidgetItem *root = w->typeTree()->topLevelItem(0);
        for (int i = 0; root && i < root->childCount(); ++i) r << root->child(i)->text(0);
        r.sort();
        return r;
    };
    QCOMPARE(types(), (QStringList{"食品", "饮料"}));
    // Pick the drinks in the tree: the list shows them.
    QTreeWidget *tree = w->typeTree();
    QTreeWidgetItem *drinks = tree->topLevelItem(0)->child(0);
    QCOMPARE(drinks->text(0), QStringLiteral("饮料"));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(drinks).center());
    QCOMPARE(numbers(*w), (QStringList{"G1", "G3"}));

    MessageCapture mc(true);
    // The category window runs beside the list window. Its saves and deletes have to reach the
    // list's tree and rows.
    TfrmSpClass cat;
    cat.setAttribute(Qt::WA_DeleteOnClose, false);
    cat.show();
    QVERIFY(QTest::qWaitForWindowActive(&cat));
    auto click = [&](QAction *a) { QTest::mouseClick(cat.toolBar()->widgetForAction(a), Qt::LeftButton); };
    QLineEdit *name = cat.field(QStringLiteral("类型名称"));

    // Added: the tree shows it at once, the drinks stay picked.
    click(cat.addAction_());
    // The name carries parentheses and both kinds of quote, so both the save and the tree refresh
    // must handle them.
    TypeText(name, QStringLiteral("零食(散\"装')"));
    click(cat.saveAction());
    // An empty capture means no message of any kind was shown.
    QCOMPARE(mc.texts(), QStringList());
    QCOMPARE(types(), (QStringList{"零食(散\"装')", "食品", "饮料"}));
    // Rebuilding the tree keeps 饮料 as the current item.
    QVERIFY(tree->currentItem());
    QCOMPARE(tree->currentItem()->text(0), QStringLiteral("饮料"));

    // Renamed: the tree and the rows on screen follow.
    int drinksRow = -1;
    for (int r = 0; r < cat.grid()->rowCount(); ++r)
        if (cat.grid()->item(r, 0)->text() == QStringLiteral("饮料")) drinksRow = r;
    QVERIFY(drinksRow >= 0);
    QTest::mouseClick(cat.grid()->viewport(), Qt::LeftButton, {},
                      cat.grid()->visualItemRect(cat.grid()->item(drinksRow, 0)).center());
    click(cat.editAction());
    name->setFocus();
    // Ctrl+A selects the old text so that typing replaces it.
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    TypeText(name, QStringLiteral("饮品"));
    click(cat.saveAction());
    QCOMPARE(mc.texts(), QStringList());
    QCOMPARE(types(), (QStringList{"零食(散\"装')", "食品", "饮品"}));
    // The drinks were listed under their old name: now all goods, renamed.
    QCOMPARE(numbers(*w), (QStringList{"G1", "G2", "G3"}));
    QCOMPARE(w->pages().Page.value(0, QStringLiteral("类型")).toString(), QStringLiteral("饮品"));
    QCOMPARE(w->typeTree()->currentItem(), w->typeTree()->topLevelItem(0));

    // A rename while all goods are listed: the rows on screen follow.
    int foodRow0 = -1;
    for (int r = 0; r < cat.grid()->rowCount(); ++r)
        if (cat.grid()->item(r, 0)->text() == QStringLiteral("食品")) foodRow0 = r;
    QVERIFY(foodRow0 >= 0);
    QTest::mouseClick(cat.grid()->viewport(), Qt::LeftButton, {},
                      cat.grid()->visualItemRect(cat.grid()->item(foodRow0, 0)).center());
    click(cat.editAction());
    name->setFocus();
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    TypeText(name, QStringLiteral("主食"));
    click(cat.saveAction());
    QCOMPARE(mc.texts(), QStringList());
    // Row 1 is G2, whose type now reads 主食.
    QCOMPARE(w->pages().Page.value(1, QStringLiteral("类型")).toString(), QStringLiteral("主食"));

    // Deleted: it leaves the tree.
    int foodRow = -1;
    for (int r = 0; r < cat.grid()->rowCount(); ++r)
        if (cat.grid()->item(r, 0)->text() == QStringLiteral("主食")) foodRow = r;
    QVERIFY(foodRow >= 0);
    cat.grid()->setCurrentCell(foodRow, 0);
    click(cat.deleteAction());
    // Deleting asks one OK/Cancel question, and the type then leaves the tree.
    QCOMPARE(mc.texts(QStringLiteral("okcancel")).size(), 1);
    QCOMPARE(types(), (QStringList{"零食(散\"装')", "饮品"}));
    QCOMPARE(numbers(*w), (QStringList{"G1", "G2", "G3"}));   // goods of a deleted type stay
}

QTEST_MAIN(TestGoodsList)
#include "tst_goodslist.moc"
