/*
 * Carries out the money and status operations on a member row of "会员档案": recharge, paying and
 * refunding a deposit, loss and its restoring, cancellation and its restoring, card and password
 * changes, and points gifts. It also builds the receipt texts. Most writes open a Transaction,
 * lock and read the row through current(), and compare it with the MemberRecord the operator read.
 * They then run an UPDATE whose WHERE repeats the expected state and must touch exactly one row.
 * Only after that are the history row and the log line written and the transaction committed; any
 * mismatch returns ChangedMeanwhileMessage() before commit. The Check and Refusal functions only
 * build dialog messages and touch no table.
 */
#include "members/MemberMoney.h"

#include "db/Database.h"
#include "db/PasswordHash.h"
#include "db/ZvError.h"
#include "members/MemberPoints.h"

#include <cmath>

namespace members {
namespace {

// Identifiers are spliced into the SQL text, so they go through the dialect's quoting; values
// travel as ? parameters.
QString q(const QString &name) { return Dialect::quoteIdent(name); }

QVariant money(Money m) { return m.toSql(); }
// Wraps an SQL expression in Money's rounding, so a sum such as "balance + ?" is worked out and
// rounded by the database inside the same UPDATE, not from a value read earlier.
QString rounded(const QString &expr) { return Money::SqlRounded(expr); }

// The member's row as it is now, locked against other writers until the
// end of the transaction (SQLite's transaction holds the write lock from
// its start).
struct Current {
    // False when no row has the ID; the other fields then keep their defaults, and every caller
    // treats that as the member having changed.
    bool found = false;
    QString no, card, name, status, introducer;
    Money deposit, balance;
    double points = 0, remainder = 0;
    bool limited = false;
    QDate expiry;
};

Current current(Database &db, qint64 id)
{
    // The lock comes from this SELECT, so current() is called only after the caller's Transaction
    // has begun, and the row stays held until commit or rollback.
    const QString lock = db.engine() == Engine::PostgreSQL ? QStringLiteral(" FOR UPDATE") : QString();
    const RowSet rs = db.fetch(QStringLiteral("SELECT \"编号\",\"卡号\",\"姓名\",\"状态\",\"介绍人编号\",\"办卡押金\",\"卡内金额\",\"积分\","
                                              "\"积分余数\",\"是否有期限限制\",\"到期日期\" FROM \"会员档案\" WHERE \"ID\"=?")
                                   + lock,
                               {id}, 1);
    Current c;
    if (rs.rows.isEmpty()) return c;
    c.found = true;
    // Text columns are trimmed here, and sameMember() trims the record's fields, so trailing
    // blanks on either side never count as a change.
    auto s = [&](const char *col) { return rs.value(0, QString::fromUtf8(col)).toString().trimmed(); };
    c.no = s("编号"); c.card = s("卡号"); c.name = s("姓名"); c.status = s("状态"); c.introducer = s("介绍人编号");
    c.deposit = Money::fromVariant(rs.value(0, QStringLiteral("办卡押金")));
    c.balance = Money::fromVariant(rs.value(0, QStringLiteral("卡内金额")));
    c.points = rs.value(0, QStringLiteral("积分")).toDouble();
    c.remainder = rs.value(0, QStringLiteral("积分余数")).toDouble();
    c.limited = Database::toBool(rs.value(0, QStringLiteral("是否有期限限制")));
    c.expiry = Database::toDateTime(rs.value(0, QStringLiteral("到期日期"))).date();
    return c;
}

// The row is the one the operator read: same member, same state.
bool sameMember(const Current &c, const MemberRecord &m)
{
    // Only number and status are compared, not the money columns: a balance changed by another
    // till still passes here, which is why CancelMember compares deposit and balance itself.
    return c.found && c.no == m.编号.trimmed() && c.status == m.状态.trimmed();
}

// The rows hit by a conditional UPDATE below; any value but 1 means its WHERE no longer matched
// the row as read.
int affected(QSqlQuery q) { return q.numRowsAffected(); }

void log(const MoneyContext &ctx, const QString &event)
{
    // The log line goes through the operation's own Database, before the caller commits.
    TDM::WriteLog(*ctx.db, ctx.operatorName, ctx.posNo, event);
}

QStringList tablesWith(Database &db, const QString &column)
{
    const RowSet rs = db.engine() == Engine::SQLite
        ? db.fetch(QStringLiteral("SELECT m.name FROM sqlite_master m, pragma_table_info(m.name) p "
                                  "WHERE m.type='table' AND m.name NOT LIKE 'sqlite_%' AND lower(p.name)=lower(?) ORDER BY m.rowid"),
                   {column})
        : db.fetch(QStringLiteral("SELECT c.relname FROM pg_attribute a JOIN pg_class c ON c.oid=a.attrelid "
                                  "JOIN pg_namespace n ON n.oid=c.relnamespace WHERE c.relkind IN ('r','p') "
                                  "AND n.nspname=current_schema() AND a.attnum>0 AND NOT a.attisdropped "
                                  "AND lower(a.attname)=lower(?) ORDER BY c.oid"),
                   {column});
    QStringList r;
    for (int i = 0; i < rs.rows.size(); ++i) r << rs.rows[i].value(0).toString();
    return r;
}

QString changed() { return ChangedMeanwhileMessage(); }

void addTitles(zv::Receipt &r, const SystemParameters &p)
{
    // Blank titles leave no line, but the separator is always printed.
    if (!p.小票标题1.trimmed().isEmpty()) r.center(p.小票标题1);
    if (!p.小票标题2.trimmed().isEmpty()) r.center(p.小票标题2);
    r.separator();
}

void addFooters(zv::Receipt &r, const SystemParameters &p)
{
    r.separator();
    for (const QString &f : {p.小票脚注1, p.小票脚注2, p.小票脚注3})
        if (!f.trimmed().isEmpty()) r.center(f);
}

// Tests the trimmed text in order: empty, not a money value, zero. Example: "" gives `empty`,
// "abc" gives the format message, "0.00" gives `zero`, and "-5" passes, because the sign is left
// to the caller.
QString amountCheck(const QString &text, const QString &empty, const QString &zero)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return empty;
    bool ok = false;
    const Money m = Money::fromString(t, &ok);
    if (!ok) return QStringLiteral("您输入的金额格式不对,请您重新输入");
    if (m.isZero()) return zero;
    return {};
}

} // namespace

