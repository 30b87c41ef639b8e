/*
 * Carries out the stock dialogs' writes: stock-in and supplier-return lines, stocktaking counts
 * and loss write-offs with their corrections, and the deletion of supplier lines. An operation
 * checks its input, opens a Transaction, reads the record or goods row it needs, writes its own
 * record row and moves the "商品档案" counters by relative amounts, commits, and only then logs. A
 * non-empty OpResult message means the operation returned before commit(). Stock-in and return
 * share one code path through LineKind, which supplies table and column names and the sign of the
 * movement.
 */
#include "stock/StockMovements.h"

#include "db/Database.h"
#include "db/ZvError.h"

#include <cmath>

namespace stock {
namespace {

QVariant money(Money m) { return m.toSql(); }
// Binds a date as a datetime at midnight, so a day compares as its first instant;
// UncountedCondition builds its half-open day range on this.
QVariant day(const QDate &d) { return Database::sqlDateTime(QDateTime(d, QTime(0, 0))); }
// Only PostgreSQL gets a row-locking suffix; on any other engine the SELECT is left unchanged.
QString lock(Database &db) { return db.engine() == Engine::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString(); }
// An amount column plus a bound amount, rounded in the statement.
QString plusAmount(const QString &column)
{
    // Builds a SET clause adding one bound amount to the column, wrapped by Money::SqlRounded; it
    // consumes exactly one ? placeholder, so its parameter must sit at that clause's position in
    // the caller's list.
    return QStringLiteral("\"%1\"=%2").arg(column, Money::SqlRounded(QStringLiteral("\"%1\"+CAST(? AS NUMERIC)").arg(column)));
}
// Rounds to the nearest integer, so a stored 2.9999 becomes 3 instead of truncating to 2.
qint64 whole(const QVariant &v) { return qint64(std::llround(v.toDouble())); }

QString goneMessage() { return QStringLiteral("从商品档案中已经找不到该商品信息，可以已经被删除了"); }
QString recordGoneMessage() { return QStringLiteral("找不到当前的记录信息，可能已经被删除了"); }

void log(const StockContext &ctx, const QString &event)
{
    TDM::WriteLog(*ctx.db, ctx.operatorName, ctx.posNo, event);
}

// Looks the goods row up by its trimmed number, at most one row; forUpdate adds the lock where the
// engine has one. Text columns come back trimmed, and a missing row yields nullopt, which each
// caller turns into a message.
std::optional<GoodsRow> readGoods(Database &db, const QString &goodsNo, bool forUpdate)
{
    const RowSet rs = db.fetch(QStringLiteral("SELECT \"ID\",\"编号\",\"条形码\",\"辅助条码\",\"名称\",\"类型\",\"库存数量\",\"进货价\","
                                              "\"零售价\" FROM \"商品档案\" WHERE \"编号\"=?")
                                   + (forUpdate ? lock(db) : QString()),
                               {goodsNo.trimmed()}, 1);
    if (rs.rows.isEmpty()) return std::nullopt;
    GoodsRow g;
    auto s = [&](const char *c) { return rs.value(0, QString::fromUtf8(c)).toString().trimmed(); };
    g.id = rs.value(0, QStringLiteral("ID")).toLongLong();
    g.编号 = s("编号"); g.条形码 = s("条形码"); g.辅助条码 = s("辅助条码"); g.名称 = s("名称"); g.类型 = s("类型");
    g.库存数量 = rs.value(0, QStringLiteral("库存数量")).toDouble();
    g.进货价 = Money::fromVariant(rs.value(0, QStringLiteral("进货价")));
    g.零售价 = Money::fromVariant(rs.value(0, QStringLiteral("零售价")));
    return g;
}

// The two kinds of supplier line: stock-in raises, a return lowers.
struct LineKind {
    QString table, quantity, price, total, date, logName, quantityLabel;
    int sign;
};
const LineKind &inKind()
{
    static const LineKind k{QStringLiteral("商品进货信息"), QStringLiteral("进货数"), QStringLiteral("进货价"),
                            QStringLiteral("进货总额"), QStringLiteral("进货日期"), QStringLiteral("进货信息"),
                            QStringLiteral("进货数量"), +1};
    return k;
}
const LineKind &backKind()
{
    static const LineKind k{QStringLiteral("商品退货信息"), QStringLiteral("退货数"), QStringLiteral("退货价"),
                            QStringLiteral("退货总额"), QStringLiteral("退货日期"), QStringLiteral("退货信息"),
                            QStringLiteral("退货数量"), -1};
    return k;
}

// The goods' descriptive columns come from the goods row, not from the line; an invalid line date
// falls back to ctx.today.
qint64 insertLine(const StockContext &ctx, const LineKind &k, const StockLine &l, const GoodsRow &g)
{
    return ctx.db->insert(
        QStringLiteral("INSERT INTO \"%1\" (\"店号\",\"单号\",\"商品编号\",\"商品条形码\",\"商品辅助条码\",\"商品名称\",\"商品类型\","
                       "\"供应商\",\"%2\",\"%3\",\"%4\",\"%5\",\"操作员\") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)")
            .arg(k.table, k.quantity, k.price, k.total, k.date),
        {ctx.shopNo.trimmed(), l.单号.trimmed(), g.编号, g.条形码, g.辅助条码, g.名称, g.类型, l.供应商.trimmed(), l.quantity,
         money(l.price), money(l.total), day(l.date.isValid() ? l.date : ctx.today), ctx.operatorName.trimmed()});
}

OpResult correctLine(const StockContext &ctx, const LineKind &k, qint64 id, qint64 quantity, Money price,
                     const QString &supplier, const QDate &date)
{
    OpResult r;
    Database &db = *ctx.db;
    const QString qn = k.sign > 0 ? QStringLiteral("进货数") : QStringLiteral("退货数");
    const QString pn = k.sign > 0 ? QStringLiteral("进货价") : QStringLiteral("退货价");
    // Both checks return before the transaction opens, so refused input touches nothing.
    if (quantity <= 0) { r.message = qn + QStringLiteral("不能小于等于零,请您重新输入"); return r; }
    if (price.fen() <= 0) { r.message = pn + QStringLiteral("不能小于等于零,请您重新输入"); return r; }
    Transaction tx(db);
    const RowSet rs = db.fetch(QStringLiteral("SELECT * FROM \"%1\" WHERE \"ID\"=?").arg(k.table) + lock(db), {id}, 1);
    if (rs.rows.isEmpty()) { r.message = recordGoneMessage(); return r; }
    const qint64 oldQuantity = whole(rs.value(0, k.quantity));
    const Money oldTotal = Money::fromVariant(rs.value(0, k.total));
    const QString goodsNo = rs.value(0, QStringLiteral("商品编号")).toString().trimmed();
    const QString name = rs.value(0, QStringLiteral("商品名称")).toString().trimmed();
    // The stored total is replaced, never kept: price 2.50 and quantity 4 give 10.00.
    const Money total = price.times(double(quantity));
    db.exec(QStringLiteral("UPDATE \"%1\" SET \"%2\"=?,\"%3\"=?,\"%4\"=?,\"供应商\"=?,\"%5\"=? WHERE \"ID\"=?")
                .arg(k.table, k.quantity, k.price, k.total, k.date),
            {quantity, money(price), money(total), supplier.trimmed(), day(date.isValid() ? date : ctx.today), id});
    // Example: a stock-in corrected from 10 to 7 gives dq = -3; a return corrected from 5 to 8
    // gives dq = -1 × 3 = -3, since a larger return takes more stock away. dt follows the same
    // sign rule for the purchase total.
    const qint64 dq = k.sign * (quantity - oldQuantity);
    const Money dt = k.sign > 0 ? total - oldTotal : oldTotal - total;
    // The stock follows only a correction of the goods' latest line.
    const RowSet latest = db.fetch(QStringLiteral("SELECT \"ID\" FROM \"%1\" WHERE \"商品编号\"=? ORDER BY \"%2\" DESC,\"ID\" DESC LIMIT 1")
                                       .arg(k.table, k.date),
                                   {goodsNo}, 1);
    // The latest line is looked up after the line's UPDATE, so a changed date decides whether the
    // corrected line counts as latest.
    const bool isLatest = !latest.rows.isEmpty() && latest.rows[0].value(0).toLongLong() == id;
    // The stock clause and its extra dq are added together: {dq, dq, dt, goodsNo} when latest,
    // {dq, dt, goodsNo} otherwise; the lists must stay in step with the clause.
    db.exec(QStringLiteral("UPDATE \"商品档案\" SET %1\"进货数量\"=\"进货数量\"+?,%2 WHERE \"编号\"=?")
                .arg(isLatest ? QStringLiteral("\"库存数量\"=\"库存数量\"+?,") : QString(), plusAmount(QStringLiteral("进货总额"))),
            isLatest ? QVariantList{dq, dq, money(dt), goodsNo} : QVariantList{dq, money(dt), goodsNo});
    tx.commit();
    log(ctx, QStringLiteral("修改[%1],;商品编号：").arg(k.logName) + goodsNo + QStringLiteral(";商品名称：") + name);
    return r;
}

// The goods row is not touched, so stock and purchase totals keep the deleted line's effect.
OpResult deleteLine(const StockContext &ctx, const LineKind &k, qint64 id)
{
    OpResult r;
    Database &db = *ctx.db;
    Transaction tx(db);
    const RowSet rs = db.fetch(QStringLiteral("SELECT * FROM \"%1\" WHERE \"ID\"=?").arg(k.table) + lock(db), {id}, 1);
    if (rs.rows.isEmpty()) { r.message = recordGoneMessage(); return r; }
    auto s = [&](const QString &c) { return rs.value(0, c).toString().trimmed(); };
    // The log text is built before the DELETE, while the row's number, goods, quantity and total
    // are still readable.
    const QString event = QStringLiteral("删除[%1];单号:").arg(k.logName) + s(QStringLiteral("单号")) + QStringLiteral(";商品编号:")
        + s(QStringLiteral("商品编号")) + QStringLiteral(";商品名称:") + s(QStringLiteral("商品名称")) + QStringLiteral(";")
        + k.quantity + QStringLiteral(":") + NumberText(rs.value(0, k.quantity).toDouble()) + QStringLiteral(";") + k.total
        + QStringLiteral(":") + Money::fromVariant(rs.value(0, k.total)).toString();
    db.exec(QStringLiteral("DELETE FROM \"%1\" WHERE \"ID\"=?").arg(k.table), {id});
    tx.commit();
    log(ctx, event);
    return r;
}

QString logLine(const LineKind &k, const GoodsRow &g, const StockLine &l)
{
    return QStringLiteral("添加新的[%1],;商品编号：").arg(k.logName) + g.编号 + QStringLiteral(";商品名称：") + g.名称
        + QStringLiteral(";") + k.quantityLabel + QStringLiteral("：") + QString::number(l.quantity) + QStringLiteral(";")
        + k.total + QStringLiteral("：") + l.total.toString();
}

} // namespace

// today is fixed when the context is built, so a context kept past midnight still dates new rows
// with the earlier day.
StockContext StockContext::FromDM(TDM &dm)
{
    StockContext c;
    c.db = &dm.db();
    c.shopNo = dm.ShopNo;
    c.operatorName = dm.OperatorName;
    c.posNo = dm.PosNo;
    c.returnPriceBasis = dm.Param.退货时退货价的依据;
    c.today = QDate::currentDate();
    return c;
}

std::optional<GoodsRow> LoadGoods(Database &db, const QString &goodsNo) { return readGoods(db, goodsNo, false); }

std::optional<qint64> ParseQuantity(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0 || v != std::floor(v) || v > 1e12) return std::nullopt;
    return qint64(v);
}

