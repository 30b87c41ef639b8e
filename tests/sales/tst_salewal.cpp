// The write-ahead log of a SQLite till is checkpointed by a worker, never
// inside a sale's commit (the commit that took the log past 1,000 pages used
// to copy them back and flush the file while the cashier waited).
#include "SaleFixture.h"
#include "db/WalCheckpoint.h"

#include <QElapsedTimer>
#include <QThread>

class TstSaleWal : public QObject {
    Q_OBJECT
    std::unique_ptr<SaleFixture> f;

private slots:
    void init()
    {
        f = std::make_unique<SaleFixture>();
        if (f->db().engine() != Engine::SQLite) QSKIP("the write-ahead log is SQLite's");
    }
    void cleanup() { f.reset(); }

    void checkpointsOffTheCommit()
    {
        const WalCheckpoint *w = f->db().walCheckpoint();
        QVERIFY(w);
        f->db().exec(QStringLiteral("CREATE TABLE zv_test_pages (id INTEGER PRIMARY KEY, b BLOB)"));
        const int pageSize = 4096;
        // Commits of 12 pages each, about 1,400 pages of log in a round; a
        // pause after each round, as between a till's sales.
        const QByteArray blob(12 * pageSize, 'x');
        const int commits = 120, rounds = 3;
        int checkpoints = 0;
        for (int round = 1; round <= rounds; ++round) {
            for (int i = 0; i < commits; ++i) {
                Transaction tx(f->db());
                f->db().exec(QStringLiteral("INSERT INTO zv_test_pages (b) VALUES (?)"), {blob});
                tx.commit();
            }
            // The worker checkpoints in the pause and copies every page.
            QElapsedTimer waited;
            waited.start();
            while (!(w->workerCheckpoints() > checkpoints && w->lastCopiedAll()) && waited.elapsed() < 10000)
                QThread::msleep(10);
            QVERIFY(w->workerCheckpoints() > checkpoints);
            QVERIFY(w->lastCopiedAll());
            checkpoints = w->workerCheckpoints();
        }
        QCOMPARE(w->commitCheckpoints(), 0);
        // Nothing was lost: every row is there for a new connection.
        auto other = f->t.openAnother();
        QCOMPARE(other->scalar(QStringLiteral("SELECT COUNT(*) FROM zv_test_pages")).toInt(), commits * rounds);
    }

    void readOnlyConnectionsHaveNone()
    {
        ConnectionSettings s = f->t.settings();
        s.readOnly = true;
        QString error;
        auto db = Database::open(s, &error);
        QVERIFY2(db, qPrintable(error));
        QVERIFY(!db->walCheckpoint());
    }
};

QTEST_GUILESS_MAIN(TstSaleWal)
#include "tst_salewal.moc"
