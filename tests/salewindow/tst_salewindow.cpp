// The sale window opened from the main window's "销售管理" command and driven
// with key presses on both engines: scans, the selection list, stock checks,
// the check boxes and their rights, specified prices and rates, members by
// card with password and debt, line removal and quantity, the questions, the
// command panel and the customer display.
#include "core/ui/TfrmInput.h"
#include "core/ui/TfrmSysExit.h"
#include "core/ui/TfrmSysHandup.h"
#include "devices/CashDrawer.h"
#include "devices/MsrSimulator.h"
#include "members/ui/TfrmMemList.h"
#include "core/ui/TfrmMain.h"
#include "core/ui/WindowRegistry.h"
#include "db/PasswordHash.h"
#include "devices/PseudoTerminal.h"
#include "goods/ui/TfrmSpInfo.h"
#include "goods/ui/TfrmSpRec.h"
#include "lists/ui/TfrmInfoSel.h"
#include "login/LoginFixture.h"
#include "mainwindow/MainFixture.h"
#include "sales/ui/SaleLineModel.h"
#include "sales/ui/TfrmSaleJZ.h"
#include "sales/ui/TfrmSaleUp.h"
#include "sales/ui/TfrmSale.h"
#include "support/MessageCapture.h"

#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QToolBar>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QTest>

namespace {

// The default rights of the operator: the sale window's read-write right and the three rights that
// enable the gift, price and rate check boxes. checkBoxesFollowRights removes one of them to
// disable its box. Other tests append window rights to this list so commands such as 商品档案 or 系统参数
// can open.
const QStringList kSellerRights = {QStringLiteral("销售及退货管理_读写"), QStringLiteral("允许销售时指定单价"),
                                   QStringLiteral("允许销售时指定赠送"), QStringLiteral("允许销售时指定折率")};

// A started program with a logged-in operator, goods and members.
struct Fixture {
    // The started program. Tests change its dm (goods filter, parameters and device settings)
    // before the sale window opens. Its ends and restarts counters record whether the exit dialog
    // ended or restarted the program.
    MainFixture fx;
    // Holds every message box and question the program raised, and hands out answers that tests
    // queue before pressing a key that asks. It is built with false, unlike the default capture in
    // the queue test.
    MessageCapture messages{false};
    // Stays empty until open() or a test creates the main window, so the destructor and sale()
    // both check it. Because it is declared last, it is destroyed first, before the capture and
    // the started program.
    std::unique_ptr<TfrmMain> main;

    explicit Fixture(const QStringList &rights = kSellerRights)
    {
        // A failed start-up leaves no program to drive, so the whole run stops here instead of
        // each test failing on its own.
        if (!fx.started()) qFatal("start-up failed");
        // Replaces the operator's rights with exactly this list, so a right left out is absent
        // even if start-up granted it. commandPanel calls it again later to take a right away
        // while the window is open.
        fx.grantOnly(rights);
        // Every flag of the goods filter is set to true, so the lookups in the sale window are not
        // narrowed by it.
        fx.dm.Filter = GoodsFilter{true, true, true, true, true};
        // Promotion is off and the member-type discount is on, so a member's price comes from the
        // type rate alone. For example, at 90 % a 5.00 item sells at 4.50.
        fx.dm.Param.当前是否促销 = false;
        fx.dm.Param.会员是否享受按会员类型打折优惠 = true;
        // Every member added by addMember has this type, and its rate of 90 gives the 90 % prices
        // in the member tests.
        addMemberType(QStringLiteral("金卡会员"), 90);
    }
    ~Fixture()
    {
        // Runs only if a main window was created. NewReceipt first drops the lines, so closing the
        // sale window asks no question that would consume an answer nobody queued.
        if (main) {
            // Close without the question.
            if (TfrmSale *w = sale()) w->NewReceipt();
            // Closes all client windows while the capture and the program still exist. settle then
            // lets the closes and deferred deletions finish before the members are destroyed.
            main->clientArea()->closeAllSubWindows();
            settle();
        }
    }
    // The program's own database connection, so rows inserted here are what the sale window reads.
    Database &db() { return fx.dm.db(); }

    // Inserts one goods row with bound values. The list price, minimum price and cost pass through
    // Money::fromString and toSql, so text such as "2.50" is stored in the money form the program
    // reads back. The row is not cancelled, takes part in points and discounts, and holds 100 in
    // stock unless a test passes another figure.
    void addGoods(const QString &no, const QString &name, const QString &bar, const QString &list,
                  const QString &minimum = QStringLiteral("0"), const QString &cost = QStringLiteral("0"), double stock = 100)
    {
        // Twelve columns and twelve values, which must stay in the same order. An empty bar code
        // becomes a NULL value rather than an empty string. The pinyin code is always empty and
        // the type is always 食品.
        db().exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"条形码\",\"拼音简码\",\"类型\",\"零售价\",\"最低售价\","
                                 "\"进货价\",\"库存数量\",\"是否参与积分\",\"是否参与打折\",\"是否注销\") VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
                  {no, name, bar.isEmpty() ? QVariant() : QVariant(bar), QString(), QStringLiteral("食品"),
                   Money::fromString(list).toSql(), Money::fromString(minimum).toSql(), Money::fromString(cost).toSql(), stock,
                   true, true, false});
    }
    // Adds a member type with the given discount rate. Its point range is 0 to 0.
    void addMemberType(const QString &name, int rate)
    {
        db().exec(QStringLiteral("INSERT INTO \"会员类型\" (\"类型名称\",\"积分区间(下限)\",\"积分区间(上限)\",\"折扣率\") VALUES (?,?,?,?)"),
                  {name, 0, 0, rate});
    }
    // The password defaults to a null QVariant, meaning no password is asked. Callers pass a
    // HashPassword result to require one. The state defaults to the active state; memberRefusals
    // passes 已挂失 for a lost card.
    void addMember(const QString &no, const QString &card, const QString &name, const QString &balance,
                   const QVariant &password = QVariant(), const QString &state = QStringLiteral("生效中"))
    {
        // Eleven columns and eleven values. The gender, the type, 120 points, a point remainder of
        // 0 and a fixed registration time are the same for every member. That is why the header
        // checks in memberByCardWithPasswordAndDebt have known values.
        db().exec(QStringLiteral("INSERT INTO \"会员档案\" (\"编号\",\"卡号\",\"姓名\",\"性别\",\"类型\",\"状态\",\"密码\",\"登记日期\","
                                 "\"卡内金额\",\"积分\",\"积分余数\") VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                  {no, card, name, QStringLiteral("女"), QStringLiteral("金卡会员"), state, password,
                   QDateTime(QDate(2024, 3, 5), QTime(9, 0)), Money::fromString(balance).toSql(), 120, 0});
    }

    // Opens the window the way the cashier does: the main window's command.
    TfrmSale *open()
    {
        // A new main window replaces any earlier one held by the fixture. Its fixed size keeps
        // layouts and click points the same from run to run.
        main = std::make_unique<TfrmMain>();
        main->resize(1280, 860);
        main->show();
        // Each failing step returns nullptr, so the caller's QVERIFY(w) fails before the test acts
        // on a window that is not ready.
        if (!QTest::qWaitForWindowExposed(main.get())) return nullptr;
        // The window opens through the main window's command, as the cashier opens it, and not by
        // constructing TfrmSale directly.
        if (!main->RunCommand(QStringLiteral("销售管理"))) return nullptr;
        TfrmSale *w = sale();
        // Lets queued events run before the focus check. The goods box may only get the focus
        // after the window has been laid out and activated.
        settle();
        // A window whose goods box never gets the focus within qWaitFor's default wait counts as
        // not opened. Every test after this relies on the goods box receiving keys.
        if (w && !QTest::qWaitFor([w] { return w->goodsBox()->hasFocus(); })) return nullptr;
        return w;
    }
    // Looks the window up by class name in the main window's registry on each call. It is null
    // with no main window, with no such window, or with a window of another type. Tests use a null
    // result to tell that Esc or a close really removed the window.
    TfrmSale *sale() const { return main ? qobject_cast<TfrmSale *>(main->registry().window(QStringLiteral("TfrmSale"))) : nullptr; }
};

// Types into a box and presses Enter, as a scanner or the cashier does.
void enter(QLineEdit *box, const QString &text)
{
    // The focus goes to the box first so the key events land there.
    box->setFocus(Qt::OtherFocusReason);
    // Selecting all makes the typed text replace the box's contents. For example, the quantity
    // box's "1" becomes "3" and not "13".
    box->selectAll();
    TypeText(box, text);
    // Return triggers the box's own Enter handling: a lookup in the goods box, a quantity change
    // in the quantity box, or a price, rate or member step in the other boxes.
    QTest::keyClick(box, Qt::Key_Return);
}

// The shown text of a cell by column title.
QString cell(TfrmSale *w, int row, const char *caption)
{
    // Finds the column by its caption, so the tests do not depend on the column order. It reads
    // the model's displayed text, such as "2.50", not the stored value.
    return w->lineModel()->text(row, SaleLineModel::Column(QString::fromUtf8(caption)));
}

// Turns each captured entry into kind, a colon and the text, for example "error:" followed by the
// message. A test can then compare both the kind and the order of all messages in one list
// compare.
QStringList shown(const MessageCapture &m)
{
    QStringList r;
    for (const auto &e : m.entries) r << e.kind + QLatin1Char(':') + e.text;
    return r;
}

// The application's current focus widget, or null when no widget has the focus. Tests compare it
// with the boxes after each key.
QWidget *focused() { return QApplication::focusWidget(); }

} // namespace