// Whole values under 1e15 print as integers (10.0 gives "10"); anything else, NaN and infinities
// included, uses up to 15 significant digits.
QString NumberText(double v)
{
    if (v == std::floor(v) && std::fabs(v) < 1e15) return QString::number(qint64(v));
    return QString::number(v, 'g', 15);
}

// --- Stock-in -----------------------------------------------------------------
OpResult StockIn(const StockContext &ctx, const StockLine &l)
{
    OpResult r;
    Database &db = *ctx.db;
    // A positive quantity also keeps the average's divisor (stock on hand + quantity) above zero.
    if (l.quantity <= 0) { r.message = QStringLiteral("进货的数量不能为空,或是为零"); return r; }
    Transaction tx(db);
    // No lock is needed here: the UPDATE below is relative and re-matches the row by number, and a
    // vanished row shows as zero rows affected.
    const auto g = readGoods(db, l.商品编号, false);
    if (!g) { r.message = goneMessage(); return r; }
    // The line is inserted first; when the goods update then matches no row, the function returns
    // without commit().
    insertLine(ctx, inKind(), l, *g);
    // The average over the stock on hand (a stock below 0 counts as none),
    // from the row as it is when the statement runs.
    const QString onHand = QStringLiteral("(CASE WHEN \"库存数量\">0 THEN \"库存数量\" ELSE 0 END)");
    // Example: stock 10 at 3.00, buying 5 for 20.00 gives (20.00 + 3.00 × 10) / (10 + 5) = 3.33;
    // with stock -4 the on-hand part is 0 and the price becomes 20.00 / 5 = 4.00. The 1.0* avoids
    // integer division.
    const QString average = Money::SqlRounded(
        QStringLiteral("1.0*(CAST(? AS NUMERIC)+\"进货价\"*%1)/(%1+?)").arg(onHand), 2);
    // "进货价" is assigned first, so the average reads the stock before this statement raises it.
    // Parameters follow placeholder order: total and quantity for the average, then stock,
    // purchase quantity, purchase total, goods number.
    const QSqlQuery q = db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"进货价\"=%1,\"库存数量\"=\"库存数量\"+?,"
                                               "\"进货数量\"=\"进货数量\"+?,%2 WHERE \"编号\"=?")
                                    .arg(average, plusAmount(QStringLiteral("进货总额"))),
                                {money(l.total), l.quantity, l.quantity, l.quantity, money(l.total), g->编号});
    if (q.numRowsAffected() < 1) { r.message = goneMessage(); return r; }
    tx.commit();
    log(ctx, logLine(inKind(), *g, l));
    return r;
}

