// The configuration window creates and edits a program home, on the engine
// of the test run (the embedded file, or the test PostgreSQL server).
#include "LoginFixture.h"
#include "core/AppHome.h"
#include "core/DatabaseSetup.h"
#include "db/SettingsDb.h"
#include "core/Startup.h"
#include "core/ui/TfrmDbConfig.h"
#include "support/MessageCapture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

namespace {
// True only when the test run uses the PostgreSQL server; the tests branch on it and otherwise
// work on the embedded database file.
bool onServer() { return TestEngine() == Engine::PostgreSQL; }


// Drops the server database a test created through the window.
struct DropDatabase {
    // Stays empty until a server test picks a database name for the window to create.
    QString name;
    // Runs when the test function returns, including the early return of a failed QVERIFY, so a
    // server database made by the window is dropped even after a failure; on the embedded engine
    // nothing is dropped.
    ~DropDatabase()
    {
        if (onServer()) DropTestPgDatabase(name);
    }
};

// Focus first so the key events reach this edit; Ctrl+A then Backspace empties a prefilled field,
// such as the default file path or the port, so the typed text replaces it instead of being
// appended.
void retype(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_Backspace);
    TypeText(edit, text);
}

// Fills the server fields with the test server by key presses.
void typeServer(TfrmDbConfig &w, const QString &database)
{
    // Space on the focused radio button checks it as a user would; the checks after it confirm the
    // server fields are enabled before anything is typed into them.
    w.serverRadio()->setFocus();
    QTest::keyClick(w.serverRadio(), Qt::Key_Space);
    QVERIFY(w.serverRadio()->isChecked());
    QVERIFY(w.hostEdit()->isEnabled());
    retype(w.hostEdit(), qEnvironmentVariable("ZV_PG_HOST"));
    // The port is typed into the spin box's inner line edit, because key clicks on the spin box
    // itself would not replace its text.
    QLineEdit *port = w.portBox()->findChild<QLineEdit *>();
    retype(port, QString::number(TestPgAdminSettings().port));
    retype(w.userEdit(), qEnvironmentVariable("ZV_PG_USER"));
    retype(w.dbNameEdit(), database);
}

// The process id keeps the name apart from other test runs on the same server, e.g. pid 4711 gives
// "zvt_cfg_4711".
QString uniqueName() { return QStringLiteral("zvt_cfg_%1").arg(QCoreApplication::applicationPid()); }
} // namespace

