// Unexpected failures never end the program: the database locked by another
// workstation during the login and during an operator save, the server
// dropping the connection in the middle of a save, a command that fails, and
// a failure that escapes every action and reaches the application's last
// net. Each is shown once, a Chinese sentence first, and window and data
// stay as they were.
#include "MainFixture.h"
#include "login/LoginFixture.h"

#include "core/ui/GuardAction.h"
#include "core/ui/TApplication.h"
#include "core/ui/TfrmLogin.h"
#include "core/ui/TfrmMain.h"
#include "core/ui/TfrmUserClass.h"
#include "core/ui/WindowRegistry.h"
#include "db/ZvError.h"
#include "support/MessageCapture.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolBar>
#include <atomic>
#include <thread>

namespace {

const QString kDatabaseSentence = QStringLiteral("数据库操作失败，本次操作没有完成，数据没有改变。");
// A lock held by another workstation past the wait.
const QString kBusySentence = QStringLiteral("另一台工作站正在处理同样的商品或会员");

// A second workstation holding the write lock of the whole business
// database: on SQLite an immediate transaction, on PostgreSQL every table
// locked against writers (readers go on, as with SQLite's lock). Our own
// connection waits only briefly for it.
class WriteLock {
public:
    WriteLock(const TestDb &db, Database &ours) : m_ours(ours)
    {
        m_other = db.openAnother();
        if (ours.engine() == Engine::SQLite) {
            ours.exec(QStringLiteral("PRAGMA busy_timeout=200"));
            m_other->exec(QStringLiteral("BEGIN IMMEDIATE"));
        } else {
            ours.exec(QStringLiteral("SET lock_timeout = '300ms'"));
            QStringList tables;
            for (const QString &t : m_other->tables()) tables << Dialect::quoteIdent(t);
            m_other->exec(QStringLiteral("BEGIN"));
            m_other->exec(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(tables.join(QLatin1Char(','))));
        }
    }
    ~WriteLock() { release(); }

    void release()
    {
        if (!m_other) return;
        m_other->exec(QStringLiteral("ROLLBACK"));
        m_other.reset();
        try {
            if (m_ours.engine() == Engine::SQLite) m_ours.exec(QStringLiteral("PRAGMA busy_timeout=10000"));
            else m_ours.exec(QStringLiteral("SET lock_timeout = 0"));
        } catch (const ZvError &) {
        }
    }

private:
    Database &m_ours;
    std::unique_ptr<Database> m_other;
};

void typeLogin(TfrmLogin &dlg, const QString &name, const QString &password)
{
    QLineEdit *nameEdit = dlg.nameBox()->lineEdit();
    nameEdit->setFocus();
    TypeText(nameEdit, name);
    dlg.passwordEdit()->setFocus();
    TypeText(dlg.passwordEdit(), password);
    QTest::keyClick(dlg.passwordEdit(), Qt::Key_Return);
}

void click(TfrmUserClass &w, QAction *action)
{
    QWidget *button = w.toolBar()->widgetForAction(action);
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

void retype(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    TypeText(edit, text);
}

int rowOf(TfrmUserClass &w, const QString &name)
{
    for (int i = 0; i < w.rows().size(); ++i)
        if (w.rows()[i].name == name) return i;
    return -1;
}

// The operator window of a logged-in administrator, his own row in edit
// mode with a new name typed.
struct EditingOperator {
    DmFixture f;
    TfrmUserClass w;
    EditingOperator()
    {
        if (!f.loginAdmin()) qFatal("login failed");
        w.show();
        if (!QTest::qWaitForWindowActive(&w)) qFatal("window not active");
        w.grid()->setCurrentCell(rowOf(w, TestDb::adminName()), 0);
        click(w, w.editAction());
        retype(w.nameEdit(), QStringLiteral("店长乙"));
    }
    QString storedName()
    {
        // Read through a connection of its own: ours may be gone.
        auto other = f.db.openAnother();
        return other->scalar(QStringLiteral("SELECT \"姓名\" FROM \"管理员档案\" WHERE \"编号\"='0001'")).toString();
    }
    qlonglong logCount()
    {
        auto other = f.db.openAnother();
        return other->scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作日志\"")).toLongLong();
    }
};

// One message, a Chinese sentence first and the driver's words below it.
void checkOneDatabaseMessage(const MessageCapture &mc)
{
    QCOMPARE(mc.entries.size(), 1);
    QCOMPARE(mc.entries[0].kind, QStringLiteral("error"));
    const QString text = mc.entries[0].text;
    const QString first = text.section(QLatin1Char('\n'), 0, 0);
    bool chinese = false;
    for (const QChar c : first) chinese = chinese || (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff);
    QVERIFY2(chinese, qPrintable(text));
}

// A widget whose click fails in a way no action caught.
class FailingWidget : public QWidget {
public:
    bool useStd = false;

protected:
    void mousePressEvent(QMouseEvent *) override
    {
        if (useStd) throw std::runtime_error("bad_alloc in a handler");
        throw ZvError(QStringLiteral("disk I/O error"));
    }
};

} // namespace