OpResult CorrectStockIn(const StockContext &ctx, qint64 id, qint64 quantity, Money price, const QString &supplier,
                        const QDate &date)
{
    return correctLine(ctx, inKind(), id, quantity, price, supplier, date);
}

OpResult DeleteStockIn(const StockContext &ctx, qint64 id) { return deleteLine(ctx, inKind(), id); }

// --- Returns to supplier ------------------------------------------------------
Money OfferedReturnPrice(Database &db, int basis, const QString &supplier, const GoodsRow &g)
{
    // A basis other than 1 or 2 runs no query and falls to the goods price. Example: last stock-in
    // 3.20, highest 3.50, goods price 3.00 give 3.20, 3.50 or 3.00 for bases 1, 2 and 0.
    RowSet rs;
    if (basis == 1)
        rs = db.fetch(QStringLiteral("SELECT \"进货价\" FROM \"商品进货信息\" WHERE \"供应商\"=? AND \"商品编号\"=? "
                                     "ORDER BY \"进货日期\" DESC,\"ID\" DESC LIMIT 1"),
                      {supplier.trimmed(), g.编号}, 1);
    else if (basis == 2)
        rs = db.fetch(QStringLiteral("SELECT MAX(\"进货价\") FROM \"商品进货信息\" WHERE \"供应商\"=? AND \"商品编号\"=?"),
                      {supplier.trimmed(), g.编号}, 1);
    // MAX over no rows returns one NULL row, hence the isNull check next to the empty check.
    if (rs.rows.isEmpty() || rs.rows[0].value(0).isNull()) return g.进货价;
    return Money::fromVariant(rs.rows[0].value(0));
}

