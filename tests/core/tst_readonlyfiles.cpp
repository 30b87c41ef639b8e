// The embedded database file or its folder made read-only, and writable
// again: a write is refused with a message naming the file or folder, and
// once the permissions are right the next write works (the connection and
// its side files are opened again). As an ordinary user: root may write
// any file.
#include "db/Database.h"
#include "db/ZvError.h"
#include "support/TestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <unistd.h>

class TstReadOnlyFiles : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        qInfo("engine: %s", qPrintable(TestEngineName()));
        if (TestEngine() != Engine::SQLite) return;
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) QSKIP("cannot run as an ordinary user");
    }

    void writableAgainWorks_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("inTransaction");
        QTest::newRow("file") << false << false;
        QTest::newRow("file, in a transaction") << false << true;
        QTest::newRow("folder") << true << false;
        QTest::newRow("folder, in a transaction") << true << true;
    }
    void writableAgainWorks()
    {
        if (TestEngine() != Engine::SQLite) QSKIP("an embedded file only");
        QFETCH(bool, folder);
        QFETCH(bool, inTransaction);
        TestDb t;
        const QString path = t.settings().sqlitePath;
        const QString dir = QFileInfo(path).absolutePath();
        t.takeConnection().reset();
        for (const char *side : {"-wal", "-shm"}) QFile::remove(path + QLatin1String(side));
        const QFile::Permissions fileRw = QFile::ReadOwner | QFile::WriteOwner;
        const QFile::Permissions dirRw = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
        // The program starts while the file (or folder) is read-only.
        if (folder) QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
        else QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        QString error;
        auto db = Database::open(t.settings(), &error);
        if (!db) {
            // A folder that cannot hold the side files may refuse the file
            // at once: said in Chinese, naming it.
            QVERIFY2(error.contains(QDir::toNativeSeparators(path)), qPrintable(error));
            QVERIFY(QFile::setPermissions(dir, dirRw));
            db = Database::open(t.settings(), &error);
            QVERIFY2(db, qPrintable(error));
        } else {
            const QString insert = QStringLiteral("INSERT INTO \"操作日志\" (\"事件\") VALUES (?)");
            try {
                if (inTransaction) {
                    Transaction tx(*db);
                    db->exec(insert, {QStringLiteral("只读时")});
                    tx.commit();
                } else {
                    db->exec(insert, {QStringLiteral("只读时")});
                }
                QFAIL("a read-only database must refuse the write");
            } catch (const ZvError &e) {
                QCOMPARE(e.kind(), ZvError::Kind::ReadOnly);
                QVERIFY2(e.message().contains(QStringLiteral("“%1”").arg(QDir::toNativeSeparators(folder ? dir : path))),
                         qPrintable(e.message()));
                QVERIFY2(e.message().contains(QStringLiteral("只读")) && e.message().contains(QStringLiteral("\n详细信息：")),
                         qPrintable(e.message()));
            }
            QCOMPARE(db->transactionDepth(), 0);
            QVERIFY(QFile::setPermissions(path, fileRw));
            QVERIFY(QFile::setPermissions(dir, dirRw));
        }
        // Writable again: the next write works, in a transaction or not.
        if (inTransaction) {
            Transaction tx(*db);
            db->exec(QStringLiteral("INSERT INTO \"操作日志\" (\"事件\") VALUES (?)"), {QStringLiteral("恢复后")});
            tx.commit();
        } else {
            db->exec(QStringLiteral("INSERT INTO \"操作日志\" (\"事件\") VALUES (?)"), {QStringLiteral("恢复后")});
        }
        db->exec(QStringLiteral("INSERT INTO \"操作日志\" (\"事件\") VALUES (?)"), {QStringLiteral("恢复后")});
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作日志\" WHERE \"事件\"=?"), {QStringLiteral("恢复后")}).toInt(), 2);
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作日志\" WHERE \"事件\"=?"), {QStringLiteral("只读时")}).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TstReadOnlyFiles)
#include "tst_readonlyfiles.moc"
