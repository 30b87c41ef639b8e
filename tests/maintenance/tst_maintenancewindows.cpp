// The maintenance commands as an operator uses them: the exit dialog's
// backup, restore from the menu (password, file, restart), the
// initialisation window and the purge window.
#include "core/ui/TfrmConf.h"
#include "core/ui/TfrmMain.h"
#include "core/ui/TfrmSysExit.h"
#include "core/ui/WindowRegistry.h"
#include "framework/ui/DateBox.h"
#include "mainwindow/MainFixture.h"
#include "maintenance/Backup.h"
#include "maintenance/ui/MaintenanceWindows.h"
#include "maintenance/ui/TfrmDelTimes.h"
#include "maintenance/ui/TfrmDir.h"
#include "maintenance/ui/TfrmSysDataInitialization.h"
#include "support/MessageCapture.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Answers the modal windows that open while a command runs, each kind once
// by its handler, as the operator would.
class ModalDriver : public QObject {
public:
    using Handler = std::function<void(QWidget *)>;
    // A second handler for the same class name replaces the first.
    void on(const char *className, Handler h) { m_handlers.insert(QString::fromLatin1(className), std::move(h)); }
    // Polls every 20 ms; a modal window runs its own event loop, and the timer still fires inside
    // it, so handlers can answer windows that block the command being run.
    void start()
    {
        m_timer.setInterval(20);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *m = QApplication::activeModalWidget();
            // The window handled last is skipped, so each window instance is answered once even
            // while it is still open.
            if (!m || m == m_last) return;
            const QString cls = QString::fromLatin1(m->metaObject()->className());
            // Windows of classes with no handler are left for the test or other helpers to deal
            // with.
            if (!m_handlers.contains(cls)) return;
            // Recorded before the handler runs, so a window the handler opens in turn cannot bring
            // this one back into the handler.
            m_last = m;
            seen << cls;
            m_handlers.value(cls)(m);
        });
        m_timer.start();
    }
    QStringList seen;

private:
    QTimer m_timer;
    QHash<QString, Handler> m_handlers;
    // A QPointer turns null when its window is deleted, so a new window later created at the same
    // address is not mistaken for the one already handled.
    QPointer<QWidget> m_last;
};

// Assumes the window is the password dialog; types the administrator password of the test database
// and confirms.
void typePassword(QWidget *w)
{
    auto *conf = qobject_cast<TfrmConf *>(w);
    QTest::keyClicks(conf->passwordEdit(), TestDb::adminPassword());
    QTest::mouseClick(conf->okButton(), Qt::LeftButton);
}

// Writes a picture only when ZV_SHOT_DIR is set; the engine name in the file name keeps the runs
// on each engine from overwriting one another.
void saveShot(QWidget *w, const QString &name)
{
    const QString dir = qEnvironmentVariable("ZV_SHOT_DIR");
    if (!dir.isEmpty()) w->grab().save(QDir(dir).filePath(name + QStringLiteral("_") + TestEngineName() + QStringLiteral(".png")));
}

QStringList goodsNumbers(Database &db)
{
    QStringList r;
    for (const auto &row : db.fetch(QStringLiteral("SELECT \"编号\" FROM \"商品档案\" ORDER BY \"编号\"")).rows) r << row[0].toString();
    return r;
}

void addGoods(Database &db, const QString &no, const QString &name)
{
    db.exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\", \"名称\", \"拼音简码\") VALUES (?, ?, ?)"), {no, name, QStringLiteral("kl")});
}

} // namespace

// init and cleanup give each test a fresh fixture and main window, so nothing a command changes
// carries into the next test.
class TestMaintenanceWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<MainFixture> fx;
    std::unique_ptr<TfrmMain> main;
    QTemporaryDir dir;

    // Returns null while no exit dialog is registered.
    TfrmSysExit *exitDialog() const
    {
        return qobject_cast<TfrmSysExit *>(main->registry().window(QStringLiteral("TfrmSysExit")));
    }

