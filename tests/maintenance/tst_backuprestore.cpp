// Backup and restore of the whole business database on the test's engine:
// a restore brings the old data back (the goods search made again from the
// goods rows), refused files leave the live data as it was, a failed backup
// says so and leaves nothing, and a restore killed at any point leaves a
// whole live database.
#include "core/DatabaseSetup.h"
#include "core/TDM.h"
#include "db/DbMaintenance.h"
#include "db/SearchIndex.h"
#include "goods/GoodsSearch.h"
#include "maintenance/Backup.h"
#include "support/TestDb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// Returns the SHA-256 of the whole file, or an empty array when the file cannot be opened. Two
// unreadable files therefore compare equal.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void addGoods(Database &db, const QString &no, const QString &name)
{
    // Only 编号 and 名称 vary; 拼音简码 is always "kl".
    db.exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\", \"名称\", \"拼音简码\") VALUES (?, ?, ?)"), {no, name, QStringLiteral("kl")});
}

QStringList goodsNumbers(Database &db)
{
    QStringList r;
    // Sorted by 编号, so list comparisons do not depend on the order rows are stored in.
    const RowSet rows = db.fetch(QStringLiteral("SELECT \"编号\" FROM \"商品档案\" ORDER BY \"编号\""));
    for (const auto &row : rows.rows) r << row[0].toString();
    return r;
}

// What the live data is, to compare before and after.
QString fingerprint(Database &db)
{
    // Produces text shaped like "商品档案=<n>;会员档案=<n>;操作日志=<n>;管理员档案=<n>;<numbers>". The last part
    // lists the sorted goods numbers joined by commas. Equal fingerprints mean equal row counts in
    // those four tables and the same goods numbers.
    QStringList parts;
    for (const char *t : {"商品档案", "会员档案", "操作日志", "管理员档案"}) {
        const QString q = Dialect::quoteIdent(QString::fromUtf8(t));
        parts << QString::fromUtf8(t) + QLatin1Char('=') + db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(q)).toString();
    }
    parts << goodsNumbers(db).join(QLatin1Char(','));
    return parts.join(QLatin1Char(';'));
}

QStringList serverDatabases()
{
    QString error;
    // Connects with the admin settings and lists every database on the PostgreSQL server. A failed
    // connection ends the whole run through qFatal.
    auto admin = Database::open(TestPgAdminSettings(), &error);
    if (!admin) qFatal("admin: %s", qPrintable(error));
    QStringList r;
    const RowSet rows = admin->fetch(QStringLiteral("SELECT datname FROM pg_database ORDER BY datname"));
    for (const auto &row : rows.rows) r << row[0].toString();
    return r;
}

} // namespace

class TestBackupRestore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }
    void fileName();
    void backupChangeRestore();
    void refusedFiles_data();
    void refusedFiles();
    void failedBackup();
    void killDuringRestore_data();
    void killDuringRestore();
    void damageFound();
};

void TestBackupRestore::fileName()
{
    const QDateTime when(QDate(2024, 5, 1), QTime(9, 30, 15));
    // The name is the given prefix, fixed text, then in brackets the engine in capitals followed
    // by the moment as year, month, day, hour, minute and second with no separators. The extension
    // is .zvbak.
    QCOMPARE(maintenance::BackupFileName(QStringLiteral("泽沃商品销售管理系统"), Engine::SQLite, when),
             QStringLiteral("泽沃商品销售管理系统备份文件(SQLITE20240501093015).zvbak"));
    QCOMPARE(maintenance::BackupFileName(QStringLiteral("店"), Engine::PostgreSQL, when),
             QStringLiteral("店备份文件(POSTGRESQL20240501093015).zvbak"));
}

