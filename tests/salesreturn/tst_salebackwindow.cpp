// The return window opened from the main window's "销售退货" command and
// driven with key presses on both engines: a sale receipt number brought in
// and refunded onto the card through "退售结算", quantities refused at entry,
// a gift taken back at 0.00, held returns, the questions and the sale
// window's own key.
#include "core/ui/TfrmLoad.h"
#include "core/ui/TfrmMain.h"
#include "devices/ui/QtPrinterDriver.h"
#include "framework/TextHelpers.h"
#include "lists/PdfText.h"
#include "sales/ui/SaleFlows.h"
#include "core/ui/WindowRegistry.h"
#include "login/LoginFixture.h"
#include "mainwindow/MainFixture.h"
#include "sales/SaleLookup.h"
#include "sales/SalePosting.h"
#include "sales/SalePricing.h"
#include "sales/ui/SaleLineModel.h"
#include "sales/ui/TfrmSaleBack.h"
#include "sales/ui/TfrmSaleBackJZ.h"
#include "sales/ui/TfrmSaleBackUp.h"
#include "support/MessageCapture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QFile>
#include <QTemporaryDir>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolButton>

namespace {
// Member and goods numbers shared by the fixture's rows and the tests' queries.
const QString A = QStringLiteral("000100001");
const QString G1 = QStringLiteral("0001000001"), G2 = QStringLiteral("0001000002");

// Starts the main fixture with only the sales-and-returns right, then adds one member type, one
// member and two goods. The member A has card C0001, 100.00 on the card, and a lost status.
struct Fixture {
    MainFixture fx;
    MessageCapture messages{false};
    std::unique_ptr<TfrmMain> main;

    Fixture()
    {
        // Every test depends on the started fixture, so a failed start-up ends the run here.
        if (!fx.started()) qFatal("start-up failed");
        fx.grantOnly({QStringLiteral("销售及退货管理_读写")});
        fx.dm.Filter = GoodsFilter{true, true, true, true, true};
        fx.dm.Param.会员积分规则 = 0;
        db().exec(QStringLiteral("INSERT INTO \"会员类型\" (\"类型名称\",\"积分区间(下限)\",\"积分区间(上限)\",\"折扣率\") VALUES (?,?,?,?)"),
                  {QStringLiteral("金卡会员"), 0, 0, 100});
        // The 100.00 on the card is the base for the 130.00 expected after a 30.00 card refund.
        db().exec(QStringLiteral("INSERT INTO \"会员档案\" (\"编号\",\"卡号\",\"姓名\",\"性别\",\"类型\",\"状态\",\"登记日期\","
                                 "\"卡内金额\",\"积分\",\"积分余数\") VALUES (?,?,?,?,?,?,?,?,?,?)"),
                  {A, QStringLiteral("C0001"), QStringLiteral("张三"), QStringLiteral("女"), QStringLiteral("金卡会员"),
                   QStringLiteral("已挂失"), QDateTime(QDate(2024, 3, 5), QTime(9, 0)), Money::fromString(QStringLiteral("100.00")).toSql(),
                   120, 0});
        // Cola at 10.00 (barcode 6901) and crisps at 3.50 (barcode 6902), each with a stock of
        // 100; the tests type the barcodes.
        for (const auto &g : {std::tuple{G1, "可口可乐", "6901", "10.00"}, std::tuple{G2, "薯片", "6902", "3.50"}})
            db().exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"条形码\",\"类型\",\"零售价\",\"最低售价\",\"进货价\","
                                     "\"库存数量\",\"是否参与积分\",\"是否参与打折\",\"是否注销\") VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
                      {std::get<0>(g), QString::fromUtf8(std::get<1>(g)), QString::fromLatin1(std::get<2>(g)), QStringLiteral("食品"),
                       Money::fromString(QString::fromLatin1(std::get<3>(g))).toSql(), Money().toSql(), Money().toSql(), 100, true,
                       false, false});
    }
    // Starts a new receipt in the return window before the subwindows close, so they close with no
    // return in progress; then lets pending events run.
    ~Fixture()
    {
        if (main) {
            if (TfrmSaleBack *w = window()) w->NewReceipt();
            main->clientArea()->closeAllSubWindows();
            settle();
        }
    }
    Database &db() { return fx.dm.db(); }