MoneyContext MoneyContext::FromDM(TDM &dm)
{
    MoneyContext c;
    c.db = &dm.db();
    c.shopNo = dm.ShopNo;
    c.operatorName = dm.OperatorName;
    c.posNo = dm.PosNo;
    c.param = dm.Param;
    // The day is taken once here, so every operation run with this context records that day, even
    // one run after midnight.
    c.today = QDate::currentDate();
    return c;
}

// Empty text returns nullopt without a query. Otherwise the text is tried as both number and card
// under the caller's extra condition, and among several hits the first by number wins. For
// example, 1001 being A's number and B's card picks whichever of A and B has the smaller number.
// That row is then loaded again by its key.
std::optional<MemberRecord> FindMember(Database &db, const QString &text, const SqlFragment &condition)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    SqlFragment where(QStringLiteral("(\"编号\"=? OR \"卡号\"=?)"), {t, t});
    where = SqlFragment::andOf(where, condition);
    const RowSet rs = db.fetch(QStringLiteral("SELECT \"ID\" FROM \"会员档案\" WHERE ") + where.sql
                                   + QStringLiteral(" ORDER BY \"编号\""),
                               where.params, 1);
    if (rs.rows.isEmpty()) return std::nullopt;
    return LoadMember(db, rs.rows[0].value(0).toLongLong());
}

bool HasPassword(Database &db, const QString &memberNo)
{
    // A member whose password column holds no text, null or empty, gives false.
    return !db.scalar(QStringLiteral("SELECT \"密码\" FROM \"会员档案\" WHERE \"编号\"=?"), {memberNo}).toString().isEmpty();
}

// Both fragments compare with NoCardType(): the first excludes walk-in rows by the type column,
// the second by the name column.
SqlFragment NotWalkInType() { return SqlFragment(QStringLiteral("\"类型\"<>?"), {NoCardType()}); }
SqlFragment NotWalkInName() { return SqlFragment(QStringLiteral("\"姓名\"<>?"), {NoCardType()}); }

// The expiry counts only when the card has a term and a valid date. With a term, an expiry on
// today or earlier gives the expired status and one tomorrow gives the active one. Without a term,
// or without a valid date, the result is active.
QString RestoredStatus(bool limited, const QDate &expiry, const QDate &today)
{
    if (limited && expiry.isValid() && expiry <= today) return StatusExpired();
    return StatusActive();
}

// --- Recharge ---------------------------------------------------------------

QString CheckRechargeAmount(const QString &text)
{
    return amountCheck(text, QStringLiteral("充值金额不能为空，请您重新输入"), QStringLiteral("充值金额不能为零，请您重新输入"));
}

