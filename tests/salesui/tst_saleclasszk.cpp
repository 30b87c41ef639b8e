// The category discount window "销售分类打折信息" opened by its command:
// only the rate is edited, each rate is checked when committed and logged
// when stored, and closing commits an edit still open.
#include "SaleUiFixture.h"

#include "core/CommandTable.h"
#include "core/ui/WindowRegistry.h"
#include "sales/ui/SaleSettingWindows.h"
#include "sales/ui/TfrmSaleClassZk.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

namespace {
// Start of every log line written when a category's rate is stored. saleLog keeps only lines with
// this prefix. A stored line continues with the category name, "；打折率：" and the rate as the grid
// shows it.
const QString kLogPrefix = QStringLiteral("修改[销售分类打折信息]信息,；类型名称：");

// Each test builds its own Fixture. Members are constructed in declaration order, so main and area
// exist before registry receives pointers to both.
struct Fixture : DmFixture {
    MessageCapture messages{true};
    QMainWindow main;
    // Created without a parent. setCentralWidget below hands it to main, which then deletes it.
    QMdiArea *area = new QMdiArea;
    WindowRegistry registry{&main, area};
    Fixture()
    {
        loginAdmin();
        main.setCentralWidget(area);
        main.resize(900, 700);
        RegisterSaleSettingWindows(registry);
        // The table is emptied first so the grid holds exactly the three rows inserted here; the
        // row count of 3 checked when the window opens relies on this.
        dm.db().exec(QStringLiteral("DELETE FROM \"销售分类打折信息\""));
        // Rates 90, 100 and NULL. The NULL row shows a blank rate cell and must still be NULL
        // after edits to the other rows.
        for (const auto &[name, rate] : {std::pair{"饮料", QVariant(90)}, std::pair{"食品", QVariant(100)},
                                         std::pair{"日用品", QVariant()}})
            dm.db().exec(QStringLiteral("INSERT INTO \"销售分类打折信息\" (\"类型名称\",\"打折率\",\"类型属性\") VALUES (?,?,?)"),
                         {QString::fromUtf8(name), rate, QStringLiteral("属性")});
    }
    // Returns null if the main window never becomes active, the command is not in the table, or
    // running it fails. Otherwise the window is looked up in the registry by class name and cast,
    // which also gives null for another type. Activation comes first so the later key clicks reach
    // the grid.
    TfrmSaleClassZk *open()
    {
        main.show();
        main.activateWindow();
        if (!QTest::qWaitForWindowActive(&main)) return nullptr;
        const Command *c = CommandTable::Find(QStringLiteral("销售分类打折设置"));
        if (!c || !registry.run(*c)) return nullptr;
        return qobject_cast<TfrmSaleClassZk *>(registry.window(QStringLiteral("TfrmSaleClassZk")));
    }
    QVariant rate(const QString &name)
    {
        return scalar(QStringLiteral("SELECT \"打折率\" FROM \"销售分类打折信息\" WHERE \"类型名称\"=?"), {name});
    }
    // Filters the log so that entries written by anything other than a rate store don't disturb
    // the comparisons.
    QStringList saleLog()
    {
        QStringList r;
        for (const QString &l : logLines())
            if (l.startsWith(kLogPrefix)) r << l;
        return r;
    }
};

// Rows are found by name so the tests don't depend on the grid's sort order. Returns -1 when no
// row has that name.
int rowOf(QTableWidget *g, const QString &name)
{
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->item(r, TfrmSaleClassZk::kNameColumn)->text() == name) return r;
    return -1;
}

