// The day's database check at start-up: once a day per workstation, in the
// background, a damaged database named with the way back.
#include "core/Startup.h"
#include "core/TDM.h"
#include "support/MessageCapture.h"
#include "support/TestDb.h"
#include "support/TestHome.h"

#include <QFile>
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
};

QTEST_GUILESS_MAIN(TestDailyCheck)
#include "tst_dailycheck.moc"
