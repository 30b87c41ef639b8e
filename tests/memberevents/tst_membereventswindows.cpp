// The alert window and the member event windows as a new operator uses them,
// on both engines: the alert window at start-up with the pages its switches
// ask for and events of every repetition due today, the pages' export, the
// event dialog driven by keys and the event list with its tree.
#include "export/WhenShown.h"
#include "login/LoginFixture.h"
#include "core/ui/TfrmMain.h"
#include "framework/ui/DateBox.h"
#include "lists/ui/ExportListCommand.h"
#include "lists/ui/TfrmReportPreview.h"
#include "members/MemberEvents.h"
#include "members/ui/TMemberArea.h"
#include "members/ui/TfrmMemWaringInfo.h"
#include "members/ui/TfrmMemWaringRec.h"
#include "members/ui/TfrmSysWaring.h"
#include "support/MessageCapture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

using namespace SystemAlerts;

namespace {
QString S(const char *t) { return QString::fromUtf8(t); }

// Saves a screenshot only when ZV_SCREENSHOT_DIR is set, so ordinary runs write no files. The
// engine name goes into the file name, so the two engines' images of one window do not overwrite
// each other: "TfrmSysWaring" becomes "TfrmSysWaring-<engine>.png".
void shot(QWidget &w, const QString &name)
{
    const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w.grab().save(dir + QLatin1Char('/') + name + QLatin1Char('-') + TestEngineName() + QStringLiteral(".png"));
}

// Replaces the whole content the way an operator would. Focus, select all, then one Backspace
// deletes the selection, and the new text is typed key by key. On an empty field the Backspace
// does nothing.
void typeInto(QLineEdit *e, const QString &text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    TypeText(e, text);
}

// Picks an entry of a drop-down with the keyboard.
void choose(QComboBox *box, const QString &text)
{
    // Moves by single Up and Down presses rather than setting the index, so the box's own key
    // handling and change signals run. For example, from index 1 to a target at index 3 it sends
    // two Down presses.
    box->setFocus();
    const int target = box->findText(text);
    // If the entry is missing, the check fails and returns from this helper before any key is
    // sent.
    QVERIFY2(target >= 0, qPrintable(text));
    // With no current item (index -1), Home first selects entry 0, so the loops below start from a
    // real index.
    if (box->currentIndex() < 0) QTest::keyClick(box, Qt::Key_Home);
    while (box->currentIndex() < target) QTest::keyClick(box, Qt::Key_Down);
    while (box->currentIndex() > target) QTest::keyClick(box, Qt::Key_Up);
}

// Keeps the tabs' order, so a comparison checks both which pages are shown and their sequence.
QStringList tabCaptions(QTabWidget *tabs)
{
    QStringList r;
    for (int i = 0; i < tabs->count(); ++i) r << tabs->tabText(i);
    return r;
}

// Reads only the rows the model has loaded so far (rowCount). For a model that reads in parts,
// this is the first part until more has been fetched.
QStringList column(QAbstractItemModel *m, int c)
{
    QStringList r;
    for (int i = 0; i < m->rowCount(); ++i) r << m->index(i, c).data().toString();
    return r;
}

// Logs in as administrator on construction. messages records the message boxes shown, so tests can
// read their texts by kind and queue answers to questions.
struct Fixture : DmFixture {
    MessageCapture messages{true};
    Fixture() { loginAdmin(); }
    // Inserts straight into the table, deriving the other values from the number. V1 gets card
    // "CV1", name "会员V1" and phone "139V1". The dialog test relies on the card and phone derived
    // this way.
    void member(const QString &no, const QString &state, double balance)
    {
        dm.db().exec(S("INSERT INTO \"会员档案\" (\"编号\",\"卡号\",\"姓名\",\"状态\",\"卡内金额\",\"类型\",\"联系电话\") VALUES (?,?,?,?,?,?,?)"),
                     {no, S("C") + no, S("会员") + no, state, balance, S("普通会员"), S("139") + no});
    }
    // Starts from the defaults NewEvent gives for today and fixes the member to V1 and the content
    // to "回访" plus the number. Every event therefore belongs to V1 until eventList moves N2.
    void event(const QString &no, const QString &repetition, const QVariantMap &extra)
    {
        QVariantMap v = MemberEvents::NewEvent(dm, QDate::currentDate());
        v[S("编号")] = no;
        v[S("会员编号")] = S("V1");
        v[S("会员姓名")] = S("会员V1");
        v[S("提醒内容")] = S("回访") + no;
        v[S("提醒方式")] = repetition;
        // The extra values are applied last, so they override any default, including the state
        // that N4 sets to "已联系".
        for (auto it = extra.begin(); it != extra.end(); ++it) v[it.key()] = it.value();
        MemberEvents::Store(dm.db(), v, true);
    }
    // The table name is formatted into the SQL text, so only the fixed names used here are passed.
    qint64 count(const char *table) { return scalar(S("SELECT COUNT(*) FROM \"%1\"").arg(S(table))).toLongLong(); }
};
} // namespace

