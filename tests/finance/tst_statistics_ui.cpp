// The statistics window and the rankings opened from the main window and
// driven by keys: a day and a month computed through their dialogs, a day
// refused twice and refreshed, the detail window, the printed report and the
// banded sheet, a deletion; the goods ranking of today and of the week with
// F2/F3, its chart, its PDF (read back with pdftotext) and its sheet.
// ZV_SHOT=<folder> saves each window as a PNG there.
#include "mainwindow/MainFixture.h"

#include "core/ui/TfrmMain.h"
#include "core/ui/WindowRegistry.h"
#include "finance/PeriodStatistics.h"
#include "finance/ui/TfrmMoneyInfo.h"
#include "finance/ui/TfrmMoneyRec.h"
#include "finance/ui/TfrmSaleSort.h"
#include "finance/ui/TfrmStatTimes.h"
#include "lists/ReportRenderer.h"
#include "spreadsheets/ZipReader.h"
#include "support/MessageCapture.h"

#include <QAction>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Turns a UTF-8 literal into a QString; every Chinese command name, right, title and message below
// goes through it so comparisons are made on the same text.
QString S(const char *t) { return QString::fromUtf8(t); }

// Does nothing unless ZV_SHOT is set. Otherwise it grabs the widget as it is drawn at that moment
// and saves it as <name>.png, so call it only after the window is shown and sized.
void Shot(QWidget *w, const QString &name)
{
    if (qEnvironmentVariableIsEmpty("ZV_SHOT")) return;
    w->grab().save(QDir(qEnvironmentVariable("ZV_SHOT")).filePath(name + QStringLiteral(".png")));
}

// Inserts one sales slip for shop '0001', made by the admin, with quantity 1 and profit 0. The
// total is also stored as the cash paid, with no change and no card payment. Totals are passed as
// decimal text such as "20.50", not as doubles. The member name is empty unless one is given.
void Sale(Database &db, const QString &no, const QDateTime &when, const char *total, const QString &member = QString())
{
    db.exec(QStringLiteral("INSERT INTO \"销售单\" (\"单号\",\"开单时间\",\"店号\",\"操作员\",\"数量\",\"总金额\",\"总利润\","
                           "\"现金支付\",\"找零金额\",\"卡内支付\",\"会员姓名\") VALUES (?,?,'0001',?,1,?,0,?,0,0,?)"),
            {no, Database::sqlDateTime(when), TestDb::adminName(), QString::fromLatin1(total), QString::fromLatin1(total), member});
}

// Inserts one sale line of type '饮料' under slip 'NO.1'. goodsRanking adds only these lines and no
// slips, yet still gets rows, so the goods ranking is built from lines alone.
void Line(Database &db, const QDateTime &when, const QString &name, double qty, const char *amount)
{
    db.exec(QStringLiteral("INSERT INTO \"销售单信息\" (\"销售单号\",\"销售时间\",\"商品名称\",\"商品类型\",\"数量\",\"合计金额\") "
                           "VALUES ('NO.1',?,?,'饮料',?,?)"),
            {Database::sqlDateTime(when), name, qty, QString::fromLatin1(amount)});
}

// Runs pdftotext in layout mode, writing to standard output ("-"). If the tool is missing or takes
// more than 30 s, this returns an empty string, so the callers' contains() checks fail instead of
// hanging.
QString PdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000)) return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Returns the raw XML of the first worksheet in the xlsx archive. The tests look for substrings of
// it, such as mergeCell ranges and cell addresses, and do not parse it.
QString SheetXml(const QString &path)
{
    ZipReader zip;
    zip.open(path);
    return QString::fromUtf8(zip.read(zip.find("xl/worksheets/sheet1.xml")));
}

// Presses a button from the keyboard: focused, then Space.
void Press(QPushButton *b)
{
    // Space clicks a QPushButton only when the button has focus, so the focus must be set before
    // the key is sent.
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Space);
}

} // namespace

// Each test slot gets a fresh fixture, message capture and main window from init(), and cleanup()
// tears them down in the reverse order.
class TstStatisticsUi : public QObject {
    Q_OBJECT
    std::unique_ptr<MainFixture> fx;
    std::unique_ptr<MessageCapture> messages;
    std::unique_ptr<TfrmMain> main;

