// The settlement dialog driven by key presses, and F10's flow: posting, the
// cash drawer and the receipt after the commit, refusals and errors that
// leave the receipt open.
#include "SaleUiFixture.h"

#include "devices/CashDrawer.h"
#include "devices/PseudoTerminal.h"
#include "framework/TextHelpers.h"
#include "sales/ui/SaleFlows.h"
#include "sales/ui/TfrmSaleJZ.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

namespace {
// Member and goods codes added in init. The goods' barcodes 6901 and 6902 drive receiptOf.
const QString A = QStringLiteral("000100001");
const QString G1 = QStringLiteral("0001000001"), G2 = QStringLiteral("0001000002");

// Shorthand for a Money built from text.
Money M(const char *text) { return Money::fromString(QString::fromUtf8(text)); }

// Only the two debt settings differ from the defaults: whether a member card may go into debt, and
// the most debt allowed.
SystemParameters Params(bool debt = false, const char *maxDebt = "0")
{
    SystemParameters p;
    p.会员是否允许欠款 = debt;
    p.会员卡内的最高欠款额 = M(maxDebt);
    return p;
}

// Waits for activation so key clicks reach the dialog's focused field.
void ShowAndWait(QWidget *w)
{
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}
} // namespace

class TstSaleSettle : public QObject {
    Q_OBJECT
    std::unique_ptr<SaleUiFixture> f;

    // A receipt of member `member` (the walk-in member when empty): 3 x
    // 10.00 cola and 2 x 3.50 crisps, 37.00 in all.
    SaleReceipt receiptOf(const QString &member)
    {
        SaleReceipt r;
        r.NewReceipt(f->dm.OperatorNo, f->dm.PosNo, QDateTime(QDate(2026, 5, 4), QTime(10, 11, 12)));
        const auto m = member.isEmpty() ? SaleLookup::SelectNoCardMember(f->db(), r) : SaleLookup::SelectMember(f->db(), r, member);
        if (!m.ok()) qFatal("member: %s", qPrintable(m.message));
        r.member = m.member;
        // The entry's quantity is reset between the two lookups: 3 for the cola, 2 for the crisps.
        SaleLookup::GoodsEntry entry;
        entry.quantity = QStringLiteral("3");
        if (SaleLookup::LookupGoods(f->dm, r, QStringLiteral("6901"), entry).kind != SaleLookup::GoodsResult::Kind::Added)
            qFatal("cola not added");
        entry.quantity = QStringLiteral("2");
        if (SaleLookup::LookupGoods(f->dm, r, QStringLiteral("6902"), entry).kind != SaleLookup::GoodsResult::Kind::Added)
            qFatal("crisps not added");
        return r;
    }