// All slots share one Fixture made in initTestCase, so they run in declared order on one database.
// Some slots leave or undo data for the ones after them: Y229 is added, T2 is reset, N3 is deleted
// and the W members are removed.
class TstMemberEventsWindows : public QObject {
    Q_OBJECT
    std::unique_ptr<Fixture> f;

private slots:
    void initTestCase()
    {
        qInfo() << "engine:" << TestEngineName();
        f = std::make_unique<Fixture>();
        InstallListExport();
        // The one member type, so the members below and the list's type node have a type to show.
        f->dm.db().exec(S("INSERT INTO \"会员类型\" (\"类型名称\") VALUES (?)"), {S("普通会员")});
        // V1 is active with a negative balance, V2 is lost, and V3 is cancelled with a negative
        // balance. Only V1 is expected among the debtors, and V2 is the member the dialog must
        // refuse.
        f->member(S("V1"), S("生效中"), -20);
        f->member(S("V2"), S("已挂失"), 5);
        f->member(S("V3"), S("已注销"), -3);
        const QDate today = QDate::currentDate();
        // One event of each repetition due today, and some that are not.
        f->event(S("T1"), S("一次性"), {{S("提醒时间"), today}});
        f->event(S("T2"), S("每周"), {{WeekdayColumn(today), true}});
        f->event(S("T3"), S("每月"), {{S("每月提醒日期"), today.day()}});
        f->event(S("T4"), S("每年"), {{S("每年提醒月份"), today.month()}, {S("每年提醒日期"), today.day()}});
        // N1 is due yesterday and N2 on tomorrow's day of the month, which never equals today's
        // day. N4 matches today's weekday but is already contacted. None of N1 to N4 is expected
        // on today's events page.
        f->event(S("N1"), S("一次性"), {{S("提醒时间"), today.addDays(-1)}});
        f->event(S("N2"), S("每月"), {{S("每月提醒日期"), today.addDays(1).day()}});
        f->event(S("N3"), S("每天"), {});
        f->event(S("N4"), S("每周"), {{WeekdayColumn(today), true}, {S("提醒状态"), S("已联系")}});
    }
    void cleanupTestCase() { f.reset(); }

