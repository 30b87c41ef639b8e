// The " Excel " command of a list window, driven as an operator does: the
// operation log list opened from the main window, the tool bar button
// clicked, the column chooser and the save dialog answered with keys; the
// workbook read back holds every page in the window's order, under its title.
#include "mainwindow/MainFixture.h"

#include "ExportReadback.h"
#include "core/ui/TfrmLogInfoRec.h"
#include "core/ui/TfrmMain.h"
#include "core/ui/WindowRegistry.h"
#include "db/BatchInsert.h"
#include "goods/GoodsArchive.h"
#include "goods/ui/TfrmSpRec.h"
#include "lists/TPageModel.h"
#include "lists/ui/ExportListCommand.h"
#include "lists/ui/TListWindow.h"
#include "lists/ui/TfrmExcelItem.h"
#include "lists/ui/TfrmExportProgress.h"
#include "support/MessageCapture.h"

#include <QAction>
#include <QDir>
#include <QPushButton>
#include <QFileDialog>
#include <QHeaderView>
#include <QTableView>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QToolBar>
#include <functional>

#include "WhenShown.h"

namespace {

// Log lines 1..26, a minute apart; operators "op0".."op2" by line number
// modulo 3, none on line 26.
constexpr int kLogRows = 26;

void fillLog(Database &db)
{
    Transaction tx(db);
    BatchInsert ins(db, QStringLiteral("操作日志"),
                    {QStringLiteral("操作时间"), QStringLiteral("操作员"), QStringLiteral("收银机"), QStringLiteral("事件")});
    const QDateTime base(QDate(2024, 3, 1), QTime(8, 0));
    for (int i = 1; i <= kLogRows; ++i)
        ins.add({base.addSecs(i * 60), i == kLogRows ? QVariant() : QVariant(QStringLiteral("op%1").arg(i % 3)),
                 QStringLiteral("00%1").arg(1 + i % 2),
                 QStringLiteral("[商品销售],单号:NO.%1;总额:25.50").arg(i, 4, 10, QLatin1Char('0'))});
    ins.finish();
    tx.commit();
}

// The line numbers in the order of the export: latest first; or by
// operator (no operator first), lines of one operator in the order they
// were written; or by operator descending (no operator last).
QList<int> expectedOrder(int clicks)
{
    QList<int> order;
    // With no heading clicked the statement's own order is newest first: 26, 25, … 1.
    if (clicks == 0) {
        for (int i = kLogRows; i >= 1; --i) order << i;
        return order;
    }
    // One click gives 26 (null operator first), then op0 = 3, 6 … 24, then op1 = 1, 4 … 25, then
    // op2 = 2, 5 … 23. Two clicks reverse the operator groups and put 26 last, while lines inside
    // a group stay ascending in both cases.
    const bool desc = clicks == 2;
    if (!desc) order << kLogRows;
    for (int k = 0; k < 3; ++k) {
        const int op = desc ? 2 - k : k;
        for (int i = 1; i < kLogRows; ++i)
            if (i % 3 == op) order << i;
    }
    if (desc) order << kLogRows;
    return order;
}

// Clicks the middle of the header section whose model field is field, as a mouse would. Using
// sectionViewportPosition accounts for column reordering and horizontal scrolling.
void clickHeading(TListWindow *w, const QString &field)
{
    QHeaderView *h = w->grid()->horizontalHeader();
    for (int section = 0; section < w->model()->columnCount(); ++section) {
        if (w->model()->fieldOf(section) != field) continue;
        const QPoint at(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
        // Only the first matching section is clicked; QFAIL is reached only when no column maps to
        // the field.
        return;
    }
    QFAIL("no such heading");
}

} // namespace

class TstExportList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qInfo("engine: %s", qPrintable(TestEngineName()));
        // No session bus: an export opens the file's folder.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/zvpos-test-bus");
    }
    // An empty handler is installed after every test function, so no test starts with the previous
    // one's Excel handler.
    void cleanup() { TListWindow::SetExcelHandler({}); }

    // The whole list in the order the operator sees: the statement's own
    // order, or the heading clicked (once ascending, empty values first;
    // twice descending), across every page, not only the one shown.
    void logList_data()
    {
        // kind is the file suffix and also picks the dialog's name filter; clicks is how often the
        // operator heading is clicked (0 to 2).
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("clicks");
        QTest::newRow("xls, the list's order") << "xls" << 0;
        QTest::newRow("xlsx, the list's order") << "xlsx" << 0;
        QTest::newRow("xlsx, sorted by operator") << "xlsx" << 1;
        QTest::newRow("xls, sorted by operator, descending") << "xls" << 2;
    }
    void logList()
    {
        QFETCH(QString, kind);
        QFETCH(int, clicks);
        // Reading an xls or xlsx workbook back needs a python3 interpreter.
        if (ReadbackPython().isEmpty()) QSKIP("python3 is missing");
        MainFixture fx;
        QVERIFY(fx.started());
        // Ten rows a page splits the 26 lines into pages of 10, 10 and 6. A workbook holding 26
        // data rows therefore proves that every page was exported, not only the one on screen.
        fx.dm.Param.Pagesize = 10;
        fillLog(fx.dm.db());
        // Only the log-viewing right is granted.
        fx.grantOnly({QStringLiteral("查看操作日志信息")});
        // Messages shown during the run are captured and must stay empty for the export to count
        // as silent.
        MessageCapture messages(true);
        InstallListExport();
        TfrmMain main;
        main.resize(1280, 800);
        main.show();
        QVERIFY(main.RunCommand(QStringLiteral("操作日志报表")));
        auto *w = qobject_cast<TfrmLogInfoRec *>(main.registry().window(QStringLiteral("TfrmLogInfoRec")));
        QVERIFY(w);
        QAction *excel = w->commandAction(QStringLiteral("Excel"));
        QVERIFY(excel && excel->isEnabled());
        for (int i = 0; i < clicks; ++i) clickHeading(w, QStringLiteral("操作员"));

        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("log.") + kind);
        QStringList captions;
        // Hooks are nested: the file dialog hook is armed from inside the chooser hook. The
        // chooser's captions are recorded before Return accepts it.
        whenShown("TfrmExcelItem", [&](QWidget *c) {
            auto *chooser = static_cast<TfrmExcelItem *>(c);
            for (int i = 0; i < chooser->ItemList->count(); ++i) captions << chooser->ItemList->item(i)->text();
            QTest::keyClick(chooser->ItemList, Qt::Key_Return);
            whenShown("QFileDialog", [&](QWidget *d) {
                auto *fd = static_cast<QFileDialog *>(d);
                // The typed name has no suffix, so the chosen filter decides it: "log" becomes
                // log.xls or log.xlsx, which is the target being waited for.
                fd->selectNameFilter(kind == QLatin1String("xls") ? QStringLiteral("Excel 97-2003 工作簿(*.xls)")
                                                                  : QStringLiteral("Excel 工作簿(*.xlsx)"));
                // fileNameEdit exists only in Qt's own file dialog, so the test depends on the
                // non-native dialog.
                auto *edit = fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                edit->clear();
                QTest::keyClicks(edit, dir.filePath(QStringLiteral("log")));
                QTest::keyClick(edit, Qt::Key_Return);
            });
        });
        // The tool bar button is clicked rather than the action triggered, so the path matches the
        // operator's.
        QTest::mouseClick(w->toolBar()->widgetForAction(excel), Qt::LeftButton);
        // Polls, because the file appears only after the modal chooser and dialog have run their
        // event loops.
        QTRY_VERIFY(QFileInfo::exists(target));
        QCOMPARE(messages.texts(), QStringList{});
        // The key column is not offered; the picture column would not be either.
        QCOMPARE(captions, (QStringList{QStringLiteral("操作时间"), QStringLiteral("操作员"), QStringLiteral("收银机"),
                                        QStringLiteral("事件")}));
        // With the session bus pointed at a missing socket, the export opens the file's folder
        // instead, and the fixture records it in opened.
        QVERIFY(fx.opened.contains(QDir(dir.path()).absolutePath()));

        // Each row is an array of cells, and each cell is an array whose index 1 holds the value,
        // so rows[0][3][1] is the fourth column's heading.
        const QJsonObject r = ReadBack(kind, target);
        QCOMPARE(r["sheets"].toArray(), QJsonArray{w->ReportTitle()});
        QCOMPARE(r["nrows"].toInt(), kLogRows + 1);   // every page and the header
        const QJsonArray rows = r["rows"].toArray();
        QCOMPARE(rows[0].toArray()[3].toArray()[1].toString(), QStringLiteral("事件"));
        QList<int> got;
        for (int i = 1; i < rows.size(); ++i) {
            const QString event = rows[i].toArray()[3].toArray()[1].toString();
            // An event such as "…NO.0007;…" yields the four characters after "NO.", "0007", which
            // gives 7.
            got << event.mid(event.indexOf(QStringLiteral("NO.")) + 3, 4).toInt();
        }
        QCOMPARE(got, expectedOrder(clicks));
        // The newest line first in the list's order, with its time as a date.
        if (clicks == 0) {
            // The time column must come back as a formatted date-time, not as text in another form
            // or a raw number.
            QCOMPARE(rows[1].toArray()[0].toArray()[1].toString(), QStringLiteral("2024-03-01 08:26:00"));
            QCOMPARE(rows[1].toArray()[3].toArray()[1].toString(), QStringLiteral("[商品销售],单号:NO.0026;总额:25.50"));
        }
        w->close();
    }

    // An operator without "查看进货价及利润" exports the goods list: the
    // column chooser does not offer the purchase price and no file holds it,
    // in any format; the columns the operator sees are all there.
    void goodsListWithoutCostRight_data()
    {
        // filter is the exact name filter text. kind separates the two CSV encodings, because both
        // write a .csv file.
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("kind");
        QTest::newRow("xlsx") << "Excel 工作簿(*.xlsx)" << "xlsx";
        QTest::newRow("xls") << "Excel 97-2003 工作簿(*.xls)" << "xls";
        QTest::newRow("csv") << "CSV 文件(以逗号分隔)(*.csv)" << "csv";
        QTest::newRow("csv utf-8") << "CSV UTF-8 文件(以逗号分隔)(*.csv)" << "csv_utf8";
    }
    void goodsListWithoutCostRight()
    {
        QFETCH(QString, filter);
        QFETCH(QString, kind);
        const bool csv = kind.startsWith(QLatin1String("csv"));
        // CSV files are parsed here directly, so only the workbook formats need python3.
        if (!csv && ReadbackPython().isEmpty()) QSKIP("python3 is missing");
        MainFixture fx;
        QVERIFY(fx.started());
        // Both goods carry purchase price 7.77 and retail price 9.50. Because 7.77 occurs nowhere
        // else, any cell holding it means the hidden price leaked.
        for (const char *no : {"G1", "G2"}) {
            GoodsRecord r = GoodsArchive::NewRecord(fx.dm);
            r.编号 = QString::fromLatin1(no);
            r.名称 = QStringLiteral("可乐");
            r.类型 = QStringLiteral("饮料");
            r.进货价 = QStringLiteral("7.77");
            r.零售价 = QStringLiteral("9.50");
            GoodsArchive::Save(fx.dm, r);
        }
        // Read/write and browse rights are granted, but not the right to see purchase prices and
        // profit.
        fx.grantOnly({QStringLiteral("商品档案_读写"), QStringLiteral("商品档案_浏览")});
        MessageCapture messages(true);
        InstallListExport();
        TfrmMain main;
        main.resize(1280, 800);
        main.show();
        QVERIFY(main.RunCommand(QStringLiteral("商品档案")));
        auto *w = qobject_cast<TfrmSpRec *>(main.registry().window(QStringLiteral("TfrmSpRec")));
        QVERIFY(w);
        QAction *excel = w->commandAction(QStringLiteral("Excel"));
        QVERIFY(excel && excel->isEnabled());

        QTemporaryDir dir;
        QStringList captions;
        whenShown("TfrmExcelItem", [&](QWidget *c) {
            auto *chooser = static_cast<TfrmExcelItem *>(c);
            for (int i = 0; i < chooser->ItemList->count(); ++i) captions << chooser->ItemList->item(i)->text();
            QTest::keyClick(chooser->ItemList, Qt::Key_Return);
            whenShown("QFileDialog", [&](QWidget *d) {
                auto *fd = static_cast<QFileDialog *>(d);
                fd->selectNameFilter(filter);
                auto *edit = fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                edit->clear();
                QTest::keyClicks(edit, dir.filePath(QStringLiteral("goods")));
                QTest::keyClick(edit, Qt::Key_Return);
            });
        });
        QTest::mouseClick(w->toolBar()->widgetForAction(excel), Qt::LeftButton);
        // Both CSV variants write goods.csv, so the suffix comes from csv rather than from kind.
        const QString target = dir.filePath(QStringLiteral("goods.") + (csv ? QStringLiteral("csv") : kind));
        QTRY_VERIFY(QFileInfo::exists(target));
        // Waiting for every modal window to close makes sure the export has finished before
        // messages and files are checked.
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QCOMPARE(messages.texts(), QStringList{});
        QVERIFY(!captions.contains(QStringLiteral("进货价")));
        QVERIFY(captions.contains(QStringLiteral("零售价")) && captions.contains(QStringLiteral("名称")));

        QStringList header;
        QStringList cells;
        if (csv) {
            const QByteArray bytes = readFile(target);
            // The UTF-8 variant is decoded as UTF-8; the plain CSV is expected in GB18030.
            QString text = kind == QLatin1String("csv_utf8") ? QString::fromUtf8(bytes)
                                                             : QStringDecoder("GB18030").decode(bytes);
            // Lines end in CRLF, and three lines means a header plus the two goods.
            const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            QCOMPARE(lines.size(), 3);
            header = lines[0].split(QLatin1Char(','));
            // A plain comma split is enough because none of the written values contains a comma.
            for (const QString &l : lines.mid(1)) cells += l.split(QLatin1Char(','));
        } else {
            const QJsonObject r = ReadBack(kind, target);
            const QJsonArray rows = r["rows"].toArray();
            QCOMPARE(rows.size(), 3);
            // A workbook may return numbers, so values go through QVariant to a string; 9.50 may
            // read back as 9.5, which the retail check allows.
            for (const QJsonValue &c : rows[0].toArray()) header << c.toArray()[1].toString();
            for (int i = 1; i < rows.size(); ++i)
                for (const QJsonValue &c : rows[i].toArray()) cells << c.toArray()[1].toVariant().toString();
        }
        // Equal counts show that every column the chooser offered was written.
        QCOMPARE(header.size(), captions.size());
        QVERIFY(header.contains(QStringLiteral("零售价")));
        QVERIFY(!header.contains(QStringLiteral("进货价")));
        QVERIFY(cells.contains(QStringLiteral("9.5")) || cells.contains(QStringLiteral("9.50")));
        QVERIFY(!cells.contains(QStringLiteral("7.77")));
        w->close();
    }

    // Cancelling a long list's export in the progress window leaves no file,
    // shows nothing, and the list goes on paging on the same connection
    // (the half-read rows do not hold it).
    void cancelLongList()
    {
        MainFixture fx;
        QVERIFY(fx.started());
        fx.dm.Param.Pagesize = 10;
        {
            Transaction tx(fx.dm.db());
            BatchInsert ins(fx.dm.db(), QStringLiteral("操作日志"),
                            {QStringLiteral("操作时间"), QStringLiteral("操作员"), QStringLiteral("收银机"), QStringLiteral("事件")});
            const QDateTime base(QDate(2024, 3, 1), QTime(8, 0));
            // Sixty thousand rows keep the export running long enough for the progress window to
            // appear and be cancelled before it finishes.
            for (int i = 1; i <= 60000; ++i)
                ins.add({base.addSecs(i), QStringLiteral("op"), QStringLiteral("001"), QStringLiteral("[登录],第%1次").arg(i)});
            ins.finish();
            tx.commit();
        }
        fx.grantOnly({QStringLiteral("查看操作日志信息")});
        MessageCapture messages(true);
        InstallListExport();
        TfrmMain main;
        main.resize(1280, 800);
        main.show();
        QVERIFY(main.RunCommand(QStringLiteral("操作日志报表")));
        auto *w = qobject_cast<TfrmLogInfoRec *>(main.registry().window(QStringLiteral("TfrmLogInfoRec")));
        QVERIFY(w);
        QTemporaryDir dir;
        bool cancelled = false;
        // Three hooks nest: the chooser, then the file dialog, then the progress window, whose
        // Cancel button is clicked once it shows.
        whenShown("TfrmExcelItem", [&](QWidget *c) {
            QTest::keyClick(static_cast<TfrmExcelItem *>(c)->ItemList, Qt::Key_Return);
            whenShown("QFileDialog", [&](QWidget *d) {
                auto *fd = static_cast<QFileDialog *>(d);
                fd->selectNameFilter(QStringLiteral("Excel 工作簿(*.xlsx)"));
                auto *edit = fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                edit->clear();
                QTest::keyClicks(edit, dir.filePath(QStringLiteral("log")));
                QTest::keyClick(edit, Qt::Key_Return);
                whenShown("TfrmExportProgress", [&](QWidget *p) {
                    QTest::mouseClick(static_cast<TfrmExportProgress *>(p)->CancelButton, Qt::LeftButton);
                    cancelled = true;
                });
            });
        });
        QTest::mouseClick(w->toolBar()->widgetForAction(w->commandAction(QStringLiteral("Excel"))), Qt::LeftButton);
        QTRY_VERIFY(cancelled);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        // Hidden files are listed too, so no partial or temporary file may remain after the
        // cancel.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
        // A cancelled export opens no folder.
        QVERIFY(fx.opened.isEmpty());
        QCOMPARE(messages.texts(), QStringList{});

        // The current row's key is kept so the test can show that the next page really loaded new
        // rows.
        const QString firstKey = QString::number(w->currentKey());
        QTest::mouseClick(w->pageButton(QStringLiteral("下一页")), Qt::LeftButton);
        QCOMPARE(messages.texts(), QStringList{});
        // Page 2 with ten rows and a different current key shows that paging still reads after the
        // cancelled export.
        QCOMPARE(w->pages().CurrentPage, 2);
        QCOMPARE(w->model()->rowCount(), 10);
        QVERIFY(QString::number(w->currentKey()) != firstKey);
        w->close();
    }
};

QTEST_MAIN(TstExportList)
#include "tst_exportlist.moc"
