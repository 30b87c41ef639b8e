#include "sales/SalePosting.h"

#include "core/LogChain.h"
#include "db/ZvError.h"
#include "members/MemberPoints.h"
#include "sales/SalePricing.h"
#include "sales/SaleSettlement.h"

#include <QMap>
#include <QSet>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <optional>

SaleContext SaleContext::FromDM(TDM &dm)
{
    SaleContext c;
    c.db = &dm.db();
    c.shopNo = dm.ShopNo;
    c.operatorNo = dm.OperatorNo;
    c.operatorName = dm.OperatorName;
    c.posNo = dm.PosNo;
    c.param = dm.Param;
    return c;
}

namespace SalePosting {
namespace {

std::int64_t roundHalfAway(long double v)
{
    const long double eps = 1e-7L;
    return v >= 0 ? std::int64_t(std::floor(v + 0.5L + eps)) : -std::int64_t(std::floor(-v + 0.5L + eps));
}

// Points and their remainders have two decimals: they are reckoned in
// whole hundredths, exactly, and shown as the two-decimal figure.
using Hundredths = std::int64_t;
Hundredths hundredthsOf(double v) { return roundHalfAway((long double)v * 100.0L); }
double figure(Hundredths h) { return double(h) / 100.0; }
// The exact decimal text of a two-decimal figure, bound into SQL.
QString figureText(Hundredths h) { return Money::fromFen(h).toString(); }
QVariant money(Money m) { return QVariant::fromValue(m); }

// Conflicts between tills that a new attempt resolves: a lock wait that
// ended in a deadlock or serialisation failure, a busy SQLite file, or two
// tills taking the same receipt number at once.
bool isTransient(const ZvError &e)
{
    // A lock held past the statement's wait limit has had its wait already:
    // the operator is told at once and may press F10 again.
    if (e.kind() == ZvError::Kind::Busy) return false;
    const QString m = e.message().toLower();
    return m.contains(QLatin1String("deadlock")) || m.contains(QLatin1String("could not serialize"))
        || m.contains(QLatin1String("database is locked")) || m.contains(QLatin1String("database is busy"))
        || ((m.contains(QLatin1String("duplicate key")) || m.contains(QLatin1String("unique constraint failed")))
            && (m.contains(QStringLiteral("单号")) || m.contains(QStringLiteral("销售单")) || m.contains(QStringLiteral("退货单"))));
}

// The receipts' table of a direction, quoted.
QString receiptTable(SaleDirection d)
{
    return d == SaleDirection::Return ? QStringLiteral("\"退货单\"") : QStringLiteral("\"销售单\"");
}

bool numberExists(Database &db, const QString &number, SaleDirection d)
{
    return !db.fetch(QStringLiteral("SELECT 1 FROM %1 WHERE \"单号\"=?").arg(receiptTable(d)), {number}, 1).rows.isEmpty();
}

// The receipt number itself when it is free, else the first free of
// "-2", "-3" ...; the candidates are asked for 16 at a time (one round trip
// even when a scripted till posts many sales within one second).
QString freeNumber(Database &db, const QString &base, SaleDirection d = SaleDirection::Sale)
{
    // A till posts receipts seconds apart, so the number is nearly always
    // free and one look at the unique index settles it. A scripted till
    // posting many receipts within one second goes on from the suffix it
    // took last for the same number (the number carries its POS number),
    // asking for 16 candidates at a time; when the suffix it remembers is
    // not in the database (another database, a posting that failed), it
    // starts again from the number itself.
    thread_local QString lastKey;
    thread_local int lastSuffix = 0;
    const QString key = receiptTable(d) + base;
    const auto candidate = [&](int n) { return n == 1 ? base : base + QStringLiteral("-%1").arg(n); };
    const auto take = [&](int n) {
        lastKey = key;
        lastSuffix = n;
        return candidate(n);
    };
    constexpr int kBatch = 16;
    QString marks;
    for (int i = 0; i < kBatch; ++i) marks += i ? QStringLiteral(",?") : QStringLiteral("?");
    const QString sql = QStringLiteral("SELECT \"单号\" FROM %1 WHERE \"单号\" IN (%2)").arg(receiptTable(d), marks);
    // The first free suffix from `first` on; `first` itself must be taken
    // when `known` (the remembered one), else nothing is returned.
    const auto scan = [&](int first, bool known) -> std::optional<QString> {
        for (;; first += kBatch) {
            QVariantList params;
            for (int n = first; n < first + kBatch; ++n) params << candidate(n);
            QSet<QString> used;
            for (const auto &row : db.fetch(sql, params).rows) used.insert(row.value(0).toString());
            if (known && !used.contains(candidate(first))) return std::nullopt;
            known = false;
            for (int n = first; n < first + kBatch; ++n)
                if (!used.contains(candidate(n))) return take(n);
        }
    };
    if (key == lastKey && lastSuffix >= 1)
        if (const auto n = scan(lastSuffix, true)) return *n;
    if (!numberExists(db, base, d)) return take(1);
    return *scan(2, false);
}

const QString kMemberUnknown = QStringLiteral("您输入的卡号或编号有误,请您重新输入");

// Stock and sales counters: one statement for the goods of the
// receipt (a round trip for all of them on a server), each goods once
// with its lines added together, listed in goods-number order so that
// tills selling the same goods lock their rows in the same order (the
// server walks the short list and finds each row by its number; should
// a plan ever take another order, the deadlock is tried again below).
// The list is one VALUES table: when another till changed a goods row
// first, the server waits, re-reads that row and re-checks it against
// the same list row. A list made of SELECTs joined by UNION ALL is
// re-checked against its first SELECT only (under a nested loop with the
// goods index), and every other goods of such a list that another till
// had just changed was silently left out. A return runs the same statement
// with its quantities and amounts negated: stock up, sales counters down.
template <typename Step>
void updateGoods(Database &db, const QVector<SaleLine> &lines, SaleDirection direction, Step &step)
{
    const double sign = direction == SaleDirection::Return ? -1.0 : 1.0;
    struct GoodsSum { double quantity = 0; Money amount; };
    QMap<QString, GoodsSum> byGoods;   // ordered by goods number
    for (const SaleLine &l : lines) {
        GoodsSum &g = byGoods[l.商品编号.trimmed()];
        g.quantity += sign * l.quantity();
        g.amount += direction == SaleDirection::Return ? -l.合计金额 : l.合计金额;
    }
    const Dialect &d = db.dialect();
    const QString row = QStringLiteral("(CAST(? AS %1),CAST(? AS %2),CAST(? AS %3))")
                            .arg(d.columnType(ColType::Text, 50), d.columnType(ColType::Real), d.columnType(ColType::Money));
    // Statements of 1, 2, 4 ... 32 rows (the rest padded with rows that
    // match no goods), so that few texts are kept prepared.
    constexpr int kChunk = 32;
    auto it = byGoods.constBegin();
    while (it != byGoods.constEnd()) {
        QVariantList params;
        int rows = 0;
        for (; it != byGoods.constEnd() && rows < kChunk; ++it, ++rows)
            params << it.key() << it.value().quantity << money(it.value().amount);
        int size = 1;
        while (size < rows) size *= 2;
        for (int i = rows; i < size; ++i) params << QVariant(QMetaType(QMetaType::QString)) << 0.0 << money(Money());
        QStringList rowsSql;
        for (int i = 0; i < size; ++i) rowsSql << row;
        db.fetch(QStringLiteral("UPDATE \"商品档案\" SET \"库存数量\"=\"库存数量\"-v.column2,\"销售数量\"=\"销售数量\"+v.column2,"
                                "\"销售总额\"=%1 FROM (VALUES %2) AS v WHERE \"商品档案\".\"编号\"=v.column1")
                     .arg(Money::SqlRounded(QStringLiteral("\"销售总额\"+v.column3")), rowsSql.join(QLatin1Char(','))),
                 params);
        step();
    }
}


Result attempt(const SaleContext &ctx, SaleReceipt &receipt, const SalePayment &pay, const Options &opt,
               const QDateTime &now, bool *committing)
{
    Database &db = *ctx.db;
    const SystemParameters &p = ctx.param;
    const SaleMember &m = receipt.member;
    Result r;
    r.time = now;
    int k = 0;
    const auto step = [&] {
        ++k;
        if (opt.afterStatement) opt.afterStatement(k);
    };

    Transaction tx(db);

    // The member as it is now: another till's sale, a recharge or a
    // cancellation since the member was chosen counts.
    const QString lock = db.engine() == Engine::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString();
    const RowSet mr = db.fetch(QStringLiteral("SELECT \"姓名\",\"状态\",\"卡内金额\",\"积分余数\",\"介绍人编号\" "
                                              "FROM \"会员档案\" WHERE \"编号\"=?")
                                   + lock,
                               {m.编号}, 1);
    Money balance = m.卡内金额;
    Hundredths storedRemainder = 0;
    QString introducer;
    // A sale taken offline is posted whatever its member's row says now;
    // the first reason it would have been refused is kept.
    const auto refused = [&](const QString &message, SaleField focus) {
        if (opt.takenOffline) {
            if (r.refusedOffline.isEmpty()) r.refusedOffline = message;
            return false;
        }
        r.message = message;
        r.focus = focus;
        return true;
    };
    if (mr.rows.isEmpty()) {
        if (!m.isNoCardMember() && refused(kMemberUnknown, SaleField::Member)) return r;
    } else {
        const QString name = mr.value(0, QStringLiteral("姓名")).toString().trimmed();
        storedRemainder = hundredthsOf(mr.value(0, QStringLiteral("积分余数")).toDouble());
        introducer = mr.value(0, QStringLiteral("介绍人编号")).toString().trimmed();
        if (name != SaleMember::NoCardName()) {
            const QString state = mr.value(0, QStringLiteral("状态")).toString().trimmed();
            QString stateRefusal;
            if (state == QStringLiteral("已注销")) stateRefusal = QStringLiteral("该会员处于注销状态，不能进行销售");
            else if (state == QStringLiteral("已挂失")) stateRefusal = QStringLiteral("该会员处于挂失状态，不能进行销售");
            else if (state == QStringLiteral("已到期")) stateRefusal = QStringLiteral("该会员卡已经过期了，不能进行销售");
            if (!stateRefusal.isEmpty() && refused(stateRefusal, SaleField::Member)) return r;
            balance = Money::fromVariant(mr.value(0, QStringLiteral("卡内金额")));
            const QString refusal = SaleSettlement::CheckCardPayment(pay.card, balance, p);
            if (!refusal.isEmpty() && refused(refusal, SaleField::Card)) return r;
        } else {
            balance = Money::fromVariant(mr.value(0, QStringLiteral("卡内金额")));
        }
    }

    const QString number = freeNumber(db, receipt.number);
    r.number = number;

    const ReceiptTotals totals = ReceiptTotals::Of(receipt.lines);
    const double totalQuantity = totals.quantity;
    const Money total = totals.total, listTotal = totals.listTotal, discountTotal = totals.discountTotal,
                profitTotal = totals.profitTotal, pointsAmount = totals.pointsAmount;
    const qint64 pointsQuantity = totals.pointsQuantity;
    const QString quantityText = SalePricing::FormatNumber(totalQuantity);

    // 1. The lines, in one statement (one round trip to a server).
    {
        QString sql = QStringLiteral(
            "INSERT INTO \"销售单信息\" (\"销售单号\",\"销售时间\",\"商品编号\",\"商品条形码\",\"商品辅助条码\",\"商品名称\","
            "\"商品类型\",\"单价\",\"数量\",\"合计金额\",\"原零售价\",\"原合计金额\",\"打折率\",\"折让金额\",\"进货单价\","
            "\"合计利润\",\"是否赠送\") VALUES ");
        QVariantList params;
        for (int i = 0; i < receipt.lines.size(); ++i) {
            const SaleLine &l = receipt.lines[i];
            sql += (i ? QStringLiteral(",") : QString()) + QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
            params << number << now << l.商品编号.trimmed() << l.商品条形码.trimmed() << l.商品辅助条码.trimmed()
                   << l.商品名称.trimmed() << l.商品类型.trimmed() << money(l.单价) << l.quantity() << money(l.合计金额)
                   << money(l.原单价) << money(l.原合计金额) << l.打折率 << money(l.折让金额) << money(l.进货价)
                   << money(l.利润) << l.是否赠送;
        }
        db.fetch(sql, params);
        step();
    }
    // 2. Stock and sales counters.
    updateGoods(db, receipt.lines, SaleDirection::Sale, step);

    // 3. The receipt.
    const double wholeRate = totals.wholeRate();
    db.fetch(QStringLiteral(
                 "INSERT INTO \"销售单\" (\"单号\",\"开单时间\",\"店号\",\"操作员\",\"付款方式\",\"会员编号\",\"会员卡号\","
                 "\"会员姓名\",\"原卡内金额\",\"数量\",\"总金额\",\"原总金额\",\"折让金额\",\"整单打折率\",\"总利润\","
                 "\"应收金额\",\"现金支付\",\"卡内支付\",\"找零金额\",\"现卡内余额\",\"备注\") "
                 "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
             {number, now, ctx.shopNo.trimmed(), ctx.operatorName.trimmed(), SaleSettlement::PaymentMethod(pay.cash, pay.card),
              m.编号.trimmed(), m.卡号.trimmed(), m.姓名.trimmed(), money(balance), totalQuantity, money(total),
              money(listTotal), money(discountTotal), wholeRate, money(profitTotal), money(total), money(pay.cash),
              money(pay.card), money(pay.change), money(balance - pay.card), pay.remark});
    step();

    // 4. The member: purchases, points, card.
    const bool pointsOnSale = p.会员积分规则 == 1;
    Points pts;
    // Amounts, points and the remainder are rounded in the statement to
    // their column's decimals, so that no binary residue is ever stored.
    QString memberSql = QStringLiteral("UPDATE \"会员档案\" SET \"购买数量\"=\"购买数量\"+?,\"购买总额\"=%1")
                            .arg(Money::SqlRounded(QStringLiteral("\"购买总额\"+?")));
    QVariantList memberParams{totalQuantity, money(total)};
    if (pointsOnSale) {
        pts = ComputePoints(p, pointsAmount, pointsQuantity, figure(storedRemainder));
        memberSql += QStringLiteral(",\"积分\"=%1").arg(Money::SqlRounded(QStringLiteral("\"积分\"+CAST(? AS NUMERIC)"), 2));
        memberParams << figureText(hundredthsOf(pts.earned));
        if (pts.setsRemainder) {
            memberSql += QStringLiteral(",\"积分余数\"=%1").arg(Money::SqlRounded(QStringLiteral("?"), 2));
            memberParams << figureText(hundredthsOf(pts.remainder));
        }
    }
    memberSql += QStringLiteral(",\"卡内金额\"=%1 WHERE \"编号\"=?").arg(Money::SqlRounded(QStringLiteral("\"卡内金额\"-?")));
    memberParams << money(pay.card) << m.编号.trimmed();
    db.fetch(memberSql, memberParams);
    step();

    // 5, 6. Introducer points, up the chain until a member repeats.
    QStringList touched{m.编号.trimmed()};
    if (pointsOnSale)
        touched << members::GiveIntroducerPoints(db, p, m.编号.trimmed(), introducer, pts.earned, pts.remainder, step);

    // 7. Member levels of the members whose points changed.
    if (pointsOnSale) {
        TDM::RefreshMemberLevels(db, touched);
        step();
    }

    // 8. The log line, at the sale's own time (a sale posted later, as the
    // demo shop's past sales are, is logged when it was made). As every log
    // line it may fail alone without undoing the sale.
    LogChain::Write(db, now, ctx.operatorName, ctx.posNo, LogEvent(number, m, quantityText, total));
    step();

    r.statements = k;
    r.total = total;
    r.cash = pay.cash;
    r.card = pay.card;
    r.change = pay.change;
    r.balanceBefore = balance;
    r.balanceAfter = balance - pay.card;
    r.points = pts.earned;

    // Should the answer to the commit be lost, the next posting of this
    // receipt finds the number and does not post it twice.
    receipt.reservedNumber = number;
    receipt.reservedTime = now;
    *committing = true;
    tx.commit();
    if (opt.afterCommit) opt.afterCommit();
    receipt.reservedNumber.clear();
    return r;
}


// A return receipt: the same steps as a sale's, on the return tables, with
// the signs turned round.
Result attemptReturn(const SaleContext &ctx, SaleReceipt &receipt, const SalePayment &pay, const Options &opt,
                     const QDateTime &now, bool *committing)
{
    Database &db = *ctx.db;
    const SystemParameters &p = ctx.param;
    const SaleMember &m = receipt.member;
    Result r;
    r.time = now;
    int k = 0;
    const auto step = [&] {
        ++k;
        if (opt.afterStatement) opt.afterStatement(k);
    };

    Transaction tx(db);

    // The member as it is now. Cancelled, lost and expired cards still take
    // their refund; the balance printed and stored is the current one.
    const QString lock = db.engine() == Engine::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString();
    const RowSet mr = db.fetch(QStringLiteral("SELECT \"卡内金额\",\"积分余数\",\"介绍人编号\" FROM \"会员档案\" WHERE \"编号\"=?") + lock,
                               {m.编号.trimmed()}, 1);
    Money balance = m.卡内金额;
    Hundredths storedRemainder = 0;
    QString introducer;
    if (mr.rows.isEmpty()) {
        // A member gone meanwhile can take no card refund; the walk-in
        // placeholder without a record takes cash.
        if (!m.isNoCardMember() || !pay.card.isZero()) { r.message = kMemberUnknown; r.focus = SaleField::Member; return r; }
    } else {
        balance = Money::fromVariant(mr.value(0, QStringLiteral("卡内金额")));
        storedRemainder = hundredthsOf(mr.value(0, QStringLiteral("积分余数")).toDouble());
        introducer = mr.value(0, QStringLiteral("介绍人编号")).toString().trimmed();
    }
    if (pay.cash < Money() || pay.card < Money() || (m.isNoCardMember() && !pay.card.isZero())) {
        r.message = QStringLiteral("退付现金和退回卡内不能为负数,请您重新输入");
        r.focus = pay.cash < Money() ? SaleField::Cash : SaleField::Card;
        return r;
    }

    for (const SaleLine &l : receipt.lines)
        if (!(l.quantity() > 0) || l.合计金额 < Money()) {
            r.message = QStringLiteral("退售数量必须大于0,请您重新输入");
            r.focus = SaleField::Quantity;
            return r;
        }
    // The refund is the amount due, exactly.
    if (pay.cash + pay.card != receipt.sumAmount()) {
        r.message = pay.cash + pay.card < receipt.sumAmount()
            ? QStringLiteral("退还金额(退付现金＋退回卡内)不能小于应退金额,请您重新输入")
            : QStringLiteral("退还金额(退付现金＋退回卡内)不能大于应退金额,请您重新输入");
        r.focus = SaleField::Cash;
        return r;
    }

    const QString number = freeNumber(db, receipt.number, SaleDirection::Return);
    r.number = number;

    const ReceiptTotals totals = ReceiptTotals::Of(receipt.lines);
    const double totalQuantity = totals.quantity;
    const Money total = totals.total, profitTotal = totals.profitTotal, pointsAmount = totals.pointsAmount;
    const qint64 pointsQuantity = totals.pointsQuantity;
    const QString quantityText = SalePricing::FormatNumber(totalQuantity);

    // 1. The return lines, in one statement.
    {
        QString sql = QStringLiteral(
            "INSERT INTO \"退货单信息\" (\"退货单号\",\"退货时间\",\"商品编号\",\"商品条形码\",\"商品辅助条码\",\"商品名称\","
            "\"商品类型\",\"单价\",\"数量\",\"合计金额\",\"原零售价\",\"原合计金额\",\"进货单价\",\"减少利润\") VALUES ");
        QVariantList params;
        for (int i = 0; i < receipt.lines.size(); ++i) {
            const SaleLine &l = receipt.lines[i];
            sql += (i ? QStringLiteral(",") : QString()) + QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
            params << number << now << l.商品编号.trimmed() << l.商品条形码.trimmed() << l.商品辅助条码.trimmed()
                   << l.商品名称.trimmed() << l.商品类型.trimmed() << money(l.单价) << l.quantity() << money(l.合计金额)
                   << money(l.原单价) << money(l.原合计金额) << money(l.进货价) << money(l.利润);
        }
        db.fetch(sql, params);
        step();
    }
    // 2. Stock back up, sales counters down.
    updateGoods(db, receipt.lines, SaleDirection::Return, step);

    // 3. The return receipt.
    db.fetch(QStringLiteral(
                 "INSERT INTO \"退货单\" (\"单号\",\"开单时间\",\"店号\",\"操作员\",\"付款方式\",\"会员编号\",\"会员卡号\","
                 "\"会员姓名\",\"原卡内金额\",\"数量\",\"总金额\",\"总减少利润\",\"应退金额\",\"退付现金\",\"退回卡内\","
                 "\"现卡内余额\",\"备注\") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
             {number, now, ctx.shopNo.trimmed(), ctx.operatorName.trimmed(),
              SaleSettlement::PaymentMethod(pay.cash, pay.card, SaleDirection::Return), m.编号.trimmed(), m.卡号.trimmed(),
              m.姓名.trimmed(), money(balance), totalQuantity, money(total), money(profitTotal), money(total), money(pay.cash),
              money(pay.card), money(balance + pay.card), pay.remark});
    step();

    // 4. The member: purchases and points down, the card refund onto the card.
    const bool pointsOnSale = p.会员积分规则 == 1;
    Points pts;
    QString memberSql = QStringLiteral("UPDATE \"会员档案\" SET \"购买数量\"=\"购买数量\"-?,\"购买总额\"=%1")
                            .arg(Money::SqlRounded(QStringLiteral("\"购买总额\"-?")));
    QVariantList memberParams{totalQuantity, money(total)};
    if (pointsOnSale) {
        pts = ComputePoints(p, pointsAmount, pointsQuantity, figure(storedRemainder), SaleDirection::Return);
        memberSql += QStringLiteral(",\"积分\"=%1").arg(Money::SqlRounded(QStringLiteral("\"积分\"-CAST(? AS NUMERIC)"), 2));
        memberParams << figureText(hundredthsOf(pts.earned));
        if (pts.setsRemainder) {
            memberSql += QStringLiteral(",\"积分余数\"=%1").arg(Money::SqlRounded(QStringLiteral("?"), 2));
            memberParams << figureText(hundredthsOf(pts.remainder));
        }
    }
    memberSql += QStringLiteral(",\"卡内金额\"=%1 WHERE \"编号\"=?").arg(Money::SqlRounded(QStringLiteral("\"卡内金额\"+?")));
    memberParams << money(pay.card) << m.编号.trimmed();
    db.fetch(memberSql, memberParams);
    step();

    // 5, 6. The introducers' points taken back, up the chain until a member
    // repeats (the members' points engine, taking back).
    QStringList touched{m.编号.trimmed()};
    if (pointsOnSale)
        touched << members::GiveIntroducerPoints(db, p, m.编号.trimmed(), introducer, pts.earned,
                                                 pts.setsRemainder ? pts.remainder : 0, step, true);

    // 7. Member levels, after every return.
    TDM::RefreshMemberLevels(db, touched);
    step();

    // 8. The log line.
    LogChain::Write(db, now, ctx.operatorName, ctx.posNo, LogEvent(number, m, quantityText, total, SaleDirection::Return));
    step();

    r.statements = k;
    r.total = total;
    r.cash = pay.cash;
    r.card = pay.card;
    r.balanceBefore = balance;
    r.balanceAfter = balance + pay.card;
    r.points = pts.earned;

    receipt.reservedNumber = number;
    receipt.reservedTime = now;
    *committing = true;
    tx.commit();
    if (opt.afterCommit) opt.afterCommit();
    receipt.reservedNumber.clear();
    return r;
}

} // namespace

ReceiptTotals ReceiptTotals::Of(const QVector<SaleLine> &lines)
{
    ReceiptTotals t;
    for (const SaleLine &l : lines) {
        const double q = l.quantity();
        t.quantity += q;
        t.total += l.合计金额;
        t.listTotal += l.原合计金额;
        t.discountTotal += l.折让金额;
        t.profitTotal += l.利润;
        if (l.参与积分) {
            t.pointsQuantity += qint64(std::trunc(q));
            t.pointsAmount += l.合计金额;
        }
    }
    return t;
}

double ReceiptTotals::wholeRate() const
{
    return listTotal.isZero() ? 0.0 : double((long double)total.fen() * 100.0L / (long double)listTotal.fen());
}

Points ComputePoints(const SystemParameters &p, Money amount, qint64 quantity, double storedRemainder, SaleDirection direction)
{
    return members::ComputePoints(p, amount, quantity, storedRemainder, direction == SaleDirection::Return);
}

double IntroducerShare(double points, double shareValue)
{
    return members::IntroducerShare(points, shareValue);
}

QString LogEvent(const QString &number, const SaleMember &m, const QString &quantity, Money total, SaleDirection direction)
{
    return (direction == SaleDirection::Return ? QStringLiteral("[商品销售退货],单号:") : QStringLiteral("[商品销售],单号:")) + number + QStringLiteral(";会员编号:") + m.编号 + QStringLiteral(";会员卡号:")
        + m.卡号 + QStringLiteral(";会员姓名:") + m.姓名 + QStringLiteral(";总数量:") + quantity + QStringLiteral(";总额:")
        + total.toString();
}

namespace {
Result post(const SaleContext &ctx, SaleReceipt &receipt, const SalePayment &pay, const Options &opt, SaleDirection direction)
{
    if (!ctx.db) throw ZvError(QStringLiteral("数据库没有连接"));
    Database &db = *ctx.db;
    Result r;
    if (!receipt.reservedNumber.isEmpty()) {
        // An earlier attempt reached its commit but never heard back.
        const QString reserved = receipt.reservedNumber;
        if (numberExists(db, reserved, direction)) {
            r.alreadyPosted = true;
            r.number = reserved;
            r.total = receipt.sumAmount();
            r.cash = pay.cash;
            r.card = pay.card;
            r.change = pay.change;
            receipt.reservedNumber.clear();
            return r;
        }
        receipt.reservedNumber.clear();
    }
    if (!receipt.hasLines()) return r;
    QDateTime now = opt.now.isValid() ? opt.now : QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    // A receipt is never posted without its number (a window that lost its
    // new-receipt step to an error): it takes the number of a receipt
    // started now, so its lines can still be told from any other's.
    if (receipt.number.trimmed().isEmpty()) {
        receipt.number = SaleReceipt::ReceiptNumber(ctx.operatorNo, ctx.posNo, now);
        if (!receipt.startTime.isValid()) receipt.startTime = now;
    }
    const bool outermost = db.transactionDepth() == 0;
    const int attempts = std::max(1, opt.maxAttempts);
    for (int n = 1;; ++n) {
        bool committing = false;
        try {
            Result a = direction == SaleDirection::Return ? attemptReturn(ctx, receipt, pay, opt, now, &committing)
                                                          : attempt(ctx, receipt, pay, opt, now, &committing);
            a.attempts = n;
            return a;
        } catch (const ZvError &e) {
            if (committing || !outermost || n >= attempts || !isTransient(e)) throw;
            receipt.reservedNumber.clear();
            QThread::msleep(std::min(200, 5 * n * n));
        }
    }
}

} // namespace

Result PostSale(const SaleContext &ctx, SaleReceipt &receipt, const SalePayment &pay, const Options &opt)
{
    return post(ctx, receipt, pay, opt, SaleDirection::Sale);
}

Result PostReturn(const SaleContext &ctx, SaleReceipt &receipt, const SalePayment &pay, const Options &opt)
{
    return post(ctx, receipt, pay, opt, SaleDirection::Return);
}

} // namespace SalePosting