class TstUnexpectedErrors : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }
    void cleanup() { settle(); }

    // The login while another workstation holds the write lock: the login
    // reads and succeeds; the start-up step that writes (member states)
    // fails, is shown once, and the start-up goes on to a working main
    // window.
    void loginWithDatabaseLocked()
    {
        MainFixture fx;
        QVERIFY(fx.started());
        fx.dm.Zelvorin1.IniWriteBool(QStringLiteral("PARAM"), QStringLiteral("默认显示图形菜单"), true);
        fx.dm.Zelvorin1.GetDefineIniValues();
        TfrmMain main;
        main.resize(1024, 700);
        main.show();

        WriteLock lock(fx.db, fx.dm.db());
        MessageCapture mc;
        TfrmLogin login(&main);
        WhenShown<TfrmLogin>([](TfrmLogin *d) { typeLogin(*d, TestDb::adminName(), TestDb::adminPassword()); });
        QCOMPARE(login.exec(), int(QDialog::Accepted));
        QVERIFY(mc.entries.isEmpty());

        Startup startup(fx.dm, fx.home.path());
        main.StartAfterLogin(startup);
        checkOneDatabaseMessage(mc);
        QVERIFY(mc.entries[0].text.startsWith(kBusySentence));
        QVERIFY(mc.entries[0].text.contains(QStringLiteral("\n详细信息：")));
        // The other steps ran all the same.
        QVERIFY(main.isVisible());
        QCOMPARE(main.statusPanel(1)->text(), QStringLiteral("当前管理员：") + TestDb::adminName());
        QVERIFY(main.graphicMenu());

        // Once the lock is gone the program works on.
        lock.release();
        mc.clear();
        QVERIFY(main.RunCommand(QStringLiteral("更改管理员密码")));
        QVERIFY(main.registry().window(QStringLiteral("TfrmRePwd")));
        QVERIFY(mc.entries.isEmpty());
        main.clientArea()->closeAllSubWindows();
    }

    // The server ends our connection before the login is sent: the program
    // goes on. Either the connection is opened again and the login goes
    // through, or the login dialog stays open with one message that leads
    // with a Chinese sentence.
    void loginAfterTheServerDroppedTheConnection()
    {
        if (TestEngine() != Engine::PostgreSQL) QSKIP("a server connection only");
        MainFixture fx;
        QVERIFY(fx.started());
        TfrmMain main;
        main.show();
        const qint64 pid = fx.dm.db().scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        {
            auto killer = fx.db.openAnother();
            killer->exec(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
            QVERIFY(QTest::qWaitFor(
                [&] {
                    return killer->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid=?"), {pid})
                               .toLongLong()
                           == 0;
                },
                5000));
        }
        MessageCapture mc;
        TfrmLogin login(&main);
        login.show();
        QVERIFY(QTest::qWaitForWindowActive(&login));
        // Filling the name list is an action of its own: at most its one
        // message.
        QVERIFY(mc.entries.size() <= 1);
        if (!mc.entries.isEmpty()) checkOneDatabaseMessage(mc);
        mc.clear();
        typeLogin(login, TestDb::adminName(), TestDb::adminPassword());
        if (login.result() == QDialog::Accepted) {
            QVERIFY(mc.entries.isEmpty());
        } else {
            checkOneDatabaseMessage(mc);
            QVERIFY(login.isVisible());
        }
        QVERIFY(main.isVisible());
        QCOMPARE(fx.ends, 0);
    }

    // An operator save while another workstation holds the write lock: one
    // message, the window stays in edit mode with what was typed, nothing is
    // stored or logged; the same save goes through once the lock is gone.
    void operatorSaveWithDatabaseLocked()
    {
        EditingOperator e;
        const qlonglong logs = e.logCount();
        {
            WriteLock lock(e.f.db, e.f.dm.db());
            MessageCapture mc;
            click(e.w, e.w.saveAction());
            checkOneDatabaseMessage(mc);
            QVERIFY(mc.entries[0].text.startsWith(kBusySentence));
            QCOMPARE(e.w.mode(), TRecordEditWindow::Mode::Edit);
            QCOMPARE(e.w.nameEdit()->text(), QStringLiteral("店长乙"));
            QVERIFY(e.w.isVisible());
        }
        QCOMPARE(e.storedName(), TestDb::adminName());
        QCOMPARE(e.logCount(), logs);

        MessageCapture mc;
        click(e.w, e.w.saveAction());
        QVERIFY(mc.entries.isEmpty());
        QCOMPARE(e.w.mode(), TRecordEditWindow::Mode::Browse);
        QCOMPARE(e.storedName(), QStringLiteral("店长乙"));
        QCOMPARE(e.logCount(), logs + 1);
    }

    // The server ends our connection while the save waits inside its
    // transaction: one message, window and data as they were.
    void operatorSaveWhenTheServerDropsTheConnection()
    {
        if (TestEngine() != Engine::PostgreSQL) QSKIP("a server connection only");
        EditingOperator e;
        const qlonglong logs = e.logCount();
        const qint64 pid = e.f.dm.db().scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();

        // Another workstation makes the save wait; a third ends our
        // connection on the server as soon as it waits.
        auto holder = e.f.db.openAnother();
        holder->exec(QStringLiteral("BEGIN"));
        holder->exec(QStringLiteral("LOCK TABLE \"管理员档案\", \"操作日志\" IN EXCLUSIVE MODE"));
        std::atomic<bool> terminated{false};
        const ConnectionSettings settings = e.f.db.settings();
        std::thread killer([&] {
            QString error;
            auto k = Database::open(settings, &error);
            if (!k) return;
            for (int i = 0; i < 400 && !terminated; ++i) {
                const bool waiting = k->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity "
                                                              "WHERE pid=? AND wait_event_type='Lock'"),
                                               {pid})
                                         .toLongLong()
                                     > 0;
                if (waiting) {
                    k->exec(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
                    terminated = true;
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(25));
                }
            }
        });
        MessageCapture mc;
        click(e.w, e.w.saveAction());
        killer.join();
        holder->exec(QStringLiteral("ROLLBACK"));
        QVERIFY(terminated);

        checkOneDatabaseMessage(mc);
        QCOMPARE(e.w.mode(), TRecordEditWindow::Mode::Edit);
        QCOMPARE(e.w.nameEdit()->text(), QStringLiteral("店长乙"));
        QVERIFY(e.w.isVisible());
        QCOMPARE(e.storedName(), TestDb::adminName());
        QCOMPARE(e.logCount(), logs);
    }

    void messageText_data()
    {
        QTest::addColumn<QString>("raised");
        QTest::addColumn<QString>("shown");
        const QString lead = kDatabaseSentence + QStringLiteral("\n详细信息：");
        QTest::newRow("driver text") << "database is locked Unable to fetch row"
                                     << lead + "database is locked Unable to fetch row";
        QTest::newRow("driver text with Qt's Chinese tail")
            << "database is locked 无法获取行" << lead + "database is locked 无法获取行";
        QTest::newRow("server text") << "ERROR:  canceling statement due to lock timeout\n(55P03) QPSQL: 无法执行语句"
                                     << lead + "ERROR:  canceling statement due to lock timeout\n(55P03) QPSQL: 无法执行语句";
        QTest::newRow("own sentence") << "数据库操作失败" << "数据库操作失败";
        QTest::newRow("own sentence after an abbreviation") << "INI文件不能写入: /x/Param/param.ini"
                                                          << "INI文件不能写入: /x/Param/param.ini";
    }
    // A Chinese sentence leads every message; the program's own sentences
    // are shown as they are.
    void messageText()
    {
        QFETCH(QString, raised);
        QFETCH(QString, shown);
        QCOMPARE(zvui::UnexpectedErrorText(ZvError(raised)), shown);
    }

    void commandFailureIsShownOnce_data()
    {
        QTest::addColumn<bool>("useStd");
        QTest::addColumn<QString>("expected");
        QTest::newRow("database") << false << kDatabaseSentence + QStringLiteral("\n详细信息：no such table: x");
        QTest::newRow("other") << true << QStringLiteral("程序运行出错，本次操作没有完成。\n详细信息：out of range");
    }

    // Whatever a command raises is caught by the command dispatch.
    void commandFailureIsShownOnce()
    {
        QFETCH(bool, useStd);
        QFETCH(QString, expected);
        MainFixture fx;
        QVERIFY(fx.started());
        TfrmMain main;
        main.show();
        main.registry().registerAction(CommandTable::HelpAction(), [useStd](const Command &) {
            if (useStd) throw std::out_of_range("out of range");
            throw ZvError(QStringLiteral("no such table: x"));
        });
        MessageCapture mc;
        QVERIFY(!main.RunCommand(QStringLiteral("使用帮助")));
        QCOMPARE(mc.texts(), QStringList{expected});
        QVERIFY(main.isVisible());
        QCOMPARE(fx.ends, 0);
    }

    void lastNetCatchesWhatEscapedEveryAction_data()
    {
        QTest::addColumn<bool>("useStd");
        QTest::addColumn<QString>("expected");
        QTest::newRow("database") << false << kDatabaseSentence + QStringLiteral("\n详细信息：disk I/O error");
        QTest::newRow("other") << true << QStringLiteral("程序运行出错，本次操作没有完成。\n详细信息：bad_alloc in a handler");
    }

    // A failure raised in an event handler reaches the application: shown
    // once per failure, and the program keeps running.
    void lastNetCatchesWhatEscapedEveryAction()
    {
        QFETCH(bool, useStd);
        QFETCH(QString, expected);
        MessageCapture mc;
        FailingWidget w;
        w.useStd = useStd;
        w.resize(120, 80);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTest::mouseClick(&w, Qt::LeftButton);
        QCOMPARE(mc.texts(), QStringList{expected});
        QTest::mouseClick(&w, Qt::LeftButton);
        QCOMPARE(mc.texts(), QStringList({expected, expected}));
        QVERIFY(w.isVisible());
    }
};

// The program's own application object, whose last net is tested here.
int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    TstUnexpectedErrors t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}
#include "tst_unexpectederrors.moc"