OpResult SupplierReturn(const StockContext &ctx, const StockLine &l)
{
    OpResult r;
    Database &db = *ctx.db;
    if (l.quantity <= 0) { r.message = QStringLiteral("退货的数量不能为空,或是为零"); return r; }
    Transaction tx(db);
    const auto g = readGoods(db, l.商品编号, false);
    if (!g) { r.message = goneMessage(); return r; }
    insertLine(ctx, backKind(), l, *g);
    // The value left over the stock left; when either is 0 or less the
    // price stays.
    const QString value = QStringLiteral("(\"进货价\"*\"库存数量\"-CAST(? AS NUMERIC))");
    // Example: stock 10 at 3.00 is worth 30.00; returning 4 for 14.00 leaves 16.00 over 6, so the
    // price becomes 2.67. Returning all 10 leaves stock 0 and the price stays 3.00.
    const QString price = QStringLiteral("CASE WHEN \"库存数量\"-?>0 AND %1>0 THEN %2 ELSE \"进货价\" END")
                              .arg(value, Money::SqlRounded(QStringLiteral("1.0*%1/(\"库存数量\"-?)").arg(value), 2));
    // Placeholders run quantity, total, total, quantity inside the price CASE, then stock,
    // purchase quantity, the negated total for "进货总额", goods number and the guard. The guard makes
    // a return above the current stock, or a vanished goods row, match no row.
    const QSqlQuery q = db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"进货价\"=%1,\"库存数量\"=\"库存数量\"-?,"
                                               "\"进货数量\"=\"进货数量\"-?,%2 WHERE \"编号\"=? AND \"库存数量\">=?")
                                    .arg(price, plusAmount(QStringLiteral("进货总额"))),
                                {l.quantity, money(l.total), money(l.total), l.quantity, l.quantity, l.quantity,
                                 money(-l.total), g->编号, l.quantity});
    if (q.numRowsAffected() < 1) { r.message = QStringLiteral("退货数量不能大于库存数量"); return r; }
    tx.commit();
    log(ctx, logLine(backKind(), *g, l));
    return r;
}

