// The shift handover window opened from the main window: the logged-in
// operator's figures of today, the refresh that reads new rows, the same
// window raised and refreshed by the command again, its sheet and Esc.
#include "mainwindow/MainFixture.h"

#include "core/ui/TfrmMain.h"
#include "core/ui/WindowRegistry.h"
#include "finance/ui/TfrmBanMoney.h"
#include "finance/ui/TfrmOpMoney.h"
#include "support/MessageCapture.h"
#include "devices/PseudoTerminal.h"
#include "finance/FundReceipt.h"

#include <QMenu>
#include <QProcess>
#include "lists/ReportRenderer.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

namespace {

// Inserts a one-item sale for shop '0001' at one second after today's midnight, so it falls inside
// any period that includes today at whatever hour the test runs. Profit and card payment are 0,
// and the amounts go in as text.
void Sale(Database &db, const QString &no, const QString &op, const char *total, const char *cash, const char *change)
{
    db.exec(QStringLiteral("INSERT INTO \"销售单\" (\"单号\",\"开单时间\",\"店号\",\"操作员\",\"数量\",\"总金额\",\"总利润\","
                           "\"现金支付\",\"找零金额\",\"卡内支付\") VALUES (?,?,'0001',?,1,?,0,?,?,0)"),
            {no, Database::sqlDateTime(QDateTime(QDate::currentDate(), QTime(0, 0, 1))), op, QString::fromLatin1(total),
             QString::fromLatin1(cash), QString::fromLatin1(change)});
}

} // namespace

// Each test slot gets a new fixture, message capture and main window from init, and cleanup drops
// them again, so nothing carries over between tests.
class TstHandover : public QObject {
    Q_OBJECT
    std::unique_ptr<MainFixture> fx;
    // The tests check that its entries stay empty, so any message the windows show fails them.
    std::unique_ptr<MessageCapture> messages;
    // Created in init only after grantOnly, so the main window starts with exactly the permissions
    // granted there.
    std::unique_ptr<TfrmMain> main;

    // Looks the handover window up by class name in the main window's registry. The cast gives
    // null when none is open, which the Esc check at the end relies on.
    TfrmBanMoney *window() { return qobject_cast<TfrmBanMoney *>(main->registry().window(QStringLiteral("TfrmBanMoney"))); }
    // "刷新(&R)" pressed from the keyboard: the button focused, then Space.
    static void pressRefresh(TfrmBanMoney *w)
    {
        w->refreshButton()->setFocus();
        QTest::keyClick(w->refreshButton(), Qt::Key_Space);
    }
    // Reads the text of the figure with the given caption, full-width colon included, from the
    // window open now.
    QString value(const char *caption) { return window()->figure(QString::fromUtf8(caption))->text(); }

private slots:
    void init()
    {
        fx = std::make_unique<MainFixture>();
        QVERIFY(fx->started());
        messages = std::make_unique<MessageCapture>(true);
        // No permission is granted: the handover command still works, while the fund summary first
        // refuses.
        fx->grantOnly({});
        main = std::make_unique<TfrmMain>();
        main->resize(1280, 800);
        main->show();
        // The window is made active and waited for, because the key clicks below go to focused
        // widgets.
        QApplication::setActiveWindow(main.get());
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
    }
    // Tears down in reverse order. The main window and its child windows go before the capture,
    // and settle() runs while the fixture still exists.
    void cleanup()
    {
        main.reset();
        messages.reset();
        settle();
        fx.reset();
    }