// The tests drive the sale window through keys, clicks and the main window's commands. Each test
// builds its own Fixture, so no rows, rights or windows carry over from one test to the next.
class TstSaleWindow : public QObject {
    Q_OBJECT
private slots:
    // The same tests run on more than one engine, so the engine name goes to the log first to tell
    // the runs apart.
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }
    // Lets the last test's deferred deletions and queued events finish before the next test starts
    // its own program.
    void cleanup() { settle(); }

    // Covers the plain path. A new receipt shows the walk-in member and empty totals. One scan
    // makes a line at the list price with a profit of 2.50 − 1.20 = 1.30. The quantity box then
    // changes that line to 3, giving 3 × 2.50 = 7.50. The window's frame carries no close or
    // minimise hint, and a second command brings back the same window.
    void scanAddsPricedLine()
    {
        Fixture f;
        f.addGoods(QStringLiteral("G001"), QStringLiteral("矿泉水"), QStringLiteral("6901234567892"), QStringLiteral("2.50"),
                   QStringLiteral("0"), QStringLiteral("1.20"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("商品销售管理"));
        QCOMPARE(w->goodsBox()->toolTip(), TfrmSale::GoodsHint());
        QCOMPARE(w->findChild<QLabel *>(QStringLiteral("GoodsHint"))->text(), TfrmSale::GoodsHint());
        // A new receipt: the walk-in member, the header, empty totals.
        QCOMPARE(w->shownValue(QStringLiteral("会员编号：")), QStringLiteral("000000000"));
        QCOMPARE(w->shownValue(QStringLiteral("会员姓名：")), QStringLiteral("无卡会员"));
        QCOMPARE(w->shownValue(QStringLiteral("卡内金额：")), QStringLiteral("0.00"));
        QVERIFY(w->shownValue(QStringLiteral("单　号：")).startsWith(QStringLiteral("NO.0001001")));
        // Besides its prefix, the receipt number must be 22 characters long in all.
        QCOMPARE(w->shownValue(QStringLiteral("单　号：")).size(), 3 + 4 + 3 + 12);
        // The till number, the cashier and the last receipt's figures are shown from the first
        // moment of a fresh receipt.
        QCOMPARE(w->shownValue(QStringLiteral("收款机：")), QStringLiteral("001"));
        QCOMPARE(w->shownValue(QStringLiteral("收银员：")), TestDb::adminName());
        QCOMPARE(w->shownValue(QStringLiteral("总数量：")), QStringLiteral("0"));
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("0.00"));
        QCOMPARE(w->shownValue(QStringLiteral("上一售单应收：￥")), QStringLiteral("0.00"));

        // The scanner types the digits and Enter into the goods box.
        QTest::keyClicks(w->goodsBox(), QStringLiteral("6901234567892"));
        // The goods box already has the focus after open(), so the digits and Return are sent to
        // it directly, with no selectAll. A scanner finds the box the same way.
        QTest::keyClick(w->goodsBox(), Qt::Key_Return);
        // If the scan raised any message, the failure output lists every message.
        QVERIFY2(f.messages.entries.isEmpty(), qPrintable(shown(f.messages).join('\n')));
        QCOMPARE(w->lineModel()->rowCount(), 1);
        QCOMPARE(cell(w, 0, "行号"), QStringLiteral("1"));
        QCOMPARE(cell(w, 0, "商品编号"), QStringLiteral("G001"));
        QCOMPARE(cell(w, 0, "商品名称"), QStringLiteral("矿泉水"));
        QCOMPARE(cell(w, 0, "单价"), QStringLiteral("2.50"));
        QCOMPARE(cell(w, 0, "合计金额"), QStringLiteral("2.50"));
        QCOMPARE(cell(w, 0, "利润"), QStringLiteral("1.30"));
        // A line that is not a gift shows the false literal of Zelvorin1 in its gift column.
        QCOMPARE(cell(w, 0, "是否赠送"), f.fx.dm.Zelvorin1.FalseLiteral());
        QCOMPARE(w->shownValue(QStringLiteral("总数量：")), QStringLiteral("1"));
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("2.50"));
        // After a scan the goods box is empty, the quantity box is back to 1, the focus stays in
        // the goods box and the new line is selected, ready for the next scan.
        QVERIFY(w->goodsBox()->text().isEmpty());
        QCOMPARE(w->quantityBox()->text(), QStringLiteral("1"));
        QCOMPARE(focused(), w->goodsBox());
        QCOMPARE(w->grid()->selectionModel()->selectedRows().value(0).row(), 0);
        // Hidden columns exist with no width on screen.
        for (const QString &c : SaleLineModel::HiddenCaptions()) QVERIFY(w->grid()->isColumnHidden(SaleLineModel::Column(c)));

        // A quantity typed first, then a second scan by goods number.
        enter(w->quantityBox(), QStringLiteral("3"));   // changes the last line: 3 bottles
        // The quantity typed after the scan changed the existing line, so there is still one line,
        // now worth 7.50.
        QCOMPARE(cell(w, 0, "数量"), QStringLiteral("3"));
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("7.50"));
        QCOMPARE(focused(), w->goodsBox());
        // Not the main window's frame: the window sits in the client area without border icons.
        QMdiSubWindow *sub = f.main->registry().subWindow(QStringLiteral("TfrmSale"));
        // The registry keeps the sub window that frames TfrmSale. Its flags must not carry the
        // close or minimise button hints.
        QVERIFY(sub);
        QVERIFY(!(sub->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!(sub->windowFlags() & Qt::WindowMinimizeButtonHint));
        // A second command brings the same window to the front.
        QVERIFY(f.main->RunCommand(QStringLiteral("销售管理")));
        // Running the command again opens nothing new: there is still one sub window and f.sale()
        // is the same object.
        QCOMPARE(f.main->clientArea()->subWindowList().size(), 1);
        QCOMPARE(f.sale(), w);
        // The screenshot is saved under the temp directory with the engine's name in the file
        // name, so each engine's run keeps its own image. A failed save fails the test.
        const QString dir = QDir::tempPath() + QStringLiteral("/zvpos-shots");
        QDir().mkpath(dir);
        QVERIFY(w->grab().save(dir + QStringLiteral("/TfrmSale-") + TestEngineName() + QStringLiteral(".png")));
    }

    void severalMatchesOpenTheList_data()
    {
        // Each row either cancels the selection list or chooses a goods item from it.
        QTest::addColumn<bool>("choose");
        QTest::newRow("cancelled") << false;
        QTest::newRow("chosen") << true;
    }
    void severalMatchesOpenTheList()
    {
        QFETCH(bool, choose);
        Fixture f;
        // Two goods whose names both contain the typed text and neither has a bar code, so Enter
        // in the goods box finds two matches and opens the selection list instead of adding a
        // line.
        f.addGoods(QStringLiteral("K1"), QStringLiteral("可乐小瓶"), QString(), QStringLiteral("3.00"));
        f.addGoods(QStringLiteral("K2"), QStringLiteral("可乐大瓶"), QString(), QStringLiteral("6.00"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        bool seen = false;
        int rows = 0;
        // The handler is registered before enter(), because the list opens during that call. The
        // handler records the row count and answers the dialog there, and the test checks seen
        // right after.
        WhenShown<TfrmInfoSel>([&](TfrmInfoSel *d) {
            seen = true;
            rows = d->grid()->rowCount();
            if (!choose) {
                QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
                return;
            }
            // Down moves from the first row to the second and Return chooses it. The expected K2
            // depends on the list showing K1 first.
            QTest::keyClick(d->grid(), Qt::Key_Down);   // the second: K2
            QTest::keyClick(d->grid(), Qt::Key_Return);
        });
        enter(w->goodsBox(), QStringLiteral("可乐"));
        QVERIFY(seen);
        QCOMPARE(rows, 2);
        // The focus may come back only after the dialog has closed and its events have run, so the
        // comparison is retried.
        QTRY_COMPARE(focused(), w->goodsBox());
        QVERIFY(f.messages.entries.isEmpty());
        if (!choose) {
            // A cancelled list leaves the receipt empty with a total of 0.00. A choice adds one
            // line for K2 at 6.00.
            QCOMPARE(w->lineModel()->rowCount(), 0);
            QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("0.00"));
        } else {
            QCOMPARE(w->lineModel()->rowCount(), 1);
            QCOMPARE(cell(w, 0, "商品编号"), QStringLiteral("K2"));
            QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("6.00"));
        }
        QCOMPARE(focused(), w->goodsBox());
    }

    void stockChecks_data()
    {
        // Only stock of exactly 0 is refused. A negative stock of −3 and a quantity of 10 against
        // a stock of 2 both sell, so the check does not compare the quantity with the stock.
        QTest::addColumn<double>("stock");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("message");
        QTest::newRow("stock 0") << 0.0 << "1" << "该商品的库存数量为0，不能再销售";
        QTest::newRow("stock -3") << -3.0 << "1" << "";
        QTest::newRow("10 of 2") << 2.0 << "10" << "";
    }
    void stockChecks()
    {
        QFETCH(double, stock);
        QFETCH(QString, quantity);
        QFETCH(QString, message);
        Fixture f;
        // The goods are created with the row's stock figure and the code "111", which the test
        // then scans.
        f.addGoods(QStringLiteral("S1"), QStringLiteral("面包"), QStringLiteral("111"), QStringLiteral("4.00"), QStringLiteral("0"),
                   QStringLiteral("0"), stock);
        TfrmSale *w = f.open();
        QVERIFY(w);
        // The quantity is typed before the goods (no line yet: nothing changes).
        enter(w->quantityBox(), quantity);
        // A quantity entered with no line to change leaves the receipt empty and becomes the
        // quantity of the next scan.
        QCOMPARE(w->lineModel()->rowCount(), 0);
        enter(w->goodsBox(), QStringLiteral("111"));
        if (message.isEmpty()) {
            QVERIFY(f.messages.entries.isEmpty());
            QCOMPARE(w->lineModel()->rowCount(), 1);
            QCOMPARE(cell(w, 0, "数量"), quantity);
            // The expected total is the quantity times 4.00, computed with Money: a quantity of 1
            // gives 4.00 and a quantity of 10 gives 40.00.
            QCOMPARE(w->shownValue(QStringLiteral("总额：")), Money::fromString(QStringLiteral("4")).times(quantity.toDouble()).toString());
        } else {
            // The only message is the error, and no line is added.
            QCOMPARE(shown(f.messages), QStringList{QStringLiteral("error:") + message});
            QCOMPARE(w->lineModel()->rowCount(), 0);
            QCOMPARE(focused(), w->goodsBox());
            // On refusal the scanned code stays selected in the goods box, so the next scan
            // replaces it.
            QCOMPARE(w->goodsBox()->selectedText(), QStringLiteral("111"));
        }
    }

    void checkBoxesExcludeEachOther()
    {
        Fixture f;
        TfrmSale *w = f.open();
        QVERIFY(w);
        // Keys act while the goods box has the focus.
        QTest::keyClick(w->goodsBox(), Qt::Key_F5);
        // F5 ticks the gift box and the goods box keeps the focus, so the next scan still lands
        // there.
        QVERIFY(w->giftCheck()->isChecked());
        QCOMPARE(focused(), w->goodsBox());
        // Text is put straight into the rate box so the test can see that ticking another box
        // clears it.
        w->rateBox()->setText(QStringLiteral("80"));
        // F6 ticks the price box, unticks the gift box and empties the rate box.
        QTest::keyClick(w->goodsBox(), Qt::Key_F6);
        QVERIFY(w->priceCheck()->isChecked());
        QVERIFY(!w->giftCheck()->isChecked());
        QVERIFY(w->rateBox()->text().isEmpty());
        w->priceBox()->setText(QStringLiteral("5"));
        // F7 pressed in the quantity box also ticks the rate box. It unticks the price box,
        // empties the price box and sends the focus back to the goods box.
        QTest::keyClick(w->quantityBox(), Qt::Key_F7);
        QVERIFY(w->rateCheck()->isChecked());
        QVERIFY(!w->priceCheck()->isChecked());
        QVERIFY(w->priceBox()->text().isEmpty());
        QCOMPARE(focused(), w->goodsBox());
        // Both text boxes are filled again so the test can see that F5 clears them together while
        // it ticks the gift box and unticks the rate box.
        w->priceBox()->setText(QStringLiteral("5"));
        w->rateBox()->setText(QStringLiteral("80"));
        QTest::keyClick(w->goodsBox(), Qt::Key_F5);
        QVERIFY(w->giftCheck()->isChecked());
        QVERIFY(!w->rateCheck()->isChecked());
        QVERIFY(w->priceBox()->text().isEmpty() && w->rateBox()->text().isEmpty());
        // F5 again unticks.
        QTest::keyClick(w->goodsBox(), Qt::Key_F5);
        // A second F5 unticks the gift box, so each key toggles its own box.
        QVERIFY(!w->giftCheck()->isChecked());
    }

    void checkBoxesFollowRights_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<int>("key");
        // Each row names the right that is taken away and the key of the box it governs: gift with
        // F5, price with F6, rate with F7.
        QTest::newRow("gift") << "允许销售时指定赠送" << int(Qt::Key_F5);
        QTest::newRow("price") << "允许销售时指定单价" << int(Qt::Key_F6);
        QTest::newRow("rate") << "允许销售时指定折率" << int(Qt::Key_F7);
    }
    void checkBoxesFollowRights()
    {
        QFETCH(QString, missing);
        QFETCH(int, key);
        QStringList rights = kSellerRights;
        rights.removeAll(missing);
        Fixture f(rights);
        TfrmSale *w = f.open();
        QVERIFY(w);
        QCheckBox *boxes[] = {w->giftCheck(), w->priceCheck(), w->rateCheck()};
        // Qt's codes for F5, F6 and F7 are consecutive, so key − Key_F5 gives 0, 1 or 2 and picks
        // the gift, price or rate box in the order of boxes.
        QCheckBox *box = boxes[key - Qt::Key_F5];
        // Only the box whose right is missing is disabled; the other two stay enabled.
        QVERIFY(!box->isEnabled());
        for (QCheckBox *other : boxes)
            if (other != box) QVERIFY(other->isEnabled());
        // The key of a disabled box leaves it unticked and raises no message.
        QTest::keyClick(w->goodsBox(), Qt::Key(key));
        QVERIFY(!box->isChecked());
        QVERIFY(f.messages.entries.isEmpty());
    }

    void specifiedPrice_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("rate");
        // The success row traced on a list price of 10.00: 8.5 is shown as 8.50, which is a rate
        // of 85 and a discount of 1.50. The value 5 is under the 6.00 minimum. A blank box and
        // "8x" are refused before the minimum is checked.
        QTest::newRow("above minimum") << "8.5" << "" << "8.50" << "85";
        QTest::newRow("below minimum") << "5" << "该商品的最低售价为:6.00元,不能低于最低售价销售" << "" << "";
        QTest::newRow("blank") << "" << "单价不能为空,请重新输入" << "" << "";
        QTest::newRow("not a number") << "8x" << "销售单价的金额格式有误,请您重新输入" << "" << "";
    }
    void specifiedPrice()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, price);
        QFETCH(QString, rate);
        Fixture f;
        // The goods have a list price of 10.00, a minimum of 6.00 and a cost of 4.00. The minimum
        // is what the "below minimum" row breaks.
        f.addGoods(QStringLiteral("P1"), QStringLiteral("饼干"), QStringLiteral("222"), QStringLiteral("10.00"), QStringLiteral("6.00"),
                   QStringLiteral("4.00"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        // With the price box ticked, a scan does not add a line. The goods wait until a price is
        // entered.
        QTest::keyClick(w->goodsBox(), Qt::Key_F6);
        enter(w->goodsBox(), QStringLiteral("222"));
        // The goods wait for their price: list price in the price box.
        QCOMPARE(w->lineModel()->rowCount(), 0);
        // While the goods wait, the price box holds the list price and has the focus.
        QCOMPARE(w->priceBox()->text(), QStringLiteral("10.00"));
        QCOMPARE(focused(), w->priceBox());
        // The box is emptied before typing, so the blank row types nothing and the box really is
        // empty when Return is pressed.
        w->priceBox()->clear();
        TypeText(w->priceBox(), typed);
        QTest::keyClick(w->priceBox(), Qt::Key_Return);
        if (message.isEmpty()) {
            QVERIFY(f.messages.entries.isEmpty());
            QCOMPARE(w->lineModel()->rowCount(), 1);
            QCOMPARE(cell(w, 0, "单价"), price);
            QCOMPARE(cell(w, 0, "原单价"), QStringLiteral("10.00"));
            QCOMPARE(cell(w, 0, "打折率"), rate);
            // The discount is the list price minus the typed price, 10.00 − 8.50 = 1.50. Only the
            // successful row gets here.
            QCOMPARE(cell(w, 0, "折让金额"), QStringLiteral("1.50"));
            QCOMPARE(w->shownValue(QStringLiteral("总额：")), price);
            QCOMPARE(focused(), w->goodsBox());
        } else {
            QCOMPARE(shown(f.messages), QStringList{QStringLiteral("error:") + message});
            // A refused price adds no line and keeps the focus in the price box for another try.
            QCOMPARE(w->lineModel()->rowCount(), 0);
            QCOMPARE(focused(), w->priceBox());
            // A corrected price still goes to the waiting goods.
            f.messages.clear();
            // After a refusal the goods are still waiting. The value 7 is above the 6.00 minimum,
            // so the line is added at 7.00.
            enter(w->priceBox(), QStringLiteral("7"));
            QVERIFY(f.messages.entries.isEmpty());
            QCOMPARE(w->lineModel()->rowCount(), 1);
            QCOMPARE(cell(w, 0, "单价"), QStringLiteral("7.00"));
        }
    }

    void specifiedRate_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("price");
        // Each rate is applied to the 10.00 list price. A rate of 90 gives 9.00. A rate of 50
        // gives 5.00, under the 6.00 minimum. A rate of 120 is outside the range 0 to 100.
        QTest::newRow("90 percent") << "90" << "" << "9.00";
        QTest::newRow("below minimum") << "50" << "该商品的最低售价为:6.00元,不能低于最低售价销售" << "";
        QTest::newRow("above 100") << "120" << "销售折率不能大于100或是小于0,请重新输入" << "";
    }
    void specifiedRate()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(QString, price);
        Fixture f;
        f.addGoods(QStringLiteral("P1"), QStringLiteral("饼干"), QStringLiteral("222"), QStringLiteral("10.00"), QStringLiteral("6.00"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        // F7 before the scan makes the goods wait for a rate. The price box shows the list price,
        // the rate box starts at 100, and the rate box has the focus.
        QTest::keyClick(w->goodsBox(), Qt::Key_F7);
        enter(w->goodsBox(), QStringLiteral("222"));
        QCOMPARE(w->priceBox()->text(), QStringLiteral("10.00"));
        QCOMPARE(w->rateBox()->text(), QStringLiteral("100"));
        QCOMPARE(focused(), w->rateBox());
        enter(w->rateBox(), typed);
        if (message.isEmpty()) {
            QVERIFY(f.messages.entries.isEmpty());
            QCOMPARE(w->lineModel()->rowCount(), 1);
            QCOMPARE(cell(w, 0, "单价"), price);
            // The rate column shows the typed rate, and the total equals the one line's price.
            QCOMPARE(cell(w, 0, "打折率"), typed);
            QCOMPARE(w->shownValue(QStringLiteral("总额：")), price);
        } else {
            QCOMPARE(shown(f.messages), QStringList{QStringLiteral("error:") + message});
            QCOMPARE(w->lineModel()->rowCount(), 0);
            // A refused rate adds no line and keeps the focus in the rate box for another try.
            QCOMPARE(focused(), w->rateBox());
        }
    }

    void priceBoxLeavesGoodsWaitingForRate()
    {
        Fixture f;
        f.addGoods(QStringLiteral("P1"), QStringLiteral("饼干"), QStringLiteral("222"), QStringLiteral("10.00"), QStringLiteral("6.00"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        QTest::keyClick(w->goodsBox(), Qt::Key_F7);
        enter(w->goodsBox(), QStringLiteral("222"));
        // Enter in the price box does not price goods that wait for a rate.
        enter(w->priceBox(), QStringLiteral("7"));
        // The 7 typed in the price box raises no message and adds no line. The goods keep waiting,
        // as receipt().pending shows.
        QVERIFY(f.messages.entries.isEmpty());
        QCOMPARE(w->lineModel()->rowCount(), 0);
        QVERIFY(w->receipt().pending);
        // The line is priced from the rate, 70 % of 10.00 = 7.00, not from the 7 entered earlier
        // in the price box. Pricing the goods ends the wait.
        enter(w->rateBox(), QStringLiteral("70"));
        QCOMPARE(w->lineModel()->rowCount(), 1);
        QCOMPARE(cell(w, 0, "单价"), QStringLiteral("7.00"));
        QVERIFY(!w->receipt().pending);
        // Del starts a new receipt with the boxes cleared and the check boxes off.
        f.messages.answers.enqueue(true);
        // The queued Yes answers the cancel question that Del asks because the receipt has a line.
        QTest::keyClick(w->goodsBox(), Qt::Key_Delete);
        QVERIFY(!w->rateCheck()->isChecked());
        QVERIFY(w->priceBox()->text().isEmpty() && w->rateBox()->text().isEmpty());
        // The quantity box goes back to 1 for the new receipt.
        QCOMPARE(w->quantityBox()->text(), QStringLiteral("1"));
    }

    void rerateAndRepriceLastLine()
    {
        Fixture f;
        f.addGoods(QStringLiteral("P1"), QStringLiteral("饼干"), QStringLiteral("222"), QStringLiteral("10.00"), QStringLiteral("6.00"),
                   QStringLiteral("4.00"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        // A quantity of 2 entered first applies to the next scan, so the line is 2 × 10.00.
        enter(w->quantityBox(), QStringLiteral("2"));
        enter(w->goodsBox(), QStringLiteral("222"));
        QCOMPARE(cell(w, 0, "数量"), QStringLiteral("2"));
        // The rate box re-rates the last line at its own quantity.
        QTest::keyClick(w->goodsBox(), Qt::Key_F7);
        // With the rate box ticked, the rate box changes the last line's price at its own
        // quantity: 80 % of 10.00 = 8.00, and 2 × 8.00 = 16.00.
        enter(w->rateBox(), QStringLiteral("80"));
        QVERIFY(f.messages.entries.isEmpty());
        QCOMPARE(cell(w, 0, "单价"), QStringLiteral("8.00"));
        QCOMPARE(cell(w, 0, "合计金额"), QStringLiteral("16.00"));
        QCOMPARE(cell(w, 0, "数量"), QStringLiteral("2"));
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("16.00"));
        // Under the minimum: refused, nothing changes.
        enter(w->rateBox(), QStringLiteral("55"));
        // A rate of 55 would give 5.50, under the 6.00 minimum, so the rate is refused and the
        // line keeps its 8.00 price.
        QCOMPARE(shown(f.messages), QStringList{QStringLiteral("error:该商品的最低售价为:6.00元,不能低于最低售价销售")});
        QCOMPARE(cell(w, 0, "单价"), QStringLiteral("8.00"));
        f.messages.clear();
        // F6 switches to the price box, and the typed price re-prices the same line: 7.50 is a
        // rate of 75 on 10.00. The total is 2 × 7.50 = 15.00 and the profit is (7.50 − 4.00) × 2 =
        // 7.00.
        QTest::keyClick(w->goodsBox(), Qt::Key_F6);
        enter(w->priceBox(), QStringLiteral("7.5"));
        QVERIFY(f.messages.entries.isEmpty());
        QCOMPARE(cell(w, 0, "单价"), QStringLiteral("7.50"));
        QCOMPARE(cell(w, 0, "合计金额"), QStringLiteral("15.00"));
        QCOMPARE(cell(w, 0, "打折率"), QStringLiteral("75"));
        QCOMPARE(cell(w, 0, "利润"), QStringLiteral("7.00"));
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("15.00"));
    }

    void giftLine()
    {
        Fixture f;
        f.addGoods(QStringLiteral("P1"), QStringLiteral("饼干"), QStringLiteral("222"), QStringLiteral("10.00"), QStringLiteral("6.00"),
                   QStringLiteral("4.00"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        // F5 before the quantity and the scan makes the next line a gift.
        QTest::keyClick(w->goodsBox(), Qt::Key_F5);
        enter(w->quantityBox(), QStringLiteral("2"));
        enter(w->goodsBox(), QStringLiteral("222"));
        // A gift line has a price and a total of 0.00. Its discount is the whole list amount, 2 ×
        // 10.00 = 20.00, and its profit is the negative cost, −2 × 4.00 = −8.00.
        QCOMPARE(cell(w, 0, "单价"), QStringLiteral("0.00"));
        QCOMPARE(cell(w, 0, "合计金额"), QStringLiteral("0.00"));
        QCOMPARE(cell(w, 0, "折让金额"), QStringLiteral("20.00"));
        QCOMPARE(cell(w, 0, "利润"), QStringLiteral("-8.00"));
        // The gift column shows the true literal of Zelvorin1.
        QCOMPARE(cell(w, 0, "是否赠送"), f.fx.dm.Zelvorin1.TrueLiteral());
    }

    void memberSwitchRefusedWithLines()
    {
        Fixture f;
        f.addGoods(QStringLiteral("G1"), QStringLiteral("牙刷"), QStringLiteral("333"), QStringLiteral("5.00"));
        f.addMember(QStringLiteral("M1"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("50"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        enter(w->goodsBox(), QStringLiteral("333"));
        // Home tries to switch back to the walk-in member while the receipt has a line, and gets
        // the switch refusal.
        QTest::keyClick(w->goodsBox(), Qt::Key_Home);
        const QString refusal = QStringLiteral("当前的销售还没有结束，不能进行会员的切换,如果需切换,请先单击【Del】,取消当前销售单");
        QCOMPARE(shown(f.messages), QStringList{QStringLiteral("error:") + refusal});
        QCOMPARE(focused(), w->goodsBox());
        f.messages.clear();
        // F2 moves the focus to the member box. A card entered there while a line exists gets the
        // same refusal. The walk-in member and the line both stay.
        QTest::keyClick(w->goodsBox(), Qt::Key_F2);
        QCOMPARE(focused(), w->memberBox());
        enter(w->memberBox(), QStringLiteral("C1"));
        QCOMPARE(shown(f.messages), QStringList{QStringLiteral("error:") + refusal});
        QCOMPARE(w->shownValue(QStringLiteral("会员姓名：")), QStringLiteral("无卡会员"));
        QCOMPARE(w->lineModel()->rowCount(), 1);
    }

    void memberByCardWithPasswordAndDebt()
    {
        Fixture f;
        f.addGoods(QStringLiteral("G1"), QStringLiteral("牙刷"), QStringLiteral("333"), QStringLiteral("5.00"));
        // The member is in debt, with a balance of −20, and has a password. The stored value is
        // the HashPassword result of the digits the dialog must accept.
        f.addMember(QStringLiteral("M7"), QStringLiteral("CARD-7"), QStringLiteral("李四"), QStringLiteral("-20"),
                    zv::HashPassword(QStringLiteral("4321")));
        TfrmSale *w = f.open();
        QVERIFY(w);
        QTest::keyClick(w->goodsBox(), Qt::Key_F2);
        QCOMPARE(focused(), w->memberBox());
        QString firstError;
        bool stayedOpen = false;
        // The handler first enters a wrong password. It reads the first captured message and
        // whether the dialog is still visible while the dialog is open, then enters the right
        // password.
        WhenShown<TfrmInput>([&](TfrmInput *d) {
            QTest::keyClicks(d->passwordField(), QStringLiteral("1111"));
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
            // texts().value(0) gives an empty string if nothing was captured, so a missing error
            // fails the comparison that follows.
            firstError = f.messages.texts().value(0);
            stayedOpen = d->isVisible();
            d->passwordField()->clear();
            QTest::keyClicks(d->passwordField(), QStringLiteral("4321"));
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        enter(w->memberBox(), QStringLiteral("CARD-7"));
        QCOMPARE(firstError, QStringLiteral("您所输入的密码有误,请您重新输入"));
        QVERIFY(stayedOpen);
        // There are two messages in order: the password error, then the information about the debt
        // with the balance shown as −20.00.
        QCOMPARE(shown(f.messages), (QStringList{QStringLiteral("error:您所输入的密码有误,请您重新输入"),
                                                 QStringLiteral("information:【注意】该会员卡内已欠款金额达：￥-20.00 元")}));
        QCOMPARE(w->shownValue(QStringLiteral("会员编号：")), QStringLiteral("M7"));
        QCOMPARE(w->shownValue(QStringLiteral("会员卡号：")), QStringLiteral("CARD-7"));
        QCOMPARE(w->shownValue(QStringLiteral("会员姓名：")), QStringLiteral("李四"));
        QCOMPARE(w->shownValue(QStringLiteral("会员类型：")), QStringLiteral("金卡会员"));
        QCOMPARE(w->shownValue(QStringLiteral("会员性别：")), QStringLiteral("女"));
        // The registration time is shown as year, month and day digits with no separators.
        QCOMPARE(w->shownValue(QStringLiteral("办卡时间：")), QStringLiteral("20240305"));
        QCOMPARE(w->shownValue(QStringLiteral("卡内金额：")), QStringLiteral("-20.00"));
        QCOMPARE(w->shownValue(QStringLiteral("累计积分：")), QStringLiteral("120"));
        // After a member is accepted, the member box is emptied and the focus returns to the goods
        // box.
        QVERIFY(w->memberBox()->text().isEmpty());
        QTRY_COMPARE(focused(), w->goodsBox());
        // The member's type rate prices the goods (90 %), and the debtor can buy.
        enter(w->goodsBox(), QStringLiteral("333"));
        // The member's 90 % type rate prices the 5.00 item at 4.50, and the negative balance does
        // not stop the sale.
        QCOMPARE(cell(w, 0, "单价"), QStringLiteral("4.50"));
        QCOMPARE(cell(w, 0, "打折率"), QStringLiteral("90"));
    }

    void memberPasswordCancelled()
    {
        Fixture f;
        f.addMember(QStringLiteral("M7"), QStringLiteral("CARD-7"), QStringLiteral("李四"), QStringLiteral("0"),
                    zv::HashPassword(QStringLiteral("4321")));
        TfrmSale *w = f.open();
        QVERIFY(w);
        // Cancelling the password dialog loads no member at all. The number field is empty, which
        // is different from the walk-in member, and no message is shown.
        WhenShown<TfrmInput>([](TfrmInput *d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); });
        enter(w->memberBox(), QStringLiteral("M7"));
        QVERIFY(f.messages.entries.isEmpty());
        QVERIFY(w->shownValue(QStringLiteral("会员编号：")).isEmpty());
        QTRY_COMPARE(focused(), w->memberBox());
        // Without a member no goods are sold.
        f.addGoods(QStringLiteral("G1"), QStringLiteral("牙刷"), QStringLiteral("333"), QStringLiteral("5.00"));
        // Goods added after the window opened are still found. The scan is refused only because no
        // member is loaded, and the focus goes back to the member box.
        enter(w->goodsBox(), QStringLiteral("333"));
        QCOMPARE(shown(f.messages), QStringList{QStringLiteral("error:请输入会员信息再进行商品销售")});
        QCOMPARE(focused(), w->memberBox());
        // Home brings the walk-in member back.
        f.messages.clear();
        // Home in the member box loads the walk-in member and moves the focus to the goods box.
        QTest::keyClick(w->memberBox(), Qt::Key_Home);
        QCOMPARE(w->shownValue(QStringLiteral("会员编号：")), QStringLiteral("000000000"));
        QCOMPARE(focused(), w->goodsBox());
    }

    void memberRefusals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // Empty text, an unknown card and text made of quotes and a comment marker all get the
        // same not-found refusal. LOST is found by its number, but its lost state gives its own
        // message.
        QTest::newRow("empty") << "" << "您输入的卡号或编号有误,请您重新输入";
        QTest::newRow("unknown") << "NOBODY" << "您输入的卡号或编号有误,请您重新输入";
        QTest::newRow("quote") << "' or 1=1 --" << "您输入的卡号或编号有误,请您重新输入";
        QTest::newRow("lost") << "LOST" << "该会员处于挂失状态，不能进行销售";
    }
    void memberRefusals()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Fixture f;
        // A single member with the lost state and no password. It is the only member the "lost"
        // row can find.
        f.addMember(QStringLiteral("LOST"), QStringLiteral("CL"), QStringLiteral("王五"), QStringLiteral("0"), QVariant(),
                    QStringLiteral("已挂失"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        enter(w->memberBox(), typed);
        QCOMPARE(shown(f.messages), QStringList{QStringLiteral("error:") + message});
        // After any refusal the number field is empty.
        QVERIFY(w->shownValue(QStringLiteral("会员编号：")).isEmpty());
        QCOMPARE(focused(), w->memberBox());
        // The typed text stays selected in the member box so the next entry replaces it. For the
        // empty row the selection is empty too.
        QCOMPARE(w->memberBox()->selectedText(), typed);
    }

    void removeLineAndRenumber()
    {
        Fixture f;
        f.addGoods(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("901"), QStringLiteral("1.00"));
        f.addGoods(QStringLiteral("B"), QStringLiteral("乙"), QStringLiteral("902"), QStringLiteral("2.00"));
        f.addGoods(QStringLiteral("C"), QStringLiteral("丙"), QStringLiteral("903"), QStringLiteral("3.00"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        // Three goods at 1.00, 2.00 and 3.00 scanned in turn make three lines worth 6.00.
        for (const char *code : {"901", "902", "903"}) enter(w->goodsBox(), QString::fromLatin1(code));
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("6.00"));
        // F8 to the list, up to the middle line, F9.
        QTest::keyClick(w->goodsBox(), Qt::Key_F8);
        // F8 gives the focus to the grid, where the latest line is selected after each scan. One
        // Up reaches the middle line B, and F9 removes it.
        QCOMPARE(focused(), w->grid());
        QTest::keyClick(w->grid(), Qt::Key_Up);
        QTest::keyClick(w->grid(), Qt::Key_F9);
        QCOMPARE(w->lineModel()->rowCount(), 2);
        QCOMPARE(cell(w, 0, "商品编号"), QStringLiteral("A"));
        // C moves up and is numbered 2. The totals become 1 + 1 = 2 items and 1.00 + 3.00 = 4.00.
        QCOMPARE(cell(w, 1, "商品编号"), QStringLiteral("C"));
        QCOMPARE(cell(w, 1, "行号"), QStringLiteral("2"));
        QCOMPARE(w->shownValue(QStringLiteral("总数量：")), QStringLiteral("2"));
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("4.00"));
        // The quantity box changes the last line, whichever is selected.
        w->grid()->selectRow(0);
        // Row 0 is selected, but the quantity still changes the last line. C becomes 4 × 3.00 =
        // 12.00, the item count becomes 1 + 4 = 5, and the total becomes 1.00 + 12.00 = 13.00.
        enter(w->quantityBox(), QStringLiteral("4"));
        QCOMPARE(cell(w, 0, "数量"), QStringLiteral("1"));
        QCOMPARE(cell(w, 1, "数量"), QStringLiteral("4"));
        QCOMPARE(cell(w, 1, "合计金额"), QStringLiteral("12.00"));
        QCOMPARE(w->shownValue(QStringLiteral("总数量：")), QStringLiteral("5"));
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("13.00"));
        // After the change the quantity box is back to 1.
        QCOMPARE(w->quantityBox()->text(), QStringLiteral("1"));
        // A quantity that is not a number is refused. The focus stays in the quantity box and the
        // total stays 13.00.
        enter(w->quantityBox(), QStringLiteral("x"));
        QCOMPARE(shown(f.messages), QStringList{QStringLiteral("error:销售数量的数字格式有误,请您重新输入")});
        QCOMPARE(focused(), w->quantityBox());
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("13.00"));
    }

    void cancelAndCloseQuestions()
    {
        Fixture f;
        f.addGoods(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("901"), QStringLiteral("1.00"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        enter(w->goodsBox(), QStringLiteral("901"));
        // The receipt number is kept so the test can see that a confirmed cancel starts a receipt
        // with another number.
        const QString number = w->receipt().number;
        // Del while the goods box has the focus: the question, No keeps the lines.
        f.messages.answers.enqueue(false);
        // A queued No answers Del's question, so the line stays.
        QTest::keyClick(w->goodsBox(), Qt::Key_Delete);
        QCOMPARE(shown(f.messages), QStringList{QStringLiteral("question:您确定要取消当前的销售单么？(Y/N)")});
        QCOMPARE(w->lineModel()->rowCount(), 1);
        // Esc with lines: No keeps the window.
        f.messages.clear();
        f.messages.answers.enqueue(false);
        // Esc with lines asks the exit question. With No the window stays open, as f.sale() shows
        // after settle lets any close run.
        QTest::keyClick(w->goodsBox(), Qt::Key_Escape);
        settle();
        QCOMPARE(shown(f.messages), QStringList{QStringLiteral("question:当前销售操作还未结束,您是否确定要退出？（Ｙ／Ｎ）")});
        QVERIFY(f.sale());
        // Del, Yes: a new receipt.
        f.messages.clear();
        // Yes answers Del's question. The wait before the key makes sure the new receipt number
        // differs from the old one.
        f.messages.answers.enqueue(true);
        QTest::qWait(1100);   // the next receipt number has another second
        QTest::keyClick(w->goodsBox(), Qt::Key_Delete);
        QCOMPARE(w->lineModel()->rowCount(), 0);
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("0.00"));
        // The new receipt has a different number, no lines, a total of 0.00 and the walk-in
        // member.
        QVERIFY(w->receipt().number != number);
        QCOMPARE(w->shownValue(QStringLiteral("会员编号：")), QStringLiteral("000000000"));
        // Esc without lines closes at once.
        f.messages.clear();
        // Esc on an empty receipt closes the window without a question, so no message is captured
        // and f.sale() becomes null.
        QTest::keyClick(w->goodsBox(), Qt::Key_Escape);
        settle();
        QVERIFY(f.messages.entries.isEmpty());
        QVERIFY(!f.sale());
    }

    void oddGoodsNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("found");
        // An apostrophe and brackets each match one goods name that contains them. Quote-only text
        // and text with a comment marker match no name and get the not-found refusal.
        QTest::newRow("apostrophe name") << "Kellogg's" << true;
        QTest::newRow("brackets") << "[大]" << true;
        QTest::newRow("injection") << "' or 1=1 --" << false;
        QTest::newRow("two quotes") << "''" << false;
    }
    void oddGoodsNames()
    {
        QFETCH(QString, typed);
        QFETCH(bool, found);
        Fixture f;
        // Both goods have no bar code, so only their names can match what is typed.
        f.addGoods(QStringLiteral("O1"), QStringLiteral("Kellogg's 玉米片"), QString(), QStringLiteral("12.80"));
        f.addGoods(QStringLiteral("O2"), QStringLiteral("牛奶[大](盒)"), QString(), QStringLiteral("5.00"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        // Each typed text matches one goods item or none, so no selection list opens.
        enter(w->goodsBox(), typed);
        if (found) {
            QVERIFY2(f.messages.entries.isEmpty(), qPrintable(shown(f.messages).join('\n')));
            QCOMPARE(w->lineModel()->rowCount(), 1);
        } else {
            QCOMPARE(shown(f.messages),
                     QStringList{QStringLiteral("error:该商品并不存在或是该商品已经被注销不能再销售,请您重新输入")});
            QCOMPARE(w->lineModel()->rowCount(), 0);
        }
        // The goods table still holds both rows after any of the lookups.
        QCOMPARE(f.fx.dm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\"")).toInt(), 2);
    }

    void commandPanel()
    {
        const QStringList windowRights = {QStringLiteral("商品档案_浏览"), QStringLiteral("会员充值_读写"),
                                          QStringLiteral("会员换卡管理_读写"), QStringLiteral("会员积分送礼_读写"),
                                          QStringLiteral("会员办卡押金处理_读写"), QStringLiteral("进货及退货管理_浏览"),
                                          QStringLiteral("销售及退货管理_浏览")};
        // The seller rights plus the rights of the windows behind the other labels. There is no
        // member archive right, so the Ctrl+F2 label starts disabled.
        Fixture f(kSellerRights + windowRights);
        f.addGoods(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("901"), QStringLiteral("1.00"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        // The goods label is enabled by the goods archive browse right in windowRights.
        QVERIFY(w->commandLabel(QStringLiteral("Ctrl+F1"))->isEnabled());
        QVERIFY(!w->commandLabel(QStringLiteral("Ctrl+F2"))->isEnabled());   // no member archive right
        // With their rights, the labels of other windows follow whether the
        // program has those windows.
        const struct { const char *key, *command; } others[] = {
            {"Ctrl+F3", "会员充值管理"}, {"Ctrl+F4", "会员换卡管理"}, {"Ctrl+F5", "会员积分送礼管理"},
            {"Ctrl+F6", "会员办卡押金处理"}, {"Ctrl+E", "销售退货"}, {"Ctrl+I", "进货管理"},
            {"Ctrl+O", "退货管理"}, {"Ctrl+F", "今日销售信息报表"}};
        // For each of these labels, being enabled must match whether the registry can open that
        // command's window. CommandTable::Find must know every listed command name, or the test
        // fails.
        for (const auto &o : others) {
            const Command *c = CommandTable::Find(QString::fromUtf8(o.command));
            QVERIFY(c);
            QCOMPARE(w->commandLabel(QString::fromLatin1(o.key))->isEnabled(), f.main->registry().isAvailable(*c));
        }
        // Every one of these labels is enabled with the seller rights. The key name appears in the
        // failure output.
        for (const char *key : {"F1", "F2", "Home", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "Del", "Ctrl+K", "Ctrl+T", "End", "Esc"})
            QVERIFY2(w->commandLabel(QString::fromLatin1(key))->isEnabled(), key);
        // A disabled label's key does nothing.
        QTest::keyClick(w->goodsBox(), Qt::Key_F2, Qt::ControlModifier);
        // Ctrl+F2 on its disabled label shows no message and opens no window.
        QVERIFY(f.messages.entries.isEmpty());
        QCOMPARE(f.main->clientArea()->subWindowList().size(), 1);

        // Ctrl+T toggles the grid lines and the caption.
        QCOMPARE(w->commandLabel(QStringLiteral("Ctrl+T"))->text(), TfrmSale::GridLinesOffCaption());
        // Ctrl+T turns the grid lines off and swaps the label to the other caption. A second
        // Ctrl+T turns the lines back on.
        QTest::keyClick(w->goodsBox(), Qt::Key_T, Qt::ControlModifier);
        QVERIFY(!w->grid()->showGrid());
        QCOMPARE(w->commandLabel(QStringLiteral("Ctrl+T"))->text(), TfrmSale::GridLinesOnCaption());
        QTest::keyClick(w->goodsBox(), Qt::Key_T, Qt::ControlModifier);
        QVERIFY(w->grid()->showGrid());

        // Ctrl+F1: the goods list, read-only, every goods item.
        QTest::keyClick(w->goodsBox(), Qt::Key_F1, Qt::ControlModifier);
        // Ctrl+F1 opens the goods list as a second sub window with no message.
        auto *goods = qobject_cast<TfrmSpRec *>(f.main->registry().window(QStringLiteral("TfrmSpRec")));
        QVERIFY(goods);
        QCOMPARE(f.main->clientArea()->subWindowList().size(), 2);
        QVERIFY(f.messages.entries.isEmpty());
        // The goods list is closed and allowed to go before the rights change, so the next click
        // has to open it again.
        f.main->registry().subWindow(QStringLiteral("TfrmSpRec"))->close();
        settle();

        // The right taken away while the window is open: a click says so.
        f.fx.grantOnly(kSellerRights);
        // The label was enabled when the window opened and stays enabled after the right is taken
        // away.
        QLabel *label = w->commandLabel(QStringLiteral("Ctrl+F1"));
        QVERIFY(label->isEnabled());
        // The click checks the right when it happens, shows the no-right error and opens nothing.
        QTest::mouseClick(label, Qt::LeftButton, {}, label->rect().center());
        QCOMPARE(shown(f.messages), QStringList{QStringLiteral("error:您没有这个权限!")});
        QVERIFY(!f.main->registry().window(QStringLiteral("TfrmSpRec")));

        // A click on the F5 label ticks the gift box as the key does.
        f.messages.clear();
        // A click on the F5 label ticks the gift box as the key does, and the focus stays in the
        // goods box.
        QLabel *gift = w->commandLabel(QStringLiteral("F5"));
        QTest::mouseClick(gift, Qt::LeftButton, {}, gift->rect().center());
        QVERIFY(w->giftCheck()->isChecked());
        QCOMPARE(focused(), w->goodsBox());
    }

    void windowIsDraggedByItsSurface()
    {
        Fixture f;
        TfrmSale *w = f.open();
        QVERIFY(w);
        QMdiSubWindow *sub = f.main->registry().subWindow(QStringLiteral("TfrmSale"));
        // The sub window's position before the drag, to compare the offset with afterwards.
        const QPoint before = sub->pos();
        // A free point: the margin at the window's left edge.
        const QPoint grip(3, w->height() / 2);
        // The press is at x = 3, halfway down the window, a point that the margin leaves free.
        QTest::mousePress(w, Qt::LeftButton, {}, grip);
        // The move event is built by hand so it carries the held left button, with its global
        // position mapped from the moved point.
        QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(-30, -20)), w->mapToGlobal(QPointF(grip + QPoint(-30, -20))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        QTest::mouseRelease(w, Qt::LeftButton, {}, grip + QPoint(-30, -20));
        // The sub window moved by exactly the drag offset of (−30, −20).
        QCOMPARE(sub->pos(), before + QPoint(-30, -20));
    }

    void databaseFailureKeepsReceipt()
    {
        Fixture f;
        f.addGoods(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("901"), QStringLiteral("1.00"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        enter(w->goodsBox(), QStringLiteral("901"));
        // Renaming the goods table makes the next lookup fail. The name is restored right after
        // that scan, so later steps find the table again.
        f.db().exec(QStringLiteral("ALTER TABLE \"商品档案\" RENAME TO \"商品档案_x\""));
        enter(w->goodsBox(), QStringLiteral("901"));
        f.db().exec(QStringLiteral("ALTER TABLE \"商品档案_x\" RENAME TO \"商品档案\""));
        // The failure is shown as exactly one error whose text starts with the database failure
        // prefix. The existing line and its 1.00 total stay.
        QCOMPARE(f.messages.entries.size(), 1);
        QCOMPARE(f.messages.entries[0].kind, QStringLiteral("error"));
        QVERIFY(f.messages.entries[0].text.startsWith(QStringLiteral("数据库操作失败")));
        QCOMPARE(w->lineModel()->rowCount(), 1);
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("1.00"));
        // The window goes on working.
        f.messages.clear();
        // Scanning the same code again adds a second line, which shows that the window recovered
        // from the failure.
        enter(w->goodsBox(), QStringLiteral("901"));
        QVERIFY(f.messages.entries.isEmpty());
        QCOMPARE(w->lineModel()->rowCount(), 2);
    }

    void customerDisplayGetsLineAmounts()
    {
        Fixture f;
        f.addGoods(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("901"), QStringLiteral("1.25"));
        f.addGoods(QStringLiteral("B"), QStringLiteral("乙"), QStringLiteral("902"), QStringLiteral("30.00"));
        zv::PseudoTerminal pty;
        QVERIFY(pty.isValid());
        // The display settings are set before the window opens, so the window sends its amounts to
        // the pseudo-terminal's slave path at 9600 baud.
        f.fx.dm.Device.是否有顾客显示器 = true;
        f.fx.dm.Device.顾显端口 = pty.slavePath();
        f.fx.dm.Device.顾显波特率 = 9600;
        TfrmSale *w = f.open();
        QVERIFY(w);
        // A, B and A again make three lines. Each scan hands its line amount to the display queue.
        for (const char *code : {"901", "902", "901"}) enter(w->goodsBox(), QString::fromLatin1(code));
        // The three lines are on screen while the display is still being fed.
        QCOMPARE(w->lineModel()->rowCount(), 3);
        // The lines are already on screen while sends are still pending, so the scans did not wait
        // for the device.
        QVERIFY(w->display().pending() > 0);
        QVERIFY(w->display().waitIdle(10000));
        // Three frames in scan order: each is the line amount followed by indicator 1, the same
        // bytes that shown() builds in the queue test. The second A repeats 1.25.
        const QByteArray expected = QByteArray("\x1bQA1.25\r\x1bs1") + "\x1bQA30.00\r\x1bs1" + "\x1bQA1.25\r\x1bs1";
        QCOMPARE(pty.read(expected.size(), 3000), expected);
        QVERIFY(f.messages.entries.isEmpty());
    }

    void settleWithF10()
    {
        Fixture f;
        // A stock of 10 for each item, so the posted sale's effect on stock can be checked as a
        // difference.
        f.addGoods(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("901"), QStringLiteral("1.25"), QStringLiteral("0"),
                   QStringLiteral("0"), 10);
        f.addGoods(QStringLiteral("B"), QStringLiteral("乙"), QStringLiteral("902"), QStringLiteral("30.00"), QStringLiteral("0"),
                   QStringLiteral("0"), 10);
        zv::PseudoTerminal pty;
        QVERIFY(pty.isValid());
        f.fx.dm.Device.是否有顾客显示器 = true;
        f.fx.dm.Device.顾显端口 = pty.slavePath();
        f.fx.dm.Device.顾显波特率 = 9600;
        TfrmSale *w = f.open();
        QVERIFY(w);
        // The quantity of 2 applies to A. The box then goes back to 1, so B is one item. The total
        // is 2 × 1.25 + 30.00 = 32.50.
        enter(w->quantityBox(), QStringLiteral("2"));
        enter(w->goodsBox(), QStringLiteral("901"));
        enter(w->goodsBox(), QStringLiteral("902"));
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("32.50"));
        // The receipt number is kept to find the posted rows afterwards.
        const QString number = w->receipt().number;
        QString due;
        // The handler reads the amount due, replaces the cash box's text with 50 and confirms.
        WhenShown<TfrmSaleJZ>([&](TfrmSaleJZ *d) {
            due = d->dueEdit()->text();
            d->cashEdit()->selectAll();
            TypeText(d->cashEdit(), QStringLiteral("50"));
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        QTest::keyClick(w->goodsBox(), Qt::Key_F10);
        QVERIFY2(f.messages.entries.isEmpty(), qPrintable(shown(f.messages).join('\n')));
        QCOMPARE(due, QStringLiteral("32.50"));
        // Posted: the receipt row, its lines and the stock.
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售单\" WHERE \"单号\"=?"), {number}).toInt(), 1);
        // Cash of 50.00 against 32.50 due gives change of 17.50. These queries have no filter
        // because this is the only receipt posted.
        QCOMPARE(Money::fromVariant(f.db().scalar(QStringLiteral("SELECT \"现金支付\" FROM \"销售单\""))).toString(),
                 QStringLiteral("50.00"));
        QCOMPARE(Money::fromVariant(f.db().scalar(QStringLiteral("SELECT \"找零金额\" FROM \"销售单\""))).toString(),
                 QStringLiteral("17.50"));
        // The two lines are posted under the receipt number, and stock drops by each quantity: 10
        // − 2 = 8 and 10 − 1 = 9.
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售单信息\" WHERE \"销售单号\"=?"), {number}).toInt(), 2);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"库存数量\" FROM \"商品档案\" WHERE \"编号\"='A'")).toDouble(), 8.0);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"库存数量\" FROM \"商品档案\" WHERE \"编号\"='B'")).toDouble(), 9.0);
        // A new receipt, with the last one's figures in the header.
        QCOMPARE(w->lineModel()->rowCount(), 0);
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("0.00"));
        // The new receipt's header shows the last receipt's figures: 32.50 due, 50.00 cash, 0.00
        // by card and 17.50 change.
        QCOMPARE(w->shownValue(QStringLiteral("上一售单应收：￥")), QStringLiteral("32.50"));
        QCOMPARE(w->shownValue(QStringLiteral("上一售单现付：￥")), QStringLiteral("50.00"));
        QCOMPARE(w->shownValue(QStringLiteral("上一售单卡付：￥")), QStringLiteral("0.00"));
        QCOMPARE(w->shownValue(QStringLiteral("上一售单找零：￥")), QStringLiteral("17.50"));
        QCOMPARE(w->shownValue(QStringLiteral("会员编号：")), QStringLiteral("000000000"));
        QTRY_COMPARE(focused(), w->goodsBox());
        // The display showed each line, then the total with indicator 4.
        QVERIFY(w->display().waitIdle(10000));
        // The first frame is A's line amount of 2.50, then B's 30.00, then the 32.50 total with
        // indicator 4.
        const QByteArray expected = QByteArray("\x1bQA2.50\r\x1bs1") + "\x1bQA30.00\r\x1bs1" + "\x1bQA32.50\r\x1bs4";
        QCOMPARE(pty.read(expected.size(), 3000), expected);
    }

    void settlementCancelledKeepsReceipt()
    {
        Fixture f;
        f.addGoods(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("901"), QStringLiteral("1.25"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        enter(w->goodsBox(), QStringLiteral("901"));
        // Cancelling the settlement dialog posts nothing. The line stays and the last-receipt
        // figures stay 0.00.
        WhenShown<TfrmSaleJZ>([](TfrmSaleJZ *d) { QTest::mouseClick(d->cancelButton(), Qt::LeftButton); });
        QTest::keyClick(w->goodsBox(), Qt::Key_F10);
        QCOMPARE(w->lineModel()->rowCount(), 1);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售单\"")).toInt(), 0);
        QCOMPARE(w->shownValue(QStringLiteral("上一售单应收：￥")), QStringLiteral("0.00"));
        QTRY_COMPARE(focused(), w->goodsBox());
    }

    void holdAndRecall()
    {
        Fixture f;
        f.addGoods(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("901"), QStringLiteral("1.25"));
        f.addGoods(QStringLiteral("B"), QStringLiteral("乙"), QStringLiteral("902"), QStringLiteral("3.00"));
        f.addMember(QStringLiteral("M1"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("50"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        enter(w->memberBox(), QStringLiteral("C1"));
        enter(w->goodsBox(), QStringLiteral("901"));
        enter(w->goodsBox(), QStringLiteral("902"));
        // At the member's 90 % rate, 1.25 gives 1.125 and 3.00 gives 2.70, which come to 3.83 once
        // rounded to fen.
        const QString total = w->shownValue(QStringLiteral("总额："));
        QCOMPARE(total, QStringLiteral("3.83"));   // 90 % of each line
        f.messages.answers.enqueue(true);
        // Ctrl+U with Yes queued asks the hold question and empties the receipt. The walk-in
        // member comes back, and the held-lines table gets one row per line, two here.
        QTest::keyClick(w->goodsBox(), Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(shown(f.messages), QStringList{QStringLiteral("question:您是否确定要把该单子挂起(Y/N)")});
        QCOMPARE(w->lineModel()->rowCount(), 0);
        QCOMPARE(w->shownValue(QStringLiteral("会员编号：")), QStringLiteral("000000000"));
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售挂单信息\"")).toInt(), 2);

        f.messages.clear();
        // Ctrl+G opens the held list, and OK recalls the receipt. Both lines come back in their
        // order, with the same total and member M1.
        WhenShown<TfrmSaleUp>([](TfrmSaleUp *d) { QTest::mouseClick(d->okButton(), Qt::LeftButton); });
        QTest::keyClick(w->goodsBox(), Qt::Key_G, Qt::ControlModifier);
        QVERIFY2(f.messages.entries.isEmpty(), qPrintable(shown(f.messages).join('\n')));
        QCOMPARE(w->lineModel()->rowCount(), 2);
        QCOMPARE(cell(w, 1, "商品编号"), QStringLiteral("B"));
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), total);
        QCOMPARE(w->shownValue(QStringLiteral("会员编号：")), QStringLiteral("M1"));
        QTRY_COMPARE(focused(), w->goodsBox());
    }

    void memberByCardReader_data()
    {
        QTest::addColumn<QString>("model");
        // Each reader model reads the same simulated card.
        QTest::newRow("HCE302") << "HCE302";
        QTest::newRow("GHC715") << "GHC715";
    }
    void memberByCardReader()
    {
        QFETCH(QString, model);
        Fixture f;
        f.addMember(QStringLiteral("M9"), QStringLiteral("CARD-9"), QStringLiteral("赵六"), QStringLiteral("8"));
        zv::MsrSimulator sim;
        QVERIFY(sim.isValid());
        // Only the middle track of the simulated card carries data. The reader settings below
        // select track 2.
        sim.presentCard(QString(), QStringLiteral("CARD-9"), QString());
        f.fx.dm.Device.是否有磁卡读写器 = true;
        f.fx.dm.Device.磁卡读写器类型 = model;
        f.fx.dm.Device.磁卡读写器端口 = sim.portPath();
        f.fx.dm.Device.磁卡读写器磁道 = 2;
        TfrmSale *w = f.open();
        QVERIFY(w);
        // With a reader configured, the read-card button is enabled.
        QVERIFY(w->readCardButton()->isEnabled());
        // F1 reads the card and loads M9 with a balance of 8.00. The member box stays empty and
        // the focus returns to the goods box.
        QTest::keyClick(w->goodsBox(), Qt::Key_F1);
        QVERIFY2(f.messages.entries.isEmpty(), qPrintable(shown(f.messages).join('\n')));
        QCOMPARE(w->shownValue(QStringLiteral("会员编号：")), QStringLiteral("M9"));
        QCOMPARE(w->shownValue(QStringLiteral("卡内金额：")), QStringLiteral("8.00"));
        QVERIFY(w->memberBox()->text().isEmpty());
        QTRY_COMPARE(focused(), w->goodsBox());
    }

    void memberPickerWithoutReader_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("F1") << true;
        QTest::newRow("button") << false;
    }
    void memberPickerWithoutReader()
    {
        QFETCH(bool, byKey);
        Fixture f;
        f.addMember(QStringLiteral("M1"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("50"));
        // With no reader configured, the read-card button is disabled, and both F1 and the pick
        // button open the member list instead.
        f.fx.dm.Device.是否有磁卡读写器 = false;
        TfrmSale *w = f.open();
        QVERIFY(w);
        QVERIFY(!w->readCardButton()->isEnabled());
        bool seen = false;
        // The handler filters the list by the name, refreshes it, picks the first row and
        // confirms.
        WhenShown<TfrmMemList>([&](TfrmMemList *d) {
            seen = true;
            TypeText(d->filterField(), QStringLiteral("张三"));
            d->refresh();
            d->grid()->setCurrentCell(0, 0);
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        if (byKey) QTest::keyClick(w->goodsBox(), Qt::Key_F1);
        else QTest::mouseClick(w->memberPickButton(), Qt::LeftButton);
        QVERIFY(seen);
        QVERIFY(f.messages.entries.isEmpty());
        QCOMPARE(w->shownValue(QStringLiteral("会员编号：")), QStringLiteral("M1"));
        QCOMPARE(w->shownValue(QStringLiteral("会员姓名：")), QStringLiteral("张三"));
        QTRY_COMPARE(focused(), w->goodsBox());
    }

    void goodsPickerShowsGoodsOnSale()
    {
        Fixture f;
        f.addGoods(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("901"), QStringLiteral("1.00"));
        f.addGoods(QStringLiteral("B"), QStringLiteral("乙"), QStringLiteral("902"), QStringLiteral("2.00"));
        f.addGoods(QStringLiteral("X"), QStringLiteral("停售"), QStringLiteral("909"), QStringLiteral("9.00"));
        // X is cancelled after it is inserted, so the picker must leave it out.
        f.db().exec(QStringLiteral("UPDATE \"商品档案\" SET \"是否注销\"=? WHERE \"编号\"='X'"), {true});
        TfrmSale *w = f.open();
        QVERIFY(w);
        QStringList listed;
        WhenShown<TfrmInfoSel>([&](TfrmInfoSel *d) {
            for (int r = 0; r < d->grid()->rowCount(); ++r) listed << d->grid()->item(r, 0)->text();
            // The list opened from the goods pick button hides its select-all and clear buttons.
            QVERIFY(!d->selectAllButton()->isVisible() && !d->clearButton()->isVisible());
            // Row 1 is B, given the A, B order checked after the dialog closes.
            d->grid()->setCurrentCell(1, 0);
            QTest::mouseClick(d->chooseButton(), Qt::LeftButton);
        });
        QTest::mouseClick(w->goodsPickButton(), Qt::LeftButton);
        // Only the goods on sale are listed, in the order A, B.
        QCOMPARE(listed, (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        QVERIFY(f.messages.entries.isEmpty());
        QCOMPARE(w->lineModel()->rowCount(), 1);
        QCOMPARE(cell(w, 0, "商品编号"), QStringLiteral("B"));
        QTRY_COMPARE(focused(), w->goodsBox());
    }

    // Whenever the sale window becomes active again, the keys go to the goods
    // box: a bar code typed at scanner speed makes one line of quantity 1,
    // wherever the focus was when the window was left.
    void scannerReachesGoodsBoxWhenActivated_data()
    {
        QTest::addColumn<QString>("path");
        // The four ways the sale window becomes active again: its tool-bar button, a click on its
        // title, closing the window over it, and its menu command.
        QTest::newRow("tool-bar button") << "toolbar";
        QTest::newRow("click on the title") << "title";
        QTest::newRow("another window closed") << "closed";
        QTest::newRow("menu command") << "menu";
    }
    void scannerReachesGoodsBoxWhenActivated()
    {
        QFETCH(QString, path);
        // The goods archive read-write right lets the 商品档案 command open the goods window over the
        // sale window.
        Fixture f(kSellerRights + QStringList{QStringLiteral("商品档案_读写")});
        f.addGoods(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("6963937808955"), QStringLiteral("1.50"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        // The cashier was in the quantity box when another window opened.
        QTest::keyClick(w->goodsBox(), Qt::Key_F4);
        // F4 moved the focus to the quantity box, the place a scan must not land when the window
        // comes back.
        QCOMPARE(focused(), w->quantityBox());
        QVERIFY(f.main->RunCommand(QStringLiteral("商品档案")));
        QMdiSubWindow *goods = f.main->registry().subWindow(QStringLiteral("TfrmSpRec"));
        QVERIFY(goods);
        // The goods window is now the active sub window.
        QCOMPARE(f.main->clientArea()->activeSubWindow(), goods);
        QMdiSubWindow *saleSub = f.main->registry().subWindow(QStringLiteral("TfrmSale"));
        if (path == QLatin1String("toolbar")) {
            QTest::mouseClick(f.main->toolButton(QStringLiteral("销售管理")), Qt::LeftButton);
        } else if (path == QLatin1String("title")) {
            // Out from under the goods window, then a click on its title.
            saleSub->move(goods->geometry().bottomLeft() + QPoint(0, -20));
            // The goods window is halved in height and the sale window moved down, so its title is
            // clear. The click is 8 pixels from its top, in the middle of its width.
            goods->resize(goods->width(), goods->height() / 2);
            QTest::mouseClick(saleSub, Qt::LeftButton, {}, QPoint(saleSub->width() / 2, 8));
        } else if (path == QLatin1String("closed")) {
            // Closing the goods window makes the sale window active again.
            goods->close();
        } else {
            QVERIFY(f.main->RunCommand(QStringLiteral("销售管理")));
        }
        settle();
        // The sale window must be active, and the focus must be in the goods box, not the quantity
        // box where it was left.
        QTRY_COMPARE(f.main->clientArea()->activeSubWindow(), saleSub);
        QWidget *keys = focused();
        QVERIFY(keys);
        QCOMPARE(keys, w->goodsBox());
        // The digits go to whatever has the focus. If the focus had stayed in the quantity box, no
        // line would appear.
        TypeText(keys, QStringLiteral("6963937808955"));
        QTest::keyClick(keys, Qt::Key_Return);
        QVERIFY2(f.messages.entries.isEmpty(), qPrintable(shown(f.messages).join('\n')));
        QCOMPARE(w->lineModel()->rowCount(), 1);
        // The single line has a quantity of 1, so none of the digits went into the quantity box.
        QCOMPARE(cell(w, 0, "数量"), QStringLiteral("1"));
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("1.50"));
        // Closes the goods window if it is still open after this path.
        if (QMdiSubWindow *g = f.main->registry().subWindow(QStringLiteral("TfrmSpRec"))) g->close();
    }

    // The quantity box selects its whole text when it gets the focus, by key
    // or by a click: what is typed replaces the "1".
    void quantityBoxSelectsItsTextOnFocus()
    {
        Fixture f;
        f.addGoods(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("901"), QStringLiteral("2.00"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        // The click lands near the box's left edge, inside its text.
        QTest::mouseClick(w->quantityBox(), Qt::LeftButton, {}, QPoint(4, w->quantityBox()->height() / 2));
        QTRY_COMPARE(focused(), w->quantityBox());
        // The selection is retried, since it follows the focus change.
        QTRY_COMPARE(w->quantityBox()->selectedText(), QStringLiteral("1"));
        // The typed 3 replaces the selected "1".
        QTest::keyClicks(w->quantityBox(), "3");
        QCOMPARE(w->quantityBox()->text(), QStringLiteral("3"));
        // F3 moves the focus to the goods box, and the scan makes a line of 3.
        QTest::keyClick(w->quantityBox(), Qt::Key_F3);
        QCOMPARE(focused(), w->goodsBox());
        QTest::keyClicks(w->goodsBox(), "901");
        QTest::keyClick(w->goodsBox(), Qt::Key_Return);
        QCOMPARE(cell(w, 0, "数量"), QStringLiteral("3"));
        // F4 back to the quantity box shows "1" again, wholly selected.
        QTest::keyClick(w->goodsBox(), Qt::Key_F4);
        QCOMPARE(w->quantityBox()->selectedText(), QStringLiteral("1"));
    }

    // A child window opened over the sale window gives the keyboard back when
    // it closes, with the sale window in the state it had; the graphic menu
    // stays beneath it.
    void closingAChildGivesTheSaleWindowBack_data()
    {
        QTest::addColumn<QString>("child");
        QTest::addColumn<bool>("maximised");
        // Each child is opened over a maximised and over a normal sale window. The children are
        // the goods list by Ctrl+F1, the parameter window closed with its cancel button, and the
        // goods window from the tool bar.
        QTest::newRow("Ctrl+F1, maximised") << "ctrlf1" << true;
        QTest::newRow("Ctrl+F1, normal") << "ctrlf1" << false;
        QTest::newRow("系统参数 取消, maximised") << "param" << true;
        QTest::newRow("系统参数 取消, normal") << "param" << false;
        QTest::newRow("tool-bar 商品档案, maximised") << "goods" << true;
        QTest::newRow("tool-bar 商品档案, normal") << "goods" << false;
    }
    void closingAChildGivesTheSaleWindowBack()
    {
        QFETCH(QString, child);
        QFETCH(bool, maximised);
        // The rights let the goods archive and 系统参数 open as children.
        Fixture f(kSellerRights + QStringList{QStringLiteral("商品档案_读写"), QStringLiteral("系统参数设置")});
        f.addGoods(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("901"), QStringLiteral("2.00"));
        // The main window is built by hand so the graphic menu is turned on before the sale window
        // opens.
        f.main = std::make_unique<TfrmMain>();
        f.main->resize(1280, 860);
        f.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.main.get()));
        // The graphic menu is registered as TfrmLoad and must stay beneath the sale window.
        f.main->ApplyGraphicMenuSetting(true);
        QMdiSubWindow *menu = f.main->registry().subWindow(QStringLiteral("TfrmLoad"));
        QVERIFY(menu);
        QVERIFY(f.main->RunCommand(QStringLiteral("销售管理")));
        TfrmSale *w = f.sale();
        QVERIFY(w);
        QMdiSubWindow *saleSub = f.main->registry().subWindow(QStringLiteral("TfrmSale"));
        // The sale window is put in the row's state. Its normal geometry is recorded after settle,
        // for comparison once the child has gone.
        if (maximised) saleSub->showMaximized();
        else saleSub->showNormal();
        settle();
        QTRY_COMPARE(focused(), w->goodsBox());
        const QRect normalPlace = saleSub->geometry();
        QCOMPARE(saleSub->isMaximized(), maximised);

        QString cls;
        // The three ways to open the child, each recording the child's class name for the registry
        // lookups.
        if (child == QLatin1String("ctrlf1")) {
            QTest::keyClick(w->goodsBox(), Qt::Key_F1, Qt::ControlModifier);
            cls = QStringLiteral("TfrmSpRec");
        } else if (child == QLatin1String("param")) {
            QVERIFY(f.main->RunCommand(QStringLiteral("系统参数")));
            cls = QStringLiteral("TfrmParam");
        } else {
            QTest::mouseClick(f.main->toolButton(QStringLiteral("商品档案")), Qt::LeftButton);
            cls = QStringLiteral("TfrmSpRec");
        }
        QMdiSubWindow *sub = f.main->registry().subWindow(cls);
        QVERIFY(sub);
        QTRY_COMPARE(f.main->clientArea()->activeSubWindow(), sub);
        // The sale window keeps its maximised or normal state while the child is active.
        QCOMPARE(saleSub->isMaximized(), maximised);
        if (child == QLatin1String("param")) {
            // The parameter window is left through its cancel button, found by object name.
            auto *cancel = sub->findChild<QPushButton *>(QStringLiteral("BtnCancel"));
            QVERIFY(cancel);
            QTest::mouseClick(cancel, Qt::LeftButton);
        } else {
            // The other children get Esc at the focus widget, or at the sub window if nothing has
            // the focus. They are closed directly if Esc left them open.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : sub, Qt::Key_Escape);
            if (f.main->registry().window(cls)) sub->close();
        }
        settle();
        // The child is gone, and the sale window is active again in the same state. In the normal
        // state it keeps the same geometry. The menu is not maximised.
        QTRY_VERIFY(!f.main->registry().window(cls));
        QTRY_COMPARE(f.main->clientArea()->activeSubWindow(), saleSub);
        QCOMPARE(saleSub->isMaximized(), maximised);
        if (!maximised) QCOMPARE(saleSub->geometry(), normalPlace);
        QVERIFY(!menu->isMaximized());
        // StackingOrder lists the sub windows from bottom to top, so the last one is the sale
        // window on top.
        const QList<QMdiSubWindow *> stack = f.main->clientArea()->subWindowList(QMdiArea::StackingOrder);
        QCOMPARE(stack.last(), saleSub);
        QTRY_COMPARE(focused(), w->goodsBox());
        // The scan is typed into whatever has the focus and must make a line without any message.
        TypeText(focused(), QStringLiteral("901"));
        QTest::keyClick(focused(), Qt::Key_Return);
        QVERIFY2(f.messages.entries.isEmpty(), qPrintable(shown(f.messages).join('\n')));
        QCOMPARE(w->lineModel()->rowCount(), 1);
    }

    // A quantity a till cannot mean is refused at entry: nothing is added or
    // changed, the quantity box takes the keyboard again.
    void quantityRefusedAtEntry_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("message");
        // Zero and negative quantities, with or without decimals, get the must-be-positive
        // message.
        const QString notPositive = QStringLiteral("销售数量必须大于0,请您重新输入");
        QTest::newRow("0") << "0" << notPositive;
        QTest::newRow("0.00") << "0.00" << notPositive;
        QTest::newRow("-3") << "-3" << notPositive;
        QTest::newRow("-0.5") << "-0.5" << notPositive;
        // The long digit strings are positive but are refused for range: a bar code typed into the
        // quantity box, 1e15, and a quantity whose amount at 20.73 passes the range.
        QTest::newRow("a bar code as quantity") << "16963937808955" << TfrmSale::AmountOutOfRange();
        QTest::newRow("1e15") << "1000000000000000" << TfrmSale::AmountOutOfRange();
        QTest::newRow("amount past the range") << "999999999999" << TfrmSale::AmountOutOfRange();
    }
    void quantityRefusedAtEntry()
    {
        QFETCH(QString, quantity);
        QFETCH(QString, message);
        Fixture f;
        // One goods item at 20.73, used for every row.
        f.addGoods(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("901"), QStringLiteral("20.73"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        // A new line with that quantity.
        enter(w->quantityBox(), quantity);
        // The quantity entered before the scan is checked when the line would be made. The refusal
        // adds no line, leaves a total of 0.00 and returns the focus to the quantity box.
        enter(w->goodsBox(), QStringLiteral("901"));
        QCOMPARE(shown(f.messages), QStringList{QStringLiteral("error:") + message});
        QCOMPARE(w->lineModel()->rowCount(), 0);
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("0.00"));
        QCOMPARE(focused(), w->quantityBox());
        // The last line's quantity changed to it.
        f.messages.clear();
        // A good line of 2 × 20.73 = 41.46. The bad quantity is then refused on that last line,
        // which keeps its 2 and its 41.46.
        enter(w->quantityBox(), QStringLiteral("2"));
        enter(w->goodsBox(), QStringLiteral("901"));
        QVERIFY2(f.messages.entries.isEmpty(), qPrintable(shown(f.messages).join('\n')));
        enter(w->quantityBox(), quantity);
        QCOMPARE(shown(f.messages), QStringList{QStringLiteral("error:") + message});
        QCOMPARE(cell(w, 0, "数量"), QStringLiteral("2"));
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("41.46"));
        QCOMPARE(focused(), w->quantityBox());
        // A goods item waiting for its typed price takes the same check.
        f.messages.clear();
        // F6, then F4 to the quantity box. The box selects its text on focus, so the typed 1
        // replaces what it held.
        QTest::keyClick(w->goodsBox(), Qt::Key_F6);
        QVERIFY(w->priceCheck()->isChecked());
        QTest::keyClick(w->goodsBox(), Qt::Key_F4);
        TypeText(w->quantityBox(), QStringLiteral("1"));
        enter(w->goodsBox(), QStringLiteral("901"));
        // With the price box ticked, the scan leaves the goods waiting for a price.
        QCOMPARE(focused(), w->priceBox());
        // F4 from the price box moves to the quantity box for the bad quantity. Enter with 3.00 in
        // the price box is then refused with the same message, and the receipt keeps one line and
        // 41.46.
        QTest::keyClick(w->priceBox(), Qt::Key_F4);
        TypeText(w->quantityBox(), quantity);
        enter(w->priceBox(), QStringLiteral("3.00"));
        QCOMPARE(shown(f.messages), QStringList{QStringLiteral("error:") + message});
        QCOMPARE(w->lineModel()->rowCount(), 1);
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("41.46"));
    }

    // Every shown column of the sale list is as wide as its content: the
    // goods number, the name and the amounts in full.
    void saleGridShowsWholeFigures()
    {
        Fixture f;
        f.addGoods(QStringLiteral("00010000001"), QStringLiteral("农夫山泉天然饮用水大瓶装家庭用五升"), QStringLiteral("6963937808955"),
                   QStringLiteral("50499.49"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        // 99999 × 50499.49 = 5049898500.51, the widest amount the grid has to show in full.
        enter(w->quantityBox(), QStringLiteral("99999"));
        enter(w->goodsBox(), QStringLiteral("6963937808955"));
        QVERIFY2(f.messages.entries.isEmpty(), qPrintable(shown(f.messages).join('\n')));
        QCOMPARE(cell(w, 0, "合计金额"), QStringLiteral("5049898500.51"));
        QTableView *grid = w->grid();
        // Every shown column must be at least as wide as its content's size hint and its header's
        // size hint. The header caption names the failing column.
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            if (grid->isColumnHidden(c)) continue;
            const QString what = grid->model()->headerData(c, Qt::Horizontal).toString();
            // The cast reaches the public sizeHintForColumn of QAbstractItemView. QTableView's
            // override is protected.
            QVERIFY2(grid->columnWidth(c) >= static_cast<QAbstractItemView *>(grid)->sizeHintForColumn(c), qPrintable(what));
            QVERIFY2(grid->columnWidth(c) >= grid->horizontalHeader()->sectionSizeHint(c), qPrintable(what));
        }
        SaveScreenshot(w, QStringLiteral("sale-grid-%1").arg(TestEngineName()));
    }

    // Keys that arrive while the settlement dialog closes and the sale is
    // posted are dropped: a second F7 or Enter does nothing to the new
    // receipt. Enter on an empty goods box does nothing either.
    void keysDuringSettlementAreDropped_data()
    {
        QTest::addColumn<int>("key");
        // Each key, pressed a second time during posting, would change the new receipt if it were
        // acted on.
        QTest::newRow("F7") << int(Qt::Key_F7);
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("F5") << int(Qt::Key_F5);
    }
    void keysDuringSettlementAreDropped()
    {
        QFETCH(int, key);
        Fixture f;
        f.addGoods(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("901"), QStringLiteral("2.00"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        enter(w->goodsBox(), QStringLiteral("901"));
        // The handler posts the key's press and release before confirming. The events wait in the
        // queue until the dialog closes and the sale is posted.
        WhenShown<TfrmSaleJZ>([&](TfrmSaleJZ *d) {
            // The same key pressed twice: the second arrives while the
            // dialog closes and the sale is posted.
            QCoreApplication::postEvent(w->goodsBox(), new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier));
            QCoreApplication::postEvent(w->goodsBox(), new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier));
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        });
        QTest::keyClick(w->goodsBox(), Qt::Key_F10);
        settle();
        // Exactly one receipt is posted with no message. The new receipt has no lines and no
        // ticked box, so the queued key did nothing.
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售单\"")).toInt(), 1);
        QVERIFY2(f.messages.entries.isEmpty(), qPrintable(shown(f.messages).join('\n')));
        QVERIFY(!w->rateCheck()->isChecked());
        QVERIFY(!w->giftCheck()->isChecked());
        QCOMPARE(w->lineModel()->rowCount(), 0);
        QTRY_COMPARE(focused(), w->goodsBox());
        // Keys after that act as usual.
        QTest::keyClick(w->goodsBox(), Qt::Key_F7);
        // A key sent after that ticks the rate box as usual.
        QVERIFY(w->rateCheck()->isChecked());
    }
    void enterOnEmptyGoodsBoxDoesNothing()
    {
        Fixture f;
        f.addGoods(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("901"), QStringLiteral("2.00"));
        f.addGoods(QStringLiteral("B"), QStringLiteral("乙"), QStringLiteral("902"), QStringLiteral("3.00"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        bool listShown = false;
        // The handler marks that the list was shown and rejects it. Neither entry may open it.
        WhenShown<TfrmInfoSel>([&](TfrmInfoSel *d) {
            listShown = true;
            d->reject();
        });
        // An empty text and text made only of spaces each leave no message and no line, and the
        // focus stays in the goods box.
        for (const QString &typed : {QString(), QStringLiteral("   ")}) {
            enter(w->goodsBox(), typed);
            settle();
            QVERIFY(f.messages.entries.isEmpty());
            QCOMPARE(w->lineModel()->rowCount(), 0);
            QCOMPARE(focused(), w->goodsBox());
        }
        QVERIFY(!listShown);
    }

    // Recalling a held receipt starts the entry afresh: the gift, price and
    // rate boxes unticked, so the next goods go in at their own price.
    void recallUnticksTheBoxes_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("gift") << int(Qt::Key_F5);
        QTest::newRow("price") << int(Qt::Key_F6);
        QTest::newRow("rate") << int(Qt::Key_F7);
    }
    void recallUnticksTheBoxes()
    {
        QFETCH(int, key);
        Fixture f;
        f.addGoods(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("901"), QStringLiteral("1.25"));
        f.addGoods(QStringLiteral("B"), QStringLiteral("乙"), QStringLiteral("902"), QStringLiteral("3.00"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        // One line, held with a queued Yes, leaves an empty receipt.
        enter(w->goodsBox(), QStringLiteral("901"));
        f.messages.answers.enqueue(true);
        QTest::keyClick(w->goodsBox(), Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(w->lineModel()->rowCount(), 0);
        // Each row's key ticks its box on the empty receipt before the recall.
        QTest::keyClick(w->goodsBox(), Qt::Key(key));
        QVERIFY(w->giftCheck()->isChecked() || w->priceCheck()->isChecked() || w->rateCheck()->isChecked());
        WhenShown<TfrmSaleUp>([](TfrmSaleUp *d) { QTest::mouseClick(d->okButton(), Qt::LeftButton); });
        // Ctrl+G goes to whatever has the focus after the tick: the price or rate box, or the
        // goods box for the gift.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(w->lineModel()->rowCount(), 1);
        // The recall unticks all three boxes, empties the price and rate boxes and resets the
        // quantity to 1.
        QVERIFY(!w->giftCheck()->isChecked());
        QVERIFY(!w->priceCheck()->isChecked());
        QVERIFY(!w->rateCheck()->isChecked());
        QVERIFY(w->priceBox()->text().isEmpty());
        QVERIFY(w->rateBox()->text().isEmpty());
        QCOMPARE(w->quantityBox()->text(), QStringLiteral("1"));
        QTRY_COMPARE(focused(), w->goodsBox());
        // B goes in at its own 3.00 with the same gift flag as the recalled A. The total is 1.25 +
        // 3.00 = 4.25.
        enter(w->goodsBox(), QStringLiteral("902"));
        QCOMPARE(w->lineModel()->rowCount(), 2);
        QCOMPARE(cell(w, 1, "合计金额"), QStringLiteral("3.00"));
        QCOMPARE(cell(w, 1, "是否赠送"), cell(w, 0, "是否赠送"));
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("4.25"));
    }

    // A cancelled goods item scanned by its code says so; a code that also
    // matches goods on sale is sold as before.
    void cancelledGoodsSaySo()
    {
        Fixture f;
        f.addGoods(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("901"), QStringLiteral("2.00"));
        f.addGoods(QStringLiteral("C"), QStringLiteral("丙"), QStringLiteral("903"), QStringLiteral("2.00"));
        // C is cancelled after it is inserted.
        f.db().exec(QStringLiteral("UPDATE \"商品档案\" SET \"是否注销\"=? WHERE \"编号\"='C'"), {true});
        TfrmSale *w = f.open();
        QVERIFY(w);
        // A code that matches only a cancelled item gets the cancelled message. A code that
        // matches nothing, 904, gets the generic not-found message.
        enter(w->goodsBox(), QStringLiteral("903"));
        QCOMPARE(shown(f.messages), QStringList{QStringLiteral("error:该商品已经被注销，不能再被销售")});
        QCOMPARE(w->lineModel()->rowCount(), 0);
        f.messages.clear();
        enter(w->goodsBox(), QStringLiteral("904"));
        QCOMPARE(shown(f.messages),
                 QStringList{QStringLiteral("error:该商品并不存在或是该商品已经被注销不能再销售,请您重新输入")});
        f.messages.clear();
        // A code of goods on sale still sells after the two refusals.
        enter(w->goodsBox(), QStringLiteral("901"));
        QVERIFY(f.messages.entries.isEmpty());
        QCOMPARE(w->lineModel()->rowCount(), 1);
    }

    // The database out of reach when the window opens: its message once,
    // and once it is back the sales carry their receipt number.
    void failedOpeningKeepsTheReceiptNumber()
    {
        Fixture f;
        f.addGoods(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("901"), QStringLiteral("2.00"));
        // The member table is renamed before the window opens, so the opening step that reads
        // members fails.
        f.db().exec(QStringLiteral("ALTER TABLE \"会员档案\" RENAME TO \"会员档案_x\""));
        f.main = std::make_unique<TfrmMain>();
        f.main->resize(1280, 860);
        f.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.main.get()));
        // The command is run directly, and the window must exist even though its opening failed.
        QVERIFY(f.main->RunCommand(QStringLiteral("销售管理")));
        TfrmSale *w = f.sale();
        QVERIFY(w);
        settle();
        // The table is restored after the opening. There is exactly one message, carrying the
        // database failure prefix.
        f.db().exec(QStringLiteral("ALTER TABLE \"会员档案_x\" RENAME TO \"会员档案\""));
        QCOMPARE(f.messages.entries.size(), 1);
        QVERIFY(f.messages.entries[0].text.startsWith(QStringLiteral("数据库操作失败")));
        // The receipt still has a number, and the header shows that number.
        QVERIFY(!w->receipt().number.isEmpty());
        QCOMPARE(w->shownValue(QStringLiteral("单　号：")), w->receipt().number);
        f.messages.clear();
        // Home loads the walk-in member now that the table is back, so the scan can sell.
        QTest::keyClick(w->goodsBox(), Qt::Key_Home);
        enter(w->goodsBox(), QStringLiteral("901"));
        QVERIFY2(f.messages.entries.isEmpty(), qPrintable(shown(f.messages).join('\n')));
        // The settlement is confirmed with the dialog's own figures.
        WhenShown<TfrmSaleJZ>([](TfrmSaleJZ *d) { QTest::mouseClick(d->okButton(), Qt::LeftButton); });
        QTest::keyClick(w->goodsBox(), Qt::Key_F10);
        QVERIFY2(f.messages.entries.isEmpty(), qPrintable(shown(f.messages).join('\n')));
        // No receipt row and no line row has a null or empty number. Exactly one receipt was
        // posted.
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售单\" WHERE \"单号\" IS NULL OR \"单号\"=''")).toInt(), 0);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售单\"")).toInt(), 1);
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售单信息\" WHERE \"销售单号\" IS NULL OR \"销售单号\"=''"))
                     .toInt(), 0);
        QVERIFY(!w->receipt().number.isEmpty());
    }

    // Leaving the program with a receipt in progress asks first, with the
    // question Esc asks in the sale window; No keeps the program and the
    // receipt, Yes leaves without asking again.
    void leavingWithAReceiptAsks_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("answer");
        // Each button of the exit dialog is tried with No and with Yes for the question.
        QTest::newRow("直接退出, No") << "BtnExit" << false;
        QTest::newRow("直接退出, Yes") << "BtnExit" << true;
        QTest::newRow("切换用户, No") << "BtnSwitch" << false;
        QTest::newRow("切换用户, Yes") << "BtnSwitch" << true;
    }
    void leavingWithAReceiptAsks()
    {
        QFETCH(QString, button);
        QFETCH(bool, answer);
        Fixture f;
        f.addGoods(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("901"), QStringLiteral("2.00"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        enter(w->goodsBox(), QStringLiteral("901"));
        // The main window's close goes to the exit dialog.
        QVERIFY(!f.main->close());
        settle();
        auto *dlg = qobject_cast<TfrmSysExit *>(f.main->registry().window(QStringLiteral("TfrmSysExit")));
        QVERIFY(dlg);
        // The queued answer is for the receipt question that the button asks.
        f.messages.answers.enqueue(answer);
        QTest::mouseClick(dlg->findChild<QPushButton *>(button), Qt::LeftButton);
        settle();
        // The question is the same text Esc asks in the sale window.
        QCOMPARE(shown(f.messages), QStringList{QStringLiteral("question:") + TfrmSale::CloseQuestion()});
        // Exit ends the program once on Yes. Switch restarts it once on Yes. No does neither.
        const bool restart = button == QLatin1String("BtnSwitch");
        QCOMPARE(f.fx.ends, answer && !restart ? 1 : 0);
        QCOMPARE(f.fx.restarts.size(), answer && restart ? 1 : 0);
        // The exit dialog has gone either way, and the receipt keeps its line.
        QVERIFY(!f.main->registry().window(QStringLiteral("TfrmSysExit")));
        QCOMPARE(w->lineModel()->rowCount(), 1);
        if (!answer) {
            QTRY_COMPARE(focused(), w->goodsBox());
        } else {
            // The window closes without a second question.
            f.messages.clear();
            // After Yes, closing the sale window asks nothing again.
            f.main->registry().subWindow(QStringLiteral("TfrmSale"))->close();
            settle();
            QVERIFY(f.messages.entries.isEmpty());
            QVERIFY(!f.sale());
        }
    }
    void leavingWithoutAReceiptDoesNotAsk()
    {
        Fixture f;
        TfrmSale *w = f.open();
        QVERIFY(w);
        // With no receipt lines the exit dialog still opens, but Exit asks nothing and ends once.
        QVERIFY(!f.main->close());
        settle();
        auto *dlg = qobject_cast<TfrmSysExit *>(f.main->registry().window(QStringLiteral("TfrmSysExit")));
        QVERIFY(dlg);
        QTest::mouseClick(dlg->BtnExit, Qt::LeftButton);
        settle();
        QVERIFY(f.messages.entries.isEmpty());
        QCOMPARE(f.fx.ends, 1);
    }

    // Ctrl+F1 shows the goods list read-only also when the goods window is
    // already open for editing: no 新增/修改/删除/注销/恢复, records open
    // without saving.
    void ctrlF1SwitchesAnOpenGoodsWindowToReadOnly()
    {
        // The read-write right opens the goods window for editing first.
        Fixture f(kSellerRights + QStringList{QStringLiteral("商品档案_读写")});
        f.addGoods(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("901"), QStringLiteral("2.00"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        QVERIFY(f.main->RunCommand(QStringLiteral("商品档案")));
        auto *goods = qobject_cast<TfrmSpRec *>(f.main->registry().window(QStringLiteral("TfrmSpRec")));
        QVERIFY(goods);
        // In the editing window the add, change and delete actions are visible.
        const QStringList editing = {QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("删除")};
        for (const QString &c : editing) QVERIFY2(goods->commandAction(c)->isVisible(), qPrintable(c));
        // Back to the sale window, Ctrl+F1.
        QTest::mouseClick(f.main->toolButton(QStringLiteral("销售管理")), Qt::LeftButton);
        settle();
        QTRY_COMPARE(focused(), w->goodsBox());
        QTest::keyClick(w->goodsBox(), Qt::Key_F1, Qt::ControlModifier);
        settle();
        // Ctrl+F1 reuses the open goods window rather than opening a second one, and makes it
        // active.
        QCOMPARE(f.main->registry().window(QStringLiteral("TfrmSpRec")), goods);
        QCOMPARE(f.main->clientArea()->activeSubWindow(), f.main->registry().subWindow(QStringLiteral("TfrmSpRec")));
        // The editing actions are now hidden and disabled.
        for (const QString &c : editing) {
            QAction *a = goods->commandAction(c);
            QVERIFY2(!a->isVisible() && !a->isEnabled(), qPrintable(c));
        }
        // The tool-bar actions whose trimmed text is 注销 or 恢复 are hidden too.
        for (QAction *a : goods->toolBar()->actions()) {
            const QString t = a->text().trimmed();
            if (t == QStringLiteral("注销") || t == QStringLiteral("恢复")) QVERIFY2(!a->isVisible(), qPrintable(t));
        }
        // A record opened from the list cannot be saved.
        bool saveOffered = true, shownRecord = false;
        // saveOffered starts true and shownRecord false, so a record dialog that never shows fails
        // both checks.
        QVERIFY(goods->model()->rowCount() > 0);
        int shownColumn = 0;
        while (goods->grid()->isColumnHidden(shownColumn)) ++shownColumn;
        // The first visible column gives a cell with a non-empty rectangle to click.
        const QRect cellRect = goods->grid()->visualRect(goods->model()->index(0, shownColumn));
        QVERIFY(!cellRect.isEmpty());
        // A click selects the first row. The double-click that follows opens its record, which the
        // handler checks.
        QTest::mouseClick(goods->grid()->viewport(), Qt::LeftButton, {}, cellRect.center());
        WhenShown<TfrmSpInfo>([&](TfrmSpInfo *d) {
            shownRecord = true;
            saveOffered = d->saveButton()->isVisible() && d->saveButton()->isEnabled();
            d->reject();
        });
        QTest::mouseDClick(goods->grid()->viewport(), Qt::LeftButton, {}, cellRect.center());
        settle();
        QVERIFY(shownRecord);
        // The record opened from the read-only list offers no save button that is both visible and
        // enabled.
        QVERIFY(!saveOffered);
        f.main->registry().subWindow(QStringLiteral("TfrmSpRec"))->close();
        settle();
    }

    // The selection list sizes its columns to what the cashier must read:
    // numbers, names and bar codes in full; the room left goes to the name,
    // not to the stock.
    void selectionListShowsWholeValues()
    {
        Fixture f;
        // Two goods whose names contain the typed text: one long name and one short name, each
        // with a number and a bar code.
        f.addGoods(QStringLiteral("00010000001"), QStringLiteral("可乐 农夫山泉天然饮用水家庭装五升"), QStringLiteral("6963937808955"),
                   QStringLiteral("3.00"));
        f.addGoods(QStringLiteral("00010000002"), QStringLiteral("可乐大瓶"), QStringLiteral("6901234567892"), QStringLiteral("6.00"));
        TfrmSale *w = f.open();
        QVERIFY(w);
        bool seen = false;
        WhenShown<TfrmInfoSel>([&](TfrmInfoSel *d) {
            seen = true;
            QTableWidget *g = d->grid();
            QCOMPARE(g->rowCount(), 2);
            // Every column is at least as wide as both its content hint and its header hint.
            for (int c = 0; c < g->columnCount(); ++c) {
                const QString what = g->horizontalHeaderItem(c)->text();
                QVERIFY2(g->columnWidth(c) >= static_cast<QAbstractItemView *>(g)->sizeHintForColumn(c), qPrintable(what));
                QVERIFY2(g->columnWidth(c) >= g->horizontalHeader()->sectionSizeHint(c), qPrintable(what));
            }
            // The last column is the stock column. It gets exactly the larger of its two hints, so
            // the room left over goes to other columns.
            const int stock = g->columnCount() - 1;
            QCOMPARE(g->columnWidth(stock),
                     std::max(static_cast<QAbstractItemView *>(g)->sizeHintForColumn(stock), g->horizontalHeader()->sectionSizeHint(stock)));
            SaveScreenshot(d, QStringLiteral("infosel-%1").arg(TestEngineName()));
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        });
        enter(w->goodsBox(), QStringLiteral("可乐"));
        QVERIFY(seen);
    }

    void drawerAndLockScreen()
    {
        Fixture f;
        zv::PseudoTerminal pty;
        QVERIFY(pty.isValid());
        // The drawer hangs on the receipt printer, whose port is the pseudo-terminal.
        f.fx.dm.Device.小票机是否接钱箱 = true;
        f.fx.dm.Device.小票打印机端口 = pty.slavePath();
        TfrmSale *w = f.open();
        QVERIFY(w);
        // End writes the drawer bytes to the printer port, with no message.
        QTest::keyClick(w->goodsBox(), Qt::Key_End);
        QCOMPARE(pty.read(int(zv::CashDrawerBytes().size())), zv::CashDrawerBytes());
        QVERIFY(f.messages.entries.isEmpty());
        // Ctrl+K shows the lock screen, visible and modal. Its cancel button closes it, and it
        // leaves the registry.
        QTest::keyClick(w->goodsBox(), Qt::Key_K, Qt::ControlModifier);
        auto *lock = qobject_cast<TfrmSysHandup *>(f.main->registry().window(QStringLiteral("TfrmSysHandup")));
        QVERIFY(lock);
        QVERIFY(lock->isVisible());
        QVERIFY(lock->isModal());
        QTest::mouseClick(lock->BtnCancel, Qt::LeftButton);
        settle();
        QVERIFY(!f.main->registry().window(QStringLiteral("TfrmSysHandup")));
    }
};

// Creates the application object and runs every private slot above as a test, with the data
// functions feeding their rows.
QTEST_MAIN(TstSaleWindow)
#include "tst_salewindow.moc"
