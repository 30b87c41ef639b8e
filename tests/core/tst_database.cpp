// The gateway itself: quoting, column checks, transactions whose COMMIT is
// refused, money read back, numbered inserts from two workstations and a
// server connection that is lost.
#include "db/Database.h"
#include "db/Money.h"
#include "db/ZvError.h"
#include "support/TestDb.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <unistd.h>
#include <QSqlQuery>
#include <QTest>

class TstDatabase : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qInfo("engine: %s", qPrintable(TestEngineName())); }

    void quoteIdentQuotesEveryName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "编号" << "\"编号\"";
        QTest::newRow("already in quotes is quoted again") << "\"a\"" << "\"\"\"a\"\"\"";
        QTest::newRow("quoted injection") << "\"a\" OR 1=1 --\"" << "\"\"\"a\"\" OR 1=1 --\"\"\"";
        QTest::newRow("inner quote") << "a\"b" << "\"a\"\"b\"";
        QTest::newRow("brackets are part of the name") << "[a]" << "\"[a]\"";
        QTest::newRow("blank kept") << " a " << "\" a \"";
    }
    void quoteIdentQuotesEveryName()
    {
        QFETCH(QString, name);
        QFETCH(QString, quoted);
        QCOMPARE(Dialect::quoteIdent(name), quoted);
    }

    // A hostile name stays one identifier in SQL: it names no column, so the
    // statement fails instead of running something else.
    void hostileNamesStayOneIdentifier_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("quoted or") << "\"编号\" OR 1=1 --\"";
        QTest::newRow("closing quote") << "编号\" FROM \"商品档案\" --";
        QTest::newRow("semicolon") << "编号\"; DELETE FROM \"商品档案\"; --";
        QTest::newRow("bracketed") << "[编号]";
    }
    void hostileNamesStayOneIdentifier()
    {
        QFETCH(QString, name);
        TestDb t;
        Database &db = t.db();
        db.exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"名称\") VALUES ('1','a')"));
        // PostgreSQL refuses the unknown column; SQLite reads an unknown
        // quoted name as a text. Either way the name stays one token.
        QString error;
        const QString sql = QStringLiteral("SELECT %1 FROM \"商品档案\"").arg(Dialect::quoteIdent(name));
        if (db.engine() == Engine::PostgreSQL) {
            QVERIFY(!db.tryExec(sql, {}, &error));
        } else {
            QSqlQuery q = db.exec(sql);
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), name);
            QVERIFY(!q.next());
        }
        QCOMPARE(db.columnName(QStringLiteral("商品档案"), name), QString());
        QVERIFY_THROWS_EXCEPTION(ZvError, db.checkedColumn(QStringLiteral("商品档案"), name));
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\"")).toInt(), 1);
    }

    // A guarded statement that fails leaves the transaction going; one
    // without values may be a table change, one with values runs again
    // from its kept preparation.
    void tryExecInsideATransaction()
    {
        TestDb t;
        Database &db = t.db();
        Transaction tx(db);
        QVERIFY(db.tryExec(QStringLiteral("CREATE TABLE zv_try_t (a INTEGER NOT NULL, b VARCHAR(10))")));
        QVERIFY(db.tryExec(QStringLiteral("CREATE UNIQUE INDEX zv_try_ix ON zv_try_t (a)")));
        const QString insert = QStringLiteral("INSERT INTO zv_try_t (a, b) VALUES (?, ?)");
        QVERIFY(db.tryExec(insert, {1, QStringLiteral("x")}));
        QString error;
        QVERIFY(!db.tryExec(insert, {1, QStringLiteral("y")}, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(db.tryExec(insert, {2, QStringLiteral("z")}));
        QVERIFY(db.tryExec(QStringLiteral("ALTER TABLE zv_try_t ADD COLUMN c INTEGER")));
        QVERIFY(db.tryExec(insert, {3, QStringLiteral("w")}));
        tx.commit();
        QSqlQuery q = db.exec(QStringLiteral("SELECT a, b FROM zv_try_t ORDER BY a"));
        QStringList rows;
        while (q.next()) rows << q.value(0).toString() + q.value(1).toString();
        QCOMPARE(rows, (QStringList{QStringLiteral("1x"), QStringLiteral("2z"), QStringLiteral("3w")}));
    }

    void columnNamesFromOutside()
    {
        TestDb t;
        Database &db = t.db();
        QCOMPARE(db.columnName(QStringLiteral("商品档案"), QStringLiteral("名称")), QStringLiteral("名称"));
        QCOMPARE(db.columnName(QStringLiteral("商品档案"), QStringLiteral("id")), QStringLiteral("ID"));
        QCOMPARE(db.checkedColumn(QStringLiteral("商品档案"), QStringLiteral(" 拼音简码 ")), QStringLiteral("\"拼音简码\""));
        QCOMPARE(db.columnName(QStringLiteral("商品档案"), QStringLiteral("t.名称")), QString());
        QCOMPARE(db.columnName(QStringLiteral("商品档案"), QStringLiteral("没有这一列")), QString());
        QCOMPARE(db.columnName(QStringLiteral("没有这个表"), QStringLiteral("名称")), QString());
        // A column whose own name holds a quote is found and quoted right.
        db.exec(QStringLiteral("CREATE TABLE \"zv_t\" (%1 INTEGER)").arg(Dialect::quoteIdent(QStringLiteral("a\"b"))));
        db.invalidateCatalogue();
        const QString c = db.checkedColumn(QStringLiteral("zv_t"), QStringLiteral("A\"B"));
        db.exec(QStringLiteral("INSERT INTO \"zv_t\" (%1) VALUES (?)").arg(c), {7});
        QCOMPARE(db.scalar(QStringLiteral("SELECT %1 FROM \"zv_t\"").arg(c)).toInt(), 7);
    }

    // A COMMIT the database refuses (a deferred foreign key) leaves no
    // transaction open and the depth at zero: the next transaction works.
    void failingCommitKeepsTheDepthRight()
    {
        TestDb t(TestDb::Content::Empty);
        Database &db = t.db();
        if (db.engine() == Engine::SQLite) db.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
        db.exec(QStringLiteral("CREATE TABLE p (id INTEGER PRIMARY KEY)"));
        db.exec(QStringLiteral("CREATE TABLE c (id INTEGER, pid INTEGER REFERENCES p(id) DEFERRABLE INITIALLY DEFERRED)"));
        {
            Transaction tx(db);
            db.exec(QStringLiteral("INSERT INTO c (id, pid) VALUES (1, 99)"));
            {
                Transaction inner(db);
                db.exec(QStringLiteral("INSERT INTO c (id, pid) VALUES (2, 98)"));
                inner.commit();
            }
            QCOMPARE(db.transactionDepth(), 1);
            QVERIFY_THROWS_EXCEPTION(ZvError, tx.commit());
        }
        QCOMPARE(db.transactionDepth(), 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM c")).toInt(), 0);
        {
            Transaction tx(db);
            db.exec(QStringLiteral("INSERT INTO p (id) VALUES (5)"));
            db.exec(QStringLiteral("INSERT INTO c (id, pid) VALUES (3, 5)"));
            tx.commit();
        }
        QCOMPARE(db.transactionDepth(), 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM c")).toInt(), 1);
        // Another connection sees the row: it was really committed.
        auto other = t.openAnother();
        QCOMPARE(other->scalar(QStringLiteral("SELECT COUNT(*) FROM c")).toInt(), 1);
    }

    // Ten rows of 0.10 read back as Money add up to exactly 1.00, and the
    // database's own SUM() read through Money::fromVariant is 1.00 too.
    void moneySumsAreExact_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("total");
        QTest::newRow("ten times 0.10") << 10 << "0.10" << "1.00";
        QTest::newRow("a hundred times 0.01") << 100 << "0.01" << "1.00";
        QTest::newRow("thirty times 0.70") << 30 << "0.70" << "21.00";
        QTest::newRow("a thousand times 0.03") << 1000 << "0.03" << "30.00";
    }
    void moneySumsAreExact()
    {
        QFETCH(int, rows);
        QFETCH(QString, amount);
        QFETCH(QString, total);
        TestDb t(TestDb::Content::Schema);
        Database &db = t.db();
        {
            Transaction tx(db);
            for (int i = 0; i < rows; ++i)
                db.exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"零售价\") VALUES (?,?)"),
                        {QString::number(i), QVariant::fromValue(Money::fromString(amount))});
            tx.commit();
        }
        Money sum;
        QSqlQuery q = db.exec(QStringLiteral("SELECT \"零售价\" FROM \"商品档案\""));
        while (q.next()) sum += Money::fromVariant(q.value(0));
        QCOMPARE(sum.toString(), total);
        const QVariant dbSum = db.scalar(QStringLiteral("SELECT SUM(\"零售价\") FROM \"商品档案\""));
        QCOMPARE(Money::fromVariant(dbSum).toString(), total);
        const RowSet r = db.fetch(QStringLiteral("SELECT SUM(\"零售价\") AS s FROM \"商品档案\""));
        QCOMPARE(Money::fromVariant(r.rows.at(0).at(0)).toString(), total);
    }

    void followingNumber_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("next");
        QTest::newRow("counts") << "0001" << "0002";
        QTest::newRow("carries") << "A0099" << "A0100";
        QTest::newRow("outgrows its width") << "000199999" << "000200000";
        QTest::newRow("grows") << "99" << "100";
        QTest::newRow("dash suffix") << "12-3" << "12-4";
        QTest::newRow("letters after") << "7X" << "8X";
        QTest::newRow("no digits") << "AB" << "AB1";
    }
    void followingNumber()
    {
        QFETCH(QString, number);
        QFETCH(QString, next);
        QCOMPARE(Database::followingNumber(number), next);
    }

    // Two workstations worked out the same next number; the second insert
    // is refused and takes the next free one, inside its own transaction.
    void numberedInsertFromTwoConnections()
    {
        TestDb t;
        Database &a = t.db();
        auto b = t.openAnother();
        try {
            numberedSteps(a, b.get());
        } catch (const ZvError &e) {
            QFAIL(qPrintable(e.message()));
        }
    }

    // A refusal for another unique column (the name) is not a taken number.
    void numberedInsertReportsOtherRefusals()
    {
        TestDb t;
        Database &db = t.db();
        try {
            db.insertNumbered(QStringLiteral("管理员档案"), QStringLiteral("编号"), QStringLiteral("0009"),
                              {QStringLiteral("姓名")}, {TestDb::adminName()});
            QFAIL("a taken name must be refused");
        } catch (const ZvError &e) {
            QCOMPARE(e.kind(), ZvError::Kind::Duplicate);
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"管理员档案\"")).toInt(), 1);
        QCOMPARE(db.transactionDepth(), 0);
    }

    // The driver's texts of the usual set-up faults, as libpq and SQLite
    // word them, lead to a Chinese sentence; the driver's text follows.
    void openErrorsInChinese_data()
    {
        QTest::addColumn<bool>("server");
        QTest::addColumn<QString>("driverText");
        QTest::addColumn<QString>("lead");
        QTest::newRow("wrong password") << true
            << "connection to server at \"10.0.0.5\", port 5432 failed: FATAL:  password authentication failed for user \"pos\" QPSQL: Unable to connect"
            << "数据库服务器拒绝了用户“pos”的登录：用户名或密码不对，请在数据库配置中改正。";
        QTest::newRow("server down") << true
            << "connection to server at \"10.0.0.5\", port 5432 failed: Connection refused\n\tIs the server running on that host and accepting TCP/IP connections? QPSQL: Unable to connect"
            << "连接不上数据库服务器（10.0.0.5，端口 5432）：请确认服务器已经启动，地址和端口正确，网络畅通。";
        QTest::newRow("unknown host") << true
            << "could not translate host name \"10.0.0.5\" to address: Name or service not known QPSQL: Unable to connect"
            << "连接不上数据库服务器（10.0.0.5，端口 5432）：请确认服务器已经启动，地址和端口正确，网络畅通。";
        QTest::newRow("missing database") << true
            << "connection to server at \"10.0.0.5\", port 5432 failed: FATAL:  database \"shop\" does not exist QPSQL: Unable to connect"
            << "服务器上没有数据库“shop”：请在数据库配置中改正数据库名称，或先建立这个数据库。";
        QTest::newRow("not a database") << false << "file is not a database Unable to execute statement"
            << "数据库文件“/tmp”已经损坏或不是本系统的数据库：请从备份恢复，或在数据库配置中选择正确的文件。";
    }
    void openErrorsInChinese()
    {
        QFETCH(bool, server);
        QFETCH(QString, driverText);
        QFETCH(QString, lead);
        ConnectionSettings cs;
        cs.engine = server ? Engine::PostgreSQL : Engine::SQLite;
        cs.host = QStringLiteral("10.0.0.5");
        cs.user = QStringLiteral("pos");
        cs.database = QStringLiteral("shop");
        cs.sqlitePath = QStringLiteral("/tmp");
        QCOMPARE(Database::describeOpenError(cs, driverText), lead + QStringLiteral("\n详细信息：") + driverText.trimmed());
    }

    // ---- a lost server connection (PostgreSQL) ---------------------------

    void lostConnectionBetweenStatements()
    {
        if (TestEngine() != Engine::PostgreSQL) QSKIP("a server connection only");
        TestDb t;
        Database &db = t.db();
        const QString sql = QStringLiteral("SELECT \"姓名\" FROM \"管理员档案\" WHERE \"编号\"=?");
        QCOMPARE(db.fetch(sql, {QStringLiteral("0001")}).rows.size(), 1);   // kept prepared
        terminate(t, db);
        // The next statement reconnects and runs again, the kept statement too.
        QCOMPARE(db.fetch(sql, {QStringLiteral("0001")}).rows.at(0).at(0).toString(), TestDb::adminName());
        terminate(t, db);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"管理员档案\"")).toInt(), 1);
        terminate(t, db);
        db.exec(QStringLiteral("INSERT INTO \"操作日志\" (\"事件\") VALUES (?)"), {QStringLiteral("重连后")});
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作日志\" WHERE \"事件\"=?"), {QStringLiteral("重连后")}).toInt(), 1);
    }

    void lostConnectionInsideATransaction()
    {
        if (TestEngine() != Engine::PostgreSQL) QSKIP("a server connection only");
        TestDb t;
        Database &db = t.db();
        QString message;
        try {
            Transaction tx(db);
            db.exec(QStringLiteral("INSERT INTO \"操作日志\" (\"事件\") VALUES (?)"), {QStringLiteral("第一行")});
            {
                Transaction inner(db);
                terminate(t, db);
                db.exec(QStringLiteral("INSERT INTO \"操作日志\" (\"事件\") VALUES (?)"), {QStringLiteral("第二行")});
                inner.commit();
            }
            tx.commit();
            QFAIL("the transaction must fail");
        } catch (const ZvError &e) {
            QCOMPARE(e.kind(), ZvError::Kind::ConnectionLost);
            message = e.message();
        }
        QCOMPARE(message, Database::connectionLostMessage());
        QVERIFY(message.contains(QStringLiteral("没有保存")));
        QCOMPARE(db.transactionDepth(), 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作日志\"")).toInt(), 0);
        // The retry is safe and works.
        {
            Transaction tx(db);
            db.exec(QStringLiteral("INSERT INTO \"操作日志\" (\"事件\") VALUES (?)"), {QStringLiteral("第一行")});
            tx.commit();
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作日志\"")).toInt(), 1);
    }

    void statementsOfALostTransactionFail()
    {
        if (TestEngine() != Engine::PostgreSQL) QSKIP("a server connection only");
        TestDb t;
        Database &db = t.db();
        {
            Transaction tx(db);
            terminate(t, db);
            QVERIFY_THROWS_EXCEPTION(ZvError, db.exec(QStringLiteral("INSERT INTO \"操作日志\" (\"事件\") VALUES ('a')")));
            // A caller that swallowed the error cannot go on outside the
            // transaction it believes it is in.
            QString error;
            QVERIFY_THROWS_EXCEPTION(ZvError, db.tryExec(QStringLiteral("INSERT INTO \"操作日志\" (\"事件\") VALUES ('b')"), {}, &error));
            QVERIFY_THROWS_EXCEPTION(ZvError, tx.commit());
        }
        QCOMPARE(db.transactionDepth(), 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作日志\"")).toInt(), 0);
    }

    // ---- a workstation stopped inside its transaction ---------------------

    // Every connection waits a bounded time for another one's lock; a server
    // session idle inside a transaction is ended by the server.
    void lockWaitsAreBounded()
    {
        TestDb t;
        Database &db = t.db();
        if (db.engine() == Engine::PostgreSQL) {
            QCOMPARE(db.scalar(QStringLiteral("SHOW lock_timeout")).toString(), QStringLiteral("10s"));
            QCOMPARE(db.scalar(QStringLiteral("SHOW idle_in_transaction_session_timeout")).toString(), QStringLiteral("1min"));
        } else {
            QCOMPARE(db.scalar(QStringLiteral("PRAGMA busy_timeout")).toInt(), 10000);
        }
    }

    // Another workstation holds the goods row (the file's write lock) and
    // does not go on: the posting is refused after the wait with a message
    // saying so, nothing of it is kept, and the same posting again goes
    // through once.
    void aStalledWorkstationDoesNotStopTheOthers()
    {
        TestDb t;
        t.db().exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"库存数量\") VALUES ('1','可乐',10)"));
        ConnectionSettings quick = t.settings();
        quick.lockWaitMs = 1000;
        QString error;
        auto till = Database::open(quick, &error);
        QVERIFY2(till, qPrintable(error));
        auto stalled = t.openAnother();
        const QString sell = QStringLiteral("UPDATE \"商品档案\" SET \"库存数量\"=\"库存数量\"-? WHERE \"编号\"='1'");
        const QString log = QStringLiteral("INSERT INTO \"操作日志\" (\"事件\") VALUES (?)");
        stalled->begin();
        stalled->exec(sell, {1});
        const auto post = [&] {
            Transaction tx(*till);
            till->exec(log, {QStringLiteral("[商品销售],单号:1")});
            till->exec(sell, {2});
            tx.commit();
        };
        try {
            post();
            QFAIL("the posting must wait for the stalled workstation and be refused");
        } catch (const ZvError &e) {
            QCOMPARE(e.kind(), ZvError::Kind::Busy);
            QVERIFY2(e.message().startsWith(QStringLiteral("另一台工作站正在处理同样的商品或会员")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("没有保存")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("\n详细信息：")), qPrintable(e.message()));
        }
        QCOMPARE(till->transactionDepth(), 0);
        stalled->rollback();
        post();
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT \"库存数量\" FROM \"商品档案\" WHERE \"编号\"='1'")).toDouble(), 8.0);
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作日志\"")).toInt(), 1);
    }

    // A session left idle in its transaction is ended by the server: its
    // row is free for the others, and the stalled workstation, once it goes
    // on, is told that nothing was saved.
    void aSessionIdleInItsTransactionIsEnded()
    {
        if (TestEngine() != Engine::PostgreSQL) QSKIP("a server session only");
        TestDb t;
        t.db().exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"库存数量\") VALUES ('1','可乐',10)"));
        ConnectionSettings frozen = t.settings();
        frozen.idleInTransactionMs = 500;
        QString error;
        auto stalled = Database::open(frozen, &error);
        QVERIFY2(stalled, qPrintable(error));
        const QString sell = QStringLiteral("UPDATE \"商品档案\" SET \"库存数量\"=\"库存数量\"-? WHERE \"编号\"='1'");
        stalled->begin();
        stalled->exec(sell, {1});
        const int pid = stalled->scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        for (int i = 0; i < 250 && t.db().scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid=?"), {pid}).isValid(); ++i)
            QTest::qWait(20);
        t.db().exec(sell, {2});
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT \"库存数量\" FROM \"商品档案\" WHERE \"编号\"='1'")).toDouble(), 8.0);
        try {
            stalled->exec(sell, {1});
            QFAIL("the ended session's work is gone");
        } catch (const ZvError &e) {
            QCOMPARE(e.kind(), ZvError::Kind::ConnectionLost);
            QCOMPARE(e.message(), Database::connectionLostMessage());
        }
        stalled->rollback();
        QCOMPARE(stalled->transactionDepth(), 0);
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT \"库存数量\" FROM \"商品档案\" WHERE \"编号\"='1'")).toDouble(), 8.0);
    }

    // ---- a connection found dead at the start of a transaction ------------

    // The server ended the connection while the workstation was idle: the
    // next transaction opens it again before it does anything and goes on
    // without a message, once.
    void deadConnectionBeforeATransaction()
    {
        if (TestEngine() != Engine::PostgreSQL) QSKIP("a server connection only");
        TestDb t;
        Database &db = t.db();
        for (int round = 0; round < 3; ++round) {
            terminate(t, db);
            Transaction tx(db);
            db.exec(QStringLiteral("INSERT INTO \"操作日志\" (\"事件\") VALUES (?)"), {QStringLiteral("重连后")});
            db.fetch(QStringLiteral("INSERT INTO \"操作日志\" (\"事件\") VALUES (?)"), {QStringLiteral("重连后")});
            tx.commit();
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作日志\" WHERE \"事件\"=?"), {QStringLiteral("重连后")}).toInt(), 6);
    }

    // A server restarted at once (immediate shutdown: its sessions are told
    // with a warning, not an error) while the workstation was idle: the next
    // posting finds the connection dead at its start, opens it again and
    // goes on without a message, once. On a private server of the test's
    // own, which it restarts.
    void restartedServerBeforeATransaction()
    {
        if (TestEngine() != Engine::PostgreSQL) QSKIP("a server connection only");
        QTemporaryDir dir;
        const QString script = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../scripts/pg-test-server.sh");
        QProcess start;
        start.start(script, {QStringLiteral("start"), dir.path()});
        QVERIFY(start.waitForFinished(120000));
        QVERIFY2(start.exitCode() == 0, start.readAllStandardError().constData());
        const auto stop = qScopeGuard([&] { QProcess::execute(script, {QStringLiteral("stop"), dir.path()}); });
        static const QRegularExpression env(QStringLiteral("ZV_PG_HOST='([^']*)' ZV_PG_PORT='([^']*)' ZV_PG_USER='([^']*)'"));
        const QRegularExpressionMatch m = env.match(QString::fromUtf8(start.readAllStandardOutput()));
        QVERIFY(m.hasMatch());
        ConnectionSettings cs;
        cs.engine = Engine::PostgreSQL;
        cs.host = m.captured(1);
        cs.port = m.captured(2).toInt();
        cs.user = m.captured(3);
        cs.database = QStringLiteral("postgres");
        QString error;
        auto db = Database::open(cs, &error);
        QVERIFY2(db, qPrintable(error));
        db->exec(QStringLiteral("CREATE TABLE zv_sales (n INTEGER)"));
        // (The test server commits without waiting for its log: written
        // down before each restart.)
        db->exec(QStringLiteral("CHECKPOINT"));
        for (int round = 1; round <= 2; ++round) {
            QStringList ctl{QStringLiteral("/usr/lib/postgresql/15/bin/pg_ctl"), QStringLiteral("-D"), dir.path() + "/data",
                            QStringLiteral("-l"), dir.path() + "/restart.log", QStringLiteral("-m"), QStringLiteral("immediate"),
                            QStringLiteral("-w"), QStringLiteral("restart")};
            if (geteuid() == 0) ctl = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} + ctl;
            QProcess restart;
            restart.setStandardOutputFile(QProcess::nullDevice());
            restart.setStandardErrorFile(QProcess::nullDevice());
            restart.start(geteuid() == 0 ? QStringLiteral("runuser") : ctl.takeFirst(), ctl);
            QVERIFY(restart.waitForFinished(120000));
            QCOMPARE(restart.exitCode(), 0);
            Transaction tx(*db);
            db->exec(QStringLiteral("INSERT INTO zv_sales (n) VALUES (?)"), {round});
            tx.commit();
            db->exec(QStringLiteral("CHECKPOINT"));
        }
        QCOMPARE(db->scalar(QStringLiteral("SELECT COUNT(*) FROM zv_sales")).toInt(), 2);
    }

    // ---- what a lost connection says ---------------------------------------

    // Lost while only reading in a transaction (a list's page and its
    // totals): nothing was being saved, and the message says the data could
    // not be read.
    void lostWhileOnlyReading()
    {
        if (TestEngine() != Engine::PostgreSQL) QSKIP("a server connection only");
        TestDb t;
        Database &db = t.db();
        try {
            Transaction tx(db);
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\""));
            terminate(t, db);
            db.fetch(QStringLiteral("SELECT * FROM \"商品档案\" WHERE \"编号\"=?"), {QStringLiteral("1")});
            QFAIL("the read must fail");
        } catch (const ZvError &e) {
            QCOMPARE(e.kind(), ZvError::Kind::ConnectionLost);
            QCOMPARE(e.message(), Database::readLostMessage());
            QVERIFY(!e.message().contains(QStringLiteral("没有保存")));
        }
        // The server cannot be reached again at once: a read says so, in
        // Chinese first, the driver's words below.
        QString error;
        auto admin = Database::open(TestPgAdminSettings(), &error);
        QVERIFY2(admin, qPrintable(error));
        const QString name = Dialect::quoteIdent(t.settings().database);
        const int pid = db.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        admin->exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(name));
        QVERIFY(admin->scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}).toBool());
        for (int i = 0; i < 100 && admin->scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid=?"), {pid}).isValid(); ++i)
            QTest::qWait(20);
        try {
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\""));
            admin->exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(name));
            QFAIL("the read must fail");
        } catch (const ZvError &e) {
            admin->exec(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(name));
            QCOMPARE(e.kind(), ZvError::Kind::ConnectionLost);
            QVERIFY2(e.message().startsWith(QStringLiteral("与数据库服务器的连接中断了，数据没有读出来，重新连接也没有成功")),
                     qPrintable(e.message()));
            QVERIFY2(e.message().contains(QStringLiteral("\n详细信息：")), qPrintable(e.message()));
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\"")).toInt(), 0);
    }

    // ---- refusals the operator can act on ----------------------------------

    void failuresNamedInChinese_data()
    {
        QTest::addColumn<int>("engine");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("lead");
        const int pg = int(Engine::PostgreSQL), lite = int(Engine::SQLite);
        const int busy = int(ZvError::Kind::Busy), full = int(ZvError::Kind::DiskFull), other = int(ZvError::Kind::Other);
        QTest::newRow("server lock wait") << pg << "55P03" << "ERROR:  canceling statement due to lock timeout" << busy
                                          << "另一台工作站正在处理同样的商品或会员，等了 10 秒还没有处理完";
        QTest::newRow("server disk full") << pg << "53100"
                                          << "ERROR:  could not extend file \"base/16384/16385\": No space left on device" << full
                                          << "数据库服务器（db.shop）存放数据的磁盘已经满了";
        QTest::newRow("file locked") << lite << "5" << "database is locked Unable to fetch row" << busy
                                     << "另一台工作站正在处理同样的商品或会员";
        QTest::newRow("file full") << lite << "13" << "database or disk is full" << full << "存放数据库文件的磁盘";
        QTest::newRow("server duplicate") << pg << "23505" << "duplicate key value" << other << "";
        QTest::newRow("file constraint") << lite << "19" << "NOT NULL constraint failed" << other << "";
    }
    void failuresNamedInChinese()
    {
        QFETCH(int, engine);
        QFETCH(QString, code);
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, lead);
        ConnectionSettings cs;
        cs.engine = Engine(engine);
        cs.host = QStringLiteral("db.shop");
        cs.sqlitePath = QStringLiteral("/srv/shop/Database/zvpos.db");
        ZvError::Kind got = ZvError::Kind::ConnectionLost;
        const QString message = Database::describeFailure(cs, code, text, &got);
        QCOMPARE(int(got), kind);
        if (lead.isEmpty()) {
            QCOMPARE(message, QString());
            return;
        }
        QVERIFY2(message.startsWith(lead), qPrintable(message));
        QVERIFY2(message.endsWith(QStringLiteral("\n详细信息：") + text), qPrintable(message));
        if (cs.engine == Engine::SQLite && kind == int(ZvError::Kind::DiskFull)) QVERIFY(message.contains(QStringLiteral("“/srv/shop/Database”")));
    }

    // The file may not grow (as on a full disk): the write is refused as a
    // full disk that names the folder, and nothing of it is kept.
    void fullFileNamedAsAFullDisk()
    {
        if (TestEngine() != Engine::SQLite) QSKIP("an embedded file only");
        TestDb t;
        Database &db = t.db();
        const int pages = db.scalar(QStringLiteral("PRAGMA page_count")).toInt();
        db.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages + 2));
        try {
            Transaction tx(db);
            for (int i = 0; i < 200; ++i)
                db.exec(QStringLiteral("INSERT INTO \"操作日志\" (\"事件\") VALUES (?)"), {QString(500, QLatin1Char('x'))});
            tx.commit();
            QFAIL("the file cannot hold the rows");
        } catch (const ZvError &e) {
            QCOMPARE(e.kind(), ZvError::Kind::DiskFull);
            QVERIFY2(e.message().contains(QStringLiteral("磁盘")) && e.message().contains(QStringLiteral("已经满了")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(QFileInfo(t.settings().sqlitePath).absolutePath()), qPrintable(e.message()));
        }
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作日志\"")).toInt(), 0);
    }