private slots:
    void init()
    {
        fx = std::make_unique<MainFixture>();
        QVERIFY(fx->started());
        // Only the maintenance right is granted; noRight shows that all four commands need it.
        fx->grantOnly({QStringLiteral("系统数据维护")});
        main = std::make_unique<TfrmMain>();
        main->resize(1024, 700);
        main->show();
    }

    void cleanup()
    {
        // The file chooser is reset first, so a test's chooser cannot answer a later test's
        // dialogs.
        maintenance_ui::SetFileChooser({});
        while (QWidget *m = QApplication::activeModalWidget()) {
            m->close();
            settle();
            // A modal window that stays open after close() ends the loop instead of spinning on
            // it.
            if (QApplication::activeModalWidget() == m) break;
        }
        // The main window goes first and the pending events are processed before the fixture it
        // was run with is destroyed.
        main.reset();
        settle();
        fx.reset();
    }

    void noRight()
    {
        fx->grantOnly({});
        MessageCapture capture;
        for (const char *c : {"数据备份", "数据还原", "数据初始化", "过期数据清理"}) {
            capture.clear();
            main->RunCommand(QString::fromUtf8(c));
            // Each command shows only the no-right message and opens no window.
            QCOMPARE(capture.texts(), QStringList{TDM::NoRightMessage()});
            QVERIFY(!QApplication::activeModalWidget());
        }
    }

    // "备份并退出(&U)" writes the backup into the backup folder, then ends.
    void exitBackup()
    {
        // One folder per engine inside the shared temporary folder, so runs on the two engines
        // find only their own backup.
        const QString folder = dir.filePath(QStringLiteral("exit-%1").arg(TestEngineName()));
        fx->dm.BackupPath = folder;
        fx->dm.BackupTitle = QStringLiteral("测试店");
        MessageCapture capture;
        // close() returning false means the exit dialog opened in place of the main window
        // closing.
        QVERIFY(!main->close());
        TfrmSysExit *dlg = exitDialog();
        QVERIFY(dlg);
        QVERIFY(dlg->BtnBackup->isEnabled());
        QTest::mouseClick(dlg->BtnBackup, Qt::LeftButton);
        settle();
        QCOMPARE(capture.texts(), QStringList());
        // fx->ends counts how often the program ended; one backup click ends it once.
        QCOMPARE(fx->ends, 1);
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        // Title, "备份文件(", the engine kind, fourteen digits, ")" and ".zvbak", e.g.
        // "测试店备份文件(SQLITE20300102103000).zvbak".
        const QRegularExpression form(QStringLiteral("^测试店备份文件\\((SQLITE|POSTGRESQL)\\d{14}\\)\\.zvbak$"));
        QVERIFY2(form.match(files.first()).hasMatch(), qPrintable(files.first()));
        QVERIFY(files.first().contains(maintenance::BackupKind(TestEngine())));
        QString error;
        // Besides the file name, the backup's contents are checked against the database settings.
        QVERIFY2(maintenance::VerifyBackupFile(fx->db.settings(), QDir(folder).filePath(files.first()), &error), qPrintable(error));
    }

    // Without a backup folder setting the backup goes to the program's Backup folder.
    void exitBackupDefaultFolder()
    {
        fx->dm.BackupPath.clear();
        fx->dm.BackupTitle.clear();
        // The name is appended without a separator, so home.path() is expected to end in one.
        const QString folder = fx->home.path() + QStringLiteral("Backup");
        // Removing the folder first makes the count of one below count only this backup.
        QDir(folder).removeRecursively();
        MessageCapture capture;
        QVERIFY(!main->close());
        QTest::mouseClick(exitDialog()->BtnBackup, Qt::LeftButton);
        settle();
        QCOMPARE(capture.texts(), QStringList());
        QCOMPARE(fx->ends, 1);
        const QStringList files = QDir(folder).entryList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QVERIFY2(files.first().startsWith(QStringLiteral("泽沃商品销售管理系统备份文件(")), qPrintable(files.first()));
    }

    // A backup that fails says so and keeps the program and the dialog.
    void exitBackupFails()
    {
        // The folder setting names a place under a file: no folder can be made there.
        const QString file = dir.filePath(QStringLiteral("plain-file-%1").arg(TestEngineName()));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        // The setting names a path below a plain file, so the folder cannot be made.
        fx->dm.BackupPath = file + QStringLiteral("/sub");
        MessageCapture capture;
        QVERIFY(!main->close());
        TfrmSysExit *dlg = exitDialog();
        QTest::mouseClick(dlg->BtnBackup, Qt::LeftButton);
        settle();
        QCOMPARE(capture.texts(QStringLiteral("error")).size(), 1);
        QVERIFY(capture.texts().first().startsWith(QStringLiteral("数据备份失败")));
        QCOMPARE(fx->ends, 0);
        // The same dialog is still registered and shown, so the operator can try again.
        QCOMPARE(exitDialog(), dlg);
        QVERIFY(dlg->isVisible());
    }

    // Back up, change data, restore from the menu: the old data is back after
    // the restart.
    void restoreFromMenu()
    {
        // OLD is in the backup; NEW, written after it, is what the restore must remove.
        addGoods(fx->dm.db(), QStringLiteral("OLD"), QStringLiteral("旧商品"));
        const QString backup = dir.filePath(QStringLiteral("menu-%1.zvbak").arg(TestEngineName()));
        QString error;
        QVERIFY2(maintenance::BackupDatabase(fx->db.settings(), backup, {}, &error), qPrintable(error));
        fx->dm.db().exec(QStringLiteral("DELETE FROM \"商品档案\""));
        addGoods(fx->dm.db(), QStringLiteral("NEW"), QStringLiteral("新商品"));

        // For opening, the chooser gives the backup file; for saving, it gives nothing.
        maintenance_ui::SetFileChooser([backup](QWidget *, bool save, const QString &) { return save ? QString() : backup; });
        // On SQLite the fixture's own connection, still open here, counts as another program
        // holding the file.
        if (TestEngine() == Engine::SQLite) {
            // Another program has the file open: the restore is refused, the
            // data stays and the program goes on with its connection.
            MessageCapture capture;
            ModalDriver driver;
            driver.on("TfrmConf", typePassword);
            driver.start();
            main->RunCommand(QStringLiteral("数据还原"));
            settle();
            QCOMPARE(capture.texts(QStringLiteral("error")).size(), 1);
            QVERIFY2(capture.texts().first().contains(QStringLiteral("正被其他程序使用")), qPrintable(capture.texts().first()));
            QCOMPARE(fx->restarts.size(), 0);
            QVERIFY(fx->dm.isConnected());
            QCOMPARE(goodsNumbers(fx->dm.db()), QStringList{QStringLiteral("NEW")});
        }
        // The program's own connection is the only one to the database (the
        // fixture's is closed: another connection is another program, and
        // the embedded file is then not replaced under it).
        fx->db.takeConnection().reset();
        maintenance_ui::SetFileChooser([backup](QWidget *, bool save, const QString &) { return save ? QString() : backup; });
        MessageCapture capture;
        ModalDriver driver;
        driver.on("TfrmConf", typePassword);
        driver.start();
        // A list window reading through the connection is open meanwhile.
        QVERIFY(main->registry().open(QStringLiteral("TfrmLogInfoRec"), Placement::List));
        QVERIFY(main->RunCommand(QStringLiteral("数据还原")));
        settle();
        // Only the password dialog came up; the backup was taken from the chooser without any
        // further window.
        QCOMPARE(driver.seen, QStringList{QStringLiteral("TfrmConf")});
        // It went before the connection it read through.
        QVERIFY(!main->registry().window(QStringLiteral("TfrmLogInfoRec")));
        QCOMPARE(capture.texts(), QStringList{QStringLiteral("数据还原完成,请您重新登录")});
        QCOMPARE(fx->restarts.size(), 1);
        // The restore leaves the program without a connection and asks for one restart;
        // reconnect() then reads the restored data.
        QVERIFY(!fx->dm.isConnected());
        fx->reconnect();
        QCOMPARE(goodsNumbers(fx->dm.db()), QStringList{QStringLiteral("OLD")});
        // On PostgreSQL the replaced database is kept under a "_before_restore_" name; the test
        // drops it so repeated runs do not pile them up.
        if (TestEngine() == Engine::PostgreSQL) {
            const RowSet old = fx->dm.db().fetch(QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ?"),
                                                 {fx->db.settings().database + QStringLiteral("_before_restore_%")});
            QCOMPARE(old.rows.size(), 1);
            DropTestPgDatabase(old.rows[0][0].toString());
        }
    }

    // A foreign file is refused; the program goes on with its data.
    void restoreRefused()
    {
        addGoods(fx->dm.db(), QStringLiteral("LIVE"), QStringLiteral("在用商品"));
        const QString bad = dir.filePath(QStringLiteral("bad-%1.zvbak").arg(TestEngineName()));
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Two thousand bytes of plain text; the chooser below returns this file whether asked to
        // open or to save.
        f.write(QByteArray("not a backup at all\n").repeated(100));
        f.close();
        maintenance_ui::SetFileChooser([bad](QWidget *, bool, const QString &) { return bad; });
        MessageCapture capture;
        ModalDriver driver;
        driver.on("TfrmConf", typePassword);
        driver.start();
        main->RunCommand(QStringLiteral("数据还原"));
        settle();
        QCOMPARE(capture.texts(QStringLiteral("error")).size(), 1);
        QVERIFY2(capture.texts().first().contains(QStringLiteral("不是本系统的数据备份文件")), qPrintable(capture.texts().first()));
        QCOMPARE(fx->restarts.size(), 0);
        QVERIFY(fx->dm.isConnected());
        QCOMPARE(goodsNumbers(fx->dm.db()), QStringList{QStringLiteral("LIVE")});
    }

    // "数据初始化": only the goods checked; goods emptied, members kept.
    void initializeGoods()
    {
        addGoods(fx->dm.db(), QStringLiteral("G1"), QStringLiteral("可乐"));
        const qint64 members = fx->dm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"会员档案\"")).toLongLong();
        MessageCapture capture;
        ModalDriver driver;
        driver.on("TfrmConf", typePassword);
        driver.on("TfrmSysDataInitialization", [](QWidget *w) {
            auto *d = qobject_cast<TfrmSysDataInitialization *>(w);
            saveShot(d, QStringLiteral("TfrmSysDataInitialization"));
            // BtnNone clears every box first, so only the goods table is initialised; if the item
            // is not found exactly once, nothing is checked and the goods comparison below fails.
            QTest::mouseClick(d->BtnNone, Qt::LeftButton);
            const auto items = d->List->findItems(QStringLiteral("商品档案"), Qt::MatchExactly);
            if (items.size() == 1) items.first()->setCheckState(Qt::Checked);
            QTest::mouseClick(d->BtnOk, Qt::LeftButton);
        });
        driver.start();
        main->RunCommand(QStringLiteral("数据初始化"));
        settle();
        QCOMPARE(driver.seen, (QStringList{QStringLiteral("TfrmConf"), QStringLiteral("TfrmSysDataInitialization")}));
        QCOMPARE(capture.texts(), QStringList());
        QCOMPARE(goodsNumbers(fx->dm.db()), QStringList());
        QCOMPARE(fx->dm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"会员档案\"")).toLongLong(), members);
    }

    // "过期数据清理": a month of the log purged, the purge itself logged.
    void purgeMonth()
    {
        Database &db = fx->dm.db();
        db.exec(QStringLiteral("DELETE FROM \"操作日志\""));
        for (const char *when : {"2024-04-30 23:59:59", "2024-05-01 00:00:00", "2024-05-31 23:59:59", "2024-06-01 00:00:00"})
            db.exec(QStringLiteral("INSERT INTO \"操作日志\" (\"操作时间\", \"事件\") VALUES (?, ?)"),
                    {QString::fromLatin1(when), QString::fromLatin1(when)});
        // The capture is made with true here, the one test whose command asks a yes/no question
        // that has to be passed for the purge to go on.
        MessageCapture capture(true);
        ModalDriver driver;
        driver.on("TfrmConf", typePassword);
        driver.on("TfrmDelTimes", [&capture](QWidget *w) {
            auto *d = qobject_cast<TfrmDelTimes *>(w);
            // An empty period is refused first.
            QTest::mouseClick(d->BtnDelete, Qt::LeftButton);
            QTest::keyClicks(d->DateFrom->lineEdit(), QStringLiteral("2024-05-01"));
            QTest::keyClicks(d->DateTo->lineEdit(), QStringLiteral("2024-05-31"));
            // Only the log group is checked, so other data stays.
            QTest::mouseClick(d->group(QStringLiteral("操作日志信息")), Qt::LeftButton);
            saveShot(d, QStringLiteral("TfrmDelTimes"));
            QTest::mouseClick(d->BtnDelete, Qt::LeftButton);
            Q_UNUSED(capture);
        });
        driver.start();
        main->RunCommand(QStringLiteral("过期数据清理"));
        settle();
        QCOMPARE(driver.seen, (QStringList{QStringLiteral("TfrmConf"), QStringLiteral("TfrmDelTimes")}));
        QCOMPARE(capture.texts(), (QStringList{QStringLiteral("要清除的日期段不能为空,请您重新选择"),
                                               QStringLiteral("您确定要清除该时间段内的数据么?(Y/N)"),
                                               QStringLiteral("过期数据清除完毕")}));
        QStringList left;
        // Sorted by ID, so the purge's own log line, written after the deletion, comes last.
        for (const auto &row : db.fetch(QStringLiteral("SELECT \"事件\" FROM \"操作日志\" ORDER BY \"ID\"")).rows) left << row[0].toString();
        QCOMPARE(left, (QStringList{QStringLiteral("2024-04-30 23:59:59"), QStringLiteral("2024-06-01 00:00:00"),
                                    QStringLiteral("进行[过期数据清除]，处理日期段：2024-05-01 至 2024-05-31")}));
    }

    // The folder chooser: a wrong path is refused, a folder is given back
    // ending in "/", cancelling gives nothing.
    void folderChooser()
    {
        MessageCapture capture;
        TfrmDir w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // BtnComputer puts the file-system root into the path field.
        QTest::mouseClick(w.BtnComputer, Qt::LeftButton);
        QCOMPARE(w.PathEdit->text(), QStringLiteral("/"));
        w.PathEdit->clear();
        // A relative path is refused on Return and the window stays open.
        QTest::keyClicks(w.PathEdit, QStringLiteral("relative/folder"));
        QTest::keyClick(w.PathEdit, Qt::Key_Return);
        QCOMPARE(capture.texts(), QStringList{TfrmDir::WrongPathMessage()});
        QVERIFY(w.isVisible());
        capture.clear();
        w.PathEdit->clear();
        // A folder that does not exist is refused on Open with the same message.
        QTest::keyClicks(w.PathEdit, dir.path() + QStringLiteral("/missing"));
        QTest::mouseClick(w.BtnOpen, Qt::LeftButton);
        QCOMPARE(capture.texts(), QStringList{TfrmDir::WrongPathMessage()});
        saveShot(&w, QStringLiteral("TfrmDir"));
        w.PathEdit->clear();
        QTest::keyClicks(w.PathEdit, dir.path());
        QTest::mouseClick(w.BtnOpen, Qt::LeftButton);
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // An existing folder is accepted and returned with a trailing "/".
        QCOMPARE(w.path(), dir.path() + QStringLiteral("/"));

        // Cancelling a fresh chooser gives an empty path and a rejected result.
        TfrmDir c;
        c.show();
        QTest::mouseClick(c.BtnCancel, Qt::LeftButton);
        QCOMPARE(c.path(), QString());
        QCOMPARE(c.result(), int(QDialog::Rejected));
    }
};

QTEST_MAIN(TestMaintenanceWindows)
#include "tst_maintenancewindows.moc"
