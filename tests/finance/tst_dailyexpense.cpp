// Daily income and expense driven by key presses on both engines: the kinds
// editor (checks, rename carried to the rows, delete leaving them), the entry
// dialog (checks in order, save and next, changed fields only, refusal when
// another workstation changed the row), the list in its modes with exact
// rows and totals, rights, export to CSV and print to PDF.
#include "mainwindow/MainFixture.h"
#include "lists/PdfText.h"
#include "core/ui/TfrmMain.h"
#include "core/ui/WindowRegistry.h"
#include "finance/ExpenseRecords.h"
#include "finance/ExpenseTypes.h"
#include "finance/ui/TfrmEveryDayIORec.h"
#include "finance/ui/TfrmEveryDayIoInfo.h"
#include "finance/ui/TfrmInAndOutClass.h"
#include "framework/ui/DateBox.h"
#include "lists/ui/ExportListCommand.h"
#include "lists/ui/TfrmExcelItem.h"
#include "lists/ui/TfrmReportPreview.h"
#include "support/MessageCapture.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringDecoder>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

using namespace finance;

namespace {

// Saves a grab of the widget only when ZV_SCREENSHOT_DIR is set, creating the directory if needed;
// the file is named <name>-<engine>.png so that runs on both engines do not overwrite each other,
// and without the variable nothing is written.
void Shot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w->grab().save(dir + QLatin1Char('/') + name + QLatin1Char('-') + TestEngineName() + QStringLiteral(".png"));
}

// Presses a list window command the way a user does, by clicking its toolbar button rather than
// triggering the action; QVERIFY fails the calling test if the caption has no action or the action
// has no button on the toolbar.
void ClickCommand(TListWindow &w, const QString &caption)
{
    QAction *a = w.commandAction(caption);
    QVERIFY(a);
    QWidget *button = w.toolBar()->widgetForAction(a);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Unlike ClickCommand this has no checks, so the action must already sit on the bar, since
// widgetForAction gives no button otherwise.
void ClickTool(QToolBar *bar, QAction *a) { QTest::mouseClick(bar->widgetForAction(a), Qt::LeftButton); }

// Runs `action` on the first visible top-level widget whose class is
// `className` once the event loop runs (inside a modal dialog's loop).
void WhenShown(const char *className, std::function<void(QWidget *)> action)
{
    // The zero-delay timer fires only once control reaches an event loop, so a caller must
    // register before the call that opens the modal dialog; only the first matching window is
    // acted on.
    QTimer::singleShot(0, [className, action] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->inherits(className)) {
                w->activateWindow();
                // Waiting for activation makes the key events sent by action reach this window
                // rather than the one that opened it.
                QTest::qWaitFor([w] { return QApplication::activeWindow() == w; });
                action(w);
                return;
            }
        // When nothing matched only a warning is logged; the callers' ran flags are what make the
        // test fail then.
        qWarning("WhenShown: no %s", className);
    });
}