    // Worked figures: only S1 is the admin's, so there is one sale of 100.00. Cash paid is 100.00
    // − 14.50 change = 85.50. Income 500 and expense −200 give 汇总金额 300.00, and 合计金额 is 100.00 +
    // 300.00 = 400.00.
    void figuresOfTheLoggedInOperator()
    {
        Database &db = fx->dm.db();
        // The card-less member that setting up wrote today is not this shift's card.
        db.exec(QStringLiteral("DELETE FROM \"会员档案\""));
        Sale(db, QStringLiteral("S1"), TestDb::adminName(), "100.00", "100.00", "14.50");
        Sale(db, QStringLiteral("S2"), QStringLiteral("别人"), "40.00", "40.00", "0");
        // Both rows are stamped now and by the admin; the negative one appears as an expense of
        // 200.00.
        db.exec(QStringLiteral("INSERT INTO \"日常收支信息\" (\"店号\",\"收支金额\",\"登记日期\",\"操作员\") VALUES ('0001',500,?,?),('0001',-200,?,?)"),
                {Database::sqlDateTime(QDateTime::currentDateTime()), TestDb::adminName(),
                 Database::sqlDateTime(QDateTime::currentDateTime()), TestDb::adminName()});
        // The command is enabled and runs although init granted no permission.
        QVERIFY(main->commandAction(QStringLiteral("交班统计"))->isEnabled());
        QVERIFY(main->RunCommand(QStringLiteral("交班统计")));
        settle();
        TfrmBanMoney *w = window();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("交班信息"));
        // The operator is the logged-in one and cannot be edited here; the period defaults to
        // today at both ends.
        QCOMPARE(w->operatorBox()->text(), TestDb::adminName());
        QVERIFY(w->operatorBox()->isReadOnly());
        QCOMPARE(w->startBox()->date(), QDate::currentDate());
        QCOMPARE(w->endBox()->date(), QDate::currentDate());
        QCOMPARE(value("销售总数："), QStringLiteral("1"));
        QCOMPARE(value("销售总额："), QStringLiteral("100.00"));
        QCOMPARE(value("现金支付金额："), QStringLiteral("85.50"));
        QCOMPARE(value("办卡数量："), QStringLiteral("0"));
        QCOMPARE(value("供应商退货总额："), QStringLiteral("0.00"));
        QCOMPARE(value("汇总金额："), QStringLiteral("300.00"));
        QCOMPARE(value("日常收入："), QStringLiteral("500.00"));
        QCOMPARE(value("日常支出："), QStringLiteral("200.00"));
        QCOMPARE(value("合计金额："), QStringLiteral("400.00"));
        QCOMPARE(value("合计现金总额："), QStringLiteral("400.00"));
        // No receipt printer on this workstation.
        QVERIFY(!w->receiptAction()->isEnabled());
        // Saves a picture of the window only when ZV_SHOT names a file; no check depends on it.
        if (!qEnvironmentVariableIsEmpty("ZV_SHOT")) w->grab().save(qEnvironmentVariable("ZV_SHOT"));

        // Figures change on refresh only: the refresh reads the new sale.
        Sale(db, QStringLiteral("S3"), TestDb::adminName(), "20.00", "20.00", "0");
        // S3 is already in the table, but the figures shown are still those of the last read.
        QCOMPARE(value("销售总额："), QStringLiteral("100.00"));
        pressRefresh(w);
        // After the refresh: 100.00 + 20.00 = 120.00.
        QCOMPARE(value("销售总额："), QStringLiteral("120.00"));

        // Yesterday alone: nothing.
        w->startBox()->setDate(QDate::currentDate().addDays(-1));
        // Every row written above is dated today, so a period of yesterday alone finds none of
        // them.
        w->endBox()->setDate(QDate::currentDate().addDays(-1));
        pressRefresh(w);
        QCOMPARE(value("销售总额："), QStringLiteral("0.00"));
        QCOMPARE(value("合计金额："), QStringLiteral("0.00"));

        // The command again: the same window, for the operator logged in.
        QVERIFY(main->RunCommand(QStringLiteral("交班统计")));
        settle();
        // The same pointer: the command raises the open window instead of creating a second one.
        QCOMPARE(window(), w);
        QCOMPARE(value("销售总额："), QStringLiteral("0.00")); // the period stays as set
        // setPeriod moves both date boxes back to today before the refresh.
        w->setPeriod({QDate::currentDate(), QDate::currentDate()});
        pressRefresh(w);
        QCOMPARE(value("销售总额："), QStringLiteral("120.00"));