// QtTest runs each private slot as a test function, with initTestCase before all of them.
class TstDbConfig : public QObject {
    Q_OBJECT
private slots:
    // Prints the engine so a log shows which engine the results came from.
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }

    void firstStartCreatesAWorkingHome()
    {
        QTemporaryDir dir;
        // A home directory that does not exist yet, under the temporary directory; the trailing
        // slash matches the form of home paths that file names are appended to.
        const QString home = dir.path() + QStringLiteral("/zvhome/");
        // Declared before the window and before the later TDM, so it is destroyed after them and
        // drops the database only once their connections are gone.
        DropDatabase drop;
        MessageCapture mc;
        TfrmDbConfig w(home);
        // Without settings the window only offers creation, so the save button stays hidden.
        QVERIFY(!w.hadSettings());
        QVERIFY(!w.saveButton()->isVisible());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.embeddedRadio()->isChecked());
        QCOMPARE(w.fileEdit()->text(), AppHome::DefaultDatabasePath(home));
        if (onServer()) {
            drop.name = uniqueName();
            typeServer(w, drop.name);
            // A QVERIFY failing inside typeServer returns only from that helper, so the test has
            // to check for the failure itself and stop here.
            if (QTest::currentTestFailed()) return;
        }
        // The shop number field is prefilled, so it is cleared before typing.
        retype(w.shopNoEdit(), QStringLiteral("0007"));
        TypeText(w.shopNameEdit(), QStringLiteral("泽沃一店"));
        TypeText(w.adminEdit(), QStringLiteral("店长"));
        TypeText(w.adminPasswordEdit(), QStringLiteral("dz-2024"));
        TypeText(w.adminConfirmEdit(), QStringLiteral("dz-2024"));
        QTest::mouseClick(w.createButton(), Qt::LeftButton);
        // No error may be shown, and exactly one information message naming the administrator.
        QCOMPARE(mc.texts(QStringLiteral("error")), QStringList());
        QCOMPARE(mc.texts(QStringLiteral("information")),
                 QStringList{QStringLiteral("数据库创建完毕，请用系统管理员【店长】登录")});
        QCOMPARE(w.result(), int(QDialog::Accepted));

        // The home starts: settings, INI file, database, parameters, login.
        QVERIFY(QFileInfo::exists(AppHome::SettingsPath(home)));
        QVERIFY(QFileInfo::exists(AppHome::IniPath(home)));
        // Masking with the group and other read bits must leave nothing, so only the owner can
        // read the settings file.
        QCOMPARE(QFileInfo(AppHome::SettingsPath(home)).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFileDevice::Permissions());
        // A fresh data module started on the home, as the program would on its next start, proves
        // the window left a usable home.
        TDM dm;
        Startup start(dm, home);
        QVERIFY(start.HasSettings());
        QCOMPARE(start.ConnectDatabase(), Startup::Outcome::Continue);
        QCOMPARE(dm.db().engine(), TestEngine());
        QCOMPARE(dm.ShopNo, QStringLiteral("0007"));
        QCOMPARE(dm.ShopName, QStringLiteral("泽沃一店"));
        QCOMPARE(Operators::Login(dm, QStringLiteral("店长"), QStringLiteral("dz-2024")), Operators::LoginResult::Success);
        QVERIFY(dm.HasRight(QStringLiteral("系统参数设置")));
        if (!onServer()) QCOMPARE(dm.db().settings().sqlitePath, AppHome::DefaultDatabasePath(home));
    }

    // Each row runs refusals once; the message column is the single error expected for that input.
    void refusals_data()
    {
        QTest::addColumn<QString>("shop");
        QTest::addColumn<QString>("admin");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        const QString shop = QStringLiteral("泽沃一店");
        QTest::newRow("passwords differ") << shop << QStringLiteral("店长") << QStringLiteral("a1") << QStringLiteral("a2")
                                          << QStringLiteral("【密码】前后输入不一致，请您重新输入");
        // An administrator name of spaces only is refused like an empty one.
        QTest::newRow("no administrator") << shop << QStringLiteral("  ") << QStringLiteral("a1") << QStringLiteral("a1")
                                          << QStringLiteral("管理员姓名不能为空，请你重新输入");
        // A null shop name makes TypeText type nothing, so the field keeps whatever it held.
        QTest::newRow("no shop name") << QString() << QStringLiteral("店长") << QStringLiteral("a1") << QStringLiteral("a1")
                                      << QStringLiteral("店铺名称不能为空，请你重新输入");
        QTest::newRow("blank shop name") << QStringLiteral("   ") << QStringLiteral("店长") << QStringLiteral("a1")
                                         << QStringLiteral("a1") << QStringLiteral("店铺名称不能为空，请你重新输入");
    }
    // Each refused input must show its error, keep the window open and write neither the settings
    // nor the database file.
    void refusals()
    {
        QFETCH(QString, shop);
        QFETCH(QString, admin);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString home = dir.path() + QStringLiteral("/zvhome/");
        MessageCapture mc;
        TfrmDbConfig w(home);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        TypeText(w.shopNameEdit(), shop);
        TypeText(w.adminEdit(), admin);
        TypeText(w.adminPasswordEdit(), password);
        TypeText(w.adminConfirmEdit(), confirm);
        QTest::mouseClick(w.createButton(), Qt::LeftButton);
        QCOMPARE(mc.texts(QStringLiteral("error")), QStringList{message});
        QVERIFY(w.isVisible());
        QVERIFY(!QFileInfo::exists(AppHome::SettingsPath(home)));
        QVERIFY(!QFileInfo::exists(AppHome::DefaultDatabasePath(home)));
    }

    void emptyAdministratorPasswordIsAsked()
    {
        QTemporaryDir dir;
        const QString home = dir.path() + QStringLiteral("/zvhome/");
        // No password is typed; the question about an empty password is recorded, and the asserts
        // below show that no settings are written and the window stays open.
        MessageCapture mc(false);
        TfrmDbConfig w(home);
        w.show();
        TypeText(w.shopNameEdit(), QStringLiteral("泽沃一店"));
        TypeText(w.adminEdit(), QStringLiteral("店长"));
        QTest::mouseClick(w.createButton(), Qt::LeftButton);
        QCOMPARE(mc.texts(QStringLiteral("question")), QStringList{QStringLiteral("您确定要把【密码】设置为【空】么?")});
        QVERIFY(w.isVisible());
        QVERIFY(!QFileInfo::exists(AppHome::SettingsPath(home)));
    }

    // A home with settings: they are shown (never the server password),
    // can be tested and saved.
    void existingHomeIsShownTestedAndSaved()
    {
        // The test database with a home whose settings already name it.
        TestDb db;
        TestHome home(&db);
        MessageCapture mc;
        TfrmDbConfig w(home.path());
        QVERIFY(w.hadSettings());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(w.saveButton()->isVisible());
        if (onServer()) {
            QVERIFY(w.serverRadio()->isChecked());
            QCOMPARE(w.dbNameEdit()->text(), db.settings().database);
            QCOMPARE(w.hostEdit()->text(), db.settings().host);
            QCOMPARE(w.portBox()->value(), db.settings().port);
        } else {
            QVERIFY(w.embeddedRadio()->isChecked());
            QCOMPARE(w.fileEdit()->text(), db.settings().sqlitePath);
        }
        // The server password is never shown back, even when the settings exist.
        QVERIFY(w.dbPasswordEdit()->text().isEmpty());
        QTest::mouseClick(w.testButton(), Qt::LeftButton);
        QCOMPARE(mc.texts(), QStringList{QStringLiteral("连接成功")});
        // Cleared so the next comparison sees only the message of the save.
        mc.clear();
        QTest::mouseClick(w.saveButton(), Qt::LeftButton);
        QCOMPARE(mc.texts(), QStringList{QStringLiteral("设置已保存")});
        QCOMPARE(w.result(), int(QDialog::Accepted));
        TDM dm;
        // The saved settings must still start the program.
        QCOMPARE(Startup(dm, home.path()).ConnectDatabase(), Startup::Outcome::Continue);
    }

    // The shop fields show the shop of the home's database, not "0001".
    void existingHomeShowsItsShop()
    {
        TestDb db;
        TestHome home(&db);
        // The shop is changed in the database before the window opens, so the fields can only show
        // it by reading that database.
        db.db().exec(QStringLiteral("UPDATE \"系统参数\" SET \"店铺编号\"=?, \"店铺名称\"=?"),
                     {QStringLiteral("0042"), QStringLiteral("西门店")});
        TfrmDbConfig w(home.path());
        QCOMPARE(w.shopNoEdit()->text(), QStringLiteral("0042"));
        QCOMPARE(w.shopNameEdit()->text(), QStringLiteral("西门店"));
        // A home whose database cannot be read keeps the defaults.
        TestHome other;
        TfrmDbConfig fresh(other.path());
        QCOMPARE(fresh.shopNoEdit()->text(), QStringLiteral("0001"));
    }

    void brokenSettingsAreReportedAndKeptOpen()
    {
        TestDb db;
        TestHome home(&db);
        MessageCapture mc;
        TfrmDbConfig w(home.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Both branches point the settings at a database that does not exist.
        if (onServer()) retype(w.dbNameEdit(), QStringLiteral("zvt_no_such_database"));
        else retype(w.fileEdit(), home.path() + QStringLiteral("Database/missing.db"));
        QTest::mouseClick(w.testButton(), Qt::LeftButton);
        QCOMPARE(mc.texts(QStringLiteral("error")).size(), 1);
        // Only the prefix is compared, since the rest is the connection error text.
        QVERIFY(mc.texts(QStringLiteral("error")).first().startsWith(QStringLiteral("连接失败：")));
        mc.clear();
        QTest::mouseClick(w.saveButton(), Qt::LeftButton);
        QCOMPARE(mc.texts(QStringLiteral("error")).size(), 1);
        // Saving writes the settings even though the connection fails, reports that, and leaves
        // the dialog open and not accepted.
        QVERIFY(mc.texts(QStringLiteral("error")).first().startsWith(QStringLiteral("设置已保存，但数据库连接失败：")));
        QVERIFY(w.isVisible());
        QVERIFY(w.result() != int(QDialog::Accepted));
    }

    // On a home whose database is gone, a new one can be created from the
    // same window.
    void newDatabaseForAnExistingHome()
    {
        if (onServer()) QSKIP("covered on the embedded engine; the server case is the first-start test");
        TestDb db;
        TestHome home(&db);
        MessageCapture mc;
        TfrmDbConfig w(home.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // A new file beside the home's existing database; the home's settings must move to it.
        const QString fresh = home.path() + QStringLiteral("Database/neu.db");
        retype(w.fileEdit(), fresh);
        TypeText(w.adminEdit(), QStringLiteral("老板"));
        TypeText(w.adminPasswordEdit(), QStringLiteral("b0ss"));
        TypeText(w.adminConfirmEdit(), QStringLiteral("b0ss"));
        QTest::mouseClick(w.createButton(), Qt::LeftButton);
        QCOMPARE(mc.texts(QStringLiteral("error")), QStringList());
        QCOMPARE(w.result(), int(QDialog::Accepted));
        TDM dm;
        QCOMPARE(Startup(dm, home.path()).ConnectDatabase(), Startup::Outcome::Continue);
        // The home's settings now name the new file.
        QCOMPARE(dm.db().settings().sqlitePath, fresh);
        QCOMPARE(Operators::Login(dm, QStringLiteral("老板"), QStringLiteral("b0ss")), Operators::LoginResult::Success);
    }

    void screenshot()
    {
        if (qEnvironmentVariableIsEmpty("ZV_SCREENSHOT_DIR")) QSKIP("ZV_SCREENSHOT_DIR not set");
        QTemporaryDir dir;
        TfrmDbConfig w(dir.path());
        w.show();
        // Waiting for exposure is enough, since grabbing needs the window painted, not active.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        SaveScreenshot(&w, QStringLiteral("dbconfig"));
    }
};

// QTEST_MAIN creates the application and runs the slots; the moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstDbConfig)
#include "tst_dbconfig.moc"
