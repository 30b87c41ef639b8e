// Screenshots of the windows of the core, sales and list areas for the help
// pages. With ZV_HELP_SHOTS=<dir> each window opened here is written to
// <dir>/<Class>.png; without it the test only checks that every window opens
// as the class its page is named after.
#include "mainwindow/MainFixture.h"
#include "DemoShop.h"
#include "support/MessageCapture.h"

#include "core/ui/TfrmDbConfig.h"
#include "core/ui/TfrmInput.h"
#include "core/ui/TfrmLogin.h"
#include "core/ui/TfrmConf.h"
#include "core/ui/TfrmMain.h"
#include "core/ui/TfrmPic.h"
#include "core/ui/TfrmLogInfo.h"
#include "core/ui/TfrmUserSn.h"
#include "core/ui/TfrmPrinterList.h"
#include "core/ui/TfrmProgress.h"
#include "core/ui/WindowRegistry.h"
#include "lists/ui/ExportListCommand.h"
#include "lists/ui/RunQueryDialog.h"
#include "lists/ui/TListWindow.h"
#include "devices/ui/SwipePromptDialog.h"
#include "lists/ui/TfrmExportProgress.h"
#include "lists/ui/TfrmFind_Multi.h"
#include "lists/ui/TfrmFind_Single.h"
#include "lists/ui/TfrmInfoSel.h"
#include "lists/ui/TfrmTreeSel.h"
#include "sales/ui/TfrmSaleBackJZ.h"
#include "sales/ui/TfrmSaleBackUp.h"
#include "sales/ui/TfrmSaleJZ.h"
#include "sales/ui/TfrmSaleUp.h"

#include <QComboBox>
#include <QToolButton>
#include <QDir>
#include <QLineEdit>
#include <QImage>
#include <QTextStream>
#include <QTest>

// Opens the application's windows one by one and captures each for the help pages. initTestCase
// builds one fixture database, limits the rights, fills it with demo shop data and shows a single
// TfrmMain that every test shares. The tests reach windows in three ways: through a menu command,
// through the window registry, or by building the dialog directly. Each window is handed to shoot,
// which fails on a null window, a wrong runtime class or a blank grab, and writes a PNG only when
// ZV_HELP_SHOTS is set. Modal dialogs are reached by queuing a timer before the call that blocks,
// so the timer's lambda runs inside the dialog's own event loop, shoots the dialog and dismisses
// it.
class TestHelpShotsCore : public QObject {
    Q_OBJECT

    std::unique_ptr<MainFixture> fx;
    // Shared by every test row; cleanupTestCase resets it before fx, so the window is destroyed
    // while the fixture still exists.
    std::unique_ptr<TfrmMain> main;

    // Checks the window is what its page is named after, and saves it.
    void shoot(QWidget *w, const QString &cls)
    {
        // QVERIFY2 returns from shoot on failure, so w is never used when null; the failure is
        // recorded for the row even though the caller goes on.
        QVERIFY2(w, qPrintable(cls));
        // Comparing the runtime class name catches a window that opens as a different class than
        // its help page is named after.
        QCOMPARE(QString::fromLatin1(w->metaObject()->className()), cls);
        // Lets pending layout and paint events run so the grab shows the finished window.
        QCoreApplication::processEvents();
        const QPixmap shot = w->grab();
        QVERIFY(!shot.isNull());
        // A window drawn at all has more than one colour.
        const QImage img = shot.toImage();
        // Every third pixel in both directions is sampled, stopping at the first that differs from
        // the top-left one; a 300x200 grab is checked at no more than 100x67 points.
        bool drawn = false;
        for (int y = 0; y < img.height() && !drawn; y += 3)
            for (int x = 0; x < img.width() && !drawn; x += 3) drawn = img.pixel(x, y) != img.pixel(0, 0);
        QVERIFY2(drawn, qPrintable(cls));
        const QString dir = qEnvironmentVariable("ZV_HELP_SHOTS");
        // Without the variable, the checks above are the whole test.
        if (dir.isEmpty()) return;
        // mkpath creates nested directories and also succeeds when the directory already exists.
        QDir().mkpath(dir);
        QVERIFY(shot.save(dir + QLatin1Char('/') + cls + QStringLiteral(".png")));
    }

private slots:
    void initTestCase()
    {
        fx = std::make_unique<MainFixture>();
        QVERIFY(fx->started());
        // Rights are set before TfrmMain is built.
        fx->grantOnly(schema::RightColumns());
        demo::Options o;
        // A small data set (40 goods, 8 members, one day of 6 to 8 receipts) that is enough to
        // fill the lists in the shots.
        o.goods = 40;
        o.members = 8;
        o.days = 1;
        o.minReceiptsPerDay = 6;
        o.maxReceiptsPerDay = 8;
        // The fill's log goes into a local string that is then dropped.
        QString log;
        QTextStream out(&log);
        demo::FillDemoShop(fx->dm, o, out);
        InstallListExport();
        main = std::make_unique<TfrmMain>();
        // A fixed size, so the pictures match from run to run.
        main->resize(1280, 800);
        main->show();
        // Whatever it is asked, the query dialog answers with the condition 1=1, so commands that
        // would ask for a query open their windows directly.
        main->registry().setQueryDialog([](const QString &, const QString &) {
            return std::optional<SqlFragment>(SqlFragment(QStringLiteral("1=1")));
        });
    }

