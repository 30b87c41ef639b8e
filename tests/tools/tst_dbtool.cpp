#include "core/AppHome.h"
#include "db/PasswordHash.h"
#include "core/Startup.h"
#include "core/TDM.h"
#include "support/MessageCapture.h"
#include "support/TestDb.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {
struct Run {
    int code;
    QString out, err;
};

Run dbtool(const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.setProgram(qEnvironmentVariable("ZV_TEST_TOOLS") + QStringLiteral("/tools/zvpos-dbtool"));
    p.setArguments(args);
    p.start();
    if (!p.waitForStarted()) qFatal("cannot start zvpos-dbtool");
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Connection options for a new database of the test's engine.
QStringList engineArgs(const QString &home, const QString &dbName)
{
    if (TestEngine() == Engine::SQLite) return {QStringLiteral("--engine"), QStringLiteral("sqlite")};
    return {QStringLiteral("--engine"), QStringLiteral("postgresql"), QStringLiteral("--host"), qEnvironmentVariable("ZV_PG_HOST"),
            QStringLiteral("--port"), qEnvironmentVariable("ZV_PG_PORT"), QStringLiteral("--user"),
            qEnvironmentVariable("ZV_PG_USER"), QStringLiteral("--database"), dbName};
}

QString uniqueDbName() { return QStringLiteral("zvt_tool_%1").arg(QCoreApplication::applicationPid()); }

} // namespace