// Types a rate into a row's rate cell as a cashier would: the first key
// opens the editor, Enter commits it unless `commit` is false.
void typeRate(QTableWidget *g, int row, const QString &text, bool commit = true)
{
    g->setFocus(Qt::OtherFocusReason);
    g->setCurrentCell(row, TfrmSaleClassZk::kRateColumn);
    // An empty entry cannot be typed, so F2 opens the editor on the current text and Ctrl+A then
    // Delete clear it.
    if (text.isEmpty()) {
        QTest::keyClick(g, Qt::Key_F2);
        QWidget *editor = QApplication::focusWidget();
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Delete);
    } else {
        // The first character goes to the grid itself, which opens the editor. The editor then has
        // the focus and takes the remaining characters. toLatin1 limits the text to single-byte
        // characters such as digits, '.', '-' and letters.
        QTest::keyClick(g, text.at(0).toLatin1());
        QWidget *editor = QApplication::focusWidget();
        for (int i = 1; i < text.size(); ++i) QTest::keyClick(editor, text.at(i).toLatin1());
    }
    // With commit false the editor stays open holding the text; the closing tests use this to
    // leave an edit pending.
    if (!commit) return;
    QWidget *editor = QApplication::focusWidget();
    // The QPointer turns null if the view deletes the editor, so the check below never touches a
    // freed widget.
    QPointer<QWidget> open(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits and closes its editor from the event loop.
    QTRY_VERIFY(open.isNull() || !open->isVisible());
}
} // namespace