void TestBackupRestore::backupChangeRestore()
{
    TestDb t;
    addGoods(t.db(), QStringLiteral("G001"), QStringLiteral("可口可乐"));
    const ConnectionSettings cs = t.settings();
    QTemporaryDir dir;
    const QString path = dir.filePath(maintenance::BackupFileName(QStringLiteral("测试"), cs.engine));
    int lastValue = -1, lastMax = 0, calls = 0;
    QString error;
    // The progress callback receives a value, a maximum and a text. At least two calls are
    // required, and the last value must equal the last maximum. Afterwards the file must exist
    // with no ".part" file beside it.
    QVERIFY2(maintenance::BackupDatabase(cs, path,
                                         [&](int v, int m, const QString &) {
                                             lastValue = v;
                                             lastMax = m;
                                             ++calls;
                                         },
                                         &error),
             qPrintable(error));
    QVERIFY(QFileInfo(path).isFile());
    QVERIFY(!QFileInfo::exists(path + QStringLiteral(".part")));
    QVERIFY(calls >= 2);
    QCOMPARE(lastValue, lastMax);
    // The shop's data is readable by its owner only.
    QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    QVERIFY2(maintenance::VerifyBackupFile(cs, path, &error), qPrintable(error));
    // A second backup under the same name (twice in one second) replaces the first.
    QVERIFY2(maintenance::BackupDatabase(cs, path, {}, &error), qPrintable(error));
    // Only one file may remain in the folder after the second backup to the same path.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    QVERIFY2(maintenance::VerifyBackupFile(cs, path, &error), qPrintable(error));

    // Data changed after the backup ...
    t.db().exec(QStringLiteral("DELETE FROM \"商品档案\""));
    addGoods(t.db(), QStringLiteral("G002"), QStringLiteral("雪碧"));
    QCOMPARE(goodsNumbers(t.db()), QStringList{QStringLiteral("G002")});

    // ... and the backup restored: the old data is back.
    std::unique_ptr<Database> live = t.takeConnection();
    bool released = false;
    maintenance::RestoreOptions o;
    // takeConnection hands the test's live connection over. releaseLive closes it when the restore
    // asks and returns true to let the restore go on. released proves the restore asked.
    o.releaseLive = [&] {
        live.reset();
        released = true;
        return true;
    };
    QString safety;
    // safety receives where the pre-restore data was kept. On SQLite it is a file path and on
    // PostgreSQL a database name, as the checks below use it.
    QVERIFY2(maintenance::RestoreDatabase(cs, path, o, &safety, &error), qPrintable(error));
    QVERIFY(released);
    auto db = Database::open(cs, &error);
    QVERIFY2(db, qPrintable(error));
    QCOMPARE(goodsNumbers(*db), QStringList{QStringLiteral("G001")});
    // The goods search finds the restored goods by a two-character fragment
    // through the index made again from the goods rows.
    QVERIFY(SearchIndex::HasIndex(*db));
    GoodsFilter f;
    f.名称 = true;
    // A search for a fragment of the restored name 可口可乐, with only the 名称 filter on, must find
    // exactly the one restored row.
    const RowSet found = GoodsSearch::Find(*db, QStringLiteral("可乐"), f);
    QCOMPARE(found.rows.size(), 1);
    QVERIFY(dbmaint::Check(*db, false).sound());

    // The data as it was before the restore is kept.
    QVERIFY(!safety.isEmpty());
    if (cs.engine == Engine::SQLite) {
        QVERIFY(QFileInfo(safety).isFile());
        // The shop's data, kept: readable by its owner only.
        QCOMPARE(QFile::permissions(safety) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
        ConnectionSettings s = cs;
        s.sqlitePath = safety;
        auto old = Database::open(s, &error);
        QVERIFY2(old, qPrintable(error));
        QCOMPARE(goodsNumbers(*old), QStringList{QStringLiteral("G002")});
    } else {
        QVERIFY(serverDatabases().contains(safety));
        ConnectionSettings s = cs;
        s.database = safety;
        {
            auto old = Database::open(s, &error);
            QVERIFY2(old, qPrintable(error));
            QCOMPARE(goodsNumbers(*old), QStringList{QStringLiteral("G002")});
        }
        // The kept server database is dropped so that test runs do not leave databases behind.
        DropTestPgDatabase(safety);
    }
}

void TestBackupRestore::refusedFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // All three damaged files must give the same RestoreIncompleteMessage. A foreign file and a
    // file from the other engine each get their own text.
    QTest::newRow("garbage in the middle") << "corrupt" << maintenance::RestoreIncompleteMessage();
    QTest::newRow("truncated") << "truncated" << maintenance::RestoreIncompleteMessage();
    QTest::newRow("empty") << "empty" << maintenance::RestoreIncompleteMessage();
    QTest::newRow("foreign file") << "foreign" << QStringLiteral("该文件不是本系统的数据备份文件");
    QTest::newRow("other engine") << "otherengine" << QStringLiteral("不能用它还原");
}

