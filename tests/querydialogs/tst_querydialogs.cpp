// The query dialogs and pickers driven with key presses on both engines;
// every answer is run through the gateway against the seeded members.
#include "login/LoginFixture.h"
#include "lists/QueryCondition.h"
#include "lists/ui/RunQueryDialog.h"
#include "lists/ui/TfrmFind_Multi.h"
#include "lists/ui/TfrmFind_Single.h"
#include "lists/ui/TfrmInfoSel.h"
#include "lists/ui/TfrmItemSel.h"
#include "lists/ui/TfrmTreeSel.h"
#include "support/MessageCapture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Screenshots are optional: the directory comes only from ZV_SCREENSHOT_DIR, and an empty value
// turns them off. When the variable is set, the directory is created on every call, so a path that
// does not exist yet still works.
QString ScreenshotDir()
{
    const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    if (!dir.isEmpty()) QDir().mkpath(dir);
    return dir;
}

// Saves a PNG named after `name` only when a screenshot directory is set; otherwise it does
// nothing. The environment is read again on each call.
void Shot(QWidget *w, const QString &name)
{
    const QString dir = ScreenshotDir();
    if (!dir.isEmpty()) w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Runs `action` on the dialog of type T as soon as one is shown (polling, so
// it also finds a dialog that opens after another one closed). A dialog the
// action leaves open is closed afterwards, so a failed check cannot leave
// the test waiting.
template <typename T>
void OnDialog(std::function<void(T *)> action)
{
    // The timer has no parent and is freed with deleteLater, either once a dialog is found or
    // after the 10 s limit. The shared clock lets every copy of the slot lambda measure the same
    // start. OnDialog must be called before the blocking call that shows the dialog, because the
    // action runs from the event loop that call spins.
    auto *timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, action, clock] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *t = qobject_cast<T *>(w); t && t->isVisible()) {
                timer->stop();
                timer->deleteLater();
                t->activateWindow();
                // Key presses depend on which window is active. A window that never activates only
                // logs a warning, and the action still runs so its own checks report the failure.
                if (!QTest::qWaitFor([t] { return QApplication::activeWindow() == t; }))
                    qWarning("the dialog did not become active");
                action(t);
                // Rejecting a dialog the action left open ends its exec, so the blocking call
                // returns even after a failed QCOMPARE has cut the action short.
                if (t->isVisible()) t->reject();
                return;
            }
        // If no dialog of type T appears within 10000 ms, the poll stops for good and the action
        // never runs. Tests that set `ran` or count calls catch that case.
        if (clock->elapsed() > 10000) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(10);
}

// Replaces the text of a field by typing.
void Retype(QLineEdit *e, const QString &text)
{
    // The old text is removed with a real Delete key after selecting all, so the field sees the
    // same edits an operator would make instead of a setText call.
    e->setFocus(Qt::OtherFocusReason);
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    TypeText(e, text);
}

// This needs an editable combo box, since lineEdit() is used directly. A QCOMPARE failure here
// returns only from this helper; the failure is still recorded, but the calling action goes on.
void ChooseItem(QComboBox *box, const QString &caption)
{
    Retype(box->lineEdit(), caption);
    QCOMPARE(box->currentText(), caption);
}

void Click(QAbstractButton *b) { QTest::mouseClick(b, Qt::LeftButton); }