RechargeResult Recharge(const MoneyContext &ctx, const MemberRecord &m, Money amount, Money bonus, const QString &remark)
{
    Database &db = *ctx.db;
    const SystemParameters &p = ctx.param;
    RechargeResult r;
    r.amount = amount;
    r.bonus = bonus;
    // Example: an amount of 100 with a bonus of 20 raises the balance by 120, the recharge total
    // by 100 and the recharge count by 1.
    r.total = amount + bonus;
    r.date = ctx.today;
    Transaction tx(db);
    const Current c = current(db, m.id);
    // Only an active member can be recharged. A lost, cancelled or expired card gets the same
    // changed-meanwhile message as a member edited elsewhere.
    if (!sameMember(c, m) || c.status != StatusActive()) { r.message = changed(); return r; }
    r.no = c.no; r.card = c.card; r.name = c.name;
    // The balance, the count and the total of recharges (the bonus is not
    // counted in the total), on condition that the member is still active.
    const int n = affected(db.exec(QStringLiteral("UPDATE \"会员档案\" SET \"卡内金额\"=%1,\"充值次数\"=COALESCE(\"充值次数\",0)+1,"
                                                  "\"充值总额\"=%2 WHERE \"ID\"=? AND \"状态\"=?")
                                       .arg(rounded(QStringLiteral("COALESCE(\"卡内金额\",0)+?")),
                                            rounded(QStringLiteral("COALESCE(\"充值总额\",0)+?"))),
                                   {money(r.total), money(amount), m.id, StatusActive()}));
    // The UPDATE repeats the active condition, so n is 0 if the status no longer holds; returning
    // here skips the commit.
    if (n != 1) { r.message = changed(); return r; }
    // Before and after come from the locked read, so they agree with the amount just added.
    r.balanceBefore = c.balance;
    r.balanceAfter = c.balance + r.total;

    // Points for the recharge when points are earned at recharge: each
    // recharge counts as one unit when points go by quantity.
    QStringList touched{c.no};
    // touched starts with this member and gains each introducer that GiveIntroducerPoints credits,
    // so the level refresh re-types only those rows. ComputePoints gets the amount, a quantity of
    // 1 and the stored remainder. The remainder column is overwritten only when the result says
    // so.
    if (p.会员积分规则 == 0) {
        const Points pts = ComputePoints(p, amount, 1, c.remainder);
        r.points = pts.earned;
        QString sql = QStringLiteral("UPDATE \"会员档案\" SET \"积分\"=%1")
                          .arg(Money::SqlRounded(QStringLiteral("COALESCE(\"积分\",0)+CAST(? AS NUMERIC)"), 2));
        // Points are passed as text and cast to NUMERIC in the SQL, so the addition is done in
        // decimal and rounded to two places rather than done in floating point.
        QVariantList ps{PointsText(pts.earned)};
        if (pts.setsRemainder) {
            sql += QStringLiteral(",\"积分余数\"=%1").arg(Money::SqlRounded(QStringLiteral("CAST(? AS NUMERIC)"), 2));
            ps << PointsText(pts.remainder);
        }
        sql += QStringLiteral(" WHERE \"ID\"=?");
        ps << m.id;
        db.exec(sql, ps);
        // Introducers' shares are based on the points just earned; 0 is passed in place of a
        // remainder when none is set.
        touched << GiveIntroducerPoints(db, p, c.no, c.introducer, pts.earned, pts.setsRemainder ? pts.remainder : 0);
        TDM::RefreshMemberLevels(db, touched);
    }

    // The history row keeps the balance before the recharge together with amount, bonus and total;
    // the balance after it is only in the result.
    db.insert(QStringLiteral("INSERT INTO \"会员充值\" (\"店号\",\"会员编号\",\"会员卡号\",\"会员姓名\",\"卡内余额\",\"充值金额\",\"赠送金额\","
                             "\"实充总额\",\"充值日期\",\"操作员\",\"备注\") VALUES (?,?,?,?,?,?,?,?,?,?,?)"),
              {ctx.shopNo, c.no, c.card, c.name, money(r.balanceBefore), money(amount), money(bonus), money(r.total),
               Database::sqlDate(ctx.today), ctx.operatorName, remark});
    log(ctx, QStringLiteral("[会员充值],编号：") + c.no + QStringLiteral(";卡号：") + c.card + QStringLiteral(";姓名：") + c.name
                 + QStringLiteral(";卡内余额：") + r.balanceBefore.toString() + QStringLiteral(";充值金额：") + amount.toString()
                 + QStringLiteral(";赠送金额：") + bonus.toString() + QStringLiteral(";实充总额：") + r.total.toString());
    tx.commit();
    return r;
}

zv::Receipt RechargeReceipt(const SystemParameters &p, const RechargeResult &r, const QString &operatorName)
{
    zv::Receipt rc;
    addTitles(rc, p);
    rc.line(QStringLiteral("会员编号:") + r.no);
    rc.line(QStringLiteral("会员卡号:") + r.card);
    rc.line(QStringLiteral("会员名称:") + r.name);
    rc.line(QStringLiteral("充值日期:") + r.date.toString(QStringLiteral("yyyy-MM-dd")));
    rc.line(QStringLiteral("操 作 员:") + operatorName);
    rc.line(QStringLiteral("卡内余额:") + r.balanceBefore.toString());
    rc.line(QStringLiteral("充值金额:") + r.amount.toString());
    rc.line(QStringLiteral("赠送金额:") + r.bonus.toString());
    rc.line(QStringLiteral("实充总额:") + r.total.toString());
    // Recomputed as total plus the balance before, which equals balanceAfter.
    rc.line(QStringLiteral("现有总额:") + (r.total + r.balanceBefore).toString());
    addFooters(rc, p);
    return rc;
}

