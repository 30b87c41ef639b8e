// The member money rules on both engines: the recharge arithmetic with its
// points and introducer shares, deposits, the cancellation money flows, the
// card state machine, the card cascade, points gifts and two workstations
// recharging one card at once.
#include "memmoney/MoneyFixture.h"
#include "db/ZvError.h"
#include "members/MemberPoints.h"

#include <QMutex>
#include <QThread>
#include <QTest>
#include <atomic>

using namespace members;

// init builds a fresh MoneyFixture for every test function and every data row, and cleanup drops
// it. Members, recharge rows and log lines therefore never carry over from one case to the next.
class TestMemberMoney : public QObject {
    Q_OBJECT
    std::unique_ptr<MoneyFixture> f;

private slots:
    void init() { f = std::make_unique<MoneyFixture>(); }
    void cleanup() { f.reset(); }

    void rechargeArithmetic_data()
    {
        QTest::addColumn<bool>("carry");
        QTest::addColumn<int>("rule");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("bonus");
        QTest::addColumn<double>("points");
        QTest::addColumn<double>("remainder");
        // Amount 100, 30 per point, old remainder 0.50.
        QTest::newRow("carry on") << true << 0 << "100" << "0" << 3.0 << 0.83;
        // Carry on: 100/30 is 3.33 points, so 3 whole points and 0.33 added to the old 0.50,
        // giving 0.83. Carry off leaves the old 0.50 untouched. The bonus row shows the 20 bonus
        // adds nothing to points. Rule 1 gives no points at recharge at all.
        QTest::newRow("carry off") << false << 0 << "100" << "0" << 3.0 << 0.50;
        QTest::newRow("bonus not counted") << true << 0 << "100" << "20" << 3.0 << 0.83;
        QTest::newRow("points at sale") << true << 1 << "100" << "20" << 0.0 << 0.50;
        QTest::newRow("negative amount") << true << 0 << "-30" << "0" << 0.0 << -0.50;
    }
    void rechargeArithmetic()
    {
        QFETCH(bool, carry);
        QFETCH(int, rule);
        QFETCH(QString, amount);
        QFETCH(QString, bonus);
        QFETCH(double, points);
        QFETCH(double, remainder);
        // Deposit 10 and balance 5.10 give a non-round balance before the recharge, which the
        // stored text check further down needs.
        f->add(QStringLiteral("M1"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("10"), QStringLiteral("5.10"));
        // Starting the remainder at 0.5 and the total at 1.1 shows that both are added to, not
        // overwritten.
        f->dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"积分余数\"=0.5,\"充值总额\"=1.1 WHERE \"编号\"='M1'"));
        MoneyContext ctx = f->context();
        ctx.param.会员积分规则 = rule;
        // Mode 0 counts points by amount through 会员积分_金额. The next test uses mode 1 with 会员积分_数量
        // instead.
        ctx.param.会员积分方式 = 0;
        ctx.param.会员积分_金额 = Money::fromString(QStringLiteral("30"));
        ctx.param.会员积分剩余金额累计到下次积分 = carry;
        const Money a = Money::fromString(amount), b = Money::fromString(bonus);
        const RechargeResult r = Recharge(ctx, f->load(QStringLiteral("M1")), a, b, QStringLiteral("备注"));
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(r.balanceBefore.toString(), QStringLiteral("5.10"));
        // The balance takes amount plus bonus, for example 5.10+100+20 = 125.10 in the bonus row,
        // while 充值总额 below adds only the amount: 1.10+100 = 101.10.
        QCOMPARE(f->money(QStringLiteral("卡内金额"), QStringLiteral("M1")), Money::fromString(QStringLiteral("5.10")) + a + b);
        QCOMPARE(f->money(QStringLiteral("充值总额"), QStringLiteral("M1")), Money::fromString(QStringLiteral("1.10")) + a);
        QCOMPARE(f->number(QStringLiteral("充值次数"), QStringLiteral("M1")), 1.0);
        QCOMPARE(f->number(QStringLiteral("积分"), QStringLiteral("M1")), points);
        // The remainder is compared as Money, so 0.83 must be stored to the hundredth.
        QCOMPARE(f->money(QStringLiteral("积分余数"), QStringLiteral("M1")), Money::fromDouble(remainder));
        // The stored amounts are the decimal figures, never binary residue.
        QCOMPARE(f->text(QStringLiteral("SELECT CAST(\"卡内金额\" AS TEXT) FROM \"会员档案\" WHERE \"编号\"='M1'")).toDouble(),
                 (Money::fromString(QStringLiteral("5.10")) + a + b).toDouble());
        // Exactly one recharge row is written. Its 卡内余额 holds the balance before the recharge
        // (5.10), not after, and 实充总额 holds amount plus bonus.
        const RowSet rec = f->dm.db().fetch(QStringLiteral("SELECT * FROM \"会员充值\""));
        QCOMPARE(rec.rows.size(), 1);
        QCOMPARE(Money::fromVariant(rec.value(0, QStringLiteral("卡内余额"))).toString(), QStringLiteral("5.10"));
        QCOMPARE(Money::fromVariant(rec.value(0, QStringLiteral("实充总额"))), a + b);
        QCOMPARE(rec.value(0, QStringLiteral("会员卡号")).toString(), QStringLiteral("C1"));
        // Only the fixed prefix of the log line is checked, because the text after it depends on
        // each row's amount.
        QVERIFY(f->logLines().last().startsWith(QStringLiteral("[会员充值],编号：M1;卡号：C1;姓名：张三;卡内余额：5.10;充值金额：")));
    }

    void rechargeByQuantityCarriesHundredths()
    {
        f->add(QStringLiteral("M1"), QString(), QStringLiteral("张三"));
        MoneyContext ctx = f->context();
        ctx.param.会员积分规则 = 0;
        ctx.param.会员积分方式 = 1;
        ctx.param.会员积分_数量 = 3;
        ctx.param.会员积分剩余金额累计到下次积分 = true;
        // Mode 1 adds a third of a point per recharge, whatever the amount, kept to hundredths:
        // 0.33, 0.66, then 0.99 after three recharges, still short of a point. The fourth reaches
        // 1.32, giving 1 point and 0.32 left.
        for (int i = 1; i <= 4; ++i) {
            QVERIFY(Recharge(ctx, f->load(QStringLiteral("M1")), Money::fromString(QStringLiteral("50")), Money(), {}).ok());
            if (i == 3) {
                QCOMPARE(f->number(QStringLiteral("积分"), QStringLiteral("M1")), 0.0);
                QCOMPARE(f->money(QStringLiteral("积分余数"), QStringLiteral("M1")).toString(), QStringLiteral("0.99"));
            }
        }
        QCOMPARE(f->number(QStringLiteral("积分"), QStringLiteral("M1")), 1.0);
        QCOMPARE(f->money(QStringLiteral("积分余数"), QStringLiteral("M1")).toString(), QStringLiteral("0.32"));
    }

    void rechargeLevelsFollowPoints()
    {
        f->add(QStringLiteral("M1"), QString(), QStringLiteral("张三"));
        MoneyContext ctx = f->context();
        ctx.param.会员积分规则 = 0;
        ctx.param.会员积分_金额 = Money::fromString(QStringLiteral("1"));
        // At 1 point per yuan, 150 yields 150 points. That lies in the seeded 100–499 range, so
        // the type moves up from the one add assigns.
        QVERIFY(Recharge(ctx, f->load(QStringLiteral("M1")), Money::fromString(QStringLiteral("150")), Money(), {}).ok());
        QCOMPARE(f->text(QStringLiteral("SELECT \"类型\" FROM \"会员档案\" WHERE \"编号\"='M1'")), QStringLiteral("银卡会员"));
    }

    void introducerSharesStopAtARepeat_data()
    {
        QTest::addColumn<double>("shareValue");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<double>("pointsB");
        QTest::addColumn<double>("pointsC");
        QTest::addColumn<double>("pointsA");
        // A recharges 100 at 1 point per yuan: B gets 100/2 = 50, C 50/2 = 25,
        // and the walk stops when it comes back to A.
        QTest::newRow("two levels") << 2.0 << true << 50.0 << 25.0 << 100.0;
        QTest::newRow("one level") << 2.0 << false << 50.0 << 0.0 << 100.0;
        QTest::newRow("share value 0: no share") << 0.0 << true << 0.0 << 0.0 << 100.0;
        QTest::newRow("negative share value: no share") << -2.0 << true << 0.0 << 0.0 << 100.0;
    }
    void introducerSharesStopAtARepeat()
    {
        QFETCH(double, shareValue);
        QFETCH(bool, multi);
        QFETCH(double, pointsB);
        QFETCH(double, pointsC);
        // All rows expect A's own points to be the full 100, so the introducer shares never come
        // out of the recharging member's points.
        QFETCH(double, pointsA);
        f->add(QStringLiteral("A"), QString(), QStringLiteral("甲"));
        f->add(QStringLiteral("B"), QString(), QStringLiteral("乙"));
        f->add(QStringLiteral("C"), QString(), QStringLiteral("丙"));
        // A loop of three: A by B, B by C, C by A.
        f->dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"介绍人编号\"=CASE \"编号\" WHEN 'A' THEN 'B' WHEN 'B' THEN 'C' ELSE 'A' END"));
        MoneyContext ctx = f->context();
        ctx.param.会员积分规则 = 0;
        ctx.param.会员积分_金额 = Money::fromString(QStringLiteral("1"));
        // With carry off, no remainder can change the whole-point counts compared below.
        ctx.param.会员积分剩余金额累计到下次积分 = false;
        ctx.param.是否每推荐会员一名一次性奖励积分 = true;
        ctx.param.是否给会员介绍人积分_积分值 = shareValue;
        ctx.param.是否允许会员多级积分 = multi;
        // B is A's introducer and C is B's. The "one level" row shows that only B is paid when
        // multi-level sharing is off, and a zero or negative share value pays nobody.
        QVERIFY(Recharge(ctx, f->load(QStringLiteral("A")), Money::fromString(QStringLiteral("100")), Money(), {}).ok());
        QCOMPARE(f->number(QStringLiteral("积分"), QStringLiteral("A")), pointsA);
        QCOMPARE(f->number(QStringLiteral("积分"), QStringLiteral("B")), pointsB);
        QCOMPARE(f->number(QStringLiteral("积分"), QStringLiteral("C")), pointsC);
    }

    void rechargeRefusedWhenTheMemberChangedMeanwhile_data()
    {
        QTest::addColumn<QString>("newStatus");
        QTest::newRow("lost") << StatusLost();
        QTest::newRow("cancelled") << StatusCancelled();
        QTest::newRow("expired") << StatusExpired();
    }
    void rechargeRefusedWhenTheMemberChangedMeanwhile()
    {
        QFETCH(QString, newStatus);
        f->add(QStringLiteral("M1"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("0"), QStringLiteral("10"));
        // The record is read before the other connection's change, so Recharge receives a stale
        // status.
        const MemberRecord shown = f->load(QStringLiteral("M1"));
        // Another workstation changes the member after it was read here.
        auto other = f->db.openAnother();
        other->exec(QStringLiteral("UPDATE \"会员档案\" SET \"状态\"=? WHERE \"编号\"='M1'"), {newStatus});
        // The expected message, the unchanged 10.00 balance and the empty recharge table together
        // show the refusal writes nothing. Each status row goes through the same check.
        const RechargeResult r = Recharge(f->context(), shown, Money::fromString(QStringLiteral("50")), Money(), {});
        QCOMPARE(r.message, ChangedMeanwhileMessage());
        QCOMPARE(f->money(QStringLiteral("卡内金额"), QStringLiteral("M1")).toString(), QStringLiteral("10.00"));
        QCOMPARE(f->count(QStringLiteral("会员充值")), 0);
    }

    void depositRefundBeyondTheDeposit()
    {
        f->add(QStringLiteral("M1"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("30"), QStringLiteral("7"));
        f->dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"状态\"=? WHERE \"编号\"='M1'"), {StatusLost()});
        // A lost card can still pay or get back a deposit.
        const DepositResult r = Deposit(f->context(), f->load(QStringLiteral("M1")), true, Money::fromString(QStringLiteral("50")), {});
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(f->money(QStringLiteral("办卡押金"), QStringLiteral("M1")).toString(), QStringLiteral("-20.00"));
        QCOMPARE(f->money(QStringLiteral("卡内金额"), QStringLiteral("M1")).toString(), QStringLiteral("7.00"));
        const RowSet rec = f->dm.db().fetch(QStringLiteral("SELECT * FROM \"会员办卡押金处理\""));
        // The refund is recorded as -50.00, a negative amount, not as a positive refund.
        QCOMPARE(Money::fromVariant(rec.value(0, QStringLiteral("金额"))).toString(), QStringLiteral("-50.00"));
        QCOMPARE(rec.value(0, QStringLiteral("操作属性")).toString(), QStringLiteral("退回押金"));
        // With false the deposit goes from -20.00 to -7.50, a rise of 12.50, and the log line
        // shows 交纳押金：12.50.
        QVERIFY(Deposit(f->context(), f->load(QStringLiteral("M1")), false, Money::fromString(QStringLiteral("-12.5")), {}).ok());
        QCOMPARE(f->money(QStringLiteral("办卡押金"), QStringLiteral("M1")).toString(), QStringLiteral("-7.50"));
        QVERIFY(f->logLines().last().endsWith(QStringLiteral(";交纳押金：12.50")));
    }

    void refundChecks_data()
    {
        QTest::addColumn<QString>("refund");
        QTest::addColumn<QString>("held");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("part") << "30" << "80" << true;
        QTest::newRow("all") << "80" << "80" << true;
        QTest::newRow("nothing") << "0" << "80" << true;
        QTest::newRow("more than held") << "90" << "80" << false;
        QTest::newRow("minus with a positive amount held") << "-5" << "80" << false;
        QTest::newRow("the debt itself") << "-20" << "-20" << true;
        QTest::newRow("less than the debt") << "-5" << "-20" << false;
        // With a positive amount held, any refund from 0 up to the amount is accepted. With a debt
        // held, only the exact debt is accepted, and refunding nothing on a debt is refused.
        QTest::newRow("nothing on a debt") << "0" << "-20" << false;
    }
    void refundChecks()
    {
        QFETCH(QString, refund);
        QFETCH(QString, held);
        QFETCH(bool, accepted);
        QCOMPARE(CheckRefund(Money::fromString(refund), Money::fromString(held), false).isEmpty(), accepted);
        // Both values of the third argument must give the same answer for every row.
        QCOMPARE(CheckRefund(Money::fromString(refund), Money::fromString(held), true).isEmpty(), accepted);
    }

    void cancellationAndRestoration()
    {
        f->add(QStringLiteral("M1"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("50"), QStringLiteral("80"));
        const QDate day(2026, 3, 4);
        OpResult r = CancelMember(f->context(), f->load(QStringLiteral("M1")), day, Money::fromString(QStringLiteral("50")),
                                  Money::fromString(QStringLiteral("90")));
        // 90 is more than the 80 balance, so the cancellation is refused and the status stays
        // active.
        QCOMPARE(r.message, QStringLiteral("退还卡内余额不能多于该会员的卡内余额"));
        QCOMPARE(f->status(QStringLiteral("M1")), StatusActive());
        r = CancelMember(f->context(), f->load(QStringLiteral("M1")), day, Money::fromString(QStringLiteral("50")),
                         Money::fromString(QStringLiteral("30")));
        // Cancellation zeroes both deposit and balance even though only 30 of the 80 balance is
        // returned. The record keeps what was actually returned.
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(f->status(QStringLiteral("M1")), StatusCancelled());
        QCOMPARE(f->money(QStringLiteral("办卡押金"), QStringLiteral("M1")), Money());
        QCOMPARE(f->money(QStringLiteral("卡内金额"), QStringLiteral("M1")), Money());
        RowSet rec = f->dm.db().fetch(QStringLiteral("SELECT * FROM \"会员注销信息\""));
        QCOMPARE(rec.rows.size(), 1);
        QCOMPARE(Money::fromVariant(rec.value(0, QStringLiteral("返还办卡押金"))).toString(), QStringLiteral("50.00"));
        QCOMPARE(Money::fromVariant(rec.value(0, QStringLiteral("返还卡内余额"))).toString(), QStringLiteral("30.00"));
        QVERIFY(!Database::toBool(rec.value(0, QStringLiteral("是否恢复"))));
        // This pure check covers the refusal for an already cancelled member without running a
        // second cancellation.
        QCOMPARE(CancelRefusal(StatusCancelled(), false), QStringLiteral("该会员处于注销状态，不需要进行注销"));

        // Restoring the next day and collecting a 50 deposit brings the deposit back to 50.00,
        // with a zero balance and the member active again.
        r = RestoreCancelled(f->context(), f->load(QStringLiteral("M1")), day.addDays(1), Money::fromString(QStringLiteral("50")), Money());
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(f->status(QStringLiteral("M1")), StatusActive());
        QCOMPARE(f->money(QStringLiteral("办卡押金"), QStringLiteral("M1")).toString(), QStringLiteral("50.00"));
        QCOMPARE(f->money(QStringLiteral("卡内金额"), QStringLiteral("M1")).toString(), QStringLiteral("0.00"));
        rec = f->dm.db().fetch(QStringLiteral("SELECT * FROM \"会员注销信息\""));
        // Restoring updates the existing cancellation row, setting its flag, date and collected
        // deposit, rather than adding a new row.
        QVERIFY(Database::toBool(rec.value(0, QStringLiteral("是否恢复"))));
        QCOMPARE(Database::toDateTime(rec.value(0, QStringLiteral("恢复日期"))).date(), day.addDays(1));
        QCOMPARE(Money::fromVariant(rec.value(0, QStringLiteral("收取办卡押金"))).toString(), QStringLiteral("50.00"));
        // Only the last two log lines are compared, so lines written by add and by login before
        // them do not matter.
        QCOMPARE(f->logLines().mid(f->logLines().size() - 2),
                 QStringList({QStringLiteral("[会员注销],编号：M1;姓名：张三"), QStringLiteral("[会员注销恢复],编号：M1;卡号：C1;姓名：张三")}));
    }

    void cancellationOfADebt()
    {
        f->add(QStringLiteral("M1"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("10"), QStringLiteral("-20"));
        const OpResult r = CancelMember(f->context(), f->load(QStringLiteral("M1")), QDate(2026, 3, 4),
                                        Money::fromString(QStringLiteral("10")), Money::fromString(QStringLiteral("-20")));
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(f->money(QStringLiteral("卡内金额"), QStringLiteral("M1")), Money());
        QCOMPARE(Money::fromVariant(f->scalar(QStringLiteral("SELECT \"返还卡内余额\" FROM \"会员注销信息\""))).toString(), QStringLiteral("-20.00"));
    }

    void cancellationRefusedWhenMoneyMovedMeanwhile()
    {
        f->add(QStringLiteral("M1"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("50"), QStringLiteral("80"));
        const MemberRecord shown = f->load(QStringLiteral("M1"));
        // The other connection lowers the balance to 75 after `shown` was read, so the 80 refund
        // is checked against a stale balance.
        f->db.openAnother()->exec(QStringLiteral("UPDATE \"会员档案\" SET \"卡内金额\"=\"卡内金额\"-5 WHERE \"编号\"='M1'"));
        const OpResult r = CancelMember(f->context(), shown, QDate(2026, 3, 4), Money::fromString(QStringLiteral("50")),
                                        Money::fromString(QStringLiteral("80")));
        // The refusal is the changed-meanwhile message rather than the over-refund message, no
        // cancellation row is written and the status is unchanged.
        QCOMPARE(r.message, ChangedMeanwhileMessage());
        QCOMPARE(f->status(QStringLiteral("M1")), StatusActive());
        QCOMPARE(f->count(QStringLiteral("会员注销信息")), 0);
    }

    void stateMachine_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("to");
        const QString active = StatusActive(), expired = StatusExpired(), lost = StatusLost(), cancelled = StatusCancelled();
        QTest::newRow("loss of active") << active << "loss" << QString() << lost;
        QTest::newRow("loss of expired") << expired << "loss" << QString() << lost;
        QTest::newRow("loss twice") << lost << "loss" << QStringLiteral("该会员已经处于＂挂失＂状态了，所以不必要再次进行挂失操作") << lost;
        QTest::newRow("loss of cancelled") << cancelled << "loss" << QStringLiteral("该会员已经处于＂注销＂状态了，所以不能进行挂失操作") << cancelled;
        QTest::newRow("restore lost") << lost << "restore" << QString() << active;
        QTest::newRow("restore active") << active << "restore" << QStringLiteral("该会员并不处于＂挂失＂状态，所以不必要再次进行挂失恢复操作") << active;
        QTest::newRow("restore cancelled") << cancelled << "restore" << QStringLiteral("该会员已经处于＂注销＂状态了，所以不能进行挂失操作") << cancelled;
        QTest::newRow("cancel lost") << lost << "cancel" << QString() << cancelled;
        QTest::newRow("cancel expired") << expired << "cancel" << QStringLiteral("该会员卡已经过期，不需要进行注销操作") << expired;
        QTest::newRow("uncancel active") << active << "uncancel" << QStringLiteral("该会员并没有在注销状态，不需要进行恢复") << active;
        // "restore cancelled" expects the loss-flow refusal text, because restore routes to
        // LossRefusal. "cancel lost" is allowed while "cancel expired" is refused.
        QTest::newRow("uncancel cancelled") << cancelled << "uncancel" << QString() << active;
    }
    void stateMachine()
    {
        QFETCH(QString, from);
        QFETCH(QString, op);
        QFETCH(QString, refusal);
        QFETCH(QString, to);
        f->add(QStringLiteral("M1"), QStringLiteral("C1"), QStringLiteral("张三"));
        f->dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"状态\"=? WHERE \"编号\"='M1'"), {from});
        const MemberRecord m = f->load(QStringLiteral("M1"));
        const bool restoring = op == QLatin1String("restore") || op == QLatin1String("uncancel");
        // loss and restore are checked by LossRefusal, cancel and uncancel by CancelRefusal. The
        // restoring flag tells each function which direction of the transition is being checked.
        const QString why = op == QLatin1String("loss") || op == QLatin1String("restore") ? LossRefusal(m.状态, restoring)
                                                                                           : CancelRefusal(m.状态, restoring);
        QCOMPARE(why, refusal);
        // An empty refusal means the operation must succeed. Otherwise the operation itself must
        // fail too, so the pure check and the operation cannot drift apart.
        if (why.isEmpty()) {
            OpResult r;
            if (op == QLatin1String("loss")) r = ReportLoss(f->context(), m);
            else if (op == QLatin1String("restore")) r = RestoreLoss(f->context(), m);
            else if (op == QLatin1String("cancel")) r = CancelMember(f->context(), m, QDate(2026, 1, 2), Money(), Money());
            else r = RestoreCancelled(f->context(), m, QDate(2026, 1, 2), Money(), Money());
            QVERIFY2(r.ok(), qPrintable(r.message));
        } else {
            // The operation itself refuses too, writing nothing.
            OpResult r;
            if (op == QLatin1String("loss")) r = ReportLoss(f->context(), m);
            else if (op == QLatin1String("restore")) r = RestoreLoss(f->context(), m);
            else if (op == QLatin1String("cancel")) r = CancelMember(f->context(), m, QDate(2026, 1, 2), Money(), Money());
            else r = RestoreCancelled(f->context(), m, QDate(2026, 1, 2), Money(), Money());
            QVERIFY(!r.ok());
        }
        // The final status is compared in both branches, so a refused operation must also leave
        // the stored status unchanged.
        QCOMPARE(f->status(QStringLiteral("M1")), to);
    }

    void restoredStatusFollowsTheExpiry_data()
    {
        QTest::addColumn<int>("expiryOffset");
        QTest::addColumn<bool>("limited");
        QTest::addColumn<QString>("status");
        QTest::newRow("ended yesterday") << -1 << true << StatusExpired();
        // An expiry date equal to today already counts as expired. Without a time limit the date
        // in the past is ignored.
        QTest::newRow("ends today") << 0 << true << StatusExpired();
        QTest::newRow("ends tomorrow") << 1 << true << StatusActive();
        QTest::newRow("no time limit") << -10 << false << StatusActive();
    }
    void restoredStatusFollowsTheExpiry()
    {
        QFETCH(int, expiryOffset);
        QFETCH(bool, limited);
        QFETCH(QString, status);
        f->add(QStringLiteral("M1"), QStringLiteral("C1"), QStringLiteral("张三"));
        MoneyContext ctx = f->context();
        f->dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"状态\"=?,\"是否有期限限制\"=?,\"到期日期\"=? WHERE \"编号\"='M1'"),
                        {StatusLost(), limited, Database::sqlDate(ctx.today.addDays(expiryOffset))});
        QVERIFY(RestoreLoss(ctx, f->load(QStringLiteral("M1"))).ok());
        QCOMPARE(f->status(QStringLiteral("M1")), status);
        f->dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"状态\"=? WHERE \"编号\"='M1'"), {StatusCancelled()});
        // The same expected status after RestoreCancelled shows that both restorations use the
        // same expiry rule.
        QVERIFY(RestoreCancelled(ctx, f->load(QStringLiteral("M1")), ctx.today, Money(), Money()).ok());
        QCOMPARE(f->status(QStringLiteral("M1")), status);
    }

    void cardChangeFollowsTheMemberNumber()
    {
        f->add(QStringLiteral("M1"), QStringLiteral("A001"), QStringLiteral("张三"));
        f->add(QStringLiteral("N1"), QString(), QStringLiteral("李四"));
        f->add(QStringLiteral("N2"), QString(), QStringLiteral("王五"));
        // X is introduced by M1, and its 介绍人卡号 is set to A001 below. Y is introduced by N2, which
        // has no card, so Y's introducer card stays empty.
        f->add(QStringLiteral("X"), QStringLiteral("X001"), QStringLiteral("赵六"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("M1"));
        f->add(QStringLiteral("Y"), QStringLiteral("Y001"), QStringLiteral("钱七"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("N2"));
        f->dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"介绍人卡号\"='A001' WHERE \"编号\"='X'"));
        // Rows that name the members: their recharges.
        for (const char *no : {"M1", "N1", "N2"})
            QVERIFY(Recharge(f->context(), f->load(QString::fromLatin1(no)), Money::fromString(QStringLiteral("1")), Money(), {}).ok());
        QCOMPARE(f->text(QStringLiteral("SELECT \"介绍人卡号\" FROM \"会员档案\" WHERE \"编号\"='X'")), QStringLiteral("A001"));

        OpResult r = ChangeCard(f->context(), f->load(QStringLiteral("M1")), QStringLiteral("X001"), QDate(2026, 1, 2), {});
        // X001 already belongs to X, so the change is refused before anything is written.
        QCOMPARE(r.message, QStringLiteral("该卡号在系统中已经存在，不能再把该卡号分配给其它会员"));
        r = ChangeCard(f->context(), f->load(QStringLiteral("M1")), QStringLiteral("B002"), QDate(2026, 1, 2), QStringLiteral("旧卡磨损"));
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(f->text(QStringLiteral("SELECT \"卡号\" FROM \"会员档案\" WHERE \"编号\"='M1'")), QStringLiteral("B002"));
        QCOMPARE(f->text(QStringLiteral("SELECT \"会员卡号\" FROM \"会员充值\" WHERE \"会员编号\"='M1'")), QStringLiteral("B002"));
        // The new card spreads to M1's recharge rows and to X's introducer card, and a change
        // record keeps both old and new numbers.
        QCOMPARE(f->text(QStringLiteral("SELECT \"介绍人卡号\" FROM \"会员档案\" WHERE \"编号\"='X'")), QStringLiteral("B002"));
        const RowSet rec = f->dm.db().fetch(QStringLiteral("SELECT * FROM \"会员换卡信息\""));
        QCOMPARE(rec.value(0, QStringLiteral("原卡号")).toString(), QStringLiteral("A001"));
        QCOMPARE(rec.value(0, QStringLiteral("新卡号")).toString(), QStringLiteral("B002"));

        // A cardless member gets a card: the other cardless member keeps none.
        r = ChangeCard(f->context(), f->load(QStringLiteral("N1")), QStringLiteral("N001"), QDate(2026, 1, 2), {});
        QVERIFY2(r.ok(), qPrintable(r.message));
        QCOMPARE(f->text(QStringLiteral("SELECT \"会员卡号\" FROM \"会员充值\" WHERE \"会员编号\"='N1'")), QStringLiteral("N001"));
        // N1's new card reaches only N1's rows. N2's empty card, its recharge rows and Y's
        // introducer card all stay empty, so the cascade follows the member number and not the
        // shared empty card value.
        QCOMPARE(f->text(QStringLiteral("SELECT COALESCE(\"会员卡号\",'') FROM \"会员充值\" WHERE \"会员编号\"='N2'")), QString());
        QCOMPARE(f->text(QStringLiteral("SELECT COALESCE(\"卡号\",'') FROM \"会员档案\" WHERE \"编号\"='N2'")), QString());
        QCOMPARE(f->text(QStringLiteral("SELECT COALESCE(\"介绍人卡号\",'') FROM \"会员档案\" WHERE \"编号\"='Y'")), QString());
        QCOMPARE(f->text(QStringLiteral("SELECT \"卡号\" FROM \"会员档案\" WHERE \"编号\"='M1'")), QStringLiteral("B002"));
    }

    void lostCardMayBeReplacedAndStaysLost()
    {
        f->add(QStringLiteral("M1"), QStringLiteral("A001"), QStringLiteral("张三"));
        QVERIFY(ReportLoss(f->context(), f->load(QStringLiteral("M1"))).ok());
        QVERIFY(CardChangeRefusal(StatusLost()).isEmpty());
        QVERIFY(ChangeCard(f->context(), f->load(QStringLiteral("M1")), QStringLiteral("B002"), QDate(2026, 1, 2), {}).ok());
        // A card change on a lost member succeeds and leaves the status lost, not active.
        QCOMPARE(f->status(QStringLiteral("M1")), StatusLost());
    }

    void passwordIsHashed()
    {
        f->add(QStringLiteral("M1"), QStringLiteral("A001"), QStringLiteral("张三"));
        QVERIFY(!HasPassword(f->dm.db(), QStringLiteral("M1")));
        QVERIFY(ChangePassword(f->context(), f->load(QStringLiteral("M1")), QStringLiteral("8642")).ok());
        const QString stored = f->text(QStringLiteral("SELECT \"密码\" FROM \"会员档案\" WHERE \"编号\"='M1'"));
        // The stored value carries the argon2id hash prefix instead of the typed digits, and
        // checking shows 8642 matches while 8643 does not.
        QVERIFY(stored.startsWith(QStringLiteral("$argon2id$")));
        QVERIFY(CheckMemberPassword(f->dm.db(), QStringLiteral("M1"), QStringLiteral("8642")));
        QVERIFY(!CheckMemberPassword(f->dm.db(), QStringLiteral("M1"), QStringLiteral("8643")));
        f->dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"状态\"=? WHERE \"编号\"='M1'"), {StatusCancelled()});
        // The record is loaded after the status change, yet the expected result for a cancelled
        // member is the changed-meanwhile message.
        QCOMPARE(ChangePassword(f->context(), f->load(QStringLiteral("M1")), QStringLiteral("1")).message, ChangedMeanwhileMessage());
    }

    void giftPointsChecks_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << "要减少的积分不能为空,请您重新输入";
        QTest::newRow("text") << "abc" << "要减少的积分格式不对,不能为非数字数据,请您重新输入";
        QTest::newRow("zero") << "0" << "请输入要减少的积分,不能让减少的积分为0";
        QTest::newRow("negative") << "-5" << "要减少的积分只能为正整数,请您重新输入";
        QTest::newRow("fraction") << "1.5" << "要减少的积分只能为正整数,请您重新输入";
        QTest::newRow("more than held") << "150" << "减少的积分不能大于该会员现有的积分,请您重新输入";
        // The member holds 120 points. Empty, non-numeric, zero, negative, fractional and over-120
        // entries are each refused with their own message, and exactly 120 is accepted.
        QTest::newRow("all") << "120" << "";
    }
    void giftPointsChecks()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        qint64 points = 0;
        QCOMPARE(CheckGiftPoints(typed, 120, &points), message);
        // Only on acceptance is the parsed value checked, and it must come back through the out
        // parameter as 120.
        if (message.isEmpty()) QCOMPARE(points, 120);
    }

    void pointsGiftWithAndWithoutArticle()
    {
        f->add(QStringLiteral("M1"), QStringLiteral("A001"), QStringLiteral("张三"));
        f->dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"积分\"=120 WHERE \"编号\"='M1'"));
        f->dm.db().exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"条形码\",\"类型\",\"零售价\",\"库存数量\") VALUES ('G1','水杯','690001','日用',12.5,1)"));
        double stock = 0;
        // The article is read while its stock is 1, and this copy `a` is reused for the second
        // gift below.
        const GiftArticle a = *LoadGiftArticle(f->dm.db(), QStringLiteral("G1"), &stock);
        QCOMPARE(stock, 1.0);
        // 120 minus 100 leaves 20 points, and the one article in stock goes to 0.
        QVERIFY(GivePointsGift(f->context(), f->load(QStringLiteral("M1")), 100, a, QStringLiteral("生日")).ok());
        QCOMPARE(f->number(QStringLiteral("积分"), QStringLiteral("M1")), 20.0);
        QCOMPARE(f->scalar(QStringLiteral("SELECT \"库存数量\" FROM \"商品档案\" WHERE \"编号\"='G1'")).toDouble(), 0.0);
        // The stock ran out: a second gift of the article is refused whole.
        OpResult r = GivePointsGift(f->context(), f->load(QStringLiteral("M1")), 10, a, {});
        // Although `a` was read with stock 1, the refusal shows stock is checked against the
        // current row. The points stay at 20 and no record is written.
        QCOMPARE(r.message, QStringLiteral("该商品的库存数量为0,不能被赠送"));
        QCOMPARE(f->number(QStringLiteral("积分"), QStringLiteral("M1")), 20.0);
        // Without an article only the points go; the record has empty article columns.
        QVERIFY(GivePointsGift(f->context(), f->load(QStringLiteral("M1")), 20, GiftArticle{}, {}).ok());
        QCOMPARE(f->number(QStringLiteral("积分"), QStringLiteral("M1")), 0.0);
        const RowSet rec = f->dm.db().fetch(QStringLiteral("SELECT * FROM \"会员积分送礼信息\" ORDER BY \"ID\""));
        // Two records exist, not three, because the refused gift wrote none. The second record,
        // without an article, has an empty article number and a zero value.
        QCOMPARE(rec.rows.size(), 2);
        QCOMPARE(rec.value(0, QStringLiteral("原积分")).toDouble(), 120.0);
        QCOMPARE(rec.value(0, QStringLiteral("商品名称")).toString(), QStringLiteral("水杯"));
        QCOMPARE(Money::fromVariant(rec.value(0, QStringLiteral("商品价值"))).toString(), QStringLiteral("12.50"));
        QCOMPARE(rec.value(1, QStringLiteral("商品编号")).toString(), QString());
        QCOMPARE(Money::fromVariant(rec.value(1, QStringLiteral("商品价值"))), Money());
        // More than the points now held: refused against the current row.
        QCOMPARE(GivePointsGift(f->context(), f->load(QStringLiteral("M1")), 1, GiftArticle{}, {}).message,
                 QStringLiteral("减少的积分不能大于该会员现有的积分,请您重新输入"));
    }

    void twoWorkstationsRechargeOneCard()
    {
        f->add(QStringLiteral("M1"), QStringLiteral("C1"), QStringLiteral("张三"), QStringLiteral("0"), QStringLiteral("100"));
        f->add(QStringLiteral("R"), QStringLiteral("R1"), QStringLiteral("介绍人"));
        f->dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"介绍人编号\"='R' WHERE \"编号\"='M1'"));
        MoneyContext base = f->context();
        base.param.会员积分规则 = 0;
        base.param.会员积分_金额 = Money::fromString(QStringLiteral("3"));
        base.param.会员积分剩余金额累计到下次积分 = true;
        base.param.是否每推荐会员一名一次性奖励积分 = true;
        base.param.是否给会员介绍人积分_积分值 = 1;
        const MemberRecord member = f->load(QStringLiteral("M1"));
        // Each thread opens its own connection from these settings, so the two recharge streams
        // really run as separate sessions on the same rows.
        const ConnectionSettings settings = f->db.settings();
        constexpr int perStation = 15;
        std::atomic<int> failures{0};
        QStringList errors;
        QMutex lock;
        QList<QThread *> threads;
        for (int t = 0; t < 2; ++t) {
            // The lambda captures by reference: base and member are only read, failures is atomic,
            // and errors is guarded by lock.
            threads << QThread::create([&] {
                QString error;
                auto db = Database::open(settings, &error);
                if (!db) { ++failures; return; }
                // On PostgreSQL these settings steer the planner away from hash joins, merge joins
                // and sequential scans, toward index access.
                if (db->engine() == Engine::PostgreSQL)
                    for (const char *s : {"SET enable_hashjoin=off", "SET enable_mergejoin=off", "SET enable_seqscan=off"})
                        db->exec(QString::fromLatin1(s));
                // Each thread copies the shared context and swaps in its own connection, so the
                // parameters are shared but the connections are not.
                MoneyContext ctx = base;
                ctx.db = db.get();
                for (int i = 0; i < perStation; ++i) {
                    try {
                        // Every call passes the same member record read before any recharge. The
                        // exact totals expected below show Recharge works from the current row,
                        // not from the record's balance.
                        const RechargeResult r = Recharge(ctx, member, Money::fromString(QStringLiteral("1")), Money(), {});
                        // A refusal is turned into ZvError so refusals and thrown errors are
                        // counted and collected the same way.
                        if (!r.ok()) throw ZvError(r.message);
                    } catch (const ZvError &e) {
                        ++failures;
                        QMutexLocker l(&lock);
                        errors << e.message();
                    }
                }
            });
        }
        for (QThread *t : threads) t->start();
        // Every thread is joined before it is deleted and before any result is read.
        for (QThread *t : threads) { t->wait(); delete t; }
        QVERIFY2(failures == 0, qPrintable(errors.join(QLatin1Char('\n'))));
        const int n = 2 * perStation;
        // 30 recharges of 1 each take the 100 balance to exactly 130, so a lost update would show
        // as a smaller total.
        QCOMPARE(f->money(QStringLiteral("卡内金额"), QStringLiteral("M1")).toString(), Money::fromString(QString::number(100 + n)).toString());
        QCOMPARE(f->number(QStringLiteral("充值次数"), QStringLiteral("M1")), double(n));
        QCOMPARE(f->count(QStringLiteral("会员充值")), n);
        // 30 recharges of a third of a point each: 9.90 points, 9 whole and 0.90 left.
        QCOMPARE(f->number(QStringLiteral("积分"), QStringLiteral("M1")), 9.0);
        QCOMPARE(f->money(QStringLiteral("积分余数"), QStringLiteral("M1")).toString(), QStringLiteral("0.90"));
        // Each recorded balance before is the balance after the one before it.
        const RowSet rec = f->dm.db().fetch(QStringLiteral("SELECT \"卡内余额\" FROM \"会员充值\" ORDER BY \"卡内余额\""));
        // Sorted, the balances before must be exactly 100, 101, … 129. Two recharges reading the
        // same balance would duplicate one value and leave a gap.
        for (int i = 0; i < rec.rows.size(); ++i)
            QCOMPARE(Money::fromVariant(rec.rows[i].value(0)), Money::fromString(QString::number(100 + i)));
        // Only a positive total is required for the introducer R, without an exact figure.
        QVERIFY(f->number(QStringLiteral("积分"), QStringLiteral("R")) > 0);
    }
};

QTEST_MAIN(TestMemberMoney)
#include "tst_membermoney.moc"