void TestBackupRestore::refusedFiles()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    TestDb t;
    addGoods(t.db(), QStringLiteral("G001"), QStringLiteral("可口可乐"));
    const ConnectionSettings cs = t.settings();
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.zvbak"));
    QString error;
    QVERIFY2(maintenance::BackupDatabase(cs, good, {}, &error), qPrintable(error));
    QFile g(good);
    QVERIFY(g.open(QIODevice::ReadOnly));
    const QByteArray bytes = g.readAll();
    g.close();

    QByteArray content;
    if (kind == QLatin1String("corrupt")) {
        // 64 KB of garbage in the middle of the file (the SQLite file is
        // larger than that; the archive is overwritten past its table of contents).
        content = bytes;
        // The garbage is 64 KiB filled with the repeating pattern (i*7919+13) & 0xff and spliced
        // in at one third of the file. For a 300 000-byte backup it covers bytes 100 000 to 165
        // 535.
        const qsizetype at = content.size() / 3;
        QByteArray garbage(64 * 1024, '\0');
        for (int i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 7919 + 13) & 0xff);
        content = content.left(at) + garbage + content.mid(at + garbage.size());
        // The result keeps the original length, or grows to the end of the garbage when the file
        // is shorter than the splice end.
        content.truncate(std::max(bytes.size(), at + garbage.size()));
    } else if (kind == QLatin1String("truncated")) {
        // Keeps the first two thirds, so a 300 000-byte backup becomes 200 000 bytes.
        content = bytes.left(bytes.size() * 2 / 3);
    } else if (kind == QLatin1String("foreign")) {
        content = QByteArray("PK\x03\x04 this is a spreadsheet, not a backup ").repeated(200);
    } else if (kind == QLatin1String("otherengine")) {
        // The content depends on the live engine. For SQLite it is a short byte sequence followed
        // by 4000 bytes of 0x01. For the other engine it is a 16-byte string followed by 4080 zero
        // bytes.
        content = cs.engine == Engine::SQLite ? QByteArray("PGDMP\x01\x0e\x00\x04\x08\x01\x01") + QByteArray(4000, '\x01')
                                              : QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0');
    }
    const QString bad = dir.filePath(QStringLiteral("bad.zvbak"));
    QFile b(bad);
    QVERIFY(b.open(QIODevice::WriteOnly));
    b.write(content);
    b.close();

    // The live data before: its rows, and for the embedded file its bytes.
    const QString before = fingerprint(t.db());
    // The test's connection is closed before the SQLite file is hashed and before the restore
    // runs.
    std::unique_ptr<Database> live = t.takeConnection();
    live.reset();
    const QByteArray hashBefore = cs.engine == Engine::SQLite ? fileHash(cs.sqlitePath) : QByteArray();
    const QStringList databasesBefore = cs.engine == Engine::PostgreSQL ? serverDatabases() : QStringList();

    maintenance::RestoreOptions o;
    bool released = false;
    // releaseLive only records the call. A refused file must be turned down before the live data
    // is released.
    o.releaseLive = [&] {
        released = true;
        return true;
    };
    QString safety;
    QVERIFY(!maintenance::RestoreDatabase(cs, bad, o, &safety, &error));
    QVERIFY2(error.contains(message), qPrintable(error));
    QVERIFY(!released);
    // On SQLite the live file must be byte-identical afterwards, with no "*.restoring*" file
    // beside it. On PostgreSQL the server's list of databases must be unchanged.
    if (cs.engine == Engine::SQLite) {
        QCOMPARE(fileHash(cs.sqlitePath), hashBefore);
        const QFileInfo folder(QFileInfo(cs.sqlitePath).absolutePath());
        QCOMPARE(QDir(folder.absoluteFilePath()).entryList({QStringLiteral("*.restoring*")}, QDir::Files), QStringList());
    } else {
        QCOMPARE(serverDatabases(), databasesBefore);
    }
    auto db = Database::open(cs, &error);
    QVERIFY2(db, qPrintable(error));
    // Reopening the database must give the same fingerprint as before the attempt.
    QCOMPARE(fingerprint(*db), before);
}