// --- Deposits ---------------------------------------------------------------

QString DepositRefundCaption() { return QStringLiteral("退回押金"); }
QString DepositPaymentCaption() { return QStringLiteral("交纳押金"); }

QString CheckDepositAmount(const QString &text)
{
    return amountCheck(text, QStringLiteral("金额不能为空，请您重新输入"), QStringLiteral("处理金额不能为零，请您重新输入"));
}

DepositResult Deposit(const MoneyContext &ctx, const MemberRecord &m, bool refund, Money amount, const QString &remark)
{
    Database &db = *ctx.db;
    DepositResult r;
    // The direction comes from the flag alone, never from the sign typed: paying 50 or -50 adds
    // 50, and refunding either subtracts 50. The record and the log keep this signed amount.
    const Money size = amount < Money() ? -amount : amount;
    r.signedAmount = refund ? -size : size;
    r.kind = refund ? DepositRefundCaption() : DepositPaymentCaption();
    r.date = ctx.today;
    Transaction tx(db);
    const Current c = current(db, m.id);
    // Only the number is compared, not the status, so a deposit can be paid or refunded for a
    // member in any state, cancelled included.
    if (!c.found || c.no != m.编号.trimmed()) { r.message = changed(); return r; }
    r.no = c.no; r.card = c.card; r.name = c.name;
    // Conditioned on key and number, so a member renumbered since the read affects no row.
    const int n = affected(db.exec(QStringLiteral("UPDATE \"会员档案\" SET \"办卡押金\"=%1 WHERE \"ID\"=? AND \"编号\"=?")
                                       .arg(rounded(QStringLiteral("COALESCE(\"办卡押金\",0)+?"))),
                                   {money(r.signedAmount), m.id, c.no}));
    if (n != 1) { r.message = changed(); return r; }
    db.insert(QStringLiteral("INSERT INTO \"会员办卡押金处理\" (\"店号\",\"会员编号\",\"会员卡号\",\"会员姓名\",\"操作属性\",\"金额\","
                             "\"处理日期\",\"操作员\",\"备注\") VALUES (?,?,?,?,?,?,?,?,?)"),
              {ctx.shopNo, c.no, c.card, c.name, r.kind, money(r.signedAmount), Database::sqlDate(ctx.today), ctx.operatorName,
               remark});
    log(ctx, (refund ? QStringLiteral("[会员押金处理-退还押金],编号：") : QStringLiteral("[会员押金处理-交纳押金],编号："))
                 + c.no + QStringLiteral(";卡号：") + c.card + QStringLiteral(";姓名：") + c.name
                 + (refund ? QStringLiteral(";退还押金：") : QStringLiteral(";交纳押金：")) + r.signedAmount.toString());
    tx.commit();
    return r;
}

zv::Receipt DepositReceipt(const SystemParameters &p, const DepositResult &r, const QString &operatorName)
{
    zv::Receipt rc;
    addTitles(rc, p);
    rc.line(QStringLiteral("会员编号:") + r.no);
    rc.line(QStringLiteral("会员卡号:") + r.card);
    rc.line(QStringLiteral("会员名称:") + r.name);
    rc.line(QStringLiteral("处理日期:") + r.date.toString(QStringLiteral("yyyy-MM-dd")));
    rc.line(QStringLiteral("操 作 员:") + operatorName);
    rc.line(QStringLiteral("押金处理:") + r.kind);
    rc.line(QStringLiteral("金    额:") + r.signedAmount.toString());
    addFooters(rc, p);
    return rc;
}

// --- Loss ---------------------------------------------------------------------

QString LossRefusal(const QString &status, bool restoring)
{
    const QString s = status.trimmed();
    // Tested in order: a cancelled member is refused both ways. Reporting is refused only for a
    // card already lost, and restoring whenever the card is not lost. An expired card can still be
    // reported lost.
    if (s == StatusCancelled()) return QStringLiteral("该会员已经处于＂注销＂状态了，所以不能进行挂失操作");
    if (!restoring && s == StatusLost()) return QStringLiteral("该会员已经处于＂挂失＂状态了，所以不必要再次进行挂失操作");
    if (restoring && s != StatusLost()) return QStringLiteral("该会员并不处于＂挂失＂状态，所以不必要再次进行挂失恢复操作");
    return {};
}

