/*
 * Runs Startup against a prepared test database and a temporary home folder, and checks which
 * Outcome ConnectDatabase returns and which messages it raises through MessageCapture. Each test
 * may alter the TestDb rows, the home settings or the INI file first. It then builds a TestHome, a
 * TDM and a Startup over that home, and reads back what ConnectDatabase put into the TDM.
 * BuildConnection is tested on its own by opening the settings database directly and checking the
 * ConnectionSettings it fills. Later tests cover work done once connected: the background picture
 * lookup, AfterLogin's member update and the goods search index.
 */
#include "core/AppHome.h"
#include "core/DatabaseSetup.h"
#include "db/SearchIndex.h"
#include "framework/IniFile.h"
#include "db/SettingsDb.h"
#include "core/Startup.h"
#include "core/TDM.h"
#include "support/MessageCapture.h"
#include "support/TestDb.h"
#include "support/TestHome.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

class TstStartup : public QObject {
    Q_OBJECT
private slots:
    // Logs the engine this run targets, because several tests branch or skip on TestEngine().
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }

    void connectsAndLoads()
    {
        TestDb t;
        // Sets a known shop name so Caption can be shown to come from the parameter table.
        t.db().exec("UPDATE \"系统参数\" SET \"店铺名称\"='东门店'");
        TestHome home(&t);
        // The capture is created before Startup so that every message raised while connecting is
        // recorded.
        MessageCapture msgs;
        TDM dm;
        Startup s(dm, home.path());
        QVERIFY(s.HasSettings());
        QCOMPARE(s.ConnectDatabase(), Startup::Outcome::Continue);
        // A clean start must raise no message of any kind; on failure the joined texts show what
        // was raised.
        QVERIFY2(msgs.entries.isEmpty(), qPrintable(msgs.texts().join('|')));
        QVERIFY(dm.isConnected());
        QCOMPARE(dm.db().engine(), TestEngine());
        QVERIFY(dm.ParametersLoaded);
        QCOMPARE(dm.Zelvorin1.Sys_DatabaseClass(), dm.db().dialect().databaseClass());
        QCOMPARE(s.Caption(), QStringLiteral("东门店"));
        dm.OperatorName = QStringLiteral("张三");
        // OperatorName is set after connecting, so the status text is built from the TDM when it
        // is asked for, not when connecting.
        QCOMPARE(s.OperatorStatusText(), QStringLiteral("当前管理员：张三"));
        // The date is shown as year-month-day with zero padding: 9 March 2024 gives 2024-03-09.
        QCOMPARE(s.DateStatusText(QDate(2024, 3, 9)), QStringLiteral("当前日期：2024-03-09"));
        QCOMPARE(dm.Zelvorin1.Sys_AppPath(), home.path());
        QCOMPARE(dm.Zelvorin1.Sys_DatabaseClass(), dm.db().dialect().databaseClass());
    }

    void databaseClassSelectsTheEngine_data()
    {
        QTest::addColumn<QString>("cls");
        QTest::addColumn<bool>("embedded");
        // The class is matched with case ignored and as part of a longer text, so "Microsoft
        // ACCESS 2000" selects the embedded engine just as "SQLite" does; every other value, empty
        // included, selects a server engine.
        QTest::newRow("access any case with text around") << "Microsoft ACCESS 2000" << true;
        QTest::newRow("sqlite") << "SQLite" << true;
        QTest::newRow("server") << "sqlserver" << false;
        QTest::newRow("postgresql") << "postgresql" << false;
        QTest::newRow("empty") << "" << false;
    }
    void databaseClassSelectsTheEngine()
    {
        QFETCH(QString, cls);
        QFETCH(bool, embedded);
        TestHome home;
        QString error;
        QVERIFY(SettingsDb::create(home.settingsPath(), &error));
        home.setSetting("DatabaseClass", cls);
        // Host and port are stored together; the expected result splits "db.shop.lan:6543" into
        // host db.shop.lan and port 6543.
        home.setSetting("SqlServer_Ip", "db.shop.lan:6543");
        home.setSetting("SqlServer_User", "pos");
        home.setSetting("SqlServer_Pwd", "secret");
        home.setSetting("DatabaseName", "shop");
        // Access mode 0 leaves peerAuth off, and the stored password is kept.
        home.setSetting("SqlServer_AccessMode", "0");
        MessageCapture msgs;
        TDM dm;
        Startup s(dm, home.path());
        SettingsDb settings;
        QVERIFY(settings.open(home.settingsPath(), &error));
        ConnectionSettings cs;
        QVERIFY(s.BuildConnection(settings, &cs));
        QCOMPARE(cs.engine == Engine::SQLite, embedded);
        // Only the server rows are checked for these fields; the embedded rows use a file path
        // instead.
        if (!embedded) {
            QCOMPARE(cs.host, QStringLiteral("db.shop.lan"));
            QCOMPARE(cs.port, 6543);
            QCOMPARE(cs.user, QStringLiteral("pos"));
            QCOMPARE(cs.password, QStringLiteral("secret"));
            QCOMPARE(cs.database, QStringLiteral("shop"));
            QVERIFY(!cs.peerAuth);
        }
    }

    void peerAuthenticationUsesNoPassword()
    {
        TestHome home;
        QString error;
        QVERIFY(SettingsDb::create(home.settingsPath(), &error));
        home.setSetting("DatabaseClass", "server");
        home.setSetting("SqlServer_Pwd", "secret");
        // Access mode 1 turns on peer authentication, and the stored "secret" is dropped: the
        // password comes out empty.
        home.setSetting("SqlServer_AccessMode", "1");
        TDM dm;
        Startup s(dm, home.path());
        SettingsDb settings;
        QVERIFY(settings.open(home.settingsPath(), &error));
        ConnectionSettings cs;
        QVERIFY(s.BuildConnection(settings, &cs));
        QVERIFY(cs.peerAuth);
        QCOMPARE(cs.password, QString());
    }

    // Two missing settings rows each raise the same error once, yet the outcome stays Continue and
    // BackupTitle is left empty.
    void missingItemsAreReportedAndStartGoesOn()
    {
        TestDb t;
        TestHome home(&t);
        {
            ConnectionSettings cs = t.settings();
            // Remove two items from the settings table.
            auto db = Database::open([&] { ConnectionSettings s; s.sqlitePath = home.settingsPath(); return s; }(), nullptr);
            // The block closes this handle before Startup opens the same settings file.
            db->exec("DELETE FROM \"system\" WHERE \"Item\" IN ('BackupTitle','databasepwd')");
        }
        MessageCapture msgs;
        TDM dm;
        Startup s(dm, home.path());
        QCOMPARE(s.ConnectDatabase(), Startup::Outcome::Continue);
        QCOMPARE(msgs.texts("error"), (QStringList{"找不到对应的项目", "找不到对应的项目"}));
        QCOMPARE(dm.BackupTitle, QString());
    }

    void embeddedFileFallsBackToTheHomeDatabaseFolder()
    {
        if (TestEngine() != Engine::SQLite) QSKIP("the embedded file location is an SQLite matter");
        TestDb t;
        TestHome home(&t);
        const QString local = home.path() + "Database/shop.db";
        t.takeConnection().reset();   // checkpoints the file before it is copied
        QVERIFY(QFile::copy(t.settings().sqlitePath, local));
        // The configured path does not exist, so Startup has to find shop.db under the home
        // Database folder, where the copy above was placed.
        home.setSetting("AccessDatabasePath", "/nowhere/shop.db");
        home.setSetting("AccessDatabaseName", "shop.db");
        // NetAttribute is 1 here. In networkPathMissingEndsTheProgram, where it is 3, a missing
        // path ends the program instead of falling back.
        home.setSetting("NetAttribute", "1");
        MessageCapture msgs;
        TDM dm;
        Startup s(dm, home.path());
        QCOMPARE(s.ConnectDatabase(), Startup::Outcome::Continue);
        QCOMPARE(dm.db().settings().sqlitePath, local);
        // The settings now name the file, so the next start finds it directly.
        SettingsDb settings;
        QVERIFY(settings.open(home.settingsPath(), nullptr));
        // After the fallback, AccessDatabasePath is rewritten to the file that was found.
        QCOMPARE(settings.read("AccessDatabasePath"), local);
    }

    void networkPathMissingEndsTheProgram()
    {
        TestHome home;
        QVERIFY(SettingsDb::create(home.settingsPath(), nullptr));
        home.setSetting("DatabaseClass", "access");
        home.setSetting("AccessDatabasePath", "/mnt/share/shop.db");
        // With NetAttribute 3, a missing path is reported by name with a single error, and the
        // program ends without connecting.
        home.setSetting("NetAttribute", "3");
        MessageCapture msgs;
        TDM dm;
        Startup s(dm, home.path());
        QCOMPARE(s.ConnectDatabase(), Startup::Outcome::EndProgram);
        QCOMPARE(msgs.texts("error"),
                 QStringList{"该网络路径:/mnt/share/shop.db,找不到或是没有权限访问,请您从网络邻居中查看一下该路径是否存在,再运行本系统"});
        QVERIFY(!dm.isConnected());
    }

    void unreachableDatabaseOpensTheConfiguration()
    {
        TestDb t;
        TestHome home(&t);
        // The unreachable case is a missing database file for SQLite and a database name the
        // server lacks for the other engines.
        if (TestEngine() == Engine::SQLite) {
            home.setSetting("AccessDatabasePath", "/nowhere/x.db");
            home.setSetting("AccessDatabaseName", "x.db");
        } else {
            home.setSetting("DatabaseName", "zv_no_such_database");
        }
        MessageCapture msgs;
        TDM dm;
        Startup s(dm, home.path());
        QCOMPARE(s.ConnectDatabase(), Startup::Outcome::OpenConfiguration);
        // What is wrong and what to do, in Chinese first.
        const QStringList shown = msgs.texts("information");
        QCOMPARE(shown.size(), 1);
        if (TestEngine() == Engine::SQLite) {
            QVERIFY2(shown[0].startsWith(QStringLiteral("数据库文件“")) && shown[0].contains(QStringLiteral("x.db”不存在：请在数据库配置中")),
                     qPrintable(shown[0]));
        } else {
            QVERIFY2(shown[0].startsWith(QStringLiteral("服务器上没有数据库“zv_no_such_database”：")), qPrintable(shown[0]));
            QVERIFY2(shown[0].contains(QStringLiteral("\n详细信息：")), qPrintable(shown[0]));
        }
        // Whatever went wrong, the single message ends with the same advice to configure the
        // database next.
        QVERIFY(shown[0].endsWith(Startup::ConfigureNextMessage()));
        QVERIFY(!dm.isConnected());
    }

    // A settings file that is not a database is named as damaged.
    void damagedSettingsAreNamed()
    {
        TestDb t;
        TestHome home(&t);
        {
            QFile f(home.settingsPath());
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // Overwrites the settings file with 4096 bytes of 'x', so it can no longer be opened
            // as a database.
            f.write(QByteArray(4096, 'x'));
        }
        MessageCapture msgs;
        TDM dm;
        Startup s(dm, home.path());
        QCOMPARE(s.ConnectDatabase(), Startup::Outcome::OpenConfiguration);
        const QStringList shown = msgs.texts("information");
        QCOMPARE(shown.size(), 1);
        // The message begins by naming the damaged settings file by its full path.
        QVERIFY2(shown[0].startsWith(QStringLiteral("设置数据库“%1”已经损坏").arg(home.settingsPath())), qPrintable(shown[0]));
        QVERIFY2(shown[0].contains(QStringLiteral("\n详细信息：")), qPrintable(shown[0]));
        // The file is still judged damaged after the failed start.
        QVERIFY(SettingsDb::isDamaged(home.settingsPath()));
    }

    void noSettingsIsAFirstStart()
    {
        TestHome home;
        MessageCapture msgs;
        TDM dm;
        Startup s(dm, home.path());
        // With no settings file, HasSettings is false and ConnectDatabase sends the user to
        // configuration instead of ending the program.
        QVERIFY(!s.HasSettings());
        QCOMPARE(s.ConnectDatabase(), Startup::Outcome::OpenConfiguration);
    }

    void endsTheProgram_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        // Each row breaks one thing: the INI file is removed, or the parameter table is emptied.
        // Either way exactly one error is raised and the program ends.
        QTest::newRow("missing INI file") << "ini" << "INI文件不存在,请先指定要访问的INI文件";
        QTest::newRow("no parameter row") << "parameters" << "系统参数有误,没法正常运行";
    }
    void endsTheProgram()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        TestDb t;
        // The parameter rows are removed before TestHome is built, while the INI file is removed
        // after TestHome has written it.
        if (damage == QLatin1String("parameters")) t.db().exec("DELETE FROM \"系统参数\"");
        TestHome home(&t);
        if (damage == QLatin1String("ini")) QVERIFY(QFile::remove(home.iniPath()));
        MessageCapture msgs;
        TDM dm;
        Startup s(dm, home.path());
        QCOMPARE(s.ConnectDatabase(), Startup::Outcome::EndProgram);
        QCOMPARE(msgs.texts("error"), QStringList{message});
    }

    void backgroundPictureOnlyWhenTheFileExists()
    {
        TestDb t;
        TestHome home(&t);
        MessageCapture msgs;
        TDM dm;
        Startup s(dm, home.path());
        QCOMPARE(s.ConnectDatabase(), Startup::Outcome::Continue);
        // The INI file has no IMAGE key yet, so no picture is returned.
        QCOMPARE(s.BackgroundPicture(), QString());
        const QString pic = home.path() + "Images/bg.png";
        QImage img(4, 4, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QVERIFY(img.save(pic));
        // BackgroundPicture reads the key each time it is called, so the path written here is
        // returned at once.
        dm.Zelvorin1.IniWriteString("ZELVORIN", "IMAGE", pic);
        QCOMPARE(s.BackgroundPicture(), pic);
        // A key that names a file that does not exist gives an empty result again.
        dm.Zelvorin1.IniWriteString("ZELVORIN", "IMAGE", home.path() + "Images/gone.png");
        QCOMPARE(s.BackgroundPicture(), QString());
    }

    void afterLoginRefreshesMemberStates()
    {
        TestDb t;
        // The member is in force, has a time limit and expired at midnight yesterday, so
        // AfterLogin must switch its state to the expired value.
        t.db().exec("INSERT INTO \"会员档案\" (\"编号\",\"状态\",\"是否有期限限制\",\"到期日期\") VALUES ('M1','生效中',?,?)",
                    {true, QDateTime(QDate::currentDate().addDays(-1), QTime(0, 0))});
        TestHome home(&t);
        MessageCapture msgs;
        TDM dm;
        Startup s(dm, home.path());
        QCOMPARE(s.ConnectDatabase(), Startup::Outcome::Continue);
        s.AfterLogin();
        QCOMPARE(dm.db().scalar("SELECT \"状态\" FROM \"会员档案\" WHERE \"编号\"='M1'").toString(), QStringLiteral("已到期"));
    }

    void anOlderDatabaseGetsTheGoodsSearchIndex()
    {
        TestDb t;
        // Dropping the index makes the database look like an older one; connecting must create the
        // index again.
        SearchIndex::DropIndex(t.db());
        QVERIFY(!SearchIndex::HasIndex(t.db()));
        TestHome home(&t);
        MessageCapture msgs;
        TDM dm;
        Startup s(dm, home.path());
        QCOMPARE(s.ConnectDatabase(), Startup::Outcome::Continue);
        QVERIFY(SearchIndex::HasIndex(dm.db()));
    }

    void newHomeHasTheDefaultBackground()
    {
        TestHome home;
        // A newly made home holds a default background image at least 800 pixels wide.
        QImage img(home.path() + "Param/definebackground.jpg");
        QVERIFY(!img.isNull());
        QVERIFY(img.width() >= 800);
    }

    void homeSettingsRoundTrip()
    {
        TestDb t;
        TestHome home(&t);
        ConnectionSettings cs;
        QString error;
        // The connection settings read back from the home folder must match the test engine and
        // must open a working connection.
        QVERIFY2(DatabaseSetup::ReadHomeSettings(home.path(), &cs, &error), qPrintable(error));
        QCOMPARE(cs.engine, TestEngine());
        QVERIFY2(DatabaseSetup::TestConnection(cs, &error), qPrintable(error));
        // The settings file is readable by its owner only.
        QCOMPARE(QFile(home.settingsPath()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }
};

QTEST_MAIN(TstStartup)
#include "tst_startup.moc"
