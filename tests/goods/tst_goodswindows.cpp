// The goods dialog and the goods lookup editors, driven with key presses
// on both engines.
#include "GoodsFixture.h"
#include "goods/GoodsCategories.h"
#include "goods/ui/TfrmAreaClass.h"
#include "goods/ui/TfrmPosClass.h"
#include "goods/ui/TfrmProviderClass.h"
#include "goods/ui/TfrmSpClass.h"
#include "goods/ui/TfrmSpInfo.h"
#include "support/MessageCapture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>
#include <memory>

namespace {

// Clears the edit as a user would, with Ctrl+A then Backspace, and then types the new text through
// TypeText. The edit's key handling therefore sees every character. An empty text leaves the field
// empty.
void retype(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    TypeText(edit, text);
}

// Clicks the tool bar button that shows the action rather than triggering the action in code, so a
// button that is missing or disabled shows up in the test; a missing button fails through QVERIFY.
void click(TRecordEditWindow &w, QAction *action)
{
    QWidget *button = w.toolBar()->widgetForAction(action);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Stores a category row with only its name column set. Save returns an error text on failure, so a
// non-empty result aborts the whole run with qFatal, because every later step depends on the row.
void addCategory(GoodsFixture &f, GoodsCategory c, const QString &name)
{
    CategoryRow r;
    r.values[GoodsCategories::Info(c).nameColumn] = name;
    if (!GoodsCategories::Save(f.dm, c, r).isEmpty()) qFatal("addCategory");
}

// Writes the named right into every row of the rights table. The column name is a Chinese
// identifier, so it is quoted through Dialect::quoteIdent, and the value is bound as a parameter.
// The query is then reopened so dialogs built afterwards read the new value.
void setRight(GoodsFixture &f, const QString &right, bool granted)
{
    f.dm.db().exec(QStringLiteral("UPDATE \"操作权限\" SET %1=?").arg(Dialect::quoteIdent(right)), {granted});
    f.dm.ADOQuery1.open(f.dm.db(), f.dm.OperatorRightType);
}

} // namespace

// Each slot builds its own GoodsFixture, so rows added by one test never reach another.
// initTestCase logs the engine name so a failure can be tied to the database engine it ran on.
class TestGoodsWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }
    void newArticleTypedAndSaved();
    void saveChecksInDialog_data();
    void saveChecksInDialog();
    void editRenamesCopies();
    void withoutPurchaseRight();
    void editMeetsAnotherWorkstation_data();
    void editMeetsAnotherWorkstation();
    void categoryWindowAddEditDelete_data();
    void categoryWindowAddEditDelete();
    void supplierWindowEditsEveryColumn();
};