class TstSaleClassZk : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }

    void opensFromItsCommand()
    {
        Fixture f;
        f.main.show();
        TfrmSaleClassZk *w = f.open();
        QVERIFY(w);
        // Opening the window raises no message.
        QVERIFY(f.messages.entries.isEmpty());
        QCOMPARE(w->windowTitle(), QStringLiteral("销售分类打折信息"));
        QTableWidget *g = w->grid();
        QCOMPARE(g->rowCount(), 3);
        QVERIFY(g->isColumnHidden(TfrmSaleClassZk::kIdColumn));
        QVERIFY(g->isColumnHidden(TfrmSaleClassZk::kAttributeColumn));
        QVERIFY(!g->isColumnHidden(TfrmSaleClassZk::kNameColumn));
        QCOMPARE(g->horizontalHeaderItem(TfrmSaleClassZk::kNameColumn)->text(), QStringLiteral("类型名称"));
        QCOMPARE(g->horizontalHeaderItem(TfrmSaleClassZk::kRateColumn)->text(), QStringLiteral("打折率"));
        QCOMPARE(g->item(rowOf(g, QStringLiteral("饮料")), TfrmSaleClassZk::kRateColumn)->text(), QStringLiteral("90"));
        // The NULL rate is shown as an empty cell, not as 0.
        QCOMPARE(g->item(rowOf(g, QStringLiteral("日用品")), TfrmSaleClassZk::kRateColumn)->text(), QString());
        QCOMPARE(w->exitButton()->text(), QStringLiteral("退出(&E)"));
        // The name cannot be edited: keys on it open no editor.
        const int row = rowOf(g, QStringLiteral("食品"));
        g->setFocus(Qt::OtherFocusReason);
        g->setCurrentCell(row, TfrmSaleClassZk::kNameColumn);
        // A letter and F2 on the name cell leave the focus on the grid itself and the name
        // unchanged, so no editor opened.
        QTest::keyClick(g, Qt::Key_X);
        QTest::keyClick(g, Qt::Key_F2);
        QCOMPARE(QApplication::focusWidget(), g);
        QCOMPARE(g->item(row, TfrmSaleClassZk::kNameColumn)->text(), QStringLiteral("食品"));
        SaveShot(f.registry.subWindow(QStringLiteral("TfrmSaleClassZk")), QStringLiteral("TfrmSaleClassZk"));
        // A second command brings the same window to the front.
        QCOMPARE(f.open(), w);
    }

    void rateChecks_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");   // empty: stored
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a rate") << "85.5" << "" << 85.5 << "85.5";
        QTest::newRow("the whole price") << "100" << "" << 100.0 << "100";
        // An empty entry is stored and shown as 100 rather than left NULL.
        QTest::newRow("empty is 100") << "" << "" << 100.0 << "100";
        // Zero and negatives share one message, while 100 is accepted and 100.5 refused. So a
        // stored rate is greater than 0 and at most 100. In every refused row the stored and shown
        // rate stay at the original 90.
        QTest::newRow("zero") << "0" << "打折率不能小于或等于0，请您重新输入" << 90.0 << "90";
        QTest::newRow("negative") << "-5" << "打折率不能小于或等于0，请您重新输入" << 90.0 << "90";
        QTest::newRow("above 100") << "100.5" << "打折率不能大于100，请您重新输入" << 90.0 << "90";
        QTest::newRow("not a number") << "8x" << "您所输入的数字格式有误,请您重新输入" << 90.0 << "90";
    }
    void rateChecks()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        QFETCH(double, stored);
        QFETCH(QString, shown);
        Fixture f;
        f.main.show();
        TfrmSaleClassZk *w = f.open();
        QVERIFY(w);
        QTableWidget *g = w->grid();
        // The 饮料 row, stored at 90, is the one edited in every row of the data.
        const int row = rowOf(g, QStringLiteral("饮料"));
        typeRate(g, row, typed);
        QCOMPARE(f.rate(QStringLiteral("饮料")).toDouble(), stored);
        QCOMPARE(g->item(row, TfrmSaleClassZk::kRateColumn)->text(), shown);
        if (message.isEmpty()) {
            QVERIFY(f.messages.entries.isEmpty());
            // A stored rate writes exactly one log line, ending in the rate as shown, for example
            // "85.5".
            QCOMPARE(f.saleLog(), QStringList{kLogPrefix + QStringLiteral("饮料；打折率：") + shown});
        } else {
            QCOMPARE(Shown(f.messages), QStringList{QStringLiteral("error:") + message});
            // A refused rate is neither stored nor logged.
            QVERIFY(f.saleLog().isEmpty());
        }
        // The other rows are untouched.
        QCOMPARE(f.rate(QStringLiteral("食品")).toDouble(), 100.0);
        QVERIFY(f.rate(QStringLiteral("日用品")).isNull());
    }

    void closingPostsThePendingEdit()
    {
        Fixture f;
        f.main.show();
        TfrmSaleClassZk *w = f.open();
        QVERIFY(w);
        QPointer<QWidget> alive(w);
        // Leaves "80" open in the editor of the NULL row without pressing Enter.
        typeRate(w->grid(), rowOf(w->grid(), QStringLiteral("日用品")), QStringLiteral("80"), false);
        // Clicking exit commits the open edit before the window goes: the rate is stored and
        // logged at once. The window is destroyed later from the event loop, hence the QTRY wait.
        QTest::mouseClick(w->exitButton(), Qt::LeftButton);
        QCOMPARE(f.rate(QStringLiteral("日用品")).toDouble(), 80.0);
        QCOMPARE(f.saleLog(), QStringList{kLogPrefix + QStringLiteral("日用品；打折率：80")});
        QTRY_VERIFY(alive.isNull());
    }

    void refusedPendingEditKeepsTheWindowOpen()
    {
        Fixture f;
        f.main.show();
        TfrmSaleClassZk *w = f.open();
        QVERIFY(w);
        QPointer<QWidget> alive(w);
        // 150 is above 100, so committing it on close must fail.
        typeRate(w->grid(), rowOf(w->grid(), QStringLiteral("食品")), QStringLiteral("150"), false);
        QTest::mouseClick(w->exitButton(), Qt::LeftButton);
        QCOMPARE(Shown(f.messages), QStringList{QStringLiteral("error:打折率不能大于100，请您重新输入")});
        // Lets queued events run, so a close deferred to the event loop would already have
        // destroyed the window.
        QTest::qWait(20);
        QVERIFY(!alive.isNull());
        QVERIFY(w->isVisible());
        // The refused rate left the stored 100 and the log untouched.
        QCOMPARE(f.rate(QStringLiteral("食品")).toDouble(), 100.0);
        QVERIFY(f.saleLog().isEmpty());
        // The edit was cancelled; Esc now closes.
        QTest::keyClick(w->grid(), Qt::Key_Escape);
        QTRY_VERIFY(alive.isNull());
    }
};

QTEST_MAIN(TstSaleClassZk)
#include "tst_saleclasszk.moc"