    // Looks up the open window by its class name in the main window's registry. It yields null
    // when the cast fails, and the tests use a null result to check that a window was closed.
    template <typename T> T *window(const char *cls) { return qobject_cast<T *>(main->registry().window(QString::fromUtf8(cls))); }

private slots:
    void init()
    {
        fx = std::make_unique<MainFixture>();
        QVERIFY(fx->started());
        messages = std::make_unique<MessageCapture>(true);
        // Only the statistics read-write right and the ranking query right are granted, and this
        // happens before the main window is constructed.
        fx->grantOnly({S("信息统计管理_读写"), S("排行榜信息查询")});
        main = std::make_unique<TfrmMain>();
        main->resize(1280, 800);
        main->show();
        QApplication::setActiveWindow(main.get());
        // Key clicks from QTest reach the focused widget only in the active window, so each test
        // starts only after the main window is active.
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
    }
    void cleanup()
    {
        // The hooks set in statisticsWindow capture that slot's locals by reference. Clearing the
        // hook here stops a later test from calling a lambda whose captured locals no longer
        // exist.
        TfrmMoneyRec::SetDialogHook({});
        main.reset();
        messages.reset();
        // Handles pending events, including deferred deletions of the closed windows, before the
        // fixture and its database are destroyed.
        settle();
        fx.reset();
    }