void TestBackupRestore::failedBackup()
{
    TestDb t;
    ConnectionSettings cs = t.settings();
    QTemporaryDir dir;
    QString error;
    // A folder that is not there.
    const QString path = dir.filePath(QStringLiteral("nofolder/x.zvbak"));
    // A path in a folder that does not exist must fail with an error text and leave no file.
    QVERIFY(!maintenance::BackupDatabase(cs, path, {}, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!QFileInfo::exists(path));
    if (cs.engine == Engine::SQLite) {
        // Never over the live file itself.
        const QByteArray before = fileHash(cs.sqlitePath);
        error.clear();
        // Backing up onto the live file itself must be refused with a message naming that case.
        // The file's hash must be unchanged, and the database must still answer with one row in
        // 系统参数.
        QVERIFY(!maintenance::BackupDatabase(cs, cs.sqlitePath, {}, &error));
        QVERIFY2(error.contains(QStringLiteral("正在使用的数据库文件")), qPrintable(error));
        QCOMPARE(fileHash(cs.sqlitePath), before);
        QVERIFY(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"系统参数\"")).toInt() == 1);
    }
    // A database that cannot be read: nothing is left behind, not even a part.
    if (cs.engine == Engine::SQLite) cs.sqlitePath = dir.filePath(QStringLiteral("missing.db"));
    else cs.database = QStringLiteral("zvt_no_such_database");
    const QString target = dir.filePath(QStringLiteral("y.zvbak"));
    error.clear();
    QVERIFY(!maintenance::BackupDatabase(cs, target, {}, &error));
    QVERIFY(!error.isEmpty());
    // A source that cannot be read must leave no files at all in the folder. On SQLite that
    // includes missing.db, so trying to read it must not create it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

void TestBackupRestore::killDuringRestore_data()
{
    // step is the N in the "[N/" marker the tool prints. delayMs waits after the marker is seen
    // before the kill, which moves the kill a little further into that step. The row names give 0
    // as the file check, 1 as preparing, 2 as the safety copy and 3 as the replacement.
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("delayMs");
    QTest::newRow("while the file is checked") << 0 << 0;
    QTest::newRow("while the data is prepared") << 1 << 0;
    QTest::newRow("while the prepared data is made ready") << 1 << 30;
    QTest::newRow("at the safety copy") << 2 << 0;
    QTest::newRow("at the replacement") << 3 << 0;
    QTest::newRow("just after the replacement began") << 3 << 2;
}