// A double click on a cell: the press that starts it, then the double click.
void DoubleClick(QTableWidget *grid, int row, int column)
{
    // visualRect is in viewport coordinates, which is why both events are sent to the viewport at
    // the cell's centre.
    const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

const QStringList kMembers = {QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0003"), QStringLiteral("0004")};

} // namespace

// One fixture, created in initTestCase and destroyed in cleanupTestCase, holds the database every
// test function reads. The rows seeded there are therefore shared, and any rows a test adds stay
// for the later tests.
class TstQueryDialogs : public QObject {
    Q_OBJECT

    std::unique_ptr<DmFixture> fx;

    // `single` picks the dialog that opens first. Tests passing true wait for TfrmFind_Single, and
    // tests passing false wait for TfrmFind_Multi. The query source is the 会员档案 table.
    QueryDialogOptions memberOptions(bool single = true)
    {
        QueryDialogOptions o;
        o.single = single;
        o.source = QStringLiteral("会员档案");
        return o;
    }

    // The seeded members the answer of a dialog selects, as a list window
    // would run it.
    QStringList membersOf(const QString &answer)
    {
        // A cancelled dialog gives an empty answer, which yields {"<no answer: >"}. The comparison
        // then fails with readable text instead of running a broken statement.
        if (answer.size() < 3) return {QStringLiteral("<no answer: ") + answer + QLatin1Char('>')};
        QStringList r;
        // For example, an answer "N:(x)" becomes "... WHERE (x) AND "编号" IN (...)". The condition
        // is pasted into the statement exactly as the dialog built it.
        QSqlQuery q = fx->dm.db().exec(QStringLiteral("SELECT \"编号\" FROM \"会员档案\" WHERE ") + answer.mid(2)
                                       + QStringLiteral(" AND \"编号\" IN ('0001','0002','0003','0004') ORDER BY \"编号\""));
        while (q.next()) r << q.value(0).toString();
        return r;
    }

private slots:
    // Besides the rows added here, the tests expect the fixture to hold one more member type and
    // one more member. pickFromLookup counts three types, and pickOwnValues and
    // pickerFilterThatFails see five members.
    void initTestCase()
    {
        qInfo("engine: %s", qPrintable(TestEngineName()));
        fx = std::make_unique<DmFixture>();
        Database &db = fx->dm.db();
        for (const char *t : {"金卡", "银卡"})
            db.exec(QStringLiteral("INSERT INTO \"会员类型\" (\"类型名称\",\"积分区间(下限)\",\"积分区间(上限)\") VALUES (?,0,0)"),
                    {QString::fromUtf8(t)});
        // `registered` is a QVariant so that 0004 can be stored with a null date. The balance is a
        // string that Money::fromString parses.
        struct M { const char *no, *card, *name, *type; QVariant registered; const char *balance; bool limited; };
        const QVariant none;
        // The rows are chosen for edge cases. There is a card number with a quote (O'12) and one
        // with a percent sign (a%12). The dates fall on the first second of May, the last second
        // of May and the first second of June, plus one null date. The balances straddle the
        // numeric ranges used below.
        const M members[] = {
            {"0001", "12345", "张三", "金卡", QDateTime(QDate(2024, 5, 1), QTime(10, 0)), "100.00", true},
            {"0002", "O'12", "李四", "银卡", QDateTime(QDate(2024, 5, 31), QTime(23, 59, 59)), "5.50", false},
            {"0003", "99", "王五", "金卡", QDateTime(QDate(2024, 6, 1), QTime(0, 0)), "0.00", false},
            {"0004", "a%12", "赵六", "银卡", none, "20.00", true},
        };
        // Every member gets the status 生效中. pickerFilterThatFails relies on this, because its 状态
        // filter keeps all of them.
        for (const M &m : members)
            db.exec(QStringLiteral("INSERT INTO \"会员档案\" (\"编号\",\"卡号\",\"姓名\",\"类型\",\"状态\",\"登记日期\",\"卡内金额\","
                                   "\"是否有期限限制\") VALUES (?,?,?,?,?,?,?,?)"),
                    {QString::fromUtf8(m.no), QString::fromUtf8(m.card), QString::fromUtf8(m.name), QString::fromUtf8(m.type),
                     QStringLiteral("生效中"), m.registered, QVariant::fromValue(Money::fromString(QString::fromLatin1(m.balance))), m.limited});
        // "可乐" matches the names of G001 and G002 (百事可乐 contains it). "B" matches the codes BSKL
        // and XB, which gives the G002|G003 answer in goodsPickerMulti.
        const char *goods[][3] = {{"G001", "可乐", "KL"}, {"G002", "百事可乐", "BSKL"}, {"G003", "雪碧", "XB"}};
        for (const auto &g : goods)
            db.exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"拼音简码\",\"零售价\") VALUES (?,?,?,?)"),
                    {QString::fromUtf8(g[0]), QString::fromUtf8(g[1]), QString::fromUtf8(g[2]), QVariant::fromValue(Money::fromString(QStringLiteral("3.50")))});
    }
    void cleanupTestCase() { fx.reset(); }

    // Each row names a column caption, what to type and the members its answer must select. For
    // example, "card contains 12" with fuzzy on matches 12345, O'12 and a%12, but not 99, giving
    // 0001, 0002 and 0004.
    void singleAnswers_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");    // text box, or the first range box
        QTest::addColumn<QString>("to");      // the second range box
        QTest::addColumn<bool>("fuzzy");
        QTest::addColumn<bool>("no");         // Boolean columns: "否"
        QTest::addColumn<QStringList>("members");
        const auto L = [](std::initializer_list<const char *> l) {
            QStringList r;
            for (const char *s : l) r << QString::fromUtf8(s);
            return r;
        };
        QTest::newRow("card contains 12") << "卡号" << "12" << "" << true << false << L({"0001", "0002", "0004"});
        // An exact match on a value containing a quote must find 0002. This only works if the
        // quote reaches the database as part of the value.
        QTest::newRow("card with a quote") << "卡号" << "O'12" << "" << false << false << L({"0002"});
        QTest::newRow("wildcard taken as it is") << "卡号" << "a%12" << "" << true << false << L({"0004"});
        // Values shaped like SQL, or like the expression token <并且>, must be treated as plain
        // text. They match no member and raise no message.
        QTest::newRow("hostile: quotes") << "卡号" << "' OR '1'='1" << "" << true << false << QStringList();
        QTest::newRow("hostile: token") << "姓名" << "<并且>" << "" << false << false << QStringList();
        QTest::newRow("hostile: keyword") << "姓名" << ") order by (1" << "" << true << false << QStringList();
        QTest::newRow("name") << "姓名" << "王五" << "" << false << false << L({"0003"});
        // The inclusive range from 2024-05-01 to 2024-5-31 must include 0002 at 23:59:59, so the
        // upper day counts in full. 0003 at midnight on June 1 is excluded, and the single-digit
        // month is accepted.
        QTest::newRow("dates of May") << "登记日期" << "2024-05-01" << "2024-5-31" << false << false << L({"0001", "0002"});
        // Both range boxes left empty select the member whose date is null (0004).
        QTest::newRow("no date") << "登记日期" << "" << "" << false << false << L({"0004"});
        // From 5 to 100 includes 5.50, 20.00 and also 100.00, so both ends are inclusive; 0.00 is
        // left out.
        QTest::newRow("amounts") << "卡内金额" << "5" << "100" << false << false << L({"0001", "0002", "0004"});
        // Boolean columns show yes/no buttons instead of a text box. "Boolean yes" clicks nothing,
        // so yes is the default.
        QTest::newRow("Boolean no") << "是否有期限限制" << "" << "" << false << true << L({"0002", "0003"});
        QTest::newRow("Boolean yes") << "是否有期限限制" << "" << "" << false << false << L({"0001", "0004"});
    }
    // The visible editor shows what kind of column was chosen: a text box for text, yes/no buttons
    // for Boolean columns, and otherwise the from/to pair for dates and numbers.
    void singleAnswers()
    {
        QFETCH(QString, item);
        QFETCH(QString, text);
        QFETCH(QString, to);
        QFETCH(bool, fuzzy);
        QFETCH(bool, no);
        QFETCH(QStringList, members);
        // texts() is later checked with no kind given, so any message, not only an error, fails
        // the row.
        MessageCapture messages;
        bool ran = false;
        OnDialog<TfrmFind_Single>([&](TfrmFind_Single *d) {
            ran = true;
            ChooseItem(d->itemBox(), item);
            if (d->textEdit()->isVisible()) {
                if (!text.isEmpty()) Retype(d->textEdit(), text);
            } else if (d->yesButton()->isVisible()) {
                if (no) Click(d->noButton());
            } else {
                if (!text.isEmpty()) Retype(d->fromEdit(), text);
                if (!to.isEmpty()) Retype(d->toEdit(), to);
            }
            if (fuzzy) {
                // Fuzzy matching is toggled from the keyboard here (focus, then Space).
                // narrowingAndBase toggles it with a mouse click instead.
                d->fuzzyBox()->setFocus(Qt::TabFocusReason);
                QTest::keyClick(d->fuzzyBox(), Qt::Key_Space);
            }
            if (QTest::currentDataTag() == QByteArray("card contains 12")) Shot(d, QStringLiteral("find-single"));
            if (QTest::currentDataTag() == QByteArray("dates of May")) Shot(d, QStringLiteral("find-single-dates"));
            Click(d->okButton());
        });
        // RunQueryDialog blocks until the dialog closes. The action registered above runs inside
        // this call.
        const QString answer = RunQueryDialog(nullptr, memberOptions());
        QVERIFY(ran);
        QCOMPARE(messages.texts(), QStringList());
        // A new, non-narrowing search from the single dialog must come back as "N:(" … ")".
        QVERIFY2(answer.startsWith(QStringLiteral("N:(")) && answer.endsWith(QLatin1Char(')')), qPrintable(answer));
        QCOMPARE(membersOf(answer), members);
    }

    // `focus` names the widget that must hold the focus after the refusal: the item box, the from
    // box or the to box.
    void singleRefusals_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");   // item, from, to
        QTest::newRow("empty item") << "" << "" << "" << QueryCondition::MsgItemEmpty() << "item";
        QTest::newRow("unknown item") << "卡号码" << "" << "" << QueryCondition::MsgItemUnknown() << "item";
        // Giving only one end of a date range is refused. The focus goes to the empty end: "from"
        // here and "to" in the next row.
        QTest::newRow("one date") << "登记日期" << "" << "2024-05-31" << QueryCondition::MsgDateRange() << "from";
        QTest::newRow("other date") << "登记日期" << "2024-05-01" << "" << QueryCondition::MsgDateRange() << "to";
        // February 30 does not exist, so the date is refused as bad, and the focus goes to the
        // from box that holds it.
        QTest::newRow("no such day") << "登记日期" << "2024-02-30" << "2024-03-01" << QueryCondition::MsgBadDate() << "from";
        QTest::newRow("one number") << "卡内金额" << "5" << "" << QueryCondition::MsgNumberRange() << "to";
    }
    // A refusal shows its message, focuses the field and keeps the dialog
    // open.
    void singleRefusals()
    {
        QFETCH(QString, item);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        MessageCapture messages;
        bool ran = false;
        OnDialog<TfrmFind_Single>([&](TfrmFind_Single *d) {
            ran = true;
            // The caption is typed straight into the line edit instead of going through
            // ChooseItem. That way an empty or unknown caption reaches OK without ChooseItem's
            // check on the current text.
            Retype(d->itemBox()->lineEdit(), item);
            if (!from.isEmpty()) Retype(d->fromEdit(), from);
            if (!to.isEmpty()) Retype(d->toEdit(), to);
            Click(d->okButton());
            QCOMPARE(messages.texts(QStringLiteral("error")), QStringList{message});
            QVERIFY(d->isVisible());
            // The item box is cast to QWidget because the three branches of the conditional must
            // share one pointer type.
            QWidget *expected = focus == QLatin1String("item") ? static_cast<QWidget *>(d->itemBox())
                : focus == QLatin1String("from")               ? d->fromEdit()
                                                               : d->toEdit();
            QCOMPARE(QApplication::focusWidget(), expected);
            // Escape rejects the dialog, so RunQueryDialog returns an empty string.
            QTest::keyClick(d, Qt::Key_Escape);
        });
        QCOMPARE(RunQueryDialog(nullptr, memberOptions()), QString());
        QVERIFY(ran);
    }

    // "<NONE>" means there is no base condition. Without a base, the answer starts with the flag:
    // N: for a new search, Y: for narrowing. With a base, the expected answer starts with "(", and
    // with "((" when narrowing.
    void narrowingAndBase_data()
    {
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("new") << false << "<NONE>" << "N:(";
        QTest::newRow("narrow") << true << "<NONE>" << "Y:(";
        QTest::newRow("with base") << false << "\"类型\"='金卡'" << "(";
        QTest::newRow("with base, narrow") << true << "\"类型\"='金卡'" << "((";
    }
    void narrowingAndBase()
    {
        QFETCH(bool, narrow);
        QFETCH(QString, base);
        QFETCH(QString, prefix);
        OnDialog<TfrmFind_Single>([&](TfrmFind_Single *d) {
            ChooseItem(d->itemBox(), QStringLiteral("卡号"));
            Retype(d->textEdit(), QStringLiteral("12"));
            Click(d->fuzzyBox());
            if (narrow) Click(d->narrowBox());
            Click(d->okButton());
        });
        QueryDialogOptions o = memberOptions();
        o.baseCondition = base;
        const QString answer = RunQueryDialog(nullptr, o);
        QVERIFY2(answer.startsWith(prefix), qPrintable(answer));
        // Answers without a flag get "N:" put in front, so that membersOf can strip two characters
        // in every case.
        const QString condition = answer.startsWith(QLatin1String("N:")) || answer.startsWith(QLatin1String("Y:"))
            ? answer : QStringLiteral("N:") + answer;
        // The base 金卡 only shows up in the result when narrowing. 0001 is the one 金卡 member whose
        // card contains 12, because 0003's card is 99. In every other case the fuzzy "12" search
        // alone gives 0001, 0002 and 0004.
        const QStringList expected = base.startsWith(QLatin1Char('<')) || !narrow
            ? QStringList{QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0004")}
            : QStringList{QStringLiteral("0001")};
        QCOMPARE(membersOf(condition), expected);
    }

    // Turning off allowFuzzy and allowNarrow hides both check boxes. The search is then exact, so
    // "12" matches no card, yet the answer still carries the N: flag.
    void withoutCheckBoxes()
    {
        OnDialog<TfrmFind_Single>([&](TfrmFind_Single *d) {
            QVERIFY(!d->fuzzyBox()->isVisible());
            QVERIFY(!d->narrowBox()->isVisible());
            Shot(d, QStringLiteral("find-single-plain"));
            ChooseItem(d->itemBox(), QStringLiteral("卡号"));
            Retype(d->textEdit(), QStringLiteral("12"));
            Click(d->okButton());
        });
        QueryDialogOptions o = memberOptions();
        o.allowFuzzy = false;
        o.allowNarrow = false;
        const QString answer = RunQueryDialog(nullptr, o);
        QCOMPARE(membersOf(answer), QStringList());   // exact: no card is "12"
        QVERIFY(answer.startsWith(QStringLiteral("N:")));
    }

    // Escape after choosing an item still gives an empty answer, not a partial condition.
    void cancelGivesNothing()
    {
        OnDialog<TfrmFind_Single>([&](TfrmFind_Single *d) {
            ChooseItem(d->itemBox(), QStringLiteral("卡号"));
            QTest::keyClick(d, Qt::Key_Escape);
        });
        QCOMPARE(RunQueryDialog(nullptr, memberOptions()), QString());
    }

    // " 多项查询 " and " 单项查询 " switch back and forth with the same arguments.
    void switchBetweenDialogs()
    {
        int singles = 0, multis = 0;
        OnDialog<TfrmFind_Single>([&](TfrmFind_Single *d) {
            ++singles;
            QVERIFY(d->narrowBox()->isVisible());
            const int items = d->itemBox()->count();
            OnDialog<TfrmFind_Multi>([&, items](TfrmFind_Multi *m) {
                ++multis;
                QVERIFY(m->narrowBox()->isVisible());
                // Both dialogs must offer the same columns, which shows that the switch carried
                // the same options over.
                QCOMPARE(m->itemList()->count(), items);
                OnDialog<TfrmFind_Single>([&](TfrmFind_Single *again) {
                    ++singles;
                    ChooseItem(again->itemBox(), QStringLiteral("姓名"));
                    Retype(again->textEdit(), QStringLiteral("张三"));
                    Click(again->okButton());
                });
                Click(m->switchButton());
            });
            Click(d->switchButton());
        });
        const QString answer = RunQueryDialog(nullptr, memberOptions());
        QCOMPARE(singles, 2);
        QCOMPARE(multis, 1);
        // The answer comes from the second single dialog: 姓名 = 张三, which is 0001.
        QCOMPARE(membersOf(answer), QStringList{QStringLiteral("0001")});
    }

    // Rows added with "=>", the expression edited with the token buttons.
    void multiExpression()
    {
        MessageCapture messages;
        bool ran = false;
        OnDialog<TfrmFind_Multi>([&](TfrmFind_Multi *d) {
            ran = true;
            QListWidget *list = d->itemList();
            list->clearSelection();
            for (const char *c : {"卡号", "类型", "卡内金额"})
                list->findItems(QString::fromUtf8(c), Qt::MatchExactly).first()->setSelected(true);
            Click(d->addButton());
            QCOMPARE(d->rowCount(), 3);
            QCOMPARE(d->expressionEdit()->text(), QStringLiteral("[1] <并且> [2] <并且> [3]"));
            // The connector of row 3 changes the rebuilt expression.
            d->connectorBox(2)->setFocus();
            QTest::keyClick(d->connectorBox(2), Qt::Key_Down);
            QCOMPARE(d->expressionEdit()->text(), QStringLiteral("[1] <并且> [2] <或者> [3]"));
            // Row 1: 卡号 包含 12; row 2: 类型 = 金卡; row 3: 卡内金额 > 50.
            QCOMPARE(d->operatorBox(0)->itemText(0), QStringLiteral("包含"));
            d->operatorBox(0)->setCurrentIndex(0);
            Retype(d->valueEdit(0), QStringLiteral("12"));
            Retype(d->valueEdit(1), QStringLiteral("金卡"));
            d->operatorBox(2)->setCurrentText(QStringLiteral(">"));
            Retype(d->valueEdit(2), QStringLiteral("50"));
            // ([1] <或者> [2]) <并且> [3], typed and inserted with the buttons.
            d->expressionEdit()->setFocus();
            d->expressionEdit()->selectAll();
            QTest::keyClick(d->expressionEdit(), Qt::Key_Delete);
            // The token buttons insert their token at the cursor without spaces. The spaces around
            // <或者> come from the typed "[1] " and " [2]", and the one before <并且> comes from the
            // explicit Space key.
            Click(d->insertButton(QStringLiteral("(")));
            TypeText(d->expressionEdit(), QStringLiteral("[1] "));
            Click(d->insertButton(QueryCondition::OrToken()));
            TypeText(d->expressionEdit(), QStringLiteral(" [2]"));
            Click(d->insertButton(QStringLiteral(")")));
            QTest::keyClick(d->expressionEdit(), Qt::Key_Space);
            Click(d->insertButton(QueryCondition::AndToken()));
            TypeText(d->expressionEdit(), QStringLiteral(" [3]"));
            QCOMPARE(d->expressionEdit()->text(), QStringLiteral("([1] <或者> [2]) <并且> [3]"));
            Shot(d, QStringLiteral("find-multi"));
            Click(d->okButton());
        });
        const QString answer = RunQueryDialog(nullptr, memberOptions(false));
        QVERIFY(ran);
        QCOMPARE(messages.texts(), QStringList());
        QVERIFY2(answer.startsWith(QStringLiteral("N:(")), qPrintable(answer));
        // 卡号 containing 12 or 金卡: 0001, 0002, 0003, 0004; with more than 50 on the card: 0001.
        QCOMPARE(membersOf(answer), QStringList{QStringLiteral("0001")});
    }

    // Raw SQL words, a row number with no row behind it (there is only [1]), and an unbalanced
    // parenthesis are all refused with the same message.
    void multiRefusals_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("SQL in the expression") << "[1] OR 1=1" << "12" << QueryCondition::MsgBadExpression();
        QTest::newRow("unknown row") << "[1] <或者> [2]" << "12" << QueryCondition::MsgBadExpression();
        QTest::newRow("unbalanced") << "([1]" << "12" << QueryCondition::MsgBadExpression();
    }
    void multiRefusals()
    {
        QFETCH(QString, expression);
        QFETCH(QString, value);
        QFETCH(QString, message);
        MessageCapture messages;
        OnDialog<TfrmFind_Multi>([&](TfrmFind_Multi *d) {
            d->addRow(QStringLiteral("卡号"));
            d->operatorBox(0)->setCurrentText(QStringLiteral("包含"));
            Retype(d->valueEdit(0), value);
            // After the refusal, the dialog stays open with the focus on the expression box.
            // Retyping "[1]" then gives a valid answer: 卡号 contains 12, so 0001, 0002 and 0004.
            Retype(d->expressionEdit(), expression);
            Click(d->okButton());
            QCOMPARE(messages.texts(QStringLiteral("error")), QStringList{message});
            QVERIFY(d->isVisible());
            QCOMPARE(QApplication::focusWidget(), d->expressionEdit());
            Retype(d->expressionEdit(), QStringLiteral("[1]"));
            Click(d->okButton());
        });
        QCOMPARE(membersOf(RunQueryDialog(nullptr, memberOptions(false))),
                 QStringList({QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0004")}));
    }

    // "<=" and a double click remove rows; the expression follows.
    void multiRemoveRows()
    {
        OnDialog<TfrmFind_Multi>([&](TfrmFind_Multi *d) {
            for (const char *c : {"卡号", "姓名", "类型"}) d->addRow(QString::fromUtf8(c));
            d->grid()->setCurrentCell(0, 1);
            Click(d->removeButton());
            QCOMPARE(d->rowCount(), 2);
            QVERIFY(!d->connectorBox(0));
            QCOMPARE(d->expressionEdit()->text(), QStringLiteral("[1] <并且> [2]"));
            DoubleClick(d->grid(), 1, 1);
            QCOMPARE(d->rowCount(), 1);
            QCOMPARE(d->expressionEdit()->text(), QStringLiteral("[1]"));
            Retype(d->valueEdit(0), QStringLiteral("李四"));
            Click(d->okButton());
        });
        QCOMPARE(membersOf(RunQueryDialog(nullptr, memberOptions(false))), QStringList{QStringLiteral("0002")});
    }

    // `format` indexes both the 格式 menu and QueryCondition::DateFormats, and the test checks that
    // the two match. Index 0 is a full moment, 1 a day, 2 a year and 3 a month.
    void multiDateFormats_data()
    {
        QTest::addColumn<int>("format");       // index in the "格式" menu
        QTest::addColumn<QString>("typed");    // typed over the date box
        QTest::addColumn<QString>("op");
        QTest::addColumn<QStringList>("members");
        QTest::newRow("day") << 1 << "2024-05-31" << "=" << QStringList{QStringLiteral("0002")};
        QTest::newRow("year") << 2 << "2024" << "=" << QStringList({QStringLiteral("0001"), QStringLiteral("0002"), QStringLiteral("0003")});
        // Month < 06 keeps the two May dates (0001, 0002). It drops June (0003) and the null date
        // (0004).
        QTest::newRow("month") << 3 << "06" << "<" << QStringList({QStringLiteral("0001"), QStringLiteral("0002")});
        // ">=" on 2024-05-31 23:59:59 includes 0002, whose date is exactly that second, and also
        // 0003.
        QTest::newRow("moment") << 0 << "2024-05-31 23:59:59" << ">=" << QStringList({QStringLiteral("0002"), QStringLiteral("0003")});
    }
    void multiDateFormats()
    {
        QFETCH(int, format);
        QFETCH(QString, typed);
        QFETCH(QString, op);
        QFETCH(QStringList, members);
        OnDialog<TfrmFind_Multi>([&](TfrmFind_Multi *d) {
            d->addRow(QStringLiteral("登记日期"));
            // Every date row starts in the day format yyyy-MM-dd before the menu action changes
            // it.
            QCOMPARE(d->dateFormat(0), QStringLiteral("yyyy-MM-dd"));
            d->formatButton(0)->menu()->actions().at(format)->trigger();
            QCOMPARE(d->dateEdit(0)->displayFormat(), QueryCondition::DateFormats().at(format).format);
            d->operatorBox(0)->setCurrentText(op);
            QDateTimeEdit *e = d->dateEdit(0);
            e->setFocus();
            // Each part typed over its section, as the operator does after a click on it.
            const QStringList parts = typed.split(QRegularExpression(QStringLiteral("[- :]")));
            QCOMPARE(parts.size(), e->sectionCount());
            for (int i = 0; i < e->sectionCount(); ++i) {
                e->setSelectedSection(e->sectionAt(i));
                TypeText(e, parts[i]);
            }
            // Rendering the edited value back in the display format must reproduce the typed text,
            // which proves that each part landed in its own section.
            QCOMPARE(e->dateTime().toString(e->displayFormat()), typed);
            Click(d->okButton());
        });
        QCOMPARE(membersOf(RunQueryDialog(nullptr, memberOptions(false))), members);
    }

    // The pick button offers the look-up table's values; the filter narrows
    // them and Enter walks from the filter to the list to "选择(&S)".
    void pickFromLookup()
    {
        bool picked = false;
        OnDialog<TfrmFind_Single>([&](TfrmFind_Single *d) {
            ChooseItem(d->itemBox(), QStringLiteral("类型"));
            QVERIFY(d->pickButton()->isVisible());
            OnDialog<TfrmItemSel>([&](TfrmItemSel *s) {
                picked = true;
                QCOMPARE(s->windowTitle(), QStringLiteral("可选条件 － 类型"));
                QCOMPARE(s->grid()->columnCount(), 3);   // 类型名称, 积分区间(下限), 积分区间(上限)
                QCOMPARE(s->grid()->rowCount(), 3);      // 无卡会员, 金卡, 银卡
                Shot(s, QStringLiteral("itemsel"));
                TypeText(s->filterEdit(), QStringLiteral("金"));
                QCOMPARE(s->grid()->rowCount(), 1);
                QTest::keyClick(s->filterEdit(), Qt::Key_Return);
                QCOMPARE(QApplication::focusWidget(), s->grid());
                QTest::keyClick(s->grid(), Qt::Key_Return);
                QCOMPARE(QApplication::focusWidget(), s->selectButton());
                QTest::keyClick(s->selectButton(), Qt::Key_Space);
            });
            Click(d->pickButton());
            QCOMPARE(d->textEdit()->text(), QStringLiteral("金卡"));
            Click(d->okButton());
        });
        const QString answer = RunQueryDialog(nullptr, memberOptions());
        QVERIFY(picked);
        QCOMPARE(membersOf(answer), QStringList({QStringLiteral("0001"), QStringLiteral("0003")}));
    }

    // "编号" of the members: the goods look-up of that name is not used.
    void pickOwnValues()
    {
        QStringList shown;
        OnDialog<TfrmFind_Single>([&](TfrmFind_Single *d) {
            ChooseItem(d->itemBox(), QStringLiteral("编号"));
            OnDialog<TfrmItemSel>([&](TfrmItemSel *s) {
                for (int r = 0; r < s->grid()->rowCount(); ++r) shown << s->grid()->item(r, 0)->text();
                QTest::keyClick(s, Qt::Key_Escape);
            });
            Click(d->pickButton());
            QCOMPARE(d->textEdit()->text(), QString());
            QTest::keyClick(d, Qt::Key_Escape);
        });
        QCOMPARE(RunQueryDialog(nullptr, memberOptions()), QString());
        QCOMPARE(shown, QStringList({QStringLiteral("000000000"), QStringLiteral("0001"), QStringLiteral("0002"),
                                     QStringLiteral("0003"), QStringLiteral("0004")}));
    }

    // A statement as the source: its columns are offered and its values picked.
    void statementSource()
    {
        QStringList shown;
        OnDialog<TfrmFind_Single>([&](TfrmFind_Single *d) {
            QCOMPARE(d->itemBox()->count(), 3);   // 编号, 姓名, 登记日期
            ChooseItem(d->itemBox(), QStringLiteral("会员姓名"));
            OnDialog<TfrmItemSel>([&](TfrmItemSel *s) {
                for (int r = 0; r < s->grid()->rowCount(); ++r) shown << s->grid()->item(r, 0)->text();
                s->grid()->setFocus();
                // Down from the first row followed by Return picks 王五. The answer names the column
                // rather than its caption, since running it against 会员档案 finds 0003.
                QTest::keyClick(s->grid(), Qt::Key_Down);
                QTest::keyClick(s->grid(), Qt::Key_Return);
                QTest::keyClick(s->selectButton(), Qt::Key_Space);
            });
            Click(d->pickButton());
            Click(d->okButton());
        });
        QueryDialogOptions o;
        o.source = QStringLiteral("SELECT \"ID\", \"编号\", \"姓名\", \"登记日期\" FROM \"会员档案\" WHERE \"类型\" = '金卡'");
        o.sourceIsStatement = true;
        o.captionNames = {QStringLiteral("姓名")};
        o.captionTexts = {QStringLiteral("会员姓名")};
        const QString answer = RunQueryDialog(nullptr, o);
        QCOMPARE(shown, QStringList({QStringLiteral("张三"), QStringLiteral("王五")}));
        QCOMPARE(membersOf(answer), QStringList{QStringLiteral("0003")});
    }

    // A text row of the multi dialog picks its value the same way.
    void pickInMultiRow()
    {
        OnDialog<TfrmFind_Multi>([&](TfrmFind_Multi *d) {
            d->addRow(QStringLiteral("姓名"));
            OnDialog<TfrmItemSel>([&](TfrmItemSel *s) {
                TypeText(s->filterEdit(), QStringLiteral("王"));
                QCOMPARE(s->grid()->rowCount(), 1);
                DoubleClick(s->grid(), 0, 0);
            });
            // pickButton(0) belongs to row 0. The double click on the single filtered row picks 王五
            // and closes the picker.
            Click(d->pickButton(0));
            QCOMPARE(d->valueEdit(0)->text(), QStringLiteral("王五"));
            Click(d->okButton());
        });
        QCOMPARE(membersOf(RunQueryDialog(nullptr, memberOptions(false))), QStringList{QStringLiteral("0003")});
    }

    // The goods picker: arrows and Enter pick a row; the goods box searches again.
    void goodsPicker()
    {
        OnDialog<TfrmInfoSel>([&](TfrmInfoSel *s) {
            QCOMPARE(s->windowTitle(), QStringLiteral("信息选择"));
            QCOMPARE(s->grid()->rowCount(), 2);
            QCOMPARE(s->grid()->item(0, 0)->text(), QStringLiteral("G001"));
            QCOMPARE(s->grid()->item(1, 1)->text(), QStringLiteral("百事可乐"));
            QVERIFY(!s->selectAllButton()->isVisible());
            Shot(s, QStringLiteral("infosel"));
            QTest::keyClick(s->grid(), Qt::Key_Down);
            QTest::keyClick(s->grid(), Qt::Key_Return);
        });
        QCOMPARE(TfrmInfoSel::Pick(nullptr, QStringLiteral("可乐")), QStringLiteral("G002"));

        OnDialog<TfrmInfoSel>([&](TfrmInfoSel *s) {
            // Return in the goods box runs a new search. "XB" leaves only G003, and Return on the
            // grid picks it.
            Retype(s->goodsEdit(), QStringLiteral("XB"));
            QTest::keyClick(s->goodsEdit(), Qt::Key_Return);
            QCOMPARE(s->grid()->rowCount(), 1);
            QTest::keyClick(s->grid(), Qt::Key_Return);
        });
        QCOMPARE(TfrmInfoSel::Pick(nullptr, QStringLiteral("可乐")), QStringLiteral("G003"));

        OnDialog<TfrmInfoSel>([&](TfrmInfoSel *s) { Click(s->cancelButton()); });
        // Cancelling yields the text "<NONE>", not an empty string.
        QCOMPARE(TfrmInfoSel::Pick(nullptr, QStringLiteral("可乐")), QStringLiteral("<NONE>"));
    }

    // In multi mode, choosing with nothing checked shows an error and keeps the picker open.
    // Select-all followed by clear resets the checks. Space checks the current row, and the picked
    // codes are joined with "|".
    void goodsPickerMulti()
    {
        MessageCapture messages;
        OnDialog<TfrmInfoSel>([&](TfrmInfoSel *s) {
            Click(s->chooseButton());
            QCOMPARE(messages.texts(QStringLiteral("error")), QStringList{QStringLiteral("您并没有选择任何商品,请您重新选择")});
            QVERIFY(s->isVisible());
            Click(s->selectAllButton());
            Click(s->clearButton());
            s->grid()->setFocus();
            QCOMPARE(s->grid()->rowCount(), 2);
            QTest::keyClick(s->grid(), Qt::Key_Space);     // the current (first) row
            QTest::keyClick(s->grid(), Qt::Key_Down);
            QTest::keyClick(s->grid(), Qt::Key_Space);
            Click(s->chooseButton());
        });
        // "B" matches the codes BSKL and XB but not KL, so the answer is G002|G003.
        QCOMPARE(TfrmInfoSel::Pick(nullptr, QStringLiteral("B"), true), QStringLiteral("G002|G003"));
        OnDialog<TfrmInfoSel>([&](TfrmInfoSel *s) {
            Click(s->selectAllButton());
            Click(s->chooseButton());
        });
        QCOMPARE(TfrmInfoSel::Pick(nullptr, QStringLiteral("可乐"), true), QStringLiteral("G001|G002"));
    }

    // The probe table stores each node's parent as the full path joined with "/". For example, 果汁
    // has the parent "食品/饮料". The dialect supplies the key and column types so that the same DDL
    // runs on both engines.
    void categoryTree()
    {
        Database &db = fx->dm.db();
        const Dialect &d = db.dialect();
        db.exec(QStringLiteral("CREATE TABLE \"zv_tree_probe\" (%1, \"级别\" %2, \"名称\" %3, \"上级\" %3)")
                    .arg(d.keyColumnDef(QStringLiteral("ID")), d.columnType(ColType::Integer), d.columnType(ColType::Text)));
        const QVariantList rows[] = {{1, QStringLiteral("食品"), QString()}, {1, QStringLiteral("日用"), QString()},
                                     {2, QStringLiteral("饮料"), QStringLiteral("食品")},
                                     {3, QStringLiteral("果汁"), QStringLiteral("食品/饮料")},
                                     {2, QStringLiteral("洗涤"), QStringLiteral("日用")}};
        for (const QVariantList &r : rows)
            db.exec(QStringLiteral("INSERT INTO \"zv_tree_probe\" (\"级别\",\"名称\",\"上级\") VALUES (?,?,?)"), r);
        TfrmTreeSel tree(db, QStringLiteral("zv_tree_probe"));
        OnDialog<TfrmTreeSel>([&](TfrmTreeSel *s) {
            QCOMPARE(s->tree()->topLevelItemCount(), 2);
            Shot(s, QStringLiteral("treesel"));
            s->tree()->setFocus();
            // Two Downs reach 果汁, which works only if 食品 is current and its branch is expanded
            // when the tree is shown. The picked node is reported as its full path.
            QTest::keyClick(s->tree(), Qt::Key_Down);
            QTest::keyClick(s->tree(), Qt::Key_Down);
            QTest::keyClick(s->tree(), Qt::Key_Return);
        });
        // The tree dialog is run directly with exec, because there is no runner function for it.
        QCOMPARE(tree.exec(), int(QDialog::Accepted));
        QCOMPARE(tree.path(), QStringLiteral("食品/饮料/果汁"));
    }

    // An extra condition that does not fit the source is left out.
    void pickerFilterThatFails()
    {
        MessageCapture messages;
        QueryCondition::PickSource source;
        source.from = QStringLiteral("\"会员档案\"");
        source.columns = {QStringLiteral("姓名")};
        source.value = QStringLiteral("姓名");
        TfrmItemSel withFilter(fx->dm.db(), source, SqlFragment(QStringLiteral("\"状态\" = ?"), {QStringLiteral("生效中")}),
                               QStringLiteral("姓名"));
        QCOMPARE(withFilter.grid()->rowCount(), 5);
        TfrmItemSel badFilter(fx->dm.db(), source, SqlFragment(QStringLiteral("zv_no_such_function(1) = 1")), QStringLiteral("姓名"));
        QCOMPARE(badFilter.grid()->rowCount(), 5);
        QVERIFY(badFilter.selectButton()->isEnabled());
        TfrmItemSel narrowed(fx->dm.db(), source, SqlFragment(QStringLiteral("\"类型\" = ?"), {QStringLiteral("金卡")}),
                             QStringLiteral("姓名"));
        QCOMPARE(narrowed.grid()->rowCount(), 2);
        QCOMPARE(messages.texts(), QStringList());
        // A click on the column title sorts by it, descending and ascending in turn.
        narrowed.show();
        QHeaderView *header = narrowed.grid()->horizontalHeader();
        // The click point is 10 px into the first column's title, at half the header's height.
        const QPoint title(header->sectionViewportPosition(0) + 10, header->height() / 2);
        QStringList orders;
        for (int i = 0; i < 2; ++i) {
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title);
            orders << narrowed.grid()->item(0, 0)->text() + QLatin1Char(',') + narrowed.grid()->item(1, 0)->text();
        }
        QCOMPARE(orders.size(), 2);
        // Two clicks must give two different orders, and one of them must be 张三 before 王五.
        QVERIFY(orders[0] != orders[1]);
        QVERIFY(orders.contains(QStringLiteral("张三,王五")));
    }

    // A database error while reading the columns is shown once; no answer.
    void missingTable()
    {
        MessageCapture messages;
        QueryDialogOptions o;
        o.source = QStringLiteral("没有这个表");
        QCOMPARE(RunQueryDialog(nullptr, o), QString());
        QCOMPARE(messages.texts(QStringLiteral("error")).size(), 1);
    }
};

// QTEST_MAIN supplies main and the QApplication. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TstQueryDialogs)
#include "tst_querydialogs.moc"
