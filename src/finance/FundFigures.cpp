/*
 * Reads the fund figures for a period from a fixed list of sources. Each source names a table, its
 * date and operator columns, its aggregates, and a callback that stores the result row into
 * Figures. Run builds one SELECT per source over a half-open range of days plus the filter's
 * conditions. On SQLite it can split a long ungrouped range into parts read through
 * PartedAggregate and round their combined sums. Compute runs every source ungrouped into one
 * Figures, and ComputeByOperator groups by the operator column and routes each group to that
 * operator's Figures. The deposit adjustments form a separate source that is run for the days
 * within the period and again for the days after it.
 */
#include "finance/FundFigures.h"

#include "db/Dialect.h"
#include "db/PartedAggregate.h"

#include <cmath>
#include <functional>

namespace fund {

namespace {

// Every table and column name is passed through the dialect's identifier quoting before it goes
// into SQL text.
QString Q(const QString &name) { return Dialect::quoteIdent(name); }
QString Day(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// Count ignores the expression, Quantity sums are rounded to 4 decimals, and Amount sums are
// rounded to 2 decimals.
enum class Kind { Count, Quantity, Amount };

struct Aggregate {
    QString expr; // the aggregate over the table's columns
    Kind kind;
};

// The SQL of one aggregate, rounded in the statement.
QString AggregateSql(const Aggregate &a)
{
    switch (a.kind) {
    // COUNT(*) needs no column, which is why the member sources pair Count with an empty
    // expression.
    case Kind::Count: return QStringLiteral("COUNT(*)");
    case Kind::Quantity: return Money::SqlRounded(QStringLiteral("SUM(%1)").arg(a.expr), 4);
    case Kind::Amount: return Money::SqlRounded(QStringLiteral("SUM(%1)").arg(a.expr), 2);
    }
    return QString();
}

using Values = QVector<QVariant>;
using Apply = std::function<void(Figures &, const Values &)>;

// The apply callback reads the values by position, so v[i] is the result of aggregates[i].
// Reordering the aggregates means reindexing the callback.
struct Source {
    QString table;
    QString dateColumn;
    QString operatorColumn;
    // These parameters are appended after the date bounds and before the filter's parameters, in
    // the same order as their conditions.
    QString extraCondition; // with its own bound values
    QVariantList extraParams;
    QVector<Aggregate> aggregates;
    Apply apply;
};

// Periods of at least this many days are read in parts (SQLite).
constexpr qint64 kPartedMinDays = 28;
// A process-wide switch that SetPartedReading sets and each Run reads.
bool gParted = true;

// SUM over no rows is NULL, which Num reads as 0; COUNT(*) is never NULL.
double Num(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }
Money Amt(const QVariant &v) { return Money::fromVariant(v); }

QVector<Source> Sources()
{
    const Kind C = Kind::Count, N = Kind::Quantity, A = Kind::Amount;
    QVector<Source> s;
    s.push_back({QStringLiteral("销售单"), QStringLiteral("开单时间"), QStringLiteral("操作员"), {}, {},
                 {{Q(QStringLiteral("数量")), N}, {Q(QStringLiteral("总金额")), A}, {Q(QStringLiteral("总利润")), A},
                  {QStringLiteral("COALESCE(%1,0)-COALESCE(%2,0)").arg(Q(QStringLiteral("现金支付")), Q(QStringLiteral("找零金额"))), A},
                  {Q(QStringLiteral("卡内支付")), A}},
                 [](Figures &f, const Values &v) {
                     f.salesCount = Num(v[0]); f.salesTotal = Amt(v[1]); f.salesProfit = Amt(v[2]);
                     f.cashPaid = Amt(v[3]); f.cardPaid = Amt(v[4]);
                 }});
    s.push_back({QStringLiteral("退货单"), QStringLiteral("开单时间"), QStringLiteral("操作员"), {}, {},
                 {{Q(QStringLiteral("数量")), N}, {Q(QStringLiteral("总金额")), A}, {Q(QStringLiteral("总减少利润")), A},
                  {Q(QStringLiteral("退付现金")), A}, {Q(QStringLiteral("退回卡内")), A}},
                 [](Figures &f, const Values &v) {
                     f.returnsCount = Num(v[0]); f.returnsTotal = Amt(v[1]); f.returnsProfit = Amt(v[2]);
                     f.cashRefunded = Amt(v[3]); f.cardRefunded = Amt(v[4]);
                 }});
    s.push_back({QStringLiteral("商品进货信息"), QStringLiteral("进货日期"), QStringLiteral("操作员"), {}, {},
                 {{Q(QStringLiteral("进货数")), N}, {Q(QStringLiteral("进货总额")), A}},
                 [](Figures &f, const Values &v) { f.stockInCount = Num(v[0]); f.stockInTotal = Amt(v[1]); }});
    s.push_back({QStringLiteral("商品退货信息"), QStringLiteral("退货日期"), QStringLiteral("操作员"), {}, {},
                 {{Q(QStringLiteral("退货数")), N}, {Q(QStringLiteral("退货总额")), A}},
                 [](Figures &f, const Values &v) {
                     f.supplierReturnCount = Num(v[0]); f.supplierReturnTotal = Amt(v[1]);
                 }});
    s.push_back({QStringLiteral("会员档案"), QStringLiteral("登记日期"), QStringLiteral("操作员"), {}, {},
                 {{QString(), C}, {Q(QStringLiteral("办卡押金")), A}},
                 [](Figures &f, const Values &v) { f.newCards = v[0].toLongLong(); f.depositTotal += Amt(v[1]); }});
    s.push_back({QStringLiteral("会员注销信息"), QStringLiteral("注销日期"), QStringLiteral("注销操作员"), {}, {},
                 {{QString(), C},
                  {QStringLiteral("COALESCE(%1,0)+COALESCE(%2,0)").arg(Q(QStringLiteral("返还办卡押金")), Q(QStringLiteral("返还卡内余额"))), A}},
                 [](Figures &f, const Values &v) { f.cancelledCards = v[0].toLongLong(); f.cancelRefund = Amt(v[1]); }});
    // This reads the same table as cancellations but by the restore date and restore operator, and
    // only for rows whose restored flag is bound as true.
    s.push_back({QStringLiteral("会员注销信息"), QStringLiteral("恢复日期"), QStringLiteral("恢复操作员"),
                 Q(QStringLiteral("是否恢复")) + QStringLiteral("=?"), {true},
                 {{QString(), C},
                  {QStringLiteral("COALESCE(%1,0)+COALESCE(%2,0)").arg(Q(QStringLiteral("收取办卡押金")), Q(QStringLiteral("收取充值金额"))), A}},
                 [](Figures &f, const Values &v) { f.restoredCards = v[0].toLongLong(); f.restoreTotal = Amt(v[1]); }});
    s.push_back({QStringLiteral("会员充值"), QStringLiteral("充值日期"), QStringLiteral("操作员"), {}, {},
                 {{Q(QStringLiteral("充值金额")), A}},
                 [](Figures &f, const Values &v) { f.rechargeTotal = Amt(v[0]); }});
    // Net and income in one pass: income is the positive rows.
    s.push_back({QStringLiteral("日常收支信息"), QStringLiteral("登记日期"), QStringLiteral("操作员"), {}, {},
                 {{Q(QStringLiteral("收支金额")), A},
                  {QStringLiteral("CASE WHEN %1>0 THEN %1 END").arg(Q(QStringLiteral("收支金额"))), A}},
                 [](Figures &f, const Values &v) { f.dailyNet = Amt(v[0]); f.dailyIncome = Amt(v[1]); }});
    s.push_back({QStringLiteral("商品盘点"), QStringLiteral("盘点日期"), QStringLiteral("操作员"), {}, {},
                 {{Q(QStringLiteral("盘盈数量")), N}, {Q(QStringLiteral("盘盈金额")), A},
                  {Q(QStringLiteral("盘亏数量")), N}, {Q(QStringLiteral("盘亏金额")), A}},
                 [](Figures &f, const Values &v) {
                     f.gainCount = Num(v[0]); f.gainTotal = Amt(v[1]); f.shortCount = Num(v[2]); f.shortTotal = Amt(v[3]);
                 }});
    s.push_back({QStringLiteral("商品报损"), QStringLiteral("报损日期"), QStringLiteral("操作员"), {}, {},
                 {{Q(QStringLiteral("报损数量")), N}, {Q(QStringLiteral("损失金额")), A}},
                 [](Figures &f, const Values &v) { f.lossCount = Num(v[0]); f.lossTotal = Amt(v[1]); }});
    return s;
}

// Deposit adjustments: those within the period are added to the deposit
// total, those after it are taken off (the total is read as it stands now).
Source Adjustments(bool afterPeriod)
{
    // Each instance reads the same column; only the sign of its callback differs.
    return {QStringLiteral("会员办卡押金处理"), QStringLiteral("处理日期"), QStringLiteral("操作员"), {}, {},
            {{Q(QStringLiteral("金额")), Kind::Amount}},
            afterPeriod ? Apply([](Figures &f, const Values &v) { f.depositTotal -= Amt(v[0]); })
                        : Apply([](Figures &f, const Values &v) { f.depositTotal += Amt(v[0]); })};
}

// Runs one source: grouped by operator when `byOperator`, otherwise one row.
// `afterPeriod` reads [last + 1, ...) instead of [first, last + 1).
void Run(Database &db, const Source &src, const Period &period, const Filter &filter, bool byOperator,
         bool afterPeriod, const std::function<void(const QString &, const Values &)> &sink)
{
    const QString date = Q(src.dateColumn);
    const QString op = Q(src.operatorColumn);
    QStringList select;
    if (byOperator) select << op;
    for (const Aggregate &a : src.aggregates) select << AggregateSql(a);
    QStringList where;
    QVariantList params;
    if (afterPeriod) {
        where << date + QStringLiteral(">=?");
        params << Day(period.last.addDays(1));
    } else {
        where << date + QStringLiteral(">=?") << date + QStringLiteral("<?");
        // The upper bound is the day after `last` as a yyyy-MM-dd string, so rows at any time on
        // the last day fall below it.
        params << Day(period.first) << Day(period.last.addDays(1));
    }
    // The parameters must be appended in the same order as the where clauses, because they bind
    // positionally.
    if (!src.extraCondition.isEmpty()) {
        where << src.extraCondition;
        params += src.extraParams;
    }
    if (!filter.operatorName.isEmpty()) {
        where << op + QStringLiteral("=?");
        params << filter.operatorName;
    }
    if (!filter.shopNo.isEmpty()) {
        where << Q(QStringLiteral("店号")) + QStringLiteral("=?");
        params << filter.shopNo;
    }
    // A long period on the embedded engine outside a transaction: its days
    // are read in parts at once, each part by a connection of its own (the
    // engine reads a statement on one core), and the parts' figures added.
    const qint64 days = afterPeriod ? 0 : period.first.daysTo(period.last) + 1;
    const int parts = PartedAggregate::Parts();
    if (gParted && !byOperator && days >= kPartedMinDays && parts >= 2 && db.engine() == Engine::SQLite && db.transactionDepth() == 0) {
        QVector<SqlFragment> statements;
        QVector<PartedAggregate::Op> ops;
        for (const Aggregate &a : src.aggregates)
            ops << (a.kind == Kind::Count ? PartedAggregate::Op::Count : PartedAggregate::Op::Sum);
        // This is ceiling division. For 31 days and 4 parts the width is 8, giving parts that
        // start at days 0, 8, 16 and 24, and the last part holds 7 days.
        const qint64 width = (days + parts - 1) / parts;
        for (qint64 from = 0; from < days; from += width) {
            QVariantList partParams = params;
            // Entries 0 and 1 are the range bounds, because the two-bound range is always pushed
            // first on this path.
            partParams[0] = Day(period.first.addDays(from));
            // The bound is capped at `days` so the last part ends on the day after `last`.
            partParams[1] = Day(period.first.addDays(std::min(days, from + width)));
            statements << SqlFragment(QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                                          .arg(select.join(QLatin1Char(',')), Q(src.table), where.join(QStringLiteral(" AND "))),
                                      partParams);
        }
        QVector<QVariant> row;
        // Counts and sums are both combined across parts by the per-aggregate op list. If any part
        // fails, control falls through to the whole statement.
        if (PartedAggregate::Run(db, statements, ops, &row)) {
            // Sums added from parts are rounded again as one statement rounds them.
            for (int i = 0; i < row.size(); ++i)
                if (src.aggregates[i].kind != Kind::Count && !row[i].isNull())
                    row[i] = QVariant(double(qRound64(row[i].toDouble() * 10000.0)) / 10000.0);
            // The ungrouped read has a single row, so the sink is called once with an empty name.
            sink(QString(), row);
            return;
        }
        // A part that could not be read: the statement runs whole below.
    }
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                      .arg(select.join(QLatin1Char(',')), Q(src.table), where.join(QStringLiteral(" AND ")));
    if (byOperator) sql += QStringLiteral(" GROUP BY ") + op;
    const RowSet rows = db.fetch(sql, params);
    for (const auto &row : rows.rows) {
        // The leading operator column is cut off so that the values line up with the aggregates,
        // as they do in the ungrouped case.
        if (byOperator) sink(row.value(0).toString(), row.mid(1));
        else sink(QString(), row);
    }
}

} // namespace

// Week maps Sunday to 0 and goes back that many days. A Wednesday (3) starts three days earlier on
// Sunday, and a Sunday (7 % 7 = 0) starts today.
Period PeriodOf(Mode mode, const QDate &today)
{
    switch (mode) {
    case Mode::Today: return {today, today};
    case Mode::Week: return {today.addDays(-(today.dayOfWeek() % 7)), today}; // Qt: Monday 1 .. Sunday 7
    case Mode::Month: return {QDate(today.year(), today.month(), 1), today};
    // History starts on a fixed early day, so it covers every recorded row up to today.
    case Mode::History: return {QDate(2000, 1, 1), today};
    }
    return {today, today};
}

QString Caption(Mode mode, bool perOperator)
{
    QString prefix;
    switch (mode) {
    case Mode::Today: prefix = QStringLiteral("今日"); break;
    case Mode::Week: prefix = QStringLiteral("本周"); break;
    case Mode::Month: prefix = QStringLiteral("本月"); break;
    case Mode::History: prefix = QStringLiteral("历史"); break;
    }
    return prefix + (perOperator ? QStringLiteral("操作员资金信息汇总") : QStringLiteral("资金信息汇总"));
}

// Rounds to 4 decimals and drops the fraction of whole results. 2.5 prints "2.5000" and is trimmed
// to "2.5", while 3.00004 rounds to 3 and prints "3".
QString CountText(double count)
{
    const double r = qRound64(count * 10000.0) / 10000.0;
    if (r == std::floor(r)) return QString::number(qint64(r));
    QString t = QString::number(r, 'f', 4);
    while (t.endsWith(QLatin1Char('0'))) t.chop(1);
    return t;
}

// Each source writes its own fields of `f`. Adjustments only add or subtract on depositTotal, so
// the order of after and within does not change the result.
Figures Compute(Database &db, const Period &period, const Filter &filter, bool depositAdjustments)
{
    Figures f;
    QVector<Source> sources = Sources();
    for (const Source &src : sources)
        Run(db, src, period, filter, false, false, [&](const QString &, const Values &v) { src.apply(f, v); });
    if (depositAdjustments) {
        for (bool after : {true, false}) {
            const Source src = Adjustments(after);
            Run(db, src, period, filter, false, after, [&](const QString &, const Values &v) { src.apply(f, v); });
        }
    }
    return f;
}

// Listed operators are pre-inserted so that those without rows keep zero Figures. Groups whose
// operator name is not listed are dropped. Unlike Compute, the deposit adjustments are always
// applied here.
QMap<QString, Figures> ComputeByOperator(Database &db, const Period &period, const QString &shopNo,
                                         const QStringList &operators)
{
    QMap<QString, Figures> all;
    for (const QString &name : operators) all.insert(name, Figures());
    // The operator name is left empty so that no operator condition is added; the grouping splits
    // the rows instead.
    const Filter filter{QString(), shopNo};
    const auto feed = [&](const Source &src, bool after) {
        Run(db, src, period, filter, true, after, [&](const QString &name, const Values &v) {
            auto it = all.find(name);
            if (it != all.end()) src.apply(*it, v);
        });
    };
    for (const Source &src : Sources()) feed(src, false);
    feed(Adjustments(true), true);
    feed(Adjustments(false), false);
    return all;
}

void SetPartedReading(bool on) { gParted = on; }

// Reads all names from the administrator table, sorted by their number column.
QStringList OperatorNames(Database &db)
{
    QStringList r;
    const RowSet rows = db.fetch(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                     .arg(Q(QStringLiteral("姓名")), Q(QStringLiteral("管理员档案")), Q(QStringLiteral("编号"))));
    for (const auto &row : rows.rows) r << row.value(0).toString();
    return r;
}

} // namespace fund