void TestBackupRestore::killDuringRestore()
{
    QFETCH(int, step);
    QFETCH(int, delayMs);
    TestDb t;
    addGoods(t.db(), QStringLiteral("OLD"), QStringLiteral("旧商品"));
    const ConnectionSettings cs = t.settings();
    QTemporaryDir dir;
    const QString backup = dir.filePath(QStringLiteral("b.zvbak"));
    QString error;
    // Enough rows that the restore takes a while.
    {
        Transaction tx(t.db());
        // 3000 rows with 400-character events, written in one transaction, make the backup large
        // enough that the restore takes a while.
        for (int i = 0; i < 3000; ++i)
            t.db().exec(QStringLiteral("INSERT INTO \"操作日志\" (\"操作时间\", \"操作员\", \"收银机\", \"事件\") VALUES (?, ?, ?, ?)"),
                        {QDateTime::currentDateTime(), QStringLiteral("甲"), QStringLiteral("001"), QString(400, QLatin1Char('x'))});
        tx.commit();
    }
    QVERIFY2(maintenance::BackupDatabase(cs, backup, {}, &error), qPrintable(error));
    t.db().exec(QStringLiteral("DELETE FROM \"商品档案\""));
    addGoods(t.db(), QStringLiteral("NEW"), QStringLiteral("新商品"));
    std::unique_ptr<Database> live = t.takeConnection();
    live.reset();

    const QString home = dir.filePath(QStringLiteral("home")) + QLatin1Char('/');
    // The tool reads its connection settings from this home folder, which it is given through
    // --home.
    QVERIFY2(DatabaseSetup::WriteHomeSettings(home, cs, &error), qPrintable(error));

    QProcess p;
    p.setProgram(qEnvironmentVariable("ZV_TEST_TOOLS") + QStringLiteral("/tools/zvpos-dbtool"));
    p.setArguments({QStringLiteral("restore"), QStringLiteral("--home"), home, backup});
    p.start();
    QVERIFY(p.waitForStarted());
    // For step 2 the marker is "[2/".
    const QString marker = QStringLiteral("[%1/").arg(step);
    QByteArray seen;
    bool killed = false;
    // Output is read every 20 ms at most and gathered in seen, since a marker can arrive split
    // across reads. SIGKILL stops the tool at once. If the tool finishes before the marker
    // appears, the loop ends with killed false and the same outcome checks still run.
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(20);
        seen += p.readAllStandardOutput();
        if (QString::fromUtf8(seen).contains(marker)) {
            if (delayMs > 0) QThread::msleep(delayMs);
            ::kill(pid_t(p.processId()), SIGKILL);
            killed = true;
            break;
        }
    }
    // Waits up to 30 s for the killed process to be collected.
    p.waitForFinished(30000);
    qInfo("killed: %s; output: %s", killed ? "yes" : "no (finished first)", seen.constData());

    // The live database is whole, holding either the old or the new data.
    auto db = Database::open(cs, &error);
    QVERIFY2(db, qPrintable(error));
    // The database must pass the check and hold exactly OLD or exactly NEW in its goods table.
    // With OLD, the restore went through, so the 3000 log rows from the backup must also be there.
    const dbmaint::CheckResult check = dbmaint::Check(*db, false);
    QVERIFY2(check.sound(), qPrintable(check.detail));
    const QStringList goods = goodsNumbers(*db);
    QVERIFY2(goods == QStringList{QStringLiteral("OLD")} || goods == QStringList{QStringLiteral("NEW")},
             qPrintable(goods.join(',')));
    if (goods == QStringList{QStringLiteral("OLD")}) QVERIFY(db->scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作日志\"")).toInt() >= 3000);
    db.reset();

    // A restore run after the killed one succeeds (what was left is cleared).
    const QProcess::ProcessState st = p.state();
    Q_UNUSED(st);
    QProcess again;
    again.start(qEnvironmentVariable("ZV_TEST_TOOLS") + QStringLiteral("/tools/zvpos-dbtool"),
                {QStringLiteral("restore"), QStringLiteral("--home"), home, backup});
    // A fresh restore must exit with 0 within 120 s and leave OLD, whatever the killed run left
    // behind.
    QVERIFY(again.waitForFinished(120000));
    QVERIFY2(again.exitCode() == 0, again.readAllStandardError().constData());
    db = Database::open(cs, &error);
    QVERIFY2(db, qPrintable(error));
    QCOMPARE(goodsNumbers(*db), QStringList{QStringLiteral("OLD")});
    db.reset();

    // On PostgreSQL, databases named with the test database's name followed by '_' are dropped,
    // clearing any the runs created.
    if (cs.engine == Engine::PostgreSQL) {
        for (const QString &name : serverDatabases())
            if (name.startsWith(cs.database + QLatin1Char('_'))) DropTestPgDatabase(name);
    }
}

