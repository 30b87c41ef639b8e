#pragma once
// A data module on a fresh business database with goods, members and member
// types for the sale tests, on the engine of the run.
#include "core/TDM.h"
#include "db/ZvError.h"
#include "sales/SaleHolds.h"
#include "sales/SaleLookup.h"
#include "sales/SalePosting.h"
#include "sales/SalePricing.h"
#include "support/TestDb.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

struct SaleFixture {
    TestDb t;
    TDM dm;

    SaleFixture()
    {
        dm.setConnection(t.takeConnection());
        dm.OperatorNo = QStringLiteral("0001");
        dm.OperatorName = QStringLiteral("管理员");
        dm.PosNo = QStringLiteral("001");
        dm.ShopNo = QStringLiteral("0001");
        dm.Filter = GoodsFilter{true, true, true, true, true};
        dm.Param.会员积分规则 = 1;
        dm.Param.会员积分_金额 = Money::fromString(QStringLiteral("10"));
        dm.Param.会员积分_数量 = 3;
    }
    Database &db() { return dm.db(); }
    SaleContext context() { return SaleContext::FromDM(dm); }

    void addGoods(const QString &no, const QString &name, const QString &bar, const QString &list,
                  const QString &minimum = QStringLiteral("0"), const QString &cost = QStringLiteral("0"), double stock = 100,
                  const QString &type = QStringLiteral("食品"), bool points = true, bool discount = true, bool cancelled = false,
                  const QString &pinyin = QString())
    {
        db().exec(QStringLiteral("INSERT INTO \"商品档案\" (\"编号\",\"名称\",\"条形码\",\"拼音简码\",\"类型\",\"零售价\",\"最低售价\","
                                 "\"进货价\",\"库存数量\",\"是否参与积分\",\"是否参与打折\",\"是否注销\") VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
                  {no, name, bar.isEmpty() ? QVariant() : QVariant(bar), pinyin, type, Money::fromString(list).toSql(),
                   Money::fromString(minimum).toSql(), Money::fromString(cost).toSql(), stock, points, discount, cancelled});
    }

    void addMemberType(const QString &name, int low, int high, int rate)
    {
        db().exec(QStringLiteral("INSERT INTO \"会员类型\" (\"类型名称\",\"积分区间(下限)\",\"积分区间(上限)\",\"折扣率\") VALUES (?,?,?,?)"),
                  {name, low, high, rate});
    }

    void addMember(const QString &no, const QString &card, const QString &name, const QString &type,
                   const QString &balance = QStringLiteral("0"), double points = 0, double remainder = 0,
                   const QString &introducer = QString(), const QString &state = QStringLiteral("生效中"),
                   const QVariant &password = QVariant())
    {
        db().exec(QStringLiteral("INSERT INTO \"会员档案\" (\"编号\",\"卡号\",\"姓名\",\"性别\",\"类型\",\"状态\",\"密码\",\"登记日期\","
                                 "\"卡内金额\",\"积分\",\"积分余数\",\"介绍人编号\",\"是否根据积分自动升级\") "
                                 "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                  {no, card, name, QStringLiteral("男"), type, state, password, QDateTime(QDate(2025, 6, 1), QTime(10, 0)),
                   Money::fromString(balance).toSql(), points, remainder, introducer.isEmpty() ? QVariant() : QVariant(introducer),
                   true});
    }

    QVariant value(const QString &sql, const QVariantList &params = {}) { return db().scalar(sql, params); }
    Money memberMoney(const QString &no, const QString &column)
    {
        return Money::fromVariant(value(QStringLiteral("SELECT %1 FROM \"会员档案\" WHERE \"编号\"=?").arg(Dialect::quoteIdent(column)), {no}));
    }
    double memberReal(const QString &no, const QString &column)
    {
        return value(QStringLiteral("SELECT %1 FROM \"会员档案\" WHERE \"编号\"=?").arg(Dialect::quoteIdent(column)), {no}).toDouble();
    }
    QString memberText(const QString &no, const QString &column)
    {
        return value(QStringLiteral("SELECT %1 FROM \"会员档案\" WHERE \"编号\"=?").arg(Dialect::quoteIdent(column)), {no}).toString();
    }
    double goodsReal(const QString &no, const QString &column)
    {
        return value(QStringLiteral("SELECT %1 FROM \"商品档案\" WHERE \"编号\"=?").arg(Dialect::quoteIdent(column)), {no}).toDouble();
    }
    qlonglong count(const QString &table, const QString &where = QString(), const QVariantList &params = {})
    {
        return value(QStringLiteral("SELECT COUNT(*) FROM %1").arg(Dialect::quoteIdent(table))
                         + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
                     params)
            .toLongLong();
    }

    // Every row of the tables a sale writes, as text, for before/after comparisons.
    QStringList snapshot()
    {
        QStringList out;
        const QStringList tables{QStringLiteral("销售单"), QStringLiteral("销售单信息"), QStringLiteral("商品档案"),
                                 QStringLiteral("会员档案"), QStringLiteral("操作日志"), QStringLiteral("销售挂单"),
                                 QStringLiteral("销售挂单信息")};
        for (const QString &table : tables) {
            QSqlQuery q = db().exec(QStringLiteral("SELECT * FROM %1 ORDER BY \"ID\"").arg(Dialect::quoteIdent(table)));
            while (q.next()) {
                QStringList row{table};
                for (int c = 0; c < q.record().count(); ++c) row << q.value(c).toString();
                out << row.join(QLatin1Char('|'));
            }
        }
        return out;
    }
};

// The plans a real-sized goods table gets on a server: each goods of a
// receipt found by its index inside a nested loop (a test's small table would
// get a hash join or a sequential scan, which hide what tills racing for the
// same goods rows do under the real plan).
inline void UseIndexPlans(Database &db)
{
    if (db.engine() != Engine::PostgreSQL) return;
    for (const char *s : {"SET enable_hashjoin=off", "SET enable_mergejoin=off", "SET enable_seqscan=off"})
        db.exec(QString::fromLatin1(s));
}

// What the tills of a test sold of each goods: quantity and amount.
struct GoodsSold {
    double quantity = 0;
    Money amount;
};

// Every goods row of the database against what was sold of it, every goods
// having started with a stock of `start` and no sales: stock = start - sold,
// the sales quantity and amount the sums of its lines.
inline void CheckEveryGoods(SaleFixture &f, const QMap<QString, GoodsSold> &sold, double start = 100)
{
    const RowSet rs = f.db().fetch(QStringLiteral("SELECT \"编号\",\"库存数量\",\"销售数量\",\"销售总额\" FROM \"商品档案\" ORDER BY \"编号\""));
    int seen = 0;
    for (int i = 0; i < rs.rows.size(); ++i) {
        const QString no = rs.value(i, QStringLiteral("编号")).toString().trimmed();
        const GoodsSold s = sold.value(no);
        seen += sold.contains(no);
        const QByteArray what = no.toUtf8();
        QVERIFY2(qAbs(rs.value(i, QStringLiteral("库存数量")).toDouble() - (start - s.quantity)) < 1e-9, what.constData());
        QVERIFY2(qAbs(rs.value(i, QStringLiteral("销售数量")).toDouble() - s.quantity) < 1e-9, what.constData());
        QCOMPARE(Money::fromVariant(rs.value(i, QStringLiteral("销售总额"))).toString(), s.amount.toString());
    }
    QCOMPARE(seen, int(sold.size()));
}

// A line at the goods' list price.
inline SaleLine ListLine(const SaleGoods &g, const QString &quantity, bool gift = false)
{
    SaleLine l = SalePricing::LineAtPrice(g, gift ? Money() : g.零售价, quantity, 100.0);
    l.是否赠送 = gift;
    return l;
}

inline SaleGoods LoadGoods(Database &db, const QString &no)
{
    const RowSet rs = db.fetch(QStringLiteral("SELECT * FROM \"商品档案\" WHERE \"编号\"=?"), {no});
    if (rs.rows.isEmpty()) qFatal("no goods %s", qPrintable(no));
    return SaleGoods::fromRow(rs, 0);
}