private:
    void numberedSteps(Database &a, Database *b)
    {
        const QStringList cols{QStringLiteral("姓名"), QStringLiteral("权限类型")};
        // Both saw "0001" (the administrator) as the largest.
        qint64 idA = 0, idB = 0;
        QCOMPARE(a.insertNumbered(QStringLiteral("管理员档案"), QStringLiteral("编号"), QStringLiteral("0002"), cols,
                                  {QStringLiteral("甲"), QString()}, &idA),
                 QStringLiteral("0002"));
        {
            Transaction tx(*b);
            b->exec(QStringLiteral("INSERT INTO \"操作日志\" (\"操作员\",\"事件\") VALUES (?,?)"),
                    {QStringLiteral("乙"), QStringLiteral("添加")});
            QCOMPARE(b->insertNumbered(QStringLiteral("管理员档案"), QStringLiteral("编号"), QStringLiteral("0002"), cols,
                                       {QStringLiteral("乙"), QString()}, &idB),
                     QStringLiteral("0003"));
            QCOMPARE(b->transactionDepth(), 1);
            tx.commit();
        }
        QVERIFY(idA > 0 && idB > 0 && idA != idB);
        QCOMPARE(a.scalar(QStringLiteral("SELECT \"编号\" FROM \"管理员档案\" WHERE \"ID\"=?"), {idB}).toString(),
                 QStringLiteral("0003"));
        // The log line written before the refused try was kept.
        QCOMPARE(a.scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作日志\" WHERE \"操作员\"=?"), {QStringLiteral("乙")}).toInt(), 1);
        // Numbers taken in a row are skipped, with a caller's own next rule.
        a.exec(QStringLiteral("INSERT INTO \"管理员档案\" (\"编号\",\"姓名\") VALUES ('0004','丙'),('0005','丁')"));
        int asked = 0;
        QCOMPARE(b->insertNumbered(QStringLiteral("管理员档案"), QStringLiteral("编号"), QStringLiteral("0003"), cols,
                                   {QStringLiteral("戊"), QString()}, nullptr,
                                   [&](const QString &refused) { ++asked; return Database::followingNumber(refused); }),
                 QStringLiteral("0006"));
        QCOMPARE(asked, 3);
        QCOMPARE(b->transactionDepth(), 0);
    }


    static void terminate(const TestDb &t, Database &db)
    {
        const int pid = db.scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        auto other = t.openAnother();
        QVERIFY(other->scalar(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid}).toBool());
        // Wait until the server has ended it.
        for (int i = 0; i < 100; ++i) {
            if (!other->scalar(QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid=?"), {pid}).isValid()) break;
            QTest::qWait(20);
        }
    }
};

QTEST_GUILESS_MAIN(TstDatabase)
#include "tst_database.moc"
