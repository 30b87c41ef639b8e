// The rights-type window "操作权限" on both engines.
#include "LoginFixture.h"
#include "db/Schema.h"
#include "core/ui/TfrmUserRight.h"
#include "support/MessageCapture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

namespace {
// Clicks the tool-bar button for the action, so the press goes through the real widget and not
// through QAction::trigger. widgetForAction gives null when the action has no button on this tool
// bar, and QVERIFY reports that.
void click(TfrmUserRight &w, QAction *action)
{
    QWidget *button = w.toolBar()->widgetForAction(action);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

// Returns the index of the first row whose name matches, or -1 when there is none.
int rowOf(TfrmUserRight &w, const QString &name)
{
    for (int i = 0; i < w.rows().size(); ++i)
        if (w.rows()[i].name == name) return i;
    return -1;
}

// The right columns of a stored type that are true.
QStringList grantedIn(DmFixture &f, const QString &type)
{
    QStringList r;
    // The type name is bound as a parameter. A missing type returns the single marker "<no row>",
    // which deleteAsksAndLogs compares against. Columns are visited in schema::RightColumns order,
    // so a fully granted type compares equal to that list.
    QSqlQuery q = f.dm.db().exec(QStringLiteral("SELECT * FROM \"操作权限\" WHERE \"类型名称\"=?"), {type});
    if (!q.next()) return {QStringLiteral("<no row>")};
    for (const QString &c : schema::RightColumns())
        if (Database::toBool(q.value(c))) r << c;
    return r;
}

int checkedCount(TfrmUserRight &w)
{
    int n = 0;
    // Counts checked boxes over the window's own column list, which oneBoxPerRightWithItsCaption
    // pins to 54 entries.
    for (const QString &c : w.rightColumns()) n += w.rightBox(c)->isChecked() ? 1 : 0;
    return n;
}
} // namespace

class TstRightsWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }

    // Each row pairs a rights column with the caption its box must show. A caption can differ from
    // its column: 会员换卡管理_读写 shows 会员换卡[读写], and the 允许销售时指定 columns put the last word in quotes.
    // So the text cannot be derived from the column name.
    void oneBoxPerRightWithItsCaption_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("caption");
        const auto row = [](const char *c, const char *cap) {
            QTest::newRow(c) << QString::fromUtf8(c) << QString::fromUtf8(cap);
        };
        row("商品档案_读写", "商品档案[读写]");
        row("商品档案_浏览", "商品档案[浏览]");
        row("分店调拨管理_浏览", "分店调拨管理[浏览]");
        row("会员换卡管理_读写", "会员换卡[读写]");
        row("会员换卡管理_浏览", "会员换卡[浏览]");
        row("会员事件提醒_读写", "会员事件提醒管理[读写]");
        row("会员事件提醒_浏览", "会员事件提醒管理[浏览]");
        row("允许销售时指定单价", "允许销售时指定\"单价\"");
        row("允许销售时指定赠送", "允许销售时指定\"赠送\"");
        row("允许销售时指定折率", "允许销售时指定\"折率\"");
        row("排行榜信息查询", "统计排行信息查询");
        row("分店信息设置", "连锁/加盟店设置");
        row("会员单位类型设置", "单位类型设置");
        row("会员部门类型设置", "部门类型设置");
        row("操作权限设置", "操作权限设置");
        row("系统参数设置", "系统参数设置");
    }
    void oneBoxPerRightWithItsCaption()
    {
        QFETCH(QString, column);
        QFETCH(QString, caption);
        DmFixture f;
        QVERIFY(f.loginAdmin());
        TfrmUserRight w;
        // The window's columns must equal schema::RightColumns in order and number 54. Each row's
        // column must have a box carrying exactly the row's caption.
        QCOMPARE(w.rightColumns(), schema::RightColumns());
        QCOMPARE(w.rightColumns().size(), 54);
        QVERIFY(w.rightBox(column));
        QCOMPARE(w.rightBox(column)->text(), caption);
    }

    // In browse mode the boxes and both select buttons start disabled. Add must switch to Insert
    // mode, focus the name edit, and tick and enable all 54 boxes. Saving a typed name must raise
    // no message and return to Browse. It must also store every right, add a log line and show a
    // count of 2: the existing type plus the new one.
    void newTypeStartsWithEveryRight()
    {
        DmFixture f;
        QVERIFY(f.loginAdmin());
        MessageCapture mc;
        TfrmUserRight w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Browsing: the boxes and the two buttons are off.
        QVERIFY(!w.rightBox(QStringLiteral("管理员设置"))->isEnabled());
        QVERIFY(!w.selectAllButton()->isEnabled() && !w.selectNoneButton()->isEnabled());
        click(w, w.addAction_());
        QCOMPARE(w.mode(), TfrmUserRight::Mode::Insert);
        QVERIFY(w.nameEdit()->hasFocus());
        QCOMPARE(checkedCount(w), 54);
        QVERIFY(w.rightBox(QStringLiteral("管理员设置"))->isEnabled());
        TypeText(w.nameEdit(), QStringLiteral("店长"));
        click(w, w.saveAction());
        QCOMPARE(mc.texts(), QStringList());
        QCOMPARE(w.mode(), TfrmUserRight::Mode::Browse);
        QCOMPARE(f.dm.PostState, QStringLiteral("P"));
        QCOMPARE(grantedIn(f, QStringLiteral("店长")), schema::RightColumns());
        QCOMPARE(f.logLines().last(), QStringLiteral("添加新的[操作权限],类型名称：店长"));
        QCOMPARE(w.countLabel()->text(), QStringLiteral("记录数：2"));
    }

    void selectNoneClearsEveryRight()
    {
        DmFixture f;
        QVERIFY(f.loginAdmin());
        MessageCapture mc;
        TfrmUserRight w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        click(w, w.addAction_());
        TypeText(w.nameEdit(), QStringLiteral("只看"));
        // Select none, select all, then select none again: each click must move all 54 boxes
        // together.
        QTest::mouseClick(w.selectNoneButton(), Qt::LeftButton);
        QCOMPARE(checkedCount(w), 0);
        QTest::mouseClick(w.selectAllButton(), Qt::LeftButton);
        QCOMPARE(checkedCount(w), 54);
        QTest::mouseClick(w.selectNoneButton(), Qt::LeftButton);
        // One right back by the keyboard.
        QCheckBox *box = w.rightBox(QStringLiteral("商品档案_浏览"));
        box->setFocus();
        // Space on the focused box ticks only that box. The stored type must then hold exactly
        // that single right.
        QTest::keyClick(box, Qt::Key_Space);
        click(w, w.saveAction());
        QCOMPARE(mc.texts(), QStringList());
        QCOMPARE(grantedIn(f, QStringLiteral("只看")), QStringList{QStringLiteral("商品档案_浏览")});
    }

    void emptyAndTakenNamesRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QString() << QStringLiteral("权限名称不能为空，请你重新输入");
        QTest::newRow("blanks") << QStringLiteral("   ") << QStringLiteral("权限名称不能为空，请你重新输入");
        QTest::newRow("taken") << QStringLiteral("系统管理员") << QStringLiteral("该类型名称已经存在，请你重新输入");
    }
    // An empty name and an all-blank name give the same message, so blanks alone count as empty. A
    // taken name gives a different one. After the refusal the window stays in Insert mode with
    // focus back on the name edit, and the table still holds its single row.
    void emptyAndTakenNamesRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        DmFixture f;
        QVERIFY(f.loginAdmin());
        MessageCapture mc;
        TfrmUserRight w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        click(w, w.addAction_());
        TypeText(w.nameEdit(), name);
        click(w, w.saveAction());
        QCOMPARE(mc.texts(QStringLiteral("error")), QStringList{message});
        QCOMPARE(w.mode(), TfrmUserRight::Mode::Insert);
        QVERIFY(w.nameEdit()->hasFocus());
        QCOMPARE(f.scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作权限\"")).toLongLong(), 1);
    }

    // Saving the type of the logged-in operator changes the open rights
    // record at once; saving another type leaves it alone.
    void savingATypeAndTheOpenRights_data()
    {
        QTest::addColumn<bool>("ownType");
        QTest::newRow("own type") << true;
        QTest::newRow("another type") << false;
    }
    void savingATypeAndTheOpenRights()
    {
        QFETCH(bool, ownType);
        DmFixture f;
        QVERIFY(f.loginAdmin());
        QStringList cols{QStringLiteral("\"类型名称\"")};
        QStringList marks{QStringLiteral("?")};
        QVariantList values{QStringLiteral("收银员")};
        // A second type is inserted with every right set to true. One quoted identifier and one
        // '?' placeholder are added per column, so the column list and the values stay aligned.
        for (const QString &c : schema::RightColumns()) {
            cols << Dialect::quoteIdent(c);
            marks << QStringLiteral("?");
            values << true;
        }
        f.dm.db().exec(QStringLiteral("INSERT INTO \"操作权限\" (%1) VALUES (%2)").arg(cols.join(','), marks.join(',')), values);
        MessageCapture mc;
        TfrmUserRight w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        const QString type = ownType ? QStringLiteral("系统管理员") : QStringLiteral("收银员");
        // Selecting the grid row must load that type into the editor; the name edit shows it
        // before editing starts.
        w.grid()->setCurrentCell(rowOf(w, type), 0);
        QCOMPARE(w.nameEdit()->text(), type);
        click(w, w.editAction());
        QCOMPARE(w.mode(), TfrmUserRight::Mode::Edit);
        QCheckBox *box = w.rightBox(QStringLiteral("会员充值_读写"));
        QVERIFY(box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(!box->isChecked());
        // HasRight still reports the right after the box is cleared, so unticking alone changes
        // nothing until the save.
        QVERIFY(f.dm.HasRight(QStringLiteral("会员充值_读写")));
        click(w, w.saveAction());
        QCOMPARE(mc.texts(), QStringList());
        QVERIFY(!grantedIn(f, type).contains(QStringLiteral("会员充值_读写")));
        QCOMPARE(grantedIn(f, type).size(), 53);
        QCOMPARE(f.logLines().last(), QStringLiteral("修改[操作权限]信息,类型名称：") + type);
        // After saving, the stored type has lost exactly one right, leaving 53 of 54. HasRight
        // turns false only when the edited type is 系统管理员, the one the test logged in with.
        // ADOQuery1.typeName() stays 系统管理员 in both cases.
        QCOMPARE(f.dm.HasRight(QStringLiteral("会员充值_读写")), !ownType);
        QCOMPARE(f.dm.ADOQuery1.typeName(), QStringLiteral("系统管理员"));
    }

    void deleteAsksAndLogs()
    {
        DmFixture f;
        QVERIFY(f.loginAdmin());
        f.dm.db().exec(QStringLiteral("INSERT INTO \"操作权限\" (\"类型名称\") VALUES (?)"), {QStringLiteral("临时")});
        // With the argument true, the captured okcancel question ends with the delete going ahead,
        // as the checks below show. They look at the asked text and title, the row being gone, a
        // log line, and one row left in the window.
        MessageCapture mc(true);
        TfrmUserRight w;
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.grid()->setCurrentCell(rowOf(w, QStringLiteral("临时")), 0);
        click(w, w.deleteAction());
        QCOMPARE(mc.texts(QStringLiteral("okcancel")), QStringList{QStringLiteral("你确定要删除该记录么？(Y/N)")});
        QCOMPARE(mc.entries.last().title, QStringLiteral("删除"));
        QCOMPARE(grantedIn(f, QStringLiteral("临时")), QStringList{QStringLiteral("<no row>")});
        QCOMPARE(f.logLines().last(), QStringLiteral("删除[操作权限]，类型名称：临时"));
        QCOMPARE(w.rows().size(), 1);
        // The running operator keeps the open record.
        QVERIFY(f.dm.HasRight(QStringLiteral("操作权限设置")));
    }

    void screenshot()
    {
        // Runs only when ZV_SCREENSHOT_DIR is set; otherwise the test is skipped and no image is
        // saved.
        if (qEnvironmentVariableIsEmpty("ZV_SCREENSHOT_DIR")) QSKIP("ZV_SCREENSHOT_DIR not set");
        DmFixture f;
        QVERIFY(f.loginAdmin());
        TfrmUserRight w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        SaveScreenshot(&w, QStringLiteral("rights"));
    }
};

QTEST_MAIN(TstRightsWindow)
#include "tst_rightswindow.moc"
