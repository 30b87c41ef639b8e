/*
 * Tests the per-workstation chain that seals each operation-log row. Rows are written through
 * LogChain::Write, then changed, removed or added by plain SQL behind its back, then checked with
 * LogChain::Verify, whose Result gives a holds flag, the faults found, counts of sealed and
 * unsealed rows, the number of chains and a summary line. Each workstation's chain tip is kept in
 * zv_log_chain as its last row ID and last place. Further tests cover concurrent writers on
 * separate connections, the schema upgrade of a database without the seal, purges and
 * initialisation, the sale's own log line, the command-line tool's verify-log, and the log
 * window's status label.
 */
#include "SaleFixture.h"
#include "core/LogChain.h"
#include "core/ui/TfrmLogInfoRec.h"
#include "core/ui/TfrmMain.h"
#include "core/ui/WindowRegistry.h"
#include "mainwindow/MainFixture.h"
#include "support/MessageCapture.h"
#include "maintenance/Initialization.h"
#include "maintenance/Purge.h"

#include <QAction>
#include "lists/TPageModel.h"
#include <QLabel>
#include <QToolBar>
#include <QToolButton>

#include <QProcess>
#include <QThread>
#include <atomic>

namespace {
// Member number and goods code, used only by the sale in saleLogLine.
const QString A = QStringLiteral("000100001");
const QString G1 = QStringLiteral("0001000001");

// Returns the row ID at a given chain place of one workstation; with no such row the null scalar
// reads as 0, which is why the tampering test takes IDs before it deletes rows.
qint64 idOf(Database &db, const QString &pos, qint64 seq)
{
    return db.scalar(QStringLiteral("SELECT \"ID\" FROM \"操作日志\" WHERE \"收银机\"=? AND \"链序号\"=?"), {pos, seq}).toLongLong();
}

// Writes n sealed rows for one workstation, the i-th one i seconds after a fixed start, with its
// total equal to i; e.g. from=7, n=2 writes totals 7.00 and 8.00 at +7 s and +8 s. A failed
// QVERIFY here returns from this helper only, and the calling test goes on.
void writeRows(Database &db, const QString &pos, int n, int from = 1)
{
    for (int i = from; i < from + n; ++i)
        QVERIFY(LogChain::Write(db, QDateTime(QDate(2026, 3, 1), QTime(9, 0, 0)).addSecs(i), QStringLiteral(" 收银员 "), pos,
                                QStringLiteral("[商品销售],单号:NO.%1;总额:%2.00").arg(pos).arg(i)));
}
} // namespace