    // Answers the settlement dialog when it opens with `keys`.
    static void AnswerDialog(const std::function<void(TfrmSaleJZ *)> &keys, bool *seen = nullptr)
    {
        Answer<TfrmSaleJZ>(keys, seen);
    }

private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }

    // Each test gets a new fixture. The 金卡 type's rate of 100 keeps member A at list prices, so
    // each receipt from receiptOf comes to 37.00.
    void init()
    {
        f = std::make_unique<SaleUiFixture>();
        // The initialised database holds the walk-in member and its type.
        f->addMemberType(QStringLiteral("金卡"), 0, 999, 100);
        // Member A holds 300.50 on the card, so a 37.00 card payment leaves 263.50.
        f->addMember(A, QStringLiteral("C0001"), QStringLiteral("张三"), QStringLiteral("金卡"), QStringLiteral("300.50"), 20);
        f->addGoods(G1, QStringLiteral("可口可乐"), QStringLiteral("6901"), QStringLiteral("10.00"), QStringLiteral("0"),
                    QStringLiteral("6.00"));
        f->addGoods(G2, QStringLiteral("薯片"), QStringLiteral("6902"), QStringLiteral("3.50"), QStringLiteral("0"),
                    QStringLiteral("2.00"));
    }
    // Dropping the fixture keeps rows and captured messages from carrying into the next test.
    void cleanup() { f.reset(); }

    // What the dialog fills in when it opens. The card field gets the due when the balance covers
    // it, an equal balance included. The cash field gets it when the balance is exactly 0. A short
    // or negative balance leaves both blank. The walk-in member gets cash equal to the due, with
    // card and change at 0.00.
    void prefill_data()
    {
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<bool>("noCard");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("change");
        QTest::newRow("balance covers: card pays") << "85.50" << "100.00" << false << "" << "85.50" << "";
        QTest::newRow("balance exactly due") << "85.50" << "85.50" << false << "" << "85.50" << "";
        QTest::newRow("balance 0: cash pays") << "85.50" << "0.00" << false << "85.50" << "" << "";
        QTest::newRow("balance short: nothing") << "85.50" << "50.00" << false << "" << "" << "";
        QTest::newRow("in debt: nothing") << "85.50" << "-20.00" << false << "" << "" << "";
        QTest::newRow("walk-in member") << "85.50" << "300.00" << true << "85.50" << "0.00" << "0.00";
    }
    void prefill()
    {
        QFETCH(QString, due);
        QFETCH(QString, balance);
        QFETCH(bool, noCard);
        // The arguments are the due, the card balance, whether the member has no card, and the
        // parameters.
        TfrmSaleJZ d(Money::fromString(due), Money::fromString(balance), noCard, Params());
        ShowAndWait(&d);
        QCOMPARE(d.windowTitle(), QStringLiteral("销售结算"));
        QCOMPARE(d.dueEdit()->text(), due);
        QTEST(d.cashEdit()->text(), "cash");
        QTEST(d.cardEdit()->text(), "card");
        QTEST(d.changeEdit()->text(), "change");
        // For the walk-in member the card and balance fields are disabled, and the balance reads
        // 0.00 whatever was passed.
        QCOMPARE(d.cardEdit()->isEnabled(), !noCard);
        QCOMPARE(d.balanceEdit()->isEnabled(), !noCard);
        QCOMPARE(d.balanceLabel()->isEnabled(), !noCard);
        QCOMPARE(d.balanceEdit()->text(), noCard ? QStringLiteral("0.00") : balance);
        // The cash field starts with the focus and its text selected.
        QCOMPARE(QApplication::focusWidget(), d.cashEdit());
        QCOMPARE(d.cashEdit()->selectedText(), d.cashEdit()->text());
        // Screenshot name from the data tag, with spaces turned into underscores and colons
        // removed.
        SaveShot(&d, QStringLiteral("TfrmSaleJZ-") + QString::fromUtf8(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char(':')));
    }

    void changeFollowsTyping()
    {
        // The balance of 50.00 is short of 85.50, so both payment fields start blank.
        TfrmSaleJZ d(M("85.50"), M("50.00"), false, Params());
        ShowAndWait(&d);
        TypeText(d.cashEdit(), QStringLiteral("100"));
        // The card field is still blank: no change yet.
        QCOMPARE(d.changeEdit()->text(), QString());
        QTest::keyClick(d.cashEdit(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), d.cardEdit());
        TypeText(d.cardEdit(), QStringLiteral("0"));
        // Change is cash + card − due once both fields have text. Here 100 + 0 − 85.50 = 14.50;
        // after the card is retyped, 100 + 20 − 85.50 = 34.50.
        QCOMPARE(d.changeEdit()->text(), QStringLiteral("14.50"));
        QTest::keyClick(d.cardEdit(), Qt::Key_Backspace);
        TypeText(d.cardEdit(), QStringLiteral("20"));
        QCOMPARE(d.changeEdit()->text(), QStringLiteral("34.50"));
        // F5 goes back to the cash field with its whole text selected.
        QTest::keyClick(d.cardEdit(), Qt::Key_F5);
        QCOMPARE(QApplication::focusWidget(), d.cashEdit());
        QCOMPARE(d.cashEdit()->selectedText(), QStringLiteral("100"));
        // Typing over the selection replaces 100: 65.5 + 20 − 85.50 gives 0.00.
        TypeText(d.cashEdit(), QStringLiteral("65.5"));
        QCOMPARE(d.changeEdit()->text(), QStringLiteral("0.00"));
        QTest::keyClick(d.cashEdit(), Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), d.cardEdit());
        QCOMPARE(d.cardEdit()->selectedText(), QStringLiteral("20"));
        // Moving between fields never confirms the dialog or raises a message.
        QVERIFY(d.isVisible());
        QVERIFY(f->messages.entries.isEmpty());
    }

    void confirmChecks_data()
    {
        QTest::addColumn<bool>("debt");
        QTest::addColumn<QString>("maxDebt");
        QTest::addColumn<QString>("due");
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("message");   // empty: accepted
        QTest::addColumn<QString>("focus");     // "cash" or "card" after a refusal; the change when accepted
        const QString shortPay = QStringLiteral("收取金额(现金支付＋卡内支付)不能小于应收金额,请您重新输入");
        QTest::newRow("cash pays with change") << false << "0" << "85.50" << "0.00" << "100" << "0" << "" << "14.50";
        QTest::newRow("card pays") << false << "0" << "85.50" << "100.00" << "0" << "85.50" << "" << "0.00";
        QTest::newRow("cash and card") << false << "0" << "85.50" << "100.00" << "35.50" << "50" << "" << "0.00";
        // Blank fields count as 0, so nothing is paid against 85.50 and the short-payment message
        // comes up.
        QTest::newRow("blank fields count 0") << false << "0" << "85.50" << "0.00" << "" << "" << shortPay << "cash";
        // 40 + 45 = 85.00, which is 0.50 short of 85.50.
        QTest::newRow("short") << false << "0" << "85.50" << "100.00" << "40" << "45" << shortPay << "cash";
        // When debt is not allowed, a card payment of 60 exceeds the balance of 50.
        QTest::newRow("over the balance, no debt") << false << "0" << "60.00" << "50.00" << "0" << "60"
                                                   << "卡内支付金额不能超过该会员卡内剩余金额" << "card";
        // With debt allowed up to 100, paying 140 from a balance of 50 leaves a debt of 90, which
        // passes. Paying 160 would leave 110, which is refused, and the message shows the maximum
        // as 100.00.
        QTest::newRow("debt within the maximum") << true << "100" << "200.00" << "50.00" << "60" << "140" << "" << "0.00";
        QTest::newRow("debt over the maximum") << true << "100" << "200.00" << "50.00" << "40" << "160"
                                               << "允许会员卡内欠款,不过卡内欠款金额不能高于 100.00 元" << "card";
        // Even with a balance of 500, the card may not pay more than the due: 90 against 85.50.
        QTest::newRow("card over the due") << false << "0" << "85.50" << "500.00" << "0" << "90"
                                           << "卡内支付金额不能超过该本应结算的＂应收金额＂" << "card";
        // A negative amount is refused even when the sum covers the due, and the focus goes to the
        // field that holds it.
        QTest::newRow("negative cash") << false << "0" << "85.50" << "500.00" << "-5" << "90.50"
                                       << "现金支付和卡内支付不能为负数,请您重新输入" << "cash";
        QTest::newRow("negative card") << false << "0" << "85.50" << "500.00" << "100" << "-5"
                                       << "现金支付和卡内支付不能为负数,请您重新输入" << "card";
    }
    void confirmChecks()
    {
        QFETCH(bool, debt);
        QFETCH(QString, maxDebt);
        QFETCH(QString, due);
        QFETCH(QString, balance);
        QFETCH(QString, cash);
        QFETCH(QString, card);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        // maxDebt goes through UTF-8 bytes because Params takes a C string.
        TfrmSaleJZ d(Money::fromString(due), Money::fromString(balance), false, Params(debt, maxDebt.toUtf8().constData()));
        ShowAndWait(&d);
        Retype(d.cashEdit(), cash);
        Retype(d.cardEdit(), card);
        // The remark is typed and F7 is pressed in the remark field, so F7 confirms from there and
        // the remark is carried into the payment.
        TypeText(d.remarkEdit(), QStringLiteral("mark"));
        QTest::keyClick(d.remarkEdit(), Qt::Key_F7);
        if (message.isEmpty()) {
            QVERIFY(f->messages.entries.isEmpty());
            QCOMPARE(d.result(), int(QDialog::Accepted));
            // A blank field is paid as 0.
            QCOMPARE(d.payment().cash, Money::fromString(cash.isEmpty() ? QStringLiteral("0") : cash));
            QCOMPARE(d.payment().card, Money::fromString(card.isEmpty() ? QStringLiteral("0") : card));
            QCOMPARE(d.payment().change.toString(), focus);
            QCOMPARE(d.payment().remark, QStringLiteral("mark"));
        } else {
            QCOMPARE(f->shown(), QStringList{QStringLiteral("error:") + message});
            QVERIFY(d.isVisible());
            QLineEdit *expected = focus == QLatin1String("card") ? d.cardEdit() : d.cashEdit();
            QCOMPARE(QApplication::focusWidget(), expected);
            // The refused field's whole text is selected, ready to be typed over.
            QCOMPARE(expected->selectedText(), expected->text());
            // Blank fields were shown as 0.00.
            if (cash.isEmpty()) QCOMPARE(d.cashEdit()->text(), QStringLiteral("0.00"));
            if (card.isEmpty()) QCOMPARE(d.cardEdit()->text(), QStringLiteral("0.00"));
        }
    }

    void keysConfirmAndCancel_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("Enter in cash, Enter in card") << "enter-enter" << true;
        QTest::newRow("F7 in cash") << "f7" << true;
        QTest::newRow("the button") << "button" << true;
        QTest::newRow("Esc") << "esc" << false;
        QTest::newRow("the cancel button") << "cancel" << false;
    }
    void keysConfirmAndCancel()
    {
        QFETCH(QString, how);
        QFETCH(bool, accepted);
        // The balance of 300.50 covers 37.00, so the card field starts at 37.00 and the cash field
        // blank.
        TfrmSaleJZ d(M("37.00"), M("300.50"), false, Params());
        ShowAndWait(&d);
        if (how == QLatin1String("enter-enter")) {
            // Return in the cash field moves to the card field without confirming. Enter, the
            // keypad key, confirms from the card field.
            QTest::keyClick(d.cashEdit(), Qt::Key_Return);
            QVERIFY(d.isVisible());
            QCOMPARE(QApplication::focusWidget(), d.cardEdit());
            QCOMPARE(d.cardEdit()->selectedText(), QStringLiteral("37.00"));
            QTest::keyClick(d.cardEdit(), Qt::Key_Enter);
        } else if (how == QLatin1String("f7")) {
            QTest::keyClick(d.cashEdit(), Qt::Key_F7);
        } else if (how == QLatin1String("button")) {
            QTest::mouseClick(d.okButton(), Qt::LeftButton);
        } else if (how == QLatin1String("esc")) {
            QTest::keyClick(d.cashEdit(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(d.cancelButton(), Qt::LeftButton);
        }
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
        QVERIFY(f->messages.entries.isEmpty());
        if (accepted) {
            QCOMPARE(d.payment().card, M("37.00"));
            // Accepting without typing pays the prefilled 37.00 by card and no cash.
            QCOMPARE(d.payment().cash, Money());
        }
    }

    void walkInEnterInCashConfirms()
    {
        TfrmSaleJZ d(M("37.00"), M("0.00"), true, Params());
        ShowAndWait(&d);
        // F6 cannot reach the closed card field.
        QTest::keyClick(d.cashEdit(), Qt::Key_F6);
        QCOMPARE(QApplication::focusWidget(), d.cashEdit());
        // 50 − 37.00 gives 13.00 change.
        Retype(d.cashEdit(), QStringLiteral("50"));
        QCOMPARE(d.changeEdit()->text(), QStringLiteral("13.00"));
        // With the card field closed, Return in the cash field confirms at once.
        QTest::keyClick(d.cashEdit(), Qt::Key_Return);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.payment().cash, M("50.00"));
        QCOMPARE(d.payment().card, Money());
        QCOMPARE(d.payment().change, M("13.00"));
    }

    // F10 with the walk-in member: the display shows the total, the dialog
    // takes the cash, the sale is written once with the change.
    void settlePostsTheSale()
    {
        SaleReceipt r = receiptOf(QString());
        QVector<std::pair<int, Money>> display;
        bool seen = false;
        // The handler retypes the cash as 50 and confirms with Return from the cash field.
        AnswerDialog([](TfrmSaleJZ *d) {
            SaveShot(d, QStringLiteral("TfrmSaleJZ-settle"));
            Retype(d->cashEdit(), QStringLiteral("50"));
            QTest::keyClick(d->cashEdit(), Qt::Key_Return);
        }, &seen);
        // The last argument receives display updates. One is expected here: index 4 with the total
        // 37.00.
        const auto posted = SaleFlows::SettleReceipt(nullptr, f->context(), r,
                                                     [&](int i, const Money &m) { display.push_back({i, m}); });
        QVERIFY(seen);
        QVERIFY(posted);
        QVERIFY(f->messages.entries.isEmpty());
        QCOMPARE(display.size(), 1);
        QCOMPARE(display[0].first, 4);
        QCOMPARE(display[0].second, M("37.00"));
        QCOMPARE(posted->number, r.number);
        QCOMPARE(posted->change, M("13.00"));
        // One sale header and two detail rows under the receipt's number.
        QCOMPARE(f->count(QStringLiteral("销售单")), 1LL);
        QCOMPARE(f->count(QStringLiteral("销售单信息"), QStringLiteral("\"销售单号\"=?"), {r.number}), 2LL);
        const RowSet row = f->db().fetch(QStringLiteral("SELECT * FROM \"销售单\""));
        QCOMPARE(row.value(0, QStringLiteral("付款方式")).toString(), QStringLiteral("现金支付"));
        QCOMPARE(Money::fromVariant(row.value(0, QStringLiteral("现金支付"))), M("50.00"));
        QCOMPARE(Money::fromVariant(row.value(0, QStringLiteral("找零金额"))), M("13.00"));
        QCOMPARE(Money::fromVariant(row.value(0, QStringLiteral("应收金额"))), M("37.00"));
        QCOMPARE(row.value(0, QStringLiteral("会员姓名")).toString(), QStringLiteral("无卡会员"));
        // Stock falls from 100 by the quantities sold: 100 − 3 = 97 colas and 100 − 2 = 98 crisps.
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), 97.0);
        QCOMPARE(f->goodsReal(G2, QStringLiteral("库存数量")), 98.0);
        // The receipt itself is the caller's to renew.
        QCOMPARE(r.lines.size(), 2);
    }

    void cardMemberSettles()
    {
        SaleReceipt r = receiptOf(A);
        AnswerDialog([](TfrmSaleJZ *d) {
            QCOMPARE(d->cardEdit()->text(), QStringLiteral("37.00"));
            // Return in the cash field moves on, and Return in the card field confirms the
            // prefilled 37.00.
            QTest::keyClick(d->cashEdit(), Qt::Key_Return);
            QTest::keyClick(d->cardEdit(), Qt::Key_Return);
        });
        const auto posted = SaleFlows::SettleReceipt(nullptr, f->context(), r, {});
        QVERIFY(posted);
        // 300.50 − 37.00 leaves 263.50 on the card, and the payment method is recorded as card.
        QCOMPARE(f->memberMoney(A, QStringLiteral("卡内金额")), M("263.50"));
        QCOMPARE(f->value(QStringLiteral("SELECT \"付款方式\" FROM \"销售单\"")).toString(), QStringLiteral("卡内支付"));
    }

    void cancelWritesNothing()
    {
        SaleReceipt r = receiptOf(A);
        // A snapshot of the data, compared afterwards to show that the cancelled settlement
        // changed nothing.
        const QStringList before = f->snapshot();
        const QString number = r.number;
        bool seen = false;
        AnswerDialog([](TfrmSaleJZ *d) {
            TypeText(d->cashEdit(), QStringLiteral("99"));
            QTest::keyClick(d->cashEdit(), Qt::Key_Escape);
        }, &seen);
        QVERIFY(!SaleFlows::SettleReceipt(nullptr, f->context(), r, {}));
        QVERIFY(seen);
        QCOMPARE(f->snapshot(), before);
        QCOMPARE(r.number, number);
        QCOMPARE(r.lines.size(), 2);
        QVERIFY(f->messages.entries.isEmpty());
        // The next settlement writes only its own payments.
        AnswerDialog([](TfrmSaleJZ *d) {
            // The 99 typed before cancelling is not kept: the new dialog's cash field is blank. F7
            // accepts the prefilled 37.00 by card with no cash.
            QCOMPARE(d->cashEdit()->text(), QString());
            QTest::keyClick(d->cashEdit(), Qt::Key_F7);
        });
        QVERIFY(SaleFlows::SettleReceipt(nullptr, f->context(), r, {}));
        QCOMPARE(Money::fromVariant(f->value(QStringLiteral("SELECT \"现金支付\" FROM \"销售单\""))), Money());
        QCOMPARE(Money::fromVariant(f->value(QStringLiteral("SELECT \"卡内支付\" FROM \"销售单\""))), M("37.00"));
    }

    // After the commit the drawer opens and the copies print on the port
    // (a pseudo-terminal standing in for it), in that order.
    void drawerAndCopiesAfterTheCommit()
    {
        // A pseudo-terminal whose slave path serves as the port, so the bytes written can be read
        // back.
        zv::PseudoTerminal port;
        QVERIFY(port.isValid());
        f->dm.Device.是否有小票机 = true;
        f->dm.Device.小票机类型 = QStringLiteral("POS小票机");
        f->dm.Device.小票打印机端口 = port.slavePath();
        f->dm.Device.小票机走纸行数 = 1;
        f->dm.Device.小票机是否接钱箱 = true;
        // Two copies, with one feed line each.
        f->dm.Param.小票打印份数 = 2;
        f->dm.Param.小票标题1 = QStringLiteral("泽沃超市");
        SaleReceipt r = receiptOf(A);
        Answer<TfrmSaleJZ>([](TfrmSaleJZ *d) {
            TypeText(d->remarkEdit(), QStringLiteral("ok"));
            QTest::keyClick(d->remarkEdit(), Qt::Key_F7);
        });
        const auto posted = SaleFlows::SettleReceipt(nullptr, f->context(), r, {});
        QVERIFY(posted);
        QVERIFY(f->messages.entries.isEmpty());
        const QByteArray drawer = zv::CashDrawerBytes();
        const QByteArray got = port.read(int(drawer.size()) + 400, 3000, 300);
        // The drawer bytes come first, so the drawer opened before either copy printed.
        QVERIFY(got.startsWith(drawer));
        const QByteArray receipt = got.mid(drawer.size());
        // Two identical copies follow, so the rest splits into equal halves.
        QCOMPARE(receipt.size() % 2, 0);
        const QByteArray copy = receipt.left(receipt.size() / 2);
        QCOMPARE(receipt.mid(copy.size()), copy);
        QVERIFY(copy.startsWith("\x1b@\r\n"));
        // The single feed line ends each copy with "\r\r\n".
        QVERIFY(copy.endsWith("\r\r\n"));
        const QString text = zv::FromGbk(copy);
        // The printed number is the posted one, and the balance line shows 300.50 before and
        // 263.50 after.
        QVERIFY(text.contains(QStringLiteral("单号:") + posted->number + QStringLiteral("\r\n")));
        QVERIFY(text.contains(QStringLiteral("卡内原余额:300.50   现余:263.50\r\n")));
        QVERIFY(text.contains(QStringLiteral("备注:ok\r\n")));
        QVERIFY(text.contains(QStringLiteral("            泽沃超市            \r\n")));
    }

    // A dead printer and drawer show their messages; the sale stays posted.
    void deviceFailuresKeepTheSale()
    {
        QTemporaryDir dir;
        f->dm.Device.是否有小票机 = true;
        f->dm.Device.小票机类型 = QStringLiteral("POS小票机");
        // A port inside a folder that does not exist.
        f->dm.Device.小票打印机端口 = dir.filePath(QStringLiteral("gone/lp0"));
        f->dm.Device.小票机是否接钱箱 = true;
        f->dm.Param.小票打印份数 = 2;
        SaleReceipt r = receiptOf(QString());
        Answer<TfrmSaleJZ>([](TfrmSaleJZ *d) { QTest::keyClick(d->cashEdit(), Qt::Key_Return); });
        const auto posted = SaleFlows::SettleReceipt(nullptr, f->context(), r, {});
        QVERIFY(posted);
        const QString printer = QStringLiteral("error:找不到POS小票打印机,是否您没有打开电源或是端口设置错误");
        // The drawer message comes first, then one printer message per copy. The sale row and the
        // stock change remain.
        QCOMPARE(f->shown(), (QStringList{QStringLiteral("error:找不到钱箱,是否您没有打开电源或是端口设置错误"), printer, printer}));
        QCOMPARE(f->count(QStringLiteral("销售单"), QStringLiteral("\"单号\"=?"), {posted->number}), 1LL);
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), 97.0);
    }

    // A member lost meanwhile: the posting's own check refuses, nothing is written.
    void postingRefusalKeepsTheReceiptOpen()
    {
        SaleReceipt r = receiptOf(A);
        // The member is marked 已挂失 after the receipt was built, so only the posting's own check
        // can catch it.
        f->db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"状态\"=? WHERE \"编号\"=?"), {QStringLiteral("已挂失"), A});
        const QStringList before = f->snapshot();
        Answer<TfrmSaleJZ>([](TfrmSaleJZ *d) { QTest::keyClick(d->cashEdit(), Qt::Key_F7); });
        QVERIFY(!SaleFlows::SettleReceipt(nullptr, f->context(), r, {}));
        QCOMPARE(f->shown(), QStringList{QStringLiteral("error:该会员处于挂失状态，不能进行销售")});
        // Nothing changed, and the receipt keeps its lines for another try.
        QCOMPARE(f->snapshot(), before);
        QCOMPARE(r.lines.size(), 2);
    }

    // A database error is shown once, nothing is written, and F10 again posts once.
    void databaseErrorThenRetryPostsOnce()
    {
        SaleReceipt r = receiptOf(A);
        const QString number = r.number;
        // Renaming the header table makes the posting fail.
        f->db().exec(QStringLiteral("ALTER TABLE \"销售单\" RENAME TO \"销售单_away\""));
        Answer<TfrmSaleJZ>([](TfrmSaleJZ *d) { QTest::keyClick(d->cashEdit(), Qt::Key_F7); });
        QVERIFY(!SaleFlows::SettleReceipt(nullptr, f->context(), r, {}));
        QCOMPARE(f->messages.texts(QStringLiteral("error")).size(), 1);
        // The single error starts at or above U+4E00, the first code point of the CJK Unified
        // Ideographs block.
        QVERIFY(f->messages.texts(QStringLiteral("error"))[0].at(0).unicode() >= 0x4e00);
        f->db().exec(QStringLiteral("ALTER TABLE \"销售单_away\" RENAME TO \"销售单\""));
        // No detail rows, balance change or stock change survived the failure, so the posting
        // writes all or nothing.
        QCOMPARE(f->count(QStringLiteral("销售单信息")), 0LL);
        QCOMPARE(f->memberMoney(A, QStringLiteral("卡内金额")), M("300.50"));
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), 100.0);
        // The receipt keeps its number. The retry posts one header and two detail rows under it,
        // with the balance and stock changed once.
        QCOMPARE(r.number, number);
        // Cleared so the retry is shown to raise no message.
        f->messages.clear();
        Answer<TfrmSaleJZ>([](TfrmSaleJZ *d) { QTest::keyClick(d->cashEdit(), Qt::Key_F7); });
        QVERIFY(SaleFlows::SettleReceipt(nullptr, f->context(), r, {}));
        QVERIFY(f->messages.entries.isEmpty());
        QCOMPARE(f->count(QStringLiteral("销售单")), 1LL);
        QCOMPARE(f->count(QStringLiteral("销售单信息")), 2LL);
        QCOMPARE(f->memberMoney(A, QStringLiteral("卡内金额")), M("263.50"));
        QCOMPARE(f->goodsReal(G1, QStringLiteral("库存数量")), 97.0);
    }

    void emptyReceiptOpensNothing()
    {
        SaleReceipt r;
        // A new receipt with no lines.
        r.NewReceipt(f->dm.OperatorNo, f->dm.PosNo);
        bool seen = false;
        bool displayed = false;
        AnswerDialog([](TfrmSaleJZ *) {}, &seen);
        QVERIFY(!SaleFlows::SettleReceipt(nullptr, f->context(), r, [&](int, const Money &) { displayed = true; }));
        // Gives a dialog opened through the event loop time to show. Neither the dialog nor the
        // display callback was reached, and no sale was written.
        QTest::qWait(20);
        QVERIFY(!seen);
        QVERIFY(!displayed);
        QCOMPARE(f->count(QStringLiteral("销售单")), 0LL);
    }
};

QTEST_MAIN(TstSaleSettle)
#include "tst_salesettle.moc"
