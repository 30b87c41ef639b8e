#include "../sales/SaleFixture.h"

#include "db/LocalCopy.h"
#include "db/PasswordHash.h"
#include "db/RowChanges.h"
#include "sales/OfflineJournal.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

// The local copy follows the server by changed rows; sales journaled
// offline reach the server exactly once, refused ones posted and listed.
class TstOfflineCopy : public QObject {
    Q_OBJECT
    std::unique_ptr<SaleFixture> f;
    QTemporaryDir dir;

    std::unique_ptr<Database> openCopy(const QString &name)
    {
        QString error;
        auto c = LocalCopy::Open(dir.filePath(name), &error);
        if (!c) qFatal("copy: %s", qPrintable(error));
        OfflineJournal::EnsureTables(*c);
        return c;
    }
    QString copyText(Database &c, const QString &sql, const QVariantList &params = {})
    {
        return c.scalar(sql, params).toString();
    }
    OfflineJournal::SendOptions sendOptions() const
    {
        OfflineJournal::SendOptions o;
        o.param = f->dm.Param;
        return o;
    }
    // A receipt of the goods and quantities for a member, read from `db`.
    SaleReceipt receipt(Database &db, const QString &member, const QList<QPair<QString, QString>> &lines, const QString &pos,
                        const QDateTime &at)
    {
        SaleReceipt r;
        r.NewReceipt(f->dm.OperatorNo, pos, at);
        r.member = SaleLookup::SelectMember(db, r, member).member;
        if (!r.member.isChosen()) qFatal("no member %s", qPrintable(member));
        for (const auto &l : lines) r.AppendLine(ListLine(LoadGoods(db, l.first), l.second));
        return r;
    }
    SaleContext offlineContext(Database &copy, const QString &pos)
    {
        SaleContext c = f->context();
        c.db = &copy;
        c.posNo = pos;
        return c;
    }

private slots:
    void init()
    {
        f = std::make_unique<SaleFixture>();
        // The embedded engine stands in for a server here: it gets the change
        // table a server has.
        RowChanges::Ensure(f->db());
        f->addMemberType(QStringLiteral("普通卡"), 0, 99, 100);
        f->addMember(QStringLiteral("M001"), QStringLiteral("K001"), QStringLiteral("张三"), QStringLiteral("普通卡"),
                     QStringLiteral("100.00"));
        f->addMember(QStringLiteral("M002"), QStringLiteral("K002"), QStringLiteral("李四"), QStringLiteral("普通卡"),
                     QStringLiteral("50.00"));
        f->addGoods(QStringLiteral("G001"), QStringLiteral("可乐"), QStringLiteral("6901"), QStringLiteral("3.50"));
        f->addGoods(QStringLiteral("G002"), QStringLiteral("面包"), QStringLiteral("6902"), QStringLiteral("40.00"));
        f->addGoods(QStringLiteral("G003"), QStringLiteral("牛奶"), QStringLiteral("6903"), QStringLiteral("6.00"));
    }
    void cleanup() { f.reset(); }

