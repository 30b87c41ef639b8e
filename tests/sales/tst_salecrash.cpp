/*
 * Starts an external posting tool in a loop against the fixture's own database, kills it after a
 * random wait twenty times, and after each kill checks that only whole sales were left behind. The
 * fixture is built once with six members and twelve goods, and the stock and balance hashes keep
 * their starting values. checkWholeSales rebuilds sums from the receipt and line tables and
 * compares them with those starting values, the goods counters, the member totals and the log.
 * After the rounds, one in-process posting shows that the next sale still goes through.
 */
#include "SaleFixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>

// A till posting sales in a loop is killed (SIGKILL) at random moments: the
// database holds only whole sales afterwards, and the next posting works.
class TstSaleCrash : public QObject {
    Q_OBJECT
    std::unique_ptr<SaleFixture> f;
    // Starting stock per goods number; checkWholeSales expects it minus the quantity summed over
    // all posted lines.
    QHash<QString, double> stock;
    // Starting card balance per member number; card payments of all receipts are subtracted from
    // it.
    QHash<QString, Money> balance;

    QStringList benchArguments() const
    {
        const ConnectionSettings &s = f->t.settings();
        // The tool posts four-line sales in a loop; the connection options for the fixture's
        // engine are appended below.
        QStringList a{QStringLiteral("post"), QStringLiteral("--loop"), QStringLiteral("--lines"), QStringLiteral("4")};
        if (s.engine == Engine::SQLite)
            return a << QStringLiteral("--engine") << QStringLiteral("sqlite") << QStringLiteral("--file") << s.sqlitePath;
        return a << QStringLiteral("--engine") << QStringLiteral("postgresql") << QStringLiteral("--host") << s.host
                 << QStringLiteral("--port") << QString::number(s.port) << QStringLiteral("--user") << s.user
                 << QStringLiteral("--database") << s.database;
    }

    void checkWholeSales()
    {
        Database &db = f->db();
        // Every read below sees one moment of the database: the server may
        // still be committing the killed till's last sale while they run,
        // and reads in separate moments could see its receipt without its
        // lines.
        Transaction snapshot(db);
        // On PostgreSQL the default level takes a new snapshot for each statement, while
        // REPEATABLE READ keeps the first one for the whole transaction.
        if (db.engine() == Engine::PostgreSQL) db.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
        // Every receipt's total and quantity are its lines'; no line without its receipt.
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售单信息\" l WHERE NOT EXISTS "
                                          "(SELECT 1 FROM \"销售单\" s WHERE s.\"单号\"=l.\"销售单号\")")).toLongLong(), 0LL);
        QHash<QString, Money> lineTotals;
        QHash<QString, double> lineQuantities;
        // One pass over all lines builds two sums keyed by receipt number and two keyed by goods
        // number.
        QSqlQuery l = db.exec(QStringLiteral("SELECT \"销售单号\",\"合计金额\",\"数量\",\"商品编号\" FROM \"销售单信息\""));
        QHash<QString, double> sold;
        QHash<QString, Money> soldAmount;
        while (l.next()) {
            lineTotals[l.value(0).toString()] += Money::fromVariant(l.value(1));
            lineQuantities[l.value(0).toString()] += l.value(2).toDouble();
            sold[l.value(3).toString()] += l.value(2).toDouble();
            soldAmount[l.value(3).toString()] += Money::fromVariant(l.value(1));
        }
        QSqlQuery s = db.exec(QStringLiteral("SELECT \"单号\",\"总金额\",\"数量\",\"会员编号\",\"卡内支付\",\"现金支付\",\"找零金额\" FROM \"销售单\""));
        QHash<QString, Money> card, bought;
        QHash<QString, double> boughtQuantity;
        int receipts = 0;
        while (s.next()) {
            ++receipts;
            const QString n = s.value(0).toString();
            // A receipt with no lines fails here, since lineTotals only holds receipt numbers that
            // appear on lines.
            QVERIFY2(lineTotals.contains(n), qPrintable(n));
            QCOMPARE(Money::fromVariant(s.value(1)), lineTotals[n]);
            QCOMPARE(s.value(2).toDouble(), lineQuantities[n]);
            // Card plus cash minus change must equal the lines' total, e.g. 10.00 card + 5.00 cash
            // - 1.50 change = 13.50.
            QCOMPARE(Money::fromVariant(s.value(4)) + Money::fromVariant(s.value(5)) - Money::fromVariant(s.value(6)),
                     lineTotals[n]);
            // Keyed by member number; only keys present in balance are read back below.
            card[s.value(3).toString()] += Money::fromVariant(s.value(4));
            bought[s.value(3).toString()] += Money::fromVariant(s.value(1));
            boughtQuantity[s.value(3).toString()] += s.value(2).toDouble();
        }
        // Together with the orphan-line check above, equal counts mean receipts and line groups
        // match one to one.
        QCOMPARE(lineTotals.size(), receipts);
        // Stock and the goods' sales counters match the posted lines.
        for (auto it = stock.cbegin(); it != stock.cend(); ++it) {
            QCOMPARE(f->goodsReal(it.key(), QStringLiteral("库存数量")), it.value() - sold.value(it.key()));
            QCOMPARE(f->goodsReal(it.key(), QStringLiteral("销售数量")), sold.value(it.key()));
            QCOMPARE(Money::fromVariant(db.scalar(QStringLiteral("SELECT \"销售总额\" FROM \"商品档案\" WHERE \"编号\"=?"), {it.key()})),
                     soldAmount.value(it.key()));
        }
        // Members: balance, purchase totals.
        for (auto it = balance.cbegin(); it != balance.cend(); ++it) {
            QCOMPARE(f->memberMoney(it.key(), QStringLiteral("卡内金额")), it.value() - card.value(it.key()));
            QCOMPARE(f->memberMoney(it.key(), QStringLiteral("购买总额")), bought.value(it.key()));
            QCOMPARE(f->memberReal(it.key(), QStringLiteral("购买数量")), boughtQuantity.value(it.key()));
        }
        // One log line per sale, written with it.
        QCOMPARE(f->count(QStringLiteral("操作日志")), qlonglong(receipts));
    }

