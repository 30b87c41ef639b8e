// The lock screen "离开挂起", the exit dialog "退出提示", closing the main
// window and the shift change.
#include "MainFixture.h"

#include "core/ui/TfrmMain.h"
#include "core/ui/TfrmSysExit.h"
#include "core/ui/TfrmSysHandup.h"
#include "core/ui/WindowRegistry.h"
#include "support/MessageCapture.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

// Qt Test class for the lock screen and exit dialog. init gives each test slot a fresh fixture and
// main window, and cleanup tears both down, so no lock, dialog or recorded end carries over from
// one row to the next.
class TestLockExit : public QObject {
    Q_OBJECT

    std::unique_ptr<MainFixture> fx;
    // Declared after fx, so the window is destroyed before the fixture when the test object goes.
    // cleanup also resets it first on purpose.
    std::unique_ptr<TfrmMain> main;

    // Runs the lock command through the main window, then looks the dialog up in the registry by
    // class name. It returns null when the command is refused or no such window is registered,
    // which is why every caller QVERIFYs the result.
    TfrmSysHandup *openLock()
    {
        if (!main->RunCommand(QStringLiteral("离开挂起"))) return nullptr;
        return qobject_cast<TfrmSysHandup *>(main->registry().window(QStringLiteral("TfrmSysHandup")));
    }

    // Looks up the exit dialog by class name. A null result means none is registered at that
    // moment, which the tests use to show it never opened or has gone again.
    TfrmSysExit *exitDialog() const
    {
        return qobject_cast<TfrmSysExit *>(main->registry().window(QStringLiteral("TfrmSysExit")));
    }

    // Types the same text into both fields, then presses Return in the confirmation field. The
    // lock then comes from the default button, so it only takes effect when the dialog accepts the
    // password, e.g. "x" but not blanks.
    void lock(TfrmSysHandup *dlg, const QString &password)
    {
        QTest::keyClicks(dlg->E1, password);
        QTest::keyClicks(dlg->E2, password);
        QTest::keyClick(dlg->E2, Qt::Key_Return);   // "挂起(&U)" is the default button
    }

private slots:
    // The fixture is built before the main window. If started() fails, QVERIFY leaves init early
    // and main stays unset. The fixed 1024x700 size gives the centring checks a known main-window
    // geometry.
    void init()
    {
        fx = std::make_unique<MainFixture>();
        QVERIFY(fx->started());
        main = std::make_unique<TfrmMain>();
        main->resize(1024, 700);
        main->show();
    }

    // Closes modal widgets from the top down. A locked lock screen refuses every close, so the
    // loop stops there and leaves it to go with the main window.
    void cleanup()
    {
        while (QWidget *m = QApplication::activeModalWidget()) {
            if (auto *lock = qobject_cast<TfrmSysHandup *>(m); lock && lock->isLocked()) break;
            m->close();
            settle();
            // When the same widget is still the active modal after close and settle, it refused to
            // close; breaking here keeps the loop from spinning on it.
            if (QApplication::activeModalWidget() == m) break;
        }
        // A lock screen still locked goes with the main window.
        main.reset();
        // The fixture is reset only after the main window is gone and settle() has run, so nothing
        // the window left behind outlives the fixture.
        settle();
        fx.reset();
    }

