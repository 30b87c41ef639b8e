/*
 * Keeps the offline sales journal in the local copy and sends it to the server. Post checks the
 * member against the copy, then writes the receipt and its lines into 脱机销售单 and 脱机销售单信息 and lowers
 * the copy's stock, all in one copy transaction. SendAll takes those receipts oldest first and
 * rebuilds each as a SaleReceipt. It posts each one through SalePosting::PostSale together with a
 * 脱机销售记录 row in one server transaction, and only after that commit deletes the sale from the
 * journal. EnsureTables and EnsureServerTable create the tables these steps need, and
 * RefusedSales, RefusedCount, PendingCard and Waiting read them.
 */
#include "sales/OfflineJournal.h"

#include "db/LocalCopy.h"
#include "db/Schema.h"
#include "db/ZvError.h"
#include "sales/SalePricing.h"
#include "sales/SaleSettlement.h"

#include <QMap>
#include <cmath>

namespace OfflineJournal {
namespace {

const QString kHead = QStringLiteral("脱机销售单");
const QString kLines = QStringLiteral("脱机销售单信息");
const QString kSent = QStringLiteral("脱机销售记录");

// The journal's tables: the server's receipt and line tables under their
// own names, with what the sending needs beside the server's columns.
schema::Table headTable()
{
    schema::Table t = *schema::FindTable(QStringLiteral("销售单"));
    t.name = kHead;
    // SendAll reads 收银机 and 操作员编号 back to rebuild the SaleContext that posts the sale on the
    // server.
    t.columns.push_back({QStringLiteral("收银机"), ColType::Text, 20, {}});
    t.columns.push_back({QStringLiteral("操作员编号"), ColType::Text, 20, {}});
    return t;
}

schema::Table linesTable()
{
    schema::Table t = *schema::FindTable(QStringLiteral("销售单信息"));
    t.name = kLines;
    // The three extra line columns carry the minimum price and the points and discount flags,
    // which SendAll restores into each SaleLine before posting.
    t.columns.push_back({QStringLiteral("最低售价"), ColType::Money, 0, {}});
    t.columns.push_back({QStringLiteral("参与积分"), ColType::Boolean, 0, {}});
    t.columns.push_back({QStringLiteral("参与打折"), ColType::Boolean, 0, {}});
    return t;
}

// Wraps Money in a QVariant so it can go straight into a bound parameter list.
QVariant money(Money m) { return QVariant::fromValue(m); }

const QString kMemberUnknown = QStringLiteral("您输入的卡号或编号有误,请您重新输入");

// Reads a column as trimmed text, so the comparisons in SendAll ignore surrounding spaces.
QString text(const RowSet &rs, int row, const char *column)
{
    return rs.value(row, QString::fromUtf8(column)).toString().trimmed();
}
Money cash(const RowSet &rs, int row, const char *column)
{
    return Money::fromVariant(rs.value(row, QString::fromUtf8(column)));
}

} // namespace

void EnsureTables(Database &copy)
{
    // One copy transaction covers both tables. A table already present is left untouched, so the
    // call can repeat at every start.
    Transaction tx(copy);
    for (const schema::Table &t : {headTable(), linesTable()}) {
        if (copy.tableExists(t.name)) continue;
        for (const QString &s : schema::CreateStatements(t, copy.dialect())) copy.exec(s);
        // The catalogue is invalidated after each creation, before the loop checks the next table.
        copy.invalidateCatalogue();
    }
    tx.commit();
}

void EnsureServerTable(Database &server)
{
    // Returns before opening a transaction when the table already exists, which is what every
    // send, count and list call meets after the first.
    if (server.tableExists(kSent)) return;
    Transaction tx(server);
    for (const QString &s : schema::CreateStatements(*schema::FindTable(kSent), server.dialect())) server.exec(s);
    tx.commit();
    server.invalidateCatalogue();
}

RowSet RefusedSales(Database &server, int limit)
{
    // Ensures the table first, so the query also runs on an older database that lacked it.
    EnsureServerTable(server);
    // 原因 holds the refusedOffline text SendAll wrote. Only rows where it is not empty are listed,
    // highest ID first, at most limit rows.
    return server.fetch(QStringLiteral("SELECT \"上传时间\",\"开单时间\",\"收银机\",\"脱机单号\",\"单号\",\"操作员\",\"会员编号\",\"会员卡号\","
                                       "\"会员姓名\",\"总金额\",\"卡内支付\",\"原因\" FROM \"脱机销售记录\" WHERE \"原因\"<>'' "
                                       "ORDER BY \"ID\" DESC"),
                        {}, limit);
}

int RefusedCount(Database &server)
{
    EnsureServerTable(server);
    return server.scalar(QStringLiteral("SELECT COUNT(*) FROM \"脱机销售记录\" WHERE \"原因\"<>''")).toInt();
}

Money PendingCard(Database &copy, const QString &memberNo)
{
    // COALESCE turns the SUM of no rows into 0, so a member with nothing waiting has 0 pending.
    // The number is trimmed the way Post stores it.
    return Money::fromVariant(copy.scalar(QStringLiteral("SELECT COALESCE(SUM(\"卡内支付\"),0) FROM \"脱机销售单\" WHERE \"会员编号\"=?"),
                                          {memberNo.trimmed()}));
}

int Waiting(Database &copy)
{
    return copy.scalar(QStringLiteral("SELECT COUNT(*) FROM \"脱机销售单\"")).toInt();
}

SalePosting::Result Post(const SaleContext &ctx, SaleReceipt &receipt, const SalePayment &pay, const QDateTime &at)
{
    if (!ctx.db) throw ZvError(QStringLiteral("本地副本没有打开"));
    Database &db = *ctx.db;
    const SystemParameters &p = ctx.param;
    const SaleMember &m = receipt.member;
    SalePosting::Result r;
    // A receipt without lines returns the default Result with nothing written.
    if (!receipt.hasLines()) return r;
    // After an online posting that reached its commit unanswered, the
    // sale keeps the number and time that posting wrote.
    QDateTime now = !receipt.reservedNumber.isEmpty() && receipt.reservedTime.isValid() ? receipt.reservedTime
                    : at.isValid()                                                        ? at
                                                                                          : QDateTime::currentDateTime();
    // Drops the milliseconds, so the receipt number, the journal rows and the time that SendAll
    // later compares with the server's 开单时间 all carry whole seconds.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    r.time = now;
    // A receipt without a number gets one built from operator, till and time. Its start time is
    // set only if none was recorded.
    if (receipt.number.trimmed().isEmpty()) {
        receipt.number = SaleReceipt::ReceiptNumber(ctx.operatorNo, ctx.posNo, now);
        if (!receipt.startTime.isValid()) receipt.startTime = now;
    }

    // Everything from the member check to the head row runs in this copy transaction. The refusals
    // below return before tx.commit(), so nothing of theirs is committed.
    Transaction tx(db);
    // The member as the copy has it, less what this till took from the
    // card offline and has not sent yet.
    const RowSet mr = db.fetch(QStringLiteral("SELECT \"姓名\",\"状态\",\"卡内金额\",\"积分余数\" FROM \"会员档案\" WHERE \"编号\"=?"),
                               {m.编号.trimmed()}, 1);
    Money balance = m.卡内金额;
    double remainder = 0;
    // A member missing from the copy is refused unless it is the no-card member. That member keeps
    // the receipt's own balance and a remainder of 0.
    if (mr.rows.isEmpty()) {
        if (!m.isNoCardMember()) {
            r.message = kMemberUnknown;
            r.focus = SaleField::Member;
            return r;
        }
    } else {
        remainder = mr.value(0, QStringLiteral("积分余数")).toDouble();
        // The no-card member's row skips the state checks and the pending deduction, and its
        // balance is taken from the copy as is.
        if (text(mr, 0, "姓名") != SaleMember::NoCardName()) {
            const QString state = text(mr, 0, "状态");
            if (state == QStringLiteral("已注销")) r.message = QStringLiteral("该会员处于注销状态，不能进行销售");
            else if (state == QStringLiteral("已挂失")) r.message = QStringLiteral("该会员处于挂失状态，不能进行销售");
            else if (state == QStringLiteral("已到期")) r.message = QStringLiteral("该会员卡已经过期了，不能进行销售");
            if (!r.message.isEmpty()) {
                r.focus = SaleField::Member;
                return r;
            }
            // Example: a copy balance of 100.00 with 30.00 paid by card in unsent journal sales
            // gives 70.00. A card payment of 20.00 is checked against 70.00, and the head then
            // records 70.00 before and 50.00 after. This sale is not in the journal yet, so it is
            // not deducted twice.
            balance = cash(mr, 0, "卡内金额") - PendingCard(db, m.编号);
            const QString refusal = SaleSettlement::CheckCardPayment(pay.card, balance, p);
            if (!refusal.isEmpty()) {
                r.message = refusal;
                r.focus = SaleField::Card;
                return r;
            }
        } else {
            balance = cash(mr, 0, "卡内金额");
        }
    }

    // The number the till would have used (the one an interrupted online
    // posting reserved, if any), unique in the journal.
    const QString base = receipt.reservedNumber.isEmpty() ? receipt.number.trimmed() : receipt.reservedNumber;
    QString number = base;
    // Example: if base X is already taken, X-2 is tried, then X-3, until a number not yet in 脱机销售单
    // turns up.
    for (int n = 2; !db.fetch(QStringLiteral("SELECT 1 FROM \"脱机销售单\" WHERE \"单号\"=?"), {number}, 1).rows.isEmpty(); ++n)
        number = base + QStringLiteral("-%1").arg(n);
    r.number = number;

    const SalePosting::ReceiptTotals totals = SalePosting::ReceiptTotals::Of(receipt.lines);
    const double totalQuantity = totals.quantity;
    const Money total = totals.total, listTotal = totals.listTotal, discountTotal = totals.discountTotal,
                profitTotal = totals.profitTotal, pointsAmount = totals.pointsAmount;
    const qint64 pointsQuantity = totals.pointsQuantity;

    // The lines in one statement.
    {
        QString sql = QStringLiteral("INSERT INTO \"脱机销售单信息\" (\"销售单号\",\"销售时间\",\"商品编号\",\"商品条形码\",\"商品辅助条码\","
                                     "\"商品名称\",\"商品类型\",\"单价\",\"数量\",\"合计金额\",\"原零售价\",\"原合计金额\",\"打折率\","
                                     "\"折让金额\",\"进货单价\",\"合计利润\",\"是否赠送\",\"最低售价\",\"参与积分\",\"参与打折\") VALUES ");
        QVariantList params;
        for (int i = 0; i < receipt.lines.size(); ++i) {
            const SaleLine &l = receipt.lines[i];
            // Each line adds one group of twenty placeholders (comma-separated after the first)
            // and its twenty values in column-list order, so a two-line receipt binds forty
            // parameters in one statement.
            sql += (i ? QStringLiteral(",") : QString()) + QStringLiteral("(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
            params << number << now << l.商品编号.trimmed() << l.商品条形码.trimmed() << l.商品辅助条码.trimmed()
                   << l.商品名称.trimmed() << l.商品类型.trimmed() << money(l.单价) << l.quantity() << money(l.合计金额)
                   << money(l.原单价) << money(l.原合计金额) << l.打折率 << money(l.折让金额) << money(l.进货价)
                   << money(l.利润) << l.是否赠送 << money(l.最低售价) << l.参与积分 << l.参与打折;
        }
        db.fetch(sql, params);
    }
    // The copy's stock goes down with the sale, so the goods this till sold
    // out offline are refused as online. (The server's own figure replaces
    // it at the refresh after the sale was sent.)
    {
        QMap<QString, double> byGoods;
        // Quantities are summed per goods code first, so a goods on two lines with 2 and 3 gets a
        // single UPDATE subtracting 5.
        for (const SaleLine &l : receipt.lines) byGoods[l.商品编号.trimmed()] += l.quantity();
        for (auto it = byGoods.cbegin(); it != byGoods.cend(); ++it)
            db.fetch(QStringLiteral("UPDATE \"商品档案\" SET \"库存数量\"=\"库存数量\"-? WHERE \"编号\"=?"), {it.value(), it.key()});
    }
    const double wholeRate = totals.wholeRate();
    // 应收金额 receives the same total as 总金额. 原卡内金额 and 现卡内余额 hold the balance before and after the
    // card payment.
    db.fetch(QStringLiteral("INSERT INTO \"脱机销售单\" (\"单号\",\"开单时间\",\"店号\",\"操作员\",\"付款方式\",\"会员编号\",\"会员卡号\","
                            "\"会员姓名\",\"原卡内金额\",\"数量\",\"总金额\",\"原总金额\",\"折让金额\",\"整单打折率\",\"总利润\","
                            "\"应收金额\",\"现金支付\",\"卡内支付\",\"找零金额\",\"现卡内余额\",\"备注\",\"收银机\",\"操作员编号\") "
                            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
             {number, now, ctx.shopNo.trimmed(), ctx.operatorName.trimmed(), SaleSettlement::PaymentMethod(pay.cash, pay.card),
              m.编号.trimmed(), m.卡号.trimmed(), m.姓名.trimmed(), money(balance), totalQuantity, money(total),
              money(listTotal), money(discountTotal), wholeRate, money(profitTotal), money(total), money(pay.cash),
              money(pay.card), money(pay.change), money(balance - pay.card), pay.remark, ctx.posNo.trimmed(),
              ctx.operatorNo.trimmed()});
    tx.commit();
    // Cleared only after the commit, so a refusal above leaves the reserved number on the receipt
    // for the next try.
    receipt.reservedNumber.clear();

    r.total = total;
    r.cash = pay.cash;
    r.card = pay.card;
    r.change = pay.change;
    r.balanceBefore = balance;
    r.balanceAfter = balance - pay.card;
    // The points as the online posting reckons them, from the copy's remainder.
    if (p.会员积分规则 == 1) r.points = SalePosting::ComputePoints(p, pointsAmount, pointsQuantity, remainder).earned;
    r.statements = int(receipt.lines.size()) + 1;
    r.attempts = 1;
    return r;
}

QVector<Sent> SendAll(Database &server, Database &copy, const SendOptions &opt)
{
    // The server table must exist before the duplicate check below reads it.
    EnsureServerTable(server);
    // Sales journaled against another server stay where they are.
    const QString from = LocalCopy::CopiedFrom(copy);
    // Fails only when the copy names another server and the journal holds sales. An empty journal
    // passes whatever the copy's origin.
    if (!from.isEmpty() && from != LocalCopy::ServerIdentity(server.settings())
        && copy.scalar(QStringLiteral("SELECT COUNT(*) FROM \"脱机销售单\"")).toInt() > 0)
        throw ZvError(QStringLiteral("本机的脱机销售属于另一个数据库（%1），不能上传到当前数据库").arg(from));
    QVector<Sent> out;
    // Calls the test hook when one is set; without it, the numbered points do nothing.
    const auto at = [&](int point) {
        if (opt.at) opt.at(point);
    };
    for (;;) {
        // One sale per pass, lowest ID first. Each pass deletes its sale from the journal, so the
        // next fetch returns the following one and an empty journal ends the loop.
        const RowSet head = copy.fetch(QStringLiteral("SELECT * FROM \"脱机销售单\" ORDER BY \"ID\""), {}, 1);
        if (head.rows.isEmpty()) break;
        const QString offlineNumber = text(head, 0, "单号");
        const QString pos = text(head, 0, "收银机");
        const QDateTime time = Database::toDateTime(head.value(0, QStringLiteral("开单时间")));
        // Lines are read by offline number in ID order, the order Post inserted them.
        const RowSet lines = copy.fetch(QStringLiteral("SELECT * FROM \"脱机销售单信息\" WHERE \"销售单号\"=? ORDER BY \"ID\""),
                                        {offlineNumber});
        at(1);
        Sent s;
        s.offlineNumber = offlineNumber;
        {
            Transaction tx(server);
            // A 脱机销售记录 row for this till and offline number means an earlier send committed on the
            // server. The receipt lookup runs only when there is no such row.
            const RowSet done = server.fetch(QStringLiteral("SELECT \"单号\" FROM \"脱机销售记录\" WHERE \"收银机\"=? AND \"脱机单号\"=?"),
                                             {pos, offlineNumber}, 1);
            const RowSet same = done.rows.isEmpty()
                ? server.fetch(QStringLiteral("SELECT \"开单时间\",\"总金额\",\"会员编号\" FROM \"销售单\" WHERE \"单号\"=?"),
                               {offlineNumber}, 1)
                : RowSet();
            // There are three cases. A recorded sale is skipped under the server's number. A 销售单
            // with the same number, time, total and member is skipped under its own number.
            // Anything else is posted.
            if (!done.rows.isEmpty()) {
                s.skipped = true;
                s.number = done.rows[0][0].toString().trimmed();
            } else if (!same.rows.isEmpty() && Database::toDateTime(same.rows[0][0]) == time
                       && Money::fromVariant(same.rows[0][1]) == cash(head, 0, "总金额")
                       && same.rows[0][2].toString().trimmed() == text(head, 0, "会员编号")) {
                // Posted online already (its commit's answer was lost before
                // the till turned to the journal).
                s.skipped = true;
                s.number = offlineNumber;
            } else {
                // The context is rebuilt from the head row, so the sale posts under the shop,
                // operator and till it was taken with, using the parameters from options.
                SaleContext ctx;
                ctx.db = &server;
                ctx.shopNo = text(head, 0, "店号");
                ctx.operatorNo = text(head, 0, "操作员编号");
                ctx.operatorName = text(head, 0, "操作员");
                ctx.posNo = pos;
                ctx.param = opt.param;
                SaleReceipt receipt;
                receipt.number = offlineNumber;
                receipt.startTime = time;
                receipt.member.编号 = text(head, 0, "会员编号");
                receipt.member.卡号 = text(head, 0, "会员卡号");
                receipt.member.姓名 = text(head, 0, "会员姓名");
                // The balance the copy showed at sale time goes in as the member's balance.
                receipt.member.卡内金额 = cash(head, 0, "原卡内金额");
                for (int i = 0; i < lines.rows.size(); ++i) {
                    SaleLine l;
                    l.商品编号 = text(lines, i, "商品编号");
                    l.商品条形码 = text(lines, i, "商品条形码");
                    l.商品辅助条码 = text(lines, i, "商品辅助条码");
                    l.商品名称 = text(lines, i, "商品名称");
                    l.商品类型 = text(lines, i, "商品类型");
                    l.单价 = cash(lines, i, "单价");
                    // The stored double quantity goes back into the SaleLine through
                    // SalePricing::FormatNumber.
                    l.数量 = SalePricing::FormatNumber(lines.value(i, QStringLiteral("数量")).toDouble());
                    l.合计金额 = cash(lines, i, "合计金额");
                    l.原单价 = cash(lines, i, "原零售价");
                    l.原合计金额 = cash(lines, i, "原合计金额");
                    l.打折率 = lines.value(i, QStringLiteral("打折率")).toDouble();
                    l.折让金额 = cash(lines, i, "折让金额");
                    l.进货价 = cash(lines, i, "进货单价");
                    l.利润 = cash(lines, i, "合计利润");
                    l.最低售价 = cash(lines, i, "最低售价");
                    l.参与积分 = Database::toBool(lines.value(i, QStringLiteral("参与积分")));
                    l.参与打折 = Database::toBool(lines.value(i, QStringLiteral("参与打折")));
                    l.是否赠送 = Database::toBool(lines.value(i, QStringLiteral("是否赠送")));
                    receipt.lines.push_back(l);
                }
                // Totals are recomputed from the rebuilt lines rather than read from the head row.
                receipt.totalAmount = receipt.sumAmount();
                receipt.totalQuantity = receipt.sumQuantity();
                SalePayment pay;
                pay.cash = cash(head, 0, "现金支付");
                pay.card = cash(head, 0, "卡内支付");
                pay.change = cash(head, 0, "找零金额");
                pay.remark = head.value(0, QStringLiteral("备注")).toString();
                SalePosting::Options o;
                // o.now is the offline sale's own time, so the sale posts dated when it was made.
                // takenOffline marks it as a journal sale for PostSale.
                o.now = time;
                o.takenOffline = true;
                const SalePosting::Result r = SalePosting::PostSale(ctx, receipt, pay, o);
                // A refusal raises ZvError before this transaction commits and before the journal
                // delete, so the loop stops with the sale still in the journal.
                if (!r.ok()) throw ZvError(r.message);
                s.number = r.number;
                s.refusedOffline = r.refusedOffline;
                // The record row carries the server number and the posting's refusedOffline
                // reason. It commits together with the sale, and RefusedSales lists it when the
                // reason is not empty.
                server.fetch(QStringLiteral("INSERT INTO \"脱机销售记录\" (\"单号\",\"脱机单号\",\"收银机\",\"开单时间\",\"上传时间\","
                                            "\"操作员\",\"会员编号\",\"会员卡号\",\"会员姓名\",\"总金额\",\"卡内支付\",\"原因\") "
                                            "VALUES (?,?,?,?,?,?,?,?,?,?,?,?)"),
                             {r.number, offlineNumber, pos, time, QDateTime::currentDateTime(), ctx.operatorName,
                              receipt.member.编号, receipt.member.卡号, receipt.member.姓名, money(r.total), money(pay.card),
                              r.refusedOffline});
            }
            at(2);
            tx.commit();
        }
        // Example: if the sender stops here, the sale is still in the journal but its record row
        // is on the server, so the next send takes the first branch, skips the sale and deletes
        // it.
        at(3);
        {
            Transaction tx(copy);
            // Lines first, then the head, both in one copy transaction.
            copy.fetch(QStringLiteral("DELETE FROM \"脱机销售单信息\" WHERE \"销售单号\"=?"), {offlineNumber});
            copy.fetch(QStringLiteral("DELETE FROM \"脱机销售单\" WHERE \"单号\"=?"), {offlineNumber});
            tx.commit();
        }
        at(4);
        // Skipped sales are reported too, with skipped set.
        out.push_back(s);
    }
    return out;
}

} // namespace OfflineJournal
