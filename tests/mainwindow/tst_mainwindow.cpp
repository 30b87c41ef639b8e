// The main window: every command through the menu bar with and without its
// right, the tool bar, single-instance windows and their placement and modes,
// the graphic menu, the background and input-method dialogs, the status bar,
// and a picture of the whole window.
#include "MainFixture.h"

#include "core/ui/TApplication.h"
#include "core/ui/TfrmAbout.h"
#include "core/ui/TfrmBackPic.h"
#include "core/ui/TfrmDefineImeSet.h"
#include "core/ui/TfrmInput.h"
#include "core/ui/TfrmParam.h"
#include "core/ui/WidgetMessageService.h"
#include "core/ui/TfrmLoad.h"
#include "core/ui/TfrmMain.h"
#include "core/ui/TfrmSysExit.h"
#include "core/ui/TfrmUserClass.h"
#include "core/ui/WindowRegistry.h"
#include "maintenance/ui/MaintenanceWindows.h"
#include "support/MessageCapture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

namespace {

// A list window that keeps what the commands asked of it.
class RecordingWindow : public QWidget, public CommandWindow {
public:
    // Every request passed in is appended in order, so tests can count them and read each one's
    // mode, argument and condition.
    QList<CommandRequest> requests;
    void applyCommand(const CommandRequest &request) override { requests << request; }
};

// Returns the directory named by ZV_SCREENSHOT_DIR, creating it when set. An empty result means no
// pictures are to be saved.
QString ScreenshotDir()
{
    const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR");
    if (!dir.isEmpty()) QDir().mkpath(dir);
    return dir;
}

// Whatever a command may have opened: child windows, a dialog, a process
// step.
struct Opened {
    // Number of MDI sub-windows in the client area when the snapshot was taken.
    int subWindows = 0;
    // The active modal widget at that moment; null when none is up.
    QWidget *modal = nullptr;
};

Opened WhatIsOpen(TfrmMain &main)
{
    // Takes a snapshot: the sub-window count of the client area and the current modal widget.
    return {int(main.clientArea()->subWindowList().size()), QApplication::activeModalWidget()};
}

// Resets the main window between steps. Dialogs are rejected and other widgets closed, starting
// with the topmost modal; the loop stops when one refuses to go, and then every sub-window is
// closed.
void CloseEverything(TfrmMain &main)
{
    while (QWidget *m = QApplication::activeModalWidget()) {
        if (auto *d = qobject_cast<QDialog *>(m)) d->reject(); else m->close();
        settle();
        if (QApplication::activeModalWidget() == m) break;
    }
    main.clientArea()->closeAllSubWindows();
    settle();
}

} // namespace

// Unlike the lock tests, one fixture serves the whole class. init resets rights and recorded state
// before each slot, and each slot makes its own main window with newMain, so shared state changed
// by a test must be put back by that test.
class TestMainWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<MainFixture> fx;

    // The window is owned by the returned pointer and destroyed when the test slot returns. Its
    // fixed 1280x800 size gives the placement checks a known client area.
    std::unique_ptr<TfrmMain> newMain()
    {
        auto main = std::make_unique<TfrmMain>();
        main->resize(1280, 800);
        main->show();
        return main;
    }