    void statisticsWindow()
    {
        Database &db = fx->dm.db();
        const QDate today = QDate::currentDate();
        // The two slips sit at 00:00:01 and 23:59:59. The day total of 100.00 + 20.50 = 120.50
        // checked below therefore holds only if both ends of the day are counted.
        Sale(db, QStringLiteral("S1"), QDateTime(today, QTime(0, 0, 1)), "100.00");
        Sale(db, QStringLiteral("S2"), QDateTime(today, QTime(23, 59, 59)), "20.50");
        QVERIFY(main->RunCommand(S("信息统计管理")));
        settle();
        auto *w = window<TfrmMoneyRec>("TfrmMoneyRec");
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), S("信息统计管理"));
        // No row exists yet, so details cannot be opened.
        QVERIFY(!w->detailAction()->isEnabled());
        QVERIFY(w->periodAction(TfrmMoneyRec::Period::Day)->isEnabled());

        // "日常统计" -> "新增": today's name preset; the name typed anew, then
        // "确定(&O)" twice: stored, then refused as stored already; Esc.
        int dialogs = 0;
        // The hook receives the dialog that the add action builds. All of its checks run before
        // trigger() returns, which the dialogs == 1 check right after the trigger confirms.
        TfrmMoneyRec::SetDialogHook([&](TfrmStatTimes &d) {
            ++dialogs;
            d.show();
            QCOMPARE(d.windowTitle(), S("日常统计"));
            QCOMPARE(d.nameBox()->text(), S("全部店面(") + today.toString(QStringLiteral("yyyy-MM-dd")) + S(")统计"));
            QCOMPARE(d.shopBox()->currentText(), S("所有店面"));
            d.nameBox()->setFocus();
            d.nameBox()->selectAll();
            QTest::keyClicks(d.nameBox(), QStringLiteral("today-stat"));
            Shot(&d, QStringLiteral("TfrmDayTimes"));
            // The first OK stores the statistics and reports "操作完毕" while leaving the dialog open.
            // The second OK, for the same date, is refused with the error that tells the user to
            // refresh instead.
            Press(d.okButton());
            QCOMPARE(messages->texts(QStringLiteral("information")), QStringList{S("操作完毕")});
            Press(d.okButton());
            QCOMPARE(messages->texts(QStringLiteral("error")).value(0),
                     S("关于该统计日期的统计信息已经存在,不能进行该日期的统计操作,如需要重新统计,请进入[日常统计]->[刷新]"));
            // A blank name is refused with the field focused.
            d.nameBox()->clear();
            Press(d.okButton());
            QCOMPARE(messages->texts(QStringLiteral("error")).value(1), S("统计名称不能为空,请您重新输入"));
            QCOMPARE(d.focusWidget(), d.nameBox());
            // stored() of 1 shows that neither the refused duplicate nor the blank name added a
            // second row.
            QTest::keyClick(&d, Qt::Key_Escape);
            QVERIFY(!d.isVisible());
            QCOMPARE(d.stored(), 1);
        });
        w->addAction(TfrmMoneyRec::Period::Day)->trigger();
        QCOMPARE(dialogs, 1);
        QCOMPARE(w->pages().AllCount, 1);
        QCOMPARE(w->pages().Page.value(0, S("统计名称")).toString(), QStringLiteral("today-stat"));
        QCOMPARE(w->pages().Page.value(0, S("统计属性")).toString(), S("日常统计"));
        // 100.00 + 20.50 = 120.50, the two slips of today.
        QCOMPARE(Money::fromVariant(w->pages().Page.value(0, S("(销售信息)销售总额"))).toString(), QStringLiteral("120.50"));
        QVERIFY(w->detailAction()->isEnabled());
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作日志\" WHERE \"事件\" LIKE ?"), {S("新增[统计信息];统计名称:today-stat;%")}).toLongLong(), 1);

        // A new sale, then "刷新" on the row: only the row's own kind is offered.
        Sale(db, QStringLiteral("S3"), QDateTime(today, QTime(12, 0)), "9.50");
        // A row must be current before the menu is shown, because the refresh actions are enabled
        // by the kind of the current row.
        w->grid()->setCurrentIndex(w->model()->index(0, 0));
        // The enabled state of the refresh actions is set when the menu is about to show, so the
        // signal is emitted directly instead of opening the menu.
        emit w->periodMenu(TfrmMoneyRec::Period::Day)->aboutToShow();
        QVERIFY(w->refreshAction(TfrmMoneyRec::Period::Day)->isEnabled());
        QVERIFY(!w->refreshAction(TfrmMoneyRec::Period::Month)->isEnabled());
        messages->clear();
        TfrmMoneyRec::SetDialogHook([&](TfrmStatTimes &d) {
            d.show();
            QCOMPARE(d.windowTitle(), S("日常统计(刷新)"));
            QCOMPARE(d.nameBox()->text(), QStringLiteral("today-stat"));
            Press(d.okButton());
            QCOMPARE(d.result(), int(QDialog::Accepted));
        });
        // The new 9.50 slip brings the total to 120.50 + 9.50 = 130.00. The row count stays at 1
        // and the current row stays at 0, so a refresh rewrites the row in place.
        w->refreshAction(TfrmMoneyRec::Period::Day)->trigger();
        QCOMPARE(messages->texts(), QStringList{S("操作完毕")});
        QCOMPARE(w->pages().AllCount, 1);
        QCOMPARE(Money::fromVariant(w->pages().Page.value(0, S("(销售信息)销售总额"))).toString(), QStringLiteral("130.00"));
        QCOMPARE(w->grid()->currentIndex().row(), 0);

        // "月度统计" -> "新增": this month.
        TfrmMoneyRec::SetDialogHook([&](TfrmStatTimes &d) {
            d.show();
            // The month box is preset to the current month as two digits, for example "03".
            QCOMPARE(d.monthBox()->currentText(), today.toString(QStringLiteral("MM")));
            Shot(&d, QStringLiteral("TfrmMonthTimes"));
            Press(d.okButton());
            // Esc on the cancel button closes the dialog after the month was stored by OK.
            QTest::keyClick(d.cancelButton(), Qt::Key_Escape);
        });
        w->addAction(TfrmMoneyRec::Period::Month)->trigger();
        QCOMPARE(w->pages().AllCount, 2);
        w->resize(1200, 600);
        // The sums of its many money columns do not widen the window past a screen.
        QVERIFY2(w->minimumSizeHint().width() <= 1024, qPrintable(QString::number(w->minimumSizeHint().width())));
        QVERIFY(w->width() <= 1200);
        Shot(w, QStringLiteral("TfrmMoneyRec"));

        // "详细信息" on the month's row (newest first).
        w->grid()->setCurrentIndex(w->model()->index(0, 0));
        QString detailTitle, detailTotal;
        // trigger() below blocks while the detail dialog runs modally, so this zero-delay timer
        // fires inside that dialog's loop. If no TfrmMoneyInfo is the active modal widget, nothing
        // is captured and the comparisons after the trigger fail.
        QTimer::singleShot(0, this, [&] {
            auto *info = qobject_cast<TfrmMoneyInfo *>(QApplication::activeModalWidget());
            if (!info) return;
            detailTitle = info->windowTitle();
            detailTotal = info->value(S("(销售信息)销售总额"))->text();
            Shot(info, QStringLiteral("TfrmMoneyInfo"));
            QTest::keyClick(info, Qt::Key_Escape);
        });
        w->detailAction()->trigger();
        // The month row is the one at index 0, and its total is 130.00 because all three slips
        // fall in the current month.
        QCOMPARE(detailTitle, S("统计信息：月度统计 － 全部店面(") + today.toString(QStringLiteral("yyyy-MM")) + S("月度)统计　统计店面：所有店面"));
        QCOMPARE(detailTotal, QStringLiteral("130.00"));

        // The printed report of every row, read back.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("统计.pdf"));
        // The report is built from the definition for all rows, both the day row and the month
        // row, and is then read back as text.
        QVERIFY(ReportRenderer(w->reportDefinition(w->AllRows())).writePdf(pdf));
        const QString text = PdfText(pdf);
        QVERIFY2(text.contains(QStringLiteral("today-stat")), qPrintable(text));
        QVERIFY(text.contains(S("【销售汇总信息】")));
        QVERIFY(text.contains(S("销售总额：")));
        QVERIFY(text.contains(QStringLiteral("130.00")));
        QVERIFY(text.contains(S("第1页")));

        // The banded sheet.
        const QString xlsx = dir.filePath(QStringLiteral("统计信息.xlsx"));
        QVERIFY(w->exportTo(xlsx));
        const QString sheet = SheetXml(xlsx);
        // The sheet's title band spans A1:E1, and the data reaches at least row 4.
        QVERIFY(sheet.contains(QStringLiteral("<mergeCell ref=\"A1:E1\"/>")));
        QVERIFY(sheet.contains(QStringLiteral("today-stat")));
        QVERIFY(sheet.contains(QStringLiteral("r=\"A4\"")));

        // " 删除 " on the current row, answered Yes.
        w->grid()->setCurrentIndex(w->model()->index(0, 0));
        // Row 0 is the month row. The log pattern matches its preset name "全部店面(", while the day
        // row is named today-stat, so one match proves that the month row was the one deleted.
        w->commandAction(S("删除"))->trigger();
        QCOMPARE(w->pages().AllCount, 1);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作日志\" WHERE \"事件\" LIKE ?"), {S("删除[统计信息];统计名称:全部店面(%")}).toLongLong(), 1);

        // Esc closes it.
        w->grid()->setFocus();
        QTest::keyClick(w->grid(), Qt::Key_Escape);
        // Closing completes only once events are processed, after which the registry no longer
        // holds the window.
        settle();
        QVERIFY(!window<TfrmMoneyRec>("TfrmMoneyRec"));

        // The report mode: no period commands, no deletion.
        QVERIFY(main->RunCommand(S("信息统计报表")));
        settle();
        w = window<TfrmMoneyRec>("TfrmMoneyRec");
        QVERIFY(w);
        QVERIFY(!w->periodAction(TfrmMoneyRec::Period::Year)->isVisible());
        QVERIFY(!w->periodAction(TfrmMoneyRec::Period::Day)->isVisible());
        QVERIFY(!w->commandAction(S("删除"))->isVisible());
        QVERIFY(w->detailAction()->isVisible());
    }

    // Each period dialog refuses an empty period field, with the field
    // focused, and stores nothing; a year typed by keys is taken.
    void periodDialogChecks_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        // A negative kind marks the month case in which the month is left empty. std::abs turns it
        // back into the month kind for the dialog.
        QTest::newRow("day") << int(TfrmStatTimes::Kind::Day) << S("统计日期不能为空,请您重新输入");
        QTest::newRow("month without year") << int(TfrmStatTimes::Kind::Month) << S("统计月度的年份不能为空,请您重新输入");
        QTest::newRow("month without month") << -int(TfrmStatTimes::Kind::Month) << S("统计月度的月份不能为空,请您重新输入");
        QTest::newRow("year") << int(TfrmStatTimes::Kind::Year) << S("统计年度不能为空,请您重新输入");
    }
    void periodDialogChecks()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        TfrmStatTimes d(TfrmStatTimes::Kind(std::abs(kind)), false);
        d.show();
        QWidget *field = nullptr;
        // Only the day dialog has a date box. For the month and year kinds, a positive kind clears
        // the typed year and a negative kind picks the month box's empty item.
        if (d.dateBox()) {
            field = d.dateBox();
            d.dateBox()->setFocus();
            d.dateBox()->selectAll();
            QTest::keyClick(d.dateBox(), Qt::Key_Delete);
        } else if (kind < 0) {
            field = d.monthBox();
            d.monthBox()->setCurrentIndex(0); // the empty item
        } else {
            field = d.yearBox();
            d.yearBox()->setFocus();
            d.yearBox()->lineEdit()->selectAll();
            QTest::keyClick(d.yearBox(), Qt::Key_Delete);
        }
        Press(d.okButton());
        QCOMPARE(messages->texts(QStringLiteral("error")), QStringList{message});
        // The focus may sit on a child of the field, such as the combo box's line edit, so either
        // case passes.
        QCOMPARE(d.focusWidget() == field || field->isAncestorOf(d.focusWidget()), true);
        // No row is stored while the check fails.
        QCOMPARE(fx->dm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"信息统计\"")).toLongLong(), 0);
        // This part runs for the "month without year" and "year" rows: they have a year box and a
        // positive kind.
        if (d.yearBox() && kind > 0) {
            // A year typed: the name follows it, and the year is stored.
            QTest::keyClicks(d.yearBox(), QStringLiteral("2024"));
            // Index 0 is the empty item, so index 2 is month 02.
            if (d.monthBox()) d.monthBox()->setCurrentIndex(2);
            QVERIFY(d.nameBox()->text().contains(QStringLiteral("2024")));
            messages->clear();
            Press(d.okButton());
            QCOMPARE(messages->texts(), QStringList{S("操作完毕")});
            const RowSet r = fx->dm.db().fetch(QStringLiteral("SELECT \"开始日期\",\"结束日期\" FROM \"信息统计\""));
            QCOMPARE(r.rows.size(), 1);
            // For a month, 2024-02 gives 2024-02-01 to 2024-02-29, the last day of February in a
            // leap year. For a year, 2024 gives 2024-01-01 to 2024-12-31.
            QCOMPARE(Database::toDateTime(r.value(0, S("开始日期"))).date(), d.monthBox() ? QDate(2024, 2, 1) : QDate(2024, 1, 1));
            QCOMPARE(Database::toDateTime(r.value(0, S("结束日期"))).date(), d.monthBox() ? QDate(2024, 2, 29) : QDate(2024, 12, 31));
        }
    }

    void goodsRanking()
    {
        Database &db = fx->dm.db();
        const QDate today = QDate::currentDate();
        // dayOfWeek() runs from 1 (Monday) to 7 (Sunday), and % 7 maps Sunday to 0. A Wednesday
        // (3) therefore goes back 3 days, and a Sunday stays on itself.
        const QDate sunday = today.addDays(-(today.dayOfWeek() % 7));
        // Today gives 可乐 10 + 5 = 15 units for 30.00 + 15.00 = 45.00, and 面包 2 units for 50.00.
        // The 牛奶 line is 40 days old, so it falls outside today and this week.
        Line(db, QDateTime(today, QTime(0, 0, 0)), S("可乐"), 10, "30.00");
        Line(db, QDateTime(today, QTime(9, 0)), S("面包"), 2, "50.00");
        Line(db, QDateTime(today, QTime(23, 59, 59)), S("可乐"), 5, "15.00");
        Line(db, QDateTime(today.addDays(-40), QTime(9, 0)), S("牛奶"), 100, "999.00");
        QVERIFY(main->RunCommand(S("今日商品销售统计排行信息")));
        settle();
        auto *w = window<TfrmSaleSort>("TfrmSaleSort");
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), S("今日销售统计排行信息"));
        QCOMPARE(w->tabs()->tabText(0), S("|>>今日销售统计排行信息[明细表]<<|"));
        QCOMPARE(w->tabs()->tabText(1), S("|>>今日销售统计排行信息[前10名图示]<<|"));
        // For today the start date is fixed, so its box is disabled.
        QVERIFY(!w->startBox()->isEnabled());
        QCOMPARE(w->table()->rowCount(), 2);
        // The rows are ranked by amount: 面包 at 50.00 comes before 可乐 at 45.00.
        QCOMPARE(w->table()->item(0, 0)->text(), S("面包"));
        QCOMPARE(w->table()->item(1, 2)->text(), QStringLiteral("45.00"));
        // The chart: one bar per row, the amounts.
        auto barValues = [&] {
            QList<double> v;
            const auto series = w->chart()->series();
            if (series.size() != 1) return v;
            const auto sets = static_cast<QBarSeries *>(series.first())->barSets();
            for (int i = 0; i < sets.first()->count(); ++i) v << sets.first()->at(i);
            return v;
        };
        QCOMPARE(barValues(), (QList<double>{50.0, 45.0}));

        // F3: by quantity; F2: back to the amount.
        w->table()->setFocus();
        // By quantity, 可乐 at 15 comes before 面包 at 2, and the bars follow the new order.
        QTest::keyClick(w->table(), Qt::Key_F3);
        QVERIFY(w->quantityRadio()->isChecked());
        QCOMPARE(w->table()->item(0, 0)->text(), S("可乐"));
        QCOMPARE(w->table()->item(0, 1)->text(), QStringLiteral("15"));
        QCOMPARE(barValues(), (QList<double>{15.0, 2.0}));
        w->resize(800, 560);
        Shot(w, QStringLiteral("TfrmSaleSort-list"));
        w->tabs()->setCurrentIndex(1);
        Shot(w, QStringLiteral("TfrmSaleSort-chart"));
        // The table still has focus after the tab change, so F2 reaches it.
        QTest::keyClick(w->table(), Qt::Key_F2);
        QCOMPARE(w->table()->item(0, 0)->text(), S("面包"));

        // The printed ranking: the chart page and the list.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("排行.pdf"));
        QVERIFY(w->writePdf(pdf));
        if (!qEnvironmentVariableIsEmpty("ZV_SHOT")) QFile::copy(pdf, QDir(qEnvironmentVariable("ZV_SHOT")).filePath(QStringLiteral("ranking.pdf")));
        const QString text = PdfText(pdf);
        QVERIFY2(text.contains(S("今日销售统计排行信息")), qPrintable(text));
        QVERIFY(text.contains(S("打印时间:")));
        QVERIFY(text.contains(S("商品名称")) && text.contains(S("销售数量")) && text.contains(S("销售金额")));
        QVERIFY(text.contains(S("面包")) && text.contains(QStringLiteral("50.00")));
        // A second page is printed, holding the chart page and the list.
        QVERIFY(text.contains(S("第2页")));
        // The chart of the order chosen last (amounts, up to 55.00), not of
        // the quantities shown before.
        QVERIFY(text.contains(QStringLiteral("55.00")));
        QVERIFY(!text.contains(QStringLiteral("16.5")));
        // The chart is drawn into the PDF as vector paths, not as a picture.
        QProcess images;
        images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        images.waitForFinished(30000);
        // pdfimages -list prints two header lines and then one line per image, so exactly two
        // lines means the PDF holds no images.
        QCOMPARE(QString::fromUtf8(images.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2);

        // The sheet.
        const QString xlsx = dir.filePath(QStringLiteral("排行.xlsx"));
        QVERIFY(w->exportTo(xlsx));
        const QString sheet = SheetXml(xlsx);
        QVERIFY(sheet.contains(S("商品名称")));
        QVERIFY(sheet.contains(S("面包")));
        // The 40-day-old 牛奶 line stays out of today's sheet.
        QVERIFY(!sheet.contains(S("牛奶")));

        // This week, from the same window: from Sunday.
        QVERIFY(main->RunCommand(S("本周商品销售统计排行信息")));
        settle();
        // The week command reuses the open ranking window instead of opening a second one.
        QCOMPARE(window<TfrmSaleSort>("TfrmSaleSort"), w);
        QCOMPARE(w->windowTitle(), S("本周销售统计排行信息"));
        QCOMPARE(w->startBox()->date(), sunday);
        // All history: from the first sale, the dates left open.
        QVERIFY(main->RunCommand(S("历史商品销售统计排行信息")));
        settle();
        // For the history command, the start date becomes that of the oldest line, 40 days ago.
        // With it, 牛奶 at 999.00 joins the list and ranks first.
        QCOMPARE(w->startBox()->date(), today.addDays(-40));
        QCOMPARE(w->table()->rowCount(), 3);
        QCOMPARE(w->table()->item(0, 0)->text(), S("牛奶"));
        // None of the ranking commands raised a message box.
        QVERIFY(messages->entries.isEmpty());

        QTest::keyClick(w->table(), Qt::Key_Escape);
        settle();
        QVERIFY(!window<TfrmSaleSort>("TfrmSaleSort"));
    }

    void memberRankingWithoutSales()
    {
        // No sales are inserted, so the member ranking opens with nothing to rank.
        QVERIFY(main->RunCommand(S("本月会员购买统计排行信息")));
        settle();
        auto *w = window<TfrmMemSaleSort>("TfrmMemSaleSort");
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), S("本月会员购买统计排行信息"));
        QCOMPARE(w->amountRadio()->text(), S("购买金额【F2】"));
        // The start date of "this month" is the first day of the current month.
        QCOMPARE(w->startBox()->date(), QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1));
        QCOMPARE(w->table()->rowCount(), 0);
        // With no rows, the chart has no series at all, not an empty series.
        QVERIFY(w->chart()->series().isEmpty());
        QVERIFY(messages->entries.isEmpty());
    }
};

QTEST_MAIN(TstStatisticsUi)
#include "tst_statistics_ui.moc"
