/*
 * Times paging over the sale lines for eight cases, then times reading a 100,000-line statement in
 * full. The first four cases are plain statements on 销售单信息 with raw conditions. The last four use
 * the sales query window's statements from salesquery and also set WalkFromPart to that window's
 * line source. Each case gets a fresh TPageShow, and every round counts with the three sums and
 * walks the first, next, last and prior pages. "Today" is the date of the latest sale line, so the
 * day case finds rows in any database that has sales.
 */
#include "ListBench.h"

#include "core/CommandTable.h"
#include "lists/TPageShow.h"
#include "sales/SalesQuery.h"

#include "BenchTiming.h"

#include <algorithm>

namespace bench {

void RunListBench(Database &db, const ListBenchOptions &o, QTextStream &out)
{
    const qint64 lines = db.scalar(QStringLiteral("SELECT count(*) FROM \"销售单信息\"")).toLongLong();
    const QDateTime lastSale = Database::toDateTime(db.scalar(QStringLiteral("SELECT max(\"销售时间\") FROM \"销售单信息\"")));
    // Takes the type of the line whose key is half the line count; if that key is absent, the type
    // is empty.
    const QString someType = db.scalar(QStringLiteral("SELECT \"商品类型\" FROM \"销售单信息\" WHERE \"ID\"=?"), {lines / 2}).toString();
    const QDate today = lastSale.date();
    const SqlFragment todayCond = CommandTable::DayCondition(QStringLiteral("销售时间"), today);

    // statement and walk default to empty; an empty statement makes the loop build a plain 销售单信息
    // statement from where.
    struct Case { QString name; QString where; QVariantList params; QString statement = {}; QString walk = {}; };
    const auto window = [](const SqlFragment &condition) { return salesquery::Statement(salesquery::Kind::SaleLines, condition); };
    const SqlFragment windowAll = window({});
    const SqlFragment windowType = window(salesquery::GoodsTypeCondition(someType));
    const SqlFragment windowToday = window(salesquery::DayCondition(salesquery::Kind::SaleLines, today));
    // The member name is inlined as a text literal rather than bound, so this fragment's params
    // are whatever the window statement adds.
    const SqlFragment windowMember = window(SqlFragment(QStringLiteral("(\"会员姓名\"=%1)").arg(Dialect::textLiteral(QStringLiteral("无卡会员")))));
    // The first three cases inline their values with Dialect::textLiteral and pass no parameters;
    // the day case and the window type, day and member cases bind theirs.
    const QVector<Case> cases = {
        {QStringLiteral("全部"), QString(), {}},
        {QStringLiteral("条件 商品类型"), QStringLiteral("(\"商品类型\"=%1)").arg(Dialect::textLiteral(someType)), {}},
        {QStringLiteral("条件 或 (OR)"), QStringLiteral("(\"商品类型\"=%1 or \"打折率\"<%2)").arg(Dialect::textLiteral(someType)).arg(50), {}},
        {QStringLiteral("今日"), todayCond.sql, todayCond.params},
        // The sales query window's own statements: the lines joined to
        // their receipts (a derived table), as " 全部 ", the type tree,
        // "today" and a query on a receipt's field run them.
        {QStringLiteral("销售查询 全部"), QString(), {}, windowAll.sql, salesquery::LineWalkSource(salesquery::Kind::SaleLines)},
        {QStringLiteral("销售查询 类型"), QString(), windowType.params, windowType.sql, salesquery::LineWalkSource(salesquery::Kind::SaleLines)},
        {QStringLiteral("销售查询 今日"), QString(), windowToday.params, windowToday.sql, salesquery::LineWalkSource(salesquery::Kind::SaleLines)},
        {QStringLiteral("销售查询 会员"), QString(), windowMember.params, windowMember.sql, salesquery::LineWalkSource(salesquery::Kind::SaleLines)},
    };
    // The sum columns in the form CountWithSums takes them, separated by "|".
    const QString sums = QStringLiteral("数量|合计金额|合计利润");
    out << QStringLiteral("%1: %2 sale lines; \"today\" = %3; condition type %4; page size %5; %6 samples per step\n")
               .arg(db.engine() == Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"))
               .arg(lines)
               .arg(today.toString(QStringLiteral("yyyy-MM-dd")), someType)
               .arg(o.pageSize)
               .arg(o.samples);
    out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12\n")
               .arg(Pad(QStringLiteral("case"), 16))
               .arg(QStringLiteral("rows"), 9)
               .arg(QStringLiteral("count+sums"), 11).arg(QStringLiteral("p95"), 8)
               .arg(QStringLiteral("first"), 7).arg(QStringLiteral("p95"), 7)
               .arg(QStringLiteral("next"), 7).arg(QStringLiteral("p95"), 7)
               .arg(QStringLiteral("last"), 7).arg(QStringLiteral("p95"), 7)
               .arg(QStringLiteral("prior"), 7).arg(QStringLiteral("p95"), 7);
    out << Qt::flush;
    for (const Case &c : cases) {
        TPageShow p;
        p.AdoConnection = &db;
        p.AntSqlStr = !c.statement.isEmpty()
                          ? c.statement
                          : QStringLiteral("select * from 销售单信息") + (c.where.isEmpty() ? QString() : QStringLiteral(" where ") + c.where)
                                + QStringLiteral(" order by 销售时间 desc,销售单号 desc");
        p.AntParams = c.params;
        p.WalkFromPart = c.walk;
        Timing count, first, next, last, prior;
        // Each round resets the paging and sets the page size again, so count+sums is timed in
        // every round, not just once; round 0 is dropped.
        for (int i = 0; i <= o.samples; ++i) {
            // The first round warms the cache and the kept statements.
            p.ResetPaging();
            p.setPageSize(o.pageSize);
            const double tc = Time([&] { p.CountWithSums(sums); });
            const double tf = Time([&] { p.ShowFirstPage(); });
            const double tn = Time([&] { p.ShowNextPage(); });
            // Last runs before prior, so prior is timed stepping back from the final page.
            const double tl = Time([&] { p.ShowLastPage(); });
            const double tp = Time([&] { p.ShowPriorPage(); });
            if (i == 0) continue;
            count.ms << tc; first.ms << tf; next.ms << tn; last.ms << tl; prior.ms << tp;
        }
        // The rows column is AllCount from the final round's count.
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12\n")
                   .arg(Pad(c.name, 16))
                   .arg(p.AllCount, 9)
                   .arg(count.median(), 11, 'f', 1).arg(count.p95(), 8, 'f', 1)
                   .arg(first.median(), 7, 'f', 2).arg(first.p95(), 7, 'f', 2)
                   .arg(next.median(), 7, 'f', 2).arg(next.p95(), 7, 'f', 2)
                   .arg(last.median(), 7, 'f', 2).arg(last.p95(), 7, 'f', 2)
                   .arg(prior.median(), 7, 'f', 2).arg(prior.p95(), 7, 'f', 2)
            << Qt::flush;
    }
    out << "milliseconds, wall time, warm cache (median and 95th percentile)\n" << Qt::flush;

    // What " 打印 " and " Excel " read before the preview shows its first
    // page: every row of a statement of 100,000 lines, in its order.
    {
        TPageShow p;
        p.AdoConnection = &db;
        // [ID] <= 100000 bounds the keys, so the statement holds 100,000 rows only when every key
        // from 1 to 100,000 exists; the printed row count shows the actual number.
        p.AntSqlStr = QStringLiteral("select * from 销售单信息 where [ID] <= 100000 order by 销售时间 desc,销售单号 desc");
        const QStringList printed{QStringLiteral("销售时间"), QStringLiteral("销售单号"), QStringLiteral("商品编号"),
                                  QStringLiteral("商品名称"), QStringLiteral("单价"), QStringLiteral("数量"), QStringLiteral("合计金额")};
        // Two passes over the same TPageShow: first the seven printed columns, then an empty list,
        // which reads every column.
        for (const QStringList &cols : {printed, QStringList()}) {
            Timing all;
            qsizetype rows = 0;
            // Four reads with the first discarded, so three timings feed the median and the second
            // figure.
            for (int i = 0; i < 4; ++i) {
                const double t = Time([&] { rows = p.AllRows(QString(), false, cols).rows.size(); });
                if (i > 0) all.ms << t;
            }
            out << QStringLiteral("all rows of a 100,000-line statement, %1: %2 rows, median %3 ms, max %4 ms\n")
                       .arg(cols.isEmpty() ? QStringLiteral("every column (export)") : QStringLiteral("7 report columns (print)"))
                       .arg(rows).arg(all.median(), 0, 'f', 0).arg(all.p95(), 0, 'f', 0)
                << Qt::flush;
        }
    }
}

} // namespace bench