    // A cash sale of 3 cola and 2 crisps to A, whose card was reported lost
    // since: its number.
    QString postSale()
    {
        // The member is active only for the sale and is marked lost again afterwards, so the
        // return tests meet a lost card.
        db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"状态\"=? WHERE \"编号\"=?"), {QStringLiteral("生效中"), A});
        SaleReceipt s;
        s.NewReceipt(fx.dm.OperatorNo, fx.dm.PosNo, QDateTime(QDate(2026, 5, 4), QTime(10, 11, 12)));
        s.member = SaleLookup::SelectMember(db(), s, A).member;
        // 3 × 10.00 + 2 × 3.50 = 37.00, which the cash payment covers exactly.
        for (const auto &[no, q] : {std::pair{G1, "3"}, std::pair{G2, "2"}}) {
            const RowSet rs = db().fetch(QStringLiteral("SELECT * FROM \"商品档案\" WHERE \"编号\"=?"), {no});
            const SaleGoods g = SaleGoods::fromRow(rs, 0);
            s.AppendLine(SalePricing::LineAtPrice(g, g.零售价, QString::fromLatin1(q)));
        }
        SalePayment p;
        p.cash = Money::fromString(QStringLiteral("37.00"));
        const auto res = SalePosting::PostSale(SaleContext::FromDM(fx.dm), s, p);
        // The tests that follow need this receipt, so a failed posting ends the run.
        if (!res.ok()) qFatal("sale: %s", qPrintable(res.message));
        db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"状态\"=? WHERE \"编号\"=?"), {QStringLiteral("已挂失"), A});
        return res.number;
    }

    // Opens the main window, runs the return command and waits until the goods box has focus. Any
    // failed step gives nullptr, so the caller's QVERIFY fails instead of hanging.
    TfrmSaleBack *open()
    {
        main = std::make_unique<TfrmMain>();
        main->resize(1280, 860);
        main->show();
        if (!QTest::qWaitForWindowExposed(main.get())) return nullptr;
        if (!main->RunCommand(QStringLiteral("销售退货"))) return nullptr;
        TfrmSaleBack *w = window();
        settle();
        if (w && !QTest::qWaitFor([w] { return w->goodsBox()->hasFocus(); })) return nullptr;
        return w;
    }
    // Looks the window up through the main window's registry by class name; it gives nullptr
    // before open() or after the window closes.
    TfrmSaleBack *window() const
    {
        return main ? qobject_cast<TfrmSaleBack *>(main->registry().window(QStringLiteral("TfrmSaleBack"))) : nullptr;
    }
    // Table names are Chinese, so they are quoted through the dialect before going into the SQL
    // text.
    qlonglong count(const char *table)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(Dialect::quoteIdent(QString::fromUtf8(table)))).toLongLong();
    }
};

