#include "core/AppHome.h"
#include "db/PasswordHash.h"
#include "core/Startup.h"
#include "core/TDM.h"
#include "support/MessageCapture.h"
#include "support/TestDb.h"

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
        QCOMPARE(dbtool({"get", "--home", home, "SqlServer_Pwd"}).out.trimmed(), QStringLiteral("topsecret"));
        QVERIFY(!dbtool({"list", "--home", home}).out.contains(QStringLiteral("topsecret")));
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