// Types text with key presses; characters beyond ASCII arrive as key events
// carrying their text, as an input method delivers them.
void TypeText(QWidget *w, const QString &text)
{
    // ASCII characters go through keyClick; anything else, such as the Chinese names used here, is
    // sent as a Key_unknown event carrying the character as its text.
    for (const QChar c : text) {
        if (c.unicode() < 0x80) QTest::keyClick(w, char(c.unicode()));
        else QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Returns the event text of every log row in ID order, so last() is the newest entry.
QStringList LogLines(Database &db)
{
    QStringList r;
    for (const auto &row : db.fetch(QStringLiteral("SELECT \"事件\" FROM \"操作日志\" ORDER BY \"ID\"")).rows) r << row[0].toString();
    return r;
}

// Clears the field with select-all and Delete before typing, so the widget sees real key edits; an
// empty text leaves the field empty, which the dialog checks rely on.
void Replace(QLineEdit *e, const QString &text)
{
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    TypeText(e, text);
}

// Stores one row directly through SaveExpense, bypassing the dialog, with a description of 说明
// followed by the person; the kind need not exist in the type table yet, as listModesRowsAndTotals
// adds its kinds after its rows.
ExpenseRecord Row(TDM &dm, const QDate &date, const QString &kind, const QString &amount, const QString &person)
{
    ExpenseRecord r = NewExpense(dm);
    r.date = date;
    r.kind = kind;
    r.amount = Money::fromString(amount);
    r.person = person;
    r.info = QStringLiteral("说明") + person;
    // qFatal stops the whole run rather than one test, since every caller depends on the row
    // existing.
    if (SaveExpense(dm, r, nullptr) != ExpenseSave::Stored) qFatal("row not stored");
    return r;
}

// Reads one column of every 日常收支信息 row in ID order, the column name quoted through
// Dialect::quoteIdent.
QStringList Column(Database &db, const QString &column)
{
    QStringList r;
    const RowSet rs = db.fetch(QStringLiteral("SELECT %1 FROM \"日常收支信息\" ORDER BY \"ID\"").arg(Dialect::quoteIdent(column)));
    // The amount column is normalised through Money so comparisons see two decimals whatever the
    // engine returns, e.g. a stored -2800 reads back as -2800.00.
    for (const auto &row : rs.rows) r << (column == QStringLiteral("收支金额") ? Money::fromVariant(row[0]).toString() : row[0].toString());
    return r;
}

} // namespace

// Both members are rebuilt in init and dropped in cleanup, so every test starts from a fresh
// fixture and an empty message capture.
class TestDailyExpense : public QObject {
    Q_OBJECT
    std::unique_ptr<MainFixture> fx;
    std::unique_ptr<MessageCapture> messages;

    std::unique_ptr<TfrmMain> newMain()
    {
        auto main = std::make_unique<TfrmMain>();
        main->resize(1280, 800);
        main->show();
        return main;
    }
    // Returns null when RunCommand refuses the command, as it may without the rights; otherwise
    // settles pending events and looks the window up by class name in the main window's registry.
    TfrmEveryDayIORec *openList(TfrmMain &main, const QString &command)
    {
        if (!main.RunCommand(command)) return nullptr;
        settle();
        return qobject_cast<TfrmEveryDayIORec *>(main.registry().window(QStringLiteral("TfrmEveryDayIORec")));
    }
    // Collects the keys of the rows on the current page only, which with the page size set in init
    // is every row these tests create.
    QList<qint64> gridKeys(TListWindow &w)
    {
        QList<qint64> r;
        for (int i = 0; i < w.pages().Page.rows.size(); ++i) r << w.pages().keyOf(i);
        return r;
    }

private slots:
    void init()
    {
        fx = std::make_unique<MainFixture>();
        QVERIFY(fx->started());
        // A page size of 100 keeps all rows of a test on one page, so gridKeys and page row reads
        // see every row.
        fx->dm.Param.Pagesize = 100;
        // This operator name is what the entry dialog prefills and stores in 操作员, as
        // smallestAmountsAreStored checks.
        fx->dm.OperatorName = QStringLiteral("张会计");
        messages = std::make_unique<MessageCapture>(true);
        // Clears any query answer a previous test installed.
        TListWindow::SetQueryDialog({});
        InstallListExport();
    }
    void cleanup()
    {
        // Handlers are cleared and the message capture dropped before the fixture, and settle runs
        // pending events while the database still exists.
        TListWindow::SetQueryDialog({});
        TListWindow::SetExcelHandler({});
        messages.reset();
        settle();
        fx.reset();
    }

    // Needs only the type-setting right; drives the kinds editor through its toolbar and checks
    // names, messages, mode, the rows of 日常收支信息 and the log.
    void typeEditor()
    {
        fx->grantOnly({QStringLiteral("日常收支类型设置")});
        auto main = newMain();
        QVERIFY(main->commandAction(QStringLiteral("日常收支类型"))->isEnabled());
        QVERIFY(main->RunCommand(QStringLiteral("日常收支类型")));
        settle();
        auto *w = qobject_cast<TfrmInAndOutClass *>(main->registry().window(QStringLiteral("TfrmInAndOutClass")));
        QVERIFY(w);
        for (const QString &n : {QStringLiteral("房租"), QStringLiteral("水电")}) {
            ClickTool(w->toolBar(), w->addAction_());
            // Adding must put the focus straight into the name field so the typed keys land there.
            QCOMPARE(QApplication::focusWidget(), w->nameEdit());
            TypeText(w->nameEdit(), n);
            ClickTool(w->toolBar(), w->saveAction());
            QCOMPARE(w->mode(), TRecordEditWindow::Mode::Browse);
        }
        QCOMPARE(ExpenseTypeNames(fx->dm.db()), (QStringList{QStringLiteral("房租"), QStringLiteral("水电")}));
        // The checks: empty, then a name already there.
        ClickTool(w->toolBar(), w->addAction_());
        // Saving an empty name shows the empty-name error titled 错误; the window stays in Insert,
        // so the duplicate name can be typed into the same edit.
        ClickTool(w->toolBar(), w->saveAction());
        QCOMPARE(messages->entries.last().text, QStringLiteral("日常收支类型名称不能为空，请你重新输入"));
        QCOMPARE(messages->entries.last().title, QStringLiteral("错误"));
        TypeText(w->nameEdit(), QStringLiteral("房租"));
        ClickTool(w->toolBar(), w->saveAction());
        QCOMPARE(messages->entries.last().text, QStringLiteral("该日常收支类型名称已经存在，请你重新输入"));
        // A rejected duplicate also keeps the window in Insert mode; cancel then discards it,
        // leaving two names.
        QCOMPARE(w->mode(), TRecordEditWindow::Mode::Insert);
        ClickTool(w->toolBar(), w->cancelAction());
        QCOMPARE(ExpenseTypeNames(fx->dm.db()).size(), 2);

        // Rows of both kinds; renaming 房租 carries the rows along.
        Row(fx->dm, QDate(2024, 3, 1), QStringLiteral("房租"), QStringLiteral("-3000"), QStringLiteral("甲"));
        Row(fx->dm, QDate(2024, 3, 2), QStringLiteral("水电"), QStringLiteral("-120.5"), QStringLiteral("乙"));
        Row(fx->dm, QDate(2024, 3, 3), QStringLiteral("房租"), QStringLiteral("-10"), QStringLiteral("丙"));
        // Selecting a grid row loads that kind into the name field; row 0 is 房租 as it was added
        // first.
        w->grid()->setCurrentCell(0, 0);
        QCOMPARE(w->nameEdit()->text(), QStringLiteral("房租"));
        ClickTool(w->toolBar(), w->editAction());
        Replace(w->nameEdit(), QStringLiteral("店面租金"));
        ClickTool(w->toolBar(), w->saveAction());
        // The rename is carried to rows one and three, which used 房租, while the 水电 row is
        // untouched.
        QCOMPARE(Column(fx->dm.db(), QStringLiteral("收支类型")),
                 (QStringList{QStringLiteral("店面租金"), QStringLiteral("水电"), QStringLiteral("店面租金")}));
        QVERIFY(LogLines(fx->dm.db()).contains(QStringLiteral("修改[收支类型]信息,类型名称：店面租金")));
        QVERIFY(LogLines(fx->dm.db()).contains(QStringLiteral("添加新的[收支类型],类型名称：水电")));
        Shot(w, QStringLiteral("TfrmInAndOutClass"));
        // Deleting 水电 leaves its row alone.
        w->grid()->setCurrentCell(1, 0);
        QCOMPARE(w->nameEdit()->text(), QStringLiteral("水电"));
        // Clearing first makes entries.first() the delete confirmation and not an earlier message.
        messages->clear();
        ClickTool(w->toolBar(), w->deleteAction());
        QCOMPARE(messages->entries.first().text, QStringLiteral("你确定要删除该记录么？(Y/N)"));
        QCOMPARE(messages->entries.first().title, QStringLiteral("删除"));
        // The kind is gone although row two still names 水电, so deleting a kind leaves its rows as
        // they were.
        QCOMPARE(ExpenseTypeNames(fx->dm.db()), QStringList{QStringLiteral("店面租金")});
        QCOMPARE(Column(fx->dm.db(), QStringLiteral("收支类型")),
                 (QStringList{QStringLiteral("店面租金"), QStringLiteral("水电"), QStringLiteral("店面租金")}));
        QCOMPARE(LogLines(fx->dm.db()).last(), QStringLiteral("删除[日常收支类型]，类型名称：水电"));
    }

    void typeRenameRefusedWhenRenamedElsewhere()
    {
        // Builds the editor directly, without a main window or rights, on a single kind whose ID
        // is kept for the concurrent update.
        const qint64 id = fx->dm.db().insert(QStringLiteral("INSERT INTO \"日常收支类型\" (\"类型名称\") VALUES (?)"), {QStringLiteral("杂费")});
        TfrmInAndOutClass w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.grid()->setCurrentCell(0, 0);
        ClickTool(w.toolBar(), w.editAction());
        Replace(w.nameEdit(), QStringLiteral("其它"));
        // This update stands for another workstation renaming the kind between edit and save.
        fx->dm.db().exec(QStringLiteral("UPDATE \"日常收支类型\" SET \"类型名称\"='手续费' WHERE \"ID\"=?"), {id});
        ClickTool(w.toolBar(), w.saveAction());
        // Save is refused with the other-workstation message and the other rename stays in the
        // table.
        QCOMPARE(messages->entries.last().text, QStringLiteral("该记录已被其它工作站修改,请重新读取"));
        QCOMPARE(ExpenseTypeNames(fx->dm.db()), QStringList{QStringLiteral("手续费")});
    }

    // Each row gives the typed date, kind and amount, the one error expected and which widget must
    // then hold the focus; the last two rows pin the order of the checks, date before kind before
    // amount, so only the first failure is reported.
    void dialogChecks_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focused");
        QTest::newRow("no date") << "" << "房租" << "5" << "收支日期不能为空，请您重新输入" << "date";
        QTest::newRow("bad date") << "2024-13" << "房租" << "5" << "收支日期输入有误，请您重新输入" << "date";
        QTest::newRow("no kind") << "2024-03-05" << "" << "5" << "收支类型不能为空，请您重新输入" << "kind";
        QTest::newRow("no amount") << "2024-03-05" << "房租" << "" << "收支金额不能为空，请您重新输入" << "amount";
        QTest::newRow("zero") << "2024-03-05" << "房租" << "0.00" << "收支金额不能为零，请您重新输入" << "amount";
        // 0.004 is refused as zero just like 0.00, so the zero check applies to the amount at two
        // decimals.
        QTest::newRow("rounds to zero") << "2024-03-05" << "房租" << "0.004" << "收支金额不能为零，请您重新输入" << "amount";
        QTest::newRow("no number") << "2024-03-05" << "房租" << "abc" << "收支金额输入有误，请您重新输入" << "amount";
        QTest::newRow("empty first") << "" << "" << "" << "收支日期不能为空，请您重新输入" << "date";
        QTest::newRow("kind before amount") << "2024-03-05" << "" << "0" << "收支类型不能为空，请您重新输入" << "kind";
    }
    void dialogChecks()
    {
        QFETCH(QString, date);
        QFETCH(QString, kind);
        QFETCH(QString, amount);
        QFETCH(QString, message);
        QFETCH(QString, focused);
        fx->dm.db().exec(QStringLiteral("INSERT INTO \"日常收支类型\" (\"类型名称\") VALUES ('房租')"));
        // An ID of -1 opens the dialog for a new row; editWritesOnlyChangedFields passes an
        // existing ID instead.
        TfrmEveryDayIoInfo d(-1, true);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        Replace(d.dateEdit()->lineEdit(), date);
        d.kindBox()->setFocus();
        // One Down press selects 房租, the only kind; with no press the box must stay empty, which
        // the next line checks.
        if (!kind.isEmpty()) QTest::keyClick(d.kindBox(), Qt::Key_Down);
        QCOMPARE(d.kindBox()->currentText(), kind);
        TypeText(d.amountEdit(), amount);
        QTest::mouseClick(d.button(QStringLiteral("保存(&O)")), Qt::LeftButton);
        // Exactly one error message, so no later check also fires once the first has failed.
        QCOMPARE(messages->texts(QStringLiteral("error")), QStringList{message});
        QWidget *expected = focused == QLatin1String("date") ? static_cast<QWidget *>(d.dateEdit()->lineEdit())
                            : focused == QLatin1String("kind") ? static_cast<QWidget *>(d.kindBox())
                                                               : static_cast<QWidget *>(d.amountEdit());
        QCOMPARE(QApplication::focusWidget(), expected);
        QVERIFY(d.isVisible());
        // No row was stored and no log line names the table, so a refused save leaves no trace.
        QCOMPARE(fx->dm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"日常收支信息\"")).toInt(), 0);
        QVERIFY(!LogLines(fx->dm.db()).join('\n').contains(QStringLiteral("日常收支信息")));
    }

    void smallestAmountsAreStored_data()
    {
        QTest::addColumn<QString>("amount");
        // The smallest non-zero amount of either sign is accepted, as expenses are stored negative
        // and income positive.
        QTest::newRow("expense") << "-0.01";
        QTest::newRow("income") << "0.01";
    }
    void smallestAmountsAreStored()
    {
        QFETCH(QString, amount);
        fx->dm.db().exec(QStringLiteral("INSERT INTO \"日常收支类型\" (\"类型名称\") VALUES ('杂费')"));
        TfrmEveryDayIoInfo d(-1, true);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // A new row starts with today's date in both the date box and the entry date, and with the
        // operator set in init.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        QCOMPARE(d.dateEdit()->lineEdit()->text(), today);
        QCOMPARE(d.enteredEdit()->text(), today);
        QCOMPARE(d.operatorEdit()->text(), QStringLiteral("张会计"));
        // Key_Down picks 杂费, the only kind.
        QTest::keyClick(d.kindBox(), Qt::Key_Down);
        TypeText(d.amountEdit(), amount);
        TypeText(d.personEdit(), QStringLiteral("小李"));
        QTest::mouseClick(d.button(QStringLiteral("保存(&O)")), Qt::LeftButton);
        QVERIFY(!d.isVisible());
        QCOMPARE(messages->texts(), QStringList{});
        QCOMPARE(Column(fx->dm.db(), QStringLiteral("收支金额")), QStringList{amount});
        QCOMPARE(Column(fx->dm.db(), QStringLiteral("店号")), QStringList{fx->dm.ShopNo});
        QCOMPARE(Column(fx->dm.db(), QStringLiteral("操作员")), QStringList{QStringLiteral("张会计")});
        // The log line lists date, person, kind and amount as typed, e.g. 收支金额：-0.01.
        QCOMPARE(LogLines(fx->dm.db()).last(), QStringLiteral("添加新的[日常收支信息],收支日期：") + today
                                            + QStringLiteral(";经手人：小李;收支类型：杂费;收支金额：") + amount);
        // A plain save leaves PostState at P; addThreeThenCancel, which ends with cancel, expects
        // C instead.
        QCOMPARE(fx->dm.PostState, QStringLiteral("P"));
    }

    void editWritesOnlyChangedFields()
    {
        const ExpenseRecord r = Row(fx->dm, QDate(2024, 3, 1), QStringLiteral("房租"), QStringLiteral("-3000"), QStringLiteral("甲"));
        TfrmEveryDayIoInfo d(r.id, true);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // The dialog shows the stored amount with two decimals, so -3000 appears as -3000.00.
        QCOMPARE(d.amountEdit()->text(), QStringLiteral("-3000.00"));
        QCOMPARE(d.kindBox()->currentText(), QStringLiteral("房租"));
        Replace(d.amountEdit(), QStringLiteral("-2800"));
        // Another workstation changes the person and the description meanwhile.
        fx->dm.db().exec(QStringLiteral("UPDATE \"日常收支信息\" SET \"经手人\"='乙', \"收支信息\"='别处' WHERE \"ID\"=?"), {r.id});
        // Only the amount was edited, so the save writes just that field and keeps what the other
        // workstation wrote to 经手人 and 收支信息.
        QTest::mouseClick(d.button(QStringLiteral("保存(&O)")), Qt::LeftButton);
        QCOMPARE(messages->texts(), QStringList{});
        QCOMPARE(Column(fx->dm.db(), QStringLiteral("收支金额")), QStringList{QStringLiteral("-2800.00")});
        QCOMPARE(Column(fx->dm.db(), QStringLiteral("经手人")), QStringList{QStringLiteral("乙")});
        QCOMPARE(Column(fx->dm.db(), QStringLiteral("收支信息")), QStringList{QStringLiteral("别处")});
        QVERIFY(LogLines(fx->dm.db()).last().startsWith(QStringLiteral("修改[日常收支信息],收支日期：2024-03-01;")));

        // The amount itself changed elsewhere: nothing written, the dialog stays.
        TfrmEveryDayIoInfo e(r.id, true);
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        // Both amount and person are edited; because the amount was also changed elsewhere the
        // whole save is refused, so neither -1 nor 丁 is written.
        Replace(e.amountEdit(), QStringLiteral("-1"));
        Replace(e.personEdit(), QStringLiteral("丁"));
        fx->dm.db().exec(QStringLiteral("UPDATE \"日常收支信息\" SET \"收支金额\"=-5 WHERE \"ID\"=?"), {r.id});
        QTest::mouseClick(e.button(QStringLiteral("保存(&O)")), Qt::LeftButton);
        QCOMPARE(messages->texts(QStringLiteral("error")), QStringList{QStringLiteral("该记录已被其它工作站修改,请重新读取")});
        // The refused dialog stays open; the stored amount -5 reads back as -5.00 and the person
        // is still 乙.
        QVERIFY(e.isVisible());
        QCOMPARE(Column(fx->dm.db(), QStringLiteral("收支金额")), QStringList{QStringLiteral("-5.00")});
        QCOMPARE(Column(fx->dm.db(), QStringLiteral("经手人")), QStringList{QStringLiteral("乙")});
    }

    void listModesRowsAndTotals()
    {
        const QDate today = QDate::currentDate();
        // Four rows: yesterday, two today and tomorrow; only a and b fall on today.
        Row(fx->dm, today.addDays(-1), QStringLiteral("房租"), QStringLiteral("-100"), QStringLiteral("昨"));
        const qint64 a = Row(fx->dm, today, QStringLiteral("房租"), QStringLiteral("-20.5"), QStringLiteral("今1")).id;
        const qint64 b = Row(fx->dm, today, QStringLiteral("杂费"), QStringLiteral("8.25"), QStringLiteral("今2")).id;
        Row(fx->dm, today.addDays(1), QStringLiteral("杂费"), QStringLiteral("1000"), QStringLiteral("明"));
        // The kinds are added after the rows; the tree later shows one child for each.
        fx->dm.db().exec(QStringLiteral("INSERT INTO \"日常收支类型\" (\"类型名称\") VALUES ('房租'),('杂费')"));
        fx->grantOnly({QStringLiteral("日常收支管理_读写"), QStringLiteral("日常收支管理_浏览")});
        auto main = newMain();
        TfrmEveryDayIORec *w = openList(*main, QStringLiteral("今日日常收支信息报表"));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("日常收支"));
        QList<qint64> keys = gridKeys(*w);
        // Sorted because the order of today's two rows is not what this checks.
        std::sort(keys.begin(), keys.end());
        QCOMPARE(keys, (QList<qint64>{a, b}));
        // Today's total is -20.50 + 8.25 = -12.25.
        QCOMPARE(w->statusTexts().join(QString()), QStringLiteral("总记录数:2收支总额:-12.25"));
        ClickCommand(*w, QStringLiteral("全部"));
        QCOMPARE(w->pages().AllCount, qint64(4));
        // All rows give -100 - 20.50 + 8.25 + 1000 = 887.75.
        QCOMPARE(w->statusTexts().join(QString()), QStringLiteral("总记录数:4收支总额:887.75"));
        // Newest first.
        QCOMPARE(w->pages().Page.value(0, QStringLiteral("经手人")).toString(), QStringLiteral("明"));
        // The tree: root and one child per kind; a kind lists its rows.
        QTreeWidgetItem *root = w->typeTree()->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("所有日常收支类型"));
        QCOMPARE(root->childCount(), 2);
        // Showing one kind leaves its two rows, 8.25 + 1000 = 1008.25.
        w->showType(QStringLiteral("杂费"));
        QCOMPARE(w->pages().AllCount, qint64(2));
        QCOMPARE(w->statusTexts().join(QString()), QStringLiteral("总记录数:2收支总额:1008.25"));
        // The query dialog's answer.
        TListWindow::SetQueryDialog([](QWidget *, const QString &table) {
            // The handler answers for the 日常收支信息 table only and returns an empty condition for any
            // other.
            return table == QStringLiteral("日常收支信息") ? QStringLiteral("N:\"收支金额\"<0") : QString();
        });
        ClickCommand(*w, QStringLiteral("查询"));
        QCOMPARE(w->pages().AllCount, qint64(2));
        // The query result holds -100 and -20.50, both 房租 rows, so the condition replaced the 杂费
        // filter rather than narrowing it; the total is -120.50.
        QCOMPARE(w->statusTexts().join(QString()), QStringLiteral("总记录数:2收支总额:-120.50"));
        // The first trigger hides the tree and relabels the toggle; the second shows it again
        // before the screenshot.
        w->treeToggle()->trigger();
        QCOMPARE(w->treeToggle()->text(), QStringLiteral("显示树形栏"));
        QVERIFY(!w->typeTree()->isVisible());
        w->treeToggle()->trigger();
        Shot(w, QStringLiteral("TfrmEveryDayIORec"));
    }

    void rights_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("browse only") << false;
        QTest::newRow("read and write") << true;
    }
    void rights()
    {
        QFETCH(bool, write);
        Row(fx->dm, QDate(2024, 3, 1), QStringLiteral("房租"), QStringLiteral("-1"), QStringLiteral("甲"));
        QStringList granted{QStringLiteral("日常收支管理_浏览")};
        if (write) granted << QStringLiteral("日常收支管理_读写");
        fx->grantOnly(granted);
        auto main = newMain();
        TfrmEveryDayIORec *w = openList(*main, QStringLiteral("日常收支管理"));
        QVERIFY(w);
        for (const char *c : {"新增", "修改", "删除"}) {
            QAction *a = w->commandAction(QString::fromUtf8(c));
            // Without the write right each editing command is either missing or disabled.
            QCOMPARE(a && a->isEnabled(), write);
        }
        // Query, all, export and print need only the browse right.
        for (const char *c : {"查询", "全部", "Excel", "打印"}) QVERIFY(w->commandAction(QString::fromUtf8(c))->isEnabled());
    }

    // In report mode the editing commands are hidden and a double click
    // shows the row with its save buttons disabled.
    void reportModeOpensRowsWithoutSaving()
    {
        Row(fx->dm, QDate(2024, 3, 1), QStringLiteral("房租"), QStringLiteral("-1"), QStringLiteral("甲"));
        fx->grantOnly({QStringLiteral("日常收支管理_读写"), QStringLiteral("日常收支管理_浏览")});
        auto main = newMain();
        TfrmEveryDayIORec *w = openList(*main, QStringLiteral("日常收支信息报表"));
        QVERIFY(w);
        // Report mode hides 修改 even with the write right.
        QVERIFY(!w->commandAction(QStringLiteral("修改"))->isVisible());
        bool ran = false;
        // Registered before the double click, which opens the dialog modally and returns only once
        // cancel has closed it.
        WhenShown("TfrmEveryDayIoInfo", [&](QWidget *m) {
            auto *d = static_cast<TfrmEveryDayIoInfo *>(m);
            QCOMPARE(d->personEdit()->text(), QStringLiteral("甲"));
            QVERIFY(!d->button(QStringLiteral("保存(&O)"))->isEnabled());
            QVERIFY(!d->button(QStringLiteral("保存并添加下一个(&N)"))->isEnabled());
            QTest::mouseClick(d->button(QStringLiteral("取消(&C)")), Qt::LeftButton);
            ran = true;
        });
        // A single click first makes the row current; the double click then opens it.
        const QRect cell = w->grid()->visualRect(w->model()->index(0, 0));
        QTest::mouseClick(w->grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(w->grid()->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(ran);
    }

    void addThreeThenCancel()
    {
        fx->dm.db().exec(QStringLiteral("INSERT INTO \"日常收支类型\" (\"类型名称\") VALUES ('杂费')"));
        // An older row from 2020 makes the list non-empty and comes first in the ID order of the
        // amount check.
        Row(fx->dm, QDate(2020, 1, 1), QStringLiteral("杂费"), QStringLiteral("5"), QStringLiteral("旧"));
        fx->grantOnly({QStringLiteral("日常收支管理_读写"), QStringLiteral("日常收支管理_浏览")});
        auto main = newMain();
        TfrmEveryDayIORec *w = openList(*main, QStringLiteral("日常收支管理"));
        QVERIFY(w);
        bool ran = false;
        WhenShown("TfrmEveryDayIoInfo", [&](QWidget *m) {
            auto *d = static_cast<TfrmEveryDayIoInfo *>(m);
            Shot(d, QStringLiteral("TfrmEveryDayIoInfo"));
            // Each save-and-next stores a row and resets the dialog with the focus back on the
            // date field; the amounts typed are -1.10, -2.10 and -3.10.
            for (int i = 1; i <= 3; ++i) {
                QCOMPARE(QApplication::focusWidget(), d->dateEdit()->lineEdit());
                QTest::keyClick(d->kindBox(), Qt::Key_Down);
                TypeText(d->amountEdit(), QStringLiteral("-%1.10").arg(i));
                TypeText(d->personEdit(), QStringLiteral("人%1").arg(i));
                QTest::mouseClick(d->button(QStringLiteral("保存并添加下一个(&N)")), Qt::LeftButton);
            }
            // After the third save the amount field is empty again, and cancel closes without
            // storing a fourth row.
            QCOMPARE(d->amountEdit()->text(), QString());
            QTest::mouseClick(d->button(QStringLiteral("取消(&C)")), Qt::LeftButton);
            ran = true;
        });
        ClickCommand(*w, QStringLiteral("新增"));
        QVERIFY(ran);
        QCOMPARE(messages->texts(), QStringList{});
        QCOMPARE(Column(fx->dm.db(), QStringLiteral("收支金额")),
                 (QStringList{"5.00", "-1.10", "-2.10", "-3.10"}));
        QCOMPARE(w->pages().AllCount, qint64(4));
        QCOMPARE(fx->dm.PostState, QStringLiteral("C"));
        const qint64 last = fx->dm.db().scalar(QStringLiteral("SELECT MAX(\"ID\") FROM \"日常收支信息\"")).toLongLong();
        // After the dialog closes the list holds all four rows and the current row is the one with
        // the highest ID.
        QCOMPARE(w->currentKey(), last);
    }

    void deleteWritesTheLog()
    {
        Row(fx->dm, QDate(2024, 3, 1), QStringLiteral("房租"), QStringLiteral("-3000"), QStringLiteral("甲"));
        fx->grantOnly({QStringLiteral("日常收支管理_读写"), QStringLiteral("日常收支管理_浏览")});
        auto main = newMain();
        TfrmEveryDayIORec *w = openList(*main, QStringLiteral("日常收支管理"));
        QVERIFY(w);
        // Selection and current index both point at row 0 before 删除.
        w->grid()->selectRow(0);
        w->grid()->setCurrentIndex(w->model()->index(0, 0));
        messages->clear();
        ClickCommand(*w, QStringLiteral("删除"));
        // The list's confirmation is worded differently from the kinds editor's.
        QCOMPARE(messages->entries.first().text, QStringLiteral("您确定要删除当前的记录信息么？"));
        QCOMPARE(fx->dm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"日常收支信息\"")).toInt(), 0);
        // Unlike the dialog's log, which writes yyyy-MM-dd, this line formats the date in the
        // system locale's short format, with the amount at two decimals.
        QCOMPARE(LogLines(fx->dm.db()).last(), QStringLiteral("删除[日常收支信息];收支日期:")
                                            + QLocale::system().toString(QDate(2024, 3, 1), QLocale::ShortFormat)
                                            + QStringLiteral(";经手人:甲;收支金额:-3000.00"));
        // With the only row gone, 修改 is disabled.
        QVERIFY(!w->commandAction(QStringLiteral("修改"))->isEnabled());
    }

    void exportsCsv()
    {
        Row(fx->dm, QDate(2024, 3, 1), QStringLiteral("房租"), QStringLiteral("-3000"), QStringLiteral("甲"));
        Row(fx->dm, QDate(2024, 3, 2), QStringLiteral("杂费"), QStringLiteral("12.5"), QStringLiteral("乙"));
        fx->grantOnly({QStringLiteral("日常收支管理_浏览")});
        InstallListExport();
        auto main = newMain();
        TfrmEveryDayIORec *w = openList(*main, QStringLiteral("日常收支管理"));
        QVERIFY(w);
        QTemporaryDir dir;
        // The column chooser opens first; Return accepts its list, and the inner WhenShown is
        // scheduled from inside this handler so it fires in the file dialog's own loop.
        WhenShown("TfrmExcelItem", [&](QWidget *c) {
            auto *chooser = static_cast<TfrmExcelItem *>(c);
            QTest::keyClick(chooser->ItemList, Qt::Key_Return);
            WhenShown("QFileDialog", [&](QWidget *dlg) {
                auto *fd = static_cast<QFileDialog *>(dlg);
                fd->selectNameFilter(QStringLiteral("CSV UTF-8 文件(以逗号分隔)(*.csv)"));
                auto *edit = fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                edit->clear();
                // The name is typed without an extension; the file is expected as expense.csv.
                QTest::keyClicks(edit, dir.filePath(QStringLiteral("expense")));
                QTest::keyClick(edit, Qt::Key_Return);
            });
        });
        ClickCommand(*w, QStringLiteral("Excel"));
        const QString target = dir.filePath(QStringLiteral("expense.csv"));
        // Waits for the file and for every modal window to close, as both may finish after
        // ClickCommand returns.
        QTRY_VERIFY(QFileInfo::exists(target));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(f.readAll());
        // A leading byte-order mark is dropped so the first header name compares equal.
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QVERIFY(lines.size() >= 3);
        // Columns are found by header name, so only their presence is fixed, not their order; the
        // ID column must be left out.
        const QStringList header = lines[0].split(QLatin1Char(','));
        QVERIFY(!header.contains(QStringLiteral("ID")));
        for (const char *h : {"店号", "收支日期", "经手人", "收支信息", "收支金额", "收支类型", "登记日期", "操作员"})
            QVERIFY2(header.contains(QString::fromUtf8(h)), h);
        const int amount = int(header.indexOf(QStringLiteral("收支金额")));
        const int person = int(header.indexOf(QStringLiteral("经手人")));
        QStringList seen;
        for (const QString &l : lines.mid(1, 2)) {
            const QStringList cells = l.split(QLatin1Char(','));
            seen << cells.value(person) + QLatin1Char('=') + cells.value(amount);
        }
        // Data rows come newest first, 乙 of 2024-03-02 before 甲, with amounts at two decimals.
        QCOMPARE(seen, (QStringList{QStringLiteral("乙=12.50"), QStringLiteral("甲=-3000.00")}));
    }

    void printsToPdf()
    {
        Row(fx->dm, QDate(2024, 3, 1), QStringLiteral("房租"), QStringLiteral("-3000"), QStringLiteral("甲"));
        Row(fx->dm, QDate(2024, 3, 2), QStringLiteral("杂费"), QStringLiteral("12.5"), QStringLiteral("乙"));
        fx->grantOnly({QStringLiteral("日常收支管理_浏览")});
        auto main = newMain();
        TfrmEveryDayIORec *w = openList(*main, QStringLiteral("日常收支管理"));
        QVERIFY(w);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("expense.pdf"));
        bool saved = false;
        // The zero-delay timer runs inside the preview's modal loop, started by the print command
        // below; it saves the PDF and then closes the preview so ClickCommand returns.
        QTimer::singleShot(0, [&] {
            auto *preview = qobject_cast<TfrmReportPreview *>(QApplication::activeModalWidget());
            QVERIFY(preview);
            saved = preview->savePdf(path);
            Shot(preview, QStringLiteral("expense-preview"));
            QTest::mouseClick(preview->button(QStringLiteral("关闭(&C)")), Qt::LeftButton);
        });
        ClickCommand(*w, QStringLiteral("打印"));
        QVERIFY(saved);
        const QStringList pages = PdfPages(path);
        // Both rows fit on one page.
        QCOMPARE(pages.size(), 1);
        const QString page = Squeezed(pages[0]);
        QVERIFY(page.contains(QStringLiteral("日常收支信息")));
        QVERIFY(page.contains(QStringLiteral("收支日期经手人收支类型收支金额收支信息")));
        // The expected texts run the cells together without separators, matching them against the
        // Squeezed page text.
        QVERIFY(page.contains(QStringLiteral("2024-03-02乙杂费12.50")));
        QVERIFY(page.contains(QStringLiteral("2024-03-01甲房租-3000.00")));
        // The total is 12.50 - 3000.00 = -2987.50.
        QVERIFY(page.contains(QStringLiteral("收支总额:-2987.50")));
        QVERIFY(page.contains(QStringLiteral("打印日期：") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))));
        QVERIFY(page.contains(QStringLiteral("第1页")));
    }
};

// QTEST_MAIN creates a full application, which the windows and dialogs here need.
QTEST_MAIN(TestDailyExpense)
#include "tst_dailyexpense.moc"
