/*
 * Checks that sending the offline journal holds up when the sender process is killed partway
 * through. initTestCase builds the server fixture with four members and ten goods and records
 * their starting stock and balances. killedTwentyTimes refreshes a local copy from it, journals
 * sales into the copy and notes each one in sales. It then alternates three steps: start the
 * external sender, kill it after a random delay, and call check. check compares the copy's journal
 * and the server's rows against sales, stock and balance, and a last in-process SendAll drains
 * what is left before the strict check.
 */
#include "../sales/SaleFixture.h"
#include "db/RowChanges.h"

#include "db/LocalCopy.h"
#include "sales/OfflineJournal.h"

#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

// The sender of the offline journal (zvpos-bench offline-send, a process
// of its own) is killed with SIGKILL at random moments, twenty times: at
// every moment each journaled sale is on the server at most once, and
// either there or still in the journal; sent to the end, every sale is on
// the server exactly once with stock and balances exact.
class TstOfflineCrash : public QObject {
    Q_OBJECT
    std::unique_ptr<SaleFixture> f;
    // Holds copy.db, the one file this test journals into and the child sender is pointed at
    // through arguments().
    QTemporaryDir dir;
    // Starting stock per goods number, 1000 for each; check expects each value minus the
    // quantities of the sales found on the server.
    QHash<QString, double> stock;
    // Starting card balance per member number, 5000.00 for each; check subtracts the card part of
    // every sale found on the server.
    QHash<QString, Money> balance;
    // What the test expects of one journaled sale: the number Post gave it, its goods and
    // quantities, its total, its card part and its member.
    struct Journaled {
        QString number;
        QVector<QPair<QString, double>> lines;
        Money total, card;
        QString member;
    };
    QVector<Journaled> sales;

    // Command line for the child sender: the copy path, a 3 ms pause option, then the fixture's
    // server connection, given as a file path for SQLite and as host, port, user and database
    // otherwise.
    QStringList arguments() const
    {
        const ConnectionSettings &s = f->t.settings();
        QStringList a{QStringLiteral("offline-send"), QStringLiteral("--copy"), dir.filePath(QStringLiteral("copy.db")),
                      QStringLiteral("--pause-ms"), QStringLiteral("3")};
        if (s.engine == Engine::SQLite)
            return a << QStringLiteral("--engine") << QStringLiteral("sqlite") << QStringLiteral("--file") << s.sqlitePath;
        return a << QStringLiteral("--engine") << QStringLiteral("postgresql") << QStringLiteral("--host") << s.host
                 << QStringLiteral("--port") << QString::number(s.port) << QStringLiteral("--user") << s.user
                 << QStringLiteral("--database") << s.database;
    }