class TstDbTool : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }
    void cleanup() { DropTestPgDatabase(uniqueDbName()); }

    void initCreatesAWorkingHome()
    {
        QTemporaryDir dir;
        const QString home = dir.path() + "/home";
        QTemporaryDir secrets;
        const QString pwFile = secrets.filePath("pw");
        {
            QFile f(pwFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("店长 pass\n");
        }
        const Run r = dbtool(QStringList{"init", "--home", home, "--admin", "店长", "--shop-no", "0002", "--shop-name", "西门店",
                                         "--admin-password-file", pwFile}
                             + engineArgs(home, uniqueDbName()));
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(QFile::exists(AppHome::IniPath(home + '/')));
        QCOMPARE(dbtool({"test", "--home", home}).code, 0);

        // The program's own start-up reaches the database and its parameters.
        MessageCapture msgs;
        TDM dm;
        Startup s(dm, home + '/');
        QCOMPARE(s.ConnectDatabase(), Startup::Outcome::Continue);
        QCOMPARE(dm.ShopNo, QStringLiteral("0002"));
        QCOMPARE(dm.ShopName, QStringLiteral("西门店"));
        const QString stored = dm.db().scalar("SELECT \"密码\" FROM \"管理员档案\" WHERE \"姓名\"=?", {QStringLiteral("店长")}).toString();
        QVERIFY(zv::VerifyPassword(QStringLiteral("店长 pass"), stored));

        // A second init on the same home is refused and changes nothing.
        const Run again = dbtool(QStringList{"init", "--home", home, "--admin", "x", "--admin-password-file", pwFile}
                                 + engineArgs(home, uniqueDbName() + "_b"));
        QVERIFY(again.code != 0);
        DropTestPgDatabase(uniqueDbName() + "_b");
    }

    void settingsItems()
    {
        QTemporaryDir dir;
        const QString home = dir.path();
        const Run init = dbtool(QStringList{"init", "--home", home, "--admin", "a"} + engineArgs(home, uniqueDbName()), "pw\n");
        QVERIFY2(init.code == 0, qPrintable(init.err));
        QCOMPARE(dbtool({"set", "--home", home, "BackupTitle", "夜间备份"}).code, 0);
        QCOMPARE(dbtool({"get", "--home", home, "BackupTitle"}).out.trimmed(), QStringLiteral("夜间备份"));
        QCOMPARE(dbtool({"get", "--home", home, "NoSuchItem"}).err.trimmed(), QStringLiteral("找不到对应的项目"));
        // A server password never travels on the command line; it is read from standard input
        // and never printed back.
        QVERIFY(dbtool({"set", "--home", home, "SqlServer_Pwd", "topsecret"}).code != 0);
        QCOMPARE(dbtool({"set", "--home", home, "SqlServer_Pwd"}, "topsecret\n").code, 0);
        // get masks it as list does; only --reveal prints it.
        const Run masked = dbtool({"get", "--home", home, "SqlServer_Pwd"});
        QCOMPARE(masked.code, 0);
        QCOMPARE(masked.out.trimmed(), QStringLiteral("******"));
        QVERIFY(masked.err.contains(QStringLiteral("--reveal")));
        QCOMPARE(dbtool({"get", "--home", home, "SqlServer_Pwd", "--reveal"}).out.trimmed(), QStringLiteral("topsecret"));
        QCOMPARE(dbtool({"get", "--reveal", "--home", home, "SqlServer_Pwd"}).out.trimmed(), QStringLiteral("topsecret"));
        QVERIFY(!dbtool({"list", "--home", home}).out.contains(QStringLiteral("topsecret")));
        QVERIFY(!dbtool({"list", "--reveal", "--home", home}).out.contains(QStringLiteral("topsecret")));
    }

    // list and get only read: the settings file and its folder are exactly
    // as they were, for a sound file and for a damaged one.
    void listAndGetNeverWrite_data()
    {
        QTest::addColumn<bool>("damaged");
        QTest::newRow("sound") << false;
        QTest::newRow("damaged") << true;
    }
    void listAndGetNeverWrite()
    {
        QFETCH(bool, damaged);
        QTemporaryDir dir;
        const QString home = dir.path();
        const Run init = dbtool(QStringList{"init", "--home", home, "--admin", "a"} + engineArgs(home, uniqueDbName()), "pw\n");
        QVERIFY2(init.code == 0, qPrintable(init.err));
        const QString path = AppHome::SettingsPath(home + '/');
        if (damaged) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray("this is not a database, it was overwritten by something else\n").repeated(100));
        }
        const auto snapshot = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return std::make_pair(f.readAll(), QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden));
        };
        const auto before = snapshot();
        const QDateTime modified = QFileInfo(path).lastModified();
        const Run list = dbtool({"list", "--home", home});
        const Run get = dbtool({"get", "--home", home, "BackupTitle"});
        QCOMPARE(snapshot(), before);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
        if (damaged) {
            for (const Run &r : {list, get}) {
                QVERIFY(r.code != 0);
                QVERIFY2(r.err.startsWith(QStringLiteral("设置数据库“")) && r.err.contains(QStringLiteral("已经损坏")), qPrintable(r.err));
                QVERIFY2(r.err.contains(QStringLiteral("详细信息：")), qPrintable(r.err));
            }
        } else {
            QCOMPARE(list.code, 0);
            QVERIFY(list.out.contains(QStringLiteral("BackupTitle=zvpos")));
            QCOMPARE(get.out.trimmed(), QStringLiteral("zvpos"));
        }
    }

    // What cannot be opened is said in Chinese first, the driver's words
    // after as a detail line.
    void setupFailuresInChinese()
    {
        QTemporaryDir dir;
        const QString home = dir.path();
        if (TestEngine() == Engine::SQLite) {
            const QString file = dir.filePath(QStringLiteral("junk.db"));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray("junk").repeated(1000));
            f.close();
            const Run r = dbtool({"init", "--home", home, "--admin", "a", "--engine", "sqlite", "--file", file}, "pw\n");
            QVERIFY(r.code != 0);
            QVERIFY2(r.err.contains(QStringLiteral("已经损坏或不是本系统的数据库")), qPrintable(r.err));
            QVERIFY2(r.err.contains(QStringLiteral("详细信息：")), qPrintable(r.err));
            return;
        }
        // The server does not know the password's user.
        QStringList args = engineArgs(home, uniqueDbName());
        args[args.indexOf(QStringLiteral("--user")) + 1] = QStringLiteral("zv_no_such_user");
        Run r = dbtool(QStringList{"init", "--home", home, "--admin", "a"} + args, "pw\npw\n");
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(QStringLiteral("zv_no_such_user")) && r.err.contains(QStringLiteral("请在数据库配置中")),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("详细信息：")), qPrintable(r.err));
        // A server that is not there.
        args = engineArgs(home, uniqueDbName());
        args[args.indexOf(QStringLiteral("--host")) + 1] = QStringLiteral("127.0.0.1");
        args[args.indexOf(QStringLiteral("--port")) + 1] = QStringLiteral("1");
        r = dbtool(QStringList{"init", "--home", home, "--admin", "a"} + args, "pw\npw\n");
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(QStringLiteral("连接不上数据库服务器")) && r.err.contains(QStringLiteral("请确认服务器已经启动")),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("详细信息：")), qPrintable(r.err));
        // A missing database, through "test".
        const Run init = dbtool(QStringList{"init", "--home", home, "--admin", "a"} + engineArgs(home, uniqueDbName()), "pw\n");
        QVERIFY2(init.code == 0, qPrintable(init.err));
        QCOMPARE(dbtool({"set", "--home", home, "DatabaseName", "zv_no_such_database"}).code, 0);
        r = dbtool({"test", "--home", home});
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(QStringLiteral("服务器上没有数据库“zv_no_such_database”")), qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("详细信息：")), qPrintable(r.err));
    }

    void initNeedsAnAdministrator()
    {
        QTemporaryDir dir;
        const Run r = dbtool(QStringList{"init", "--home", dir.path()} + engineArgs(dir.path(), uniqueDbName()), "pw\n");
        QVERIFY(r.code != 0);
        QVERIFY(r.err.contains(QStringLiteral("管理员姓名不能为空")));
        QVERIFY(!QFile::exists(AppHome::SettingsPath(dir.path() + '/')));
    }
};

QTEST_GUILESS_MAIN(TstDbTool)
#include "tst_dbtool.moc"
