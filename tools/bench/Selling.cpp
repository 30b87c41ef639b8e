/*
 * Times Enter in the goods box through to a priced line. It runs first with bar codes, then with
 * two-character name fragments, through a data module with all five goods filter flags on. The
 * inputs come from goods rows at or above random IDs that pass the query's 是否注销 and 库存数量
 * conditions. One receipt with the no-card member is shared by every look-up, and its lines are
 * cleared once past 500. Each set of inputs gets three warm-up look-ups, then timed ones, and the
 * run prints the percentiles and the five slowest inputs.
 */
#include "Selling.h"

#include "core/TDM.h"
#include "db/ZvError.h"
#include "sales/SaleLookup.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <algorithm>

namespace bench {
namespace {
// This uses linear interpolation between sorted neighbours: five values at p=0.5 give pos=2 and so
// v[2]. An empty vector returns 0.
double pct(QVector<double> v, double p)
{
    if (v.isEmpty()) return 0;
    std::sort(v.begin(), v.end());
    const double pos = p * (v.size() - 1);
    const int lo = int(pos);
    const int hi = std::min(lo + 1, int(v.size()) - 1);
    return v[lo] + (v[hi] - v[lo]) * (pos - lo);
}
} // namespace

void RunSelling(const ConnectionSettings &cs, const SellOptions &o, QTextStream &out)
{
    QString error;
    auto db = Database::open(cs, &error);
    if (!db) throw ZvError(error);
    TDM dm;
    dm.setConnection(std::move(db));
    dm.Filter = GoodsFilter{true, true, true, true, true};
    dm.Param.会员是否享受按会员类型打折优惠 = true;
    Database &d = dm.db();
    const qint64 minId = d.scalar(QStringLiteral("SELECT MIN(\"ID\") FROM \"商品档案\"")).toLongLong();
    const qint64 maxId = d.scalar(QStringLiteral("SELECT MAX(\"ID\") FROM \"商品档案\"")).toLongLong();
    if (maxId <= 0) throw ZvError(QStringLiteral("the database has no goods (zvpos-bench generate)"));
    QRandomGenerator rng(o.seed);
    QStringList bars, fragments;
    while (bars.size() < o.samples) {
        const RowSet g = d.fetch(QStringLiteral("SELECT \"条形码\",\"名称\" FROM \"商品档案\" WHERE \"ID\">=? AND \"是否注销\"=? "
                                                "AND \"库存数量\"<>0 ORDER BY \"ID\" LIMIT 1"),
                                 {minId + rng.bounded(maxId - minId + 1), false}, 1);
        if (g.rows.isEmpty()) continue;
        const QString bar = g.rows[0][0].toString(), name = g.rows[0][1].toString();
        // Rows without a bar code, or with a name shorter than two characters, are skipped, and
        // the loop draws again.
        if (bar.isEmpty() || name.size() < 2) continue;
        bars << bar;
        // at lies in [0, size-2], so the two characters always fit: a five-character name gives at
        // from 0 to 3.
        const int at = int(rng.bounded(name.size() - 1));
        fragments << name.mid(at, 2);
    }
    SaleReceipt receipt;
    receipt.NewReceipt(QStringLiteral("0001"), QStringLiteral("001"));
    receipt.member = SaleLookup::SelectNoCardMember(d, receipt).member;
    const auto run = [&](const QString &name, const QStringList &inputs) {
        QVector<double> ms;
        QVector<QPair<double, QString>> slowest;
        int added = 0, several = 0;
        // Indexes -3 to -1 all look up inputs[0] as warm-up before the timed runs.
        for (int i = -3; i < inputs.size(); ++i) {
            const QString text = inputs[std::max(0, i)];
            QElapsedTimer t;
            t.start();
            const auto r = SaleLookup::LookupGoods(dm, receipt, text, SaleLookup::GoodsEntry());
            const double e = t.nsecsElapsed() / 1e6;
            if (i < 0) continue;   // warm-up
            ms << e;
            slowest.append({e, text});
            if (r.kind == SaleLookup::GoodsResult::Kind::Added) ++added;
            if (r.kind == SaleLookup::GoodsResult::Kind::Several) ++several;
            // Clearing the lines keeps the receipt from growing without bound over a long run.
            if (receipt.lines.size() > 500) receipt.lines.clear();
        }
        out << QStringLiteral("  %1: median %2 ms, p95 %3 ms (%4 lines added, %5 to the selection list, of %6)\n")
                   .arg(name).arg(pct(ms, 0.5), 0, 'f', 2).arg(pct(ms, 0.95), 0, 'f', 2).arg(added).arg(several).arg(ms.size());
        // The slowest inputs, to see what the tail is made of.
        std::sort(slowest.begin(), slowest.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        QStringList tail;
        // At most five entries are shown, fewer when there were fewer inputs.
        for (int i = 0; i < std::min<qsizetype>(5, slowest.size()); ++i)
            tail << QStringLiteral("%1 %2 ms").arg(slowest[i].second).arg(slowest[i].first, 0, 'f', 2);
        out << QStringLiteral("    slowest: %1\n").arg(tail.join(QStringLiteral(", ")));
        out.flush();
    };
    out << QStringLiteral("%1, %2 goods: Enter in the goods box to the priced line\n")
               .arg(d.engine() == Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"))
               .arg(d.scalar(QStringLiteral("SELECT COUNT(*) FROM \"商品档案\"")).toLongLong());
    run(QStringLiteral("bar code"), bars);
    run(QStringLiteral("name fragment (2 characters)"), fragments);
}

} // namespace bench
