/*
 * Runs the zvpos-dbtool program as a child process and checks what it leaves behind: settings
 * items, error messages on standard error, exit codes, and the business database it builds. Where
 * a home is made, the program's own Startup and TDM open it, to show the tool's output is usable
 * by the application. Helpers in the anonymous namespace start the tool, supply connection options
 * for the engine under test, and read rows back. PostgreSQL database names come from the process
 * id plus a suffix, and cleanup() drops each name after every test function. demoShop builds one
 * demo home without sales and one with two weeks of sales, then replays the receipts over the
 * first to check the second's stock, money and points.
 */
#include "core/AppHome.h"
#include "db/PasswordHash.h"
#include "core/Startup.h"
#include "core/TDM.h"
#include "support/MessageCapture.h"
#include "support/TestDb.h"
#include "core/DatabaseSetup.h"
#include "framework/Pinyin.h"
#include "goods/BarcodeSymbol.h"
#include "members/MemberArchive.h"
#include "sales/SalePosting.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <unistd.h>
#include <QTest>

namespace {
// Exit code plus the whole standard output and standard error, each decoded as UTF-8.
struct Run {
    int code;
    QString out, err;
};

// Runs the tool; `unprivileged` runs it as the user "nobody" when the test
// runs as root (who may write any file, read-only or not).
Run dbtool(const QStringList &args, const QByteArray &input = {}, bool unprivileged = false)
{
    QProcess p;
    // Only root is switched. Other users already meet read-only files and folders as the tests
    // expect.
    if (unprivileged && geteuid() == 0)
        p.setChildProcessModifier([] {
            // 65534 is used as both group and user id. If either call fails, the child exits with
            // 125 before the tool starts, so the test never silently runs it as root. The group is
            // set first, because after setuid the process may no longer change it.
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
        });
    // The tool's location comes from the ZV_TEST_TOOLS environment variable.
    p.setProgram(qEnvironmentVariable("ZV_TEST_TOOLS") + QStringLiteral("/tools/zvpos-dbtool"));
    p.setArguments(args);
    p.start();
    if (!p.waitForStarted()) qFatal("cannot start zvpos-dbtool");
    // Input is written and the channel then closed, so a tool reading passwords from standard
    // input sees end of file rather than waiting.
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// Connection options for a new database of the test's engine.
QStringList engineArgs(const QString &home, const QString &dbName)
{
    // For SQLite only the engine is named, and the tool chooses the database location within the
    // home. demoShop finds that location with AppHome::DefaultDatabasePath. PostgreSQL takes host,
    // port and user from ZV_PG_* variables, plus the given database name.
    if (TestEngine() == Engine::SQLite) return {QStringLiteral("--engine"), QStringLiteral("sqlite")};
    return {QStringLiteral("--engine"), QStringLiteral("postgresql"), QStringLiteral("--host"), qEnvironmentVariable("ZV_PG_HOST"),
            QStringLiteral("--port"), qEnvironmentVariable("ZV_PG_PORT"), QStringLiteral("--user"),
            qEnvironmentVariable("ZV_PG_USER"), QStringLiteral("--database"), dbName};
}

// The process id keeps runs in parallel apart. Tests add "_a" or "_b" for a second database, the
// same suffixes cleanup() drops.
QString uniqueDbName() { return QStringLiteral("zvt_tool_%1").arg(QCoreApplication::applicationPid()); }

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    // A file that cannot be written stops the whole run, since every later check would be
    // meaningless.
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    f.write(content);
    return path;
}

// The business database of a home, opened as the program opens it.
std::unique_ptr<Database> openHome(const QString &home)
{
    ConnectionSettings cs;
    QString error;
    // The trailing slash matches the way every AppHome and DatabaseSetup call in this file takes a
    // home.
    if (!DatabaseSetup::ReadHomeSettings(home + '/', &cs, &error)) qFatal("settings: %s", qPrintable(error));
    auto db = Database::open(cs, &error);
    if (!db) qFatal("open: %s", qPrintable(error));
    return db;
}

// Keys are the first column trimmed, to match the trimmed numbers used by callers. A repeated key
// keeps the last row.
QHash<QString, QVector<QVariant>> rowsByKey(Database &db, const QString &sql)
{
    QHash<QString, QVector<QVariant>> r;
    const RowSet rs = db.fetch(sql);
    for (const auto &row : rs.rows) r.insert(row[0].toString().trimmed(), row);
    return r;
}

// What a demo run must not touch when it is refused.
QStringList demoSnapshot(Database &db)
{
    QStringList r;
    // Row counts of six tables plus the total stock. A refused run that inserted or deleted rows,
    // or moved stock, changes this list. Edits that keep counts and the sum are not seen.
    for (const char *t : {"商品档案", "会员档案", "销售单", "销售单信息", "操作日志", "管理员档案"})
        r << QString::fromUtf8(t) + '=' + db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(QString::fromUtf8(t))).toString();
    r << db.scalar(QStringLiteral("SELECT SUM(\"库存数量\") FROM \"商品档案\"")).toString();
    return r;
}

} // namespace