OpResult CorrectSupplierReturn(const StockContext &ctx, qint64 id, qint64 quantity, Money price, const QString &supplier,
                               const QDate &date)
{
    return correctLine(ctx, backKind(), id, quantity, price, supplier, date);
}

OpResult DeleteSupplierReturn(const StockContext &ctx, qint64 id) { return deleteLine(ctx, backKind(), id); }

// --- Stocktaking --------------------------------------------------------------
CountDifference Difference(double recorded, double counted, Money cost, Money retail)
{
    CountDifference d;
    if (counted < recorded) {
        d.shortage = recorded - counted;
        d.shortageValue = cost.times(d.shortage);
    } else if (counted > recorded) {
        d.surplus = counted - recorded;
        d.surplusValue = retail.times(d.surplus);
    }
    return d;
}

CountResult StoreCount(const StockContext &ctx, const QString &goodsNo, qint64 counted, const QDate &date)
{
    CountResult r;
    Database &db = *ctx.db;
    // A count of 0 is accepted; only negatives are refused.
    if (counted < 0) { r.message = QStringLiteral("盘点的数量不能小于零"); return r; }
    Transaction tx(db);
    // Read with the lock, since this stock becomes "电脑记录库存数量" and the base of the difference.
    const auto g = readGoods(db, goodsNo, true);
    if (!g) { r.message = goneMessage(); return r; }
    r.recorded = g->库存数量;
    r.difference = Difference(g->库存数量, double(counted), g->进货价, g->零售价);
    const CountDifference &d = r.difference;
    db.insert(QStringLiteral("INSERT INTO \"商品盘点\" (\"店号\",\"商品编号\",\"商品条形码\",\"商品辅助条码\",\"商品名称\",\"商品类型\","
                             "\"电脑记录库存数量\",\"实际盘点库存数量\",\"进货价\",\"零售价\",\"盘盈数量\",\"盘盈金额\",\"盘亏数量\","
                             "\"盘亏金额\",\"盘点日期\",\"操作员\") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
              {ctx.shopNo.trimmed(), g->编号, g->条形码, g->辅助条码, g->名称, g->类型, g->库存数量, counted, money(g->进货价),
               money(g->零售价), d.surplus, money(d.surplusValue), d.shortage, money(d.shortageValue),
               day(date.isValid() ? date : ctx.today), ctx.operatorName.trimmed()});
    // The stock becomes the count: moved by its difference to the stock on
    // record, which is locked (a server) or written by no one else (SQLite's
    // write transaction) until the commit.
    db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"库存数量\"=\"库存数量\"+?,\"盘盈数量\"=\"盘盈数量\"+?,%1,"
                           "\"盘亏数量\"=\"盘亏数量\"+?,%2 WHERE \"编号\"=?")
                .arg(plusAmount(QStringLiteral("盘盈总额")), plusAmount(QStringLiteral("盘亏总额"))),
            {double(counted) - g->库存数量, d.surplus, money(d.surplusValue), d.shortage, money(d.shortageValue), g->编号});
    tx.commit();
    log(ctx, QStringLiteral("添加新的[商品盘点信息],商品类型：") + g->类型 + QStringLiteral(";商品编号：") + g->编号
            + QStringLiteral(";商品名称：") + g->名称 + QStringLiteral(";商品条形码：") + g->条形码
            + QStringLiteral(";商品辅助条码：") + g->辅助条码 + QStringLiteral(";电脑记录现存数：") + NumberText(g->库存数量)
            + QStringLiteral(";实际盘点现存数：") + QString::number(counted));
    return r;
}