void TestGoodsWindows::newArticleTypedAndSaved()
{
    GoodsFixture f;
    // The type and the supplier must already exist so that the names typed into the two combo
    // boxes later match stored rows.
    addCategory(f, GoodsCategory::GoodsType, QStringLiteral("饮料"));
    addCategory(f, GoodsCategory::Supplier, QStringLiteral("甲公司"));
    MessageCapture mc;
    TfrmSpInfo d;
    // Counts the saved signals: one for the save-and-next through Enter, one for the final save
    // button.
    QSignalSpy saved(&d, &TfrmSpInfo::saved);
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QCOMPARE(d.windowTitle(), QStringLiteral("商品信息"));
    // With an empty archive the proposed number is 00010000001, and after one save the next is
    // 00010000002, so the trailing digits count up.
    QCOMPARE(d.field("编号")->text(), QStringLiteral("00010000001"));
    QCOMPARE(d.field("登记日期")->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(d.field("操作员")->text(), TestDb::adminName());
    // Defaults for a new article: points and discount are checked, cancelled is not.
    QVERIFY(d.pointsBox()->isChecked() && d.discountBox()->isChecked() && !d.cancelledBox()->isChecked());
    QVERIFY(d.field("编号")->hasFocus());

    TypeText(d.field("名称"), QStringLiteral("中国矿泉水"));
    // Typing the name fills the pinyin short code with one initial per Chinese character: 中国矿泉水
    // gives ZGKQS.
    QCOMPARE(d.field("拼音简码")->text(), QStringLiteral("ZGKQS"));
    TypeText(d.field("条形码"), QStringLiteral("6901234567892"));
    TypeText(d.list("类型")->lineEdit(), QStringLiteral("饮料"));
    TypeText(d.list("供应商")->lineEdit(), QStringLiteral("甲公司"));
    // These fields start with a default of "0", as the check after the save shows for 库存数量, so
    // retype clears that value before typing.
    retype(d.field("库存数量"), QStringLiteral("24"));
    retype(d.field("零售价"), QStringLiteral("2.5"));
    // The lower stock limit is left empty. The stored record reads "0", so an empty lower limit is
    // saved as zero rather than refused like the fields in saveChecksInDialog.
    retype(d.field("库存下限"), QString());
    // Enter runs the default button "保存并添加下一个(&N)".
    QTest::keyClick(d.field("库存下限"), Qt::Key_Return);
    // An empty list means the save raised no message box of any kind.
    QCOMPARE(mc.texts(), QStringList());
    QCOMPARE(saved.count(), 1);
    QCOMPARE(f.dm.PostState, QStringLiteral("P"));
    // The stored retail price reads back with two decimals: 2.5 typed gives "2.50".
    const auto stored = GoodsArchive::Load(f.dm.db(), d.savedId());
    QVERIFY(stored);
    QCOMPARE(stored->名称, QStringLiteral("中国矿泉水"));
    QCOMPARE(stored->拼音简码, QStringLiteral("ZGKQS"));
    QCOMPARE(stored->库存数量, QStringLiteral("24"));
    QCOMPARE(stored->库存下限, QStringLiteral("0"));
    QCOMPARE(stored->零售价, QStringLiteral("2.50"));
    // The log line holds the action, the window name in brackets, then the number and the name.
    QCOMPARE(f.logLines().last(), QStringLiteral("添加新的[商品信息],;编号：00010000001;名称：中国矿泉水"));

    // The next article: a fresh number, the same type and supplier.
    QVERIFY(d.isVisible());
    // After save-and-next the dialog stays open with a fresh number, an empty name and stock back
    // at 0. It keeps the type and the supplier for the next entry.
    QCOMPARE(d.field("编号")->text(), QStringLiteral("00010000002"));
    QCOMPARE(d.field("名称")->text(), QString());
    QCOMPARE(d.field("库存数量")->text(), QStringLiteral("0"));
    QCOMPARE(d.list("类型")->currentText(), QStringLiteral("饮料"));
    QCOMPARE(d.list("供应商")->currentText(), QStringLiteral("甲公司"));
    TypeText(d.field("名称"), QStringLiteral("汽水"));
    // The plain save button closes the dialog with Accepted, unlike the default save-and-next
    // button.
    QTest::mouseClick(d.saveButton(), Qt::LeftButton);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(saved.count(), 2);
    QCOMPARE(f.scalar(QStringLiteral("SELECT \"类型\" FROM \"商品档案\" WHERE \"编号\"='00010000002'")).toString(),
             QStringLiteral("饮料"));
}

// Each row makes exactly one field invalid: either empty or filled with a bad text. It gives the
// single error text expected and the field that must take focus.
void TestGoodsWindows::saveChecksInDialog_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focused");
    QTest::newRow("number") << "编号" << "" << "编号不能为空，系统将自己为你重新分配一个，你也可以自己修改" << "编号";
    QTest::newRow("name") << "名称" << "" << "名称不能为空，请你重新输入" << "名称";
    QTest::newRow("type") << "类型" << "" << "类型不能为空，请您重新输入" << "类型";
    QTest::newRow("stock") << "库存数量" << "" << "库存数量不能为空，请您重新输入" << "库存数量";
    QTest::newRow("purchase") << "进货价" << "" << "进货价不能为空，请您重新输入" << "进货价";
    QTest::newRow("retail") << "零售价" << "" << "零售价不能为空，请您重新输入" << "零售价";
    QTest::newRow("lowest") << "最低售价" << "" << "最低售价不能为空，请您重新输入" << "最低售价";
    // X-1 is added by the fixture before the dialog opens, so reusing it hits the uniqueness
    // check.
    QTest::newRow("number taken") << "编号" << "X-1" << "该编号已经存在，请输入新的编号" << "编号";
    // 饮品 is not a stored type, so the type check refuses it even though the field is not empty.
    QTest::newRow("type not a type") << "类型" << "饮品" << "您所输入的商品类型并不存在,请您重新输入" << "类型";
    // One format message serves all three price fields. A minus sign, a unit suffix and a comma as
    // decimal separator are each refused.
    const QString format = QStringLiteral("[%1]输入的格式有误,必须为数字型,请您重新输入");
    QTest::newRow("retail negative") << "零售价" << "-1" << format.arg("零售价") << "零售价";
    QTest::newRow("purchase with unit") << "进货价" << "50元" << format.arg("进货价") << "进货价";
    QTest::newRow("lowest decimal comma") << "最低售价" << "1,5" << format.arg("最低售价") << "最低售价";
    // The limits are 100 characters for the name and 50 for the barcode; each row goes one
    // character over.
    QTest::newRow("name too long") << "名称" << QString(101, QLatin1Char('a')) << "[名称]最多只能输入100个字符,请您重新输入"
                                   << "名称";
    QTest::newRow("barcode too long") << "条形码" << QString(51, QLatin1Char('6'))
                                      << "[条形码]最多只能输入50个字符,请您重新输入" << "条形码";
}