private slots:
    void initTestCase()
    {
        f = std::make_unique<SaleFixture>();
        f->addMemberType(QStringLiteral("普通卡"), 0, 99, 95);
        for (int i = 1; i <= 6; ++i) {
            // For example, i = 1 gives "000100001", the member the final posting selects.
            const QString no = QStringLiteral("0001%1").arg(i, 5, 10, QLatin1Char('0'));
            f->addMember(no, QStringLiteral("K%1").arg(i), QStringLiteral("会员%1").arg(i), QStringLiteral("普通卡"),
                         QStringLiteral("1000.00"));
            balance[no] = Money::fromString(QStringLiteral("1000.00"));
        }
        for (int i = 1; i <= 12; ++i) {
            // For example, i = 1 gives "0001000001"; the list price for i = 3 is "3.21", since 3 *
            // 7 % 100 = 21, padded to two digits.
            const QString no = QStringLiteral("000100%1").arg(i, 4, 10, QLatin1Char('0'));
            f->addGoods(no, QStringLiteral("商品%1").arg(i), QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0')),
                        QStringLiteral("%1.%2").arg(i).arg(i * 7 % 100, 2, 10, QLatin1Char('0')), QStringLiteral("0"),
                        QStringLiteral("1.00"), 1000);
            // Matches the stock of 1000 passed to addGoods just above.
            stock[no] = 1000;
        }
    }
    void cleanupTestCase() { f.reset(); }

    void killedTwentyTimes()
    {
        const QString bench = qEnvironmentVariable("ZV_TEST_TOOLS") + QStringLiteral("/tools/zvpos-bench");
        QVERIFY2(QFileInfo(bench).isExecutable(), qPrintable(bench + QStringLiteral(" is missing: build zvpos-bench")));
        // With a fixed seed, every run waits the same delays before its kills.
        QRandomGenerator rng(20260504);
        for (int round = 0; round < 20; ++round) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(bench, benchArguments());
            QVERIFY(p.waitForStarted());
            // bounded excludes its limit, so the wait runs from 150 to 599 ms.
            QThread::msleep(150 + rng.bounded(450));
            // A tool that had already exited would leave the kill, and so the round, testing
            // nothing.
            QVERIFY2(p.state() == QProcess::Running, "the posting loop ended by itself");
            p.kill();
            QVERIFY(p.waitForFinished());
            // Checking after each kill catches a partial sale in the round that left it.
            checkWholeSales();
        }
        QVERIFY2(f->count(QStringLiteral("销售单")) >= 20, "the loop posted too few sales to tell anything");
        qInfo("%lld sales posted by the killed tills", f->count(QStringLiteral("销售单")));

        // The next posting works.
        SaleReceipt r;
        r.NewReceipt(f->dm.OperatorNo, f->dm.PosNo);
        r.member = SaleLookup::SelectMember(f->db(), r, QStringLiteral("000100001")).member;
        r.AppendLine(ListLine(LoadGoods(f->db(), QStringLiteral("0001000001")), QStringLiteral("2")));
        SalePayment pay;
        pay.cash = r.totalAmount;   // the loop may have spent the card into debt
        // Taken just before posting so the count below proves exactly one receipt was added.
        const qlonglong before = f->count(QStringLiteral("销售单"));
        const auto res = SalePosting::PostSale(f->context(), r, pay);
        QVERIFY2(res.ok(), qPrintable(res.message));
        QCOMPARE(f->count(QStringLiteral("销售单")), before + 1);
        checkWholeSales();
    }
};

QTEST_GUILESS_MAIN(TstSaleCrash)
#include "tst_salecrash.moc"
