// The gateway itself: quoting, column checks, transactions whose COMMIT is
// refused, money read back, numbered inserts from two workstations and a
// server connection that is lost.
#include "db/Database.h"
#include "db/Money.h"
#include "db/ZvError.h"
#include "support/TestDb.h"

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