// Name, type and retail price are first filled with valid values, so only the row's own field can
// fail; that field is then overwritten.
void TestGoodsWindows::saveChecksInDialog()
{
    QFETCH(QString, column);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, focused);
    GoodsFixture f;
    f.addGoods(QStringLiteral("X-1"), QStringLiteral("已有"));
    MessageCapture mc;
    TfrmSpInfo d;
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    TypeText(d.field("名称"), QStringLiteral("新品"));
    TypeText(d.list("类型")->lineEdit(), QStringLiteral("饮料"));
    TypeText(d.field("零售价"), QStringLiteral("2"));
    // The type is a combo box, so its line edit is retyped instead of a field.
    if (column == QStringLiteral("类型")) retype(d.list("类型")->lineEdit(), text);
    else retype(d.field(column), text);
    QTest::mouseClick(d.saveButton(), Qt::LeftButton);
    // Exactly one error message is expected, so checking stops at the first bad field.
    QCOMPARE(mc.texts(QStringLiteral("error")), QStringList{message});
    QVERIFY(d.isVisible());
    QVERIFY(!d.lastSaveSucceeded());
    // Only the fixture's X-1 remains: a refused save writes nothing.
    QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\"")).toInt(), 1);
    // For the combo box only focus is checked; the selection check below applies to line edits.
    if (column == QStringLiteral("类型")) {
        QVERIFY(d.list("类型")->hasFocus());
        return;
    }
    QLineEdit *e = d.field(focused);
    QVERIFY(e->hasFocus());
    // The whole text is selected, so the user's next typing replaces it.
    QCOMPARE(e->selectedText(), e->text());
    // An empty number is refilled by the dialog; this test expects 0000001.
    if (column == QStringLiteral("编号") && text.isEmpty()) QCOMPARE(e->text(), QStringLiteral("0000001"));
}

void TestGoodsWindows::editRenamesCopies()
{
    GoodsFixture f;
    const qint64 id = f.addGoods(QStringLiteral("G1"), QStringLiteral("可乐"));
    // addCopies puts rows into other tables that repeat G1's number and name, so the rename can be
    // seen to follow into them.
    f.addCopies(QStringLiteral("G1"), QStringLiteral("可乐"));
    MessageCapture mc;
    TfrmSpInfo d(id);
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QCOMPARE(d.field("编号")->text(), QStringLiteral("G1"));
    QCOMPARE(d.field("拼音简码")->text(), QStringLiteral("KL"));
    retype(d.field("名称"), QStringLiteral("百事(大)"));
    // The short code is rebuilt on rename, and characters that are not Chinese pass through: 百事(大)
    // gives BS(D).
    QCOMPARE(d.field("拼音简码")->text(), QStringLiteral("BS(D)"));
    QTest::mouseClick(d.saveButton(), Qt::LeftButton);
    QCOMPARE(mc.texts(), QStringList());
    QCOMPARE(d.result(), int(QDialog::Accepted));
    // The sales-slip copy now carries the new name beside number and type.
    QCOMPARE(f.copies(QStringLiteral("销售单信息")), QStringList{QStringLiteral("G1|百事(大)|饮料|")});
    QCOMPARE(f.logLines().last(), QStringLiteral("修改[商品信息],;编号：G1;名称：百事(大)"));
}