OpResult CorrectCount(const StockContext &ctx, qint64 id, qint64 counted)
{
    OpResult r;
    Database &db = *ctx.db;
    if (counted < 0) { r.message = QStringLiteral("实际盘点库存数量不能小于零,请您重新输入"); return r; }
    Transaction tx(db);
    const RowSet rs = db.fetch(QStringLiteral("SELECT * FROM \"商品盘点\" WHERE \"ID\"=?") + lock(db), {id}, 1);
    if (rs.rows.isEmpty()) { r.message = recordGoneMessage(); return r; }
    const QString goodsNo = rs.value(0, QStringLiteral("商品编号")).toString().trimmed();
    const auto g = readGoods(db, goodsNo, true);
    if (!g) {
        r.message = QStringLiteral("从商品档案中已经找不到该商品信息，可以已经被删除了，所以也没法进行盘点信息的修改");
        return r;
    }
    // The record's own stock on record and prices are reused, so the new difference is taken
    // against the same base as the old one.
    const double recorded = rs.value(0, QStringLiteral("电脑记录库存数量")).toDouble();
    const double oldCount = rs.value(0, QStringLiteral("实际盘点库存数量")).toDouble();
    const double oldSurplus = rs.value(0, QStringLiteral("盘盈数量")).toDouble();
    const double oldShortage = rs.value(0, QStringLiteral("盘亏数量")).toDouble();
    const Money oldSurplusValue = Money::fromVariant(rs.value(0, QStringLiteral("盘盈金额")));
    const Money oldShortageValue = Money::fromVariant(rs.value(0, QStringLiteral("盘亏金额")));
    const CountDifference d = Difference(recorded, double(counted), Money::fromVariant(rs.value(0, QStringLiteral("进货价"))),
                                         Money::fromVariant(rs.value(0, QStringLiteral("零售价"))));
    db.exec(QStringLiteral("UPDATE \"商品盘点\" SET \"实际盘点库存数量\"=?,\"盘盈数量\"=?,\"盘盈金额\"=?,\"盘亏数量\"=?,\"盘亏金额\"=? "
                           "WHERE \"ID\"=?"),
            {counted, d.surplus, money(d.surplusValue), d.shortage, money(d.shortageValue), id});
    const RowSet latest = db.fetch(QStringLiteral("SELECT \"ID\" FROM \"商品盘点\" WHERE \"商品编号\"=? "
                                                  "ORDER BY \"盘点日期\" DESC,\"ID\" DESC LIMIT 1"),
                                   {goodsNo}, 1);
    const bool isLatest = !latest.rows.isEmpty() && latest.rows[0].value(0).toLongLong() == id;
    // Example: recorded 10, old count 7 (shortage 3), new count 12 (surplus 2) give surplus +2 and
    // shortage -3, plus a stock move of +5 when latest. The optional stock value goes first,
    // matching the optional clause at the start of the SET list.
    QVariantList params;
    if (isLatest) params << double(counted) - oldCount;
    params << d.surplus - oldSurplus << money(d.surplusValue - oldSurplusValue) << d.shortage - oldShortage
           << money(d.shortageValue - oldShortageValue) << goodsNo;
    db.exec(QStringLiteral("UPDATE \"商品档案\" SET %1\"盘盈数量\"=\"盘盈数量\"+?,%2,\"盘亏数量\"=\"盘亏数量\"+?,%3 WHERE \"编号\"=?")
                .arg(isLatest ? QStringLiteral("\"库存数量\"=\"库存数量\"+?,") : QString(), plusAmount(QStringLiteral("盘盈总额")),
                     plusAmount(QStringLiteral("盘亏总额"))),
            params);
    tx.commit();
    log(ctx, QStringLiteral("修改[商品盘点信息],;商品编号：") + goodsNo + QStringLiteral(";商品名称：") + g->名称
            + QStringLiteral(";被修改的盘点表ID：") + QString::number(id));
    return r;
}