    // After the login the alert window opens with the pages whose switch is
    // on; from the menu it shows all six.
    void startupWindow()
    {
        // Only the events and debtors switches are on. The start-up window must therefore show
        // exactly two pages.
        SystemParameters &p = f->dm.Param;
        p.启动显示会员事件提醒 = true;
        p.启动显示欠款会员信息 = true;
        p.启动显示库存报警信息 = p.启动会员卡余额不足提醒 = p.启动显示会员生日提醒 = p.启动显示会员卡到期提醒 = false;
        TfrmMain main;
        main.resize(1280, 800);
        main.show();
        // Opens the alert window the way the login does, which honours the switches above.
        main.OpenStartupAlerts();
        auto *w = qobject_cast<TfrmSysWaring *>(main.registry().window(S("TfrmSysWaring")));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), S("系统报警"));
        // The two pages keep the relative order they have in the full six-page window below.
        QCOMPARE(tabCaptions(w->tabs()), (QStringList{S(">欠款会员信息<"), S(">会员事件提醒<")}));
        QCOMPARE(w->dateLabel()->text(), S("当前日期：") + QDate::currentDate().toString(S("yyyy-MM-dd")));
        AlertPageModel *events = w->model(Page::Events);
        // The rows are sorted before comparing, because the page's own row order is not checked
        // here.
        QStringList due = column(events, 0);
        due.sort();
        QCOMPARE(due, (QStringList{S("T1"), S("T2"), S("T3"), S("T4")}));
        QCOMPARE(events->headerData(4, Qt::Horizontal).toString(), S("提醒内容"));
        // Debtors: the cancelled member is left out.
        QCOMPARE(column(w->model(Page::Debtors), 1), QStringList{S("V1")});
        QCOMPARE(w->model(Page::Debtors)->headerData(0, Qt::Horizontal).toString(), S("卡内金额"));
        // Switches to the events page before the screenshot, so the image shows that page.
        w->tabs()->setCurrentIndex(1);
        shot(*w, S("TfrmSysWaring"));
        // From the menu the open window is only brought forward.
        QVERIFY(main.RunCommand(S("系统报警")));
        // Still two pages, so running the command on an open window brings it forward without
        // rebuilding it with all pages.
        QCOMPARE(w->tabs()->count(), 2);
        QTest::mouseClick(w->closeButton(), Qt::LeftButton);
        // Waits until the registry no longer holds the closed window; only then does the next
        // command build a new one.
        QTRY_VERIFY(!main.registry().window(S("TfrmSysWaring")));
        QVERIFY(main.RunCommand(S("系统报警")));
        w = qobject_cast<TfrmSysWaring *>(main.registry().window(S("TfrmSysWaring")));
        QVERIFY(w);
        // Opened from the menu, the window shows all six pages whatever the start-up switches say.
        QCOMPARE(w->tabs()->count(), 6);
        QCOMPARE(tabCaptions(w->tabs()), (QStringList{S(">库存报警信息<"), S(">欠款会员信息<"), S(">会员生日提醒<"),
                                                      S(">会员事件提醒<"), S(">会员卡余额不足<"), S(">到期会员卡信息<")}));
        // No message box of any kind may appear during start-up or menu use.
        QCOMPARE(f->messages.texts(), QStringList{});
    }

    // A page exports its rows in the grid's order, without the excluded
    // columns; an empty page exports nothing.
    void exportPages()
    {
        // Built directly, without the main window. Its first page is the goods page, as in the
        // six-page order.
        TfrmSysWaring w;
        w.show();
        // The goods page is empty: nothing is asked, nothing written.
        w.tabs()->setCurrentIndex(0);
        QCOMPARE(w.model(Page::Goods)->rowCount(), 0);
        // An empty page returns an empty path without opening the file dialog. No handler is
        // registered here, so a dialog would block the test.
        QCOMPARE(w.exportPage(), QString());

        w.tabs()->setCurrentWidget(w.grid(Page::Events));
        QTableView *grid = w.grid(Page::Events);
        // Sorted by "编号" descending through the heading.
        grid->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
        QCOMPARE(column(w.model(Page::Events), 0), (QStringList{S("T4"), S("T3"), S("T2"), S("T1")}));
        QTemporaryDir dir;
        // The file dialog is modal and opens inside the button click. The handler runs when it
        // appears: it picks the UTF-8 CSV filter and types a path without an extension, which the
        // export completes to "events.csv".
        whenShown("QFileDialog", [&](QWidget *d) {
            auto *fd = static_cast<QFileDialog *>(d);
            fd->selectNameFilter(S("CSV UTF-8 文件(以逗号分隔)(*.csv)"));
            auto *edit = fd->findChild<QLineEdit *>(S("fileNameEdit"));
            edit->clear();
            QTest::keyClicks(edit, dir.filePath(S("events")));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QTest::mouseClick(w.exportButton(), Qt::LeftButton);
        const QString target = dir.filePath(S("events.csv"));
        QTRY_VERIFY(QFile::exists(target));
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Accepts both CRLF and LF line ends and drops empty lines, so the count below is a header
        // plus one line per row.
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QRegularExpression(S("\r?\n")), Qt::SkipEmptyParts);
        // Expects a header plus the four due events, T1 to T4.
        QVERIFY2(lines.size() >= 5, qPrintable(lines.join('|')));
        // The heading includes the content column but not the quoted key column "ID", which the
        // export leaves out.
        QVERIFY2(lines[0].contains(S("提醒内容")) && !lines[0].contains(S("\"ID\"")), qPrintable(lines[0]));
        QVERIFY(lines[1].contains(S("T4")));
        QVERIFY(lines[4].contains(S("T1")));
        QCOMPARE(f->messages.texts(S("error")), QStringList{});

        // The debtors' export leaves out the key, photo and password.
        w.tabs()->setCurrentWidget(w.grid(Page::Debtors));
        whenShown("QFileDialog", [&](QWidget *d) {
            auto *fd = static_cast<QFileDialog *>(d);
            fd->selectNameFilter(S("CSV UTF-8 文件(以逗号分隔)(*.csv)"));
            auto *edit = fd->findChild<QLineEdit *>(S("fileNameEdit"));
            edit->clear();
            QTest::keyClicks(edit, dir.filePath(S("debtors")));
            QTest::keyClick(edit, Qt::Key_Return);
        });
        QTest::mouseClick(w.exportButton(), Qt::LeftButton);
        QTRY_VERIFY(QFile::exists(dir.filePath(S("debtors.csv"))));
        QFile debtors(dir.filePath(S("debtors.csv")));
        QVERIFY(debtors.open(QIODevice::ReadOnly));
        // Only the header line is read, since it alone names the columns that were written.
        const QString head = QString::fromUtf8(debtors.readLine());
        QVERIFY2(head.contains(S("卡内金额")) && !head.contains(S("密码")) && !head.contains(S("照片")), qPrintable(head));
    }

    // A new yearly event on 29 February, typed as an operator would.
    void newEventByKeys()
    {
        f->messages.clear();
        // Opened as a new event (id -1) with its registration date fixed, so the date field can be
        // compared exactly.
        TfrmMemWaringInfo dlg(-1, true, nullptr, QDate(2024, 5, 6));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.windowTitle(), S("会员事件提醒信息"));
        // Saving stays disabled until a member has been accepted.
        QVERIFY(!dlg.saveButton()->isEnabled());
        // Expects the first number for this shop: the shop number followed by 0000001.
        QCOMPARE(dlg.field(S("编号"))->text(), f->dm.ShopNo + S("0000001"));
        QCOMPARE(dlg.dateField(S("登记日期"))->date(), QDate(2024, 5, 6));
        // A lost member is refused.
        QTest::keyClick(&dlg, Qt::Key_F2);
        TypeText(dlg.memberArea()->memberField(), S("V2"));
        QTest::keyClick(dlg.memberArea()->memberField(), Qt::Key_Return);
        // V2 is a lost member: the dialog refuses it with this error and keeps saving disabled.
        QCOMPARE(f->messages.texts(S("error")), QStringList{S("该会员处于挂失状态，不能进行该操作")});
        QVERIFY(!dlg.saveButton()->isEnabled());
        // typeInto clears the refused "V2" first. "CV1" is V1's card number from the fixture, so
        // the member is found by card.
        typeInto(dlg.memberArea()->memberField(), S("CV1"));
        QTest::keyClick(dlg.memberArea()->memberField(), Qt::Key_Return);
        QVERIFY(dlg.saveButton()->isEnabled());
        QCOMPARE(dlg.field(S("会员编号"))->text(), S("V1"));
        QCOMPARE(dlg.field(S("联系电话"))->text(), S("139V1"));
        // Once the member is accepted, the search field is emptied and focus moves to the event
        // number, where typing goes on.
        QCOMPARE(dlg.memberArea()->memberField()->text(), QString());
        QCOMPARE(QApplication::focusWidget(), dlg.field(S("编号")));
        typeInto(dlg.field(S("编号")), S("Y229"));
        dlg.memo()->setFocus();
        TypeText(dlg.memo(), S("生日回访"));
        choose(dlg.combo(S("提醒方式")), S("每年"));
        // The yearly choice shows page 3 of the repetition pages; the weekly choice below shows
        // page 1.
        QCOMPARE(dlg.repetitionPages()->currentIndex(), 3);
        QCOMPARE(dlg.repetitionPages()->tabText(3), S("|>>每年<<|"));
        choose(dlg.combo(S("每年提醒月份")), S("2"));
        // Month 2 offers 29 days, so the 29th can be chosen in any year.
        QCOMPARE(dlg.combo(S("每年提醒日期"))->count(), 29);
        // Saving with the month only.
        QTest::mouseClick(dlg.saveButton(), Qt::LeftButton);
        // Saving with the month but no day is refused with this message, and focus goes back to
        // the month box.
        QCOMPARE(f->messages.texts(S("error")).last(), S("\"每年提醒\"所对应的\"每年月份和日期\"不能为空,请您重新输入"));
        QCOMPARE(QApplication::focusWidget(), dlg.combo(S("每年提醒月份")));
        choose(dlg.combo(S("每年提醒日期")), S("29"));
        // The weekly page: no weekday ticked.
        choose(dlg.combo(S("提醒方式")), S("每周"));
        QCOMPARE(dlg.repetitionPages()->currentIndex(), 1);
        QTest::mouseClick(dlg.saveButton(), Qt::LeftButton);
        QCOMPARE(f->messages.texts(S("error")).last(), S("\"每周提醒\"所对应的\"提醒星期\"不能都不选,请您重新输入"));
        // With no weekday ticked, the weekly check fails and puts focus on Monday's box.
        QCOMPARE(QApplication::focusWidget(), dlg.weekday(S("星期一")));
        // Switching back to yearly keeps the month and day chosen earlier, so this save passes.
        choose(dlg.combo(S("提醒方式")), S("每年"));
        shot(dlg, S("TfrmMemWaringInfo-new"));
        const qint64 before = f->count("会员事件提醒");
        QTest::mouseClick(dlg.saveButton(), Qt::LeftButton);
        // Exactly one row is added by the accepted save.
        QCOMPARE(f->count("会员事件提醒"), before + 1);
        const QVariantMap row = MemberEvents::Read(f->dm.db(), dlg.savedId());
        QCOMPARE(row.value(S("编号")).toString(), S("Y229"));
        QCOMPARE(row.value(S("每年提醒月份")).toInt(), 2);
        QCOMPARE(row.value(S("每年提醒日期")).toInt(), 29);
        // A new event starts as "未联系", which keeps it on the alert page when due.
        QCOMPARE(row.value(S("提醒状态")).toString(), S("未联系"));
        QCOMPARE(row.value(S("会员卡号")).toString(), S("CV1"));
        QCOMPARE(row.value(S("提醒内容")).toString(), S("生日回访"));
        QCOMPARE(f->dm.PostState, S("P"));
        // On a leap day, the yearly Feb-29 event just saved is found due.
        QCOMPARE(Fetch(f->dm.db(), Page::Events, {}, QDate(2028, 2, 29)).rows.size() >= 1, true);
    }

    // An existing event: no member row; recording the contact ends it.
    void editEvent()
    {
        // T2 is the weekly event due on today's weekday.
        const qint64 id = f->scalar(S("SELECT \"ID\" FROM \"会员事件提醒\" WHERE \"编号\"='T2'")).toLongLong();
        // Opened with false as the second argument: the member strip is hidden and saving is
        // disabled.
        TfrmMemWaringInfo readOnly(id, false);
        readOnly.show();
        QVERIFY(!readOnly.memberStrip()->isVisible());
        QVERIFY(!readOnly.saveButton()->isEnabled());
        QCOMPARE(readOnly.repetitionPages()->currentIndex(), 1);
        QVERIFY(readOnly.weekday(WeekdayColumn(QDate::currentDate()))->isChecked());

        TfrmMemWaringInfo dlg(id, true);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QVERIFY(dlg.saveButton()->isEnabled());
        // The edit dialog is shorter than a new dialog's size hint, which fits its hidden member
        // row.
        QVERIFY(dlg.height() < TfrmMemWaringInfo(-1, true).sizeHint().height());
        shot(dlg, S("TfrmMemWaringInfo-edit"));
        choose(dlg.combo(S("提醒状态")), S("已联系"));
        typeInto(dlg.field(S("联系结果")), S("已回访"));
        QTest::mouseClick(dlg.saveButton(), Qt::LeftButton);
        QCOMPARE(f->scalar(S("SELECT \"提醒状态\" FROM \"会员事件提醒\" WHERE \"ID\"=?"), {id}).toString(), S("已联系"));
        QCOMPARE(f->scalar(S("SELECT \"联系结果\" FROM \"会员事件提醒\" WHERE \"ID\"=?"), {id}).toString(), S("已回访"));
        // A fresh alert window no longer lists T2 once it is contacted, as with N4.
        QVERIFY(!column(TfrmSysWaring().model(Page::Events), 0).contains(S("T2")));
        // Another workstation changes the result while the dialog is open:
        // nothing is written, the operator is told, the dialog stays.
        TfrmMemWaringInfo late(id, true);
        late.show();
        f->dm.db().exec(S("UPDATE \"会员事件提醒\" SET \"联系结果\"='别处改过' WHERE \"ID\"=?"), {id});
        f->messages.clear();
        typeInto(late.field(S("联系结果")), S("未接通"));
        choose(late.combo(S("提醒状态")), S("未联系"));
        QTest::mouseClick(late.saveButton(), Qt::LeftButton);
        // The only error shown is the changed-meanwhile message. The checks below show that
        // neither field was written.
        QCOMPARE(f->messages.texts(S("error")), QStringList{MemberEvents::ChangedMeanwhileMessage()});
        QVERIFY(late.isVisible());
        QCOMPARE(f->scalar(S("SELECT \"联系结果\" FROM \"会员事件提醒\" WHERE \"ID\"=?"), {id}).toString(), S("别处改过"));
        QCOMPARE(f->scalar(S("SELECT \"提醒状态\" FROM \"会员事件提醒\" WHERE \"ID\"=?"), {id}).toString(), S("已联系"));
        // Back to "未联系" for the other tests.
        f->dm.db().exec(S("UPDATE \"会员事件提醒\" SET \"提醒状态\"='未联系' WHERE \"ID\"=?"), {id});
    }

    // The list: its tree, the report mode's read-only dialog and deletion
    // with its log line.
    void eventList()
    {
        f->messages.clear();
        // V5's type, "银卡会员", is not in the type table. N2 is moved to V5, so the "普通会员" node shows
        // every event except N2.
        f->dm.db().exec(S("INSERT INTO \"会员档案\" (\"编号\",\"姓名\",\"状态\",\"类型\") VALUES ('V5','会员V5','生效中','银卡会员')"));
        f->dm.db().exec(S("UPDATE \"会员事件提醒\" SET \"会员编号\"='V5' WHERE \"编号\"='N2'"));
        TfrmMain main;
        main.resize(1280, 800);
        main.show();
        QVERIFY(main.RunCommand(S("会员事件提醒管理")));
        auto *w = qobject_cast<TfrmMemWaringRec *>(main.registry().window(S("TfrmMemWaringRec")));
        QVERIFY(w);
        // Three top-level nodes: member types, repetitions and contact states, as used below.
        QCOMPARE(w->tree()->topLevelItemCount(), 3);
        QTreeWidgetItem *types = w->tree()->topLevelItem(0);
        QTreeWidgetItem *ordinary = nullptr;
        for (int i = 0; i < types->childCount(); ++i)
            if (types->child(i)->text(0) == S("普通会员")) ordinary = types->child(i);
        QVERIFY(ordinary);
        shot(*w, S("TfrmMemWaringRec"));
        const qint64 all = w->pages().AllCount;
        // At least T1 to T4, N1 to N4 and Y229 remain at this point.
        QVERIFY(all >= 8);
        // The daily node is expected as the second child of the repetitions node. N3 is the only
        // daily event.
        QTreeWidgetItem *daily = w->tree()->topLevelItem(1)->child(1);
        QCOMPARE(daily->text(0), S("每天"));
        w->showNode(daily);
        QCOMPARE(w->pages().AllCount, 1);
        // Only N4 is contacted, because editEvent reset T2 to "未联系".
        w->showNode(w->tree()->topLevelItem(2)->child(0));   // "已联系"
        QCOMPARE(w->pages().AllCount, 1);
        w->showNode(ordinary);   // the events of members of "普通会员": all but N2
        QCOMPARE(w->pages().AllCount, all - 1);
        // The root types node shows every event again.
        w->showNode(w->tree()->topLevelItem(0));
        QCOMPARE(w->pages().AllCount, all);

        // Deleting "N3" writes its log line.
        w->showNode(daily);
        w->grid()->setFocus();
        w->grid()->selectRow(0);
        // Queues a "yes" for the confirmation question that deleteCommand asks.
        f->messages.answers.enqueue(true);
        w->deleteCommand();
        QCOMPARE(f->messages.texts(S("question")).last(), S("您确定要删除当前的记录信息么？"));
        QCOMPARE(f->scalar(S("SELECT COUNT(*) FROM \"会员事件提醒\" WHERE \"编号\"='N3'")).toInt(), 0);
        // The log line names the member and the event content of the deleted row.
        QCOMPARE(f->logLines().last(), S("删除[会员事件提醒],会员编号：V1;会员姓名：会员V1;事件提醒内容:回访N3"));

        // In report mode the dialog only shows the event.
        main.registry().subWindow(S("TfrmMemWaringRec"))->close();
        // Waits until the closed list has left the registry, so the report command opens a new
        // window in report mode.
        QTRY_VERIFY(!main.registry().window(S("TfrmMemWaringRec")));
        QVERIFY(main.RunCommand(S("会员事件提醒信息报表")));
        w = qobject_cast<TfrmMemWaringRec *>(main.registry().window(S("TfrmMemWaringRec")));
        QVERIFY(w);
        // In report mode the add command is hidden.
        QVERIFY(!w->commandAction(S("新增"))->isVisible());
        bool saveEnabled = true;
        // The dialog opens modally from the double click. The handler records whether saving is
        // enabled and then rejects the dialog so the test can go on.
        whenShown("TfrmMemWaringInfo", [&](QWidget *d) {
            saveEnabled = static_cast<TfrmMemWaringInfo *>(d)->saveButton()->isEnabled();
            static_cast<TfrmMemWaringInfo *>(d)->reject();
        });
        w->grid()->selectRow(0);
        const QRect cell = w->grid()->visualRect(w->grid()->model()->index(0, 0));
        // A click selects the first cell and the double click on the same point opens the dialog.
        QTest::mouseClick(w->grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(w->grid()->viewport(), Qt::LeftButton, {}, cell.center());
        // saveEnabled starts true, so this passes only after the handler has run and found saving
        // disabled.
        QTRY_VERIFY(!saveEnabled);
    }

    // The list printed: its columns and rows read back from the PDF.
    void printList()
    {
        TfrmMemWaringRec w;
        w.show();
        // Shows all events, so the printout includes T3 and a yearly event.
        w.allCommand();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(S("events.pdf"));
        bool saved = false;
        // A zero-delay timer runs once the modal preview's own event loop is running inside
        // printCommand. A failed check in it only leaves the lambda.
        QTimer::singleShot(0, [&] {
            auto *preview = qobject_cast<TfrmReportPreview *>(QApplication::activeModalWidget());
            QVERIFY(preview);
            saved = preview->savePdf(pdf);
            preview->reject();
        });
        w.printCommand();
        QVERIFY(saved);
        QProcess p;
        // Needs pdftotext on the path. "-layout" keeps the page layout, and "-" writes the text to
        // standard output.
        p.start(S("pdftotext"), {S("-layout"), pdf, S("-")});
        QVERIFY(p.waitForFinished(30000));
        // All spaces are removed, because the layout output may put spaces between the characters
        // of a heading.
        const QString text = QString::fromUtf8(p.readAllStandardOutput()).remove(QLatin1Char(' '));
        for (const char *piece : {"会员事件提醒信息", "事件编号", "提醒方式", "联系结果", "回访T3", "每年", "打印日期：", "第1页"})
            QVERIFY2(text.contains(S(piece)), piece);
    }

    // A long page is read in parts as the grid scrolls down.
    void longPageInParts()
    {
        // Adds kPart + 50 debtors numbered with four digits. With V1 the page has kPart + 51 rows.
        // The last-row check below holds when kPart is 200: W0000 to W0249.
        for (int i = 0; i < AlertPageModel::kPart + 50; ++i)
            f->member(S("W%1").arg(i, 4, 10, QLatin1Char('0')), S("生效中"), -1);
        TfrmSysWaring w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        AlertPageModel *m = w.model(Page::Debtors);
        // Only the first part is read when the window opens, and the model reports that more can
        // be fetched.
        QCOMPARE(m->rowCount(), AlertPageModel::kPart);
        QVERIFY(m->canFetchMore({}));
        w.tabs()->setCurrentWidget(w.grid(Page::Debtors));
        w.grid(Page::Debtors)->setFocus();
        // Down to the last row, twice: each time the grid reaches the end it reads the next part.
        QTest::keyClick(w.grid(Page::Debtors), Qt::Key_End, Qt::ControlModifier);
        QTest::qWait(50);
        QTest::keyClick(w.grid(Page::Debtors), Qt::Key_End, Qt::ControlModifier);
        QTRY_COMPARE(m->rowCount(), AlertPageModel::kPart + 51);   // and V1
        QVERIFY(!m->canFetchMore({}));
        QCOMPARE(column(m, 1).last(), S("W0249"));
        // Removes the W members from the shared database.
        f->dm.db().exec(S("DELETE FROM \"会员档案\" WHERE \"编号\" LIKE 'W%'"));
    }
};

// QTEST_MAIN creates a QApplication, which the widget tests need.
QTEST_MAIN(TstMemberEventsWindows)
#include "tst_membereventswindows.moc"