// The dialog open on G1 while another workstation changes or deletes it.
void TestGoodsWindows::editMeetsAnotherWorkstation_data()
{
    QTest::addColumn<QString>("meanwhile");   // SQL run on the other connection
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("stored");
    // The other workstation changed the name, the same column this dialog edits, so the save is
    // refused.
    QTest::newRow("renamed") << "UPDATE \"商品档案\" SET \"名称\"='可乐A'"
                             << "该商品信息已被其它工作站修改,请重新读取" << false;
    // Changes only to the retail price or the stock do not block the save.
    QTest::newRow("repriced") << "UPDATE \"商品档案\" SET \"零售价\"=9" << "" << true;
    QTest::newRow("sold") << "UPDATE \"商品档案\" SET \"库存数量\"=\"库存数量\"-4" << "" << true;
    QTest::newRow("deleted") << "DELETE FROM \"商品档案\"" << "该商品已经被删除" << false;
}

void TestGoodsWindows::editMeetsAnotherWorkstation()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, message);
    QFETCH(bool, stored);
    GoodsFixture f;
    // Stock 10 and retail price "3" are set, so a kept concurrent change is visible afterwards:
    // 9.00 for the new price, or 10 − 4 = 6 for the stock.
    const qint64 id = f.addGoods(QStringLiteral("G1"), QStringLiteral("可乐"), QStringLiteral("饮料"), QString(), 10,
                                 QStringLiteral("3"));
    MessageCapture mc;
    TfrmSpInfo d(id);
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // The change runs on a second connection after the dialog has loaded G1, acting as the other
    // workstation.
    f.db.openAnother()->exec(meanwhile);
    retype(d.field("名称"), QStringLiteral("百事"));
    QTest::mouseClick(d.saveButton(), Qt::LeftButton);
    QCOMPARE(mc.texts(QStringLiteral("error")), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(d.lastSaveSucceeded(), stored);
    if (stored) {
        const GoodsRecord now = *GoodsArchive::Load(f.dm.db(), id);
        QCOMPARE(now.名称, QStringLiteral("百事"));
        // The other workstation's value survives beside this dialog's new name, whichever row ran.
        QVERIFY(now.零售价 == QStringLiteral("9.00") || now.库存数量 == QStringLiteral("6"));
        return;
    }
    QVERIFY(d.isVisible());
    if (message == QStringLiteral("该商品已经被删除")) {
        // After the row is deleted, the dialog stays open with saving disabled.
        QVERIFY(!d.saveButton()->isEnabled());
        // Opened again from the list, the dialog says the goods are gone and is not shown.
        mc.clear();
        TfrmSpInfo again(id);
        // A dialog built for a deleted id reports missing() and raises its message while being
        // built, without being shown.
        QVERIFY(again.missing());
        QCOMPARE(mc.texts(QStringLiteral("error")), QStringList{QStringLiteral("该商品已经被删除")});
        return;
    }
    // Shown again as the other workstation left it; nothing of this dialog's written.
    QCOMPARE(d.field("名称")->text(), QStringLiteral("可乐A"));
    QCOMPARE(GoodsArchive::Load(f.dm.db(), id)->名称, QStringLiteral("可乐A"));
}