// end.addDays(1) makes the range half-open: with end the 31st, counts before the next day's
// midnight match, so any time on the end day counts; the registration bound works the same way.
SqlFragment UncountedCondition(const QDate &start, const QDate &end)
{
    // NOT EXISTS: a count row without a goods number leaves the list whole.
    // Goods without a registration date were there before any period.
    return SqlFragment(QStringLiteral("NOT EXISTS (SELECT 1 FROM \"商品盘点\" p WHERE p.\"商品编号\"=\"商品档案\".\"编号\" "
                                      "AND p.\"盘点日期\">=? AND p.\"盘点日期\"<?) AND (\"登记日期\" IS NULL OR \"登记日期\"<?)"),
                       {day(start), day(end.addDays(1)), day(end.addDays(1))});
}

// --- Loss write-off -----------------------------------------------------------
OpResult WriteOff(const StockContext &ctx, const QString &goodsNo, qint64 quantity, const QDate &date)
{
    OpResult r;
    Database &db = *ctx.db;
    if (quantity <= 0) { r.message = QStringLiteral("报损的数量不能为空,或是为零"); return r; }
    Transaction tx(db);
    const auto g = readGoods(db, goodsNo, true);
    if (!g) { r.message = goneMessage(); return r; }
    // Valued at the goods' current purchase price: 4 units at 2.50 give 10.00.
    const Money loss = g->进货价.times(double(quantity));
    // The guard re-checks the stock inside the UPDATE; more than the stock, or a vanished row,
    // affects no row. The write-off record is inserted only after this succeeds.
    const QSqlQuery q = db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"库存数量\"=\"库存数量\"-?,\"报损数量\"=\"报损数量\"+?,%1 "
                                               "WHERE \"编号\"=? AND \"库存数量\">=?")
                                    .arg(plusAmount(QStringLiteral("报损总额"))),
                                {quantity, quantity, money(loss), g->编号, quantity});
    if (q.numRowsAffected() < 1) { r.message = QStringLiteral("报损的数量不能大于当前库存数量"); return r; }
    db.insert(QStringLiteral("INSERT INTO \"商品报损\" (\"店号\",\"商品编号\",\"商品条形码\",\"商品辅助条码\",\"商品名称\",\"商品类型\","
                             "\"报损数量\",\"进货价\",\"损失金额\",\"报损日期\",\"操作员\") VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
              {ctx.shopNo.trimmed(), g->编号, g->条形码, g->辅助条码, g->名称, g->类型, quantity, money(g->进货价), money(loss),
               day(date.isValid() ? date : ctx.today), ctx.operatorName.trimmed()});
    tx.commit();
    log(ctx, QStringLiteral("添加新的[商品报损信息],;商品编号：") + g->编号 + QStringLiteral(";商品名称：") + g->名称
            + QStringLiteral(";报损数量：") + QString::number(quantity));
    return r;
}