private slots:
    void initTestCase()
    {
        fx = std::make_unique<MainFixture>();
        QVERIFY(fx->started());
    }

    void cleanupTestCase()
    {
        settle();
        fx.reset();
    }

    // Each test starts from an operator without rights, no background
    // picture and nothing recorded.
    void init()
    {
        // No rights, no ends, restarts or opened paths from earlier tests.
        fx->grantOnly({});
        fx->ends = 0;
        fx->restarts.clear();
        fx->opened.clear();
        // An empty IMAGE entry and no default picture file, so the background checks start without
        // a picture.
        fx->dm.Zelvorin1.IniWriteString(QStringLiteral("ZELVORIN"), QStringLiteral("IMAGE"), QString());
        QFile::remove(TfrmBackPic::DefaultPicturePath());
    }

    void cleanup() { settle(); }

    // One data row per non-separator command, named by its caption.
    void commands_data()
    {
        QTest::addColumn<QString>("caption");
        for (const Command &c : CommandTable::Commands())
            if (!c.isSeparator()) QTest::newRow(c.caption.toUtf8().constData()) << c.caption;
    }

    // Each command chosen from the menu bar: without its right the message
    // and nothing else; with any one of its rights (or none needed) its
    // window or action; a command whose window comes later is disabled.
    void commands()
    {
        QFETCH(QString, caption);
        const Command *c = CommandTable::Find(caption);
        QVERIFY(c);
        auto main = newMain();
        // Query-mode commands: a query dialog that answers at once stands
        // for the operator (the real one would wait for keys).
        main->registry().setQueryDialog([](const QString &, const QString &) {
            return std::optional<SqlFragment>(SqlFragment(QStringLiteral("1=1")));
        });
        QAction *action = main->commandAction(caption);
        QVERIFY(action);
        QCOMPARE(action->text(), caption);

        // An unavailable command is disabled with the UnderConstruction tooltip. Choosing it fails
        // and leaves no message, window or modal behind.
        if (!main->registry().isAvailable(*c)) {
            QVERIFY(!action->isEnabled());
            QCOMPARE(action->toolTip(), WindowRegistry::UnderConstruction());
            MessageCapture capture;
            QVERIFY(!ChooseFromMenu(main->menuBar(), c->menu, action));
            QVERIFY(capture.entries.isEmpty());
            QCOMPARE(WhatIsOpen(*main).subWindows, 0);
            QVERIFY(!WhatIsOpen(*main).modal);
            return;
        }
        QVERIFY(action->isEnabled());
        // A query command asks for its condition first: answered here.
        if (c->mode == OpenMode::Query)
            main->registry().setQueryDialog([](const QString &, const QString &) {
                return std::optional<SqlFragment>(SqlFragment(QStringLiteral("\"ID\" > ?"), {0}));
            });

        // First the refused path: with no rights there is exactly one message, NoRightMessage, and
        // nothing opens, not even the target window.
        if (c->needsRight()) {
            fx->grantOnly({});
            MessageCapture capture;
            QVERIFY(ChooseFromMenu(main->menuBar(), c->menu, action));
            QCOMPARE(capture.texts(QStringLiteral("error")), QStringList{TDM::NoRightMessage()});
            QCOMPARE(capture.entries.size(), 1);
            QCOMPARE(WhatIsOpen(*main).subWindows, 0);
            QVERIFY(!WhatIsOpen(*main).modal);
            QVERIFY(!main->registry().window(c->target));
        }

        // Each right column is tried alone, showing that any one of them is enough; e.g. two
        // columns give two rounds. A command needing no right gets a single empty grant, meaning
        // no rights.
        const QStringList grants = c->needsRight() ? c->rightColumns() : QStringList{QString()};
        // The maintenance commands ask first (the password, or the file of a
        // backup): the operator cancels here, and nothing else happens.
        const bool asksFirst = c->target == CommandTable::BackupAction() || c->target == CommandTable::RestoreAction()
                               || c->target == CommandTable::InitializeAction() || c->target == CommandTable::PurgeAction();
        for (const QString &grant : grants) {
            fx->grantOnly(grant.isEmpty() ? QStringList() : QStringList{grant});
            // Created with false, so any question is answered No; this is what keeps the
            // shift-change round from restarting.
            MessageCapture capture(false);
            QStringList asked;
            QTimer cancel;
            if (asksFirst) {
                // The file chooser records that it was asked and returns an empty path, as a
                // cancelled choice.
                maintenance_ui::SetFileChooser([&asked](QWidget *, bool, const QString &) {
                    asked << QStringLiteral("file");
                    return QString();
                });
                // Every 20 ms the timer closes whatever modal widget is up and records its class
                // name, so a prompt the command waits in is cancelled from inside its own loop.
                cancel.setInterval(20);
                connect(&cancel, &QTimer::timeout, [&asked] {
                    if (QWidget *m = QApplication::activeModalWidget()) {
                        asked << QString::fromLatin1(m->metaObject()->className());
                        m->close();
                    }
                });
                cancel.start();
            }
            QVERIFY(ChooseFromMenu(main->menuBar(), c->menu, action));
            if (asksFirst) {
                cancel.stop();
                maintenance_ui::SetFileChooser({});
                // The backup command asks for a file first; the other three show a TfrmConf first.
                // In either case exactly one ask is recorded.
                QCOMPARE(asked, QStringList{c->target == CommandTable::BackupAction() ? QStringLiteral("file") : QStringLiteral("TfrmConf")});
                QVERIFY(capture.entries.isEmpty());
                QVERIFY(!WhatIsOpen(*main).modal);
                QCOMPARE(fx->ends, 0);
                CloseEverything(*main);
                // The window checks below do not apply to the commands that were cancelled at
                // their first question.
                continue;
            }
            // Whatever else the command shows, the no-right message must not be among it once the
            // right is granted.
            QVERIFY(!capture.texts(QStringLiteral("error")).contains(TDM::NoRightMessage()));
            if (c->target == CommandTable::ExitAction()) {
                auto *exit = qobject_cast<TfrmSysExit *>(main->registry().window(QStringLiteral("TfrmSysExit")));
                QVERIFY(exit && exit->isVisible());
                QVERIFY(main->isVisible());
            } else if (c->target == CommandTable::ShiftChangeAction()) {
                QCOMPARE(capture.texts(QStringLiteral("question")), QStringList{"您是否确定要开始交班？(Y/N)"});
                // The capture answered No, so no restart was requested.
                QVERIFY(fx->restarts.isEmpty());   // answered No
            } else if (c->target == CommandTable::HelpAction()) {
                // Help only records the opened path in the fixture, which is cleared so the next
                // grant round starts empty.
                QCOMPARE(fx->opened, QStringList{TfrmMain::HelpFilePath()});
                fx->opened.clear();
            } else {
                QWidget *w = main->registry().window(c->target);
                QVERIFY2(w, qPrintable(c->target));
                // A modal command must make its window the active modal widget. Any other command
                // must show its sub-window active and alone, since CloseEverything after each
                // round leaves none.
                if (c->placement == Placement::Modal) {
                    QVERIFY(w->isVisible());
                    QCOMPARE(QApplication::activeModalWidget(), w);
                } else {
                    QMdiSubWindow *sub = main->registry().subWindow(c->target);
                    QVERIFY(sub && sub->isVisible());
                    QCOMPARE(main->clientArea()->activeSubWindow(), sub);
                    QCOMPARE(WhatIsOpen(*main).subWindows, 1);
                }
            }
            QCOMPARE(fx->ends, 0);
            CloseEverything(*main);
        }
    }

    void toolBarLayout()
    {
        auto main = newMain();
        auto *bar = main->findChild<QToolBar *>(QStringLiteral("ToolBar1"));
        QVERIFY(bar);
        QStringList seen;
        // Builds the sequence as seen: button texts, "|" for each separator, and for the embedded
        // widget the text of its check box.
        for (QAction *a : bar->actions()) {
            if (a->isSeparator()) {
                seen << QStringLiteral("|");
                continue;
            }
            QWidget *w = bar->widgetForAction(a);
            if (auto *b = qobject_cast<QToolButton *>(w)) {
                // Every tool button is 59x52 with its text under its 32x32 icon.
                QCOMPARE(b->size(), QSize(59, 52));
                QCOMPARE(b->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
                seen << b->text();
            } else if (w && w->findChild<QCheckBox *>()) {
                seen << w->findChild<QCheckBox *>()->text();
            }
        }
        QCOMPARE(seen, QStringList({"操作权限", "管理员", "离开挂起", "|", "系统参数", "系统报警", "更改密码", "|", "商品档案",
                                    "会员档案", "销售管理", "退售管理", "|", "交班管理", "|", "使用帮助", "关于", "|",
                                    "退出系统", "图形菜单"}));
        // The box sits 30 pixels right of the last tool button.
        QCheckBox *box = main->graphicMenuBox();
        QToolButton *last = main->toolButton(QStringLiteral("退出系统"));
        // The gap runs from the last button's right edge to the box's left edge, both mapped into
        // bar coordinates; anything from 30 to 32 is accepted.
        const int gap = box->mapTo(bar, QPoint(0, 0)).x() - last->mapTo(bar, QPoint(last->width(), 0)).x();
        QVERIFY2(gap >= 30 && gap <= 32, qPrintable(QString::number(gap)));
        QCOMPARE(bar->iconSize(), QSize(32, 32));
    }

    void toolButtons()
    {
        auto main = newMain();
        // A button without its right.
        {
            MessageCapture capture;
            QTest::mouseClick(main->toolButton(QStringLiteral("操作权限")), Qt::LeftButton);
            // texts() with no kind reads every recorded message, so the no-right message must be
            // the only one of any kind.
            QCOMPARE(capture.texts(), QStringList{TDM::NoRightMessage()});
            QCOMPARE(WhatIsOpen(*main).subWindows, 0);
        }
        // With it.
        fx->grantOnly({QStringLiteral("操作权限设置")});
        QTest::mouseClick(main->toolButton(QStringLiteral("操作权限")), Qt::LeftButton);
        QVERIFY(main->registry().subWindow(QStringLiteral("TfrmUserRight")));
        CloseEverything(*main);

        // The parameter window opens from its button.
        fx->grantOnly({QStringLiteral("系统参数设置")});
        QToolButton *params = main->toolButton(QStringLiteral("系统参数"));
        QVERIFY(params->isEnabled());
        QTest::mouseClick(params, Qt::LeftButton);
        QVERIFY(main->registry().subWindow(QStringLiteral("TfrmParam")));
        CloseEverything(*main);

        // The alert window opens from its button.
        QToolButton *alerts = main->toolButton(QStringLiteral("系统报警"));
        QVERIFY(alerts->isEnabled());
        QTest::mouseClick(alerts, Qt::LeftButton);
        QVERIFY(main->registry().subWindow(QStringLiteral("TfrmSysWaring")));
        CloseEverything(*main);

        // A drop-down: the click opens its commands below the button,
        // aligned left.
        QToolButton *pw = main->toolButton(QStringLiteral("更改密码"));
        QVERIFY(pw->isEnabled());
        QMenu *menu = pw->menu();
        QVERIFY(menu);
        QStringList entries;
        for (QAction *a : menu->actions()) entries << a->text();
        QCOMPARE(entries, QStringList({"更改管理员密码", "更改会员密码"}));
        QVERIFY(menu->actions().at(0)->isEnabled());
        // The member password change has its window too.
        QVERIFY(menu->actions().at(1)->isEnabled());
        // The drop-down runs its own loop during the click, so the checks are queued with a zero
        // timer. The menu must sit at the button's bottom-left corner in global coordinates, and
        // one Down then Return picks the first entry, whose window is TfrmRePwd.
        QTimer::singleShot(0, menu, [menu, pw] {
            // The drop-down is shown while the button's click runs.
            QCOMPARE(menu->pos(), pw->mapToGlobal(QPoint(0, pw->height())));
            QTest::keyClick(menu, Qt::Key_Down);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        QTest::mouseClick(pw, Qt::LeftButton);
        settle();
        QVERIFY(main->registry().subWindow(QStringLiteral("TfrmRePwd")));
        CloseEverything(*main);

        QToolButton *shift = main->toolButton(QStringLiteral("交班管理"));
        QVERIFY(shift->isEnabled());   // "开始交班" works already
        QStringList shiftEntries;
        for (QAction *a : shift->menu()->actions()) shiftEntries << a->text();
        QCOMPARE(shiftEntries, QStringList({"交班统计", "开始交班"}));

        // The lock screen from its button.
        QTest::mouseClick(main->toolButton(QStringLiteral("离开挂起")), Qt::LeftButton);
        QVERIFY(main->registry().window(QStringLiteral("TfrmSysHandup")));
        CloseEverything(*main);
    }

    // A second command brings the open window to the front in normal state.
    void singleInstance()
    {
        fx->grantOnly({QStringLiteral("管理员设置"), QStringLiteral("操作权限设置")});
        auto main = newMain();
        // Running the command again while its window is open must reuse the same window, not
        // create a second.
        QVERIFY(main->RunCommand(QStringLiteral("管理员设置")));
        QWidget *first = main->registry().window(QStringLiteral("TfrmUserClass"));
        QVERIFY(first);
        QMdiSubWindow *sub = main->registry().subWindow(QStringLiteral("TfrmUserClass"));
        sub->showMinimized();
        QVERIFY(sub->isMinimized());
        QVERIFY(main->RunCommand(QStringLiteral("管理员设置")));
        QCOMPARE(main->registry().window(QStringLiteral("TfrmUserClass")), first);
        QCOMPARE(main->clientArea()->subWindowList().size(), 1);
        // Brought back from minimised, the sub-window has neither the minimised nor the maximised
        // state bit set.
        QCOMPARE(sub->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), Qt::WindowNoState);

        // Behind another window, it comes to the front.
        QVERIFY(main->RunCommand(QStringLiteral("操作权限设置")));
        QCOMPARE(main->clientArea()->activeSubWindow()->widget(), main->registry().window(QStringLiteral("TfrmUserRight")));
        QVERIFY(main->RunCommand(QStringLiteral("管理员设置")));
        // The command activates the existing sub-window even when another one is active; the count
        // stays at two.
        QCOMPARE(main->clientArea()->activeSubWindow(), sub);
        QCOMPARE(main->clientArea()->subWindowList().size(), 2);
        QCOMPARE(main->registry().window(QStringLiteral("TfrmUserClass")), first);

        // Closed, it opens anew.
        sub->close();
        settle();
        // Once closed, the window leaves the registry, and the next command creates a new one.
        QVERIFY(!main->registry().window(QStringLiteral("TfrmUserClass")));
        QVERIFY(main->RunCommand(QStringLiteral("管理员设置")));
        QCOMPARE(main->clientArea()->subWindowList().size(), 2);

        // A dialog too.
        QVERIFY(main->RunCommand(QStringLiteral("关于")));
        QWidget *about = main->registry().window(QStringLiteral("TfrmAbout"));
        QVERIFY(main->RunCommand(QStringLiteral("关于")));
        QCOMPARE(main->registry().window(QStringLiteral("TfrmAbout")), about);
        // A modal dialog is reused the same way: the second command finds it, and only one
        // TfrmAbout child exists.
        QCOMPARE(main->findChildren<TfrmAbout *>().size(), 1);
        CloseEverything(*main);
    }

    // A list window: placed top-left over the client area less 5 pixels;
    // the report command leaves an open window as it is, the today and query
    // commands give it their rows.
    void listModes()
    {
        fx->grantOnly({QStringLiteral("商品档案_浏览")});
        auto main = newMain();
        QList<RecordingWindow *> made;
        // Replaces the list window's factory so that every window it makes is kept in made and
        // records its requests.
        main->registry().registerWindow(QStringLiteral("TfrmSpRec"), [&made]() -> QWidget * {
            auto *w = new RecordingWindow;
            w->resize(300, 200);
            made << w;
            return w;
        });
        QVERIFY(main->commandAction(QStringLiteral("商品档案"))->isEnabled());
        QVERIFY(main->commandAction(QStringLiteral("商品信息查询"))->isEnabled());   // window and query dialog present
        {
            // "商品注销管理" needs the read-write column; browsing is not enough.
            MessageCapture capture;
            // RunCommand returns false when the right is missing, and the factory is never called.
            QVERIFY(!main->RunCommand(QStringLiteral("商品注销管理")));
            QCOMPARE(capture.texts(), QStringList{TDM::NoRightMessage()});
            QVERIFY(made.isEmpty());
        }

        QVERIFY(main->RunCommand(QStringLiteral("商品档案")));
        QCOMPARE(made.size(), 1);
        QCOMPARE(made[0]->requests.size(), 1);
        QCOMPARE(made[0]->requests[0].mode, OpenMode::Manage);
        QMdiSubWindow *sub = main->registry().subWindow(QStringLiteral("TfrmSpRec"));
        const QSize client = main->clientArea()->viewport()->size();
        // The first open sends one Manage request and places the sub-window by ListGeometry, e.g.
        // a 1000x600 viewport gives (0, 0, 995, 595).
        QCOMPARE(sub->geometry(), QRect(0, 0, client.width() - 5, client.height() - 5));

        // The report command on an open window sends no request and makes no new window.
        QVERIFY(main->RunCommand(QStringLiteral("商品信息报表")));
        QCOMPARE(made.size(), 1);
        QCOMPARE(made[0]->requests.size(), 1);

        QVERIFY(main->RunCommand(QStringLiteral("今日商品信息报表")));
        QCOMPARE(made[0]->requests.size(), 2);
        const CommandRequest today = made[0]->requests[1];
        QCOMPARE(today.mode, OpenMode::Today);
        // The today request carries today and tomorrow as yyyy-MM-dd parameters, e.g. 2024-05-01
        // and 2024-05-02.
        QCOMPARE(today.condition.params,
                 QVariantList({QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
                               QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"))}));

        // The query dialog: no condition leaves the window as it is.
        QStringList asked;
        std::optional<SqlFragment> answer;
        // The dialog is asked with the table name and key column, and returns whatever answer
        // holds at that moment.
        main->registry().setQueryDialog([&](const QString &table, const QString &key) {
            asked << table + QLatin1Char('/') + key;
            return answer;
        });
        QVERIFY(main->commandAction(QStringLiteral("商品信息查询"))->isEnabled());
        // With no answer (nullopt), RunCommand returns false and no request reaches the window.
        QVERIFY(!main->RunCommand(QStringLiteral("商品信息查询")));
        QCOMPARE(asked, QStringList{"商品档案/ID"});
        QCOMPARE(made[0]->requests.size(), 2);
        answer = SqlFragment(QStringLiteral("\"名称\" LIKE ?"), {QStringLiteral("%可乐%")});
        QVERIFY(main->RunCommand(QStringLiteral("商品信息查询")));
        QCOMPARE(made.size(), 1);
        QCOMPARE(made[0]->requests.size(), 3);
        const CommandRequest query = made[0]->requests[2];
        QCOMPARE(query.mode, OpenMode::Query);
        // statement() builds the full select from the table, the condition and ORDER BY "编号", and
        // keeps the condition's parameters.
        QCOMPARE(query.statement().sql, QStringLiteral("SELECT * FROM \"商品档案\" WHERE \"名称\" LIKE ? ORDER BY \"编号\""));
        QCOMPARE(query.statement().params, QVariantList{QStringLiteral("%可乐%")});

        // Closed, the report command opens a new window with its buttons hidden.
        sub->close();
        settle();
        QVERIFY(main->RunCommand(QStringLiteral("商品信息报表")));
        QCOMPARE(made.size(), 2);
        QCOMPARE(made[1]->requests.size(), 1);
        QCOMPARE(made[1]->requests[0].mode, OpenMode::Report);
        // A window made by the report command gets one Report request naming the six buttons to
        // hide.
        QCOMPARE(made[1]->requests[0].hiddenButtons, QStringList({"新增", "修改", "删除", "注销", "恢复", "标签"}));
        CloseEverything(*main);
    }

    // A centred window with a period: centred in the client area; a second
    // command applies its period to the open window.
    void centredWithPeriod()
    {
        fx->grantOnly({QStringLiteral("查看资金汇总信息")});
        auto main = newMain();
        RecordingWindow *made = nullptr;
        main->registry().registerWindow(QStringLiteral("TfrmMoney"), [&made]() -> QWidget * {
            made = new RecordingWindow;
            made->setFixedSize(401, 301);
            return made;
        });
        QVERIFY(main->RunCommand(QStringLiteral("本周资金信息汇总信息")));
        QMdiSubWindow *sub = main->registry().subWindow(QStringLiteral("TfrmMoney"));
        QVERIFY(sub);
        const QSize client = main->clientArea()->viewport()->size();
        // Integer halving of the free space: with a viewport of 1000x600 and a sub-window of
        // 405x305, the position is (297, 147).
        QCOMPARE(sub->pos(), QPoint((client.width() - sub->width()) / 2, (client.height() - sub->height()) / 2));
        QVERIFY(main->RunCommand(QStringLiteral("本月资金信息汇总信息")));
        QVERIFY(main->RunCommand(QStringLiteral("今日资金信息汇总信息")));
        QStringList periods;
        // The first open also sends a request, so three commands give the three periods in order.
        for (const CommandRequest &r : made->requests) periods << r.argument;
        QCOMPARE(periods, QStringList({"WEEK", "MONTH", "TODAY"}));
        CloseEverything(*main);
    }

    void startupAlerts_data()
    {
        // Row "none" turns no switch on; rows 0 to 5 each turn on exactly one switch.
        QTest::addColumn<int>("switchOn");   // -1: none
        QTest::newRow("none") << -1;
        for (int i = 0; i < 6; ++i) QTest::newRow(QByteArray::number(i).constData()) << i;
    }

    // After the login the alert window opens when any of its six start-up
    // switches is on, and learns that the start-up opened it.
    void startupAlerts()
    {
        QFETCH(int, switchOn);
        SystemParameters &p = fx->dm.Param;
        // Pointers to the six start-up switches, so that a row's index turns on exactly one of
        // them.
        bool *switches[] = {&p.启动显示库存报警信息, &p.启动显示会员事件提醒, &p.启动显示欠款会员信息,
                            &p.启动会员卡余额不足提醒, &p.启动显示会员生日提醒, &p.启动显示会员卡到期提醒};
        for (bool *s : switches) *s = false;
        if (switchOn >= 0) *switches[switchOn] = true;
        auto main = newMain();
        main->OpenStartupAlerts();   // the alert window, when a switch is on
        // The first call uses the real alert window, only to count that it opens; it is then
        // closed so the recording factory can take over.
        QCOMPARE(main->clientArea()->subWindowList().size(), switchOn < 0 ? 0 : 1);
        CloseEverything(*main);
        RecordingWindow *made = nullptr;
        main->registry().registerWindow(QStringLiteral("TfrmSysWaring"), [&made]() -> QWidget * {
            made = new RecordingWindow;
            made->setFixedSize(712, 465);
            return made;
        });
        main->OpenStartupAlerts();
        if (switchOn < 0) {
            QVERIFY(!made);
            return;
        }
        QVERIFY(made);
        QCOMPARE(made->requests.size(), 1);
        // The window learns that the start-up opened it through the StartupArgument in its one
        // request.
        QCOMPARE(made->requests[0].argument, TfrmMain::StartupArgument());
        QMdiSubWindow *sub = main->registry().subWindow(QStringLiteral("TfrmSysWaring"));
        const QSize client = main->clientArea()->viewport()->size();
        QCOMPARE(sub->pos(), WindowRegistry::CentredPosition(client, sub->size()));
        // From the menu, the open window is only brought forward.
        QVERIFY(main->RunCommand(QStringLiteral("系统报警")));
        // Run from the menu, the open alert window gets no second request.
        QCOMPARE(made->requests.size(), 1);
        // The parameters belong to the shared fixture, so the switches are turned off again for
        // later tests.
        for (bool *s : switches) *s = false;
    }

    void placementRules_data()
    {
        QTest::addColumn<QSize>("client");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("centred");
        QTest::newRow("even") << QSize(1000, 600) << QSize(400, 300) << QPoint(300, 150);
        // (1001-400)/2 is 300 and (601-300)/2 is 150: the odd pixel is dropped.
        QTest::newRow("odd truncates") << QSize(1001, 601) << QSize(400, 300) << QPoint(300, 150);
        // (300-401)/2 is -50 because integer division truncates toward zero, so a window larger
        // than the client starts left of and above it.
        QTest::newRow("larger than client") << QSize(300, 200) << QSize(401, 301) << QPoint(-50, -50);
    }

    void placementRules()
    {
        QFETCH(QSize, client);
        QFETCH(QSize, window);
        QFETCH(QPoint, centred);
        QCOMPARE(WindowRegistry::CentredPosition(client, window), centred);
        // ListGeometry depends only on the client size: it always starts at the origin and leaves
        // 5 pixels on the right and at the bottom.
        QCOMPARE(WindowRegistry::ListGeometry(client), QRect(0, 0, client.width() - 5, client.height() - 5));
    }

    // The graphic menu: shown by the start-up setting, toggled by the box
    // (which is remembered), its areas run their commands, its close area
    // unchecks the box.
    void graphicMenu()
    {
        auto main = newMain();
        TZelvorin &z = fx->dm.Zelvorin1;
        main->ApplyGraphicMenuSetting(true);
        TfrmLoad *load = main->graphicMenu();
        QVERIFY(load);
        QVERIFY(main->graphicMenuBox()->isChecked());
        // The menu keeps a fixed 600x431 in a frameless sub-window centred in the client area.
        QCOMPARE(load->size(), QSize(600, 431));
        QMdiSubWindow *sub = main->registry().subWindow(QStringLiteral("TfrmLoad"));
        QVERIFY(sub->windowFlags() & Qt::FramelessWindowHint);
        const QSize client = main->clientArea()->viewport()->size();
        QCOMPARE(sub->pos(), QPoint((client.width() - sub->width()) / 2, (client.height() - sub->height()) / 2));
        // It stays in the middle when the main window changes size.
        main->resize(1100, 760);
        const QSize smaller = main->clientArea()->viewport()->size();
        QVERIFY(smaller != client);
        // After the resize the sub-window is re-centred for the new viewport size.
        QCOMPARE(sub->pos(), WindowRegistry::CentredPosition(smaller, sub->size()));

        // The box off: closed and remembered.
        QTest::mouseClick(main->graphicMenuBox(), Qt::LeftButton);
        settle();
        QVERIFY(!main->graphicMenu());
        // Unchecking closes the menu and writes false to "默认显示图形菜单"; checking it again reopens the
        // menu and writes true.
        QVERIFY(!z.IniReadBool(QStringLiteral("PARAM"), QStringLiteral("默认显示图形菜单")));
        QTest::mouseClick(main->graphicMenuBox(), Qt::LeftButton);
        settle();
        load = main->graphicMenu();
        QVERIFY(load);
        QVERIFY(z.IniReadBool(QStringLiteral("PARAM"), QStringLiteral("默认显示图形菜单")));

        // An area runs its command, right check first.
        {
            MessageCapture capture;
            QTest::mouseClick(load, Qt::LeftButton, {}, load->areaOf(QStringLiteral("数据备份")).center());
            // Areas go through the same right check as the menu bar: with no rights, the backup
            // and operator areas show only the no-right message.
            QCOMPARE(capture.texts(), QStringList{TDM::NoRightMessage()});
            QVERIFY(!QApplication::activeModalWidget());
            capture.clear();
            QTest::mouseClick(load, Qt::LeftButton, {}, load->areaOf(QStringLiteral("管理员设置")).center());
            QCOMPARE(capture.texts(), QStringList{TDM::NoRightMessage()});
            QVERIFY(!main->registry().window(QStringLiteral("TfrmUserClass")));
        }
        QTest::mouseClick(load, Qt::LeftButton, {}, load->areaOf(QStringLiteral("关于")).center());
        // "关于" needs no right and opens the About dialog as the active modal widget.
        QVERIFY(qobject_cast<TfrmAbout *>(QApplication::activeModalWidget()));
        QApplication::activeModalWidget()->close();
        settle();
        QTest::mouseClick(load, Qt::LeftButton, {}, load->areaOf(QStringLiteral("使用帮助")).center());
        QCOMPARE(fx->opened, QStringList{TfrmMain::HelpFilePath()});

        // Every area lies inside the picture and none overlaps another.
        QList<QRect> areas{load->closeArea()};
        for (const auto &group : CommandTable::GraphicMenu())
            for (const Command *c : group) areas << load->areaOf(c->caption);
        // Each area, the close area included, must lie inside the picture's own rectangle, and
        // every pair is checked once (j > i) for overlap.
        for (int i = 0; i < areas.size(); ++i) {
            QVERIFY(QRect(QPoint(0, 0), load->size()).contains(areas[i]));
            for (int j = i + 1; j < areas.size(); ++j) QVERIFY(!areas[i].intersects(areas[j]));
        }

        // The close area.
        QTest::mouseClick(load, Qt::LeftButton, {}, load->closeArea().center());
        settle();
        QVERIFY(!main->graphicMenu());
        QVERIFY(!main->graphicMenuBox()->isChecked());
        // The close area unchecks the box and also writes false to the setting.
        QVERIFY(!z.IniReadBool(QStringLiteral("PARAM"), QStringLiteral("默认显示图形菜单")));

        // Closed another way it unchecks the box but leaves the setting.
        QTest::mouseClick(main->graphicMenuBox(), Qt::LeftButton);
        settle();
        QVERIFY(main->graphicMenu());
        main->registry().subWindow(QStringLiteral("TfrmLoad"))->close();
        settle();
        QVERIFY(!main->graphicMenuBox()->isChecked());
        // Closing the sub-window directly unchecks the box but leaves the saved setting at true.
        QVERIFY(z.IniReadBool(QStringLiteral("PARAM"), QStringLiteral("默认显示图形菜单")));

        main->ApplyGraphicMenuSetting(false);
        QVERIFY(!main->graphicMenu());
        QVERIFY(!main->graphicMenuBox()->isChecked());
    }

    // Saved parameters show the new POS number in the status bar at once.
    void statusBarShowsTheSavedPosNumber()
    {
        fx->grantOnly({QStringLiteral("系统参数设置")});
        MessageCapture capture;
        auto main = newMain();
        main->ShowLoginStatus(QStringLiteral("当前管理员："), QStringLiteral("当前日期："));
        const QString before = fx->dm.PosNo;
        // The new number is chosen to differ from the current one: "008" when the current one is
        // "007", "007" otherwise.
        const QString posNo = before == QStringLiteral("007") ? QStringLiteral("008") : QStringLiteral("007");
        QVERIFY(main->RunCommand(QStringLiteral("系统参数")));
        auto *param = qobject_cast<TfrmParam *>(main->registry().window(QStringLiteral("TfrmParam")));
        QVERIFY(param);
        QLineEdit *e = param->edit(QStringLiteral("PosNo"));
        e->setFocus();
        // With the text selected, the typed keys replace the whole old value.
        e->selectAll();
        QTest::keyClicks(e, posNo);
        QTest::mouseClick(param->okButton(), Qt::LeftButton);
        QCOMPARE(capture.texts(), QStringList{QStringLiteral("系统参数保存完毕")});
        // Status panel 3 shows the cashier prefix followed by the saved number as soon as OK is
        // pressed.
        QCOMPARE(main->statusPanel(3)->text(), QStringLiteral("收银台：") + posNo);
        // Back as it was for the other tests.
        e->selectAll();
        // The shared fixture keeps the saved number, so the old value is saved back the same way.
        QTest::keyClicks(e, before);
        QTest::mouseClick(param->okButton(), Qt::LeftButton);
        QCOMPARE(main->statusPanel(3)->text(), QStringLiteral("收银台：") + before);
        CloseEverything(*main);
    }

    // A message box is never narrower than its title, so the title bar shows
    // it whole ("系统参数保存完毕" is shorter than the program's name).
    void messageBoxShowsItsWholeTitle_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("short text") << "系统参数保存完毕";
        QTest::newRow("one character") << "好";
        QTest::newRow("long text") << "该商品的最低售价为:12.00元,不能低于最低售价销售,请您重新输入单价,然后按回车键确认";
    }
    void messageBoxShowsItsWholeTitle()
    {
        QFETCH(QString, text);
        QMessageBox box(QMessageBox::Information, WidgetMessageService::DefaultTitle(), text);
        box.addButton(QMessageBox::Ok);
        // FitTitle widens the box as needed. The title width is then measured with the font Qt
        // uses for "QMdiSubWindowTitleBar", and the box must be at least that wide plus
        // kTitleBarRoom.
        WidgetMessageService::FitTitle(box);
        box.show();
        const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
        const int title = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle());
        QVERIFY2(box.width() >= title + WidgetMessageService::kTitleBarRoom, qPrintable(QString::number(box.width())));
        box.close();
    }

    // The password prompt is fixed in size: no resize strip below its
    // buttons, nothing but the field and the buttons.
    void passwordPromptIsFixedInSize()
    {
        // The prompt is given a check function that rejects every input, enough for a layout
        // check.
        TfrmInput prompt([](const QString &) { return false; });
        prompt.show();
        QVERIFY(QTest::qWaitForWindowExposed(&prompt));
        // Equal minimum and maximum sizes mean the prompt cannot be resized, and its size is
        // exactly its size hint.
        QCOMPARE(prompt.minimumSize(), prompt.maximumSize());
        QCOMPARE(prompt.size(), prompt.sizeHint());
        prompt.close();
    }

    void statusBar()
    {
        auto main = newMain();
        QCOMPARE(main->statusPanel(0)->text(), QStringLiteral("泽沃商品销售管理系统"));
        Startup startup(fx->dm, fx->home.path());
        // Startup builds the status texts from the data module and the home path; a fixed date
        // gives a known date text.
        main->ShowLoginStatus(startup.OperatorStatusText(), startup.DateStatusText(QDate(2024, 5, 1)));
        QCOMPARE(main->statusPanel(1)->text(), QStringLiteral("当前管理员：") + TestDb::adminName());
        QCOMPARE(main->statusPanel(2)->text(), QStringLiteral("当前日期：2024-05-01"));
        // The three panels must stand left to right in order 0, 1, 2.
        QVERIFY(main->statusPanel(1)->x() > main->statusPanel(0)->x());
        QVERIFY(main->statusPanel(2)->x() > main->statusPanel(1)->x());
    }

    // The background dialog: a chosen picture is remembered and becomes the
    // background; the default picture is taken when present and refused with
    // the message when missing.
    void backgroundDialog()
    {
        QTemporaryDir dir;
        const QString chosen = dir.filePath(QStringLiteral("背景.png"));
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(QColor(10, 120, 200));
        QVERIFY(img.save(chosen));
        // The chooser returns the test picture only for the title "选择背景图" and an empty path for
        // any other title.
        TfrmBackPic::SetFileChooser([&](QWidget *, const QString &title, const QString &) {
            return title == QStringLiteral("选择背景图") ? chosen : QString();
        });
        auto main = newMain();
        TZelvorin &z = fx->dm.Zelvorin1;

        QVERIFY(main->RunCommand(QStringLiteral("背景图设置")));
        auto *dlg = qobject_cast<TfrmBackPic *>(main->registry().window(QStringLiteral("TfrmBackPic")));
        QVERIFY(dlg);
        QVERIFY(dlg->Edit1->text().isEmpty());
        {
            MessageCapture capture;
            QTest::mouseClick(dlg->BtnDefault, Qt::LeftButton);
            // Before the default picture exists, its button shows only this error.
            QCOMPARE(capture.texts(QStringLiteral("error")),
                     QStringList{"从系统的安装目录下面找不到该默认背景图，可能被移走了，设置不成功"});
        }
        QTest::mouseClick(dlg->BtnChoose, Qt::LeftButton);
        QCOMPARE(dlg->Edit1->text(), chosen);
        // Choosing writes the path to the IMAGE entry at once, but the client area takes the
        // picture only when the dialog is left.
        QCOMPARE(z.IniReadString(QStringLiteral("ZELVORIN"), QStringLiteral("IMAGE")), chosen);
        QVERIFY(main->clientArea()->picturePath().isEmpty());
        QTest::mouseClick(dlg->BtnExit, Qt::LeftButton);
        settle();
        QCOMPARE(main->clientArea()->picturePath(), chosen);

        // The default picture, once present, is shown and taken.
        const QString def = TfrmBackPic::DefaultPicturePath();
        // Saved in JPG format at the default path, so from here the default picture is present.
        QVERIFY(img.save(def, "JPG"));
        z.IniWriteString(QStringLiteral("ZELVORIN"), QStringLiteral("IMAGE"), QString());
        QVERIFY(main->RunCommand(QStringLiteral("背景图设置")));
        dlg = qobject_cast<TfrmBackPic *>(main->registry().window(QStringLiteral("TfrmBackPic")));
        QCOMPARE(dlg->Edit1->text(), def);
        // With IMAGE empty and the default file present, opening the dialog fills in the default
        // and writes it to IMAGE.
        QCOMPARE(z.IniReadString(QStringLiteral("ZELVORIN"), QStringLiteral("IMAGE")), def);
        QTest::mouseClick(dlg->BtnDefault, Qt::LeftButton);
        QTest::mouseClick(dlg->BtnExit, Qt::LeftButton);
        settle();
        QCOMPARE(main->clientArea()->picturePath(), def);
        TfrmBackPic::SetFileChooser({});
    }

    void inputMethodDialog_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("after");
        const QString first = QStringLiteral("当前操作系统默认输入法");
        // An unknown or empty stored name is shown as the first item, and saving writes that
        // item's text; leaving without saving keeps the stored name.
        QTest::newRow("unknown shown as first, saved") << "不存在的输入法" << true << first;
        QTest::newRow("empty shown as first, saved") << "" << true << first;
        QTest::newRow("left without saving") << "不存在的输入法" << false << "不存在的输入法";
    }

    void inputMethodDialog()
    {
        QFETCH(QString, stored);
        QFETCH(bool, save);
        QFETCH(QString, after);
        TZelvorin &z = fx->dm.Zelvorin1;
        z.IniWriteString(QStringLiteral("PARAM"), QStringLiteral("默认输入法"), stored);
        auto main = newMain();
        QVERIFY(main->RunCommand(QStringLiteral("默认输入法")));
        auto *dlg = qobject_cast<TfrmDefineImeSet *>(main->registry().window(QStringLiteral("TfrmDefineImeSet")));
        QVERIFY(dlg);
        // Whatever is stored, the non-editable combo opens on index 0, the system-default entry.
        QCOMPARE(dlg->ComboBox1->currentIndex(), 0);
        QCOMPARE(dlg->ComboBox1->itemText(0), QStringLiteral("当前操作系统默认输入法"));
        QVERIFY(!dlg->ComboBox1->isEditable());
        QTest::mouseClick(save ? dlg->BtnSave : dlg->BtnExit, Qt::LeftButton);
        settle();
        QVERIFY(!main->registry().window(QStringLiteral("TfrmDefineImeSet")));
        QCOMPARE(z.IniReadString(QStringLiteral("PARAM"), QStringLiteral("默认输入法")), after);
        // The first item means the system's own input method: no name.
        if (save) QCOMPARE(z.DefaultImeName, QString());
    }

    // The main window as the cashier sees it after the login, with the
    // graphic menu; saved for a look when ZV_SCREENSHOT_DIR is set.
    void helpOpensTheShippedPageOrSaysItIsMissing()
    {
        auto main = newMain();
        QVERIFY(QFile::exists(TfrmMain::HelpFilePath()));
        // With the file present, OpenHelp hands its path to the fixture's opener and shows no
        // message.
        main->OpenHelp();
        QCOMPARE(fx->opened, QStringList{TfrmMain::HelpFilePath()});
        fx->opened.clear();
        const QString moved = TfrmMain::HelpFilePath() + QStringLiteral(".away");
        // The file is renamed away to show the missing-file message, then renamed back for later
        // tests.
        QVERIFY(QFile::rename(TfrmMain::HelpFilePath(), moved));
        MessageCapture capture;
        main->OpenHelp();
        QCOMPARE(fx->opened, QStringList());
        QCOMPARE(capture.texts("error"), QStringList{QStringLiteral("找不到帮助文件：") + TfrmMain::HelpFilePath()});
        QVERIFY(QFile::rename(moved, TfrmMain::HelpFilePath()));

        // The file is there but no viewer takes it: the message names the
        // file that could not be opened, and does not call it missing.
        capture.clear();
        // SetOpenHook returns the hook in place before. This hook records the path and reports
        // failure, and the earlier hook is put back right after the call.
        const Shell::OpenHook before = Shell::SetOpenHook([this](const QString &path) {
            fx->opened << path;
            return false;
        });
        main->OpenHelp();
        Shell::SetOpenHook(before);
        QCOMPARE(fx->opened, QStringList{TfrmMain::HelpFilePath()});
        const QStringList shown = capture.texts("error");
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].startsWith(QStringLiteral("无法打开帮助文件：") + TfrmMain::HelpFilePath()), qPrintable(shown[0]));
        QVERIFY(!shown[0].contains(QStringLiteral("找不到")));
    }

    // Esc closes the main window (through the exit dialog) only when pressed
    // in the main window itself; in a child window it stays there.
    void escapeInAChildWindowStaysThere_data()
    {
        QTest::addColumn<QString>("child");
        QTest::newRow("password change") << "更改管理员密码";
        QTest::newRow("graphic menu") << "图形菜单";
    }
    void escapeInAChildWindowStaysThere()
    {
        QFETCH(QString, child);
        auto main = newMain();
        // The main window must be active, or the focus checks below could not see any focus
        // widget.
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        QWidget *target = nullptr;
        if (child == QStringLiteral("图形菜单")) {
            QTest::mouseClick(main->graphicMenuBox(), Qt::LeftButton);
            TfrmLoad *load = main->graphicMenu();
            QVERIFY(load);
            QTest::mouseClick(load, Qt::LeftButton, {}, QPoint(30, 20));   // on the picture, outside every area
            target = QApplication::focusWidget();
            QVERIFY(target);
            // The focus must be inside the graphic menu's sub-window or on the sub-window itself,
            // so the Esc that follows is pressed in the child.
            QVERIFY(main->registry().subWindow(QStringLiteral("TfrmLoad"))->isAncestorOf(target)
                    || target == main->registry().subWindow(QStringLiteral("TfrmLoad")));
        } else {
            QVERIFY(main->RunCommand(child));
            auto *w = main->registry().window(QStringLiteral("TfrmRePwd"));
            QVERIFY(w);
            settle();
            target = QApplication::focusWidget();
            QVERIFY(target && w->isAncestorOf(target));
        }
        QTest::keyClick(target, Qt::Key_Escape);
        settle();
        QVERIFY(!main->registry().window(QStringLiteral("TfrmSysExit")));
        QVERIFY(!QApplication::activeModalWidget());
        // Esc in the child opens no exit dialog and no modal, and the child stays open.
        QCOMPARE(main->clientArea()->subWindowList().size(), 1);

        // In the main window itself it opens the exit dialog: a click on the
        // background, beside the open child window, then Esc.
        QWidget *viewport = main->clientArea()->viewport();
        QMdiSubWindow *open = main->clientArea()->subWindowList().first();
        // A maximised child leaves no background to click, so the client area gets focus directly.
        // Otherwise the click at (3,3) must land outside the child.
        if (open->isMaximized()) {
            main->clientArea()->setFocus();
        } else {
            QVERIFY(!open->geometry().contains(QPoint(3, 3)));
            QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(3, 3));
            QCOMPARE(QApplication::focusWidget(), main->clientArea());
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        // Pressed on the client area, Esc opens the exit dialog.
        QVERIFY(main->registry().window(QStringLiteral("TfrmSysExit")));
        CloseEverything(*main);
    }

    // The rights-type list of an open operator window learns of a type
    // created meanwhile when the window becomes active again.
    void operatorWindowLearnsNewRightsTypes()
    {
        fx->grantOnly({QStringLiteral("管理员设置"), QStringLiteral("操作权限设置")});
        auto main = newMain();
        QVERIFY(main->RunCommand(QStringLiteral("管理员设置")));
        auto *operators = qobject_cast<TfrmUserClass *>(main->registry().window(QStringLiteral("TfrmUserClass")));
        QVERIFY(operators);
        settle();
        // Before the type is added, the operator window's type box lacks it.
        QCOMPARE(operators->typeBox()->findText(QStringLiteral("收银员")), -1);
        QVERIFY(main->RunCommand(QStringLiteral("操作权限设置")));
        QCOMPARE(main->clientArea()->activeSubWindow(), main->registry().subWindow(QStringLiteral("TfrmUserRight")));
        RightsTypeRow type;
        type.name = QStringLiteral("收银员");
        Operators::AddRightsType(fx->dm, type);

        // Clicking the inactive operator sub-window near its top-left activates it, which is when
        // its type list is read again.
        QTest::mouseClick(main->registry().subWindow(QStringLiteral("TfrmUserClass")), Qt::LeftButton, {}, QPoint(40, 10));
        QCOMPARE(main->clientArea()->activeSubWindow(), main->registry().subWindow(QStringLiteral("TfrmUserClass")));
        QVERIFY(operators->typeBox()->findText(QStringLiteral("收银员")) >= 0);
        // The shared fixture's database keeps the new type, so it is deleted again for later
        // tests.
        fx->dm.db().exec(QStringLiteral("DELETE FROM \"操作权限\" WHERE \"类型名称\"=?"), {QStringLiteral("收银员")});
        CloseEverything(*main);
    }

    // The graphic menu keeps its size and place when a maximised child
    // window is closed (the MDI area would maximise the next window).
    void graphicMenuStaysUnmaximised()
    {
        fx->grantOnly({QStringLiteral("管理员设置")});
        auto main = newMain();
        main->ApplyGraphicMenuSetting(true);
        QMdiSubWindow *menu = main->registry().subWindow(QStringLiteral("TfrmLoad"));
        QVERIFY(menu);
        const QRect place = menu->geometry();
        // Two rounds show that the menu keeps its size and place after more than one maximised
        // child has closed.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(main->RunCommand(QStringLiteral("管理员设置")));
            QMdiSubWindow *child = main->registry().subWindow(QStringLiteral("TfrmUserClass"));
            QVERIFY(child);
            child->showMaximized();
            settle();
            QVERIFY(child->isMaximized());
            child->close();
            settle();
            QVERIFY(!main->registry().window(QStringLiteral("TfrmUserClass")));
            QVERIFY(!menu->isMaximized());
            QCOMPARE(menu->geometry(), place);
        }
        main->ApplyGraphicMenuSetting(false);
    }

    // The lookup editors open centred in their own size, also over a
    // maximised child window, which stays maximised behind them.
    void lookupEditorsOpenCentredOverAMaximisedWindow_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("windowClass");
        QTest::newRow("商品类型") << QStringLiteral("商品类型") << QStringLiteral("商品类型设置") << QStringLiteral("TfrmSpClass");
        QTest::newRow("供应商信息") << QStringLiteral("供应商信息") << QStringLiteral("供应商信息设置")
                                  << QStringLiteral("TfrmProviderClass");
        // This row's name differs from its command: the "会员类型" command opens TfrmQD.
        QTest::newRow("会员级别") << QStringLiteral("会员类型") << QStringLiteral("会员类型设置") << QStringLiteral("TfrmQD");
        QTest::newRow("单位类型") << QStringLiteral("单位类型") << QStringLiteral("会员单位类型设置")
                                << QStringLiteral("TfrmCompanyClass");
    }
    void lookupEditorsOpenCentredOverAMaximisedWindow()
    {
        QFETCH(QString, command);
        QFETCH(QString, right);
        QFETCH(QString, windowClass);
        // The operator window is granted too, so it can be opened and maximised behind the editor.
        fx->grantOnly({QStringLiteral("管理员设置"), right});
        auto main = newMain();
        main->resize(1200, 800);
        settle();
        QVERIFY(main->RunCommand(QStringLiteral("管理员设置")));
        QMdiSubWindow *behind = main->registry().subWindow(QStringLiteral("TfrmUserClass"));
        QVERIFY(behind);
        behind->showMaximized();
        settle();
        QVERIFY(main->RunCommand(command));
        settle();
        QMdiSubWindow *editor = main->registry().subWindow(windowClass);
        QVERIFY(editor);
        QCOMPARE(main->clientArea()->activeSubWindow(), editor);
        QVERIFY(!editor->isMaximized());
        const QSize client = main->clientArea()->viewport()->size();
        // The editor must not fill the client area: it is narrower or shorter than the viewport,
        // and centred by CentredPosition.
        QVERIFY(editor->width() < client.width() || editor->height() < client.height());
        QCOMPARE(editor->pos(), WindowRegistry::CentredPosition(client, editor->size()));
        QVERIFY(behind->isMaximized());
        // A picture for a look by eye, when asked for.
        if (const QString dir = qEnvironmentVariable("ZV_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QDir().mkpath(dir);
            main->grab().save(dir + QStringLiteral("/lookup-over-maximised-") + windowClass + QStringLiteral(".png"));
        }
        CloseEverything(*main);
    }

    // A maximised child window puts the program's icon into the menu bar,
    // not Qt's logo.
    void maximisedChildShowsTheProgramIcon()
    {
        // Installed before the main window is created, so the window is built with the program's
        // look and icon.
        TApplication::InstallProgramLook();
        fx->grantOnly({QStringLiteral("管理员设置")});
        auto main = newMain();
        QVERIFY(main->RunCommand(QStringLiteral("管理员设置")));
        QMdiSubWindow *child = main->registry().subWindow(QStringLiteral("TfrmUserClass"));
        child->showMaximized();
        settle();
        // Both icons are compared as 16x16 ARGB32 images, so they must match pixel for pixel.
        const QImage expected = TApplication::ProgramIcon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        QVERIFY(!expected.isNull());
        QCOMPARE(child->windowIcon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32), expected);
        // The label in the menu bar's corner shows that picture.
        QWidget *corner = main->menuBar()->cornerWidget(Qt::TopLeftCorner);
        QVERIFY(corner && corner->isVisible());
        const QImage shown = corner->grab().toImage();
        // The scan stops at the first pixel with blue above 120, red below 90 and green below 140.
        bool blue = false;   // the icon is a blue tile
        for (int y = 0; y < shown.height() && !blue; ++y)
            for (int x = 0; x < shown.width() && !blue; ++x) {
                const QColor c = shown.pixelColor(x, y);
                blue = c.blue() > 120 && c.red() < 90 && c.green() < 140;
            }
        QVERIFY(blue);
        CloseEverything(*main);
    }

    // Qt's own texts (standard buttons, the context menu of text fields, the
    // file dialog) come in Chinese.
    void qtTextsInChinese()
    {
        // InstallQtTranslations must report success; the checks below then read Qt's own strings.
        QVERIFY(TApplication::InstallQtTranslations());
        QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QLineEdit edit;
        edit.setText(QStringLiteral("abc"));
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList entries;
        for (QAction *a : menu->actions())
            if (!a->isSeparator()) entries << a->text().section(QLatin1Char('\t'), 0, 0);
        QVERIFY2(entries.contains(QStringLiteral("复制(&C)")), qPrintable(entries.join(',')));
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("查找范围："));
    }

    void screenshot()
    {
        fx->grantOnly({QStringLiteral("操作权限设置"), QStringLiteral("管理员设置")});
        auto main = newMain();
        main->setWindowTitle(fx->dm.ShopName);
        Startup startup(fx->dm, fx->home.path());
        main->ShowLoginStatus(startup.OperatorStatusText(), startup.DateStatusText());
        main->ApplyGraphicMenuSetting(true);
        settle();
        const QImage shot = main->grab().toImage();
        QCOMPARE(shot.size(), main->size());
        // The graphic menu is painted in the middle of the client area.
        TfrmLoad *load = main->graphicMenu();
        QVERIFY(load);
        const QPoint tile = load->mapTo(main.get(), load->areaOf(QStringLiteral("销售管理")).center());
        // The pixel at the centre of the "销售管理" area, mapped into main-window coordinates, must
        // differ from a pixel 5 pixels from the left edge at mid-height, showing that the menu is
        // painted in the grab.
        QVERIFY(shot.pixelColor(tile) != shot.pixelColor(QPoint(5, main->height() / 2)));
        const QString dir = ScreenshotDir();
        if (!dir.isEmpty()) {
            QVERIFY(shot.save(dir + QStringLiteral("/mainwindow.png")));
            QVERIFY(load->grab().save(dir + QStringLiteral("/graphicmenu.png")));
            QVERIFY(main->RunCommand(QStringLiteral("关于")));
            QVERIFY(main->registry().window(QStringLiteral("TfrmAbout"))->grab().save(dir + QStringLiteral("/about.png")));
            CloseEverything(*main);
            QVERIFY(main->RunCommand(QStringLiteral("背景图设置")));
            QVERIFY(main->registry().window(QStringLiteral("TfrmBackPic"))->grab().save(dir + QStringLiteral("/backpic.png")));
            CloseEverything(*main);
            QVERIFY(main->RunCommand(QStringLiteral("默认输入法")));
            QVERIFY(main->registry().window(QStringLiteral("TfrmDefineImeSet"))->grab().save(dir + QStringLiteral("/ime.png")));
            CloseEverything(*main);
            // The sixth menu-bar action's menu is popped up at the main window's top-left and
            // grabbed, then hidden again.
            QMenu *menu = main->menuBar()->actions().at(5)->menu();
            menu->popup(main->mapToGlobal(QPoint(0, 0)));
            QVERIFY(menu->grab().save(dir + QStringLiteral("/menu-report.png")));
            menu->hide();
        }
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