OpResult ReportLoss(const MoneyContext &ctx, const MemberRecord &m)
{
    Database &db = *ctx.db;
    OpResult r;
    Transaction tx(db);
    const Current c = current(db, m.id);
    // LossRefusal is applied again to the locked status, so a caller that skipped it still cannot
    // report a cancelled or lost member.
    if (!sameMember(c, m) || !LossRefusal(c.status, false).isEmpty()) { r.message = changed(); return r; }
    const int n = affected(db.exec(QStringLiteral("UPDATE \"会员档案\" SET \"状态\"=? WHERE \"ID\"=? AND \"状态\"=?"),
                                   {StatusLost(), m.id, c.status}));
    if (n != 1) { r.message = changed(); return r; }
    log(ctx, QStringLiteral("[会员挂失],编号：") + c.no + QStringLiteral("卡号：") + c.card + QStringLiteral(";姓名：") + c.name);
    tx.commit();
    return r;
}

OpResult RestoreLoss(const MoneyContext &ctx, const MemberRecord &m)
{
    Database &db = *ctx.db;
    OpResult r;
    Transaction tx(db);
    const Current c = current(db, m.id);
    if (!sameMember(c, m) || c.status != StatusLost()) { r.message = changed(); return r; }
    const int n = affected(db.exec(QStringLiteral("UPDATE \"会员档案\" SET \"状态\"=? WHERE \"ID\"=? AND \"状态\"=?"),
                                   {RestoredStatus(c.limited, c.expiry, ctx.today), m.id, StatusLost()}));
    if (n != 1) { r.message = changed(); return r; }
    log(ctx, QStringLiteral("[会员挂失恢复],编号：") + c.no + QStringLiteral("卡号：") + c.card + QStringLiteral(";姓名：") + c.name);
    tx.commit();
    return r;
}

// --- Cancellation ----------------------------------------------------------------

QString CancelRefusal(const QString &status, bool restoring)
{
    const QString s = status.trimmed();
    // Restoring accepts only a cancelled member. Cancelling refuses a cancelled or expired member,
    // but a lost member can be cancelled.
    if (restoring) return s == StatusCancelled() ? QString() : QStringLiteral("该会员并没有在注销状态，不需要进行恢复");
    if (s == StatusCancelled()) return QStringLiteral("该会员处于注销状态，不需要进行注销");
    if (s == StatusExpired()) return QStringLiteral("该会员卡已经过期，不需要进行注销操作");
    return {};
}

// Examples: with 80 held, any refund from 0 to 80 passes, 90 is refused as too much and -5 as
// negative. With -30 held, the refund must be exactly -30. `deposit` only chooses the wording.
QString CheckRefund(Money refund, Money held, bool deposit)
{
    if (held < Money()) {
        // A debt on the card (or a deposit refunded beyond what was paid):
        // the refund is that negative amount, nothing else.
        if (refund != held)
            return deposit ? QStringLiteral("该会员的办卡押金为负数,返还办卡押金只能为") + held.toString()
                           : QStringLiteral("该会员的卡内余额为负数,返还卡内余额只能为") + held.toString();
        return {};
    }
    if (refund < Money())
        return deposit ? QStringLiteral("返还办卡押金不能为负数,请您重新输入") : QStringLiteral("返还卡内余额不能为负数,请您重新输入");
    if (refund > held)
        return deposit ? QStringLiteral("退还办卡押金不能多于该会员的实际办卡押金") : QStringLiteral("退还卡内余额不能多于该会员的卡内余额");
    return {};
}

OpResult CancelMember(const MoneyContext &ctx, const MemberRecord &m, const QDate &date, Money depositRefund, Money balanceRefund)
{
    Database &db = *ctx.db;
    OpResult r;
    Transaction tx(db);
    const Current c = current(db, m.id);
    // The refunds were reckoned on the deposit and balance shown: another
    // till's sale or deposit since then means reading the member again.
    if (!sameMember(c, m) || !CancelRefusal(c.status, false).isEmpty() || c.deposit != m.办卡押金 || c.balance != m.卡内金额) {
        r.message = changed();
        return r;
    }
    if (QString e = CheckRefund(depositRefund, c.deposit, true); !e.isEmpty()) { r.message = e; return r; }
    if (QString e = CheckRefund(balanceRefund, c.balance, false); !e.isEmpty()) { r.message = e; return r; }
    // Deposit and balance each drop by the whole amount held, leaving 0 whatever refunds were
    // entered; the refunds are kept only in the cancellation record. The WHERE repeats status,
    // deposit and balance as read, so any change since the read affects no row.
    const int n = affected(db.exec(QStringLiteral("UPDATE \"会员档案\" SET \"状态\"=?,\"办卡押金\"=%1,\"卡内金额\"=%2 "
                                                  "WHERE \"ID\"=? AND \"状态\"=? AND \"办卡押金\"=? AND \"卡内金额\"=?")
                                       .arg(rounded(QStringLiteral("\"办卡押金\"-?")), rounded(QStringLiteral("\"卡内金额\"-?"))),
                                   {StatusCancelled(), money(c.deposit), money(c.balance), m.id, c.status, money(c.deposit),
                                    money(c.balance)}));
    if (n != 1) { r.message = changed(); return r; }
    // Written with 是否恢复 false, which marks it as the open cancellation that RestoreCancelled later
    // closes; its date is the one passed in, not the context's day.
    db.insert(QStringLiteral("INSERT INTO \"会员注销信息\" (\"店号\",\"会员编号\",\"会员卡号\",\"会员姓名\",\"注销日期\",\"注销操作员\","
                             "\"返还办卡押金\",\"返还卡内余额\",\"是否恢复\") VALUES (?,?,?,?,?,?,?,?,?)"),
              {ctx.shopNo, c.no, c.card, c.name, Database::sqlDate(date), ctx.operatorName, money(depositRefund),
               money(balanceRefund), false});
    log(ctx, QStringLiteral("[会员注销],编号：") + c.no + QStringLiteral(";姓名：") + c.name);
    tx.commit();
    return r;
}

