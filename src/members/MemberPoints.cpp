/*
 * Reckons a buyer's points and the introducers' shares exactly, in whole hundredths of a point,
 * and writes the shares to "会员档案". ComputePoints makes the points an exact fraction num / den from
 * the amount in fen or the quantity, rounds it once to hundredths, then splits it into whole
 * points and a remainder. GiveIntroducerPoints runs one UPDATE per introducer inside the caller's
 * transaction. It passes each level's share on as the input of the next level's share. PointsText
 * and the local figureText give the two-decimal text that is bound into SQL.
 */
#include "members/MemberPoints.h"

#include "core/TDM.h"
#include "db/Database.h"

#include <QSet>
#include <cmath>

namespace members {
namespace {

// The small epsilon lifts values that binary doubles leave just under a .5 step: 0.285 * 100
// arrives as 28.4999… and still rounds to 29.
std::int64_t roundHalfAway(long double v)
{
    const long double eps = 1e-7L;
    return v >= 0 ? std::int64_t(std::floor(v + 0.5L + eps)) : -std::int64_t(std::floor(-v + 0.5L + eps));
}

using Hundredths = std::int64_t;
Hundredths hundredthsOf(double v) { return roundHalfAway((long double)v * 100.0L); }
double figure(Hundredths h) { return double(h) / 100.0; }
QString figureText(Hundredths h) { return Money::fromFen(h).toString(); }
// a / b rounded half away from zero (b > 0).
std::int64_t divRound(std::int64_t a, std::int64_t b)
{
    // C++ division truncates toward zero and the remainder takes a's sign, so the step away from
    // zero depends on a: 7 / 2 gives 4 and -7 / 2 gives -4.
    const std::int64_t q = a / b, r = a % b;
    if (2 * (r < 0 ? -r : r) >= b) return a < 0 ? q - 1 : q + 1;
    return q;
}
Hundredths shareOf(Hundredths points, double shareValue)
{
    // The result is in hundredths: 10.00 points (1000) with share value 3 gives 333, that is 3.33.
    if (shareValue <= 0) return 0;
    return roundHalfAway((long double)points / (long double)shareValue);
}

} // namespace

QString PointsText(double value) { return figureText(hundredthsOf(value)); }

Points ComputePoints(const SystemParameters &p, Money amount, qint64 quantity, double storedRemainder, bool takingBack)
{
    // The points as a fraction num / den, exactly.
    std::int64_t num = 0, den = 1;
    // The points method 1 reckons by quantity and any other value reckons by amount. A count or
    // amount parameter of zero leaves num at 0, so no points are earned.
    if (p.会员积分方式 == 1) {
        if (p.会员积分_数量 > 0) { num = quantity; den = p.会员积分_数量; }
    } else {
        if (p.会员积分_金额 > Money()) { num = amount.fen(); den = p.会员积分_金额.fen(); }
    }
    Points r;
    if (takingBack) {
        if (p.会员积分剩余金额累计到下次积分) {
            // rest may be negative. A return worth 0.30 against a stored 0.50 gives rest -20, no
            // whole points and a stored remainder of 0.20.
            const Hundredths rest = divRound(num * 100, den) - hundredthsOf(storedRemainder);
            const Hundredths whole = rest / 100;
            r.earned = double(whole);
            r.remainder = figure(-(rest - whole * 100));
            r.setsRemainder = true;
        } else {
            // Without carry the remainder is neither computed nor written, because setsRemainder
            // stays false.
            r.earned = double(num / den);
        }
        return r;
    }
    if (p.会员积分剩余金额累计到下次积分) {
        // An amount of 125.00 with 10.00 per point gives 1250 hundredths. A stored 0.80 makes
        // 1330: 13 points are earned and 0.30 stays.
        const Hundredths total = divRound(num * 100, den) + hundredthsOf(storedRemainder);
        const Hundredths whole = total / 100;
        r.earned = double(whole);
        r.remainder = figure(total - whole * 100);
        r.setsRemainder = true;
    } else {
        r.earned = double(num / den);    // toward zero
        r.remainder = 0;
    }
    return r;
}

double IntroducerShare(double points, double shareValue)
{
    return figure(shareOf(hundredthsOf(points), shareValue));
}

bool IntroducerSharesOn(const SystemParameters &p)
{
    return p.是否每推荐会员一名一次性奖励积分 && p.是否给会员介绍人积分_积分值 > 0;
}

QStringList GiveIntroducerPoints(Database &db, const SystemParameters &p, const QString &memberNo, const QString &introducer,
                                 double earned, double remainder, const std::function<void()> &afterStatement,
                                 bool takingBack)
{
    QStringList touched;
    const QString first = introducer.trimmed();
    // An empty list comes back when shares are off or there is no introducer.
    if (!IntroducerSharesOn(p) || first.isEmpty()) return touched;
    const bool carry = p.会员积分剩余金额累计到下次积分;
    const double share = p.是否给会员介绍人积分_积分值;
    // With the remainder carried, the share X is added to the stored
    // remainder, rounded to two decimals (s); the whole points of s go to
    // the points and the rest stays: 0.13 + 0.87 is 1 point and 0.00.
    const QString sign = takingBack ? QStringLiteral("-") : QStringLiteral("+");
    const QString sum = Money::SqlRounded(QStringLiteral("CAST(\"积分余数\" AS NUMERIC)%1CAST(? AS NUMERIC)").arg(sign), 2);
    const QString whole = db.dialect().integerPartExpr(sum);
    const QString carrySql = QStringLiteral("UPDATE \"会员档案\" SET \"积分\"=%1,\"积分余数\"=%2 WHERE \"编号\"=?")
                                 .arg(Money::SqlRounded(QStringLiteral("\"积分\"+") + whole, 2),
                                      Money::SqlRounded(sum + QStringLiteral("-") + whole, 2));
    // `sum` occurs several times in the built text, and the number of occurrences depends on the
    // dialect's integer-part expression. The X marks are therefore counted from the text, and the
    // last mark is the member number.
    const int marks = int(carrySql.count(QLatin1Char('?'))) - 1;
    const auto give = [&](const QString &who, Hundredths X) {
        if (carry) {
            QVariantList ps;
            for (int i = 0; i < marks; ++i) ps << figureText(X);
            ps << who;
            db.fetch(carrySql, ps);
        } else {
            // Whole points of the share only (toward minus infinity).
            const Hundredths w = X >= 0 ? X / 100 : -((-X + 99) / 100);
            db.fetch(QStringLiteral("UPDATE \"会员档案\" SET \"积分\"=%1 WHERE \"编号\"=?")
                         .arg(Money::SqlRounded(QStringLiteral("\"积分\"%1CAST(? AS NUMERIC)").arg(sign), 2)),
                     {figureText(w * 100), who});
        }
        if (afterStatement) afterStatement();
        touched << who;
    };
    // Seeding with the member itself means a member named as its own introducer gets nothing.
    QSet<QString> visited{memberNo.trimmed()};
    QString current = first;
    if (visited.contains(current)) return touched;
    // The first share takes earned plus, when carrying, the buyer's remainder, both in hundredths.
    Hundredths X = shareOf(hundredthsOf(earned) + (carry ? hundredthsOf(remainder) : 0), share);
    give(current, X);
    visited.insert(current);
    if (!p.是否允许会员多级积分) return touched;
    for (;;) {
        // The remainder read here belongs to `current`, which give() has just updated. It feeds
        // the next level's share.
        const RowSet ir = db.fetch(QStringLiteral("SELECT \"介绍人编号\",\"积分余数\" FROM \"会员档案\" WHERE \"编号\"=? "
                                                  "AND COALESCE(\"介绍人编号\",'')<>''"),
                                   {current}, 1);
        if (ir.rows.isEmpty()) break;
        const QString next = ir.value(0, QStringLiteral("介绍人编号")).toString().trimmed();
        // The walk ends at the first member met before (a loop of introducers).
        if (next.isEmpty() || visited.contains(next)) break;
        const Hundredths rr = carry ? hundredthsOf(ir.value(0, QStringLiteral("积分余数")).toDouble()) : 0;
        // X 300 (3.00) with rr 30 and share 3 gives 110, so the next introducer gets 1.10.
        X = shareOf(takingBack ? X - rr : X + rr, share);
        give(next, X);
        visited.insert(next);
        current = next;
    }
    return touched;
}

} // namespace members
