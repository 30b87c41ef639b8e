/*
 * Builds the sales rankings. Caption, Headings and OrderCaptions give the texts for a kind and a
 * period mode. Rank groups the sales of a period by name and sums quantity and amount in SQL.
 * TopTen takes the leading rows for the chart, and Report turns the rows into a printable report,
 * so both rely on the order Rank returns.
 */
#include "finance/Rankings.h"

#include "db/Database.h"
#include "db/Dialect.h"

#include <algorithm>

namespace ranking {

namespace {

QString S(const char *t) { return QString::fromUtf8(t); }
QString Q(const QString &name) { return Dialect::quoteIdent(name); }
QString Day(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

} // namespace

QString Caption(Kind kind, fund::Mode mode)
{
    QString prefix;
    switch (mode) {
    case fund::Mode::Today: prefix = S("今日"); break;
    case fund::Mode::Week: prefix = S("本周"); break;
    case fund::Mode::Month: prefix = S("本月"); break;
    case fund::Mode::History: prefix = S("历史"); break;
    }
    switch (kind) {
    case Kind::Goods: return prefix + S("销售统计排行信息");
    case Kind::Members: return prefix + S("会员购买统计排行信息");
    case Kind::GoodsTypes: return prefix + S("商品分类销售统计排行信息");
    }
    // This is reached only for a value outside the enum; the caption is then just the period word.
    return prefix;
}

QStringList Headings(Kind kind)
{
    switch (kind) {
    case Kind::Goods: return {S("商品名称"), S("销售数量"), S("销售金额")};
    case Kind::Members: return {S("会员姓名"), S("购买数量"), S("购买金额")};
    case Kind::GoodsTypes: return {S("类型名称"), S("销售数量"), S("销售金额")};
    }
    return {};
}

QStringList OrderCaptions(Kind kind)
{
    if (kind == Kind::Members) return {S("购买金额【F2】"), S("购买数量【F3】")};
    return {S("销售金额【F2】"), S("销售数量【F3】")};
}

QDate FirstSaleDay(Database &db, const QDate &today)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT MIN(%1) FROM %2").arg(Q(S("销售时间")), Q(S("销售单信息"))));
    const QDateTime first = Database::toDateTime(v);
    // MIN is null when there are no sales, which converts to an invalid date-time, so today is
    // returned instead.
    return first.isValid() ? first.date() : today;
}

QVector<Row> Rank(Database &db, Kind kind, Order order, const fund::Period &period)
{
    QString table, date, name, amount;
    // The members ranking reads the order headers ("销售单") by 开单时间 and 总金额. Goods and goods types
    // read the sale lines and differ only in the grouping column.
    switch (kind) {
    case Kind::Goods:
        table = S("销售单信息"); date = S("销售时间"); name = S("商品名称"); amount = S("合计金额");
        break;
    case Kind::Members:
        table = S("销售单"); date = S("开单时间"); name = S("会员姓名"); amount = S("总金额");
        break;
    case Kind::GoodsTypes:
        table = S("销售单信息"); date = S("销售时间"); name = S("商品类型"); amount = S("合计金额");
        break;
    }
    // Quantity sums are rounded to four places and amount sums to two, in SQL. The ORDER BY reuses
    // the same rounded expression.
    const QString qty = Money::SqlRounded(QStringLiteral("SUM(%1)").arg(Q(S("数量"))), 4);
    const QString sum = Money::SqlRounded(QStringLiteral("SUM(%1)").arg(Q(amount)), 2);
    // Rows are grouped by name and sorted by the chosen sum descending; equal sums fall back to
    // the name ascending.
    const QString sql = QStringLiteral("SELECT %1,%2,%3 FROM %4 WHERE %5>=? AND %5<? GROUP BY %1 ORDER BY %6 DESC,%1")
                            .arg(Q(name), qty, sum, Q(table), Q(date), order == Order::Quantity ? qty : sum);
    // The range is half-open, [first, last+1). For 2024-03-01..2024-03-07 it binds '2024-03-01'
    // and '2024-03-08', so sales at any time on the last day are included.
    const RowSet rows = db.fetch(sql, {Day(period.first), Day(period.last.addDays(1))});
    QVector<Row> r;
    r.reserve(rows.rows.size());
    for (const auto &row : rows.rows)
        r.push_back({row.value(0).toString(), row.value(1).isNull() ? 0.0 : row.value(1).toDouble(),
                     Money::fromVariant(row.value(2))});
    return r;
}

QVector<Bar> TopTen(const QVector<Row> &rows, Order order)
{
    QVector<Bar> bars;
    // With fewer than ten rows there are that many bars. The rows are taken as Rank sorted them.
    for (int i = 0; i < std::min<int>(10, int(rows.size())); ++i)
        bars.push_back({rows[i].name.trimmed(), order == Order::Quantity ? rows[i].quantity : rows[i].amount.toDouble()});
    return bars;
}

ReportDefinition Report(Kind kind, const QString &caption, const QVector<Row> &rows)
{
    ReportDefinition def;
    def.title = caption;
    def.printDateInFooter = true;
    const QStringList h = Headings(kind);
    // The name column is three times as wide as each figure column.
    def.columns << ReportColumn{h[0], 3.0} << ReportColumn{h[1], 1.0, false, true} << ReportColumn{h[2], 1.0, false, true};
    for (const Row &r : rows) def.rows << QStringList{r.name, fund::CountText(r.quantity), r.amount.toString()};
    return def;
}

} // namespace ranking
