// The member windows driven by key presses on both engines: the member
// dialog (save and next, the checks, photo, card writing through the
// simulated encoder, the ID card reader), the picker, the password prompt,
// the levels window, the name-table windows and the member list.
#include "core/ui/WindowRegistry.h"
#include "devices/MsrSimulator.h"
#include "devices/PseudoTerminal.h"
#include "login/LoginFixture.h"
#include "core/ui/TApplication.h"
#include "framework/ui/DateBox.h"
#include "members/MemberArchive.h"
#include "members/MemberTypes.h"
#include "members/ui/MemberWindows.h"
#include "members/ui/TfrmCompanyClass.h"
#include "members/ui/TfrmMemInfo.h"
#include "members/ui/TfrmMemList.h"
#include "members/ui/TfrmMemRec.h"
#include "members/ui/TfrmMemSn.h"
#include "members/ui/TfrmPaperClass.h"
#include "members/ui/TfrmQD.h"
#include "support/MessageCapture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCalendarWidget>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <tuple>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

using namespace members;

namespace {

// The name mixes an apostrophe, double quotes, brackets, parentheses and CJK text. Tests use it to
// check that such text passes unchanged through saving, filtering and reports.
const QString kOdd = QStringLiteral("O'Brien \"老王\" [VIP] (甲)");

// Logs in as admin and adds three types: bands 0–99, 100–499 and 500–100000, with discounts 100,
// 95 and 90. Together with the walk-in type, the tests expect four types (the levels window counts
// 4, and the list's tree has 4 children).
struct Fixture : DmFixture {
    MessageCapture messages{true};
    Fixture()
    {
        loginAdmin();
        for (const auto &[n, lo, hi, d] : {std::tuple{"普通会员", 0, 99, 100}, std::tuple{"银卡会员", 100, 499, 95}, std::tuple{"金卡会员", 500, 100000, 90}})
            dm.db().exec(QStringLiteral("INSERT INTO \"会员类型\" (\"类型名称\",\"积分区间(下限)\",\"积分区间(上限)\",\"折扣率\") "
                                        "VALUES (?,?,?,?)"),
                         {QString::fromUtf8(n), lo, hi, d});
    }
    // Builds the member through NewMember and SaveMember, so defaults and save rules apply, unlike
    // a raw INSERT. qFatal aborts the whole run on failure, because a helper outside a test slot
    // cannot use QVERIFY.
    MemberRecord add(const QString &no, const QString &card, const QString &name, const QString &type = QStringLiteral("普通会员"))
    {
        MemberRecord m = NewMember(dm);
        m.编号 = no;
        m.卡号 = card;
        m.姓名 = name;
        m.类型 = type;
        if (!SaveMember(dm, m, nullptr).ok()) qFatal("add failed");
        return m;
    }
    // A shorthand that converts a scalar query result to a count.
    qint64 count(const QString &sql, const QVariantList &p = {}) { return scalar(sql, p).toLongLong(); }
};

QString shotDir()
{
    // Screenshots go to a fixed folder under the temp directory; mkpath also succeeds when the
    // folder already exists.
    const QString d = QDir::tempPath() + QStringLiteral("/zvpos-shots");
    QDir().mkpath(d);
    return d;
}

// The boxes shown, as "kind:text".
QStringList shown(const MessageCapture &m)
{
    QStringList r;
    // Joins kind and text, so a test can check the kind and the wording of every box in one list
    // compare, for example "error:…".
    for (const auto &e : m.entries) r << e.kind + QLatin1Char(':') + e.text;
    return r;
}

void typeInto(QWidget *w, const QString &text)
{
    // Gives the widget focus before typing through the shared TypeText helper. Several tests later
    // compare QApplication::focusWidget, so where focus lies matters.
    w->setFocus(Qt::OtherFocusReason);
    TypeText(w, text);
}

} // namespace

