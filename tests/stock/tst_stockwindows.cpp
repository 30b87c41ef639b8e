// The stock-in and supplier return windows driven by key presses on both
// engines, as a new operator uses them: lines entered from two suppliers,
// one corrected, some returned at the offered price; the lists with their
// totals, print (read back from the PDF), export and labels; and an
// operator without "查看进货价及利润" who sees no price or total anywhere.
#include "login/LoginFixture.h"
#include "support/MessageCapture.h"

#include "core/ui/WindowRegistry.h"
#include "lists/ui/TfrmReportPreview.h"
#include "stock/StockLabels.h"
#include "stock/StockMovements.h"
#include "stock/ui/StockWindows.h"
#include "stock/ui/TStockGoodsPanel.h"
#include "stock/ui/TStockLineDialog.h"
#include "stock/ui/TStockLineEditDialog.h"
#include "stock/ui/TStockLineRec.h"
#include "stock/ui/TStockCountDialog.h"
#include "stock/ui/TStockInputBox.h"
#include "stock/ui/TStockRecordRec.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

namespace {

const QString G1 = QStringLiteral("0001000001");
const QString G2 = QStringLiteral("0001000002");

// Saves a picture of the widget only when ZV_SCREENSHOT_DIR is set; otherwise it does nothing. The
// file name ends with the engine name, so runs on the two engines write separate pictures instead
// of overwriting each other.
void shot(QWidget &w, const QString &name)
{
    const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w.grab().save(dir + QLatin1Char('/') + name + QLatin1Char('-') + TestEngineName() + QStringLiteral(".png"));
}

// Selecting all and pressing Backspace empties the field first, so the typed text replaces what is
// there rather than being appended. This matters for fields that already hold a value, such as an
// offered price or a quantity read back from the database.
void typeInto(QLineEdit *e, const QString &text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    TypeText(e, text);
}

// Returns the printed list as plain text. If no report preview was shown, or saving the PDF
// failed, it returns an empty string, and every later contains() check fails.
QString pdfText(const std::function<void()> &print)
{
    // The temporary directory and the PDF inside it are removed when the function returns, which
    // is after the text has been read.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
    bool saved = false;
    // A zero timer only runs once an event loop spins. During print() that loop is the modal
    // report preview, so this lambda finds the preview, saves it as a PDF and rejects it. That
    // closes the preview and lets print() return.
    QTimer::singleShot(0, [&] {
        if (auto *preview = qobject_cast<TfrmReportPreview *>(QApplication::activeModalWidget())) {
            saved = preview->savePdf(pdf);
            preview->reject();
        }
    });
    print();
    if (!saved) return QString();
    QProcess p;
    // pdftotext writes the text to standard output ("-"). The -layout option keeps each row of the
    // table on its own line.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    // Waits at most 30 seconds for pdftotext. All spaces are removed, so layout padding such as
    // "进货总数:   14" still matches the checked piece "进货总数:14".
    return QString::fromUtf8(p.readAllStandardOutput()).remove(QLatin1Char(' '));
}

// A fresh fixture is built for each test. messages captures every dialog, and questions are
// answered yes by default. The constructor logs in as admin, adds two suppliers and one goods
// type, and adds two goods, both with a retail price of 8.00. G1 starts with stock 10 and purchase
// price 5.00; G2 starts with stock 0 and purchase price 2.00.
struct StockFixture : DmFixture {
    MessageCapture messages{true};
    StockFixture()
    {
        loginAdmin();
        for (const char *s : {"甲供应商", "乙供应商"})
            dm.db().exec(QStringLiteral("INSERT INTO \"供应商档案\" (\"名称\") VALUES (?)"), {QString::fromUtf8(s)});
        dm.db().exec(QStringLiteral("INSERT INTO \"商品类型\" (\"类型名称\") VALUES (?)"), {QStringLiteral("食品")});
        addGoods(G1, QStringLiteral("矿泉水"), QStringLiteral("6901001"), 10, QStringLiteral("5.00"));
        addGoods(G2, QStringLiteral("饼干"), QStringLiteral("6901002"), 0, QStringLiteral("2.00"));
    }
    void addGoods(const QString &no, const QString &name, const QString &bar, double stock, const QString &cost)
    {
        dm.db().exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"条形码\",\"类型\",\"零售价\",\"进货价\",\"库存数量\") "
                                    "VALUES (?,?,?,?,?,?,?)"),
                     {no, name, bar, QStringLiteral("食品"), QStringLiteral("8.00"), cost, stock});
    }
    // Reads one numeric column of a goods row. The Chinese column name is quoted by
    // Dialect::quoteIdent because it cannot be bound as a parameter.
    double real(const QString &no, const QString &column)
    {
        return scalar(QStringLiteral("SELECT %1 FROM \"商品档案\" WHERE \"编号\"=?").arg(Dialect::quoteIdent(column)), {no}).toDouble();
    }
    // Passes the column through Money, so the comparison uses Money's text form, for example
    // "6.00", rather than the raw stored value.
    QString money(const QString &no, const QString &column)
    {
        return Money::fromVariant(scalar(QStringLiteral("SELECT %1 FROM \"商品档案\" WHERE \"编号\"=?").arg(Dialect::quoteIdent(column)), {no}))
            .toString();
    }
    void setRight(const QString &right, bool granted)
    {
        // There is no WHERE clause, so the right changes for every operator row.
        dm.db().exec(QStringLiteral("UPDATE \"操作权限\" SET %1=?").arg(Dialect::quoteIdent(right)), {granted});
        // Re-opens dm.ADOQuery1 on the operator rights, so windows built after this call read the
        // changed right.
        dm.ADOQuery1.open(dm.db(), dm.OperatorRightType);
    }
};