class TstDbTool : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }
    // Runs after every test function, also after a failed check, so no database named by
    // uniqueDbName() outlives its test.
    void cleanup()
    {
        for (const QString &suffix : {QString(), QStringLiteral("_a"), QStringLiteral("_b")})
            DropTestPgDatabase(uniqueDbName() + suffix);
    }

    void initCreatesAWorkingHome()
    {
        QTemporaryDir dir;
        // The home is a subfolder that does not exist yet, so init must create it.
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
        // "test" connects with the settings init just wrote.
        QCOMPARE(dbtool({"test", "--home", home}).code, 0);

        // The program's own start-up reaches the database and its parameters.
        MessageCapture msgs;
        TDM dm;
        Startup s(dm, home + '/');
        // The application's own start-up must reach the database and load the shop number and name
        // given to init.
        QCOMPARE(s.ConnectDatabase(), Startup::Outcome::Continue);
        QCOMPARE(dm.ShopNo, QStringLiteral("0002"));
        QCOMPARE(dm.ShopName, QStringLiteral("西门店"));
        const QString stored = dm.db().scalar("SELECT \"密码\" FROM \"管理员档案\" WHERE \"姓名\"=?", {QStringLiteral("店长")}).toString();
        QVERIFY(zv::VerifyPassword(QStringLiteral("店长 pass"), stored));

        // A second init on the same home is refused and changes nothing.
        const Run again = dbtool(QStringList{"init", "--home", home, "--admin", "x", "--admin-password-file", pwFile}
                                 + engineArgs(home, uniqueDbName() + "_b"));
        QVERIFY(again.code != 0);
        // Dropped here in case the refused run still made the database.
        DropTestPgDatabase(uniqueDbName() + "_b");
    }

    void settingsItems()
    {
        QTemporaryDir dir;
        const QString home = dir.path();
        // The administrator password comes from standard input, here as two identical lines.
        const Run init = dbtool(QStringList{"init", "--home", home, "--admin", "a"} + engineArgs(home, uniqueDbName()), "pw\npw\n");
        QVERIFY2(init.code == 0, qPrintable(init.err));
        QCOMPARE(dbtool({"set", "--home", home, "BackupTitle", "夜间备份"}).code, 0);
        QCOMPARE(dbtool({"get", "--home", home, "BackupTitle"}).out.trimmed(), QStringLiteral("夜间备份"));
        // An unknown item gives the tool's Chinese "item not found" message on standard error.
        QCOMPARE(dbtool({"get", "--home", home, "NoSuchItem"}).err.trimmed(), QStringLiteral("找不到对应的项目"));
        // A server password never travels on the command line; it is read from standard input
        // and never printed back.
        QVERIFY(dbtool({"set", "--home", home, "SqlServer_Pwd", "topsecret"}).code != 0);
        QCOMPARE(dbtool({"set", "--home", home, "SqlServer_Pwd"}, "topsecret\n").code, 0);
        // get masks it as list does; only --reveal prints it.
        const Run masked = dbtool({"get", "--home", home, "SqlServer_Pwd"});
        QCOMPARE(masked.code, 0);
        // get prints six asterisks, and the hint on standard error names --reveal.
        QCOMPARE(masked.out.trimmed(), QStringLiteral("******"));
        QVERIFY(masked.err.contains(QStringLiteral("--reveal")));
        QCOMPARE(dbtool({"get", "--home", home, "SqlServer_Pwd", "--reveal"}).out.trimmed(), QStringLiteral("topsecret"));
        // --reveal is accepted before the other arguments as well as after the item.
        QCOMPARE(dbtool({"get", "--reveal", "--home", home, "SqlServer_Pwd"}).out.trimmed(), QStringLiteral("topsecret"));
        QVERIFY(!dbtool({"list", "--home", home}).out.contains(QStringLiteral("topsecret")));
        // list never shows the password, even when --reveal is given.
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
        // Each row runs once with an intact settings file and once with one overwritten by text.
        QFETCH(bool, damaged);
        QTemporaryDir dir;
        const QString home = dir.path();
        const Run init = dbtool(QStringList{"init", "--home", home, "--admin", "a"} + engineArgs(home, uniqueDbName()), "pw\npw\n");
        QVERIFY2(init.code == 0, qPrintable(init.err));
        const QString path = AppHome::SettingsPath(home + '/');
        if (damaged) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // 100 copies of a text line replace the whole file, so nothing of the settings
            // remains.
            f.write(QByteArray("this is not a database, it was overwritten by something else\n").repeated(100));
        }
        const auto snapshot = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            // The folder listing, hidden files included, catches a journal or temporary file left
            // beside the settings. The bytes catch any change to the file itself.
            return std::make_pair(f.readAll(), QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden));
        };
        const auto before = snapshot();
        // Modification time is compared too, since a rewrite with the same bytes would pass the
        // content check.
        const QDateTime modified = QFileInfo(path).lastModified();
        const Run list = dbtool({"list", "--home", home});
        const Run get = dbtool({"get", "--home", home, "BackupTitle"});
        QCOMPARE(snapshot(), before);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
        if (damaged) {
            for (const Run &r : {list, get}) {
                QVERIFY(r.code != 0);
                // A damaged file must be reported in Chinese, naming the settings database as
                // damaged and adding a detail line.
                QVERIFY2(r.err.startsWith(QStringLiteral("设置数据库“")) && r.err.contains(QStringLiteral("已经损坏")), qPrintable(r.err));
                QVERIFY2(r.err.contains(QStringLiteral("详细信息：")), qPrintable(r.err));
            }
        } else {
            QCOMPARE(list.code, 0);
            // "zvpos" is the BackupTitle written by init.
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
        // SQLite has no server to refuse, so only an unreadable file is tried, and the test
        // returns early. The PostgreSQL cases follow.
        if (TestEngine() == Engine::SQLite) {
            const QString file = dir.filePath(QStringLiteral("junk.db"));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // 4000 bytes of junk, too long to be an empty file.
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
        // Replaces the value just after --user. This works because engineArgs always puts each
        // value right after its option.
        args[args.indexOf(QStringLiteral("--user")) + 1] = QStringLiteral("zv_no_such_user");
        Run r = dbtool(QStringList{"init", "--home", home, "--admin", "a"} + args, "pw\npw\n");
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(QStringLiteral("zv_no_such_user")) && r.err.contains(QStringLiteral("请在数据库配置中")),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("详细信息：")), qPrintable(r.err));
        // A server that is not there.
        args = engineArgs(home, uniqueDbName());
        // Port 1 on the loopback address stands for a server that is not running.
        args[args.indexOf(QStringLiteral("--host")) + 1] = QStringLiteral("127.0.0.1");
        args[args.indexOf(QStringLiteral("--port")) + 1] = QStringLiteral("1");
        r = dbtool(QStringList{"init", "--home", home, "--admin", "a"} + args, "pw\npw\n");
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(QStringLiteral("连接不上数据库服务器")) && r.err.contains(QStringLiteral("请确认服务器已经启动")),
                 qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("详细信息：")), qPrintable(r.err));
        // A missing database, through "test".
        const Run init = dbtool(QStringList{"init", "--home", home, "--admin", "a"} + engineArgs(home, uniqueDbName()), "pw\npw\n");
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
        // Refusal comes before anything is written: no settings file exists afterwards.
        QVERIFY(!QFile::exists(AppHome::SettingsPath(dir.path() + '/')));
    }

    // Arguments the tool cannot use are refused with a message, and nothing
    // is made.
    void argumentsRefused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("message");
        // PostgreSQL options without --port, so the row's own --port is the only one.
        const QStringList pg{"--engine", "postgresql", "--host", "127.0.0.1", "--user", "u", "--database", "d"};
        QTest::newRow("init without a password") << QStringList{"init", "--admin", "店长"} << QByteArray() << "管理员密码不能为空";
        // A single empty line counts the same as no password at all.
        QTest::newRow("init with an empty password") << QStringList{"init", "--admin", "店长"} << QByteArray("\n") << "管理员密码不能为空";
        QTest::newRow("create-db without a password") << QStringList{"create-db", "--admin", "店长"} << QByteArray() << "管理员密码不能为空";
        // "abc", "0" and "65536" each fall outside 1–65535 and get the same message.
        QTest::newRow("port not a number") << QStringList{"init", "--admin", "a", "--port", "abc"} + pg << QByteArray("pw\npw\n")
                                           << "--port 必须是 1 到 65535 之间的整数";
        QTest::newRow("port zero") << QStringList{"init", "--admin", "a", "--port", "0"} + pg << QByteArray("pw\npw\n")
                                   << "--port 必须是 1 到 65535 之间的整数";
        QTest::newRow("port too large") << QStringList{"init", "--admin", "a", "--port", "65536"} + pg << QByteArray("pw\npw\n")
                                        << "--port 必须是 1 到 65535 之间的整数";
        QTest::newRow("unknown engine") << QStringList{"init", "--admin", "a", "--engine", "bogus"} << QByteArray("pw\n")
                                        << "不认识的数据库类型“bogus”";
    }
    void argumentsRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // A home that does not exist yet, so any file found afterwards was made by the refused
        // run.
        const QString home = dir.filePath(QStringLiteral("h"));
        QStringList all = args;
        all << "--home" << home;
        // Engine options are added only when the row names none, so "bogus" or the PostgreSQL
        // row's own options are not followed by a second --engine.
        if (!args.contains(QStringLiteral("--engine"))) all << engineArgs(home, uniqueDbName());
        const Run r = dbtool(all, input);
        QVERIFY2(r.code != 0, qPrintable(r.out + r.err));
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(AppHome::SettingsPath(home + '/')));
        // The default database file must not exist either, so neither the settings nor an SQLite
        // database is left behind.
        QVERIFY(!QFileInfo::exists(AppHome::DefaultDatabasePath(home + '/')));
    }

    // The server password never comes from the command line, whatever the
    // spacing or case of the item's name.
    void passwordItemNeverFromTheCommandLine_data()
    {
        QTest::addColumn<QString>("item");
        // The item name is matched after trimming blanks and ignoring case, as the four rows show.
        QTest::newRow("leading space") << " SqlServer_Pwd";
        QTest::newRow("trailing tab") << "SqlServer_Pwd\t";
        QTest::newRow("lower case") << "sqlserver_pwd";
        QTest::newRow("upper case, spaces") << "  SQLSERVER_PWD ";
    }
    void passwordItemNeverFromTheCommandLine()
    {
        QFETCH(QString, item);
        QTemporaryDir dir;
        const QString home = dir.path();
        const Run init = dbtool(QStringList{"init", "--home", home, "--admin", "a"} + engineArgs(home, uniqueDbName()), "pw\npw\n");
        QVERIFY2(init.code == 0, qPrintable(init.err));
        const Run r = dbtool({"set", "--home", home, item, "secret-on-the-line"});
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(QStringLiteral("只从标准输入读入")), qPrintable(r.err));
        // The refused value must not have been stored under any name.
        QVERIFY(!dbtool({"list", "--home", home}).out.contains(QStringLiteral("secret")));
        QVERIFY(!dbtool({"get", "--home", home, "SqlServer_Pwd", "--reveal"}).out.contains(QStringLiteral("secret")));
        // From standard input it is stored under its own name.
        QCOMPARE(dbtool({"set", "--home", home, item}, "from-stdin\n").code, 0);
        QCOMPARE(dbtool({"get", "--home", home, "SqlServer_Pwd", "--reveal"}).out.trimmed(), QStringLiteral("from-stdin"));
        // Exactly one "Pwd=" entry in list, so the variant spelling did not create a second item.
        QCOMPARE(dbtool({"list", "--home", home}).out.count(QStringLiteral("Pwd=")), 1);
    }

    // A settings file that cannot be written or read ends every subcommand
    // with a Chinese message and exit code 1, never an abort, and the file
    // stays as it was.
    void neverAborts_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("message");
        const QStringList set{"set", "BackupTitle", "夜间备份"};
        QTest::newRow("set, read-only settings file") << "read-only file" << set << "是只读的";
        QTest::newRow("set, read-only home") << "read-only home" << set << "是只读的";
        QTest::newRow("list, damaged settings file") << "damaged" << QStringList{"list"} << "已经损坏";
        QTest::newRow("get, damaged settings file") << "damaged" << QStringList{"get", "BackupTitle"} << "已经损坏";
        QTest::newRow("set, damaged settings file") << "damaged" << set << "已经损坏";
    }
    void neverAborts()
    {
        QFETCH(QString, fault);
        QFETCH(QStringList, command);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // A subfolder, so its permissions can be changed without touching the temporary folder
        // itself.
        const QString home = dir.filePath(QStringLiteral("home"));
        const Run init = dbtool(QStringList{"init", "--home", home, "--admin", "a"} + engineArgs(home, uniqueDbName()), "pw\npw\n");
        QVERIFY2(init.code == 0, qPrintable(init.err));
        const QString path = AppHome::SettingsPath(home + '/');
        if (geteuid() == 0) {
            // The faults are seen by an ordinary user, who owns the home.
            QVERIFY(QFile::setPermissions(dir.path(), QFile::permissions(dir.path()) | QFile::ExeOther));
            // The home is handed to 65534, so the unprivileged run meets the faults as the owning
            // user would.
            QCOMPARE(QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("65534:65534"), home}), 0);
        }
        if (fault == QLatin1String("read-only file")) {
            // Owner read only: the file can be read but not written.
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        } else if (fault == QLatin1String("read-only home")) {
            // Read and enter only: no new file, such as a journal, can be created beside the
            // settings.
            QVERIFY(QFile::setPermissions(home, QFile::ReadOwner | QFile::ExeOwner));
        } else {
            // Garbage past the first page: the table list still reads.
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            f.seek(4096);
            // Writes from byte 4096 to the end with the 33-byte text, repeated and cut to length,
            // so the file size is unchanged. For a 12288-byte file: 8192 bytes, 8192/33+1 = 249
            // copies, cut to 8192.
            f.write(QByteArray("garbage written over the settings").repeated(int((f.size() - 4096) / 33 + 1)).left(f.size() - 4096));
        }
        const auto bytes = [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        };
        const QByteArray before = bytes();
        // The subcommand comes first, then --home, then its remaining words, run as user 65534
        // when the test is root.
        const Run r = dbtool(QStringList(command.mid(0, 1)) << "--home" << home << command.mid(1), {}, true);
        // Write permission on the home is given back before any check can return early, so the
        // temporary folder can still be removed.
        QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Exactly 1, not merely nonzero, which rules out the 125 of a failed user switch and
        // abnormal ends.
        QCOMPARE(r.code, 1);
        // "terminate called" is what the C++ runtime prints for an uncaught exception.
        QVERIFY2(!r.err.contains(QStringLiteral("terminate called")), qPrintable(r.err));
        // The first character of the message must lie in the CJK range U+3400–U+9FFF, so the
        // Chinese text comes before any driver text.
        static const QRegularExpression chinese(QStringLiteral("^[\\x{3400}-\\x{9fff}]"));
        QVERIFY2(chinese.match(r.err).hasMatch(), qPrintable(r.err));
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // The message names the settings file in the platform's native path form.
        QVERIFY2(r.err.contains(QDir::toNativeSeparators(path)), qPrintable(r.err));
        QCOMPARE(bytes(), before);
    }

    // The demo shop: the same goods and members once without sales (A) and
    // once with two weeks of them (B), so that every figure of B can be
    // traced back to A and the posted receipts.
    void demoShop()
    {
        QTemporaryDir dir;
        const QString pw = writeFile(dir, QStringLiteral("pw"), "演示 pass\n");
        const QString homeA = dir.filePath(QStringLiteral("a")), homeB = dir.filePath(QStringLiteral("b"));
        const QStringList admin{"--admin", "店长", "--admin-password-file", pw};
        // --days 0 gives home A the same shop with no sales, the baseline for every figure of B.
        const Run a = dbtool(QStringList{"demo", "--home", homeA, "--days", "0"} + admin + engineArgs(homeA, uniqueDbName() + "_a"));
        QVERIFY2(a.code == 0, qPrintable(a.err));
        // B uses the tool's default number of days; the receipt checks below expect 14.
        const Run b = dbtool(QStringList{"demo", "--home", homeB} + admin + engineArgs(homeB, uniqueDbName() + "_b"));
        QVERIFY2(b.code == 0, qPrintable(b.err));
        QVERIFY2(b.out.contains(QStringLiteral("登录名: 店长")), qPrintable(b.out));
        // The output names the login and the password file, not the password.
        QVERIFY2(b.out.contains(QStringLiteral("密码: 文件 ") + QFileInfo(pw).absoluteFilePath()), qPrintable(b.out));

        // The program's own start-up and login reach the demo shop.
        MessageCapture msgs;
        TDM dm;
        Startup start(dm, homeB + '/');
        QCOMPARE(start.ConnectDatabase(), Startup::Outcome::Continue);
        QCOMPARE(dm.ShopName, QStringLiteral("泽沃演示店"));
        const QString stored = dm.db().scalar("SELECT \"密码\" FROM \"管理员档案\" WHERE \"姓名\"=?", {QStringLiteral("店长")}).toString();
        QVERIFY(zv::VerifyPassword(QStringLiteral("演示 pass"), stored));
        const SystemParameters &param = dm.Param;
        // The demo's member and promotion parameters, on which the points replay below depends.
        QCOMPARE(param.会员积分规则, 1);
        QCOMPARE(param.会员积分方式, 0);
        QVERIFY(param.当前是否促销);
        QCOMPARE(param.促销打折方式, 1);
        Database &db = dm.db();
        const auto dbA = openHome(homeA);

        // Goods: counts, bar codes, pinyin codes, types and their promotion rates.
        const RowSet goods = db.fetch(QStringLiteral("SELECT \"编号\",\"名称\",\"条形码\",\"拼音简码\",\"类型\",\"库存数量\",\"销售数量\","
                                                     "\"销售总额\",\"是否参与积分\",\"零售价\",\"最低售价\",\"进货价\" FROM \"商品档案\""));
        // 250 to 400 goods.
        QVERIFY2(goods.rows.size() >= 250 && goods.rows.size() <= 400, qPrintable(QString::number(goods.rows.size())));
        QSet<QString> barcodes, types;
        bool apostrophe = false;
        for (const auto &g : goods.rows) {
            const QString code = g[2].toString();
            // Each barcode is a 13-digit EAN with a valid check digit and appears only once.
            QVERIFY2(code.size() == 13 && BarcodeSymbol::EanCheckDigitOk(code), qPrintable(code));
            QVERIFY2(!barcodes.contains(code), qPrintable(code));
            barcodes.insert(code);
            // The stored pinyin code is PinyinInitials of the name and is never empty.
            QCOMPARE(g[3].toString(), zv::PinyinInitials(g[1].toString()));
            QVERIFY(!g[3].toString().isEmpty());
            types.insert(g[4].toString());
            // At least one name must hold an apostrophe, which PinyinInitials drops.
            apostrophe |= g[1].toString().contains(QLatin1Char('\''));
            const Money list = Money::fromVariant(g[9]), minimum = Money::fromVariant(g[10]), cost = Money::fromVariant(g[11]);
            // 0 < cost ≤ lowest price ≤ list price for every item.
            QVERIFY(cost > Money() && cost <= minimum && minimum <= list);
        }
        QVERIFY(apostrophe);
        QVERIFY(types.size() >= 5);
        // Both the type table and the type discount table hold exactly as many rows as there are
        // distinct goods types.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品类型\"")).toInt(), int(types.size()));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售分类打折信息\"")).toInt(), int(types.size()));
        QVERIFY(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售分类打折信息\" WHERE \"打折率\"<100")).toInt() >= 2);
        QVERIFY(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"供应商档案\"")).toInt() >= 3);
        QVERIFY(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"产地类型\"")).toInt() >= 3);

        // Members: three levels besides the walk-in one, cards, a password, an introducer.
        const RowSet levels = db.fetch(QStringLiteral("SELECT \"类型名称\",\"积分区间(下限)\",\"积分区间(上限)\",\"折扣率\" FROM \"会员类型\""));
        QCOMPARE(levels.rows.size(), 4);
        QHash<QString, QPair<double, double>> bands;
        for (const auto &l : levels.rows) bands.insert(l[0].toString(), {l[1].toDouble(), l[2].toDouble()});
        // The four levels include the one named by members::NoCardType(). Card members are all the
        // others.
        QVERIFY(bands.contains(members::NoCardType()));
        const RowSet cards = db.fetch(QStringLiteral("SELECT \"编号\",\"卡号\",\"类型\",\"积分\",\"是否根据积分自动升级\",\"密码\",\"介绍人编号\" "
                                                     "FROM \"会员档案\" WHERE \"类型\"<>?"),
                                      {members::NoCardType()});
        QVERIFY(cards.rows.size() >= 20);
        QSet<QString> memberTypes, cardNumbers;
        int withPassword = 0, introduced = 0;
        for (const auto &m : cards.rows) {
            memberTypes.insert(m[2].toString());
            QVERIFY(!m[1].toString().trimmed().isEmpty());
            cardNumbers.insert(m[1].toString());
            // Levels follow the points after the sales.
            QVERIFY2(bands.contains(m[2].toString()), qPrintable(m[2].toString()));
            // Only members set to upgrade by points must have points inside their level's band,
            // after the sales.
            if (Database::toBool(m[4])) {
                const auto band = bands.value(m[2].toString());
                QVERIFY2(m[3].toDouble() >= band.first && m[3].toDouble() <= band.second,
                         qPrintable(m[0].toString() + ' ' + m[2].toString() + ' ' + m[3].toString()));
            }
            if (!m[5].toString().isEmpty()) {
                // A member password is stored as a hash, never as the digits.
                QVERIFY(zv::IsPasswordHash(m[5].toString()));
                ++withPassword;
            }
            if (!m[6].toString().trimmed().isEmpty()) ++introduced;
        }
        QCOMPARE(memberTypes.size(), 3);
        QCOMPARE(int(cardNumbers.size()), int(cards.rows.size()));
        // Exactly one card member has a password and exactly one has an introducer.
        QCOMPARE(withPassword, 1);
        QCOMPARE(introduced, 1);
        // The password printed for the demo opens the member's card.
        const QRegularExpressionMatch pm =
            QRegularExpression(QStringLiteral("会员 (\\S+)（.*）设了会员密码: (\\d+)")).match(b.out);
        QVERIFY2(pm.hasMatch(), qPrintable(b.out));
        QVERIFY(members::CheckMemberPassword(db, pm.captured(1), pm.captured(2)));
        // One extra digit must fail, so the check compares the whole password.
        QVERIFY(!members::CheckMemberPassword(db, pm.captured(1), pm.captured(2) + '0'));

        // Receipts: two weeks before today, walk-in and card members, each
        // the sum of its lines and paid in full.
        const QDate today = QDate::currentDate();
        const RowSet receipts = db.fetch(QStringLiteral(
            "SELECT \"单号\",\"开单时间\",\"会员编号\",\"总金额\",\"数量\",\"现金支付\",\"卡内支付\",\"找零金额\" FROM \"销售单\" "
            "ORDER BY \"开单时间\",\"单号\""));
        // Between 280 and 700 receipts: 20 to 50 a day over 14 days.
        QVERIFY2(receipts.rows.size() >= 14 * 20 && receipts.rows.size() <= 14 * 50, qPrintable(QString::number(receipts.rows.size())));
        QHash<QString, Money> lineSums;
        QHash<QString, double> lineQuantities;
        QHash<QString, Money> pointsAmount;
        QHash<QString, qint64> pointsQuantity;
        QHash<QString, double> soldByGoods;
        QHash<QString, Money> soldAmountByGoods;
        QHash<QString, bool> earnsPoints;
        // Goods number to whether its sales earn points, for filtering the lines below.
        for (const auto &g : goods.rows) earnsPoints.insert(g[0].toString().trimmed(), Database::toBool(g[8]));
        {
            const RowSet lines = db.fetch(QStringLiteral("SELECT \"销售单号\",\"商品编号\",\"数量\",\"合计金额\",\"单价\" FROM \"销售单信息\""));
            QVERIFY(lines.rows.size() >= receipts.rows.size());
            for (const auto &l : lines.rows) {
                const QString no = l[0].toString(), goodsNo = l[1].toString().trimmed();
                const Money amount = Money::fromVariant(l[3]);
                const double quantity = l[2].toDouble();
                QVERIFY(earnsPoints.contains(goodsNo));
                QVERIFY(amount > Money());
                lineSums[no] += amount;
                lineQuantities[no] += quantity;
                soldByGoods[goodsNo] += quantity;
                soldAmountByGoods[goodsNo] += amount;
                // Only lines of goods that earn points count toward a receipt's points amount and
                // quantity. The quantity is cut to a whole number.
                if (earnsPoints.value(goodsNo)) {
                    pointsAmount[no] += amount;
                    pointsQuantity[no] += qint64(quantity);
                }
            }
        }
        QSet<QDate> days;
        QSet<QString> buyers;
        QHash<QString, Money> cardPaid, bought;
        for (const auto &r : receipts.rows) {
            const QString no = r[0].toString();
            const QDate day = Database::toDateTime(r[1]).date();
            // Each receipt falls in the 14 days before today, today excluded.
            QVERIFY2(day < today && day >= today.addDays(-14), qPrintable(no));
            days.insert(day);
            const Money total = Money::fromVariant(r[3]);
            QCOMPARE(total, lineSums.value(no));
            QCOMPARE(r[4].toDouble(), lineQuantities.value(no));
            const Money cash = Money::fromVariant(r[5]), card = Money::fromVariant(r[6]), change = Money::fromVariant(r[7]);
            QVERIFY(cash >= Money() && card >= Money() && change >= Money());
            // Cash plus card minus change equals the total. With cash 50, card 0 and change 12.50,
            // the total is 37.50.
            QCOMPARE(cash + card - change, total);
            const QString member = r[2].toString().trimmed();
            buyers.insert(member);
            cardPaid[member] += card;
            bought[member] += total;
        }
        // Each of the 14 days has at least one receipt.
        QCOMPARE(days.size(), 14);
        QVERIFY(buyers.contains(QStringLiteral("000000000")));
        // The promotion and the member discounts show in the lines, and cards pay.
        QVERIFY(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售单信息\" WHERE \"打折率\"<100")).toInt() > 0);
        Money allCard;
        for (const Money &m : cardPaid) allCard += m;
        QVERIFY(allCard > Money());
        QVERIFY(buyers.size() >= 10);

        // Stock: what A holds minus what B sold.
        const auto goodsA = rowsByKey(*dbA, QStringLiteral("SELECT \"编号\",\"名称\",\"库存数量\" FROM \"商品档案\""));
        QCOMPARE(goodsA.size(), goods.rows.size());
        for (const auto &g : goods.rows) {
            const QString no = g[0].toString().trimmed();
            QVERIFY(goodsA.contains(no));
            QCOMPARE(g[1].toString(), goodsA.value(no)[1].toString());
            // B's stock is A's stock minus everything B's lines sold. The sold quantity and amount
            // columns equal the line sums.
            QCOMPARE(g[5].toDouble(), goodsA.value(no)[2].toDouble() - soldByGoods.value(no));
            QCOMPARE(g[6].toDouble(), soldByGoods.value(no));
            QCOMPARE(Money::fromVariant(g[7]), soldAmountByGoods.value(no));
        }

        // Members: balances, totals and points replayed over the receipts
        // in their order from A's figures.
        struct State {
            double points = 0, remainder = 0;
            QString introducer;
        };
        // Each member's running points and remainder, seeded from A and advanced receipt by
        // receipt.
        QHash<QString, State> state;
        const RowSet membersA = dbA->fetch(QStringLiteral("SELECT \"编号\",\"积分\",\"积分余数\",\"介绍人编号\",\"卡内金额\",\"购买总额\" FROM \"会员档案\""));
        QHash<QString, QPair<Money, Money>> moneyA;
        QHash<QString, double> pointsA;
        for (const auto &m : membersA.rows) {
            const QString no = m[0].toString().trimmed();
            pointsA.insert(no, m[1].toDouble());
            state.insert(no, State{m[1].toDouble(), m[2].toDouble(), m[3].toString().trimmed()});
            moneyA.insert(no, {Money::fromVariant(m[4]), Money::fromVariant(m[5])});
        }
        const bool carry = param.会员积分剩余金额累计到下次积分;
        // Receipts are replayed in time order, then by number, because each result depends on the
        // remainder left by the previous one.
        for (const auto &r : receipts.rows) {
            const QString no = r[0].toString(), member = r[2].toString().trimmed();
            QVERIFY(state.contains(member));
            State &s = state[member];
            // A receipt's points come from its point-earning amount and quantity plus the member's
            // remainder so far. The remainder is replaced only when ComputePoints says so.
            const SalePosting::Points pts = SalePosting::ComputePoints(param, pointsAmount.value(no), pointsQuantity.value(no), s.remainder);
            s.points += pts.earned;
            if (pts.setsRemainder) s.remainder = pts.remainder;
            if (!s.introducer.isEmpty() && param.是否每推荐会员一名一次性奖励积分) {
                const double X = SalePosting::IntroducerShare(pts.earned + (carry ? pts.remainder : 0.0), param.是否给会员介绍人积分_积分值);
                State &in = state[s.introducer];
                if (carry) {
                    // When remainders carry, the introducer keeps the fraction of the share. With
                    // remainder 0.4 and share 2.7, floor(3.1) = 3 points are added and 0.1 is
                    // kept. Without carrying, floor(2.7) = 2 and the fraction is lost.
                    const double whole = std::floor(in.remainder + X);
                    in.points += whole;
                    in.remainder = in.remainder + X - whole;
                } else {
                    in.points += std::floor(X);
                }
            }
        }
        const RowSet membersB = db.fetch(QStringLiteral("SELECT \"编号\",\"积分\",\"积分余数\",\"卡内金额\",\"购买总额\" FROM \"会员档案\""));
        QCOMPARE(membersB.rows.size(), membersA.rows.size());
        int earned = 0;
        for (const auto &m : membersB.rows) {
            const QString no = m[0].toString().trimmed();
            QVERIFY(state.contains(no));
            const State &s = state.value(no);
            // Points and remainder must match the replay within 1e-6, allowing for floating-point
            // rounding.
            QVERIFY2(std::abs(m[1].toDouble() - s.points) < 1e-6, qPrintable(no + ' ' + m[1].toString() + " != " + QString::number(s.points)));
            QVERIFY2(std::abs(m[2].toDouble() - s.remainder) < 1e-6, qPrintable(no + ' ' + m[2].toString() + " != " + QString::number(s.remainder)));
            // Card balance is A's balance minus card payments; the purchase total is A's total
            // plus the receipt totals.
            QCOMPARE(Money::fromVariant(m[3]), moneyA.value(no).first - cardPaid.value(no));
            QCOMPARE(Money::fromVariant(m[4]), moneyA.value(no).second + bought.value(no));
            if (m[1].toDouble() > pointsA.value(no)) ++earned;
        }
        // At least ten members gained points over the two weeks.
        QVERIFY(earned >= 10);

        // A second demo on the same home, or on the same database from a new
        // home, is refused and changes nothing.
        const QStringList before = demoSnapshot(db);
        const QString settings = AppHome::SettingsPath(homeB + '/');
        const auto bytes = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray settingsBefore = bytes(settings);
        // The same home already holds a settings database, so a second demo must fail.
        const Run again = dbtool(QStringList{"demo", "--home", homeB} + admin + engineArgs(homeB, uniqueDbName() + "_b"));
        QVERIFY(again.code != 0);
        QVERIFY2(again.err.contains(QStringLiteral("已经有设置数据库")), qPrintable(again.err));
        const QString homeC = dir.filePath(QStringLiteral("c"));
        // A new home C aimed at B's database. For SQLite, --file names B's database file; for
        // PostgreSQL, the "_b" name does the same.
        QStringList sameDatabase = engineArgs(homeC, uniqueDbName() + "_b");
        if (TestEngine() == Engine::SQLite)
            sameDatabase << QStringLiteral("--file") << AppHome::DefaultDatabasePath(homeB + '/');
        const Run onto = dbtool(QStringList{"demo", "--home", homeC} + admin + sameDatabase);
        QVERIFY(onto.code != 0);
        // Refused because that database already has an administrator. C gets no settings file, and
        // B's tables and settings bytes are unchanged.
        QVERIFY2(onto.err.contains(QStringLiteral("已经有管理员")), qPrintable(onto.err));
        QVERIFY(!QFile::exists(AppHome::SettingsPath(homeC + '/')));
        QCOMPARE(demoSnapshot(db), before);
        QCOMPARE(bytes(settings), settingsBefore);
    }

    // No built-in password: without an administrator or with an empty
    // password the demo is refused, and nothing is made.
    void demoNeedsAnAdministratorAndPassword_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("no administrator") << QStringList{} << QStringLiteral("管理员姓名不能为空");
        // The standard input "\n\n" gives only empty lines, so an administrator without a password
        // is refused.
        QTest::newRow("empty password") << QStringList{"--admin", "店长"} << QStringLiteral("管理员密码不能为空");
    }
    void demoNeedsAnAdministratorAndPassword()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("d"));
        const Run r = dbtool(QStringList{"demo", "--home", home} + args + engineArgs(home, uniqueDbName()), "\n\n");
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // Neither the settings file nor the default database file may exist after the refusal.
        QVERIFY(!QFile::exists(AppHome::SettingsPath(home + '/')));
        QVERIFY(!QFile::exists(AppHome::DefaultDatabasePath(home + '/')));
    }
};

// QCoreApplication is needed for the process id and the child processes, but no GUI is.
QTEST_GUILESS_MAIN(TstDbTool)
#include "tst_dbtool.moc"