class TstMemberWindows : public QObject {
    Q_OBJECT
private slots:
    // Logs which engine is running, because the same slots run on both engines.
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }

    void saveAndNextByKeys()
    {
        Fixture f;
        f.add(QStringLiteral("R001"), QStringLiteral("RC1"), QStringLiteral("介绍人"));
        // Turns on the referral reward of 3 points, which the introducer should receive when the
        // new member is saved.
        f.dm.Param.是否每推荐会员一名一次性奖励积分 = true;
        f.dm.Param.每推荐会员一名一次性奖励积分 = 3;
        TfrmMemInfo w(0, true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString proposed = w.field(QStringLiteral("编号"))->text();
        // A new dialog proposes the next member number itself; its expected text is compared as it
        // stands.
        QCOMPARE(proposed, QStringLiteral("000100001"));
        // Enter in the card field (a reader ends with it) does not save.
        typeInto(w.field(QStringLiteral("卡号")), QStringLiteral("CARD-01"));
        // The count stays at 2 (the walk-in member and R001), proving that Enter in the card field
        // stored nothing.
        QTest::keyClick(w.field(QStringLiteral("卡号")), Qt::Key_Return);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM \"会员档案\"")), 2);
        typeInto(w.field(QStringLiteral("姓名")), kOdd);
        // The type is chosen directly in the combo box instead of by keys.
        w.typeBox()->setCurrentIndex(w.typeBox()->findText(QStringLiteral("银卡会员")));
        w.setIntroducer(QStringLiteral("R001"), QStringLiteral("RC1"), QStringLiteral("介绍人"));
        typeInto(w.field(QStringLiteral("联系电话")), QStringLiteral("010-1234"));
        // Enter in the phone field triggers the dialog's default button, which saves the member
        // and moves on to the next one.
        QTest::keyClick(w.field(QStringLiteral("联系电话")), Qt::Key_Return);   // the default button
        QVERIFY(f.messages.texts().isEmpty());
        const auto stored = FindMemberByNo(f.dm.db(), proposed);
        QVERIFY(stored);
        QCOMPARE(stored->姓名, kOdd);
        QCOMPARE(stored->卡号, QStringLiteral("CARD-01"));
        QCOMPARE(stored->类型, QStringLiteral("银卡会员"));
        QCOMPARE(stored->联系电话, QStringLiteral("010-1234"));
        QCOMPARE(stored->介绍人编号, QStringLiteral("R001"));
        // The introducer starts at 0 points, so 3 shows that the reward was granted exactly once.
        QCOMPARE(f.scalar(QStringLiteral("SELECT \"积分\" FROM \"会员档案\" WHERE \"编号\"='R001'")).toDouble(), 3.0);
        // The next blank member, focus on the name.
        QVERIFY(w.saved());
        // The proposed number advances by one for the next blank member.
        QCOMPARE(w.field(QStringLiteral("编号"))->text(), QStringLiteral("000100002"));
        QVERIFY(w.field(QStringLiteral("姓名"))->text().isEmpty());
        QVERIFY(w.field(QStringLiteral("卡号"))->text().isEmpty());
        QCOMPARE(QApplication::focusWidget(), w.field(QStringLiteral("姓名")));
        w.grab().save(shotDir() + QStringLiteral("/TfrmMemInfo-") + TestEngineName() + QStringLiteral(".png"));
    }

    void checksShownWithFocus_data()
    {
        // Each row gives the number and card typed, the single error expected, and the field that
        // must hold focus afterwards.
        QTest::addColumn<QString>("no");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("empty number") << "" << "" << "会员编号不能为空，系统将自己为你重新分配一个，你也可以自己修改" << "编号";
        QTest::newRow("number taken") << "A1" << "" << "该会员编号已经存在，请输入新的编号" << "编号";
        QTest::newRow("card taken") << "N9" << "C-A1" << "该会员卡号已经存在，请输入新的卡号" << "卡号";
    }
    void checksShownWithFocus()
    {
        QFETCH(QString, no);
        QFETCH(QString, card);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        Fixture f;
        f.add(QStringLiteral("A1"), QStringLiteral("C-A1"), QStringLiteral("甲"));
        TfrmMemInfo w(0, true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The proposed number is cleared first, so the empty-number row really leaves the field
        // empty.
        w.field(QStringLiteral("编号"))->clear();
        typeInto(w.field(QStringLiteral("编号")), no);
        typeInto(w.field(QStringLiteral("卡号")), card);
        typeInto(w.field(QStringLiteral("姓名")), QStringLiteral("乙"));
        QTest::keyClick(w.field(QStringLiteral("姓名")), Qt::Key_Return);
        QCOMPARE(shown(f.messages), QStringList{QStringLiteral("error:") + message});
        QCOMPARE(QApplication::focusWidget(), w.field(focus));
        // Still 2 records (the walk-in member and A1): a refused save writes nothing.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM \"会员档案\"")), 2);
        if (no.isEmpty()) {
            // A number without the shop prefix was put in; the next save stores.
            QCOMPARE(w.field(QStringLiteral("编号"))->text(), QStringLiteral("00001"));
            f.messages.clear();
            // Clearing the captured messages lets the second save be checked on its own; it stores
            // the number the dialog filled in.
            QVERIFY(w.saveAndNext());
            QVERIFY(FindMemberByNo(f.dm.db(), QStringLiteral("00001")));
        }
    }

    void expiryStatusFollowsDates()
    {
        Fixture f;
        TfrmMemInfo w(0, true);
        w.show();
        w.limitBox()->setChecked(true);
        // A limit that is on with yesterday's date turns the state to 已到期; turning the limit off
        // returns it to 生效中.
        w.expiryEdit()->setDate(QDate::currentDate().addDays(-1));
        QCOMPARE(w.field(QStringLiteral("状态"))->text(), QStringLiteral("已到期"));
        w.limitBox()->setChecked(false);
        QCOMPARE(w.field(QStringLiteral("状态"))->text(), QStringLiteral("生效中"));
        // Limit on without a date: refused.
        w.expiryEdit()->setDate(QDate());
        w.limitBox()->setChecked(true);
        typeInto(w.field(QStringLiteral("姓名")), QStringLiteral("丙"));
        // The save is refused with the limit on and no date.
        QVERIFY(!w.saveAndClose());
        QCOMPARE(shown(f.messages), QStringList{QStringLiteral("error:会员卡到期日期不能为空，请您重新输入")});
        // A lost card keeps its state whatever the date.
        MemberRecord lost = f.add(QStringLiteral("L1"), QString(), QStringLiteral("丁"));
        f.dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"状态\"='已挂失' WHERE \"编号\"='L1'"));
        // The dialog is opened on the lost member by id. Setting a past expiry does not change its
        // 已挂失 state.
        TfrmMemInfo e(lost.id, true);
        e.limitBox()->setChecked(true);
        e.expiryEdit()->setDate(QDate::currentDate().addDays(-3));
        QCOMPARE(e.field(QStringLiteral("状态"))->text(), QStringLiteral("已挂失"));
    }

    // Dates typed as owners type them; anything else is refused by name.
    void typedDates_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        // An invalid QDate together with a message marks a refused row. An invalid QDate with no
        // message is the empty entry, which is accepted and stores no date.
        QTest::addColumn<QDate>("stored");   // invalid with a message: refused
        QTest::addColumn<QString>("message");
        // All accepted birth-date spellings must land on this same day.
        const QDate d(1990, 2, 15);
        const QString birth = QStringLiteral("[出生日期]输入的格式有误,必须为日期型(如1990-02-15),请您重新输入");
        QTest::newRow("dashes") << "出生日期" << "1990-02-15" << d << "";
        QTest::newRow("eight digits") << "出生日期" << "19900215" << d << "";
        QTest::newRow("slashes, short") << "出生日期" << "1990/2/15" << d << "";
        QTest::newRow("chinese") << "出生日期" << "1990年2月15日" << d << "";
        QTest::newRow("empty") << "出生日期" << "" << QDate() << "";
        // The format is right, but 30 February does not exist, so the entry is refused.
        QTest::newRow("no such day") << "出生日期" << "1990-02-30" << QDate() << birth;
        QTest::newRow("year alone") << "出生日期" << "1990" << QDate() << birth;
        QTest::newRow("year and month") << "出生日期" << "1990-02" << QDate() << birth;
        QTest::newRow("letters") << "出生日期" << "2月15" << QDate() << birth;
        QTest::newRow("expiry typed") << "到期日期" << "2031-7-1" << QDate(2031, 7, 1) << "";
        // Month 13 is refused with the expiry box's own bracketed name in the message.
        QTest::newRow("expiry wrong") << "到期日期" << "2031-13-01" << QDate()
                                      << "[到期日期]输入的格式有误,必须为日期型(如1990-02-15),请您重新输入";
    }
    void typedDates()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QDate, stored);
        QFETCH(QString, message);
        Fixture f;
        TfrmMemInfo w(0, true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        zv::DateBox *b = box == QStringLiteral("出生日期") ? w.birthEdit() : w.expiryEdit();
        typeInto(w.field(QStringLiteral("姓名")), QStringLiteral("丙"));
        typeInto(b->lineEdit(), typed);
        // Tab moves focus out of the date box before the save is attempted.
        QTest::keyClick(b->lineEdit(), Qt::Key_Tab);
        const QString no = w.field(QStringLiteral("编号"))->text();
        // The save succeeds exactly when the row expects no message.
        QCOMPARE(w.saveAndClose(), message.isEmpty());
        QCOMPARE(f.messages.texts(QStringLiteral("error")), message.isEmpty() ? QStringList() : QStringList{message});
        // On refusal, focus returns to the date box, the typed text is left untouched, and no
        // member with the proposed number exists.
        if (!message.isEmpty()) {
            QCOMPARE(QApplication::focusWidget(), b->lineEdit());
            QCOMPARE(b->lineEdit()->text(), typed);   // kept as typed
            QVERIFY(!FindMemberByNo(f.dm.db(), no));
            return;
        }
        const auto m = FindMemberByNo(f.dm.db(), no);
        QVERIFY(m);
        QCOMPARE(box == QStringLiteral("出生日期") ? m->出生日期 : m->到期日期, stored);
        // An accepted date is shown again in yyyy-MM-dd form; for example, "1990年2月15日" becomes
        // "1990-02-15".
        if (stored.isValid()) QCOMPARE(b->lineEdit()->text(), stored.toString(QStringLiteral("yyyy-MM-dd")));
    }

    // The calendar opens on the date shown, on today when the box is empty,
    // speaks the program's language, and a pick fills the box.
    void calendarOpensOnTodayInChinese()
    {
        Fixture f;
        // Installs the translations; the test then checks that the default locale has become
        // Chinese before opening the calendar.
        TApplication::InstallQtTranslations();
        QCOMPARE(QLocale().language(), QLocale::Chinese);
        TfrmMemInfo w(0, true);
        w.show();
        w.activateWindow();
        // Waits until the window is active, not just exposed, so the calendar popup opens over an
        // active window.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        zv::DateBox *b = w.birthEdit();
        QVERIFY(b->isEmpty());
        QTest::mouseClick(b->calendarButton(), Qt::LeftButton);
        QVERIFY(b->calendar());
        // With the box empty, the calendar opens on today's date.
        QCOMPARE(b->calendar()->selectedDate(), QDate::currentDate());
        QCOMPARE(b->calendar()->locale().language(), QLocale::Chinese);
        QVERIFY(b->calendar()->locale().monthName(1).contains(QStringLiteral("月")));
        w.grab().save(shotDir() + QStringLiteral("/TfrmMemInfo-calendar-") + TestEngineName() + QStringLiteral(".png"));
        b->calendar()->window()->grab().save(shotDir() + QStringLiteral("/calendar-") + TestEngineName() + QStringLiteral(".png"));
        // Escape closes the popup. QTRY_VERIFY retries until the box drops its calendar pointer.
        QTest::keyClick(b->calendar(), Qt::Key_Escape);
        QTRY_VERIFY(!b->calendar());
        // Reactivates the dialog after the popup, so the typed keys reach the date box.
        w.activateWindow();
        QTRY_VERIFY(QApplication::activeWindow() == &w);
        typeInto(b->lineEdit(), QStringLiteral("19850720"));
        QTest::keyClick(b->lineEdit(), Qt::Key_Tab);
        // The eight digits are rewritten as 1985-07-20 once focus leaves the box.
        QCOMPARE(b->lineEdit()->text(), QStringLiteral("1985-07-20"));
        b->openCalendar();
        // The calendar now opens on the date shown in the box, not on today.
        QCOMPARE(b->calendar()->selectedDate(), QDate(1985, 7, 20));
        // A picked day replaces the whole date.
        b->calendar()->setSelectedDate(QDate(1985, 8, 3));
        // Return in the calendar's item view accepts the selected day and closes the popup.
        QTest::keyClick(b->calendar()->findChild<QAbstractItemView *>(), Qt::Key_Return);
        QTRY_VERIFY(!b->calendar());
        QCOMPARE(b->date(), QDate(1985, 8, 3));
    }

    // The card deposit of a new member is an amount or nothing is stored.
    void depositMustBeAnAmount_data()
    {
        // An empty stored value means the entry is refused; otherwise it is the amount as stored,
        // with two decimals.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");   // empty: refused
        QTest::newRow("with unit") << "50元" << "";
        // A comma is accepted only as thousands grouping: "1,5" is refused, while "1,000.5" is
        // stored as 1000.50.
        QTest::newRow("decimal comma") << "1,5" << "";
        QTest::newRow("letter O") << "5O" << "";
        QTest::newRow("negative") << "-5" << "";
        QTest::newRow("amount") << "50" << "50.00";
        QTest::newRow("grouped thousands") << "1,000.5" << "1000.50";
    }
    void depositMustBeAnAmount()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        Fixture f;
        TfrmMemInfo w(0, true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString no = w.field(QStringLiteral("编号"))->text();
        typeInto(w.field(QStringLiteral("姓名")), QStringLiteral("丙"));
        // Clears the deposit field's starting value so that only the typed text is checked.
        w.field(QStringLiteral("办卡押金"))->clear();
        typeInto(w.field(QStringLiteral("办卡押金")), typed);
        // The save succeeds exactly when the row expects an amount to be stored.
        QCOMPARE(w.saveAndClose(), !stored.isEmpty());
        const auto m = FindMemberByNo(f.dm.db(), no);
        if (stored.isEmpty()) {
            // A refused deposit shows one error, puts focus back in the deposit field and stores
            // no member.
            QCOMPARE(f.messages.texts(QStringLiteral("error")),
                     QStringList{QStringLiteral("[办卡押金]输入的格式有误,必须为数字型,请您重新输入")});
            QCOMPARE(QApplication::focusWidget(), w.field(QStringLiteral("办卡押金")));
            QVERIFY(!m);
            return;
        }
        QVERIFY(m);
        QCOMPARE(m->办卡押金.toString(), stored);
    }

    // The dialog open on a member another workstation changes, pays from or
    // deletes before the save.
    void editMeetsAnotherWorkstation_data()
    {
        // Each row gives the SQL run on the second connection and the error expected at save. A
        // changed field, or a deleted row, refuses the save. A balance and points change, or a
        // state change, lets the save through and is kept.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("message");
        QTest::newRow("phone changed there") << "UPDATE \"会员档案\" SET \"联系手机\"='13800000000'"
                                             << "该会员信息已被修改,请重新读取";
        QTest::newRow("card payment there") << "UPDATE \"会员档案\" SET \"卡内金额\"=\"卡内金额\"-30,\"积分\"=\"积分\"+3"
                                            << "";
        QTest::newRow("reported lost there") << "UPDATE \"会员档案\" SET \"状态\"='已挂失'" << "";
        QTest::newRow("deleted there") << "DELETE FROM \"会员档案\"" << "该会员已经被删除";
    }
    void editMeetsAnotherWorkstation()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, message);
        Fixture f;
        const MemberRecord m = f.add(QStringLiteral("M1"), QStringLiteral("C1"), QStringLiteral("张三"));
        // Balance 100 and points 10 give the payment row known results: 100 - 30 = 70.00, and 10 +
        // 3 = 13.
        f.dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"卡内金额\"=100,\"积分\"=10"));
        TfrmMemInfo w(m.id, true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // A second connection plays the other workstation, changing the row while the dialog holds
        // its copy.
        f.db.openAnother()->exec(meanwhile);
        w.field(QStringLiteral("联系手机"))->clear();
        typeInto(w.field(QStringLiteral("联系手机")), QStringLiteral("13911112222"));
        QCOMPARE(w.saveAndClose(), message.isEmpty());
        QCOMPARE(f.messages.texts(QStringLiteral("error")), message.isEmpty() ? QStringList() : QStringList{message});
        // After the member is deleted, the save button is disabled. Opening the same id again
        // reports the deletion and leaves saving disabled.
        if (message == QStringLiteral("该会员已经被删除")) {
            QVERIFY(!w.button(QStringLiteral("保存(&S)"))->isEnabled());
            // "修改" from the list now says the member is gone instead of offering a new one.
            f.messages.clear();
            TfrmMemInfo again(m.id, true);
            QVERIFY(again.missing());
            QCOMPARE(f.messages.texts(QStringLiteral("error")), QStringList{QStringLiteral("该会员已经被删除")});
            QVERIFY(!again.button(QStringLiteral("保存(&S)"))->isEnabled());
            return;
        }
        // Reads the member back as it is now stored, to see which side's changes survived.
        const MemberRecord now = *LoadMember(f.dm.db(), m.id);
        if (!message.isEmpty()) {
            // Nothing written; the dialog shows the member as it is now.
            QCOMPARE(now.联系手机, QStringLiteral("13800000000"));
            QCOMPARE(w.field(QStringLiteral("联系手机"))->text(), QStringLiteral("13800000000"));
            QVERIFY(w.isVisible());
            return;
        }
        // The dialog's phone change is written, and the other side's change is kept: the payment
        // row gives 70.00 and 13 points in state 生效中; the lost row keeps 100.00 and 10 points in
        // state 已挂失.
        QCOMPARE(now.联系手机, QStringLiteral("13911112222"));
        const bool paid = meanwhile.contains(QStringLiteral("卡内金额"));
        QCOMPARE(now.卡内金额.toString(), paid ? QStringLiteral("70.00") : QStringLiteral("100.00"));
        QCOMPARE(now.积分, paid ? 13.0 : 10.0);
        QCOMPARE(now.状态, paid ? QStringLiteral("生效中") : QStringLiteral("已挂失"));
    }

    void editCascadesAndNoCardMemberLocked()
    {
        Fixture f;
        MemberRecord a = f.add(QStringLiteral("0001"), QStringLiteral("C1"), QStringLiteral("甲"));
        // A recharge row that refers to member 0001, so renumbering the member must carry over to
        // it.
        f.dm.db().exec(QStringLiteral("INSERT INTO \"会员充值\" (\"会员编号\",\"会员卡号\",\"会员姓名\") VALUES ('0001','C1','甲')"));
        {
            TfrmMemInfo w(a.id, true);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QLineEdit *no = w.field(QStringLiteral("编号"));
            no->selectAll();
            typeInto(no, QStringLiteral("0009"));
            QCOMPARE(no->text(), QStringLiteral("0009"));
            // The deposit can only be set on a new member; when editing an existing one the field
            // is read-only.
            QVERIFY(w.field(QStringLiteral("办卡押金"))->isReadOnly());
            // Space on the focused save button presses it; no message means the save went through.
            QTest::keyClick(w.button(QStringLiteral("保存(&S)")), Qt::Key_Space);
            QVERIFY(f.messages.texts().isEmpty());
        }
        // The recharge row now carries the new number 0009.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM \"会员充值\" WHERE \"会员编号\"='0009'")), 1);
        // The walk-in member is found by its type, since its id is not known to the test.
        const qint64 noCardId = f.scalar(QStringLiteral("SELECT \"ID\" FROM \"会员档案\" WHERE \"类型\"='无卡会员'")).toLongLong();
        TfrmMemInfo nc(noCardId, true);
        QVERIFY(nc.windowTitle().endsWith(QStringLiteral(" － 无卡会员的信息不能被修改")));
        for (const QString &b : {QStringLiteral("保存并添加下一个(&N)"), QStringLiteral("保存(&S)"), QStringLiteral("会员密码【F1】"),
                                 QStringLiteral("选择照片")})
            QVERIFY(!nc.button(b)->isEnabled());
        // The save itself is also refused, not just its buttons.
        QVERIFY(!nc.saveAndClose());
    }

    void photoStoredWithMember()
    {
        Fixture f;
        const QString png = f.home.path() + QStringLiteral("/pick.png");
        // The source image is 200x300, larger than the photo label, so the scaling down is
        // exercised.
        QImage img(200, 300, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        {
            QPainter p(&img);
            p.fillRect(40, 40, 120, 200, Qt::yellow);
        }
        QVERIFY(img.save(png));
        TfrmMemInfo w(0, true);
        w.show();
        const QString no = w.field(QStringLiteral("编号"))->text();
        typeInto(w.field(QStringLiteral("姓名")), QStringLiteral("照片人"));
        QVERIFY(w.choosePhotoFile(png));
        QVERIFY(!w.photoLabel()->pixmap().isNull());
        // The shown pixmap is scaled to fit within 102x135.
        QVERIFY(w.photoLabel()->pixmap().width() <= 102 && w.photoLabel()->pixmap().height() <= 135);
        // A path that does not exist is not accepted as a photo.
        QVERIFY(!w.choosePhotoFile(f.home.path() + QStringLiteral("/no-such.png")));
        // Drops whatever the failed pick reported, so the save starts with an empty message list.
        f.messages.clear();
        QVERIFY(w.saveAndClose());
        const auto m = FindMemberByNo(f.dm.db(), no);
        QVERIFY(m);
        // The photo is kept both as bytes in the database and as a file named MEM plus the member
        // number under Images in the home folder.
        QVERIFY(!LoadPhotoBytes(f.dm.db(), m->id).isEmpty());
        QVERIFY(QFile::exists(f.home.path() + QStringLiteral("/Images/MEM") + no + QStringLiteral(".png")));
        // Opened again, the photo shows; cleared, the bytes go.
        TfrmMemInfo e(m->id, true);
        QVERIFY(!e.photoLabel()->pixmap().isNull());
        // After the photo is cleared, saving removes its bytes from the database.
        e.clearPhoto();
        QVERIFY(e.saveAndClose());
        QVERIFY(LoadPhotoBytes(f.dm.db(), m->id).isEmpty());
    }

    void passwordPromptAndHash()
    {
        Fixture f;
        TfrmMemInfo w(0, true);
        w.show();
        // The prompt opens as a modal dialog from F1, so its keys are queued through WhenShown to
        // run once it appears.
        WhenShown<TfrmMemSn>([](TfrmMemSn *d) {
            typeInto(d->passwordField(), QStringLiteral("abc"));
            typeInto(d->confirmField(), QStringLiteral("abd"));
            QTest::keyClick(d->confirmField(), Qt::Key_Return);
            // Mismatch: the message, focus back on the first field.
            d->passwordField()->clear();
            d->confirmField()->clear();
            // The second password contains an apostrophe, to check that it is stored and compared
            // unchanged.
            typeInto(d->passwordField(), QStringLiteral("k'1"));
            typeInto(d->confirmField(), QStringLiteral("k'1"));
            QTest::keyClick(d->confirmField(), Qt::Key_Return);
        });
        QTest::keyClick(&w, Qt::Key_F1);
        // Only the mismatch error is shown; the matching second entry raises nothing.
        QCOMPARE(shown(f.messages), QStringList{QStringLiteral("error:密码前后输入不一致，请您重新输入")});
        // Until the member is saved, the dialog holds the entered password in its extras.
        QCOMPARE(*w.extras().password, QStringLiteral("k'1"));
        const QString no = w.field(QStringLiteral("编号"))->text();
        typeInto(w.field(QStringLiteral("姓名")), QStringLiteral("密码人"));
        QVERIFY(w.saveAndClose());
        QVERIFY(CheckMemberPassword(f.dm.db(), no, QStringLiteral("k'1")));
        // A password that is only a prefix of the real one is rejected.
        QVERIFY(!CheckMemberPassword(f.dm.db(), no, QStringLiteral("k")));
    }

    void emptyPasswordAsked_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void emptyPasswordAsked()
    {
        QFETCH(bool, yes);
        Fixture f;
        // Queues the answer that the captured question box will return.
        f.messages.answers.enqueue(yes);
        TfrmMemSn d;
        d.show();
        QTest::keyClick(d.passwordField(), Qt::Key_Return);
        QCOMPARE(shown(f.messages), QStringList{QStringLiteral("question:您确定要把会员密码设置为空么?(Yes/No)")});
        // Yes gives an empty result and closes the prompt; No gives "<NONE>" and the prompt stays
        // open.
        QCOMPARE(d.resultText(), yes ? QString() : QStringLiteral("<NONE>"));
        QCOMPARE(d.isVisible(), !yes);
    }

    void writeCardThroughSimulator_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("message");
        // Both supported models write the card and report 写卡完成. A model the dialog does not know
        // shows no box and leaves the card unwritten.
        QTest::newRow("HCE302") << "HCE302" << "66778899" << "information:写卡完成";
        QTest::newRow("GHC715") << "GHC715" << "12345678" << "information:写卡完成";
        QTest::newRow("empty card") << "HCE302" << "" << "error:会员卡号为空,不能写卡,请重新输入会员卡";
        QTest::newRow("other model") << "XX" << "1" << "";
    }
    void writeCardThroughSimulator()
    {
        QFETCH(QString, model);
        QFETCH(QString, card);
        QFETCH(QString, message);
        Fixture f;
        zv::MsrSimulator sim;
        QVERIFY(sim.isValid());
        // Presents a card whose second track holds "old", so an unwritten card can be told apart
        // from a written one.
        sim.presentCard(QString(), QStringLiteral("old"), QString());
        f.dm.Device.是否有磁卡读写器 = true;
        f.dm.Device.磁卡读写器类型 = model;
        // The dialog writes through the simulator's port on track 2.
        f.dm.Device.磁卡读写器端口 = sim.portPath();
        f.dm.Device.磁卡读写器磁道 = 2;
        TfrmMemInfo w(0, true);
        w.show();
        // The write button is enabled because a reader is configured.
        QVERIFY(w.button(QStringLiteral("写会员卡【F2】"))->isEnabled());
        typeInto(w.field(QStringLiteral("卡号")), card);
        QTest::keyClick(&w, Qt::Key_F2);
        QCOMPARE(shown(f.messages), message.isEmpty() ? QStringList() : QStringList{message});
        // A completed write puts the card number on track 2; in every other case the track still
        // reads "old".
        if (message.startsWith(QLatin1String("information"))) QCOMPARE(sim.track(2), card);
        else QCOMPARE(sim.track(2), QStringLiteral("old"));
    }

    void writeCardDisabledWithoutReader()
    {
        Fixture f;
        f.dm.Device.是否有磁卡读写器 = false;
        TfrmMemInfo w(0, true);
        // Without a configured reader, the write button is disabled as soon as the dialog is
        // built.
        QVERIFY(!w.button(QStringLiteral("写会员卡【F2】"))->isEnabled());
    }

    void idCardReaderFillsCard()
    {
        Fixture f;
        zv::PseudoTerminal pty;
        QVERIFY(pty.isValid());
        f.dm.Device.是否有ID卡读卡器 = true;
        // The dialog reads from the slave side of the pseudo-terminal, and the test writes to the
        // master side.
        f.dm.Device.ID卡读卡器端口 = pty.slavePath();
        f.dm.Device.ID卡读卡器波特率 = 9600;
        TfrmMemInfo w(0, true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(pty.write(" 7654321XYZ"));   // eleven characters: the first eight, trimmed
        // The serial data arrives asynchronously, so the field is polled for up to 3000 ms.
        QTRY_COMPARE_WITH_TIMEOUT(w.field(QStringLiteral("卡号"))->text(), QStringLiteral("7654321"), 3000);
        w.close();
        // A port that does not open is ignored by the dialog.
        f.dm.Device.ID卡读卡器端口 = QStringLiteral("/dev/zv-no-such-port");
        TfrmMemInfo other(0, true);
        other.show();
        QVERIFY(f.messages.texts().isEmpty());
    }

    void pickerFiltersAfterTyping_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("number") << "M0002" << QStringList{"M0002"};
        QTest::newRow("card") << "K77" << QStringList{"M0003"};
        // The filter also matches inside names; "'Brien" finds kOdd despite the quote character.
        QTest::newRow("name with quote") << "'Brien" << QStringList{"M0001"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void pickerFiltersAfterTyping()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, numbers);
        Fixture f;
        f.add(QStringLiteral("M0001"), QStringLiteral("K1"), kOdd);
        f.add(QStringLiteral("M0002"), QStringLiteral("K2"), QStringLiteral("张三"));
        f.add(QStringLiteral("M0003"), QStringLiteral("K77"), QStringLiteral("李四"));
        TfrmMemList p(IntroducerCondition());
        p.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p));
        QCOMPARE(p.windowTitle(), QStringLiteral("会员信息列表"));
        QCOMPARE(p.grid()->rowCount(), 3);   // the walk-in member is not offered
        typeInto(p.filterField(), typed);
        QCOMPARE(p.grid()->rowCount(), 3);   // not yet: a moment after the last key
        // Once the delay after the last key has passed, the rows shrink to the expected matches.
        QTRY_COMPARE(p.grid()->rowCount(), int(numbers.size()));
        QStringList got;
        for (int r = 0; r < p.grid()->rowCount(); ++r) got << p.grid()->item(r, 0)->text();
        QCOMPARE(got, numbers);
        // OK is enabled only while at least one row is listed.
        QCOMPARE(p.okButton()->isEnabled(), !numbers.isEmpty());
        // No column header may be IMAGE; the photo column is never shown in the picker.
        for (int c = 0; c < p.grid()->columnCount(); ++c)
            QVERIFY(p.grid()->horizontalHeaderItem(c)->text() != QStringLiteral("IMAGE"));
        if (numbers.isEmpty()) return;
        p.grab().save(shotDir() + QStringLiteral("/TfrmMemList-") + TestEngineName() + QStringLiteral(".png"));
        // Return in the filter field accepts the picker with the first listed member.
        QTest::keyClick(p.filterField(), Qt::Key_Return);
        QCOMPARE(p.result(), int(QDialog::Accepted));
        QCOMPARE(p.picked().no, numbers.first());
    }

    void pickerLimitsRows()
    {
        Fixture f;
        // A single transaction keeps the bulk insert of kMaxRows + 20 rows quick.
        Transaction tx(f.dm.db());
        for (int i = 0; i < TfrmMemList::kMaxRows + 20; ++i)
            f.dm.db().exec(QStringLiteral("INSERT INTO \"会员档案\" (\"编号\",\"姓名\",\"类型\") VALUES (?,?,?)"),
                           {QStringLiteral("P%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("批量"), QStringLiteral("普通会员")});
        tx.commit();
        TfrmMemList p;
        // The grid never shows more than kMaxRows rows, however many members exist.
        QCOMPARE(p.grid()->rowCount(), TfrmMemList::kMaxRows);
    }

    // The picker opens under its button but never off the screen.
    void pickerStaysOnScreen_data()
    {
        QTest::addColumn<QRect>("anchor");
        QTest::addColumn<QPoint>("expected");
        // A 620x360 picker on a 1280x800 screen.
        QTest::newRow("room below") << QRect(100, 100, 24, 22) << QPoint(100, 122);
        // 880 + 620 would pass the screen's 1280, so x becomes 1280 - 620 = 660; below fits, since
        // 392 + 360 = 752 ≤ 800.
        QTest::newRow("near the right edge") << QRect(880, 370, 24, 22) << QPoint(660, 392);
        // Below would end at 622 + 360 = 982 > 800, so the picker opens above the anchor: 600 -
        // 360 = 240.
        QTest::newRow("near the bottom") << QRect(100, 600, 24, 22) << QPoint(100, 240);
        // Both edges apply at once: x = 660, and the picker goes above at 700 - 360 = 340.
        QTest::newRow("bottom right corner") << QRect(1250, 700, 24, 22) << QPoint(660, 340);
        // Below ends at 960 and above would start at -60, so the picker is pinned to the screen's
        // bottom: 800 - 360 = 440.
        QTest::newRow("no room above or below") << QRect(100, 300, 24, 300) << QPoint(100, 440);
    }

    void pickerStaysOnScreen()
    {
        QFETCH(QRect, anchor);
        QFETCH(QPoint, expected);
        // DropDownPosition is a pure function of anchor, picker size and screen, so it is checked
        // without any window.
        QCOMPARE(TfrmMemList::DropDownPosition(anchor, QSize(620, 360), QRect(0, 0, 1280, 800)), expected);
    }

    void pickerOpensInsideScreen()
    {
        Fixture f;
        f.add(QStringLiteral("0001"), QStringLiteral("C1"), QStringLiteral("甲"));
        QWidget host;
        auto *button = new QPushButton(QStringLiteral("..."), &host);
        button->setGeometry(0, 0, 24, 22);
        host.resize(30, 30);
        const QRect avail = host.screen()->availableGeometry();
        // Places the host near the right edge of the available area, so a drop-down opened at the
        // button would run off screen.
        host.move(avail.right() - 40, avail.top() + 20);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QRect shownAt;
        // Records where the picker opened, then closes it with Escape.
        WhenShown<TfrmMemList>([&](TfrmMemList *p) {
            shownAt = p->geometry();
            QTest::keyClick(p->filterField(), Qt::Key_Escape);
        });
        // An Escape-closed pick returns an empty result.
        const TfrmMemList::Picked none = TfrmMemList::Pick(button);
        QVERIFY(none.isEmpty());
        QVERIFY(!shownAt.isEmpty());
        QVERIFY2(avail.contains(shownAt), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(shownAt.x()).arg(shownAt.y())
                                                          .arg(shownAt.width()).arg(shownAt.height())));
    }

    void introducerPickerRefusesLoop()
    {
        Fixture f;
        f.add(QStringLiteral("A"), QString(), QStringLiteral("甲"));
        MemberRecord b = NewMember(f.dm);
        b.编号 = QStringLiteral("B");
        b.姓名 = QStringLiteral("乙");
        b.类型 = QStringLiteral("普通会员");
        // B is introduced by A, so choosing B as A's introducer would form a loop.
        b.介绍人编号 = QStringLiteral("A");
        QVERIFY(SaveMember(f.dm, b, nullptr).ok());
        const qint64 aId = FindMemberByNo(f.dm.db(), QStringLiteral("A"))->id;
        TfrmMemInfo w(aId, true);
        w.show();
        WhenShown<TfrmMemList>([](TfrmMemList *p) {
            typeInto(p->filterField(), QStringLiteral("乙"));
            QTRY_COMPARE(p->grid()->rowCount(), 1);
            QTest::keyClick(p->filterField(), Qt::Key_Return);
        });
        // The introducer button opens the picker; the queued keys choose B.
        QTest::mouseClick(w.button(QStringLiteral("介绍人编号")), Qt::LeftButton);
        QCOMPARE(shown(f.messages), QStringList{QStringLiteral("error:") + LoopMessage()});
        // The refused choice leaves the introducer field empty.
        QVERIFY(w.field(QStringLiteral("介绍人编号"))->text().isEmpty());
    }

    void levelsWindow()
    {
        Fixture f;
        TfrmQD w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Four types: the fixture's three plus the walk-in type.
        QCOMPARE(w.countLabel()->text(), QStringLiteral("总数量：4"));
        w.addRecord();
        // A new level's lower bound is taken from the last level's upper bound, here 100000.
        QCOMPARE(w.lowerEdit()->text(), QStringLiteral("100000"));   // the last level's upper bound
        typeInto(w.nameEdit(), QStringLiteral("钻石[VIP]"));
        typeInto(w.upperEdit(), QStringLiteral("50"));
        w.saveRecord();
        // An upper bound of 50 lies below the lower bound of 100000, so the save is refused and
        // focus goes to the upper bound.
        QCOMPARE(shown(f.messages), QStringList{QStringLiteral("error:积分区间(上限)不能小于积分区间(下限)，请您重新输入")});
        QCOMPARE(QApplication::focusWidget(), w.upperEdit());
        w.upperEdit()->clear();
        typeInto(w.upperEdit(), QStringLiteral("200000"));
        w.discountEdit()->clear();
        typeInto(w.discountEdit(), QStringLiteral("85"));
        QVERIFY(w.saveRecord());
        QCOMPARE(w.countLabel()->text(), QStringLiteral("总数量：5"));
        QVERIFY(MemberTypeNames(f.dm.db()).contains(QStringLiteral("钻石[VIP]")));
        // The walk-in type: name read-only while editing, cannot be deleted.
        f.messages.clear();
        w.grid()->setCurrentCell(0, 0);
        // Row 0 is the walk-in type.
        QCOMPARE(w.rows()[0].name, NoCardType());
        w.editRecord();
        QVERIFY(w.nameEdit()->isReadOnly());
        // With the name read-only, editing starts in the discount field.
        QCOMPARE(QApplication::focusWidget(), w.discountEdit());
        w.cancelRecord();
        w.deleteRecord();
        QCOMPARE(shown(f.messages), QStringList{QStringLiteral("error:无卡会员的类型不能被删除")});
        w.grab().save(shotDir() + QStringLiteral("/TfrmQD-") + TestEngineName() + QStringLiteral(".png"));
    }

    void lookupWindows()
    {
        Fixture f;
        TfrmCompanyClass w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.addRecord();
        typeInto(w.nameEdit(), kOdd);
        QVERIFY(w.saveRecord());
        w.addRecord();
        typeInto(w.nameEdit(), kOdd);
        // A second save of the same name is refused.
        QVERIFY(!w.saveRecord());
        QCOMPARE(f.messages.entries.last().text, QStringLiteral("该单位类型名称已经存在，请你重新输入"));
        // The refusal is shown under the title 错误.
        QCOMPARE(f.messages.entries.last().title, QStringLiteral("错误"));
        w.cancelRecord();
        TfrmPaperClass p;
        p.addRecord();
        // An empty name is refused in the other name-table window too.
        QVERIFY(!p.saveRecord());
        QCOMPARE(f.messages.entries.last().text, QStringLiteral("证件类型名称不能为空，请你重新输入"));
    }

    void memberListWindow()
    {
        Fixture f;
        f.add(QStringLiteral("0001"), QStringLiteral("C1"), kOdd, QStringLiteral("银卡会员"));
        f.add(QStringLiteral("0002"), QStringLiteral("C2"), QStringLiteral("张三"));
        // Gives member 0001 a password and 7 points, so the list must hide the 密码 column while the
        // points total still shows.
        f.dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"密码\"='x', \"积分\"=7 WHERE \"编号\"='0001'"));
        TfrmMemRec w;
        w.resize(1000, 600);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.allCommand();
        // Three members: the walk-in member plus the two added here.
        QCOMPARE(w.pages().AllCount, 3);
        const RowSet page = w.pages().Page;
        QVERIFY(page.indexOf(QStringLiteral("IMAGE")) < 0);
        QVERIFY(page.indexOf(QStringLiteral("密码")) < 0);
        QVERIFY(w.statusTexts().join(QLatin1Char(' ')).contains(QStringLiteral("总积分:")));
        // The tree: root and one child per type.
        QTreeWidgetItem *root = w.typeTree()->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("所有会员类型"));
        // One child under the root for each of the four types.
        QCOMPARE(root->childCount(), 4);
        // Picking a type limits the list to that type's members; an empty name lists all of them
        // again.
        w.showType(QStringLiteral("银卡会员"));
        QCOMPARE(w.pages().AllCount, 1);
        w.showType(QString());
        QCOMPARE(w.pages().AllCount, 3);
        // The printed list: its own columns, balances as money, no totals.
        const ReportDefinition report = w.reportDefinition(w.AllRows());
        QCOMPARE(report.title, QStringLiteral("会员信息"));
        QStringList headings;
        for (const ReportColumn &c : report.columns) headings << c.heading;
        // The printed report has its own fixed nine columns, ending with the card balance.
        QCOMPARE(headings, QStringList({"编号", "卡号", "姓名", "性别", "店号", "类型", "联系电话", "联系手机", "卡内金额"}));
        QCOMPARE(report.rows.size(), 3);
        QCOMPARE(report.rows[1][2], kOdd);
        // The report's second row is member 0001, and its balance prints as money: 0.00.
        QCOMPARE(report.rows[1][8], QStringLiteral("0.00"));
        QVERIFY(report.totals.isEmpty());
        w.treeToggle()->trigger();
        // Toggling hides the tree and relabels the action, so the next trigger shows it again.
        QVERIFY(!w.typeTree()->isVisible());
        QCOMPARE(w.treeToggle()->text(), QStringLiteral("显示树形栏"));
        // The walk-in member cannot be deleted.
        w.grid()->selectRow(0);
        w.grid()->setCurrentIndex(w.model()->index(0, 0));
        f.messages.clear();
        w.deleteCommand();
        QCOMPARE(shown(f.messages), QStringList{QStringLiteral("error:无卡会员是用于处理零散顾客，信息不能被删除")});
        // Another is deleted with its log line.
        f.messages.clear();
        // Row 2 is member 0002, as the log line below confirms.
        w.grid()->setCurrentIndex(w.model()->index(2, 0));
        w.deleteCommand();
        QCOMPARE(w.pages().AllCount, 2);
        QCOMPARE(f.logLines().last(), QStringLiteral("删除[会员信息],编号：0002;姓名：张三"));
        w.grab().save(shotDir() + QStringLiteral("/TfrmMemRec-") + TestEngineName() + QStringLiteral(".png"));
    }

    // The level window and a lookup window change what the open member list
    // shows: its type tree and its rows follow at once.
    void treeFollowsLevelWindow()
    {
        Fixture f;
        f.add(QStringLiteral("0001"), QStringLiteral("C1"), kOdd, QStringLiteral("银卡会员"));
        f.add(QStringLiteral("0002"), QStringLiteral("C2"), QStringLiteral("张三"));
        // Points inside the silver band: saving a band in the level window
        // re-types every member by its points.
        f.dm.db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"积分\"=150 WHERE \"编号\"=?"), {QStringLiteral("0001")});
        TfrmMemRec list;
        list.resize(1000, 600);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        list.allCommand();
        // Reads the root's children afresh on each call, so every check sees the tree as it is at
        // that moment.
        auto types = [&] {
            QStringList r;
            QTreeWidgetItem *root = list.typeTree()->topLevelItem(0);
            for (int i = 0; root && i < root->childCount(); ++i) r << root->child(i)->text(0);
            return r;
        };
        QCOMPARE(types().size(), 4);
        // The silver members picked in the tree.
        QTreeWidget *tree = list.typeTree();
        QTreeWidgetItem *silver = nullptr;
        for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
            if (tree->topLevelItem(0)->child(i)->text(0) == QStringLiteral("银卡会员")) silver = tree->topLevelItem(0)->child(i);
        QVERIFY(silver);
        // Only 0001 is 银卡会员, so picking that node lists one member.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(silver).center());
        QCOMPARE(list.pages().AllCount, 1);

        TfrmQD w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto click = [&](QAction *a) { QTest::mouseClick(w.toolBar()->widgetForAction(a), Qt::LeftButton); };
        // Added with the keyboard: the tree shows it, silver stays picked.
        click(w.addAction_());
        typeInto(w.nameEdit(), QStringLiteral("钻石[VIP]"));
        // Only the upper bound is replaced; as in the levels window, the lower bound is prefilled
        // with the last upper bound.
        w.upperEdit()->clear();
        typeInto(w.upperEdit(), QStringLiteral("200000"));
        click(w.saveAction());
        QCOMPARE(shown(f.messages), QStringList());
        QVERIFY(types().contains(QStringLiteral("钻石[VIP]")));
        // Adding a type rebuilds the tree but keeps the picked node and the filtered list.
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("银卡会员"));
        QCOMPARE(list.pages().AllCount, 1);

        // The listed type renamed: the tree follows, all members are listed
        // and the renamed type shows in their rows.
        int row = -1;
        for (int r = 0; r < w.grid()->rowCount(); ++r)
            if (w.grid()->item(r, 0)->text() == QStringLiteral("银卡会员")) row = r;
        QVERIFY(row >= 0);
        QTest::mouseClick(w.grid()->viewport(), Qt::LeftButton, {}, w.grid()->visualItemRect(w.grid()->item(row, 0)).center());
        click(w.editAction());
        w.nameEdit()->clear();
        typeInto(w.nameEdit(), QStringLiteral("银卡(新)"));
        click(w.saveAction());
        QCOMPARE(shown(f.messages), QStringList());
        QVERIFY(types().contains(QStringLiteral("银卡(新)")));
        QVERIFY(!types().contains(QStringLiteral("银卡会员")));
        // After the listed type is renamed, all three members are listed again.
        QCOMPARE(list.pages().AllCount, 3);
        QStringList shownTypes;
        for (int r = 0; r < list.pages().Page.rows.size(); ++r) shownTypes << list.pages().Page.value(r, QStringLiteral("类型")).toString();
        QVERIFY(shownTypes.contains(QStringLiteral("银卡(新)")));

        // Deleted: it leaves the tree.
        for (int r = 0; r < w.grid()->rowCount(); ++r)
            if (w.grid()->item(r, 0)->text() == QStringLiteral("钻石[VIP]")) row = r;
        // row is reused from the rename search; the loop sets it to the diamond level's row.
        w.grid()->setCurrentCell(row, 0);
        click(w.deleteAction());
        QVERIFY(!types().contains(QStringLiteral("钻石[VIP]")));
        // Removing the added level leaves the original four types.
        QCOMPARE(types().size(), 4);
    }

    void commandsOpenMemberWindows()
    {
        Fixture f;
        QWidget main;
        auto *area = new QMdiArea(&main);
        WindowRegistry registry(&main, area);
        // Registers the member windows with the registry bound to this MDI area.
        RegisterMemberWindows(registry);
        for (const char *w : {"TfrmMemRec", "TfrmQD", "TfrmCompanyClass", "TfrmDeportmenClass", "TfrmPaperClass"})
            QVERIFY2(registry.hasWindow(QString::fromUtf8(w)), w);
        int checked = 0;
        for (const Command &c : CommandTable::Commands()) {
            if (c.target != QStringLiteral("TfrmMemRec") && c.target != QStringLiteral("TfrmQD")) continue;
            // Every command that targets the member list or the levels window can be opened,
            // unless its mode is Query.
            QVERIFY(registry.isAvailable(c) || c.mode == OpenMode::Query);
            ++checked;
        }
        // At least four such commands must be found, so an empty command table cannot pass.
        QVERIFY(checked >= 4);
    }
};

// QTEST_MAIN provides main(). The .moc include is needed because a Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TstMemberWindows)
#include "tst_memberwindows.moc"