// One line of the entry dialog: goods, quantity, price, confirm.
void enterLine(TStockLineDialog *d, const QString &goods, const QString &quantity, const QString &price)
{
    typeInto(d->goods()->goodsEdit(), goods);
    QTest::keyClick(d->goods()->goodsEdit(), Qt::Key_Return);
    // Return on the goods field looks the goods up. An enabled OK button and focus on the quantity
    // field show that the goods were found.
    QVERIFY(d->okButton()->isEnabled());
    QVERIFY(d->quantityEdit()->hasFocus());
    TypeText(d->quantityEdit(), quantity);
    QTest::keyClick(d->quantityEdit(), Qt::Key_Return);
    QVERIFY(d->priceEdit()->hasFocus());
    // An empty price leaves the price the dialog offered.
    if (!price.isEmpty()) {
        QTest::keyClick(d->priceEdit(), Qt::Key_Backspace);
        TypeText(d->priceEdit(), price);
    }
    // Return on the price moves focus to the total, and Return on the total confirms the line.
    QTest::keyClick(d->priceEdit(), Qt::Key_Return);
    QTest::keyClick(d->totalEdit(), Qt::Key_Return);
}

} // namespace

class TestStockWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<StockFixture> f;

private slots:
    // Logs the engine name, so the test output shows which engine was run.
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }
    // Every test starts from its own freshly seeded database, and cleanup() destroys it again.
    void init() { f = std::make_unique<StockFixture>(); }
    void cleanup() { f.reset(); }

    void stockInByKeys()
    {
        TfrmInRec w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // With no stock-in lines yet, the modify and label commands are disabled.
        QVERIFY(!w.commandAction(QStringLiteral("修改"))->isEnabled());
        QVERIFY(!w.labelAction()->isEnabled());
        bool ran = false;
        // The handler drives the entry dialog that the 新增 trigger below opens. ran proves the
        // handler was actually reached.
        WhenShown<TfrmInInfo>([&](TfrmInInfo *d) {
            ran = true;
            QCOMPARE(d->windowTitle(), QStringLiteral("进货信息"));
            QCOMPARE(d->dateEdit()->date(), QDate::currentDate());
            QCOMPARE(d->operatorEdit()->text(), TestDb::adminName());
            QVERIFY(!d->okButton()->isEnabled());
            // No supplier yet: refused, the goods field emptied.
            typeInto(d->goods()->goodsEdit(), G1);
            QTest::keyClick(d->goods()->goodsEdit(), Qt::Key_Return);
            QCOMPARE(f->messages.texts(QStringLiteral("error")).last(),
                     QStringLiteral("供应商不能为空,请先选择本次进货的供应商,再进行进货的商品信息登记"));
            QVERIFY(d->goods()->goodsEdit()->text().isEmpty());
            QTest::mouseClick(d->numberButton(), Qt::LeftButton);
            // The number is "NO.", then today's date, then a five-digit sequence. 00001 is
            // expected because this is the first stock-in today.
            QCOMPARE(d->numberEdit()->text(), QStringLiteral("NO.") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("00001"));
            TypeText(d->supplierBox()->lineEdit(), QStringLiteral("甲供应商"));
            QTest::keyClick(d->supplierBox()->lineEdit(), Qt::Key_Return);
            QVERIFY(d->goods()->goodsEdit()->hasFocus());
            // Not found.
            TypeText(d->goods()->goodsEdit(), QStringLiteral("nothing"));
            QTest::keyClick(d->goods()->goodsEdit(), Qt::Key_Return);
            QCOMPARE(f->messages.texts(QStringLiteral("error")).last(), TStockGoodsPanel::NotFoundMessage());
            QVERIFY(!d->okButton()->isEnabled());
            // By bar code: the price offered is the goods' purchase price.
            typeInto(d->goods()->goodsEdit(), QStringLiteral("6901001"));
            QTest::keyClick(d->goods()->goodsEdit(), Qt::Key_Return);
            // The goods' purchase price 5.00 is offered in the price field as "5".
            QCOMPARE(d->priceEdit()->text(), QStringLiteral("5"));
            QCOMPARE(d->goods()->value(QStringLiteral("名　　称:"))->text(), QStringLiteral("矿泉水"));
            QCOMPARE(d->goods()->value(QStringLiteral("库存数量:"))->text(), QStringLiteral("10"));
            // Quantity "00" is no quantity; letters are not taken.
            TypeText(d->quantityEdit(), QStringLiteral("0a0"));
            // The quantity field keeps the digits and drops the letter, so "0a0" becomes "00".
            QCOMPARE(d->quantityEdit()->text(), QStringLiteral("00"));
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
            QCOMPARE(f->messages.texts(QStringLiteral("error")).last(), QStringLiteral("进货的数量不能为空,或是为零"));
            typeInto(d->quantityEdit(), QStringLiteral("10"));
            typeInto(d->priceEdit(), QStringLiteral("7"));
            // The total is recomputed from the two fields: 10 × 7 = 70.00.
            QCOMPARE(d->totalEdit()->text(), QStringLiteral("70.00"));
            shot(*d, QStringLiteral("TfrmInInfo"));
            QTest::keyClick(d->priceEdit(), Qt::Key_Return);
            QTest::keyClick(d->totalEdit(), Qt::Key_Return);
            QCOMPARE(f->messages.texts(QStringLiteral("information")).last(), QStringLiteral("操作完成"));
            // The line is reset; the header stays.
            QVERIFY(d->goods()->goodsEdit()->text().isEmpty());
            QVERIFY(d->quantityEdit()->isReadOnly());
            QVERIFY(!d->okButton()->isEnabled());
            QCOMPARE(d->supplierBox()->currentText(), QStringLiteral("甲供应商"));
            // A second line from another supplier.
            d->supplierBox()->lineEdit()->selectAll();
            TypeText(d->supplierBox()->lineEdit(), QStringLiteral("乙供应商"));
            enterLine(d, G2, QStringLiteral("4"), QStringLiteral("2.5"));
            // There is one "操作完成" message for each confirmed line.
            QCOMPARE(f->messages.texts(QStringLiteral("information")).size(), 2);
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        });
        w.commandAction(QStringLiteral("新增"))->trigger();
        QVERIFY(ran);
        // The purchase price is averaged over the stock. G1 has 10 at 5.00 plus 10 at 7.00, which
        // gives 20 at 120 / 20 = 6.00. G2 has 0 plus 4 at 2.50, which gives 4 at 2.50. The status
        // line sums both lines: quantity 10 + 4 = 14 and total 70.00 + 10.00 = 80.00.
        QCOMPARE(f->real(G1, QStringLiteral("库存数量")), 20.0);
        QCOMPARE(f->money(G1, QStringLiteral("进货价")), QStringLiteral("6.00"));
        QCOMPARE(f->real(G2, QStringLiteral("库存数量")), 4.0);
        QCOMPARE(f->money(G2, QStringLiteral("进货价")), QStringLiteral("2.50"));
        QCOMPARE(w.pages().AllCount, 2);
        QCOMPARE(w.statusTexts(), (QStringList{QStringLiteral("总记录数:"), QStringLiteral("2"), QStringLiteral("进货总数:"),
                                              QStringLiteral("14"), QStringLiteral("进货总额:"), QStringLiteral("80.00")}));
        QVERIFY(w.labelAction()->isEnabled());
        // The log entry is checked for the last line added, G2: 4 at 2.50 gives a total of 10.00.
        QCOMPARE(f->logLines().last(), QStringLiteral("添加新的[进货信息],;商品编号：%1;商品名称：饼干;进货数量：4;进货总额：10.00").arg(G2));
        shot(w, QStringLiteral("TfrmInRec"));

        // The tree: the type lists its lines.
        w.fillTree();
        // The tree's root item covers all types, and the fixture's single type 食品 is its only
        // child.
        QCOMPARE(w.typeTree()->topLevelItem(0)->text(0), QStringLiteral("所有商品类型"));
        QCOMPARE(w.typeTree()->topLevelItem(0)->child(0)->text(0), QStringLiteral("食品"));

        // Labels by quantity: one item per line, its count the line's quantity.
        const QList<LabelItem> items = stock::StockInLabelItems(f->dm.db(), {});
        QCOMPARE(items.size(), 2);
        QCOMPARE(LabelSheet::PositionCount(items, LabelMode::ByStock, 0, 1), 15);

        // Printed and read back.
        const QString text = pdfText([&] { w.printCommand(); });
        // Pieces are written without spaces because pdfText removes all spaces from the printed
        // text.
        for (const char *piece : {"进货信息", "单号", "进货总额", "矿泉水", "70.00", "甲供应商", "进货总数:14", "进货总额:80.00", "打印日期："})
            QVERIFY2(text.contains(QString::fromUtf8(piece)), piece);
    }

    void correctionAndDeletion()
    {
        stock::StockContext ctx = stock::StockContext::FromDM(f->dm);
        stock::StockLine l;
        l.供应商 = QStringLiteral("甲供应商");
        l.商品编号 = G1;
        l.quantity = 10;
        l.price = Money::fromString(QStringLiteral("5"));
        l.total = Money::fromString(QStringLiteral("50"));
        // There are two identical stock-ins of 10 at 5, one dated yesterday and one today.
        // Together they bring G1 to stock 30, purchased 20 and a purchase total of 100.
        l.date = QDate::currentDate().addDays(-1);
        QVERIFY(stock::StockIn(ctx, l).ok());
        l.date = QDate::currentDate();
        QVERIFY(stock::StockIn(ctx, l).ok());
        // The smallest ID is the first line inserted, the one dated yesterday, so it is not the
        // latest line.
        const qint64 older = f->scalar(QStringLiteral("SELECT MIN(\"ID\") FROM \"商品进货信息\"")).toLongLong();
        TfrmInModInfo d(older);
        d.setSaveAllowed(true);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(d.windowTitle(), QStringLiteral("商品进货信息"));
        QCOMPARE(d.field(QStringLiteral("商品名称:"))->text(), QStringLiteral("矿泉水"));
        QCOMPARE(d.quantityEdit()->text(), QStringLiteral("10"));
        // A quantity of zero is refused on OK.
        typeInto(d.quantityEdit(), QStringLiteral("0"));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        QCOMPARE(f->messages.texts(QStringLiteral("error")).last(), QStringLiteral("进货数不能小于等于零,请您重新输入"));
        typeInto(d.quantityEdit(), QStringLiteral("12"));
        // The total follows the quantity: 12 × 5 = 60.00.
        QCOMPARE(d.totalEdit()->text(), QStringLiteral("60.00"));
        shot(d, QStringLiteral("TfrmInModInfo"));
        QTest::mouseClick(d.okButton(), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // Not the latest line: the purchase totals move, the stock does not.
        QCOMPARE(f->real(G1, QStringLiteral("库存数量")), 30.0);
        QCOMPARE(f->real(G1, QStringLiteral("进货数量")), 22.0);
        QCOMPARE(f->money(G1, QStringLiteral("进货总额")), QStringLiteral("110.00"));

        // Deleted from the list: asked, logged, the goods unchanged.
        TfrmInRec w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.allCommand();
        QCOMPARE(w.pages().AllCount, 2);
        w.grid()->setFocus();
        w.grid()->selectRow(0);
        // The queued answer confirms the delete question, and it is used before the default
        // answer.
        f->messages.answers.enqueue(true);
        w.commandAction(QStringLiteral("删除"))->trigger();
        QCOMPARE(f->messages.texts(QStringLiteral("question")).last(), QStringLiteral("您确定要删除当前的记录信息么？"));
        QCOMPARE(w.pages().AllCount, 1);
        QCOMPARE(f->real(G1, QStringLiteral("库存数量")), 30.0);
        // Only the prefix is checked, so the quantity of whichever line row 0 holds is not pinned
        // down.
        QVERIFY(f->logLines().last().startsWith(QStringLiteral("删除[进货信息];单号:;商品编号:%1;商品名称:矿泉水;进货数:").arg(G1)));
    }

    void returnAtTheOfferedPrice()
    {
        // With the setting at 1, the return dialog offers the price of the latest stock-in from
        // the chosen supplier, here 7.00.
        f->dm.Param.退货时退货价的依据 = 1;
        stock::StockContext ctx = stock::StockContext::FromDM(f->dm);
        stock::StockLine l;
        l.供应商 = QStringLiteral("甲供应商");
        l.商品编号 = G1;
        l.quantity = 10;
        l.price = Money::fromString(QStringLiteral("7"));
        l.total = Money::fromString(QStringLiteral("70"));
        l.date = QDate::currentDate();
        // G1 now holds 10 at 5.00 plus 10 at 7.00, which is stock 20 at an average of 6.00.
        QVERIFY(stock::StockIn(ctx, l).ok());
        TfrmInBackRec w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The return list has no label command at all, so labelAction() returns null.
        QVERIFY(!w.labelAction());
        bool ran = false;
        WhenShown<TfrmInBackInfo>([&](TfrmInBackInfo *d) {
            ran = true;
            QCOMPARE(d->windowTitle(), QStringLiteral("退货信息"));
            TypeText(d->supplierBox()->lineEdit(), QStringLiteral("甲供应商"));
            QTest::keyClick(d->supplierBox()->lineEdit(), Qt::Key_Return);
            typeInto(d->goods()->goodsEdit(), G1);
            QTest::keyClick(d->goods()->goodsEdit(), Qt::Key_Return);
            // The latest stock-in from this supplier.
            QCOMPARE(d->priceEdit()->text(), QStringLiteral("7.00"));
            // Returning 21 is refused because only 20 are in stock.
            TypeText(d->quantityEdit(), QStringLiteral("21"));
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
            QCOMPARE(f->messages.texts(QStringLiteral("error")).last(), QStringLiteral("退货数量不能大于库存数量"));
            typeInto(d->quantityEdit(), QStringLiteral("5"));
            // The total follows the quantity: 5 × 7.00 = 35.00.
            QCOMPARE(d->totalEdit()->text(), QStringLiteral("35.00"));
            shot(*d, QStringLiteral("TfrmInBackInfo"));
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
            QCOMPARE(f->messages.texts(QStringLiteral("information")).last(), QStringLiteral("操作完成"));
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        });
        w.commandAction(QStringLiteral("新增"))->trigger();
        QVERIFY(ran);
        // Stock 20 at 6.00, 5 returned for 35.00: (120 - 35) / 15 = 5.67.
        QCOMPARE(f->real(G1, QStringLiteral("库存数量")), 15.0);
        QCOMPARE(f->money(G1, QStringLiteral("进货价")), QStringLiteral("5.67"));
        QCOMPARE(w.statusTexts(), (QStringList{QStringLiteral("总记录数:"), QStringLiteral("1"), QStringLiteral("退货总数:"),
                                              QStringLiteral("5"), QStringLiteral("退货总额:"), QStringLiteral("35.00")}));
        shot(w, QStringLiteral("TfrmInBackRec"));
        const QString text = pdfText([&] { w.printCommand(); });
        for (const char *piece : {"退货信息", "退货价", "矿泉水", "7.00", "35.00", "退货总数:5", "退货总额:35.00"})
            QVERIFY2(text.contains(QString::fromUtf8(piece)), piece);
        // The printed return list has no number column.
        QVERIFY(!text.contains(QStringLiteral("单号")));
    }

    // Without "查看进货价及利润" no price or total is shown, summed, printed or exported.
    void noPurchasePriceRight()
    {
        stock::StockContext ctx = stock::StockContext::FromDM(f->dm);
        stock::StockLine l;
        l.供应商 = QStringLiteral("甲供应商");
        l.商品编号 = G1;
        l.quantity = 3;
        l.price = Money::fromString(QStringLiteral("4.44"));
        l.total = Money::fromString(QStringLiteral("13.32"));
        l.date = QDate::currentDate();
        // One stock-in and one return of the same line give each list exactly one row holding 4.44
        // and 13.32.
        QVERIFY(stock::StockIn(ctx, l).ok());
        QVERIFY(stock::SupplierReturn(ctx, l).ok());
        // The right is removed after the data is written and before any list window is built.
        f->setRight(QStringLiteral("查看进货价及利润"), false);
        RowSet exported;
        // Export is redirected to capture the rows the window would export. It is cleared after
        // the loop, so later tests do not inherit the handler.
        TListWindow::SetExcelHandler([&](TListWindow &w) { exported = w.AllRows(); });
        for (int kind = 0; kind < 2; ++kind) {
            std::unique_ptr<TStockLineRec> w;
            // Both lists are driven through their common TStockLineRec base.
            if (kind == 0) w = std::make_unique<TfrmInRec>();
            else w = std::make_unique<TfrmInBackRec>();
            // The unique_ptr owns the window, so the window must not also delete itself when it is
            // closed.
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w.get()));
            w->allCommand();
            // With the right the status line has six texts. Here only the record count and the
            // quantity pair remain, because the total pair is withheld.
            QCOMPARE(w->statusTexts().size(), 4);
            w->excelCommand();
            QCOMPARE(exported.rows.size(), 1);
            // The export leaves out what the list withholds (the list base's export).
            const QString price = kind == 0 ? QStringLiteral("进货价") : QStringLiteral("退货价");
            const QString total = kind == 0 ? QStringLiteral("进货总额") : QStringLiteral("退货总额");
            QVERIFY(w->withholds(price));
            QVERIFY(w->withholds(total));
            QVERIFY(w->setup().withheldColumns.contains(price));
            // The visible columns include neither the price nor the total.
            for (const ListColumn &c : w->setup().columns) QVERIFY(c.field != price && c.field != total);
            const QString text = pdfText([&] { w->printCommand(); });
            QVERIFY(text.contains(QStringLiteral("矿泉水")));
            // The print shows the goods, but neither the price 4.44 nor the total 13.32 appears
            // anywhere.
            QVERIFY(!text.contains(QStringLiteral("4.44")));
            QVERIFY(!text.contains(QStringLiteral("13.32")));
        }
        TListWindow::SetExcelHandler({});
        // The uncounted goods list and the counting list withhold the purchase price too.
        TfrmNoPDDBCInfo uncounted;
        QVERIFY(uncounted.withholds(QStringLiteral("进货价")));
        TfrmPDRec counts;
        QVERIFY(counts.withholds(QStringLiteral("进货价")));
        QVERIFY(counts.withholds(QStringLiteral("盘亏金额")));
        TfrmPD countDialog;
        // Without the right the counting dialog creates no loss-amount field, and its goods panel
        // has no purchase price row.
        QVERIFY(!countDialog.differenceEdit(QStringLiteral("盘亏金额：")));
        QVERIFY(!countDialog.goods()->value(QStringLiteral("进 货 价:")));
        // The entry dialog offers no price and its panel shows none.
        TfrmInInfo d;
        QVERIFY(!d.goods()->value(QStringLiteral("进 货 价:")));
        d.show();
        TypeText(d.supplierBox()->lineEdit(), QStringLiteral("甲供应商"));
        typeInto(d.goods()->goodsEdit(), G1);
        QTest::keyClick(d.goods()->goodsEdit(), Qt::Key_Return);
        QVERIFY(d.okButton()->isEnabled());
        // The goods were found and the line can be confirmed, but no price is filled in.
        QVERIFY(d.priceEdit()->text().isEmpty());
    }


    void countAndCorrect()
    {
        TfrmPDRec w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // In the counting list the 新增 command is labelled " 盘点 ", and 删除 is hidden.
        QCOMPARE(w.commandAction(QStringLiteral("新增"))->text(), QStringLiteral(" 盘点 "));
        QVERIFY(!w.commandAction(QStringLiteral("删除"))->isVisible());
        QVERIFY(!w.commandAction(QStringLiteral("修改"))->isEnabled());
        bool ran = false;
        WhenShown<TfrmPD>([&](TfrmPD *d) {
            ran = true;
            QCOMPARE(d->windowTitle(), QStringLiteral("商品盘点信息"));
            QVERIFY(!d->okButton()->isEnabled());
            typeInto(d->goods()->goodsEdit(), G1);
            QTest::keyClick(d->goods()->goodsEdit(), Qt::Key_Return);
            // The recorded stock of G1, 10, is shown beside the counted quantity.
            QCOMPARE(d->recordedEdit()->text(), QStringLiteral("10"));
            QVERIFY(d->quantityEdit()->hasFocus());
            // An empty counted quantity is refused.
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
            QCOMPARE(f->messages.texts(QStringLiteral("error")).last(), QStringLiteral("盘点的数量不能为空"));
            TypeText(d->quantityEdit(), QStringLiteral("8"));
            // A count of 8 against 10 recorded is a loss of 2. The loss is valued at the purchase
            // price: 2 × 5.00 = 10.00.
            QCOMPARE(d->differenceEdit(QStringLiteral("盘亏数量："))->text(), QStringLiteral("2"));
            QCOMPARE(d->differenceEdit(QStringLiteral("盘亏金额："))->text(), QStringLiteral("10.00"));
            QCOMPARE(d->differenceEdit(QStringLiteral("盘盈金额："))->text(), QStringLiteral("0.00"));
            shot(*d, QStringLiteral("TfrmPD"));
            QTest::keyClick(d->quantityEdit(), Qt::Key_Return);
            QCOMPARE(f->messages.texts(QStringLiteral("information")).last(), QStringLiteral("盘点操作完成"));
            // After the count is saved, the line is reset and the dialog waits for the next goods.
            QVERIFY(d->recordedEdit()->text().isEmpty());
            QVERIFY(d->quantityEdit()->isReadOnly());
            QVERIFY(!d->okButton()->isEnabled());
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        });
        w.commandAction(QStringLiteral("新增"))->trigger();
        QVERIFY(ran);
        QCOMPARE(f->real(G1, QStringLiteral("库存数量")), 8.0);
        QCOMPARE(f->money(G1, QStringLiteral("盘亏总额")), QStringLiteral("10.00"));
        QCOMPARE(w.pages().AllCount, 1);
        // The status line gives surplus and loss separately, each as a count and an amount.
        QCOMPARE(w.statusTexts(), (QStringList{QStringLiteral("总记录数:"), QStringLiteral("1"), QStringLiteral("盘盈总数:"), QStringLiteral("0"),
                                              QStringLiteral("盘盈总额:"), QStringLiteral("0.00"), QStringLiteral("盘亏总数:"),
                                              QStringLiteral("2"), QStringLiteral("盘亏总额:"), QStringLiteral("10.00")}));
        // The count corrected to 13: a surplus of 3 at the retail price 8.00.
        w.grid()->setFocus();
        w.grid()->selectRow(0);
        bool asked = false;
        WhenShown<TStockInputBox>([&](TStockInputBox *box) {
            asked = true;
            QCOMPARE(box->windowTitle(), QStringLiteral("修改[实际盘点库存数量]"));
            QCOMPARE(box->edit()->text(), QStringLiteral("8"));
            typeInto(box->edit(), QStringLiteral("13"));
            QTest::mouseClick(box->okButton(), Qt::LeftButton);
        });
        w.commandAction(QStringLiteral("修改"))->trigger();
        QVERIFY(asked);
        // The stock takes the corrected count of 13. The earlier loss of 10.00 is cleared, and the
        // surplus is 3 × 8.00 = 24.00. Text 5 of the status line is the surplus amount.
        QCOMPARE(f->real(G1, QStringLiteral("库存数量")), 13.0);
        QCOMPARE(f->money(G1, QStringLiteral("盘盈总额")), QStringLiteral("24.00"));
        QCOMPARE(f->money(G1, QStringLiteral("盘亏总额")), QStringLiteral("0.00"));
        QCOMPARE(w.statusTexts().at(5), QStringLiteral("24.00"));
        shot(w, QStringLiteral("TfrmPDRec"));
        const QString text = pdfText([&] { w.printCommand(); });
        for (const char *piece : {"商品盘点信息", "电脑记录库存数", "矿泉水", "24.00", "盘盈总数:3", "盘盈总额:24.00", "盘亏总额:0.00"})
            QVERIFY2(text.contains(QString::fromUtf8(piece)), piece);

        // The goods not counted today: only the biscuits.
        bool period = false;
        WhenShown<TfrmPDTimes>([&](TfrmPDTimes *t) {
            period = true;
            QCOMPARE(t->windowTitle(), QStringLiteral("盘点期段"));
            // A start date after the end date is refused. Setting the start to today then accepts
            // the period.
            t->startEdit()->setDate(QDate::currentDate().addDays(1));
            QTest::mouseClick(t->okButton(), Qt::LeftButton);
            QCOMPARE(f->messages.texts(QStringLiteral("error")).last(), QStringLiteral("开始日期不能大于结束，请您重新输入"));
            t->startEdit()->setDate(QDate::currentDate());
            QTest::mouseClick(t->okButton(), Qt::LeftButton);
        });
        w.uncountedAction()->trigger();
        QVERIFY(period);
        auto *un = qobject_cast<TfrmNoPDDBCInfo *>(w.uncountedWindow());
        QVERIFY(un);
        QCOMPARE(un->pages().AllCount, 1);
        // G1 was counted today, so only G2 remains uncounted.
        QCOMPARE(un->pages().Page.value(0, QStringLiteral("编号")).toString(), G2);
        shot(*un, QStringLiteral("TfrmNoPDDBCInfo"));
        const QString list = pdfText([&] { un->printCommand(); });
        for (const char *piece : {"未盘点商品信息", "饼干", "零售价"}) QVERIFY2(list.contains(QString::fromUtf8(piece)), piece);
        un->close();
    }

    void writeOffAndCorrect()
    {
        TfrmBSRec w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.commandAction(QStringLiteral("新增"))->text(), QStringLiteral(" 报损 "));
        bool ran = false;
        WhenShown<TfrmBS>([&](TfrmBS *d) {
            ran = true;
            QCOMPARE(d->windowTitle(), QStringLiteral("商品报损信息"));
            typeInto(d->goods()->goodsEdit(), G1);
            QTest::keyClick(d->goods()->goodsEdit(), Qt::Key_Return);
            // The recorded stock of G1, 10, is shown.
            QCOMPARE(d->recordedEdit()->text(), QStringLiteral("10"));
            // Writing off 11 is more than the 10 in stock and is refused, and zero is refused too.
            TypeText(d->quantityEdit(), QStringLiteral("11"));
            QTest::keyClick(d->quantityEdit(), Qt::Key_Return);
            QCOMPARE(f->messages.texts(QStringLiteral("error")).last(), QStringLiteral("报损的数量不能大于当前库存数量"));
            typeInto(d->quantityEdit(), QStringLiteral("0"));
            QTest::keyClick(d->quantityEdit(), Qt::Key_Return);
            QCOMPARE(f->messages.texts(QStringLiteral("error")).last(), QStringLiteral("报损的数量不能为空,或是为零"));
            typeInto(d->quantityEdit(), QStringLiteral("4"));
            shot(*d, QStringLiteral("TfrmBS"));
            QTest::keyClick(d->quantityEdit(), Qt::Key_Return);
            QCOMPARE(f->messages.texts(QStringLiteral("information")).last(), QStringLiteral("报损操作完成"));
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        });
        w.commandAction(QStringLiteral("新增"))->trigger();
        QVERIFY(ran);
        // 4 written off leaves 10 − 4 = 6. The loss is valued at the purchase price: 4 × 5.00 =
        // 20.00.
        QCOMPARE(f->real(G1, QStringLiteral("库存数量")), 6.0);
        QCOMPARE(f->money(G1, QStringLiteral("报损总额")), QStringLiteral("20.00"));
        QCOMPARE(w.statusTexts(), (QStringList{QStringLiteral("总记录数:"), QStringLiteral("1"), QStringLiteral("报损总数:"),
                                              QStringLiteral("4"), QStringLiteral("损失总额:"), QStringLiteral("20.00")}));
        w.grid()->setFocus();
        w.grid()->selectRow(0);
        // Each call registers its own handler for the input box and then triggers 修改. asked proves
        // that the box was shown.
        const auto correct = [&](const QString &value) {
            bool asked = false;
            WhenShown<TStockInputBox>([&](TStockInputBox *box) {
                asked = true;
                typeInto(box->edit(), value);
                QTest::mouseClick(box->okButton(), Qt::LeftButton);
            });
            w.commandAction(QStringLiteral("修改"))->trigger();
            QVERIFY(asked);
        };
        // 6 left: 6 + 4 - 11 < 0.
        correct(QStringLiteral("11"));
        QCOMPARE(f->messages.texts(QStringLiteral("error")).last(), QStringLiteral("新的报损数量超过了当前该商品已有的库存数量，没法修改"));
        QCOMPARE(f->real(G1, QStringLiteral("库存数量")), 6.0);
        // Correcting to 10 puts back the 4 already written off and takes away 10: 6 + 4 − 10 = 0.
        // The loss becomes 10 × 5.00 = 50.00.
        correct(QStringLiteral("10"));
        QCOMPARE(f->real(G1, QStringLiteral("库存数量")), 0.0);
        QCOMPARE(f->money(G1, QStringLiteral("报损总额")), QStringLiteral("50.00"));
        QCOMPARE(w.statusTexts().at(5), QStringLiteral("50.00"));
        shot(w, QStringLiteral("TfrmBSRec"));
        const QString text = pdfText([&] { w.printCommand(); });
        for (const char *piece : {"商品报损信息", "矿泉水", "5.00", "50.00", "报损总数:10", "损失总额:50.00"})
            QVERIFY2(text.contains(QString::fromUtf8(piece)), piece);
        // Without the right the loss values are withheld.
        f->setRight(QStringLiteral("查看进货价及利润"), false);
        TfrmBSRec hidden;
        hidden.show();
        hidden.allCommand();
        // Only the record count and quantity pair remain; the loss total pair is dropped.
        QCOMPARE(hidden.statusTexts().size(), 4);
        QVERIFY(hidden.withholds(QStringLiteral("损失金额")));
        const QString plain = pdfText([&] { hidden.printCommand(); });
        QVERIFY(plain.contains(QStringLiteral("矿泉水")));
        QVERIFY(!plain.contains(QStringLiteral("50.00")));
    }

    void commandsOpenTheWindows()
    {
        QWidget main;
        // The MDI area is owned by main, so it is deleted together with main.
        auto *area = new QMdiArea(&main);
        WindowRegistry registry(&main, area);
        RegisterStockWindows(registry);
        main.resize(1200, 900);
        main.show();
        int checked = 0;
        // Every command that targets one of the four stock lists must be available from the
        // registry, except commands in Query mode.
        for (const Command &c : CommandTable::Commands()) {
            static const QStringList mine{"TfrmInRec", "TfrmInBackRec", "TfrmPDRec", "TfrmBSRec"};
            if (!mine.contains(c.target)) continue;
            QVERIFY2(registry.isAvailable(c) || c.mode == OpenMode::Query, qPrintable(c.caption));
            ++checked;
        }
        // At least 16 such commands must exist, so an empty or shrunken table fails the check.
        QVERIFY(checked >= 16);
        const Command *today = CommandTable::Find(QStringLiteral("今日进货信息报表"));
        QVERIFY(today);
        stock::StockContext ctx = stock::StockContext::FromDM(f->dm);
        stock::StockLine l;
        l.供应商 = QStringLiteral("甲供应商");
        l.商品编号 = G1;
        l.quantity = 1;
        l.price = Money::fromString(QStringLiteral("1"));
        l.total = Money::fromString(QStringLiteral("1"));
        l.date = QDate::currentDate().addDays(-1);
        // There are two stock-ins, one yesterday and one today. The today report must list only
        // today's line.
        QVERIFY(stock::StockIn(ctx, l).ok());
        l.date = QDate::currentDate();
        QVERIFY(stock::StockIn(ctx, l).ok());
        QVERIFY(registry.run(*today));
        auto *w = qobject_cast<TfrmInRec *>(registry.window(QStringLiteral("TfrmInRec")));
        QVERIFY(w);
        QCOMPARE(w->pages().AllCount, 1);
        // The counting list opens the uncounted goods list in the main window, one instance.
        const Command *counts = CommandTable::Find(QStringLiteral("商品盘点管理"));
        QVERIFY(counts);
        QVERIFY(registry.run(*counts));
        auto *pd = qobject_cast<TfrmPDRec *>(registry.window(QStringLiteral("TfrmPDRec")));
        QVERIFY(pd);
        // The uncounted list is opened twice. The second time the same window is reused, so the
        // area keeps three subwindows: the stock-in list, the counting list and the uncounted
        // list. No counts exist in this test, so both goods are uncounted.
        for (int i = 0; i < 2; ++i) {
            WhenShown<TfrmPDTimes>([](TfrmPDTimes *t) { QTest::mouseClick(t->okButton(), Qt::LeftButton); });
            pd->uncountedAction()->trigger();
            auto *un = qobject_cast<TfrmNoPDDBCInfo *>(registry.window(QStringLiteral("TfrmNoPDDBCInfo")));
            QVERIFY(un);
            QCOMPARE(un, pd->uncountedWindow());
            QCOMPARE(un->pages().AllCount, 2);
            QCOMPARE(area->subWindowList().size(), 3);
        }
    }
};

QTEST_MAIN(TestStockWindows)
#include "tst_stockwindows.moc"