    void copyFollowsChangedRows()
    {
        QVERIFY(RowChanges::Present(f->db()));
        auto copy = openCopy(QStringLiteral("a.db"));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(dir.filePath(QStringLiteral("a.db"))).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
        QVERIFY(!LocalCopy::Complete(*copy));
        // A second operator whose password hash must stay on the server.
        f->db().exec(QStringLiteral("INSERT INTO \"管理员档案\" (\"编号\",\"姓名\",\"密码\",\"权限类型\") VALUES (?,?,?,?)"),
                     {QStringLiteral("0002"), QStringLiteral("收银员乙"), zv::HashPassword(QStringLiteral("secret-2")),
                      QStringLiteral("系统管理员")});
        const QString own = f->db().scalar(QStringLiteral("SELECT \"编号\" FROM \"管理员档案\" WHERE \"姓名\"=?"), {TestDb::adminName()}).toString();

        LocalCopy::RefreshResult r = LocalCopy::Refresh(f->db(), *copy, {own});
        QVERIFY(r.full);
        QVERIFY(LocalCopy::Complete(*copy));
        QVERIFY(LocalCopy::LastRefresh(*copy).isValid());
        QCOMPARE(copy->scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\"")).toInt(), 3);
        QCOMPARE(copy->scalar(QStringLiteral("SELECT COUNT(*) FROM \"管理员档案\"")).toInt(), 1);
        QCOMPARE(copyText(*copy, QStringLiteral("SELECT \"编号\" FROM \"管理员档案\"")).trimmed(), own.trimmed());
        QVERIFY(!copyText(*copy, QStringLiteral("SELECT \"密码\" FROM \"管理员档案\"")).isEmpty());
        QCOMPARE(copy->scalar(QStringLiteral("SELECT COUNT(*) FROM \"系统参数\"")).toInt(), 1);
        QVERIFY(copy->scalar(QStringLiteral("SELECT COUNT(*) FROM \"操作权限\"")).toInt() >= 1);

        // Nothing changed: nothing is brought over. (On a server a
        // transaction still open elsewhere, another test's on the same
        // server, holds the mark back, and rows changed since it began are
        // read again: harmless, so only the embedded stand-in counts zero.)
        r = LocalCopy::Refresh(f->db(), *copy, {own});
        QVERIFY(!r.full);
        if (f->db().engine() == Engine::SQLite) QCOMPARE(r.rowsChanged, 0);

        // A changed price, a new member, a deleted goods row, a cancelled card.
        f->db().exec(QStringLiteral("UPDATE \"商品档案\" SET \"零售价\"=? WHERE \"编号\"=?"),
                     {Money::fromString(QStringLiteral("3.80")).toSql(), QStringLiteral("G001")});
        f->addMember(QStringLiteral("M003"), QStringLiteral("K003"), QStringLiteral("王五"), QStringLiteral("普通卡"));
        f->db().exec(QStringLiteral("DELETE FROM \"商品档案\" WHERE \"编号\"=?"), {QStringLiteral("G003")});
        f->db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"状态\"=? WHERE \"编号\"=?"), {QStringLiteral("已注销"), QStringLiteral("M002")});
        r = LocalCopy::Refresh(f->db(), *copy, {own});
        QVERIFY(!r.full);
        // The four rows (a server may bring rows changed earlier again, as above).
        if (f->db().engine() == Engine::SQLite) QCOMPARE(r.rowsChanged, 4);
        else QVERIFY2(r.rowsChanged >= 4, qPrintable(QString::number(r.rowsChanged)));
        QCOMPARE(Money::fromVariant(copy->scalar(QStringLiteral("SELECT \"零售价\" FROM \"商品档案\" WHERE \"编号\"=?"), {QStringLiteral("G001")})).toString(),
                 QStringLiteral("3.80"));
        QCOMPARE(copy->scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\" WHERE \"编号\"=?"), {QStringLiteral("G003")}).toInt(), 0);
        QCOMPARE(copy->scalar(QStringLiteral("SELECT COUNT(*) FROM \"会员档案\" WHERE \"编号\"=?"), {QStringLiteral("M003")}).toInt(), 1);
        QCOMPARE(copyText(*copy, QStringLiteral("SELECT \"状态\" FROM \"会员档案\" WHERE \"编号\"=?"), {QStringLiteral("M002")}).trimmed(),
                 QStringLiteral("已注销"));

        // The look-up on the copy finds goods as on the server, with the new price.
        SaleReceipt rec;
        rec.NewReceipt(f->dm.OperatorNo, f->dm.PosNo);
        rec.member = SaleLookup::SelectNoCardMember(*copy, rec).member;
        const auto g = SaleLookup::LookupGoodsOn(f->dm, *copy, rec, QStringLiteral("6901"), SaleLookup::GoodsEntry());
        QCOMPARE(int(g.kind), int(SaleLookup::GoodsResult::Kind::Added));
        QCOMPARE(rec.lines.last().单价.toString(), QStringLiteral("3.80"));
        const auto byName = SaleLookup::LookupGoodsOn(f->dm, *copy, rec, QStringLiteral("面"), SaleLookup::GoodsEntry());
        QCOMPARE(int(byName.kind), int(SaleLookup::GoodsResult::Kind::Added));
        QCOMPARE(rec.lines.last().商品编号, QStringLiteral("G002"));

        // Another operator of this workstation: its row comes over, none else.
        r = LocalCopy::Refresh(f->db(), *copy, {own, QStringLiteral("0002")});
        QCOMPARE(copy->scalar(QStringLiteral("SELECT COUNT(*) FROM \"管理员档案\"")).toInt(), 2);
        r = LocalCopy::Refresh(f->db(), *copy, {QStringLiteral("0002")});
        QCOMPARE(copy->scalar(QStringLiteral("SELECT COUNT(*) FROM \"管理员档案\"")).toInt(), 1);
    }

    // Sales journaled offline: the card pays up to the copy's balance less
    // what this till took offline; sent, each is on the server once with
    // stock and balance exact, and the journal is empty.
    void journalThenSend()
    {
        auto copy = openCopy(QStringLiteral("b.db"));
        LocalCopy::Refresh(f->db(), *copy, {});
        const SaleContext ctx = offlineContext(*copy, QStringLiteral("007"));
        const QDateTime t0(QDate(2026, 12, 1), QTime(9, 0, 0));

        SaleReceipt a = receipt(*copy, QStringLiteral("M001"), {{QStringLiteral("G002"), QStringLiteral("2")}}, QStringLiteral("007"), t0);
        SalePayment payA;
        payA.card = Money::fromString(QStringLiteral("80.00"));
        auto ra = OfflineJournal::Post(ctx, a, payA, t0);
        QVERIFY2(ra.ok(), qPrintable(ra.message));
        QCOMPARE(ra.balanceAfter.toString(), QStringLiteral("20.00"));
        QCOMPARE(OfflineJournal::PendingCard(*copy, QStringLiteral("M001")).toString(), QStringLiteral("80.00"));

        // 40.00 more on a card of which 20.00 are left offline: refused, nothing written.
        SaleReceipt b = receipt(*copy, QStringLiteral("M001"), {{QStringLiteral("G002"), QStringLiteral("1")}}, QStringLiteral("007"), t0);
        SalePayment payB;
        payB.card = Money::fromString(QStringLiteral("40.00"));
        auto rb = OfflineJournal::Post(ctx, b, payB, t0.addSecs(5));
        QVERIFY(!rb.ok());
        QCOMPARE(int(rb.focus), int(SaleField::Card));
        QCOMPARE(OfflineJournal::Waiting(*copy), 1);

        // Cash, and two receipts started in the same second.
        SaleReceipt c = receipt(*copy, QStringLiteral("M002"), {{QStringLiteral("G001"), QStringLiteral("3")}, {QStringLiteral("G003"), QStringLiteral("1")}},
                                QStringLiteral("007"), t0.addSecs(60));
        SaleReceipt d = c;
        SalePayment cashPay;
        cashPay.cash = Money::fromString(QStringLiteral("20.00"));
        cashPay.change = cashPay.cash - c.sumAmount();
        QVERIFY(OfflineJournal::Post(ctx, c, cashPay, t0.addSecs(60)).ok());
        auto rd = OfflineJournal::Post(ctx, d, cashPay, t0.addSecs(60));
        QVERIFY(rd.ok());
        QCOMPARE(rd.number, d.number + QStringLiteral("-2"));
        QCOMPARE(OfflineJournal::Waiting(*copy), 3);
        // The copy's stock went down with the journaled sales.
        QCOMPARE(copy->scalar(QStringLiteral("SELECT \"库存数量\" FROM \"商品档案\" WHERE \"编号\"='G001'")).toDouble(), 94.0);
        QCOMPARE(copy->scalar(QStringLiteral("SELECT \"库存数量\" FROM \"商品档案\" WHERE \"编号\"='G002'")).toDouble(), 98.0);

        const QVector<OfflineJournal::Sent> sent = OfflineJournal::SendAll(f->db(), *copy, sendOptions());
        QCOMPARE(sent.size(), 3);
        for (const auto &s : sent) {
            QVERIFY(!s.skipped);
            QVERIFY(s.refusedOffline.isEmpty());
            QCOMPARE(s.number, s.offlineNumber);
        }
        QCOMPARE(OfflineJournal::Waiting(*copy), 0);
        QCOMPARE(f->count(QStringLiteral("销售单")), 3LL);
        QCOMPARE(f->count(QStringLiteral("销售单信息")), 5LL);
        QCOMPARE(f->count(QStringLiteral("脱机销售记录")), 3LL);
        QCOMPARE(f->memberMoney(QStringLiteral("M001"), QStringLiteral("卡内金额")).toString(), QStringLiteral("20.00"));
        QCOMPARE(f->goodsReal(QStringLiteral("G002"), QStringLiteral("库存数量")), 98.0);
        QCOMPARE(f->goodsReal(QStringLiteral("G001"), QStringLiteral("库存数量")), 94.0);
        // Posted at the time they were sold, as the online posting does (points included).
        QCOMPARE(Database::toDateTime(f->value(QStringLiteral("SELECT \"开单时间\" FROM \"销售单\" WHERE \"单号\"=?"), {a.number})), t0);
        QCOMPARE(f->memberReal(QStringLiteral("M001"), QStringLiteral("积分")), 8.0);
        // The refresh after the sending brings the server's figures: the
        // same, and a sale made on the server since counts too.
        f->db().exec(QStringLiteral("UPDATE \"商品档案\" SET \"库存数量\"=\"库存数量\"-1 WHERE \"编号\"='G001'"));
        LocalCopy::Refresh(f->db(), *copy, {});
        QCOMPARE(copy->scalar(QStringLiteral("SELECT \"库存数量\" FROM \"商品档案\" WHERE \"编号\"='G001'")).toDouble(), 93.0);
        QCOMPARE(copy->scalar(QStringLiteral("SELECT \"库存数量\" FROM \"商品档案\" WHERE \"编号\"='G002'")).toDouble(), 98.0);
        // Sending again sends nothing.
        QCOMPARE(OfflineJournal::SendAll(f->db(), *copy, sendOptions()).size(), 0);
        QCOMPARE(f->count(QStringLiteral("销售单")), 3LL);
    }

    // A number already on the server: the same sale (an online posting whose
    // answer was lost) is skipped; another sale under that number is posted
    // under the next free one.
    void numberAlreadyOnServer()
    {
        auto copy = openCopy(QStringLiteral("c.db"));
        LocalCopy::Refresh(f->db(), *copy, {});
        const QDateTime t0(QDate(2026, 12, 2), QTime(10, 0, 0));
        SaleReceipt online = receipt(f->db(), QStringLiteral("M001"), {{QStringLiteral("G001"), QStringLiteral("1")}}, f->dm.PosNo, t0);
        SaleReceipt journaled = online;
        SalePayment pay;
        pay.cash = online.sumAmount();
        SalePosting::Options o;
        o.now = t0;
        QVERIFY(SalePosting::PostSale(f->context(), online, pay, o).ok());
        QVERIFY(OfflineJournal::Post(offlineContext(*copy, f->dm.PosNo), journaled, pay, t0).ok());

        // A different sale that took the same number offline.
        SaleReceipt other = receipt(*copy, QStringLiteral("M002"), {{QStringLiteral("G003"), QStringLiteral("2")}}, f->dm.PosNo, t0);
        other.number = online.number;
        SaleContext otherTill = offlineContext(*copy, QStringLiteral("002"));
        SalePayment otherPay;
        otherPay.cash = other.sumAmount();
        // (the journal itself keeps numbers unique: it becomes "-2" there)
        QVERIFY(OfflineJournal::Post(otherTill, other, otherPay, t0).ok());

        const auto sent = OfflineJournal::SendAll(f->db(), *copy, sendOptions());
        QCOMPARE(sent.size(), 2);
        QVERIFY(sent[0].skipped);
        QCOMPARE(sent[0].number, online.number);
        QVERIFY(!sent[1].skipped);
        QCOMPARE(f->count(QStringLiteral("销售单"), QStringLiteral("\"单号\"=?"), {online.number}), 1LL);
        QCOMPARE(f->count(QStringLiteral("销售单")), 2LL);
        QCOMPARE(f->goodsReal(QStringLiteral("G001"), QStringLiteral("库存数量")), 99.0);
        QCOMPARE(f->goodsReal(QStringLiteral("G003"), QStringLiteral("库存数量")), 98.0);

        // A different sale under a number the server has: posted under the
        // next free one ("-2" went to the other till's sale above).
        auto copy2 = openCopy(QStringLiteral("c2.db"));
        LocalCopy::Refresh(f->db(), *copy2, {});
        SaleReceipt clash = receipt(*copy2, QStringLiteral("M002"), {{QStringLiteral("G002"), QStringLiteral("1")}}, f->dm.PosNo, t0);
        clash.number = online.number;
        SalePayment clashPay;
        clashPay.cash = clash.sumAmount();
        QVERIFY(OfflineJournal::Post(offlineContext(*copy2, QStringLiteral("003")), clash, clashPay, t0).ok());
        const auto sent2 = OfflineJournal::SendAll(f->db(), *copy2, sendOptions());
        QCOMPARE(sent2.size(), 1);
        QVERIFY(!sent2[0].skipped);
        QCOMPARE(sent2[0].number, online.number + QStringLiteral("-3"));
        QCOMPARE(f->goodsReal(QStringLiteral("G002"), QStringLiteral("库存数量")), 99.0);
    }

    // The server answers no more at the commit of an online posting that
    // did commit: the sale goes into the journal with the number and time
    // it got, and the sender finds it on the server.
    void commitAnswerLost()
    {
        auto copy = openCopy(QStringLiteral("e.db"));
        LocalCopy::Refresh(f->db(), *copy, {});
        const QDateTime t0(QDate(2026, 12, 4), QTime(12, 0, 0));
        SaleReceipt r = receipt(f->db(), QStringLiteral("M001"), {{QStringLiteral("G002"), QStringLiteral("1")}}, f->dm.PosNo, t0);
        SalePayment pay;
        pay.card = r.sumAmount();
        SalePosting::Options o;
        o.now = t0;
        o.afterCommit = [] { throw ZvError(QStringLiteral("lost"), ZvError::Kind::ConnectionLost); };
        QVERIFY_THROWS_EXCEPTION(ZvError, SalePosting::PostSale(f->context(), r, pay, o));
        QVERIFY(!r.reservedNumber.isEmpty());
        const auto j = OfflineJournal::Post(offlineContext(*copy, f->dm.PosNo), r, pay, t0.addSecs(40));
        QVERIFY2(j.ok(), qPrintable(j.message));
        QCOMPARE(j.time, t0);
        const auto sent = OfflineJournal::SendAll(f->db(), *copy, sendOptions());
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent[0].skipped);
        QCOMPARE(f->count(QStringLiteral("销售单")), 1LL);
        QCOMPARE(f->memberMoney(QStringLiteral("M001"), QStringLiteral("卡内金额")).toString(), QStringLiteral("60.00"));
    }

    // A copy made from another database: read whole again from this one,
    // and its journaled sales are never sent here.
    void copyOfAnotherDatabase()
    {
        TestDb other;
        RowChanges::Ensure(other.db());
        other.db().exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"零售价\",\"库存数量\") VALUES (?,?,?,?)"),
                        {QStringLiteral("X1"), QStringLiteral("别处商品"), Money::fromString(QStringLiteral("9.00")).toSql(), 5});
        auto copy = openCopy(QStringLiteral("d.db"));
        LocalCopy::Refresh(other.db(), *copy, {});
        QCOMPARE(LocalCopy::CopiedFrom(*copy), LocalCopy::ServerIdentity(other.settings()));
        SaleContext ctx = offlineContext(*copy, QStringLiteral("005"));
        SaleReceipt r;
        r.NewReceipt(f->dm.OperatorNo, QStringLiteral("005"));
        r.member = SaleLookup::SelectNoCardMember(*copy, r).member;
        r.AppendLine(ListLine(LoadGoods(*copy, QStringLiteral("X1")), QStringLiteral("1")));
        SalePayment pay;
        pay.cash = r.sumAmount();
        QVERIFY(OfflineJournal::Post(ctx, r, pay).ok());

        bool refused = false;
        try {
            OfflineJournal::SendAll(f->db(), *copy, sendOptions());
        } catch (const ZvError &) {
            refused = true;
        }
        QVERIFY(refused);
        QCOMPARE(OfflineJournal::Waiting(*copy), 1);
        QCOMPARE(f->count(QStringLiteral("销售单")), 0LL);
        // Sent where it was made; then the copy follows this database, whole.
        QCOMPARE(OfflineJournal::SendAll(other.db(), *copy, sendOptions()).size(), 1);
        QCOMPARE(other.db().scalar(QStringLiteral("SELECT COUNT(*) FROM \"销售单\"")).toInt(), 1);
        const LocalCopy::RefreshResult rr = LocalCopy::Refresh(f->db(), *copy, {});
        QVERIFY(rr.full);
        QCOMPARE(copy->scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\" WHERE \"编号\"=?"), {QStringLiteral("X1")}).toInt(), 0);
        QCOMPARE(copy->scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\"")).toInt(), 3);
    }

    // Two tills offline each take 80.00 from a card of 100.00: both sales
    // are posted (the money was taken), the second one listed with the reason.
    void cardOverdrawnByTwoTills()
    {
        auto till1 = openCopy(QStringLiteral("t1.db"));
        auto till2 = openCopy(QStringLiteral("t2.db"));
        LocalCopy::Refresh(f->db(), *till1, {});
        LocalCopy::Refresh(f->db(), *till2, {});
        const QDateTime t0(QDate(2026, 12, 3), QTime(11, 0, 0));
        SaleReceipt a = receipt(*till1, QStringLiteral("M001"), {{QStringLiteral("G002"), QStringLiteral("2")}}, QStringLiteral("001"), t0);
        SaleReceipt b = receipt(*till2, QStringLiteral("M001"), {{QStringLiteral("G002"), QStringLiteral("2")}}, QStringLiteral("002"), t0.addSecs(30));
        SalePayment pay;
        pay.card = Money::fromString(QStringLiteral("80.00"));
        QVERIFY(OfflineJournal::Post(offlineContext(*till1, QStringLiteral("001")), a, pay, t0).ok());
        QVERIFY(OfflineJournal::Post(offlineContext(*till2, QStringLiteral("002")), b, pay, t0.addSecs(30)).ok());
        // Meanwhile the card of the other member is cancelled on the server.
        SaleReceipt c = receipt(*till2, QStringLiteral("M002"), {{QStringLiteral("G001"), QStringLiteral("1")}}, QStringLiteral("002"), t0.addSecs(60));
        SalePayment cashPay;
        cashPay.cash = c.sumAmount();
        QVERIFY(OfflineJournal::Post(offlineContext(*till2, QStringLiteral("002")), c, cashPay, t0.addSecs(60)).ok());
        f->db().exec(QStringLiteral("UPDATE \"会员档案\" SET \"状态\"=? WHERE \"编号\"=?"), {QStringLiteral("已注销"), QStringLiteral("M002")});

        const auto s1 = OfflineJournal::SendAll(f->db(), *till1, sendOptions());
        const auto s2 = OfflineJournal::SendAll(f->db(), *till2, sendOptions());
        QCOMPARE(s1.size(), 1);
        QVERIFY(s1[0].refusedOffline.isEmpty());
        QCOMPARE(s2.size(), 2);
        QVERIFY(!s2[0].refusedOffline.isEmpty());
        QVERIFY(!s2[1].refusedOffline.isEmpty());
        QCOMPARE(s2[1].refusedOffline, QStringLiteral("该会员处于注销状态，不能进行销售"));
        QCOMPARE(f->count(QStringLiteral("销售单")), 3LL);
        QCOMPARE(f->memberMoney(QStringLiteral("M001"), QStringLiteral("卡内金额")).toString(), QStringLiteral("-60.00"));
        QCOMPARE(f->goodsReal(QStringLiteral("G002"), QStringLiteral("库存数量")), 96.0);
        // Listed for the manager: the two refused ones, with their reasons.
        QCOMPARE(f->count(QStringLiteral("脱机销售记录"), QStringLiteral("\"原因\"<>''")), 2LL);
        QCOMPARE(f->value(QStringLiteral("SELECT \"原因\" FROM \"脱机销售记录\" WHERE \"脱机单号\"=? AND \"收银机\"=?"),
                          {b.number, QStringLiteral("002")}).toString(),
                 s2[0].refusedOffline);
        QCOMPARE(f->value(QStringLiteral("SELECT \"卡内支付\" FROM \"脱机销售记录\" WHERE \"脱机单号\"=? AND \"收银机\"=?"),
                          {b.number, QStringLiteral("002")}).toDouble(), 80.0);
    }
};

QTEST_GUILESS_MAIN(TstOfflineCopy)
#include "tst_offlinecopy.moc"