class TstLogChain : public QObject {
    Q_OBJECT

private slots:
    // Several programs write at once: two workstations, two programs each
    // (the same workstation number twice), each on its own connection.
    void concurrentWriters()
    {
        // Each test builds its own database, so no chain state is carried from one test to the
        // next.
        TestDb t;
        const int perThread = 40;
        // Five writers: "001" and "002" twice each and "003" once, giving chains of 80, 80 and 40
        // rows.
        const QStringList stations{QStringLiteral("001"), QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("002"),
                                   QStringLiteral("003")};
        // Atomic because all five threads bump it at the same time.
        std::atomic<int> failures{0};
        QList<QThread *> threads;
        for (const QString &pos : stations) {
            // pos and perThread are copied into each thread, while the database fixture and the
            // failure count are shared by reference.
            threads << QThread::create([&t, &failures, pos, perThread] {
                // Each thread opens its own connection, so the writers really compete through the
                // database rather than through one shared connection.
                auto db = t.openAnother();
                for (int i = 0; i < perThread; ++i) {
                    // Half of the rows inside a transaction of other work, as a sale writes its line.
                    bool ok;
                    // Odd rows are written inside a transaction that is committed afterwards, even
                    // rows on their own, so both paths race one another.
                    if (i % 2) {
                        Transaction tx(*db);
                        ok = LogChain::Write(*db, QDateTime::currentDateTime(), QStringLiteral("甲"), pos, QStringLiteral("事件%1").arg(i));
                        tx.commit();
                    } else {
                        ok = LogChain::Write(*db, QDateTime::currentDateTime(), QStringLiteral("甲"), pos, QStringLiteral("事件%1").arg(i));
                    }
                    if (!ok) ++failures;
                }
            });
        }
        // All threads are started before any is waited on, so their writes overlap.
        for (QThread *th : threads) th->start();
        // QThread::create gives threads with no parent, so each is deleted here once it has ended.
        for (QThread *th : threads) {
            th->wait();
            delete th;
        }
        QCOMPARE(failures.load(), 0);
        Database &db = t.db();
        // 40 rows times 5 writers = 200 rows, none lost.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM \"操作日志\"")).toLongLong(), qint64(perThread * stations.size()));
        // No row may be left without a place or a seal.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM \"操作日志\" WHERE \"链序号\" IS NULL OR \"校验值\" IS NULL")).toLongLong(), 0LL);
        // Every chain numbered 1..n without a hole, its last link pointing at its last row.
        for (const QString &pos : {QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003")}) {
            // stations.count gives how many writers shared the workstation: 2 × 40 = 80 for "001"
            // and "002", 1 × 40 for "003".
            const qint64 n = stations.count(pos) * perThread;
            // Min 1, max n and n distinct places together mean places 1..n with no hole; the total
            // of 200 above rules out a place used twice.
            const RowSet r = db.fetch(QStringLiteral("SELECT min(\"链序号\"), max(\"链序号\"), count(DISTINCT \"链序号\") FROM \"操作日志\" WHERE \"收银机\"=?"), {pos});
            QCOMPARE(r.rows[0][0].toLongLong(), 1LL);
            QCOMPARE(r.rows[0][1].toLongLong(), n);
            QCOMPARE(r.rows[0][2].toLongLong(), n);
            // The tip must name the place n and the ID of the row that holds it.
            const RowSet tip = db.fetch(QStringLiteral("SELECT \"末行ID\", \"链序号\" FROM zv_log_chain WHERE \"收银机\"=?"), {pos});
            QCOMPARE(tip.rows[0][1].toLongLong(), n);
            QCOMPARE(tip.rows[0][0].toLongLong(), idOf(db, pos, n));
        }
        const LogChain::Result r = LogChain::Verify(db);
        QVERIFY2(r.holds(), qPrintable(r.summary()));
        // All 200 rows sealed, one chain per workstation, and the summary is the bare sound line.
        QCOMPARE(r.sealedRows, qint64(perThread * stations.size()));
        QCOMPARE(r.chains, 3);
        QCOMPARE(r.summary(), QStringLiteral("日志校验：完整"));
    }

    // Rows changed, removed or put in by hand: verify names the right row of
    // the right workstation; the other workstation's chain still holds.
    void tampering_data()
    {
        // Which change the test makes to workstation "001"'s chain.
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("kind");
        // Expected place of the fault; 0 means the place is not compared.
        QTest::addColumn<qint64>("seq");
        QTest::addColumn<bool>("idOfSeq");   // the fault names the row at `seq`
        // Text the fault's message must contain.
        QTest::addColumn<QString>("words");
        QTest::newRow("edited event") << "edit-event" << int(LogChain::Fault::Kind::Changed) << 3LL << true << "已被改动";
        QTest::newRow("edited time") << "edit-time" << int(LogChain::Fault::Kind::Changed) << 4LL << true << "已被改动";
        QTest::newRow("edited operator") << "edit-operator" << int(LogChain::Fault::Kind::Changed) << 2LL << true << "已被改动";
        // Deleting a row in the middle or at the start names the missing place and no row, so the
        // expected ID stays 0.
        QTest::newRow("deleted middle") << "delete-3" << int(LogChain::Fault::Kind::Removed) << 3LL << false << "第 3 条日志已被删除";
        QTest::newRow("deleted first") << "delete-1" << int(LogChain::Fault::Kind::Removed) << 1LL << false << "第 1 条日志已被删除";
        // Deleting the last row names that row's former ID, taken before the delete.
        QTest::newRow("deleted last") << "delete-5" << int(LogChain::Fault::Kind::Removed) << 5LL << true << "最后的第 5 条日志";
        // Two rows gone from the end give one fault naming places 4 to 5 and no row ID.
        QTest::newRow("deleted last two") << "delete-45" << int(LogChain::Fault::Kind::Removed) << 4LL << false << "最后的第 4 至 5 条日志";
        // A forged row, sealed correctly after place 5, past the end of the chain.
        QTest::newRow("inserted after the end") << "insert-6" << int(LogChain::Fault::Kind::Inserted) << 6LL << true << "后来插入";
        QTest::newRow("inserted in between") << "insert-between" << int(LogChain::Fault::Kind::Inserted) << 3LL << true << "后来插入";
        // An unsealed row has no place, so only its ID and message are checked.
        QTest::newRow("inserted without seal") << "insert-unsealed" << int(LogChain::Fault::Kind::Inserted) << 0LL << false << "没有校验值";
        QTest::newRow("swapped rows") << "swap" << int(LogChain::Fault::Kind::Changed) << 2LL << true << "已被改动";
    }
    void tampering()
    {
        QFETCH(QString, change);
        QFETCH(int, kind);
        QFETCH(qint64, seq);
        QFETCH(bool, idOfSeq);
        QFETCH(QString, words);
        TestDb t;
        Database &db = t.db();
        const QString p = QStringLiteral("001");
        // Workstation "002" gets three rows of its own, which must stay whole whatever is done to
        // "001".
        writeRows(db, p, 5);
        writeRows(db, QStringLiteral("002"), 3);
        QVERIFY(LogChain::Verify(db).holds());
        const qint64 id3 = idOf(db, p, 3);
        // Taken before the change, so the ID is known even for a row that is then deleted.
        qint64 expectedId = idOfSeq ? idOf(db, p, seq) : 0;
        const QString ins = QStringLiteral("INSERT INTO \"操作日志\" (\"操作时间\",\"操作员\",\"收银机\",\"事件\",\"链序号\",\"校验值\") VALUES (?,?,?,?,?,?)");
        if (change == "edit-event") {
            db.exec(QStringLiteral("UPDATE \"操作日志\" SET \"事件\"=? WHERE \"ID\"=?"), {QStringLiteral("[商品销售],单号:NO.001;总额:0.00"), id3});
        } else if (change == "edit-time") {
            // With idOfSeq set, expectedId is the ID of the row at place 4, which is the row
            // edited here.
            db.exec(QStringLiteral("UPDATE \"操作日志\" SET \"操作时间\"=? WHERE \"ID\"=?"), {QStringLiteral("2026-03-01 09:30:00"), expectedId});
        } else if (change == "edit-operator") {
            db.exec(QStringLiteral("UPDATE \"操作日志\" SET \"操作员\"=? WHERE \"ID\"=?"), {QStringLiteral("别人"), expectedId});
        } else if (change == "edit-pos") {
            db.exec(QStringLiteral("UPDATE \"操作日志\" SET \"收银机\"=? WHERE \"ID\"=?"), {QStringLiteral("009"), id3});
        } else if (change.startsWith("delete-")) {
            // Each digit after "delete-" is a place to delete: "delete-45" deletes places 4 and 5.
            for (QChar c : change.mid(7)) db.exec(QStringLiteral("DELETE FROM \"操作日志\" WHERE \"ID\"=?"), {idOf(db, p, c.digitValue())});
        } else if (change == "insert-6") {
            // A row that copies the form of the others, with the next place.
            db.exec(ins, {QStringLiteral("2026-03-01 09:00:06"), QStringLiteral("收银员"), p, QStringLiteral("伪造"), 6,
                          LogChain::Seal(6, QStringLiteral("2026-03-01 09:00:06"), QStringLiteral("收银员"), p, QStringLiteral("伪造"),
                                         db.scalar(QStringLiteral("SELECT \"校验值\" FROM \"操作日志\" WHERE \"ID\"=?"), {idOf(db, p, 5)}).toString())});
            // The forged row's ID is only known once it is in.
            expectedId = idOf(db, p, 6);
        } else if (change == "insert-between") {
            // Rows 3.. moved one place on, a new row 3 in the hole.
            for (int s = 5; s >= 3; --s)
                db.exec(QStringLiteral("UPDATE \"操作日志\" SET \"链序号\"=? WHERE \"ID\"=?"), {s + 1, idOf(db, p, s)});
            // The tip is moved to the new end as well, so the only fault left is the row at place
            // 3, sealed on row 2's seal.
            db.exec(QStringLiteral("UPDATE zv_log_chain SET \"链序号\"=6 WHERE \"收银机\"=?"), {p});
            db.exec(ins, {QStringLiteral("2026-03-01 09:00:02"), QStringLiteral("收银员"), p, QStringLiteral("伪造"), 3,
                          LogChain::Seal(3, QStringLiteral("2026-03-01 09:00:02"), QStringLiteral("收银员"), p, QStringLiteral("伪造"),
                                         db.scalar(QStringLiteral("SELECT \"校验值\" FROM \"操作日志\" WHERE \"ID\"=?"), {idOf(db, p, 2)}).toString())});
            expectedId = idOf(db, p, 3);
        } else if (change == "insert-unsealed") {
            // A row with neither place nor seal, as an older program would write it.
            db.exec(QStringLiteral("INSERT INTO \"操作日志\" (\"操作时间\",\"操作员\",\"收银机\",\"事件\") VALUES (?,?,?,?)"),
                    {QStringLiteral("2026-03-01 09:00:00"), QStringLiteral("收银员"), p, QStringLiteral("伪造")});
            // The newest ID is that of the row just inserted.
            expectedId = db.scalar(QStringLiteral("SELECT max(\"ID\") FROM \"操作日志\"")).toLongLong();
        } else if (change == "swap") {
            // Rows 2 and 3 exchange their places.
            const qint64 id2 = idOf(db, p, 2);
            // Place -1 frees place 2 for a moment, so the two rows never hold the same place at
            // once.
            db.exec(QStringLiteral("UPDATE \"操作日志\" SET \"链序号\"=-1 WHERE \"ID\"=?"), {id2});
            db.exec(QStringLiteral("UPDATE \"操作日志\" SET \"链序号\"=2 WHERE \"ID\"=?"), {id3});
            db.exec(QStringLiteral("UPDATE \"操作日志\" SET \"链序号\"=3 WHERE \"ID\"=?"), {id2});
            // The fault names the row that now sits at place 2.
            expectedId = id3;
        }
        // Every case must give a finished check that fails with exactly one fault.
        const LogChain::Result r = LogChain::Verify(db);
        QVERIFY(r.finished);
        QVERIFY(!r.holds());
        QCOMPARE(r.faults.size(), 1);   // the other workstation's chain holds
        const LogChain::Fault &f = r.faults.first();
        QCOMPARE(f.posNo, p);
        QCOMPARE(int(f.kind), kind);
        // Cases whose seq is 0 skip the place check.
        if (seq > 0) QCOMPARE(f.seq, seq);
        QCOMPARE(f.id, expectedId);
        QVERIFY2(f.text.contains(words), qPrintable(f.text));
        QVERIFY2(f.text.contains(QStringLiteral("收银机“001”")), qPrintable(f.text));
        // With a single fault the summary is that fault's text.
        QCOMPARE(r.summary(), f.text);
    }

    // A database made before the seal: the start-up's schema upgrade adds the
    // columns and tables; its old rows stay as they were, unsealed, and the
    // chain begins with the next row.
    void upgradeOfAnOlderDatabase()
    {
        TestDb t;
        Database &db = t.db();
        // On SQLite, indexes that use the place column are dropped first, because SQLite will not
        // drop an indexed column.
        if (db.engine() == Engine::SQLite) {
            for (const auto &row : db.fetch(QStringLiteral("SELECT name FROM sqlite_master WHERE type='index' AND sql LIKE ?"),
                                            {QStringLiteral("%链序号%")}).rows)
                db.exec(QStringLiteral("DROP INDEX %1").arg(Dialect::quoteIdent(row[0].toString())));
        }
        // Columns and tables are removed so the database looks as it did before the seal.
        db.exec(QStringLiteral("ALTER TABLE \"操作日志\" DROP COLUMN \"链序号\""));
        db.exec(QStringLiteral("ALTER TABLE \"操作日志\" DROP COLUMN \"校验值\""));
        db.exec(QStringLiteral("DROP TABLE zv_log_chain"));
        db.exec(QStringLiteral("DROP TABLE zv_log_gap"));
        // Makes the connection forget what it knew of the columns and tables before the schema was
        // changed behind it.
        db.invalidateCatalogue();
        // What an older program wrote.
        for (int i = 0; i < 4; ++i)
            db.exec(QStringLiteral("INSERT INTO \"操作日志\" (\"操作时间\",\"操作员\",\"收银机\",\"事件\") VALUES (?,?,?,?)"),
                    {QStringLiteral("2025-01-0%1 08:00:00").arg(i + 1), QStringLiteral("甲"), QStringLiteral("001"), QStringLiteral("旧")});
        // On the old schema the write fails and adds no row; the four old rows below stay the only
        // unsealed ones.
        QVERIFY(!LogChain::Write(db, QDateTime::currentDateTime(), QStringLiteral("甲"), QStringLiteral("001"), QStringLiteral("升级以前")));

        // A new connection stands for a new start of the program.
        auto again = t.openAnother();
        // The start's schema upgrade adds the place and seal columns and the chain tables.
        schema::EnsureIndexes(*again);
        QVERIFY(again->columnExists(QStringLiteral("操作日志"), QStringLiteral("链序号")));
        QVERIFY(again->columnExists(QStringLiteral("操作日志"), QStringLiteral("校验值")));
        QVERIFY(again->tableExists(QStringLiteral("zv_log_chain")));
        // Run a second time, the upgrade must neither fail nor change anything.
        schema::EnsureIndexes(*again);   // a second start changes nothing
        writeRows(*again, QStringLiteral("001"), 2);
        writeRows(*again, QStringLiteral("002"), 1);
        LogChain::Result r = LogChain::Verify(*again);
        QVERIFY2(r.holds(), qPrintable(r.summary()));
        // Four rows from before the upgrade stay unsealed; 2 + 1 rows written after it are sealed.
        QCOMPARE(r.unsealedRows, 4LL);
        QCOMPARE(r.sealedRows, 3LL);
        QCOMPARE(r.summary(), QStringLiteral("日志校验：完整（启用校验以前的 4 条日志没有校验值）"));
        // An old row changed is not the seal's to see; a sealed one is.
        again->exec(QStringLiteral("UPDATE \"操作日志\" SET \"事件\"='改过' WHERE \"链序号\" IS NULL"));
        QVERIFY(LogChain::Verify(*again).holds());
        // Place 2 of "001" is sealed, so its change names that row.
        again->exec(QStringLiteral("UPDATE \"操作日志\" SET \"事件\"='改过' WHERE \"链序号\"=2 AND \"收银机\"='001'"));
        r = LogChain::Verify(*again);
        QVERIFY(!r.holds());
        QCOMPARE(r.faults.first().id, idOf(*again, QStringLiteral("001"), 2));
    }

    // Rows written before the seal existed stay unsealed and are counted as
    // such; the chain starts with the first row written afterwards. A
    // purge's removal is noted and does not break the chain.
    void rowsBeforeTheSealAndPurge()
    {
        TestDb t;
        Database &db = t.db();
        // Three rows without a place, as before the seal existed.
        for (int i = 0; i < 3; ++i)
            db.exec(QStringLiteral("INSERT INTO \"操作日志\" (\"操作时间\",\"操作员\",\"收银机\",\"事件\") VALUES (?,?,?,?)"),
                    {QStringLiteral("2025-01-0%1 08:00:00").arg(i + 1), QStringLiteral("甲"), QStringLiteral("001"), QStringLiteral("旧")});
        // The six sealed rows take places 1..6.
        writeRows(db, QStringLiteral("001"), 6);
        LogChain::Result r = LogChain::Verify(db);
        QVERIFY2(r.holds(), qPrintable(r.summary()));
        QCOMPARE(r.unsealedRows, 3LL);
        QCOMPARE(r.sealedRows, 6LL);
        QVERIFY(r.summary().startsWith(QStringLiteral("日志校验：完整")));

        // Rows 2..3 and 5..6 taken out as a purge does.
        {
            Transaction tx(db);
            // Unsealed rows have a NULL place and never match the IN list, so only sealed places
            // are removed.
            const QString where = QStringLiteral("\"链序号\" IN (2,3,5,6)");
            // The removal is noted with the same condition, in the same transaction and before the
            // DELETE, as a purge does.
            LogChain::NoteRemoval(db, where, {});
            db.exec(QStringLiteral("DELETE FROM \"操作日志\" WHERE ") + where);
            tx.commit();
        }
        r = LogChain::Verify(db);
        QVERIFY2(r.holds(), qPrintable(r.summary()));
        // The chain goes on at places 7 and 8.
        writeRows(db, QStringLiteral("001"), 2, 7);
        r = LogChain::Verify(db);
        QVERIFY2(r.holds(), qPrintable(r.summary()));
        // Places 1, 4, 7 and 8 are left, so 4 sealed rows.
        QCOMPARE(r.sealedRows, 4LL);
        // A removal not noted still shows.
        db.exec(QStringLiteral("DELETE FROM \"操作日志\" WHERE \"链序号\"=4"));
        r = LogChain::Verify(db);
        QVERIFY(!r.holds());
        QCOMPARE(r.faults.first().seq, 4LL);
    }

    // The purge of old log lines and the initialisation of the log take rows
    // out of the chains as the program's own work: the chains still hold,
    // and go on from where they were.
    void purgeAndInitialisation()
    {
        SaleFixture f;
        Database &db = f.db();
        const QDateTime day1(QDate(2026, 3, 1), QTime(9, 0)), day3(QDate(2026, 3, 3), QTime(9, 0));
        // Three rows each on "001" and "002" on the first day, then two on "001" two days later.
        for (int i = 0; i < 3; ++i) {
            QVERIFY(LogChain::Write(db, day1.addSecs(i), QStringLiteral("甲"), QStringLiteral("001"), QStringLiteral("一")));
            QVERIFY(LogChain::Write(db, day1.addSecs(i), QStringLiteral("甲"), QStringLiteral("002"), QStringLiteral("一")));
        }
        for (int i = 0; i < 2; ++i)
            QVERIFY(LogChain::Write(db, day3.addSecs(i), QStringLiteral("甲"), QStringLiteral("001"), QStringLiteral("三")));
        // Purging the first day's log report removes the 3 + 3 rows of that day.
        QCOMPARE(maintenance::PurgePeriod(db, QDate(2026, 3, 1), QDate(2026, 3, 1), {QStringLiteral("操作日志信息")}), 6LL);
        LogChain::Result r = LogChain::Verify(db);
        QVERIFY2(r.holds(), qPrintable(r.summary()));
        // Only the two later rows of "001" are left; "002" still counts as a chain with no rows.
        QCOMPARE(r.sealedRows, 2LL);
        QCOMPARE(r.chains, 2);   // "002" has no rows left, its chain still holds

        // Initialising the log table empties it through the program's own maintenance.
        maintenance::InitializeTables(db, f.dm.Zelvorin1, {QStringLiteral("操作日志")}, {}, {});
        QCOMPARE(f.count(QStringLiteral("操作日志")), 0LL);
        r = LogChain::Verify(db);
        QVERIFY2(r.holds(), qPrintable(r.summary()));
        QVERIFY(LogChain::Write(db, day3, QStringLiteral("甲"), QStringLiteral("001"), QStringLiteral("初始化以后")));
        r = LogChain::Verify(db);
        QVERIFY2(r.holds(), qPrintable(r.summary()));
        // "001" had used places 1..5, so its first row after initialisation takes place 6.
        QCOMPARE(f.value(QStringLiteral("SELECT \"链序号\" FROM \"操作日志\"")).toLongLong(), 6LL);
    }

    // The sale writes its line into the chain; a line that cannot be written
    // (its place taken by a row put in by hand) leaves the sale posted and the
    // chain's last link as it was.
    void saleLogLine()
    {
        SaleFixture f;
        f.addMemberType(QStringLiteral("普通卡"), 1, 9, 100);
        f.addMember(A, QStringLiteral("C0001"), QStringLiteral("张三"), QStringLiteral("普通卡"), QStringLiteral("500.00"));
        f.addGoods(G1, QStringLiteral("可口可乐"), QStringLiteral("6901"), QStringLiteral("10.00"));
        // Posts one sale of one item to the member, paid by card, at the given minute.
        auto post = [&](int minute) {
            SaleReceipt r;
            r.NewReceipt(f.dm.OperatorNo, f.dm.PosNo, QDateTime(QDate(2026, 5, 4), QTime(10, minute, 0)));
            const auto m = SaleLookup::SelectMember(f.db(), r, A);
            r.member = m.member;
            r.AppendLine(ListLine(LoadGoods(f.db(), G1), QStringLiteral("1")));
            SalePayment pay;
            pay.card = Money::fromString(QStringLiteral("10.00"));
            SalePosting::Options o;
            o.now = QDateTime(QDate(2026, 5, 4), QTime(10, minute, 0));
            return SalePosting::PostSale(f.context(), r, pay, o);
        };
        auto res = post(1);
        QVERIFY2(res.ok(), qPrintable(res.message));
        // The first sale's line takes place 1 of workstation "001".
        QCOMPARE(f.count(QStringLiteral("操作日志"), QStringLiteral("\"链序号\"=1 AND \"收银机\"='001' AND \"事件\" LIKE ?"),
                         {QStringLiteral("[商品销售],单号:%")}),
                 1LL);
        QVERIFY(LogChain::Verify(f.db()).holds());

        // Place 2 of the chain taken by hand: the next sale's line fails alone.
        f.db().exec(QStringLiteral("INSERT INTO \"操作日志\" (\"操作时间\",\"操作员\",\"收银机\",\"事件\",\"链序号\",\"校验值\") VALUES (?,?,?,?,?,?)"),
                    {QStringLiteral("2026-05-04 10:01:30"), QStringLiteral("x"), QStringLiteral("001"), QStringLiteral("x"), 2, QStringLiteral("00")});
        const qint64 forged = idOf(f.db(), QStringLiteral("001"), 2);
        // The second sale's log line cannot take place 2, yet the sale itself must still be
        // posted.
        res = post(2);
        QVERIFY2(res.ok(), qPrintable(res.message));
        // Both sales are posted and the stock reflects both.
        QCOMPARE(f.count(QStringLiteral("销售单")), 2LL);
        QCOMPARE(f.goodsReal(G1, QStringLiteral("库存数量")), 98.0);
        // Only the first sale's line and the forged row are in the log; the second line was not
        // written.
        QCOMPARE(f.count(QStringLiteral("操作日志")), 2LL);
        // The failed write left the tip at place 1.
        QCOMPARE(f.value(QStringLiteral("SELECT \"链序号\" FROM zv_log_chain WHERE \"收银机\"='001'")).toLongLong(), 1LL);
        const LogChain::Result r = LogChain::Verify(f.db());
        QVERIFY(!r.holds());
        // The forged row is reported as inserted.
        QCOMPARE(r.faults.first().id, forged);
        QCOMPARE(int(r.faults.first().kind), int(LogChain::Fault::Kind::Inserted));
    }

    // zvpos-dbtool verify-log: exit 0 and "完整" for a sound log, 1 and the
    // row named for a changed one.
    void dbtoolVerifyLog()
    {
        TestDb t;
        Database &db = t.db();
        writeRows(db, QStringLiteral("001"), 4);
        const ConnectionSettings &cs = t.settings();
        QStringList args{QStringLiteral("verify-log")};
        // The tool is pointed at the same database as the test, by file for SQLite or by server
        // settings for PostgreSQL.
        if (cs.engine == Engine::SQLite)
            args << QStringLiteral("--engine") << QStringLiteral("sqlite") << QStringLiteral("--file") << cs.sqlitePath;
        else
            args << QStringLiteral("--engine") << QStringLiteral("postgresql") << QStringLiteral("--host") << cs.host << QStringLiteral("--port")
                 << QString::number(cs.port) << QStringLiteral("--user") << cs.user << QStringLiteral("--database") << cs.database;
        // A throwaway directory is given to the tool as its --home.
        QTemporaryDir home;
        args << QStringLiteral("--home") << home.path();
        // Returns the exit code, or -1 if the tool crashed, and standard output and error joined,
        // so a message is found wherever it was written.
        auto run = [&](int *code) {
            QProcess p;
            p.start(qEnvironmentVariable("ZV_TEST_TOOLS") + QStringLiteral("/tools/zvpos-dbtool"), args);
            // A tool that does not end within 60 s stops the whole run.
            if (!p.waitForFinished(60000)) qFatal("dbtool did not end");
            *code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
            return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        };
        int code = -1;
        QString out = run(&code);
        QCOMPARE(code, 0);
        QVERIFY2(out.contains(QStringLiteral("日志校验：完整")), qPrintable(out));
        // One workstation with four rows.
        QVERIFY2(out.contains(QStringLiteral("1 台收银机的 4 条日志")), qPrintable(out));

        const qint64 id2 = idOf(db, QStringLiteral("001"), 2);
        db.exec(QStringLiteral("UPDATE \"操作日志\" SET \"事件\"=? WHERE \"ID\"=?"), {QStringLiteral("改过"), id2});
        out = run(&code);
        QCOMPARE(code, 1);
        QVERIFY2(out.contains(QStringLiteral("日志 ID %1").arg(id2)), qPrintable(out));
        // The row line gives workstation, ID, place 2 and that row's time, two seconds after the
        // start.
        QVERIFY2(out.contains(QStringLiteral("收银机=001 ID=%1 序号=2 时间=2026-03-01 09:00:02 问题=被改动").arg(id2)), qPrintable(out));
    }

    // The log window says whether the seal holds, and names the changed row
    // in red after "重新校验".
    void logWindowShowsTheSeal()
    {
        MainFixture fx;
        QVERIFY(fx.started());
        Database &db = fx.dm.db();
        writeRows(db, QStringLiteral("001"), 3);
        // The user may only view the operation log.
        fx.grantOnly({QStringLiteral("查看操作日志信息")});
        // Captures any message boxes shown; none may appear by the end.
        MessageCapture messages(true);
        TfrmMain main;
        main.resize(1280, 800);
        main.show();
        // Opens the log window through the main window's command, as the menu would.
        QVERIFY(main.RunCommand(QStringLiteral("操作日志报表")));
        auto *w = qobject_cast<TfrmLogInfoRec *>(main.registry().window(QStringLiteral("TfrmLogInfoRec")));
        QVERIFY(w);
        // The check runs after the window opens, so the label is waited for for up to 20 s.
        QTRY_COMPARE_WITH_TIMEOUT(w->chainLabel()->text(), QStringLiteral("日志校验：完整"), 20000);
        QVERIFY(w->chainLabel()->isVisible());
        const QString shots = qEnvironmentVariable("ZV_SHOT_DIR");
        if (!shots.isEmpty()) main.grab().save(shots + QStringLiteral("/logchain-whole-%1.png").arg(TestEngineName()));

        const qint64 id2 = idOf(db, QStringLiteral("001"), 2);
        db.exec(QStringLiteral("UPDATE \"操作日志\" SET \"事件\"=? WHERE \"ID\"=?"), {QStringLiteral("改过"), id2});
        QAction *again = w->findChild<QAction *>(QStringLiteral("actVerifyLog"));
        QVERIFY(again);
        auto *button = qobject_cast<QToolButton *>(w->toolBar()->widgetForAction(again));
        QVERIFY(button);
        // Clicking the toolbar button of actVerifyLog runs the check again.
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(w->chainLabel()->text().contains(QStringLiteral("ID %1").arg(id2)), 20000);
        QVERIFY2(w->chainLabel()->text().contains(QStringLiteral("已被改动")), qPrintable(w->chainLabel()->text()));
        // The broken state is shown in red.
        QVERIFY(w->chainLabel()->styleSheet().contains(QStringLiteral("#c00000")));
        // The page shows the line as it is now.
        bool shown = false;
        // Every cell is searched for the new event text, which shows the page was read again after
        // the change.
        for (int row = 0; row < w->model()->rowCount(); ++row)
            for (int col = 0; col < w->model()->columnCount(); ++col)
                shown = shown || w->model()->index(row, col).data().toString() == QStringLiteral("改过");
        QVERIFY(shown);
        if (!shots.isEmpty()) main.grab().save(shots + QStringLiteral("/logchain-broken-%1.png").arg(TestEngineName()));
        QVERIFY(messages.entries.isEmpty());
    }
};

QTEST_MAIN(TstLogChain)
#include "tst_logchain.moc"