void TestGoodsWindows::withoutPurchaseRight()
{
    GoodsFixture f;
    const qint64 id = f.addGoods(QStringLiteral("G1"), QStringLiteral("可乐"));
    // Without the right to see purchase prices and profit, the purchase price field and its label
    // are hidden and both save buttons are disabled.
    setRight(f, QStringLiteral("查看进货价及利润"), false);
    TfrmSpInfo d(id);
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QVERIFY(!d.field("进货价")->isVisible());
    QVERIFY(!d.purchasePriceLabel()->isVisible());
    QVERIFY(!d.saveButton()->isEnabled());
    QVERIFY(!d.saveNextButton()->isEnabled());
    // Calling save directly also refuses, so the block does not rest on the buttons alone.
    QVERIFY(!d.save(true));
    // With the right the same dialog saves.
    setRight(f, QStringLiteral("查看进货价及利润"), true);
    // A second dialog is built after the right is granted back.
    TfrmSpInfo d2(id);
    d2.show();
    QVERIFY(QTest::qWaitForWindowActive(&d2));
    QVERIFY(d2.field("进货价")->isVisible() && d2.saveButton()->isEnabled());
    SaveScreenshot(&d2, QStringLiteral("TfrmSpInfo"));
    // Even with the right, setSaveAllowed(false) disables the save button.
    d2.setSaveAllowed(false);   // the list's " 修改 " is disabled
    QVERIFY(!d2.saveButton()->isEnabled());
}

// Each row gives the category, the window title expected, and the column of the goods archive that
// holds that category's name.
void TestGoodsWindows::categoryWindowAddEditDelete_data()
{
    QTest::addColumn<int>("category");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("referring");
    QTest::newRow("goods types") << int(GoodsCategory::GoodsType) << "商品类型" << "类型";
    QTest::newRow("origins") << int(GoodsCategory::Origin) << "产地类型" << "产地";
    QTest::newRow("positions") << int(GoodsCategory::Position) << "货位设置" << "货位";
    QTest::newRow("suppliers") << int(GoodsCategory::Supplier) << "供应商信息" << "供应商";
}