    // Every journaled sale: on the server at most once, and on the server
    // or in the journal; the server's rows add up.
    void check(Database &copy, bool allSent)
    {
        // Journal numbers are read from the copy first, outside the server transaction below.
        QSet<QString> waiting;
        for (const auto &row : copy.fetch(QStringLiteral("SELECT \"单号\" FROM \"脱机销售单\"")).rows) waiting.insert(row[0].toString());
        // All server counts run in one transaction; on PostgreSQL it is switched to REPEATABLE
        // READ before its first query, as PostgreSQL requires, so every count sees one snapshot.
        Transaction snapshot(f->db());
        if (f->db().engine() == Engine::PostgreSQL) f->db().exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
        QHash<QString, double> sold;
        QHash<QString, Money> card;
        for (const Journaled &j : sales) {
            // Per sale, the 销售单 rows with its number and the 脱机销售记录 rows naming it as 脱机单号 must be
            // equal, so a sale posted without its record, or the reverse, fails at once.
            const int onServer = f->value(QStringLiteral("SELECT COUNT(*) FROM \"销售单\" WHERE \"单号\"=?"), {j.number}).toInt();
            const int marked = f->value(QStringLiteral("SELECT COUNT(*) FROM \"脱机销售记录\" WHERE \"脱机单号\"=?"), {j.number}).toInt();
            QVERIFY2(onServer <= 1, qPrintable(j.number));
            QCOMPARE(marked, onServer);
            // A sale neither on the server nor still journaled is lost; after the final send every
            // sale must also have left the journal.
            QVERIFY2(onServer == 1 || waiting.contains(j.number), qPrintable(j.number + QStringLiteral(" lost")));
            if (allSent) QVERIFY2(onServer == 1 && !waiting.contains(j.number), qPrintable(j.number));
            if (onServer) {
                // A sale on the server must have one 销售单信息 row per journaled line, e.g. three for
                // a three-line sale; only then are its quantities and card part added to the
                // expected totals.
                QCOMPARE(f->value(QStringLiteral("SELECT COUNT(*) FROM \"销售单信息\" WHERE \"销售单号\"=?"), {j.number}).toInt(),
                         int(j.lines.size()));
                for (const auto &l : j.lines) sold[l.first] += l.second;
                card[j.member] += j.card;
            }
        }
        // Whole-table checks: no 销售单 row without its record, stock equal to the start minus what
        // was sold (a goods sold 2 and 3 in posted sales must read 995), and balances equal to
        // 5000.00 minus card payments.
        QCOMPARE(f->count(QStringLiteral("销售单")), f->count(QStringLiteral("脱机销售记录")));
        for (auto it = stock.cbegin(); it != stock.cend(); ++it)
            QCOMPARE(f->goodsReal(it.key(), QStringLiteral("库存数量")), it.value() - sold.value(it.key()));
        for (auto it = balance.cbegin(); it != balance.cend(); ++it)
            QCOMPARE(f->memberMoney(it.key(), QStringLiteral("卡内金额")), it.value() - card.value(it.key()));
        // One 操作日志 row is required per 销售单 row.
        QCOMPARE(f->count(QStringLiteral("操作日志")), f->count(QStringLiteral("销售单")));
    }

private slots:
    void initTestCase()
    {
        f = std::make_unique<SaleFixture>();
        // The embedded engine stands in for a server here: it gets the change
        // table a server has.
        RowChanges::Ensure(f->db());
        UseIndexPlans(f->db());
        f->addMemberType(QStringLiteral("普通卡"), 0, 99, 100);
        for (int i = 1; i <= 4; ++i) {
            // Numbers are zero-padded to three digits (1 gives M001); journal() builds member and
            // goods numbers the same way, so they match these keys.
            const QString no = QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0'));
            f->addMember(no, QStringLiteral("K%1").arg(i), QStringLiteral("会员%1").arg(i), QStringLiteral("普通卡"), QStringLiteral("5000.00"));
            balance[no] = Money::fromString(QStringLiteral("5000.00"));
        }
        for (int i = 1; i <= 10; ++i) {
            const QString no = QStringLiteral("G%1").arg(i, 3, 10, QLatin1Char('0'));
            // The price is i and i*13 mod 100 as two digits, e.g. i=3 gives 3.39 and i=8 gives
            // 8.04.
            f->addGoods(no, QStringLiteral("商品%1").arg(i), QStringLiteral("69%1").arg(i, 6, 10, QLatin1Char('0')),
                        QStringLiteral("%1.%2").arg(i).arg(i * 13 % 100, 2, 10, QLatin1Char('0')), QStringLiteral("0"),
                        QStringLiteral("1.00"), 1000);
            stock[no] = 1000;
        }
        f->dm.Param.会员积分规则 = 1;
    }
    void cleanupTestCase() { f.reset(); }