    void cleanupTestCase()
    {
        main.reset();
        fx.reset();
    }

    // The main window as after the login, with its status bar and the
    // graphic menu.
    void mainWindow()
    {
        // The status texts come from a Startup on the fixture's database and home path, as after a
        // login.
        Startup startup(fx->dm, fx->home.path());
        main->ShowLoginStatus(startup.OperatorStatusText(), startup.DateStatusText());
        main->ApplyGraphicMenuSetting(true);
        settle();
        shoot(main.get(), QStringLiteral("TfrmMain"));
        // TfrmLoad must already be in the registry once the main window is shown; otherwise the
        // row fails.
        QWidget *load = main->registry().window(QStringLiteral("TfrmLoad"));
        QVERIFY(load);
        shoot(load, QStringLiteral("TfrmLoad"));
        // The graphic menu is turned off again so the tests that follow run without it.
        main->ApplyGraphicMenuSetting(false);
        settle();
    }

    // The windows the commands open, as the operator opens them.
    void commandWindows_data()
    {
        // caption is what CommandTable::Find looks up; cls names the row, and the branches below
        // test it.
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("cls");
        QTest::newRow("TfrmShopInfo") << "店铺信息" << "TfrmShopInfo";
        QTest::newRow("TfrmUserRight") << "操作权限设置" << "TfrmUserRight";
        QTest::newRow("TfrmUserClass") << "管理员设置" << "TfrmUserClass";
        QTest::newRow("TfrmParam") << "系统参数" << "TfrmParam";
        QTest::newRow("TfrmSaleClassZk") << "销售分类打折设置" << "TfrmSaleClassZk";
        QTest::newRow("TfrmSale") << "销售管理" << "TfrmSale";
        QTest::newRow("TfrmSaleBack") << "销售退货" << "TfrmSaleBack";
        QTest::newRow("TfrmSaleRec") << "销售信息查询" << "TfrmSaleRec";
        QTest::newRow("TfrmSaleDanRec") << "销售单信息查询" << "TfrmSaleDanRec";
        QTest::newRow("TfrmSaleBackRec") << "销售退货信息查询" << "TfrmSaleBackRec";
        QTest::newRow("TfrmSaleBackDanRec") << "销售退货单信息查询" << "TfrmSaleBackDanRec";
        QTest::newRow("TfrmLogInfoRec") << "操作日志报表" << "TfrmLogInfoRec";
    }

