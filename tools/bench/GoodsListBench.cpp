/*
 * Replays the goods window's paging over the goods archive through TPageShow, for four conditions:
 * no condition, one goods type, and two name-contains queries built the way the query dialog
 * builds them. Each case gets its own TPageShow. Every round resets the paging, counts with the
 * sums and shows the first page, and these three steps are timed together as "open". It then steps
 * to the next, last and prior pages. The sum columns come from GoodsArchive::ListSums and are the
 * same for every case.
 */
#include "GoodsListBench.h"

#include "db/SqlFragment.h"
#include "db/ZvError.h"
#include "goods/GoodsArchive.h"
#include "lists/QueryCondition.h"
#include "lists/TPageShow.h"

#include "BenchTiming.h"
#include <algorithm>

namespace bench {

namespace {

// The goods window's statement for a condition (TListWindow::statement).
QString Statement(const SqlFragment &where)
{
    QString sql = QStringLiteral("select * from ") + Dialect::quoteIdent(GoodsArchive::Table());
    // Only the SQL text goes into the statement; the fragment's parameters are passed separately
    // through AntParams.
    if (!where.isEmpty()) sql += QStringLiteral(" where ") + where.sql;
    return sql + QStringLiteral(" order by \"编号\"");
}

// The query dialog's condition for "名称" containing `fragment` ("模糊查询").
SqlFragment NameContains(Database &db, const QString &fragment)
{
    // Reads the archive's columns and feeds one fuzzy input on 名称, as the dialog's single-field
    // query does.
    QueryCondition::Builder b(db.dialect(), QueryCondition::ReadColumns(db, GoodsArchive::Table(), false, QString(), {}));
    QueryCondition::SingleInput in;
    in.item = QStringLiteral("名称");
    in.text = fragment;
    in.fuzzy = true;
    QueryCondition::Failure f;
    const QString c = b.single(in, &f);
    // The builder signals failure with an empty condition; its message becomes a ZvError, which
    // ends the whole run because nothing here catches it.
    if (c.isEmpty()) throw ZvError(f.message);
    return SqlFragment(c);
}

} // namespace

void RunGoodsListBench(Database &db, const GoodsListBenchOptions &o, QTextStream &out)
{
    const qint64 goods = db.scalar(QStringLiteral("SELECT count(*) FROM \"商品档案\"")).toLongLong();
    // A type in the middle of the archive (the type tree's condition).
    const QString someType =
        db.scalar(QStringLiteral("SELECT \"类型\" FROM \"商品档案\" WHERE \"ID\">=? ORDER BY \"ID\" LIMIT 1"), {goods / 2}).toString();

    struct Case { QString name; SqlFragment where; };
    const QVector<Case> cases = {
        {QStringLiteral("全部"), SqlFragment()},
        {QStringLiteral("类型=") + someType, SqlFragment(QStringLiteral("\"类型\"=?"), {someType})},
        {QStringLiteral("名称包含 牛奶"), NameContains(db, QStringLiteral("牛奶"))},
        {QStringLiteral("名称包含 可乐"), NameContains(db, QStringLiteral("可乐"))},
    };
    const QString sums = GoodsArchive::ListSums(true);
    out << QStringLiteral("%1: %2 goods; sums %3; page size %4; %5 samples per step\n")
               .arg(db.engine() == Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"))
               .arg(goods)
               .arg(sums)
               .arg(o.pageSize)
               .arg(o.samples);
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12\n")
               .arg(Pad(QStringLiteral("case"), 22))
               .arg(QStringLiteral("rows"), 8)
               .arg(QStringLiteral("open"), 8).arg(QStringLiteral("p95"), 8)
               .arg(QStringLiteral("count+sums"), 10).arg(QStringLiteral("first"), 7)
               .arg(QStringLiteral("next"), 7).arg(QStringLiteral("p95"), 7)
               .arg(QStringLiteral("last"), 7).arg(QStringLiteral("p95"), 7)
               .arg(QStringLiteral("prior"), 7).arg(QStringLiteral("p95"), 7);
    out << Qt::flush;
    for (const Case &c : cases) {
        TPageShow p;
        p.AdoConnection = &db;
        // Each case's statement and its bound parameters are set once; every round reuses them.
        p.isAutoSplict = true;
        p.AntSqlStr = Statement(c.where);
        p.AntParams = c.where.params;
        Timing open, count, first, next, last, prior;
        // Runs o.samples + 1 rounds and drops round 0 below.
        for (int i = 0; i <= o.samples; ++i) {
            // The first round warms the cache and the kept statements.
            double tc = 0, tf = 0;
            // tc and tf are measured inside to, so open is their sum plus the reset and page-size
            // calls.
            const double to = Time([&] {
                p.ResetPaging();
                p.setPageSize(o.pageSize);
                tc = Time([&] { p.CountWithSums(sums); });
                tf = Time([&] { p.ShowFirstPage(); });
            });
            // Next, last and prior run after the first page in the same round, so prior steps back
            // from the last page.
            const double tn = Time([&] { p.ShowNextPage(); });
            const double tl = Time([&] { p.ShowLastPage(); });
            const double tp = Time([&] { p.ShowPriorPage(); });
            if (i == 0) continue;
            open.ms << to; count.ms << tc; first.ms << tf; next.ms << tn; last.ms << tl; prior.ms << tp;
        }
        // AllCount is read after the final round's count.
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12\n")
                   .arg(Pad(c.name, 22))
                   .arg(p.AllCount, 8)
                   .arg(open.median(), 8, 'f', 1).arg(open.p95(), 8, 'f', 1)
                   .arg(count.median(), 10, 'f', 1).arg(first.median(), 7, 'f', 2)
                   .arg(next.median(), 7, 'f', 2).arg(next.p95(), 7, 'f', 2)
                   .arg(last.median(), 7, 'f', 2).arg(last.p95(), 7, 'f', 2)
                   .arg(prior.median(), 7, 'f', 2).arg(prior.p95(), 7, 'f', 2)
            << Qt::flush;
    }
    out << "milliseconds, wall time, warm cache; open = count with the sums + first page "
           "(median and 95th percentile; count+sums and first are medians)\n"
        << Qt::flush;
}

} // namespace bench
