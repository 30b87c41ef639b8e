// The day's database check at start-up: once a day per workstation, in the
// background, a damaged database named with the way back.
#include "core/Startup.h"
#include "core/TDM.h"
#include "support/MessageCapture.h"
#include "support/TestDb.h"
#include "support/TestHome.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

class TestDailyCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }

    void soundDatabaseOncePerDay()
    {
        TestDb db;
        TestHome home(&db);
        TDM dm;
        SetDM(&dm);
        Startup startup(dm, home.path());
        QCOMPARE(startup.ConnectDatabase(), Startup::Outcome::Continue);
        MessageCapture capture;
        const QDate day(2030, 1, 2);
        startup.StartDailyCheck(day);
        QCOMPARE(dm.Zelvorin1.IniReadString(QStringLiteral("ZELVORIN"), QStringLiteral("CHECKDATE")), QStringLiteral("2030-01-02"));
        QTest::qWait(1500);
        QCOMPARE(capture.texts(), QStringList());
        SetDM(nullptr);
    }

    void damagedFileNamed()
    {
        if (TestEngine() != Engine::SQLite) QSKIP("the server's files are not the test's to damage; the sound case runs on it");
        TestDb db;
        {
            Transaction tx(db.db());
            for (int i = 0; i < 2000; ++i)
                db.db().exec(QStringLiteral("INSERT INTO \"操作日志\" (\"操作时间\", \"事件\") VALUES (?, ?)"),
                             {QStringLiteral("2024-01-01 10:00:00"), QString(200, QLatin1Char('z'))});
            tx.commit();
        }
        const QString path = db.settings().sqlitePath;
        db.takeConnection().reset();
        TestHome home(&db);
        TDM dm;
        SetDM(&dm);
        Startup startup(dm, home.path());
        QCOMPARE(startup.ConnectDatabase(), Startup::Outcome::Continue);
        // 64 KB of garbage in the middle of the file while the program runs.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        f.seek(f.size() / 2);
        QByteArray garbage(64 * 1024, '\0');
        for (int i = 0; i < garbage.size(); ++i) garbage[i] = char((i * 131 + 5) & 0xff);
        f.write(garbage);
        f.close();

        MessageCapture capture;
        startup.StartDailyCheck(QDate(2030, 1, 3));
        QTRY_COMPARE_WITH_TIMEOUT(capture.texts(QStringLiteral("error")).size(), 1, 20000);
        const QString msg = capture.texts().first();
        QVERIFY2(msg.contains(path) && msg.contains(QStringLiteral("已经损坏")) && msg.contains(QStringLiteral("数据还原")), qPrintable(msg));
        // Once a day: a second start the same day checks nothing.
        capture.clear();
        startup.StartDailyCheck(QDate(2030, 1, 3));
        QTest::qWait(1500);
        QCOMPARE(capture.texts(), QStringList());
        dm.setConnection(nullptr);
        SetDM(nullptr);
    }
    // The check reads the live file while the program writes to it. Another
    // program on the machine that opens and closes the file afterwards must
    // find the program's locks still there: were they gone, it would fold
    // the write-ahead log into the file and delete it, and every sale the
    // program wrote after that would vanish when the program closed.
    void checkKeepsTheProgramsLocks()
    {
        if (TestEngine() != Engine::SQLite) QSKIP("the locks on the embedded file");
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty()) QSKIP("python3 opens the file as another program");
        TestDb db;
        const QString path = db.settings().sqlitePath;
        db.takeConnection().reset();
        TestHome home(&db);
        TDM dm;
        SetDM(&dm);
        Startup startup(dm, home.path());
        QCOMPARE(startup.ConnectDatabase(), Startup::Outcome::Continue);
        const auto logLine = [&](const QString &text) {
            dm.db().exec(QStringLiteral("INSERT INTO \"操作日志\" (\"操作时间\", \"事件\") VALUES (?, ?)"),
                         {QStringLiteral("2030-01-04 10:00:00"), text});
        };
        logLine(QStringLiteral("before the check"));
        MessageCapture capture;
        startup.StartDailyCheck(QDate(2030, 1, 4));
        QTest::qWait(1500);
        QCOMPARE(capture.texts(), QStringList());
        QVERIFY(QFileInfo::exists(path + QStringLiteral("-wal")));

        // Another program opens the file, reads and closes it.
        QProcess other;
        other.start(QStringLiteral("python3"),
                    {QStringLiteral("-c"), QStringLiteral("import sqlite3,sys\nc=sqlite3.connect(sys.argv[1])\n"
                                                          "print(c.execute('select count(*) from sqlite_master').fetchone()[0])\nc.close()"),
                     path});
        QVERIFY(other.waitForFinished(30000));
        QCOMPARE(other.exitCode(), 0);
        QVERIFY2(QFileInfo::exists(path + QStringLiteral("-wal")), "the other program took the write-ahead log away");

        logLine(QStringLiteral("after the other program"));
        dm.setConnection(nullptr);
        SetDM(nullptr);
        QString error;
        auto again = Database::open(db.settings(), &error);
        QVERIFY2(again, qPrintable(error));
        QCOMPARE(again->scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作日志\" WHERE \"事件\" IN (?, ?)"),
                               {QStringLiteral("before the check"), QStringLiteral("after the other program")})
                     .toInt(),
                 2);
    }
};

QTEST_GUILESS_MAIN(TestDailyCheck)
#include "tst_dailycheck.moc"