QString CheckCollected(Money collected, bool deposit)
{
    if (collected < Money())
        return deposit ? QStringLiteral("收取办卡押金不能为负数,请您重新输入") : QStringLiteral("收取充值金额不能为负数,请您重新输入");
    return {};
}

OpResult RestoreCancelled(const MoneyContext &ctx, const MemberRecord &m, const QDate &date, Money depositCollected,
                          Money balanceCollected)
{
    Database &db = *ctx.db;
    OpResult r;
    // Negative amounts are refused before the transaction opens. Zero is allowed, which restores
    // the member without taking money.
    if (QString e = CheckCollected(depositCollected, true); !e.isEmpty()) { r.message = e; return r; }
    if (QString e = CheckCollected(balanceCollected, false); !e.isEmpty()) { r.message = e; return r; }
    Transaction tx(db);
    const Current c = current(db, m.id);
    if (!sameMember(c, m) || c.status != StatusCancelled()) { r.message = changed(); return r; }
    // The money paid in is added to what the member holds (nothing after a
    // cancellation, unless a deposit was paid meanwhile).
    const int n = affected(db.exec(QStringLiteral("UPDATE \"会员档案\" SET \"状态\"=?,\"办卡押金\"=%1,\"卡内金额\"=%2 "
                                                  "WHERE \"ID\"=? AND \"状态\"=?")
                                       .arg(rounded(QStringLiteral("COALESCE(\"办卡押金\",0)+?")),
                                            rounded(QStringLiteral("COALESCE(\"卡内金额\",0)+?"))),
                                   {RestoredStatus(c.limited, c.expiry, ctx.today), money(depositCollected),
                                    money(balanceCollected), m.id, StatusCancelled()}));
    if (n != 1) { r.message = changed(); return r; }
    // Closes the newest open cancellation record of this member number, by key, with the restore
    // date, operator and amounts collected. If none is open the member is still restored. The
    // UPDATE again requires the record to be open.
    const QVariant open = db.scalar(QStringLiteral("SELECT \"ID\" FROM \"会员注销信息\" WHERE \"是否恢复\"=? AND \"会员编号\"=? "
                                                   "ORDER BY \"ID\" DESC"),
                                    {false, c.no});
    if (open.isValid())
        db.exec(QStringLiteral("UPDATE \"会员注销信息\" SET \"是否恢复\"=?,\"恢复日期\"=?,\"恢复操作员\"=?,\"收取办卡押金\"=?,"
                               "\"收取充值金额\"=? WHERE \"ID\"=? AND \"是否恢复\"=?"),
                {true, Database::sqlDate(date), ctx.operatorName, money(depositCollected), money(balanceCollected),
                 open.toLongLong(), false});
    log(ctx, QStringLiteral("[会员注销恢复],编号：") + c.no + QStringLiteral(";卡号：") + c.card + QStringLiteral(";姓名：") + c.name);
    tx.commit();
    return r;
}

// --- Card and password -------------------------------------------------------

QString CardChangeRefusal(const QString &status)
{
    const QString s = status.trimmed();
    if (s == StatusCancelled()) return QStringLiteral("该会员处于注销状态，不需要进行换卡操作");
    if (s == StatusExpired()) return QStringLiteral("该会员卡已经过期，不需要进行换卡操作");
    return {};
}

