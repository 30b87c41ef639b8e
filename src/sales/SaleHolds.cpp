/*
 * Parks an open receipt in the hold tables and brings it back later. HoldReceipt writes a head row
 * and one row per line. expire and ExpireOldHolds void holds from earlier days. RecallReceipt
 * claims a hold by flipping its void flag, then rebuilds the receipt from the stored rows. The
 * receipt's direction picks the sale or the return table pair throughout, and the return line
 * table keeps fewer columns, so the rate and discount of a returned line are derived when it is
 * recalled.
 */
#include "sales/SaleHolds.h"

#include "sales/SalePricing.h"

namespace SaleHolds {
namespace {
// Wraps Money in a QVariant so it can be bound as a query parameter.
QVariant money(Money m) { return QVariant::fromValue(m); }

bool isReturn(SaleDirection d) { return d == SaleDirection::Return; }
// The held receipts' table and their lines' table, quoted.
QString heads(SaleDirection d) { return isReturn(d) ? QStringLiteral("\"退货挂单\"") : QStringLiteral("\"销售挂单\""); }
QString lineTable(SaleDirection d) { return isReturn(d) ? QStringLiteral("\"退货挂单信息\"") : QStringLiteral("\"销售挂单信息\""); }

bool holdExists(Database &db, const QString &number, SaleDirection d)
{
    // Reads at most one row, because only existence matters.
    return !db.fetch(QStringLiteral("SELECT 1 FROM %1 WHERE \"单号\"=?").arg(heads(d)), {number}, 1).rows.isEmpty();
}

int expire(Database &db, const QDate &today, SaleDirection d)
{
    // Only holds that are still open and were made before today's start are voided;
    // numRowsAffected reports how many changed.
    QSqlQuery q = db.exec(QStringLiteral("UPDATE %1 SET \"是否失效\"=? WHERE \"是否失效\"=? AND \"挂单时间\"<?").arg(heads(d)),
                          {true, false, Database::sqlDateTime(today.startOfDay())});
    return q.numRowsAffected();
}
} // namespace

QString HoldReceipt(const SaleContext &ctx, const SaleReceipt &receipt, const QDateTime &nowIn)
{
    if (!receipt.hasLines()) return QString();
    Database &db = *ctx.db;
    QDateTime now = nowIn;
    // Drops the milliseconds so the hold number and the stored hold time agree to the second, e.g.
    // 10:15:30.742 becomes 10:15:30.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    // Choosing the number and all the inserts share one transaction.
    Transaction tx(db);
    const QString base = SaleReceipt::ReceiptNumber(ctx.operatorNo, ctx.posNo, now);
    QString number = base;
    const SaleDirection d = receipt.direction;
    // When the base number is taken, the loop tries base-2, then base-3 and so on, until it finds
    // a number with no head row.
    for (int n = 2; holdExists(db, number, d); ++n) number = base + QStringLiteral("-%1").arg(n);
    const SaleMember &m = receipt.member;
    db.exec(QStringLiteral("INSERT INTO %1 (\"单号\",\"挂单时间\",\"操作员\",\"会员编号\",\"会员卡号\",\"会员姓名\","
                           "\"会员类型\",\"会员性别\",\"办卡时间\",\"卡内金额\",\"累计积分\",\"会员打折率\",\"总数量\",\"总金额\","
                           "\"是否失效\") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)").arg(heads(d)),
            {number, now, ctx.operatorName.trimmed(), m.编号.trimmed(), m.卡号.trimmed(), m.姓名.trimmed(), m.类型.trimmed(),
             m.性别.trimmed(), m.办卡时间.trimmed(), money(m.卡内金额), m.积分, m.rate, receipt.totalQuantity,
             money(receipt.totalAmount), false});
    // Return lines go to their own table. It has original retail price and reduced profit columns
    // but no rate, discount, lowest price or gift column.
    if (isReturn(d)) {
        // A return line: its fourteen fields.
        const QString sql = QStringLiteral(
            "INSERT INTO \"退货挂单信息\" (\"挂单单号\",\"商品编号\",\"商品条形码\",\"商品辅助条码\",\"商品名称\",\"商品类型\","
            "\"单价\",\"数量\",\"合计金额\",\"原零售价\",\"原合计金额\",\"进货价\",\"减少利润\",\"是否参与积分\",\"是否参与打折\") "
            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        for (const SaleLine &l : receipt.lines)
            db.fetch(sql, {number, l.商品编号.trimmed(), l.商品条形码.trimmed(), l.商品辅助条码.trimmed(), l.商品名称.trimmed(),
                           l.商品类型.trimmed(), money(l.单价), l.quantity(), money(l.合计金额), money(l.原单价),
                           money(l.原合计金额), money(l.进货价), money(l.利润), l.参与积分, l.参与打折});
        // The return path commits and returns here, so the sale line insert below never runs for
        // it.
        tx.commit();
        return number;
    }
    const QString lineSql = QStringLiteral(
        "INSERT INTO \"销售挂单信息\" (\"挂单单号\",\"商品编号\",\"商品条形码\",\"商品辅助条码\",\"商品名称\",\"商品类型\","
        "\"单价\",\"数量\",\"合计金额\",\"原单价\",\"原合计金额\",\"打折率\",\"折让金额\",\"进货价\",\"利润\",\"最低售价\","
        "\"是否参与积分\",\"是否参与打折\",\"是否赠送\") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    for (const SaleLine &l : receipt.lines)
        db.fetch(lineSql, {number, l.商品编号.trimmed(), l.商品条形码.trimmed(), l.商品辅助条码.trimmed(), l.商品名称.trimmed(),
                           l.商品类型.trimmed(), money(l.单价), l.quantity(), money(l.合计金额), money(l.原单价),
                           money(l.原合计金额), l.打折率, money(l.折让金额), money(l.进货价), money(l.利润),
                           money(l.最低售价), l.参与积分, l.参与打折, l.是否赠送});
    tx.commit();
    return number;
}

int ExpireOldHolds(Database &db, const QDate &today, SaleDirection d)
{
    Transaction tx(db);
    const int n = expire(db, today, d);
    tx.commit();
    return n;
}

RowSet OpenHolds(Database &db, SaleDirection d)
{
    // Only holds that are not voided are listed, oldest first; ID orders holds made in the same
    // second.
    return db.fetch(QStringLiteral("SELECT * FROM %1 WHERE \"是否失效\"=? ORDER BY \"挂单时间\",\"ID\"").arg(heads(d)), {false});
}

RowSet HoldLines(Database &db, const QString &holdNumber, SaleDirection d)
{
    return db.fetch(QStringLiteral("SELECT * FROM %1 WHERE \"挂单单号\"=? ORDER BY \"ID\"").arg(lineTable(d)), {holdNumber});
}

QString RecallReceipt(const SaleContext &ctx, const QString &holdNumber, SaleReceipt &receipt, const QDateTime &now)
{
    Database &db = *ctx.db;
    const SaleDirection d = receipt.direction;
    RowSet head, lines;
    {
        Transaction tx(db);
        // Earlier days' holds are voided first, so the claim below refuses a stale hold.
        expire(db, now.date(), d);
        // This conditional update is the claim: only one till can move the flag from false to
        // true, so a second recall of the same hold changes no row.
        QSqlQuery q = db.exec(QStringLiteral("UPDATE %1 SET \"是否失效\"=? WHERE \"单号\"=? AND \"是否失效\"=?").arg(heads(d)),
                              {true, holdNumber, false});
        // The refusal returns before commit and before the receipt is touched.
        if (q.numRowsAffected() < 1) return QStringLiteral("该挂单已经被取出,不能再次取单");
        head = db.fetch(QStringLiteral("SELECT * FROM %1 WHERE \"单号\"=?").arg(heads(d)), {holdNumber}, 1);
        lines = HoldLines(db, holdNumber, d);
        tx.commit();
    }
    // The receipt is reset only after the hold has been claimed and read.
    receipt.NewReceipt(ctx.operatorNo, ctx.posNo, now);
    const auto text = [](const RowSet &rs, int row, const char *c) {
        return rs.value(row, QString::fromUtf8(c)).toString().trimmed();
    };
    const auto cash = [](const RowSet &rs, int row, const char *c) {
        return Money::fromVariant(rs.value(row, QString::fromUtf8(c)));
    };
    // Member and total fields are copied only when the head row was found.
    if (!head.rows.isEmpty()) {
        SaleMember &m = receipt.member;
        m.编号 = text(head, 0, "会员编号");
        m.卡号 = text(head, 0, "会员卡号");
        m.姓名 = text(head, 0, "会员姓名");
        m.类型 = text(head, 0, "会员类型");
        m.性别 = text(head, 0, "会员性别");
        m.办卡时间 = text(head, 0, "办卡时间");
        m.卡内金额 = cash(head, 0, "卡内金额");
        const QVariant points = head.value(0, QStringLiteral("累计积分"));
        m.积分为空 = points.isNull();
        m.积分 = points.toDouble();
        const QVariant rate = head.value(0, QStringLiteral("会员打折率"));
        // A null member rate counts as 100.
        m.rate = rate.isNull() ? 100.0 : rate.toDouble();
        receipt.totalQuantity = head.value(0, QStringLiteral("总数量")).toDouble();
        receipt.totalAmount = cash(head, 0, "总金额");
    }
    for (int i = 0; i < lines.rows.size(); ++i) {
        SaleLine l;
        l.商品编号 = text(lines, i, "商品编号");
        l.商品条形码 = text(lines, i, "商品条形码");
        l.商品辅助条码 = text(lines, i, "商品辅助条码");
        l.商品名称 = text(lines, i, "商品名称");
        l.商品类型 = text(lines, i, "商品类型");
        l.单价 = cash(lines, i, "单价");
        // Quantity is stored as a number but is kept as text on the line, so it goes through
        // FormatNumber.
        l.数量 = SalePricing::FormatNumber(lines.value(i, QStringLiteral("数量")).toDouble());
        l.合计金额 = cash(lines, i, "合计金额");
        l.原合计金额 = cash(lines, i, "原合计金额");
        l.进货价 = cash(lines, i, "进货价");
        l.参与积分 = Database::toBool(lines.value(i, QStringLiteral("是否参与积分")));
        l.参与打折 = Database::toBool(lines.value(i, QStringLiteral("是否参与打折")));
        // Return rows store no rate or discount, so both come from the totals. For example, an
        // original total of 100.00 and a total of 85.00 give a discount of 15.00, and RateOf
        // derives the rate from the same pair.
        if (isReturn(d)) {
            l.原单价 = cash(lines, i, "原零售价");
            l.利润 = cash(lines, i, "减少利润");
            l.折让金额 = l.原合计金额 - l.合计金额;
            l.打折率 = SalePricing::RateOf(l.合计金额, l.原合计金额);
        } else {
            l.原单价 = cash(lines, i, "原单价");
            l.打折率 = lines.value(i, QStringLiteral("打折率")).toDouble();
            l.折让金额 = cash(lines, i, "折让金额");
            l.利润 = cash(lines, i, "利润");
            l.最低售价 = cash(lines, i, "最低售价");
            // Only sale hold lines carry a gift flag.
            l.是否赠送 = Database::toBool(lines.value(i, QStringLiteral("是否赠送")));
        }
        receipt.lines.push_back(l);
    }
    return QString();
}

} // namespace SaleHolds