        // The directory and the files written into it are removed when it goes out of scope.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("交班信息.xlsx"));
        QVERIFY(w->exportTo(path));
        QVERIFY(QFileInfo(path).size() > 0);
        // Once the export succeeds, no file named like it with ".part" appended is left.
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".part")));
        QVERIFY(messages->entries.isEmpty());

        // "普通打印": the figures as a report, read back from its PDF.
        QVERIFY(w->plainPrintAction()->isEnabled());
        QCOMPARE(w->plainPrintAction()->text(), QStringLiteral("普通打印"));
        const QString pdf = dir.filePath(QStringLiteral("交班信息.pdf"));
        // Renders the plain report of the current figures to a PDF, which pdftotext then turns
        // back into text.
        QVERIFY(ReportRenderer(w->plainReport()).writePdf(pdf));
        QProcess text;
        // pdftotext must be on the PATH. "-layout" keeps the lines as laid out, and "-" sends the
        // text to standard output.
        text.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        // After setPeriod the period is today at both ends. On failure the whole extracted text is
        // printed.
        QVERIFY2(printed.contains(QStringLiteral("交班信息(当班期段：%1 至 %1)").arg(today)), qPrintable(printed));
        QVERIFY(printed.contains(QStringLiteral("操作员：") + TestDb::adminName()));
        QVERIFY(printed.contains(QStringLiteral("【销售信息】")));
        QVERIFY(printed.contains(QStringLiteral("销售总额：")));
        QVERIFY(printed.contains(QStringLiteral("120.00")));
        QVERIFY(printed.contains(QStringLiteral("合计金额：")));

        // Esc in the window closes it, after which the registry no longer finds it.
        QTest::keyClick(w->startBox(), Qt::Key_Escape);
        settle();
        QVERIFY(!window());
    }

    // "小票打印" from the print button's menu: the handover receipt on the
    // receipt printer's port, with the paper feed.
    void receiptToThePort()
    {
        // The receipt printer port is set to the pseudo terminal's slave path, and what is written
        // there is read back through pty.
        zv::PseudoTerminal pty;
        QVERIFY(pty.isValid());
        // With these settings receiptAction is enabled, unlike in the first test: receipt printer
        // on, port set, two feed lines, one copy.
        fx->dm.Device.是否有小票机 = true;
        fx->dm.Device.小票机类型 = QStringLiteral("POS小票机");
        fx->dm.Device.小票打印机端口 = pty.slavePath();
        fx->dm.Device.小票机走纸行数 = 2;
        fx->dm.Param.小票打印份数 = 1;
        Sale(fx->dm.db(), QStringLiteral("S1"), TestDb::adminName(), "100.00", "100.00", "14.50");
        QVERIFY(main->RunCommand(QStringLiteral("交班统计")));
        settle();
        TfrmBanMoney *w = window();
        QVERIFY(w);
        QVERIFY(w->receiptAction()->isEnabled());
        // The receipt action belongs to the print button's menu, so its parent is that menu.
        auto *menu = qobject_cast<QMenu *>(w->receiptAction()->parent());
        QVERIFY(menu);
        QTest::mouseClick(w->printButton(), Qt::LeftButton);
        QTRY_VERIFY(menu->isVisible());
        // "普通打印" first, then "小票打印".
        QCOMPARE(menu->actions().value(1), w->receiptAction());
        // The menu opens with no item active. The first Down lands on 普通打印, the second on 小票打印,
        // and Return triggers it.
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        // The expected bytes come from the same receipt functions, fed the window's own period and
        // figures and the feed of 2 set above, so the comparison is byte for byte.
        const QByteArray expected = zv::PortReceiptBytes(
            fund::ReceiptOf({QStringLiteral("交班信息"), w->period(), TestDb::adminName(), false}, w->figures()), 2);
        // Reads exactly as many bytes as expected.
        const QByteArray got = pty.read(int(expected.size()));
        QCOMPARE(got, expected);
        // The same 85.50 cash as in the first test appears on the receipt.
        QVERIFY(got.contains(zv::ReceiptBytes(QStringLiteral("现金支付:85.50"))));
        QVERIFY(messages->entries.isEmpty());
    }

    // The fund summary: every operator, this week from Sunday, the deposit
    // adjustments after the period taken off, one shop or all.
    void fundSummaryOfTheWeek()
    {
        Database &db = fx->dm.db();
        // Members are cleared first, so M1 below is the only card.
        db.exec(QStringLiteral("DELETE FROM \"会员档案\""));
        db.exec(QStringLiteral("INSERT INTO \"店面信息\" (\"编号\",\"名称\") VALUES ('0002','二店')"));
        Sale(db, QStringLiteral("S1"), TestDb::adminName(), "100.00", "100.00", "14.50");
        Sale(db, QStringLiteral("S2"), QStringLiteral("别人"), "40.00", "40.00", "0");
        // S2 moves to shop 0002, so the one-shop refresh below sees only it.
        db.exec(QStringLiteral("UPDATE \"销售单\" SET \"店号\"='0002' WHERE \"单号\"='S2'"));
        // M1 registers now at shop 0001 with a deposit of 30.
        db.exec(QStringLiteral("INSERT INTO \"会员档案\" (\"编号\",\"卡号\",\"店号\",\"登记日期\",\"操作员\",\"办卡押金\") VALUES ('M1','C1','0001',?,?,30)"),
                {Database::sqlDateTime(QDateTime::currentDateTime()), TestDb::adminName()});
        // The adjustment of 5 is dated two days ahead, after the period, and so is taken off: 30 −
        // 5 = 25.00.
        db.exec(QStringLiteral("INSERT INTO \"会员办卡押金处理\" (\"店号\",\"会员编号\",\"金额\",\"处理日期\",\"操作员\") VALUES ('0001','M1',5,?,?)"),
                {Database::sqlDateTime(QDateTime(QDate::currentDate().addDays(2), QTime(9, 0))), TestDb::adminName()});

        // Without 查看资金汇总信息 the command fails with exactly one message and opens no window.
        QVERIFY(!main->RunCommand(QStringLiteral("本周资金信息汇总信息")));
        settle();
        QCOMPARE(messages->texts(QStringLiteral("error")) + messages->texts(QStringLiteral("information")),
                 QStringList{QStringLiteral("您没有这个权限!")});
        QVERIFY(!main->registry().window(QStringLiteral("TfrmMoney")));
        // Cleared so that the final empty check covers only what follows.
        messages->clear();

        fx->grantOnly({QStringLiteral("查看资金汇总信息")});
        QVERIFY(main->RunCommand(QStringLiteral("本周资金信息汇总信息")));
        settle();
        auto *w = qobject_cast<TfrmMoney *>(main->registry().window(QStringLiteral("TfrmMoney")));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("本周资金信息汇总"));
        const QDate today = QDate::currentDate();
        // dayOfWeek runs from 1 (Monday) to 7 (Sunday), and % 7 turns Sunday into 0. On a
        // Wednesday the start is 3 days back; on a Sunday it is today.
        QCOMPARE(w->startBox()->date(), today.addDays(-(today.dayOfWeek() % 7)));
        QCOMPARE(w->startBox()->date().dayOfWeek(), 7);
        // In this mode the start date is fixed.
        QVERIFY(!w->startBox()->isEnabled());
        QCOMPARE(w->shopBox()->itemText(0), QStringLiteral("所有店面"));
        // Shops are listed as "code|name" after 所有店面 at index 0.
        QVERIFY(w->shopBox()->findText(QStringLiteral("0002|二店")) > 0);
        // Every operator and every shop: 100.00 + 40.00.
        QCOMPARE(w->figure(QStringLiteral("销售总额："))->text(), QStringLiteral("140.00"));
        // (100.00 − 14.50) + 40.00 = 125.50.
        QCOMPARE(w->figure(QStringLiteral("现金支付金额："))->text(), QStringLiteral("125.50"));
        QCOMPARE(w->figure(QStringLiteral("办卡押金总额："))->text(), QStringLiteral("25.00"));
        // 140.00 of sales + 25.00 of deposits.
        QCOMPARE(w->figure(QStringLiteral("合计金额："))->text(), QStringLiteral("165.00"));
        if (!qEnvironmentVariableIsEmpty("ZV_SHOT2")) w->grab().save(qEnvironmentVariable("ZV_SHOT2"));

        // One shop: chosen from the box by keys, then refreshed.
        w->shopBox()->setFocus();
        // One Down from 所有店面 lands on shop 0002, which the box lists next.
        QTest::keyClick(w->shopBox(), Qt::Key_Down);
        QCOMPARE(w->shopBox()->currentText(), QStringLiteral("0002|二店"));
        pressRefresh(w);
        // Only S2 counts. M1 belongs to shop 0001, so there is no deposit.
        QCOMPARE(w->figure(QStringLiteral("销售总额："))->text(), QStringLiteral("40.00"));
        QCOMPARE(w->figure(QStringLiteral("办卡押金总额："))->text(), QStringLiteral("0.00"));

        // Another mode raises the same window with its period.
        QVERIFY(main->RunCommand(QStringLiteral("历史资金信息汇总信息")));
        settle();
        QCOMPARE(main->registry().window(QStringLiteral("TfrmMoney")), w);
        QCOMPARE(w->windowTitle(), QStringLiteral("历史资金信息汇总"));
        // The history mode starts from 2000-01-01.
        QCOMPARE(w->startBox()->date(), QDate(2000, 1, 1));
        QVERIFY(messages->entries.isEmpty());
    }

    // The per-operator summary of the current shop: one row per operator,
    // on three pages, and its sheet.
    void operatorSummaryOfTheMonth()
    {
        Database &db = fx->dm.db();
        db.exec(QStringLiteral("DELETE FROM \"会员档案\""));
        Sale(db, QStringLiteral("S1"), TestDb::adminName(), "100.00", "100.00", "14.50");
        Sale(db, QStringLiteral("S2"), TestDb::adminName(), "40.00", "40.00", "0");
        // S1 goes to the workstation's shop and S2 to another one, so only S1 counts.
        db.exec(QStringLiteral("UPDATE \"销售单\" SET \"店号\"=? WHERE \"单号\"='S1'"), {fx->dm.ShopNo});
        db.exec(QStringLiteral("UPDATE \"销售单\" SET \"店号\"='另一店' WHERE \"单号\"='S2'"));
        fx->grantOnly({QStringLiteral("查看资金汇总信息")});
        QVERIFY(main->RunCommand(QStringLiteral("本月操作员资金汇总信息")));
        settle();
        auto *w = qobject_cast<TfrmOpMoney *>(main->registry().window(QStringLiteral("TfrmOpMoney")));
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("本月操作员资金信息汇总"));
        // The month mode starts on the first day of the current month.
        QCOMPARE(w->startBox()->date(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
        QCOMPARE(w->tabs()->count(), 3);
        QCOMPARE(w->tabs()->tabText(2), QStringLiteral("|>报损信息与日常收支信息及综合资金汇总<|"));
        // One row per operator in 管理员档案, with or without sales.
        const int operators = db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"管理员档案\"")).toInt();
        QTableWidget *sales = w->list(0);
        QCOMPARE(sales->rowCount(), operators);
        int adminRow = -1;
        // Row order is not assumed: the admin's row is found by the name in column 0.
        for (int r = 0; r < sales->rowCount(); ++r)
            if (sales->item(r, 0)->text() == TestDb::adminName()) adminRow = r;
        QVERIFY(adminRow >= 0);
        QCOMPARE(sales->horizontalHeaderItem(2)->text(), QStringLiteral("销售总额"));
        QCOMPARE(sales->item(adminRow, 2)->text(), QStringLiteral("100.00")); // the other shop's sale is not here
        // Column 7 holds the cash paid, 100.00 − 14.50.
        QCOMPARE(sales->item(adminRow, 7)->text(), QStringLiteral("85.50"));
        // List 6 also shows the admin's 100.00, in its column 1.
        QCOMPARE(w->list(6)->item(adminRow, 1)->text(), QStringLiteral("100.00"));
        if (!qEnvironmentVariableIsEmpty("ZV_SHOT3")) w->grab().save(qEnvironmentVariable("ZV_SHOT3"));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("操作员.xlsx"));
        QVERIFY(w->exportTo(path));
        QVERIFY(QFileInfo(path).size() > 0);
        QVERIFY(messages->entries.isEmpty());
        // Esc goes to the focused start box and closes the window.
        w->startBox()->setFocus();
        QTest::keyClick(w->startBox(), Qt::Key_Escape);
        settle();
        QVERIFY(!main->registry().window(QStringLiteral("TfrmOpMoney")));
    }
};

QTEST_MAIN(TstHandover)
#include "tst_handover.moc"