OpResult ChangeCard(const MoneyContext &ctx, const MemberRecord &m, const QString &newCardIn, const QDate &date,
                    const QString &remark)
{
    Database &db = *ctx.db;
    OpResult r;
    const QString newCard = newCardIn.trimmed();
    // Checked before any read.
    if (newCard.isEmpty()) { r.message = QStringLiteral("新卡号不能为空"); return r; }
    Transaction tx(db);
    const Current c = current(db, m.id);
    // The card must also be the one the operator read, so a card changed elsewhere since then
    // stops this change.
    if (!sameMember(c, m) || !CardChangeRefusal(c.status).isEmpty() || c.card != m.卡号.trimmed()) {
        r.message = changed();
        return r;
    }
    // The count covers every member, cancelled ones and this member included, so typing the
    // member's current card again is refused as taken.
    if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM \"会员档案\" WHERE \"卡号\"=?"), {newCard}).toLongLong() > 0) {
        r.message = QStringLiteral("该卡号在系统中已经存在，不能再把该卡号分配给其它会员");
        return r;
    }
    // COALESCE lets a null card and an empty one match alike, so a cardless member can be given a
    // card.
    const int n = affected(db.exec(QStringLiteral("UPDATE \"会员档案\" SET \"卡号\"=? WHERE \"ID\"=? AND \"状态\"=? AND COALESCE(\"卡号\",'')=COALESCE(?,'')"),
                                   {newCard, m.id, c.status, c.card}));
    if (n != 1) { r.message = changed(); return r; }
    // Every row that names this member (or this member as introducer)
    // follows the new card: keyed by the member's number, never by the old
    // card, which a cardless member shares with every other cardless one.
    for (const auto &[key, cardCol] : {std::pair{QStringLiteral("会员编号"), QStringLiteral("会员卡号")},
                                       std::pair{QStringLiteral("介绍人编号"), QStringLiteral("介绍人卡号")}}) {
        // Only tables holding both the key column and the card column are updated; a table with
        // just one of them is left alone.
        const QStringList withKey = tablesWith(db, key);
        for (const QString &t : tablesWith(db, cardCol)) {
            if (!withKey.contains(t)) continue;
            db.exec(QStringLiteral("UPDATE %1 SET %2=? WHERE %3=?").arg(q(t), q(cardCol), q(key)), {newCard, c.no});
        }
    }
    db.insert(QStringLiteral("INSERT INTO \"会员换卡信息\" (\"店号\",\"会员编号\",\"会员卡号\",\"会员姓名\",\"原卡号\",\"新卡号\",\"换卡日期\","
                             "\"操作员\",\"备注\") VALUES (?,?,?,?,?,?,?,?,?)"),
              {ctx.shopNo, c.no, newCard, c.name, c.card, newCard, Database::sqlDate(date), ctx.operatorName, remark});
    log(ctx, QStringLiteral("[会员换卡],编号：") + c.no + QStringLiteral(";姓名：") + c.name + QStringLiteral("　原卡号：") + c.card
                 + QStringLiteral(";新卡号：") + newCard);
    tx.commit();
    return r;
}

OpResult ChangePassword(const MoneyContext &ctx, const MemberRecord &m, const QString &password)
{
    Database &db = *ctx.db;
    OpResult r;
    Transaction tx(db);
    // No row is read first; the WHERE itself requires the key, the number read and any status but
    // cancelled. An empty password stores a null value, which HasPassword() reports as none, and
    // any other text is stored hashed. No log line is written.
    const int n = affected(db.exec(QStringLiteral("UPDATE \"会员档案\" SET \"密码\"=? WHERE \"ID\"=? AND \"编号\"=? AND \"状态\"<>?"),
                                   {password.isEmpty() ? QString() : zv::HashPassword(password), m.id, m.编号.trimmed(),
                                    StatusCancelled()}));
    if (n != 1) { r.message = changed(); return r; }
    tx.commit();
    return r;
}

// --- Points gifts ----------------------------------------------------------------

QString GiftRefusal(const QString &status)
{
    // Refuses cancelled, lost and expired members, in that order; any other status passes.
    const QString s = status.trimmed();
    if (s == StatusCancelled()) return QStringLiteral("该会员处于注销状态，不能进行该操作");
    if (s == StatusLost()) return QStringLiteral("该会员处于挂失状态，不能进行该操作");
    if (s == StatusExpired()) return QStringLiteral("该会员卡已经过期，不能进行该操作");
    return {};
}

// Examples with 100 points held: "" and "abc" are refused as empty and not a number, "0" as zero,
// "-3" and "2.5" as not a positive whole number, and "150" as more than held. "100" passes and
// sets *points to 100. The 1e12 cap keeps the qint64 conversion in range.
QString CheckGiftPoints(const QString &text, double held, qint64 *points)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return QStringLiteral("要减少的积分不能为空,请您重新输入");
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return QStringLiteral("要减少的积分格式不对,不能为非数字数据,请您重新输入");
    if (v == 0) return QStringLiteral("请输入要减少的积分,不能让减少的积分为0");
    // Whole points only, and only taken away.
    if (v < 0 || v != std::floor(v) || v > 1e12) return QStringLiteral("要减少的积分只能为正整数,请您重新输入");
    if (v > held + 1e-9) return QStringLiteral("减少的积分不能大于该会员现有的积分,请您重新输入");
    if (points) *points = qint64(v);
    return {};
}