// A database damaged after it was made is found by the full check and named
// with the way back.
namespace {
struct ToolRun {
    // Stays -1 until the tool's exit code is stored.
    int code = -1;
    QString out, err;
};
ToolRun dbtoolTest(const QString &home)
{
    QProcess p;
    // Runs the tool's test command on the given home and waits up to 120 s. It then returns the
    // exit code with stdout and stderr decoded as UTF-8.
    p.start(qEnvironmentVariable("ZV_TEST_TOOLS") + QStringLiteral("/tools/zvpos-dbtool"), {QStringLiteral("test"), QStringLiteral("--home"), home});
    p.waitForFinished(120000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}
} // namespace

void TestBackupRestore::damageFound()
{
    TestDb t;
    const ConnectionSettings cs = t.settings();
    // A fresh database must pass Check with both values of its second argument.
    QVERIFY(dbmaint::Check(t.db(), false).sound());
    QVERIFY(dbmaint::Check(t.db(), true).sound());
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home")) + QLatin1Char('/');
    QString error;
    QVERIFY2(DatabaseSetup::WriteHomeSettings(home, cs, &error), qPrintable(error));
    ToolRun run = dbtoolTest(home);
    QCOMPARE(run.code, 0);
    // The tool's test must exit with 0 and print both success texts while the database is sound.
    QVERIFY2(run.out.contains(QStringLiteral("连接成功")) && run.out.contains(QStringLiteral("数据库完整性检查通过")), qPrintable(run.out + run.err));
    if (cs.engine != Engine::SQLite) {
        // The server's damage cannot be made from here; the sound verdict
        // above is what the test checks on it.
        return;
    }
    {
        Transaction tx(t.db());
        // 2000 rows of 200-character events grow the file past the 200 KiB required below.
        for (int i = 0; i < 2000; ++i)
            t.db().exec(QStringLiteral("INSERT INTO \"操作日志\" (\"操作时间\", \"操作员\", \"收银机\", \"事件\") VALUES (?, ?, ?, ?)"),
                        {QDateTime::currentDateTime(), QStringLiteral("甲"), QStringLiteral("001"), QString(200, QLatin1Char('y'))});
        tx.commit();
    }
    std::unique_ptr<Database> live = t.takeConnection();
    live.reset();
    QFile f(cs.sqlitePath);
    QVERIFY(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    QVERIFY(size > 200 * 1024);
    // 64 KiB of the pattern (i*31+7) & 0xff overwrite the middle of the file. A 409 600-byte file
    // gets bytes 204 800 to 270 335 replaced.
    f.seek(size / 2);
    QByteArray garbage(64 * 1024, '\0');
    for (int i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 31 + 7) & 0xff);
    f.write(garbage);
    f.close();
    // Both SqliteCheck calls, with false and with true, must report the damage.
    const dbmaint::CheckResult full = dbmaint::SqliteCheck(cs.sqlitePath, false);
    QVERIFY(full.damaged());
    const dbmaint::CheckResult quick = dbmaint::SqliteCheck(cs.sqlitePath, true);
    QVERIFY(quick.damaged());
    // The message built from the full check's detail must contain the two fixed texts and the
    // database file's path.
    const QString msg = dbmaint::DamagedMessage(cs, full.detail);
    QVERIFY(msg.contains(QStringLiteral("已经损坏")));
    QVERIFY(msg.contains(QStringLiteral("数据还原")));
    QVERIFY(msg.contains(cs.sqlitePath));
    // The configuration tool's test names the damage instead of passing it.
    run = dbtoolTest(home);
    // The tool's test must now exit with 1, leave out its success text and print the damage
    // message on stderr.
    QCOMPARE(run.code, 1);
    QVERIFY2(!run.out.contains(QStringLiteral("连接成功")), qPrintable(run.out));
    QVERIFY2(run.err.contains(QStringLiteral("已经损坏")) && run.err.contains(QStringLiteral("数据还原")), qPrintable(run.err));

    // A statement that meets the damage says so.
    error.clear();
    auto db = Database::open(cs, &error);
    // Either the open itself fails with an error mentioning 损坏, or a query that reads every event
    // value must throw ZvError carrying 已经损坏. If the query returns without an exception, the test
    // fails.
    if (db) {
        try {
            db->scalar(QStringLiteral("SELECT SUM(length(\"事件\")) FROM \"操作日志\""));
            QFAIL("the damaged pages were read without complaint");
        } catch (const ZvError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("已经损坏")), qPrintable(e.message()));
        }
    } else {
        QVERIFY2(error.contains(QStringLiteral("损坏")), qPrintable(error));
    }
}

QTEST_GUILESS_MAIN(TestBackupRestore)
#include "tst_backuprestore.moc"