OpResult CorrectWriteOff(const StockContext &ctx, qint64 id, qint64 quantity)
{
    OpResult r;
    Database &db = *ctx.db;
    // Zero is allowed and takes the write-off back completely.
    if (quantity < 0) { r.message = QStringLiteral("报损的数量不能小于0,报损修改失败!"); return r; }
    Transaction tx(db);
    const RowSet rs = db.fetch(QStringLiteral("SELECT * FROM \"商品报损\" WHERE \"ID\"=?") + lock(db), {id}, 1);
    if (rs.rows.isEmpty()) { r.message = recordGoneMessage(); return r; }
    const QString goodsNo = rs.value(0, QStringLiteral("商品编号")).toString().trimmed();
    const auto g = readGoods(db, goodsNo, true);
    if (!g) {
        r.message = QStringLiteral("从商品档案中已经找不到该商品信息，可以已经被删除了，所以也没法进行报损信息的修改");
        return r;
    }
    const qint64 old = whole(rs.value(0, QStringLiteral("报损数量")));
    // The loss is revalued at the record's stored price, not the goods' current one.
    const Money price = Money::fromVariant(rs.value(0, QStringLiteral("进货价")));
    const Money loss = price.times(double(quantity));
    const Money oldLoss = Money::fromVariant(rs.value(0, QStringLiteral("损失金额")));
    // Unlike the other corrections, the stock always moves, by old minus new: correcting 5 to 8
    // lowers it by 3 and raises "报损数量" by 3, and the guard refuses a stock below zero.
    const QSqlQuery q = db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"库存数量\"=\"库存数量\"+?,\"报损数量\"=\"报损数量\"+?,%1 "
                                               "WHERE \"编号\"=? AND \"库存数量\"+?>=0")
                                    .arg(plusAmount(QStringLiteral("报损总额"))),
                                {old - quantity, quantity - old, money(loss - oldLoss), goodsNo, old - quantity});
    if (q.numRowsAffected() < 1) {
        r.message = QStringLiteral("新的报损数量超过了当前该商品已有的库存数量，没法修改");
        return r;
    }
    // The record changes only after the goods update matched its row.
    db.exec(QStringLiteral("UPDATE \"商品报损\" SET \"报损数量\"=?,\"损失金额\"=? WHERE \"ID\"=?"), {quantity, money(loss), id});
    tx.commit();
    log(ctx, QStringLiteral("修改[商品报损信息],;商品编号：") + goodsNo + QStringLiteral(";商品名称：") + g->名称
            + QStringLiteral(";被修改的报损表ID：") + QString::number(id));
    return r;
}

} // namespace stock
