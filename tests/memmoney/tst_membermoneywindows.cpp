// The member money windows driven by key presses on both engines, as a new
// operator would use them: a recharge with bonus and points and its receipt
// written to a file, a deposit taken and refunded behind the member's
// password, a points gift, loss and restore, cancellation with refunds and
// restore, card change, password change; the lists with their totals,
// print reports and export.
#include "memmoney/MoneyFixture.h"

#include "core/ui/TfrmInput.h"
#include "core/ui/WindowRegistry.h"
#include "members/ui/MemberWindows.h"
#include "devices/MsrSimulator.h"
#include "devices/PseudoTerminal.h"
#include "members/ui/TfrmMemList.h"
#include "framework/ui/DateBox.h"
#include "lists/ui/TListWindow.h"
#include "lists/ui/TfrmReportPreview.h"
#include "members/ui/TfrmHyUp.h"
#include "members/ui/TfrmMemHZ.h"
#include "members/ui/TfrmMemHZRec.h"
#include "members/ui/TfrmMemIntDo.h"
#include "members/ui/TfrmMemIntDoRec.h"
#include "members/ui/TfrmMemReCard.h"
#include "members/ui/TfrmMemReRec.h"
#include "members/ui/TfrmMemRePwd.h"
#include "members/ui/TfrmMemYa.h"
#include "members/ui/TfrmMemYaRec.h"
#include "members/ui/TfrmZMem.h"
#include "members/ui/TfrmZMemRec.h"

#include <QComboBox>
#include <QMdiArea>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QTest>

using namespace members;

namespace {

// Saves a picture of the window only when ZV_SCREENSHOT_DIR is set; the file name joins the given
// name with TestEngineName(), so runs on different engines do not overwrite each other's pictures.
void shot(QWidget &w, const QString &name)
{
    const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w.grab().save(dir + QLatin1Char('/') + name + QLatin1Char('-') + TestEngineName() + QStringLiteral(".png"));
}

// Types a member number into the area and presses Enter.
void enterMember(TMemberArea *area, const QString &no)
{
    // Focus, then select all, so the typed number replaces whatever the field still holds from an
    // earlier lookup instead of being appended to it.
    area->memberField()->setFocus();
    area->memberField()->selectAll();
    TypeText(area->memberField(), no);
    QTest::keyClick(area->memberField(), Qt::Key_Return);
}

// Replaces a field's text by key presses: select all, then Backspace deletes the selection, and
// only then are the new characters typed, so the field's validator sees each key as a user's key
// would.
void typeInto(QLineEdit *e, const QString &text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    TypeText(e, text);
}

// Answers the member password prompt once it shows.
void answerPassword(const QString &password, bool *shown)
{
    // The handler is only registered here and fires later, when the prompt opens modally. Call
    // this before the action that opens the prompt. *shown lets the caller check that a prompt
    // appeared at all, so the pointer must still be valid when the prompt shows.
    WhenShown<TfrmInput>([password, shown](TfrmInput *d) {
        *shown = true;
        TypeText(d->passwordField(), password);
        QTest::mouseClick(d->okButton(), Qt::LeftButton);
    });
}

} // namespace

// Each slot drives one real window through QTest key and mouse events against the shared
// MoneyFixture `f`. The test then checks the fixture's recorded message boxes and the database
// rows.
class TestMemberMoneyWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<MoneyFixture> f;