    void killedTwentyTimes()
    {
        // The sender binary is found under ZV_TEST_TOOLS; if that variable is unset the path
        // starts at /tools and the executable check below fails with the build hint.
        const QString bench = qEnvironmentVariable("ZV_TEST_TOOLS") + QStringLiteral("/tools/zvpos-bench");
        QVERIFY2(QFileInfo(bench).isExecutable(), qPrintable(bench + QStringLiteral(" is missing: build zvpos-bench")));
        QString error;
        // The copy is created on the file the child process is pointed at, given the journal
        // tables, and refreshed from the server so SelectMember and LoadGoods find every member
        // and goods.
        auto copy = LocalCopy::Open(dir.filePath(QStringLiteral("copy.db")), &error);
        QVERIFY2(copy, qPrintable(error));
        OfflineJournal::EnsureTables(*copy);
        LocalCopy::Refresh(f->db(), *copy, {});

        // Sales journaled offline, some paid by card; more are journaled
        // whenever the sender has nearly caught up, so that every kill can
        // find it sending.
        QRandomGenerator rng(20261213);
        // A fixed seed makes members, lines, quantities and kill delays repeat from run to run.
        // The context is then redirected to the copy so Post journals instead of writing to the
        // server.
        SaleContext ctx = f->context();
        ctx.db = copy.get();
        const QDateTime t0(QDate(2026, 12, 10), QTime(8, 0, 0));
        const auto journal = [&](int count) {
            for (int k = 0; k < count; ++k) {
                const int s = int(sales.size());
                SaleReceipt r;
                // Times follow the sale index in 7-second steps, so sales added by later calls
                // keep increasing times.
                const QDateTime at = t0.addSecs(s * 7);
                r.NewReceipt(ctx.operatorNo, ctx.posNo, at);
                const QString member = QStringLiteral("M%1").arg(1 + int(rng.bounded(4)), 3, 10, QLatin1Char('0'));
                r.member = SaleLookup::SelectMember(*copy, r, member).member;
                Journaled j;
                j.member = member;
                // One to four lines per sale, each one to three of a goods picked from the ten.
                const int lines = 1 + int(rng.bounded(4));
                for (int l = 0; l < lines; ++l) {
                    const QString g = QStringLiteral("G%1").arg(1 + int(rng.bounded(10)), 3, 10, QLatin1Char('0'));
                    const int q = 1 + int(rng.bounded(3));
                    r.AppendLine(ListLine(LoadGoods(*copy, g), QString::number(q)));
                    j.lines.push_back({g, double(q)});
                }
                SalePayment pay;
                // Sales 0, 3, 6 and so on are paid wholly by card, the rest in cash.
                if (s % 3 == 0) pay.card = r.sumAmount();
                else pay.cash = r.sumAmount();
                const auto res = OfflineJournal::Post(ctx, r, pay, at);
                // A journaling failure aborts the whole run, since the checks assume every sale
                // reached the journal.
                if (!res.ok()) qFatal("journal: %s", qPrintable(res.message));
                j.number = res.number;
                j.total = res.total;
                j.card = pay.card;
                sales.push_back(j);
            }
        };
        journal(240);
        QCOMPARE(OfflineJournal::Waiting(*copy), 240);

        int killed = 0;
        // At most 60 rounds to reach 20 kills; a round whose sender has already exited when the
        // delay ends does not count as a kill.
        for (int round = 0; round < 60 && killed < 20; ++round) {
            QProcess p;
            // The child's error output is passed through to the test log.
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(bench, arguments());
            QVERIFY(p.waitForStarted());
            // Delay of 60 to 299 ms, since bounded(240) yields 0 to 239.
            QThread::msleep(60 + rng.bounded(240));
            if (p.state() == QProcess::Running) {
                p.kill();
                ++killed;
            }
            // The process must be gone before check reads the copy and the server.
            QVERIFY(p.waitForFinished());
            check(*copy, false);
            // When fewer than 40 sales wait, 80 more are journaled so the next sender still has
            // work to be killed in.
            if (OfflineJournal::Waiting(*copy) < 40) journal(80);
        }
        qInfo("sender killed %d times, %d sales still waiting", killed, OfflineJournal::Waiting(*copy));
        QVERIFY2(killed == 20, "the sender finished too soon to tell anything");

        // The rest sent to the end.
        OfflineJournal::SendOptions o;
        // The remaining sales are sent in this process with the fixture's parameters, including
        // the points rule set in initTestCase.
        o.param = f->dm.Param;
        OfflineJournal::SendAll(f->db(), *copy, o);
        QCOMPARE(OfflineJournal::Waiting(*copy), 0);
        check(*copy, true);
        // Every journaled sale, including those added between rounds, ends as exactly one 销售单 row.
        QCOMPARE(f->count(QStringLiteral("销售单")), qlonglong(sales.size()));
    }
};

QTEST_GUILESS_MAIN(TstOfflineCrash)
#include "tst_offlinecrash.moc"