    // Each row gives the password, the confirmation and the single error expected. "spaces only"
    // shows that blanks count as empty, and "different" differs only in its last character.
    void lockRefused_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << "" << "离开挂起的密码不能为空，请您重新输入";
        QTest::newRow("spaces only") << "   " << "   " << "离开挂起的密码不能为空，请您重新输入";
        QTest::newRow("different") << "abc" << "abd" << "您的密码输入前后不一致，请您重新输入";
    }

    // Besides refusing the lock, this checks the dialog's fixed traits: no close hint in its flags
    // and masked input in both fields.
    void lockRefused()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        TfrmSysHandup *dlg = openLock();
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("离开挂起"));
        QVERIFY(!(dlg->windowFlags() & Qt::WindowCloseButtonHint));
        QCOMPARE(dlg->E1->echoMode(), QLineEdit::Password);
        QCOMPARE(dlg->E2->echoMode(), QLineEdit::Password);
        // The capture is created before the clicks so that it records the refusal message;
        // texts("error") reads only messages of that kind.
        MessageCapture capture;
        QTest::keyClicks(dlg->E1, password);
        QTest::keyClicks(dlg->E2, confirmation);
        QTest::mouseClick(dlg->BtnLock, Qt::LeftButton);
        // The whole list is compared, so exactly one error message may appear.
        QCOMPARE(capture.texts(QStringLiteral("error")), QStringList{message});
        // A refused lock leaves the dialog in its unlocked state: lock caption on the button and
        // cancel still enabled.
        QVERIFY(!dlg->isLocked());
        QCOMPARE(dlg->BtnLock->text(), QStringLiteral("挂起(&U)"));
        QVERIFY(dlg->BtnCancel->isEnabled());
        // Not locked: "取消(&C)" closes it.
        QTest::mouseClick(dlg->BtnCancel, Qt::LeftButton);
        settle();
        // Once closed, the dialog is no longer in the registry, so a lookup by class name yields
        // null.
        QVERIFY(!main->registry().window(QStringLiteral("TfrmSysHandup")));
    }

    // The lock dialog has no close, minimise or maximise box: no window
    // manager frame at all, its own title strip instead; dragging the strip
    // moves it.
    void lockDialogHasNoWindowBoxes()
    {
        TfrmSysHandup *dlg = openLock();
        QVERIFY(dlg);
        // The dialog must be frameless and carry none of the close, minimise, maximise or
        // system-menu hints.
        const Qt::WindowFlags f = dlg->windowFlags();
        QVERIFY(f & Qt::FramelessWindowHint);
        QVERIFY(!(f & (Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
                       | Qt::WindowMinMaxButtonsHint | Qt::WindowSystemMenuHint)));
        QVERIFY(dlg->Caption->isVisible());
        QCOMPARE(dlg->Caption->text(), QStringLiteral("离开挂起"));
        // The custom title strip sits one pixel below the dialog's top edge.
        QCOMPARE(dlg->Caption->y(), 1);
        const QPoint before = dlg->pos();
        const QPoint grip = dlg->Caption->rect().center();
        // Press, move and release all use Caption-local coordinates. The move event carries the
        // left button in its buttons state so the strip treats it as a drag.
        QTest::mousePress(dlg->Caption, Qt::LeftButton, {}, grip);
        QMouseEvent move(QEvent::MouseMove, QPointF(grip + QPoint(30, 20)), QPointF(dlg->Caption->mapToGlobal(grip + QPoint(30, 20))),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(dlg->Caption, &move);
        QTest::mouseRelease(dlg->Caption, Qt::LeftButton, {}, grip + QPoint(30, 20));
        // The dialog must move by exactly the drag offset, e.g. from (200,150) to (230,170).
        QCOMPARE(dlg->pos(), before + QPoint(30, 20));
        QTest::mouseClick(dlg->BtnCancel, Qt::LeftButton);
        settle();
    }

    // The unlock password is compared exactly: case and spaces matter, and the login password does
    // not unlock.
    void lockAndUnlock()
    {
        TfrmSysHandup *dlg = openLock();
        QVERIFY(dlg);
        MessageCapture capture;
        lock(dlg, QStringLiteral("Ab 12"));
        // The lock confirmation is recorded under the "error" kind as well, as the capture sees
        // it.
        QCOMPARE(capture.texts(QStringLiteral("error")), QStringList{"已经完成加锁挂起，您可以放心离开了"});
        QVERIFY(dlg->isLocked());
        // Once locked, both fields are cleared, the confirmation field, its label and cancel are
        // disabled, and the button reads unlock, so only E1 and BtnLock are used from here on.
        QVERIFY(dlg->E1->text().isEmpty());
        QVERIFY(dlg->E2->text().isEmpty());
        QVERIFY(!dlg->E2->isEnabled());
        QVERIFY(!dlg->Label2->isEnabled());
        QVERIFY(!dlg->BtnCancel->isEnabled());
        QCOMPARE(dlg->BtnLock->text(), QStringLiteral("解锁(&D)"));

        // Wrong passwords: the login password, a different case, a missing
        // space.
        for (const QString &wrong : {TestDb::adminPassword(), QStringLiteral("ab 12"), QStringLiteral("Ab12")}) {
            // Each attempt starts with an empty capture and an empty field, so the check sees only
            // that attempt's message.
            capture.clear();
            dlg->E1->clear();
            QTest::keyClicks(dlg->E1, wrong);
            // Return in E1 triggers the unlock through the default button, just as the final click
            // on BtnLock does.
            QTest::keyClick(dlg->E1, Qt::Key_Return);
            QCOMPARE(capture.texts(QStringLiteral("error")), QStringList{"您输入的解锁密码不对，请您重新输入"});
            QVERIFY(dlg->isVisible());
            QVERIFY(dlg->isLocked());
        }
        capture.clear();
        dlg->E1->clear();
        QTest::keyClicks(dlg->E1, QStringLiteral("Ab 12"));
        QTest::mouseClick(dlg->BtnLock, Qt::LeftButton);
        // A correct unlock shows no message at all.
        QVERIFY(capture.entries.isEmpty());
        settle();
        QVERIFY(!main->registry().window(QStringLiteral("TfrmSysHandup")));
        // With the lock screen gone, no modal widget is left.
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Seven ways to try to close. "main" and "mainesc" aim at the main window instead of the
    // dialog.
    void lockedRefusesClose_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close button / window manager") << "close";
        QTest::newRow("close event") << "event";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("Alt+F4") << "altf4";
        QTest::newRow("reject") << "reject";
        QTest::newRow("main window closed") << "main";
        QTest::newRow("main window Esc") << "mainesc";
    }

    // While locked nothing closes the dialog, and the main window cannot be
    // closed from under it.
    void lockedRefusesClose()
    {
        QFETCH(QString, how);
        TfrmSysHandup *dlg = openLock();
        QVERIFY(dlg);
        MessageCapture capture;
        lock(dlg, QStringLiteral("x"));
        QVERIFY(dlg->isLocked());
        if (how == QLatin1String("close")) {
            // close() returns false because the dialog ignores the close event while locked.
            QVERIFY(!dlg->close());
        } else if (how == QLatin1String("event")) {
            QCloseEvent e;
            QApplication::sendEvent(dlg, &e);
            // A raw close event sent to the dialog comes back not accepted.
            QVERIFY(!e.isAccepted());
        } else if (how == QLatin1String("esc")) {
            QTest::keyClick(dlg->E1, Qt::Key_Escape);
        } else if (how == QLatin1String("altf4")) {
            QTest::keyClick(dlg->E1, Qt::Key_F4, Qt::AltModifier);
        } else if (how == QLatin1String("reject")) {
            dlg->reject();
        } else if (how == QLatin1String("main")) {
            QVERIFY(!main->close());
        } else {
            // The remaining row, "mainesc": Esc pressed on the main window, which would otherwise
            // lead to the exit dialog.
            QTest::keyClick(main.get(), Qt::Key_Escape);
        }
        settle();
        // Whichever way was tried, the same dialog object stays registered, visible and locked.
        // The main window stays up, no exit dialog appears and the fixture records no end.
        QCOMPARE(main->registry().window(QStringLiteral("TfrmSysHandup")), dlg);
        QVERIFY(dlg->isVisible());
        QVERIFY(dlg->isLocked());
        QVERIFY(main->isVisible());
        QVERIFY(!exitDialog());
        QCOMPARE(fx->ends, 0);

        // Unlocked it goes.
        QTest::keyClicks(dlg->E1, QStringLiteral("x"));
        QTest::keyClick(dlg->E1, Qt::Key_Return);
        settle();
        QVERIFY(!main->registry().window(QStringLiteral("TfrmSysHandup")));
    }

    void unlockedEscCloses()
    {
        TfrmSysHandup *dlg = openLock();
        QVERIFY(dlg);
        // In the unlocked state, Esc alone closes the lock screen and removes it from the
        // registry.
        QTest::keyClick(dlg->E1, Qt::Key_Escape);
        settle();
        QVERIFY(!main->registry().window(QStringLiteral("TfrmSysHandup")));
    }

    // Four routes, all expected to end in the same exit dialog.
    void closingGoesToExitDialog_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("close") << "close";
        QTest::newRow("Esc") << "esc";
        QTest::newRow("menu 退出系统") << "menu";
        QTest::newRow("tool button 退出系统") << "tool";
    }

    void closingGoesToExitDialog()
    {
        QFETCH(QString, how);
        if (how == QLatin1String("close")) {
            // close() returns false: the close request is turned into the exit dialog instead of
            // closing the window.
            QVERIFY(!main->close());
        } else if (how == QLatin1String("esc")) {
            QTest::keyClick(main.get(), Qt::Key_Escape);
        } else if (how == QLatin1String("menu")) {
            // ChooseFromMenu goes through the named top-level menu to the action and must report
            // success.
            QVERIFY(ChooseFromMenu(main->menuBar(), QStringLiteral("【系统管理】"), main->commandAction(QStringLiteral("退出系统"))));
        } else {
            QTest::mouseClick(main->toolButton(QStringLiteral("退出系统")), Qt::LeftButton);
        }
        settle();
        TfrmSysExit *dlg = exitDialog();
        QVERIFY(dlg);
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->windowTitle(), QStringLiteral("退出提示"));
        QVERIFY(dlg->windowFlags() & Qt::WindowStaysOnTopHint);
        // The exit dialog is the active modal widget while the main window stays visible behind
        // it.
        QCOMPARE(QApplication::activeModalWidget(), dlg);
        QVERIFY(main->isVisible());
        // Centred on the main window.
        QVERIFY(qAbs(dlg->geometry().center().x() - main->geometry().center().x()) <= 1);
        QVERIFY(qAbs(dlg->geometry().center().y() - main->geometry().center().y()) <= 1);
        // A second close request while it is up opens no second one.
        QVERIFY(!main->close());
        // findChildren counts TfrmSysExit children of the main window, so the dialog must be
        // parented to it and exist exactly once.
        QCOMPARE(main->findChildren<TfrmSysExit *>().size(), 1);
    }

    // Each row gives the button's object name, the exitResult read when the dialog finishes, the
    // number of program ends, and whether a restart is asked for. An empty button means closing
    // the dialog directly, which yields an empty result.
    void exitChoices_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("ends");
        QTest::addColumn<bool>("restart");
        QTest::newRow("直接退出") << "BtnExit" << "CLOSE" << 1 << false;
        QTest::newRow("取消并返回") << "BtnCancel" << "CANCEL" << 0 << false;
        QTest::newRow("切换用户") << "BtnSwitch" << "REMEM" << 0 << true;
        QTest::newRow("closed otherwise") << "" << "" << 0 << false;
    }

    void exitChoices()
    {
        QFETCH(QString, button);
        QFETCH(QString, result);
        QFETCH(int, ends);
        QFETCH(bool, restart);
        QVERIFY(!main->close());
        TfrmSysExit *dlg = exitDialog();
        QVERIFY(dlg);
        QString seen = QStringLiteral("(none)");
        // The lambda reads exitResult at the moment finished is emitted. If finished never comes,
        // seen stays "(none)" and the comparison fails.
        connect(dlg, &QDialog::finished, this, [&seen, dlg] { seen = dlg->exitResult(); });
        if (button.isEmpty()) dlg->close();
        else QTest::mouseClick(dlg->findChild<QPushButton *>(button), Qt::LeftButton);
        settle();
        QCOMPARE(seen, result);
        QVERIFY(!exitDialog());
        QCOMPARE(fx->ends, ends);
        // Switching user records exactly one restart carrying the configured RestartDelay; the
        // other choices record none.
        QCOMPARE(fx->restarts, restart ? QList<int>{fx->dm.Zelvorin1.RestartDelay} : QList<int>{});
        // Only the switch-user choice drops the data-module connection.
        QCOMPARE(fx->dm.isConnected(), !restart);
        // RestartDelay must be at least 50 in every row.
        QVERIFY(fx->dm.Zelvorin1.RestartDelay >= 50);
        // Once the program is ending, the main window lets itself be closed;
        // otherwise a close request brings the dialog back.
        const bool ending = ends > 0 || restart;
        QCOMPARE(main->isEnding(), ending);
        QCOMPARE(main->close(), ending);
        settle();
        QCOMPARE(exitDialog() != nullptr, !ending);
        // Restores the connection the switch dropped, before cleanup destroys the fixture.
        if (restart) fx->reconnect();
    }

    // The backup button is enabled only when a backup routine is set and the operator holds
    // "系统数据维护". With no routine the tooltip is "功能建设中"; otherwise it is empty.
    void backupChoice_data()
    {
        QTest::addColumn<bool>("backupPresent");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("no backup yet") << false << true << false << "功能建设中";
        QTest::newRow("backup, no right") << true << false << false << "";
        QTest::newRow("backup and right") << true << true << true << "";
    }

    void backupChoice()
    {
        QFETCH(bool, backupPresent);
        QFETCH(bool, right);
        QFETCH(bool, enabled);
        QFETCH(QString, tooltip);
        // grantOnly replaces the operator's rights with exactly the list given; an empty list
        // leaves none.
        fx->grantOnly(right ? QStringList{QStringLiteral("系统数据维护")} : QStringList());
        int backups = 0;
        // The routine counts its calls and returns true. A default-constructed Backup means no
        // routine is set.
        main->registry().setExitBackup(backupPresent ? WindowRegistry::Backup([&backups] { return ++backups > 0; })
                                                     : WindowRegistry::Backup());
        QVERIFY(!main->close());
        TfrmSysExit *dlg = exitDialog();
        QVERIFY(dlg);
        QCOMPARE(dlg->BtnBackup->text(), QStringLiteral("备份并退出(&U)"));
        QCOMPARE(dlg->BtnBackup->isEnabled(), enabled);
        QCOMPARE(dlg->BtnBackup->toolTip(), tooltip);
        // Quit, cancel and switch user stay available.
        QVERIFY(dlg->BtnExit->isEnabled());
        QVERIFY(dlg->BtnCancel->isEnabled());
        QVERIFY(dlg->BtnSwitch->isEnabled());
        // The click is made in every row. On a disabled button it does nothing, so both counters
        // stay at 0 there.
        QTest::mouseClick(dlg->BtnBackup, Qt::LeftButton);
        settle();
        // In the "backup and right" row, for example, one backup run is followed by one program
        // end.
        QCOMPARE(backups, enabled ? 1 : 0);
        QCOMPARE(fx->ends, enabled ? 1 : 0);
    }

    // Only a backup that succeeds ends the program.
    void failedBackupStays()
    {
        fx->grantOnly({QStringLiteral("系统数据维护")});
        // The routine reports failure, so the dialog must stay the same instance, visible, with no
        // end recorded.
        main->registry().setExitBackup([] { return false; });
        QVERIFY(!main->close());
        TfrmSysExit *dlg = exitDialog();
        QTest::mouseClick(dlg->BtnBackup, Qt::LeftButton);
        settle();
        QCOMPARE(exitDialog(), dlg);
        QVERIFY(dlg->isVisible());
        QCOMPARE(fx->ends, 0);
    }

    void shiftChange_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void shiftChange()
    {
        QFETCH(bool, answer);
        // The capture answers every question with answer, as the operator's Y or N.
        MessageCapture capture(answer);
        QToolButton *b = main->toolButton(QStringLiteral("交班管理"));
        // The button's menu opens during the click and runs its own event loop. The key presses
        // are therefore queued with a zero timer so that they run once the menu is showing; two
        // Down presses reach the second entry.
        QTimer::singleShot(0, b->menu(), [menu = b->menu()] {
            QTest::keyClick(menu, Qt::Key_Down);   // "交班统计"
            QTest::keyClick(menu, Qt::Key_Down);   // "开始交班"
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
        QCOMPARE(capture.texts(QStringLiteral("question")), QStringList{"您是否确定要开始交班？(Y/N)"});
        // Yes gives one restart, a dropped connection and an ending main window; No changes none
        // of these.
        QCOMPARE(fx->restarts.size(), answer ? 1 : 0);
        QCOMPARE(fx->dm.isConnected(), !answer);
        QCOMPARE(main->isEnding(), answer);
        if (answer) fx->reconnect();
    }

    void screenshots()
    {
        // Pictures are saved only when ZV_SCREENSHOT_DIR is set. Without it, the exit dialog's
        // grab is still checked against the dialog's size.
        const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
        QVERIFY(!main->close());
        TfrmSysExit *dlg = exitDialog();
        QVERIFY(dlg);
        const QImage exitShot = dlg->grab().toImage();
        QCOMPARE(exitShot.size(), dlg->size());
        if (!dir.isEmpty()) {
            QDir().mkpath(dir);
            QVERIFY(exitShot.save(dir + QStringLiteral("/exit.png")));
        }
        dlg->close();
        settle();
        TfrmSysHandup *lockDlg = openLock();
        QVERIFY(lockDlg);
        if (!dir.isEmpty()) QVERIFY(lockDlg->grab().save(dir + QStringLiteral("/lock.png")));
        MessageCapture capture;
        // Locking with "1" lets the locked look be grabbed, and unlocking with the same text
        // closes the dialog before cleanup.
        lock(lockDlg, QStringLiteral("1"));
        if (!dir.isEmpty()) QVERIFY(lockDlg->grab().save(dir + QStringLiteral("/lock-locked.png")));
        QTest::keyClicks(lockDlg->E1, QStringLiteral("1"));
        QTest::keyClick(lockDlg->E1, Qt::Key_Return);
        settle();
        QVERIFY(!main->registry().window(QStringLiteral("TfrmSysHandup")));
    }
};

QTEST_MAIN(TestLockExit)
#include "tst_lockexit.moc"