private slots:
    // Qt Test calls init before and cleanup after every slot, so each test starts on a fresh
    // MoneyFixture and cannot see another test's members, settings or recorded messages.
    void init() { f = std::make_unique<MoneyFixture>(); }
    void cleanup() { f.reset(); }

    // Recharges a member who is 5.00 in debt with 100 paid plus 20 bonus, then checks the balance,
    // the points with a carried remainder, the receipt file and the reset of the window.
    void rechargeWithBonusPointsAndReceipt()
    {
        QTemporaryDir dir;
        // The receipt printer port is a plain file in a temporary directory. It is created empty
        // just below, so the bytes read back afterwards are only this recharge's receipt.
        const QString port = dir.filePath(QStringLiteral("receipt.bin"));
        { QFile file(port); QVERIFY(file.open(QIODevice::WriteOnly)); }
        f->dm.Device.是否有小票机 = true;
        f->dm.Device.小票机类型 = QStringLiteral("POS小票机");
        f->dm.Device.小票打印机端口 = port;
        f->dm.Param.会员充值时打印小票 = true;
        f->dm.Param.小票打印份数 = 1;
        f->dm.Param.小票标题1 = QStringLiteral("泽沃便利店");
        f->dm.Param.会员是否享受冲值增值优惠 = true;
        // Points rule 0 with 会员积分_金额 = 30, and with the remainder carried to the next recharge,
        // makes the points result depend on the 积分余数 seeded below.
        f->dm.Param.会员积分规则 = 0;
        f->dm.Param.会员积分_金额 = Money::fromString(QStringLiteral("30"));
        f->dm.Param.会员积分剩余金额累计到下次积分 = true;
        f->add(QStringLiteral("M1"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("0"), QStringLiteral("-5"));
        // A carried remainder of 0.5 is seeded so that the result shows it being added to the new
        // points.
        f->dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"积分余数\"=0.5 WHERE \"编号\"='M1'"));

        TfrmMemHZ w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Until a member is loaded, nothing can be confirmed and the amount shows the formatted
        // zero.
        QVERIFY(!w.confirmButton()->isEnabled());
        QCOMPARE(w.amountField()->text(), QStringLiteral("0.00"));
        enterMember(w.area(), QStringLiteral("C1"));
        // A card in debt is announced before it is recharged.
        QCOMPARE(f->messages.texts(QStringLiteral("information")), QStringList{TMemberArea::DebtNotice(QStringLiteral("-5.00"))});
        QVERIFY(w.confirmButton()->isEnabled());
        QCOMPARE(w.balanceField()->text(), QStringLiteral("-5.00"));
        QCOMPARE(w.area()->panelValue(QStringLiteral("会员姓名："))->text(), QStringLiteral("张三"));
        // After a lookup, the member field is emptied and focus moves to the amount, ready for
        // typing.
        QVERIFY(w.area()->memberField()->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), w.amountField());
        typeInto(w.amountField(), QStringLiteral("100"));
        QTest::keyClick(w.amountField(), Qt::Key_Return);
        typeInto(w.bonusField(), QStringLiteral("20"));
        // The total is paid plus bonus: 100 + 20 = 120.00.
        QCOMPARE(w.totalField()->text(), QStringLiteral("120.00"));
        // Letters do not reach an amount.
        QTest::keyClicks(w.bonusField(), QStringLiteral("ab"));
        // The bonus still reads 20, so the two letters were rejected by the field.
        QCOMPARE(w.bonusField()->text(), QStringLiteral("20"));
        shot(w, QStringLiteral("TfrmMemHZ"));
        QTest::mouseClick(w.confirmButton(), Qt::LeftButton);
        QCOMPARE(f->messages.texts(QStringLiteral("error")), QStringList());
        // The balance becomes -5.00 + 120.00 = 115.00, while 充值总额 grows only by the paid 100.00
        // and not by the bonus.
        QCOMPARE(f->money(QStringLiteral("卡内金额"), QStringLiteral("M1")).toString(), QStringLiteral("115.00"));
        QCOMPARE(f->money(QStringLiteral("充值总额"), QStringLiteral("M1")).toString(), QStringLiteral("100.00"));
        // These values fit points earned on the paid 100: 100 / 30 = 3.33, plus the carried 0.5
        // gives 3.83. That is 3 whole points, with 0.83 kept as the new remainder.
        QCOMPARE(f->number(QStringLiteral("积分"), QStringLiteral("M1")), 3.0);
        QCOMPARE(f->money(QStringLiteral("积分余数"), QStringLiteral("M1")).toString(), QStringLiteral("0.83"));
        // Ready for the next member.
        QVERIFY(!w.confirmButton()->isEnabled());
        // After confirming, the amount is read-only again and reset, until the next member is
        // loaded.
        QVERIFY(w.amountField()->isReadOnly());
        QCOMPARE(w.amountField()->text(), QStringLiteral("0.00"));
        QCOMPARE(QApplication::focusWidget(), w.area()->memberField());

        QFile file(port);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        // The file holds the raw printer stream. Its leading bytes are checked before the rest is
        // decoded as text.
        QVERIFY(bytes.startsWith(QByteArray("\x1b\x40")));
        // The receipt text is GB18030, so it is decoded before the Chinese lines are searched for.
        const QString receipt = QStringDecoder("GB18030").decode(bytes);
        // The receipt shows the balance before the recharge (-5.00), the paid, bonus and total
        // amounts, and the balance after (115.00).
        for (const char *line : {"泽沃便利店", "会员编号:M1", "会员卡号:C1", "会员名称:张三", "卡内余额:-5.00", "充值金额:100.00",
                                 "赠送金额:20.00", "实充总额:120.00", "现有总额:115.00", "操 作 员:"})
            QVERIFY2(receipt.contains(QString::fromUtf8(line)), line);

        // An empty or zero amount is refused.
        enterMember(w.area(), QStringLiteral("M1"));
        // Member M1 is loaded again, this time by number rather than card, and a zero amount is
        // tried.
        typeInto(w.amountField(), QStringLiteral("0"));
        QTest::mouseClick(w.confirmButton(), Qt::LeftButton);
        QCOMPARE(f->messages.texts(QStringLiteral("error")).last(), QStringLiteral("充值金额不能为零，请您重新输入"));
        // The refused confirm wrote no record, so the recharge table still holds only the first
        // recharge.
        QCOMPARE(f->count(QStringLiteral("会员充值")), 1);
    }

    // A member in lost status is refused at lookup with its own error, and confirm stays disabled.
    // An unknown number gives the generic wrong-number error.
    void rechargeRefusesALostCard()
    {
        f->add(QStringLiteral("M1"), QStringLiteral("C1"), QStringLiteral("张三"));
        f->dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"状态\"=? WHERE \"编号\"='M1'"), {StatusLost()});
        TfrmMemHZ w;
        w.show();
        enterMember(w.area(), QStringLiteral("M1"));
        QCOMPARE(f->messages.texts(QStringLiteral("error")), QStringList{QStringLiteral("该会员处于挂失状态，不能进行充值")});
        QVERIFY(!w.confirmButton()->isEnabled());
        enterMember(w.area(), QStringLiteral("nobody"));
        QCOMPARE(f->messages.texts(QStringLiteral("error")).last(), QStringLiteral("您输入的卡号或编号有误,请您重新输入"));
    }

    // Exercises the deposit window for a member with a password. The 30.00 deposit is refunded by
    // 50, which leaves -20.00. A cancelled prompt blocks the member, and a 20 payment then brings
    // the deposit back to zero.
    void depositTakenAndRefundedBehindThePassword()
    {
        QTemporaryDir dir;
        const QString port = dir.filePath(QStringLiteral("receipt.bin"));
        { QFile file(port); QVERIFY(file.open(QIODevice::WriteOnly)); }
        f->dm.Device.是否有小票机 = true;
        f->dm.Device.小票机类型 = QStringLiteral("POS小票机");
        f->dm.Device.小票打印机端口 = port;
        f->dm.Param.小票打印份数 = 1;
        f->add(QStringLiteral("M1"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("30"));
        // With a password set, loading this member opens the password prompt before the member is
        // accepted.
        SetMemberPassword(f->dm, QStringLiteral("M1"), QStringLiteral("2468"));
        TfrmMemYa w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        bool shown = false;
        // Registered before the lookup, because the prompt opens modally inside enterMember and
        // would otherwise block the test.
        answerPassword(QStringLiteral("2468"), &shown);
        enterMember(w.area(), QStringLiteral("M1"));
        QVERIFY(shown);
        QVERIFY(w.confirmButton()->isEnabled());
        // A member with a deposit is preset to its refund.
        QCOMPARE(w.kindBox()->currentText(), QStringLiteral("退回押金"));
        // A positive deposit presets the window to a refund of the full 30.00.
        QCOMPARE(w.amountField()->text(), QStringLiteral("30.00"));
        shot(w, QStringLiteral("TfrmMemYa"));
        // The preset is overridden with 50, more than the 30 held. The test expects it to be
        // accepted, leaving 30 - 50 = -20.00.
        typeInto(w.amountField(), QStringLiteral("50"));
        QTest::mouseClick(w.confirmButton(), Qt::LeftButton);
        QCOMPARE(f->messages.texts(QStringLiteral("information")).last(), QStringLiteral("操作完成"));
        QCOMPARE(f->money(QStringLiteral("办卡押金"), QStringLiteral("M1")).toString(), QStringLiteral("-20.00"));
        {
            QFile file(port);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString receipt = QStringDecoder("GB18030").decode(file.readAll());
            // A refund is stored and printed as a negative amount, so the receipt shows -50.00.
            for (const char *line : {"会员编号:M1", "会员名称:张三", "押金处理:退回押金", "金    额:-50.00"})
                QVERIFY2(receipt.contains(QString::fromUtf8(line)), line);
        }

        // A payment, after a wrong password and a cancelled prompt.
        shown = false;
        // Cancelling the prompt must leave the member unloaded, so confirm stays disabled.
        WhenShown<TfrmInput>([&](TfrmInput *d) {
            shown = true;
            QTest::mouseClick(d->cancelButton(), Qt::LeftButton);
        });
        enterMember(w.area(), QStringLiteral("C1"));
        QVERIFY(shown);
        QVERIFY(!w.confirmButton()->isEnabled());
        answerPassword(QStringLiteral("2468"), &shown);
        enterMember(w.area(), QStringLiteral("C1"));
        // With the deposit now at -20.00, no refund is preset and the kind shows 交纳押金 (deposit
        // paid).
        QCOMPARE(w.kindBox()->currentText(), QStringLiteral("交纳押金"));
        w.kindBox()->setCurrentText(QStringLiteral("交纳押金"));
        typeInto(w.amountField(), QStringLiteral("20"));
        QTest::mouseClick(w.confirmButton(), Qt::LeftButton);
        // The payment of 20 brings -20.00 back to zero.
        QCOMPARE(f->money(QStringLiteral("办卡押金"), QStringLiteral("M1")), Money());
        // Both operations are logged in ID order: first the -50.00 refund, then the payment.
        const RowSet rec = f->dm.db().fetch(QStringLiteral("SELECT \"操作属性\",\"金额\" FROM \"会员办卡押金处理\" ORDER BY \"ID\""));
        QCOMPARE(rec.rows.size(), 2);
        QCOMPARE(Money::fromVariant(rec.value(0, QStringLiteral("金额"))).toString(), QStringLiteral("-50.00"));
        QCOMPARE(rec.value(1, QStringLiteral("操作属性")).toString(), QStringLiteral("交纳押金"));
    }

    // Loads a member three ways: a simulated magnetic card on F1, a serial ID card reader on a
    // pseudo-terminal toggled by F3, and the member list picker.
    void cardReadersAndPicker()
    {
        f->add(QStringLiteral("M1"), QStringLiteral("12345678"), QStringLiteral("张三"));
        f->add(QStringLiteral("M2"), QStringLiteral("K2"), QStringLiteral("李四"));
        // A magnetic card swiped on F1 in the recharge window.
        zv::MsrSimulator sim;
        QVERIFY(sim.isValid());
        // The card number is given as the middle track argument, matching 磁卡读写器磁道 = 2 set below.
        sim.presentCard(QString(), QStringLiteral("12345678"), QString());
        f->dm.Device.是否有磁卡读写器 = true;
        f->dm.Device.磁卡读写器类型 = QStringLiteral("HCE302");
        f->dm.Device.磁卡读写器端口 = sim.portPath();
        f->dm.Device.磁卡读写器磁道 = 2;
        {
            TfrmMemHZ w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QVERIFY(w.area()->readButton()->isEnabled());
            // F1 reads the card synchronously, so the member is loaded right after the key press.
            QTest::keyClick(&w, Qt::Key_F1);
            QVERIFY(w.area()->member());
            QCOMPARE(w.area()->member()->编号, QStringLiteral("M1"));
            QVERIFY(w.confirmButton()->isEnabled());
        }
        // The serial ID card reader in the cancellation window: F3 starts
        // and stops it.
        f->dm.Device.是否有磁卡读写器 = false;
        // A pseudo-terminal pair stands in for the serial line. The window opens the slave path as
        // its port, and the test writes to the master side.
        zv::PseudoTerminal pty;
        QVERIFY(pty.isValid());
        f->dm.Device.是否有ID卡读卡器 = true;
        f->dm.Device.ID卡读卡器端口 = pty.slavePath();
        f->dm.Device.ID卡读卡器波特率 = 9600;
        {
            TfrmZMem w;
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QTest::keyClick(&w, Qt::Key_F3);
            QCOMPARE(w.area()->readButton()->text(), QStringLiteral("停止【F3】"));
            QVERIFY(pty.write("12345678XYZ"));
            // Serial data arrives through the event loop, so the test polls for up to 3 seconds
            // for the member to appear.
            QTRY_VERIFY_WITH_TIMEOUT(w.area()->member().has_value(), 3000);
            QCOMPARE(w.area()->member()->编号, QStringLiteral("M1"));
            QTest::keyClick(&w, Qt::Key_F3);
            // A second F3 stops reading, and the button caption returns to the read label.
            QCOMPARE(w.area()->readButton()->text(), QStringLiteral("读卡【F3】"));
        }
        // The picker button.
        TfrmMemYa w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        bool picked = false;
        // The picker opens modally on the button click, so its handler must be registered first.
        // Filtering by K2 leaves one row, and Return picks that row.
        WhenShown<TfrmMemList>([&](TfrmMemList *p) {
            TypeText(p->filterField(), QStringLiteral("K2"));
            QTRY_COMPARE(p->grid()->rowCount(), 1);
            QTest::keyClick(p->filterField(), Qt::Key_Return);
            picked = true;
        });
        QTest::mouseClick(w.area()->pickButton(), Qt::LeftButton);
        QVERIFY(picked);
        QVERIFY(w.area()->member());
        QCOMPARE(w.area()->member()->编号, QStringLiteral("M2"));
        QCOMPARE(w.area()->panelValue(QStringLiteral("会员姓名："))->text(), QStringLiteral("李四"));
    }

    // Registers the member windows in an MDI registry. It checks that each command targeting them
    // can run, and that one window serves several commands by switching its mode.
    void commandsOpenTheWindowsInTheirModes()
    {
        QWidget main;
        auto *area = new QMdiArea(&main);
        WindowRegistry registry(&main, area);
        RegisterMemberWindows(registry);
        main.resize(1200, 900);
        main.show();
        int checked = 0;
        // mine lists 12 window classes. The count check below expects at least 20 commands, so
        // several commands share a window.
        for (const Command &c : CommandTable::Commands()) {
            static const QStringList mine{"TfrmMemHZ", "TfrmMemHZRec", "TfrmMemYa", "TfrmMemYaRec", "TfrmHyUp", "TfrmZMem",
                                          "TfrmZMemRec", "TfrmMemReCard", "TfrmMemReRec", "TfrmMemRePwd", "TfrmMemIntDo", "TfrmMemIntDoRec"};
            if (!mine.contains(c.target)) continue;
            // Every command for these windows must be available from the registry, except those
            // opened in Query mode.
            QVERIFY2(registry.isAvailable(c) || c.mode == OpenMode::Query, qPrintable(c.caption));
            ++checked;
        }
        QVERIFY(checked >= 20);
        const auto run = [&](const QString &caption) {
            const Command *c = CommandTable::Find(caption);
            QVERIFY(c);
            QVERIFY(registry.run(*c));
        };
        // The restore command opens TfrmHyUp in restoring mode with the restore caption.
        run(QStringLiteral("会员挂失恢复"));
        auto *hy = qobject_cast<TfrmHyUp *>(registry.window(QStringLiteral("TfrmHyUp")));
        QVERIFY(hy);
        QVERIFY(hy->restoring());
        QCOMPARE(hy->confirmButton()->text(), QStringLiteral("恢复(&B)"));
        run(QStringLiteral("会员挂失管理"));
        // The loss command reuses the same open window instance and only switches it out of
        // restoring mode.
        QCOMPARE(registry.window(QStringLiteral("TfrmHyUp")), hy);
        QVERIFY(!hy->restoring());
        run(QStringLiteral("会员注销恢复"));
        auto *zm = qobject_cast<TfrmZMem *>(registry.window(QStringLiteral("TfrmZMem")));
        QVERIFY(zm && zm->restoring());
        run(QStringLiteral("今日会员充值信息报表"));
        QVERIFY(qobject_cast<TfrmMemHZRec *>(registry.window(QStringLiteral("TfrmMemHZRec"))));
        run(QStringLiteral("会员充值管理"));
        QVERIFY(qobject_cast<TfrmMemHZ *>(registry.window(QStringLiteral("TfrmMemHZ"))));
    }

    // Reports a card member lost, refuses the no-card member and a second loss, then restores the
    // member in the same window switched by command.
    void lossAndRestore()
    {
        f->add(QStringLiteral("M1"), QStringLiteral("C1"), QStringLiteral("张三"));
        f->add(QStringLiteral("W"), QString(), QStringLiteral("无卡会员"));
        // W is given the no-card type, which the loss window refuses with the member-not-found
        // error.
        f->dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"类型\"=? WHERE \"编号\"='W'"), {NoCardType()});
        TfrmHyUp w;
        w.show();
        CommandRequest loss;
        loss.windowCaption = QStringLiteral("会员挂失");
        w.applyCommand(loss);
        QCOMPARE(w.confirmButton()->text(), QStringLiteral("挂失(&U)"));
        // The walk-in member cannot be reported lost, typed or picked.
        enterMember(w.area(), QStringLiteral("W"));
        QCOMPARE(f->messages.texts(QStringLiteral("error")).last(), QStringLiteral("找不到该会员信息"));
        enterMember(w.area(), QStringLiteral("C1"));
        QVERIFY(w.confirmButton()->isEnabled());
        shot(w, QStringLiteral("TfrmHyUp"));
        // The queued answer replies to the next-operation question. true keeps the window open for
        // another loss.
        f->messages.answers.enqueue(true);
        QTest::mouseClick(w.confirmButton(), Qt::LeftButton);
        QCOMPARE(f->messages.texts(QStringLiteral("question")).last(), QStringLiteral("挂失操作完毕，您是否进行下一个挂失操作(Y/N)"));
        QCOMPARE(f->status(QStringLiteral("M1")), StatusLost());
        // The operation log gets a line naming the member's number, card and name.
        QVERIFY(f->logLines().last().startsWith(QStringLiteral("[会员挂失],编号：M1卡号：C1;姓名：张三")));
        enterMember(w.area(), QStringLiteral("M1"));
        QCOMPARE(f->messages.texts(QStringLiteral("error")).last(), QStringLiteral("该会员已经处于＂挂失＂状态了，所以不必要再次进行挂失操作"));

        CommandRequest restore;
        restore.windowCaption = QStringLiteral("会员挂失恢复");
        w.applyCommand(restore);
        QCOMPARE(w.windowTitle(), QStringLiteral("会员挂失恢复"));
        QCOMPARE(w.confirmButton()->text(), QStringLiteral("恢复(&B)"));
        enterMember(w.area(), QStringLiteral("M1"));
        // Answering false to the question after the restore closes the window, which the last
        // check confirms.
        f->messages.answers.enqueue(false);
        QTest::mouseClick(w.confirmButton(), Qt::LeftButton);
        QCOMPARE(f->status(QStringLiteral("M1")), StatusActive());
        QCOMPARE(f->messages.texts(QStringLiteral("question")).last(), QStringLiteral("挂失恢复操作完毕，您是否进行下一个挂失恢复操作(Y/N)"));
        QVERIFY(!w.isVisible());
    }

    // Cancels a member holding 50.00 deposit and 80.00 balance. It checks the balance refund
    // limits, then restores the member by card with a new deposit.
    void cancellationWithRefundAndRestore()
    {
        f->add(QStringLiteral("M1"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("50"), QStringLiteral("80"));
        f->add(QStringLiteral("W"), QString(), QStringLiteral("无卡会员"));
        TfrmZMem w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A member added without a card number is refused here with the wrong-number error.
        enterMember(w.area(), QStringLiteral("W"));
        QCOMPARE(f->messages.texts(QStringLiteral("error")).last(), QStringLiteral("您输入的卡号或编号有误,请您重新输入"));
        QVERIFY(!w.confirmButton()->isEnabled());
        enterMember(w.area(), QStringLiteral("M1"));
        QCOMPARE(w.depositField()->text(), QStringLiteral("50.00"));
        QCOMPARE(w.balanceField()->text(), QStringLiteral("80.00"));
        // After loading the member, focus starts on the deposit refund, and both fields are filled
        // with the member's current amounts.
        QCOMPARE(QApplication::focusWidget(), w.depositField());
        // The balance refund may not exceed the member's balance: 90 > 80 is refused, and focus
        // goes back to the balance field.
        typeInto(w.balanceField(), QStringLiteral("90"));
        QTest::mouseClick(w.confirmButton(), Qt::LeftButton);
        QCOMPARE(f->messages.texts(QStringLiteral("error")).last(), QStringLiteral("退还卡内余额不能多于该会员的卡内余额"));
        QCOMPARE(QApplication::focusWidget(), w.balanceField());
        // A negative refund is refused with its own message.
        typeInto(w.balanceField(), QStringLiteral("-3"));
        QTest::mouseClick(w.confirmButton(), Qt::LeftButton);
        QCOMPARE(f->messages.texts(QStringLiteral("error")).last(), QStringLiteral("返还卡内余额不能为负数,请您重新输入"));
        typeInto(w.balanceField(), QStringLiteral("30"));
        shot(w, QStringLiteral("TfrmZMem"));
        QTest::mouseClick(w.confirmButton(), Qt::LeftButton);
        QCOMPARE(f->messages.texts(QStringLiteral("information")).last(), QStringLiteral("操作完成"));
        QCOMPARE(f->status(QStringLiteral("M1")), StatusCancelled());
        // The single cancellation record keeps the refunded 30.00 rather than the full 80.00
        // balance.
        QCOMPARE(Money::fromVariant(f->scalar(QStringLiteral("SELECT \"返还卡内余额\" FROM \"会员注销信息\""))).toString(), QStringLiteral("30.00"));

        CommandRequest restore;
        restore.windowCaption = QStringLiteral("会员注销恢复");
        w.applyCommand(restore);
        QCOMPARE(w.confirmButton()->text(), QStringLiteral("恢复(&O)"));
        // In restore mode, the member is found by card even though it is cancelled. The deposit
        // field starts at 0.00.
        enterMember(w.area(), QStringLiteral("C1"));
        QCOMPARE(w.depositField()->text(), QStringLiteral("0.00"));
        typeInto(w.depositField(), QStringLiteral("50"));
        // An emptied balance field is taken as zero, so the restored balance reads 0.00 while the
        // deposit becomes 50.00.
        w.balanceField()->clear();
        QTest::mouseClick(w.confirmButton(), Qt::LeftButton);
        QCOMPARE(f->status(QStringLiteral("M1")), StatusActive());
        QCOMPARE(f->money(QStringLiteral("办卡押金"), QStringLiteral("M1")).toString(), QStringLiteral("50.00"));
        QCOMPARE(f->money(QStringLiteral("卡内金额"), QStringLiteral("M1")).toString(), QStringLiteral("0.00"));
        // Restoring marks the earlier cancellation record as restored instead of adding a new one.
        QVERIFY(Database::toBool(f->scalar(QStringLiteral("SELECT \"是否恢复\" FROM \"会员注销信息\""))));
    }

    // A member 20.00 in debt gets a read-only balance refund. Confirming without edits cancels the
    // member and zeroes the balance.
    void cancellationOfADebtFixesTheRefund()
    {
        f->add(QStringLiteral("M1"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("10"), QStringLiteral("-20"));
        TfrmZMem w;
        w.show();
        enterMember(w.area(), QStringLiteral("M1"));
        QCOMPARE(w.balanceField()->text(), QStringLiteral("-20.00"));
        QVERIFY(w.balanceField()->isReadOnly());
        QVERIFY(!w.depositField()->isReadOnly());
        QTest::mouseClick(w.confirmButton(), Qt::LeftButton);
        QCOMPARE(f->status(QStringLiteral("M1")), StatusCancelled());
        QCOMPARE(f->money(QStringLiteral("卡内金额"), QStringLiteral("M1")), Money());
    }

    // Moves member M1 from card A001 to a new card. It refuses the no-card member and a card
    // number already held by M2.
    void cardChange()
    {
        f->add(QStringLiteral("M1"), QStringLiteral("A001"), QStringLiteral("张三"));
        f->add(QStringLiteral("M2"), QStringLiteral("B002"), QStringLiteral("李四"));
        f->add(QStringLiteral("W"), QString(), QStringLiteral("无卡会员"));
        f->dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"类型\"=? WHERE \"编号\"='W'"), {NoCardType()});
        TfrmMemReCard w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The new card field is read-only until a member with a card is loaded, and it stays
        // read-only after a refused lookup.
        QVERIFY(w.newCardField()->isReadOnly());
        // The walk-in member is never given a card, typed as picked.
        enterMember(w.area(), QStringLiteral("W"));
        QCOMPARE(f->messages.texts(QStringLiteral("error")).last(), QStringLiteral("您输入的卡号或编号有误,请您重新输入"));
        QVERIFY(w.newCardField()->isReadOnly());
        enterMember(w.area(), QStringLiteral("A001"));
        QVERIFY(!w.newCardField()->isReadOnly());
        QCOMPARE(QApplication::focusWidget(), w.newCardField());
        // B002 already belongs to M2, so the change is refused.
        TypeText(w.newCardField(), QStringLiteral("B002"));
        QTest::mouseClick(w.confirmButton(), Qt::LeftButton);
        QCOMPARE(f->messages.texts(QStringLiteral("error")).last(), QStringLiteral("该卡号在系统中已经存在，不能再把该卡号分配给其它会员"));
        typeInto(w.newCardField(), QStringLiteral("C003"));
        typeInto(w.remarkField(), QStringLiteral("卡片损坏"));
        shot(w, QStringLiteral("TfrmMemReCard"));
        QTest::mouseClick(w.confirmButton(), Qt::LeftButton);
        QCOMPARE(f->messages.texts(QStringLiteral("information")).last(), QStringLiteral("操作完成"));
        QCOMPARE(f->text(QStringLiteral("SELECT \"卡号\" FROM \"会员档案\" WHERE \"编号\"='M1'")), QStringLiteral("C003"));
        QCOMPARE(f->text(QStringLiteral("SELECT \"备注\" FROM \"会员换卡信息\"")), QStringLiteral("卡片损坏"));
        // After success, the field is emptied and locked again, waiting for the next member.
        QVERIFY(w.newCardField()->text().isEmpty());
        QVERIFY(w.newCardField()->isReadOnly());
    }

    // Sets a first password with no old one, refuses a mismatched confirmation, then refuses a
    // wrong old password.
    void passwordChange()
    {
        f->add(QStringLiteral("M1"), QStringLiteral("A001"), QStringLiteral("张三"));
        TfrmMemRePwd w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // No password yet: none asked for.
        enterMember(w.area(), QStringLiteral("M1"));
        // Focus lands on the old password field even though no password is stored. Typing directly
        // into the new and confirm fields still works.
        QCOMPARE(QApplication::focusWidget(), w.oldField());
        TypeText(w.newField(), QStringLiteral("1357"));
        TypeText(w.confirmField(), QStringLiteral("1358"));
        QTest::mouseClick(w.confirmButton(), Qt::LeftButton);
        QCOMPARE(f->messages.texts(QStringLiteral("error")).last(), QStringLiteral("您的密码前台输入不一致,请您重新输入"));
        typeInto(w.confirmField(), QStringLiteral("1357"));
        shot(w, QStringLiteral("TfrmMemRePwd"));
        QTest::mouseClick(w.confirmButton(), Qt::LeftButton);
        QCOMPARE(f->messages.texts(QStringLiteral("information")).last(), QStringLiteral("会员密码修改完成,请您记住您的新密码"));
        // The stored password is checked through CheckMemberPassword rather than by reading the
        // column.
        QVERIFY(CheckMemberPassword(f->dm.db(), QStringLiteral("M1"), QStringLiteral("1357")));
        // Now the old one must be typed.
        enterMember(w.area(), QStringLiteral("M1"));
        TypeText(w.oldField(), QStringLiteral("9999"));
        TypeText(w.newField(), QStringLiteral("1"));
        TypeText(w.confirmField(), QStringLiteral("1"));
        QTest::mouseClick(w.confirmButton(), Qt::LeftButton);
        QCOMPARE(f->messages.texts(QStringLiteral("error")).last(), QStringLiteral("您输入的[原密码]有误，请您重新输入"));
        // The failed change left the earlier password in place.
        QVERIFY(CheckMemberPassword(f->dm.db(), QStringLiteral("M1"), QStringLiteral("1357")));
    }

    // Spends 100 of a member's 120 points on a gift article with a stock of 1. The over-limit
    // amount is refused, and the article cannot be given again once its stock is used up.
    void pointsGift()
    {
        f->add(QStringLiteral("M1"), QStringLiteral("A001"), QStringLiteral("张三"));
        f->dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"积分\"=120 WHERE \"编号\"='M1'"));
        f->dm.db().exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"条形码\",\"拼音简码\",\"类型\",\"零售价\",\"库存数量\",\"是否注销\") "
                                       "VALUES ('G1','水杯','690001','SB','日用',12.5,1,?)"),
                        {false});
        TfrmMemIntDo w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Points cannot be typed before a member is loaded.
        QVERIFY(w.pointsField()->isReadOnly());
        enterMember(w.area(), QStringLiteral("M1"));
        QCOMPARE(w.heldField()->text(), QStringLiteral("120"));
        QCOMPARE(QApplication::focusWidget(), w.pointsField());
        typeInto(w.pointsField(), QStringLiteral("150"));
        QTest::mouseClick(w.confirmButton(), Qt::LeftButton);
        // 150 is more than the 120 held, so it is refused.
        QCOMPARE(f->messages.texts(QStringLiteral("error")).last(), QStringLiteral("减少的积分不能大于该会员现有的积分,请您重新输入"));
        typeInto(w.pointsField(), QStringLiteral("100"));
        // F3 goes to the article field.
        QTest::keyClick(w.pointsField(), Qt::Key_F3);
        QCOMPARE(QApplication::focusWidget(), w.articleField());
        // The article is looked up by its barcode 690001.
        typeInto(w.articleField(), QStringLiteral("690001"));
        QTest::keyClick(w.articleField(), Qt::Key_Return);
        QCOMPARE(w.article().编号, QStringLiteral("G1"));
        QCOMPARE(w.articleValue(QStringLiteral("商品名称:"))->text(), QStringLiteral("水杯"));
        shot(w, QStringLiteral("TfrmMemIntDo"));
        QTest::mouseClick(w.confirmButton(), Qt::LeftButton);
        QCOMPARE(f->messages.texts(QStringLiteral("information")).last(), QStringLiteral("操作完成"));
        // The points drop 120 - 100 = 20, and the article stock drops from 1 to 0.
        QCOMPARE(f->number(QStringLiteral("积分"), QStringLiteral("M1")), 20.0);
        QCOMPARE(f->scalar(QStringLiteral("SELECT \"库存数量\" FROM \"商品档案\" WHERE \"编号\"='G1'")).toDouble(), 0.0);
        QVERIFY(w.article().isEmpty());
        // The article ran out: it cannot be chosen again.
        enterMember(w.area(), QStringLiteral("M1"));
        typeInto(w.articleField(), QStringLiteral("690001"));
        QTest::keyClick(w.articleField(), Qt::Key_Return);
        QCOMPARE(f->messages.texts(QStringLiteral("error")).last(), QStringLiteral("该商品的库存数量为0,不能被赠送"));
        QVERIFY(w.article().isEmpty());
    }

    // Writes one of each money operation through the library calls, then opens each record list.
    // It checks the status totals, the export rows and title, the print definition and the printed
    // PDF text.
    void listsShowPrintAndExport()
    {
        f->add(QStringLiteral("M1"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("50"), QStringLiteral("10"));
        MoneyContext ctx = f->context();
        // Two recharges: 100 with 20 bonus (120.00 total), then 30.5 with no bonus.
        QVERIFY(Recharge(ctx, f->load(QStringLiteral("M1")), Money::fromString(QStringLiteral("100")), Money::fromString(QStringLiteral("20")), {}).ok());
        QVERIFY(Recharge(ctx, f->load(QStringLiteral("M1")), Money::fromString(QStringLiteral("30.5")), Money(), {}).ok());
        // This deposit operation refunds the full 50, logged as -50.00 in the deposit list.
        QVERIFY(Deposit(ctx, f->load(QStringLiteral("M1")), true, Money::fromString(QStringLiteral("50")), {}).ok());
        QVERIFY(ChangeCard(ctx, f->load(QStringLiteral("M1")), QStringLiteral("C2"), ctx.today, QStringLiteral("换新")).ok());
        // The 160.5 balance refund equals the balance at that point: 10 + 120 + 30.5.
        QVERIFY(CancelMember(ctx, f->load(QStringLiteral("M1")), ctx.today, Money(), Money::fromString(QStringLiteral("160.5"))).ok());
        QVERIFY(RestoreCancelled(ctx, f->load(QStringLiteral("M1")), ctx.today, Money(), Money()).ok());
        // Points are set to 10 so that the gift below spends exactly all of them.
        f->dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"积分\"=10 WHERE \"编号\"='M1'"));
        QVERIFY(GivePointsGift(ctx, f->load(QStringLiteral("M1")), 10, GiftArticle{}, {}).ok());

        RowSet exported;
        QString exportTitle;
        // The export handler captures the rows and title instead of writing a file. It is cleared
        // after the checks so that no later code uses it.
        TListWindow::SetExcelHandler([&](TListWindow &w) {
            exported = w.AllRows();
            exportTitle = w.ReportTitle();
        });
        const auto check = [&](TListWindow &w, const QString &title, int rows, const QStringList &status, const QString &printTitle,
                               const QString &totals, const QString &cell) {
            w.show();
            // allCommand loads every record, so the status and totals cover all rows.
            w.allCommand();
            QCOMPARE(w.statusTexts(), status);
            w.excelCommand();
            QCOMPARE(exportTitle, title);
            QCOMPARE(exported.rows.size(), rows);
            const ReportDefinition def = w.reportDefinition(w.AllRows());
            QCOMPARE(def.title, printTitle);
            QCOMPARE(def.rows.size(), rows);
            QCOMPARE(def.totals, totals);
            bool found = false;
            for (const QStringList &r : def.rows) found = found || r.contains(cell);
            QVERIFY2(found, qPrintable(cell));
            // The list offers no working add action: either there is none, or it is hidden or
            // disabled.
            QVERIFY(!w.commandAction(QStringLiteral("新增")) || !w.commandAction(QStringLiteral("新增"))->isVisible()
                    || !w.commandAction(QStringLiteral("新增"))->isEnabled());
            shot(w, w.objectName());
        };
        TfrmMemHZRec hz;
        // Recharge totals: paid 100 + 30.50 = 130.50, bonus 20.00, actual 150.50. The cell 120.00
        // is the first recharge's total.
        check(hz, QStringLiteral("会员充值信息"), 2, {QStringLiteral("总记录数:"), QStringLiteral("2"), QStringLiteral("充值总额:"), QStringLiteral("130.50")},
              QStringLiteral("会员充值信息"), QStringLiteral("充值总额:130.50  赠送总额:20.00  实充总额:150.50"), QStringLiteral("120.00"));
        TfrmMemYaRec ya;
        // The deposit list's export title and print title differ, so both are checked.
        check(ya, QStringLiteral("会员办卡押金处理信息"), 1, {QStringLiteral("记录总数:"), QStringLiteral("1"), QStringLiteral("合计金额:"), QStringLiteral("-50.00")},
              QStringLiteral("会员办卡押金管理信息"), QStringLiteral("合计金额:-50.00元"), QStringLiteral("退回押金"));
        TfrmZMemRec zm;
        // The cancellation list has no totals line. The √ cell marks the cancellation as restored.
        check(zm, QStringLiteral("会员注销信息"), 1, {QStringLiteral("总记录数:"), QStringLiteral("1")}, QStringLiteral("会员注销信息"), QString(),
              QStringLiteral("√"));
        TfrmMemReRec re;
        check(re, QStringLiteral("会员换卡信息"), 1, {QStringLiteral("总记录数:"), QStringLiteral("1")}, QStringLiteral("会员换卡信息"), QString(),
              QStringLiteral("C2"));
        TfrmMemIntDoRec gift;
        check(gift, QStringLiteral("会员积分送礼信息"), 1,
              {QStringLiteral("总记录数:"), QStringLiteral("1"), QStringLiteral("原积分总值:"), QStringLiteral("10"), QStringLiteral("减少总积分:"), QStringLiteral("10")},
              QStringLiteral("会员积分送礼信息"), QString(), QStringLiteral("M1"));
        TListWindow::SetExcelHandler({});

        // The recharge list printed: read back from its PDF.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("recharges.pdf"));
        bool saved = false;
        // printCommand blocks in the modal preview, so this zero-delay timer runs inside that
        // dialog's loop. It saves the PDF and rejects the dialog, so the call returns.
        QTimer::singleShot(0, [&] {
            auto *preview = qobject_cast<TfrmReportPreview *>(QApplication::activeModalWidget());
            QVERIFY(preview);
            saved = preview->savePdf(pdf);
            preview->reject();
        });
        hz.printCommand();
        QVERIFY(saved);
        QProcess p;
        // pdftotext with -layout writes the PDF text to stdout. The spaces it pads columns with
        // are then stripped, so labels and values match without their spacing.
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput()).remove(QLatin1Char(' '));
        for (const char *piece : {"会员充值信息", "会员名称", "实充总额", "张三", "120.00", "充值总额:130.50", "赠送总额:20.00",
                                  "实充总额:150.50", "打印日期："})
            QVERIFY2(text.contains(QString::fromUtf8(piece)), piece);
    }
};

// QTEST_MAIN creates the application and runs every private slot. The moc include is needed
// because the Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TestMemberMoneyWindows)
#include "tst_membermoneywindows.moc"