void TestGoodsWindows::categoryWindowAddEditDelete()
{
    QFETCH(int, category);
    QFETCH(QString, title);
    QFETCH(QString, referring);
    const auto c = GoodsCategory(category);
    const CategoryInfo &info = GoodsCategories::Info(c);
    GoodsFixture f;
    // The capture is built with true. The okcancel question raised by the delete at the end is
    // then answered, so the row is really removed.
    MessageCapture mc(true);
    std::unique_ptr<TCategoryWindow> w;
    // Picks the window class for the category; all four share TCategoryWindow's fields, actions
    // and grid.
    switch (c) {
    case GoodsCategory::GoodsType: w.reset(new TfrmSpClass); break;
    case GoodsCategory::Origin: w.reset(new TfrmAreaClass); break;
    case GoodsCategory::Position: w.reset(new TfrmPosClass); break;
    case GoodsCategory::Supplier: w.reset(new TfrmProviderClass); break;
    }
    // The unique_ptr owns the window, so delete-on-close is turned off to avoid a second delete if
    // the window is closed.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    QCOMPARE(w->windowTitle(), title);
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QLineEdit *name = w->field(info.nameColumn);
    // The name field is read-only while browsing; Add unlocks it and gives it focus.
    QVERIFY(name->isReadOnly());

    // An empty name is refused.
    click(*w, w->addAction_());
    QVERIFY(name->hasFocus());
    click(*w, w->saveAction());
    QCOMPARE(mc.texts(QStringLiteral("error")), QStringList{info.emptyMessage});
    // The refused save leaves the window in insert mode so the user can type a name.
    QCOMPARE(w->mode(), TRecordEditWindow::Mode::Insert);
    mc.clear();
    // Quote, brackets and apostrophe in the name check that it survives SQL quoting and the grid
    // unchanged.
    TypeText(name, QStringLiteral("甲\"[1]'"));
    click(*w, w->saveAction());
    QCOMPARE(mc.texts(), QStringList());
    QCOMPARE(w->mode(), TRecordEditWindow::Mode::Browse);
    QCOMPARE(w->grid()->rowCount(), 1);
    QCOMPARE(w->grid()->item(0, 0)->text(), QStringLiteral("甲\"[1]'"));
    // A new goods type also gets a row in the per-type discount table at 100.
    if (c == GoodsCategory::GoodsType)
        QCOMPARE(f.scalar(QStringLiteral("SELECT \"打折率\" FROM \"销售分类打折信息\" WHERE \"类型名称\"=?"),
                          {QStringLiteral("甲\"[1]'")}).toDouble(), 100.0);
    if (c == GoodsCategory::GoodsType) SaveScreenshot(w.get(), QStringLiteral("TfrmSpClass"));

    // A second row with the same name is refused.
    click(*w, w->addAction_());
    TypeText(name, QStringLiteral("甲\"[1]'"));
    click(*w, w->saveAction());
    // The same name a second time is refused with the category's duplicate message; Cancel then
    // leaves insert mode.
    QCOMPARE(mc.texts(QStringLiteral("error")), QStringList{info.duplicateMessage});
    click(*w, w->cancelAction());
    mc.clear();

    // A rename follows into the goods rows.
    // (Goods are of a type of the table: in the goods types window, the row shown.)
    const qint64 g = f.addGoods(QStringLiteral("G1"), QStringLiteral("可乐"),
                                c == GoodsCategory::GoodsType ? QStringLiteral("甲\"[1]'") : QStringLiteral("饮料"));
    f.dm.db().exec(QStringLiteral("UPDATE \"商品档案\" SET %1=?").arg(Dialect::quoteIdent(referring)),
                   {QStringLiteral("甲\"[1]'")});
    // A row must be current before Edit, since Edit acts on the selected grid row.
    w->grid()->setCurrentCell(0, 0);
    click(*w, w->editAction());
    retype(name, QStringLiteral("乙"));
    click(*w, w->saveAction());
    QCOMPARE(mc.texts(), QStringList());
    // Renaming the category to 乙 rewrites the referring column of the goods row.
    QCOMPARE(f.scalar(QStringLiteral("SELECT %1 FROM \"商品档案\" WHERE \"ID\"=?").arg(Dialect::quoteIdent(referring)), {g})
                 .toString(),
             QStringLiteral("乙"));
    QCOMPARE(f.logLines().last(), info.editLog + QStringLiteral("乙"));

    // Delete after the question.
    click(*w, w->deleteAction());
    QCOMPARE(mc.texts(QStringLiteral("okcancel")), QStringList{QStringLiteral("你确定要删除该记录么？(Y/N)")});
    QCOMPARE(w->grid()->rowCount(), 0);
    QCOMPARE(f.logLines().last(), info.deleteLog + QStringLiteral("乙"));
    if (c == GoodsCategory::GoodsType)
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售分类打折信息\"")).toInt(), 0);
}

void TestGoodsWindows::supplierWindowEditsEveryColumn()
{
    GoodsFixture f;
    MessageCapture mc;
    TfrmProviderClass w;
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The grid's first column is headed with the supplier name.
    QCOMPARE(w.grid()->horizontalHeaderItem(0)->text(), QStringLiteral("供货商名称"));
    click(w, w.addAction_());
    const QStringList cols = GoodsCategories::Info(GoodsCategory::Supplier).columns;
    // Each column gets its own name plus "-1", so a value landing in the wrong column shows up in
    // the comparison below.
    for (const QString &col : cols) TypeText(w.field(col), col + QStringLiteral("-1"));
    click(w, w.saveAction());
    QCOMPARE(mc.texts(), QStringList());
    const CategoryRow row = GoodsCategories::List(f.dm.db(), GoodsCategory::Supplier).value(0);
    for (const QString &col : cols) QCOMPARE(row.values.value(col), col + QStringLiteral("-1"));
    // After saving, every field is read-only again, as in browse mode.
    for (const QString &col : cols) QVERIFY(w.field(col)->isReadOnly());
    // The add log for suppliers holds only the name column, here "名称-1".
    QCOMPARE(f.logLines().last(), QStringLiteral("添加新的[供货商信息],名称：名称-1"));
}

QTEST_MAIN(TestGoodsWindows)
#include "tst_goodswindows.moc"