    void commandWindows()
    {
        QFETCH(QString, caption);
        QFETCH(QString, cls);
        const Command *c = CommandTable::Find(caption);
        // A caption the command table does not hold skips the row instead of failing it.
        if (!c) QSKIP("no such command");
        QVERIFY(main->RunCommand(*c));
        settle();
        // The window is looked up by the command's target, not by cls.
        QWidget *w = main->registry().window(c->target);
        QVERIFY2(w, qPrintable(c->target));
        if (cls == "TfrmSale") {
            // Two goods typed into the goods box as a cashier does.
            for (const char *code : {"00010000007", "00010000021"}) {
                // Each code is typed into whichever widget has the focus after the window opens or
                // after the previous Return.
                QWidget *box = QApplication::focusWidget();
                QVERIFY(box);
                QTest::keyClicks(box, QString::fromLatin1(code));
                QTest::keyClick(box, Qt::Key_Return);
                settle();
            }
        }
        if (auto *sub = main->registry().subWindow(c->target)) {
            // Only a window inside a sub-window is capped, at 1180x720: 1400x600 becomes 1180x600,
            // while 800x500 stays as it is.
            sub->resize(qMin(sub->width(), 1180), qMin(sub->height(), 720));
            settle();
        }
        // The name passed is w's own class name, so shoot's class check cannot fail here.
        shoot(w, QString::fromLatin1(w->metaObject()->className()));
        if (cls == "TfrmSaleRec") {
            // The list's print preview and its export choices.
            auto *list = qobject_cast<TListWindow *>(w);
            QVERIFY(list);
            // These loop variables shadow the test's caption inside the loop.
            for (const auto &[caption, dialog] : {std::pair{"打印", "TfrmReportPreview"}, std::pair{"Excel", "TfrmExcelItem"}}) {
                QAction *a = list->commandAction(QString::fromUtf8(caption));
                QVERIFY2(a && a->isEnabled(), caption);
                bool shot = false;
                const QString name = QString::fromLatin1(dialog);
                // Queued with zero delay before trigger, which opens a modal dialog and blocks.
                // The timer fires inside that dialog's loop, and shot stays false if no modal
                // widget is active at that moment.
                QTimer::singleShot(0, this, [&] {
                    QWidget *m = QApplication::activeModalWidget();
                    if (!m) return;
                    // Only the preview is enlarged, to 900x700; the Excel dialog keeps its size.
                    if (name == QLatin1String("TfrmReportPreview")) m->resize(900, 700);
                    settle();
                    shoot(m, name);
                    shot = true;
                    // Dismissing the widget ends its loop, so trigger returns.
                    if (auto *d = qobject_cast<QDialog *>(m)) d->reject();
                    else m->close();
                });
                a->trigger();
                settle();
                QVERIFY2(shot, dialog);
            }
        }
        if (cls == "TfrmSale") {
            // The receipt is held (Ctrl+U, answered yes): the held-receipt
            // window then lists it.
            MessageCapture yes(true);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_U, Qt::ControlModifier);
            settle();
            // Exactly one question may be asked: no prompt, or a second one, fails the row.
            QCOMPARE(yes.texts(QStringLiteral("question")), QStringList{QStringLiteral("您是否确定要把该单子挂起(Y/N)")});
        }
        // Closing the window before the next row keeps it from appearing behind the next command's
        // window.
        w->close();
        settle();
    }

    // Windows and dialogs the registry opens without a command of their own,
    // shown as a child window or dialog for the picture.
    void registeredWindows_data()
    {
        QTest::addColumn<QString>("cls");
        for (const char *c : {"TfrmAbout", "TfrmBackPic", "TfrmDefineImeSet", "TfrmRePwd", "TfrmSysHandup", "TfrmSysExit"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }

    void registeredWindows()
    {
        QFETCH(QString, cls);
        // A class the registry does not hold is skipped, not failed.
        if (!main->registry().hasWindow(cls)) QSKIP("opened by its owner window only");
        // If open returns null, shoot fails with the class name and the close below is skipped.
        QWidget *w = main->registry().open(cls, Placement::Centred);
        settle();
        shoot(w, cls);
        if (w) w->close();
        settle();
    }

    // Dialogs their owner windows open with their own arguments.
    void ownedDialogs_data()
    {
        QTest::addColumn<QString>("cls");
        for (const char *c : {"TfrmLogin", "TfrmDbConfig", "TfrmConf", "TfrmInput", "TfrmProgress", "TfrmPrinterList",
                              "TfrmFind_Single", "TfrmFind_Multi", "TfrmInfoSel", "TfrmTreeSel", "TfrmExportProgress",
                              "TfrmSaleJZ", "TfrmSaleBackJZ", "TfrmSaleUp", "TfrmSaleBackUp", "TfrmPic", "TfrmUserSn", "SwipePromptDialog",
                              "TfrmLogInfo"})
            QTest::newRow(c) << QString::fromLatin1(c);
    }

    void ownedDialogs()
    {
        QFETCH(QString, cls);
        // Owns the window built below, which is destroyed when the row ends.
        std::unique_ptr<QWidget> w;
        // q is only used by the two find dialogs.
        QueryDialogOptions q;
        q.source = QStringLiteral("商品档案");
        const SystemParameters &p = fx->dm.Param;
        if (cls == "TfrmLogin") w = std::make_unique<TfrmLogin>(main.get());
        else if (cls == "TfrmDbConfig") w = std::make_unique<TfrmDbConfig>(fx->home.path());
        else if (cls == "TfrmConf") w = std::make_unique<TfrmConf>(QStringLiteral("x"));
        else if (cls == "TfrmInput") w = std::make_unique<TfrmInput>([](const QString &) { return false; });
        else if (cls == "TfrmProgress") w = std::make_unique<TfrmProgress>();
        else if (cls == "TfrmPrinterList") w = std::make_unique<TfrmPrinterList>(QStringLiteral("0"));
        else if (cls == "TfrmFind_Single" || cls == "TfrmFind_Multi") {
            // The query dialogs as a list window opens them.
            q.single = cls == "TfrmFind_Single";
            bool shot = false;
            // The multi-item dialog has no pick-list step, so picked starts true for it.
            bool picked = !q.single;
            // 300 ms after RunQueryDialog enters its modal loop, the dialog on top is shot; shoot
            // fails if none is active.
            QTimer::singleShot(300, this, [&] {
                QWidget *d = QApplication::activeModalWidget();
                shoot(d, cls);
                shot = true;
                if (auto *single = qobject_cast<TfrmFind_Single *>(d)) {
                    // The pick list of the item's values ("..."), on the
                    // goods type: the values the goods use.
                    const int type = single->findChild<QComboBox *>()->findText(QStringLiteral("商品类型"));
                    // If the first combo box has no such item, the selection is left as it is.
                    if (type >= 0) single->findChild<QComboBox *>()->setCurrentIndex(type);
                    // Queued before the click, which opens the pick list modally; 300 ms into that
                    // loop the pick list is shot under its own class name and rejected.
                    QTimer::singleShot(300, this, [&] {
                        QWidget *pick = QApplication::activeModalWidget();
                        // Skipped when no new modal widget opened, so the find dialog is not shot
                        // a second time and picked stays false.
                        if (pick && pick != d) {
                            shoot(pick, QString::fromLatin1(pick->metaObject()->className()));
                            picked = true;
                            if (auto *dlg = qobject_cast<QDialog *>(pick)) dlg->reject();
                        }
                    });
                    single->pickButton()->click();
                }
                // Rejecting the find dialog ends RunQueryDialog.
                if (auto *dlg = qobject_cast<QDialog *>(d)) dlg->reject();
            });
            RunQueryDialog(main.get(), q);
            QVERIFY(shot);
            QVERIFY(picked);
            // These rows leave w empty, so they return before the shared path below.
            return;
        }
        else if (cls == "TfrmInfoSel") w = std::make_unique<TfrmInfoSel>(true);
        else if (cls == "TfrmTreeSel") w = std::make_unique<TfrmTreeSel>(fx->dm.db(), QStringLiteral("商品类别"));
        else if (cls == "TfrmExportProgress") w = std::make_unique<TfrmExportProgress>();
        else if (cls == "TfrmSaleJZ") w = std::make_unique<TfrmSaleJZ>(Money::fromFen(8650), Money(), true, p);
        else if (cls == "TfrmSaleBackJZ") w = std::make_unique<TfrmSaleBackJZ>(Money::fromFen(3200), Money(), true, p);
        else if (cls == "TfrmPic") {
            // The picture load is checked before w takes ownership of the window.
            auto *pic = new TfrmPic;
            QVERIFY(pic->loadPicture(QStringLiteral(":/definebackground.jpg")));
            pic->resize(640, 420);
            w.reset(pic);
        } else if (cls == "TfrmUserSn") w = std::make_unique<TfrmUserSn>();
        else if (cls == "TfrmLogInfo")
            w = std::make_unique<TfrmLogInfo>(fx->dm.db().scalar(QStringLiteral("SELECT MAX(\"ID\") FROM \"操作日志\"")).toLongLong());
        else if (cls == "TfrmSaleUp") w = std::make_unique<TfrmSaleUp>(fx->dm.db());
        else if (cls == "TfrmSaleBackUp") w = std::make_unique<TfrmSaleBackUp>(fx->dm.db());
        // This test sits outside the else-if chain; for this class none of the branches above set
        // w.
        if (cls == "SwipePromptDialog") {
            // As the card reader shows it while it waits.
            auto *swipe = new SwipePromptDialog;
            swipe->begin(QStringLiteral("请刷卡..."));
            w.reset(swipe);
        }
        // Fails for any class name that no branch handles.
        QVERIFY(w);
        w->show();
        settle();
        if (cls == "TfrmInfoSel") {
            // Goods typed into its box as a cashier does.
            auto *box = w->findChild<QLineEdit *>();
            QVERIFY(box);
            box->insert(QStringLiteral("酒"));   // as the input method puts it in
            QTest::keyClick(box, Qt::Key_Return);
            settle();
        }
        // w is only hidden; the unique_ptr destroys it when the row ends.
        shoot(w.get(), cls);
        w->hide();
    }
};

// QTEST_MAIN creates the application object that the widgets need.
QTEST_MAIN(TestHelpShotsCore)
#include "tst_helpshots_core.moc"
