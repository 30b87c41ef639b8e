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
#include "lists/ui/ExportListCommand.h"
#include "lists/ui/TListWindow.h"
#include "lists/ui/TfrmExcelItem.h"
#include "support/MessageCapture.h"

#include <QAction>
#include <QFileDialog>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <functional>

namespace {

void whenShown(const char *className, std::function<void(QWidget *)> f)
{
    auto *timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, className, f] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (w->inherits(className) && w->isVisible()) {
                timer->stop();
                timer->deleteLater();
                QApplication::setActiveWindow(w);
                f(w);
                return;
            }
        }
    });
    timer->start();
}

} // namespace

class TstExportList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }
    void cleanup() { TListWindow::SetExcelHandler({}); }

    void logListToXls()
    {
        if (ReadbackPython().isEmpty()) QSKIP("python3 is missing");
        MainFixture fx;
        QVERIFY(fx.started());
        fx.dm.Param.Pagesize = 10;
        {
            Transaction tx(fx.dm.db());
            BatchInsert ins(fx.dm.db(), QStringLiteral("操作日志"),
                            {QStringLiteral("操作时间"), QStringLiteral("操作员"), QStringLiteral("收银机"), QStringLiteral("事件")});
            const QDateTime base(QDate(2024, 3, 1), QTime(8, 0));
            for (int i = 1; i <= 25; ++i)
                ins.add({base.addSecs(i * 60), QStringLiteral("op%1").arg(i % 3), QStringLiteral("00%1").arg(1 + i % 2),
                         QStringLiteral("[商品销售],单号:NO.%1;总额:25.50").arg(i, 4, 10, QLatin1Char('0'))});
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
        QAction *excel = w->commandAction(QStringLiteral("Excel"));
        QVERIFY(excel && excel->isEnabled());

        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("log.xls"));
        QStringList captions;
        whenShown("TfrmExcelItem", [&](QWidget *c) {
            auto *chooser = static_cast<TfrmExcelItem *>(c);
            for (int i = 0; i < chooser->ItemList->count(); ++i) captions << chooser->ItemList->item(i)->text();
            QTest::keyClick(chooser->ItemList, Qt::Key_Return);
            whenShown("QFileDialog", [&](QWidget *d) {
                auto *fd = static_cast<QFileDialog *>(d);
                fd->selectNameFilter(QStringLiteral("Excel 97-2003 工作簿(*.xls)"));
                auto *edit = fd->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                edit->clear();
                QTest::keyClicks(edit, dir.filePath(QStringLiteral("log")));
                QTest::keyClick(edit, Qt::Key_Return);
            });
        });
        QTest::mouseClick(w->toolBar()->widgetForAction(excel), Qt::LeftButton);
        QTRY_VERIFY(QFileInfo::exists(target));
        QCOMPARE(messages.texts(), QStringList{});
        // The key column is not offered; the picture column would not be either.
        QCOMPARE(captions, (QStringList{QStringLiteral("操作时间"), QStringLiteral("操作员"), QStringLiteral("收银机"),
                                        QStringLiteral("事件")}));
        QVERIFY(fx.opened.contains(target));

        const QJsonObject r = ReadBack(QStringLiteral("xls"), target);
        QCOMPARE(r["sheets"].toArray(), QJsonArray{w->ReportTitle()});
        QCOMPARE(r["nrows"].toInt(), 26);   // all three pages and the header
        const QJsonArray rows = r["rows"].toArray();
        QCOMPARE(rows[0].toArray()[3].toArray()[1].toString(), QStringLiteral("事件"));
        // The list's order: latest first.
        QCOMPARE(rows[1].toArray()[0].toArray()[1].toString(), QStringLiteral("2024-03-01 08:25:00"));
        QCOMPARE(rows[1].toArray()[3].toArray()[1].toString(), QStringLiteral("[商品销售],单号:NO.0025;总额:25.50"));
        QCOMPARE(rows[25].toArray()[0].toArray()[1].toString(), QStringLiteral("2024-03-01 08:01:00"));
        w->close();
    }
};

QTEST_MAIN(TstExportList)
#include "tst_exportlist.moc"