// Selecting all first makes the typed text replace what the box held; Return then submits it as a
// cashier would.
void enter(QLineEdit *box, const QString &text)
{
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    TypeText(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// Finds the column by its caption in the return layout, so the tests do not depend on column
// positions.
QString cell(TfrmSale *w, int row, const char *caption)
{
    return w->lineModel()->text(row, SaleLineModel::Column(QString::fromUtf8(caption), SaleDirection::Return));
}

QWidget *focused() { return QApplication::focusWidget(); }

// Runs `action` on the modal window of type T once it is open; a window
// still open afterwards is cancelled, so no test waits forever.
template <typename T>
void Answer(std::function<void(T *)> action, bool *seen = nullptr)
{
    WhenShown<T>([action, seen](T *w) {
        // The flag is set before the action runs, so the caller sees it even when a check inside
        // the action returns early.
        if (seen) *seen = true;
        action(w);
        if (w->isVisible()) w->reject();
    });
}
} // namespace

class TstSaleBackWindow : public QObject {
    Q_OBJECT
private slots:
    // Logs which engine this run uses, since the tests run on both.
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }
    void cleanup() { settle(); }

    // Posts the 37.00 sale and brings its receipt into the return window for the lost card. It
    // then settles with 30.00 back onto the card and 7.00 in cash, and checks the stored return
    // and the reset window. Finally it brings the same receipt in again, asking first.
    void receiptRefundedOntoTheCard()
    {
        Fixture f;
        const QString number = f.postSale();
        TfrmSaleBack *w = f.open();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("商品退售管理"));
        // Defaults of the return window: the price box is ticked, the rate box is not, the gift
        // box is hidden, and there is no Ctrl+E command.
        QVERIFY(w->priceCheck()->isChecked());
        QVERIFY(!w->rateCheck()->isChecked());
        QVERIFY(!w->giftCheck()->isVisible());
        QCOMPARE(w->commandLabel(QStringLiteral("F10"))->text(), QStringLiteral("退　　款　　　　【F10】"));
        QCOMPARE(w->commandLabel(QStringLiteral("Ctrl+S"))->text(), QStringLiteral("销售管理　　　　【Ctrl + S】"));
        QVERIFY(!w->commandLabel(QStringLiteral("Ctrl+E")));

        // A lost card takes its refund.
        enter(w->memberBox(), QStringLiteral("C0001"));
        QCOMPARE(w->shownValue(QStringLiteral("会员姓名：")), QStringLiteral("张三"));
        QCOMPARE(f.messages.texts(), QStringList());
        QCOMPARE(focused(), w->goodsBox());

        // The scanner's receipt number without "NO.": every line at its sold
        // price and quantity, whatever the quantity box holds.
        w->quantityBox()->setText(QStringLiteral("0"));
        // Drops the first three characters, the "NO." prefix, as a scanner would.
        enter(w->goodsBox(), number.mid(3));
        QCOMPARE(w->lineModel()->rowCount(), 2);
        QCOMPARE(cell(w, 0, "商品名称"), QStringLiteral("可口可乐"));
        QCOMPARE(cell(w, 0, "数量"), QStringLiteral("3"));
        QCOMPARE(cell(w, 0, "原零售价"), QStringLiteral("10.00"));
        // The second line is the crisps: 2 × 3.50 = 7.00.
        QCOMPARE(cell(w, 1, "合计金额"), QStringLiteral("7.00"));
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("37.00"));
        QCOMPARE(focused(), w->goodsBox());
        SaveScreenshot(w->window(), QStringLiteral("TfrmSaleBack"));

        bool seen = false;
        // The dialog opens with the whole 37.00 as cash. Typing 30 in the card field makes the
        // cash 37.00 - 30.00 = 7.00, and F7 confirms.
        Answer<TfrmSaleBackJZ>(
            [](TfrmSaleBackJZ *d) {
                SaveScreenshot(d, QStringLiteral("TfrmSaleBackJZ"));
                QCOMPARE(d->windowTitle(), QStringLiteral("退售结算"));
                QCOMPARE(d->dueEdit()->text(), QStringLiteral("37.00"));
                QCOMPARE(d->cashEdit()->text(), QStringLiteral("37.00"));
                QCOMPARE(d->cardEdit()->text(), QStringLiteral("0.00"));
                QVERIFY(!d->changeEdit()->isVisible());
                // The card field typed last sets the cash to the rest.
                d->cardEdit()->setFocus();
                d->cardEdit()->selectAll();
                TypeText(d->cardEdit(), QStringLiteral("30"));
                QCOMPARE(d->cashEdit()->text(), QStringLiteral("7.00"));
                QTest::keyClick(d, Qt::Key_F7);
            },
            &seen);
        // The answer is registered before F10, because the dialog is modal and blocks this call
        // until it closes.
        QTest::keyClick(w->goodsBox(), Qt::Key_F10);
        QVERIFY(seen);
        QCOMPARE(f.messages.texts(), QStringList());
        QCOMPARE(f.count("退货单"), 1LL);
        QCOMPARE(f.count("退货单信息"), 2LL);
        // 100.00 + 30.00 refunded onto the card.
        QCOMPARE(Money::fromVariant(f.db().scalar(QStringLiteral("SELECT \"卡内金额\" FROM \"会员档案\" WHERE \"编号\"=?"), {A})).toString(),
                 QStringLiteral("130.00"));
        // The sale took 3 off the stock of 100 and the return put them back.
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"库存数量\" FROM \"商品档案\" WHERE \"编号\"=?"), {G1}).toDouble(), 100.0);
        // Cash and card are both non-zero, so the combined label is stored.
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT \"付款方式\" FROM \"退货单\"")).toString(), QStringLiteral("退付现金+退回卡内"));
        // A new return with the walk-in member; the last return's figures.
        QCOMPARE(w->lineModel()->rowCount(), 0);
        QCOMPARE(w->shownValue(QStringLiteral("会员姓名：")), QStringLiteral("无卡会员"));
        QCOMPARE(w->shownValue(QStringLiteral("上一退单应退：￥")), QStringLiteral("37.00"));
        QCOMPARE(w->shownValue(QStringLiteral("上一退单付现：￥")), QStringLiteral("7.00"));
        QCOMPARE(w->shownValue(QStringLiteral("上一退单返卡：￥")), QStringLiteral("30.00"));
        QTRY_COMPARE(focused(), static_cast<QWidget *>(w->goodsBox()));

        // The same receipt again: the cashier is asked first; No brings nothing in.
        enter(w->memberBox(), QStringLiteral("C0001"));
        f.messages.clear();
        enter(w->goodsBox(), number);
        QCOMPARE(f.messages.texts(), QStringList{SaleLookup::ReturnedBeforeQuestion()});
        QCOMPARE(w->lineModel()->rowCount(), 0);
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("0.00"));
        QCOMPARE(focused(), w->goodsBox());
        // A queued yes answers the question this time, so the lines come in.
        f.messages.answers.enqueue(true);
        enter(w->goodsBox(), number);
        QCOMPARE(w->lineModel()->rowCount(), 2);
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("37.00"));
    }

    // The return receipt after the commit, on the port (a file standing in
    // for it) and through the printer driver (a PDF read back).
    void returnReceiptOnBothRoutes_data()
    {
        QTest::addColumn<bool>("driver");
        QTest::newRow("port") << false;
        QTest::newRow("printer driver") << true;
    }
    // Points the receipt at a file for the port, or at a PDF for the driver, and settles the
    // return outside the window with 30.00 onto the card. The previous driver is restored right
    // after settling, before any check can return early.
    void returnReceiptOnBothRoutes()
    {
        QFETCH(bool, driver);
        Fixture f;
        const QString number = f.postSale();
        QTemporaryDir dir;
        const QString port = dir.filePath(QStringLiteral("lp0")), pdf = dir.filePath(QStringLiteral("r.pdf"));
        {
            // The port file is created empty beforehand, so its path exists when the receipt is
            // written.
            QFile touch(port);
            QVERIFY(touch.open(QIODevice::WriteOnly));
        }
        DeviceSettings &d = f.fx.dm.Device;
        d.是否有小票机 = true;
        d.小票机类型 = driver ? QStringLiteral("普通打印机") : QStringLiteral("POS小票机");
        d.小票打印机端口 = port;
        d.小票机是否接钱箱 = false;
        f.fx.dm.Param.小票打印份数 = 1;
        QtPrinterDriver qtDriver;
        qtDriver.setPdfOutput(pdf);
        zv::PrinterDriver *previous = zv::SetPrinterDriver(&qtDriver);

        SaleReceipt r;
        r.direction = SaleDirection::Return;
        r.NewReceipt(f.fx.dm.OperatorNo, f.fx.dm.PosNo);
        r.member = SaleLookup::SelectMember(f.db(), r, A).member;
        // Takes the sale receipt's lines directly through SaleLookup rather than through the
        // window.
        for (const SaleLine &l : SaleLookup::SaleReceiptLines(f.db(), number)) r.AppendLine(l);
        Answer<TfrmSaleBackJZ>([](TfrmSaleBackJZ *dlg) {
            dlg->cardEdit()->setFocus();
            dlg->cardEdit()->selectAll();
            TypeText(dlg->cardEdit(), QStringLiteral("30"));
            QTest::keyClick(dlg, Qt::Key_F7);
        });
        const auto posted = SaleFlows::SettleReturn(nullptr, SaleContext::FromDM(f.fx.dm), r, {});
        zv::SetPrinterDriver(previous);
        QVERIFY(posted);
        QCOMPARE(f.messages.texts(), QStringList());
        QString text;
        if (driver) {
            const QStringList pages = PdfPages(pdf);
            QCOMPARE(pages.size(), 1);
            text = Squeezed(pages[0]);
        } else {
            QFile in(port);
            QVERIFY(in.open(QIODevice::ReadOnly));
            // Bytes written to the port are GBK, so they are decoded before searching.
            text = zv::FromGbk(in.readAll());
        }
        // 5 is 3 cola plus 2 crisps; 7.00 + 30.00 makes 37.00; and 130.00 is the 100.00 card plus
        // the 30.00 card refund.
        for (const QString &piece : {QStringLiteral("单号:") + posted->number, QStringLiteral("合计总数:5"), QStringLiteral("合计总额:37.00"),
                                     QStringLiteral("现金退还:7.00"), QStringLiteral("卡内退还:30.00"),
                                     QStringLiteral("卡内原余额:100.00"), QStringLiteral("现余:130.00")})
            QVERIFY2(text.contains(piece), qPrintable(piece + QStringLiteral(" in ") + text));
        QVERIFY(!text.contains(QStringLiteral("找零金额")));
    }

    // Opens the return window from the graphic menu and from the tool button. A second command
    // must not make a second window, and Ctrl+E in the sale window must bring this one forward.
    void graphicMenuToolButtonAndTheSaleWindowsKey()
    {
        Fixture f;
        f.main = std::make_unique<TfrmMain>();
        f.main->resize(1280, 860);
        f.main->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.main.get()));
        // The graphic menu's area opens it.
        f.main->ApplyGraphicMenuSetting(true);
        settle();
        TfrmLoad *load = f.main->graphicMenu();
        QVERIFY(load);
        const QRect area = load->areaOf(QStringLiteral("销售退货"));
        // An empty area would make the click land nowhere, so it is checked before clicking its
        // centre.
        QVERIFY(!area.isEmpty());
        QTest::mouseClick(load, Qt::LeftButton, {}, area.center());
        settle();
        QVERIFY(f.window());
        QCOMPARE(f.messages.texts(), QStringList());
        // Closing the subwindow must remove the registry's entry once events have run.
        f.main->registry().subWindow(QStringLiteral("TfrmSaleBack"))->close();
        settle();
        QVERIFY(!f.window());
        QToolButton *tool = f.main->toolButton(QStringLiteral("退售管理"));
        QVERIFY(tool);
        QVERIFY(tool->isEnabled());
        QTest::mouseClick(tool, Qt::LeftButton);
        settle();
        TfrmSaleBack *w = f.window();
        QVERIFY(w);
        QTRY_VERIFY(w->goodsBox()->hasFocus());
        // A second command raises the one window.
        QTest::mouseClick(tool, Qt::LeftButton);
        settle();
        QCOMPARE(f.window(), w);
        // Counts the children too, so a hidden second window would also fail the test.
        QCOMPARE(f.main->findChildren<TfrmSaleBack *>().size(), 1);
        // From the sale window, Ctrl+E brings the return window forward.
        QVERIFY(f.main->RunCommand(QStringLiteral("销售管理")));
        settle();
        auto *sale = qobject_cast<TfrmSale *>(f.main->registry().window(QStringLiteral("TfrmSale")));
        QVERIFY(sale);
        QTRY_VERIFY(sale->goodsBox()->hasFocus());
        QTest::keyClick(sale->goodsBox(), Qt::Key_E, Qt::ControlModifier);
        settle();
        QTRY_VERIFY(w->goodsBox()->hasFocus());
        QCOMPARE(f.main->findChildren<TfrmSaleBack *>().size(), 1);
    }

    // Checks that quantities of 0 and -1 are refused with the price box ticked and unticked, and
    // that a list-priced line and a 0.00 gift go in. It then holds and recalls the return, and
    // checks the questions for recall, Esc and Delete.
    void entryRefusalsGiftAndQuestions()
    {
        Fixture f;
        TfrmSaleBack *w = f.open();
        QVERIFY(w);
        // Quantities of 0 or below are refused for goods.
        w->quantityBox()->setText(QStringLiteral("0"));
        enter(w->goodsBox(), QStringLiteral("6901"));
        QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("退售数量必须大于0,请您重新输入")});
        QCOMPARE(w->lineModel()->rowCount(), 0);
        // A refused quantity leaves the receipt neither pending nor with lines.
        QVERIFY(!w->receipt().pending);
        f.messages.clear();
        w->quantityBox()->setText(QStringLiteral("-1"));
        w->priceCheck()->setChecked(false);
        enter(w->goodsBox(), QStringLiteral("6901"));
        QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("退售数量必须大于0,请您重新输入")});
        QCOMPARE(w->lineModel()->rowCount(), 0);
        QCOMPARE(w->receipt().lines.size(), 0);
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("0.00"));
        w->priceCheck()->setChecked(true);
        f.messages.clear();
        w->quantityBox()->setText(QStringLiteral("1"));
        // The price box is ticked: the list price is offered and Enter takes it.
        enter(w->goodsBox(), QStringLiteral("6901"));
        QCOMPARE(focused(), w->priceBox());
        QCOMPARE(w->priceBox()->text(), QStringLiteral("10.00"));
        QTest::keyClick(w->priceBox(), Qt::Key_Return);
        QCOMPARE(w->lineModel()->rowCount(), 1);
        QCOMPARE(cell(w, 0, "合计金额"), QStringLiteral("10.00"));
        QCOMPARE(focused(), w->goodsBox());
        // F5: a gift taken back at 0.00.
        QTest::keyClick(w->goodsBox(), Qt::Key_F5);
        enter(w->goodsBox(), QStringLiteral("6902"));
        QCOMPARE(w->priceBox()->text(), QStringLiteral("0.00"));
        QTest::keyClick(w->priceBox(), Qt::Key_Return);
        QCOMPARE(w->lineModel()->rowCount(), 2);
        QCOMPARE(cell(w, 1, "单价"), QStringLiteral("0.00"));
        QCOMPARE(cell(w, 1, "减少利润"), QStringLiteral("0.00"));
        QCOMPARE(f.messages.texts(), QStringList());

        // Hold it (Ctrl+U) and take it back (Ctrl+G) through the return picker.
        f.messages.answers.enqueue(true);
        QTest::keyClick(w->goodsBox(), Qt::Key_U, Qt::ControlModifier);
        QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("您是否确定要把该单子挂起(Y/N)")});
        QCOMPARE(w->lineModel()->rowCount(), 0);
        QCOMPARE(f.count("退货挂单"), 1LL);
        QCOMPARE(f.count("销售挂单"), 0LL);
        bool seen = false;
        // The picker shows the one held return with its two lines; OK brings them back at 10.00,
        // which is 10.00 for the cola plus 0.00 for the gift.
        Answer<TfrmSaleBackUp>(
            [](TfrmSaleBackUp *d) {
                SaveScreenshot(d, QStringLiteral("TfrmSaleBackUp"));
                QCOMPARE(d->windowTitle(), QStringLiteral("销售退货挂单信息"));
                QCOMPARE(d->holdGrid()->rowCount(), 1);
                QCOMPARE(d->lineGrid()->rowCount(), 2);
                QTest::mouseClick(d->okButton(), Qt::LeftButton);
            },
            &seen);
        QTest::keyClick(w->goodsBox(), Qt::Key_G, Qt::ControlModifier);
        QVERIFY(seen);
        QCOMPARE(w->lineModel()->rowCount(), 2);
        QCOMPARE(w->shownValue(QStringLiteral("总额：")), QStringLiteral("10.00"));

        // Recalling over an open return asks the return's question; Esc asks its own.
        f.messages.clear();
        // No answer is queued here, so the open return stays as it was for the Esc and Delete
        // checks that follow.
        QTest::keyClick(w->goodsBox(), Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("当前正处于销售退货状态，是不是清除当前单子并从挂单中提取信息(Y/N)")});
        f.messages.clear();
        QTest::keyClick(w->goodsBox(), Qt::Key_Escape);
        QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("当前销售退货操作还未结束,您是不是确定要退出？（Ｙ／Ｎ）")});
        QVERIFY(f.window());
        f.messages.clear();
        QTest::keyClick(w->goodsBox(), Qt::Key_Delete);
        QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("您确定要取消当前的销售退货单么？(Y/N)")});
        // After the Delete question the two lines are still there.
        QCOMPARE(w->lineModel()->rowCount(), 2);

        // Ctrl+S opens the sale window beside it.
        QTest::keyClick(w->goodsBox(), Qt::Key_S, Qt::ControlModifier);
        settle();
        QVERIFY(f.main->registry().window(QStringLiteral("TfrmSale")));
    }
};

QTEST_MAIN(TstSaleBackWindow)
#include "tst_salebackwindow.moc"