OpResult GivePointsGift(const MoneyContext &ctx, const MemberRecord &m, qint64 points, const GiftArticle &a, const QString &remark)
{
    Database &db = *ctx.db;
    OpResult r;
    // Repeats the positive rule for callers that did not run CheckGiftPoints.
    if (points <= 0) { r.message = QStringLiteral("要减少的积分只能为正整数,请您重新输入"); return r; }
    Transaction tx(db);
    const Current c = current(db, m.id);
    if (!sameMember(c, m) || c.status != StatusActive()) { r.message = changed(); return r; }
    // Tested on the locked points and again by the WHERE, so this path cannot take points below
    // zero.
    if (c.points < double(points)) { r.message = QStringLiteral("减少的积分不能大于该会员现有的积分,请您重新输入"); return r; }
    const int n = affected(db.exec(QStringLiteral("UPDATE \"会员档案\" SET \"积分\"=%1 WHERE \"ID\"=? AND \"状态\"=? AND \"积分\">=?")
                                       .arg(Money::SqlRounded(QStringLiteral("\"积分\"-?"), 2)),
                                   {points, m.id, StatusActive(), points}));
    if (n != 1) { r.message = changed(); return r; }
    // An empty article takes points without touching stock. Otherwise one unit leaves stock only
    // while at least one is held; with none held, the function returns before commit.
    if (!a.isEmpty()) {
        const int g = affected(db.exec(QStringLiteral("UPDATE \"商品档案\" SET \"库存数量\"=\"库存数量\"-1 WHERE \"编号\"=? AND \"库存数量\">=1"),
                                       {a.编号}));
        if (g != 1) { r.message = QStringLiteral("该商品的库存数量为0,不能被赠送"); return r; }
    }
    // The record keeps the points held before the gift and the article's fields; with no article,
    // its value is stored as 0.
    db.insert(QStringLiteral("INSERT INTO \"会员积分送礼信息\" (\"店号\",\"会员编号\",\"会员卡号\",\"会员姓名\",\"原积分\",\"减少积分\",\"商品编号\","
                             "\"商品条形码\",\"商品辅助条码\",\"商品名称\",\"商品类型\",\"商品价值\",\"备注\",\"操作日期\",\"操作员\") "
                             "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
              {ctx.shopNo, c.no, c.card, c.name, PointsText(c.points), points, a.编号, a.条形码, a.辅助条码, a.名称, a.类型,
               money(a.isEmpty() ? Money() : a.零售价), remark, Database::sqlDate(ctx.today), ctx.operatorName});
    log(ctx, QStringLiteral("[会员积分],编号：") + c.no + QStringLiteral(";卡号：") + c.card + QStringLiteral(";姓名：") + c.name
                 + QStringLiteral(";减少积分：") + QString::number(points) + QStringLiteral(";赠送商品编号：") + a.编号
                 + QStringLiteral(";赠送商品条形码：") + a.条形码 + QStringLiteral(";赠送商品辅助条码：") + a.辅助条码
                 + QStringLiteral(";赠送商品名称：") + a.名称);
    tx.commit();
    return r;
}

} // namespace members

namespace members {

SqlFragment GiftSearchStatement(TDM &dm, const QString &text)
{
    // The goods search is used as it stands, with an ordering by number appended.
    SqlFragment f = dm.BuildGoodsSearchSql(text.trimmed());
    f.sql += QStringLiteral(" ORDER BY \"编号\"");
    return f;
}

// Fields are read by column name from the given row and trimmed; the stock is passed out only when
// a pointer is given.
GiftArticle GiftArticleFrom(const RowSet &rs, int row, double *stock)
{
    GiftArticle a;
    auto s = [&](const char *c) { return rs.value(row, QString::fromUtf8(c)).toString().trimmed(); };
    a.编号 = s("编号"); a.条形码 = s("条形码"); a.辅助条码 = s("辅助条码"); a.名称 = s("名称"); a.类型 = s("类型");
    a.零售价 = Money::fromVariant(rs.value(row, QStringLiteral("零售价")));
    if (stock) *stock = rs.value(row, QStringLiteral("库存数量")).toDouble();
    return a;
}

// The number is trimmed before the lookup, and an unknown number gives nullopt. Stock is reported
// but not checked here.
std::optional<GiftArticle> LoadGiftArticle(Database &db, const QString &number, double *stock)
{
    const RowSet rs = db.fetch(QStringLiteral("SELECT \"编号\",\"条形码\",\"辅助条码\",\"名称\",\"类型\",\"零售价\",\"库存数量\" "
                                              "FROM \"商品档案\" WHERE \"编号\"=?"),
                               {number.trimmed()}, 1);
    if (rs.rows.isEmpty()) return std::nullopt;
    return GiftArticleFrom(rs, 0, stock);
}

} // namespace members
