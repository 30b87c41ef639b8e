/*
 * Builds, stores and describes the period statistics rows of the "信息统计" table. Shop selections and
 * periods become names, WHERE clauses and paired column and value lists. SumPeriodFigures computes
 * the figures with fund::Compute and replaces the matching row inside one transaction.
 * FigureColumns and FigureValues must stay in the same order, because the insert pairs them by
 * position. AllColumns and Bands describe that same column order for the list and the spreadsheet.
 */
#include "finance/PeriodStatistics.h"

#include "core/TDM.h"
#include "db/Database.h"
#include "db/Dialect.h"

namespace stats {

namespace {

QString S(const char *t) { return QString::fromUtf8(t); }
QString Q(const QString &name) { return Dialect::quoteIdent(name); }
QString Day(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// Fields appear in a fixed order after the verb, so the same helper makes the add, refresh and
// delete lines alike, for example "新增[统计信息];统计名称:...;结束日期:...".
QString LogText(const char *verb, const QString &name, const QString &kind, const QString &shop, const QString &start,
                const QString &end)
{
    return S(verb) + S("[统计信息];统计名称:") + name + S(";统计属性:") + kind + S(";统计店面:") + shop + S(";开始日期:")
           + start + S(";结束日期:") + end;
}

} // namespace

QString DailyKind() { return S("日常统计"); }
QString MonthlyKind() { return S("月度统计"); }
QString YearlyKind() { return S("年度统计"); }
QString AllShops() { return S("所有店面"); }

QStringList ShopSelections(Database &db)
{
    // The every-shop entry is always first, so index 0 means every shop; ShopCode maps that text
    // back to an empty code.
    QStringList r{AllShops()};
    const RowSet rows = db.fetch(QStringLiteral("SELECT %1,%2 FROM %3 ORDER BY %4")
                                     .arg(Q(S("编号")), Q(S("名称")), Q(S("店面信息")), Q(S("ID"))));
    // Each shop becomes "code|name", the exact shape that ShopCode and the window's shopNo split
    // at the first '|'.
    for (const auto &row : rows.rows)
        r << row.value(0).toString().trimmed() + QLatin1Char('|') + row.value(1).toString().trimmed();
    return r;
}

QString ShopCode(const QString &selection)
{
    const QString s = selection.trimmed();
    // An empty selection is handled like every shop and also yields an empty code.
    if (s.isEmpty() || s == AllShops()) return QString();
    // For example " 01 | Main " is trimmed, cut before the first '|' and trimmed again to "01".
    // Text without '|' comes back whole.
    return s.section(QLatin1Char('|'), 0, 0).trimmed();
}

fund::Period DayPeriod(const QDate &day) { return {day, day}; }
fund::Period MonthPeriod(int year, int month)
{
    const QDate first(year, month, 1);
    // One month forward and one day back gives the month's last day. For 2024 and 2 this is
    // 2024-03-01 minus a day, so 2024-02-29. December works too: 2024-12-01 gives 2024-12-31.
    return {first, first.addMonths(1).addDays(-1)};
}
fund::Period YearPeriod(int year) { return {QDate(year, 1, 1), QDate(year, 12, 31)}; }

QString DayName(const QString &shop, const QDate &day) { return shop + QLatin1Char('(') + Day(day) + S(")统计"); }
QString MonthName(const QString &shop, int year, int month)
{
    // The month is zero-padded to two digits, so 3 becomes "03", as in "(2026-03月度)统计".
    return shop + QLatin1Char('(') + QString::number(year) + QLatin1Char('-') + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'))
           + S("月度)统计");
}
QString YearName(const QString &shop, int year) { return shop + QLatin1Char('(') + QString::number(year) + S("年度)统计"); }

const QStringList &FigureColumns()
{
    // The list is built once, on the first call; a function-local static has thread-safe
    // initialisation. The 36 names are the table's figure columns in table order.
    static const QStringList c = [] {
        QStringList r;
        for (const char *f : {"(销售信息)销售总数", "(销售信息)销售总额", "(销售信息)现金支付金额", "(销售信息)卡内支付金额",
                              "(销售退货)退货总数", "(销售退货)退货总额", "(销售退货)现金退还金额", "(销售退货)卡内退还金额",
                              "(销售汇总)实售总数", "(销售汇总)实售总额", "(销售汇总)现金实付金额", "(销售汇总)卡内实付金额",
                              "(销售汇总)利润总额", "(进货信息)进货总数", "(进货信息)进货总额", "(进货信息)退货总数",
                              "(进货信息)退货总额", "(盘点信息)盘盈总数", "(盘点信息)盘盈总额", "(盘点信息)盘亏总数",
                              "(盘点信息)盘亏总额", "(报损信息)损失总数", "(报损信息)损失总额", "(会员信息)办卡数量",
                              "(会员信息)办卡押金总额", "(会员信息)销卡数量", "(会员信息)销卡退还总额", "(会员信息)复卡数量",
                              "(会员信息)复卡收取总额", "(会员信息)充值总额", "(日常收支)日常收入", "(日常收支)日常支出",
                              "(日常收支)汇总金额", "合计金额", "合计现金总额", "合计卡付总额"})
            r << S(f);
        return r;
    }();
    return c;
}

QVariantList FigureValues(const fund::Figures &f)
{
    // Counts are rounded to four decimals, so 1.23456 gives qRound64(12345.6) = 12346, which is
    // 1.2346. Amounts are passed on as Money's SQL form.
    const auto n = [](double v) { return QVariant(qRound64(v * 10000.0) / 10000.0); };
    const auto m = [](const Money &v) { return v.toSql(); };
    // Position n here must be FigureColumns()[n]; the three card counts go in as plain integers
    // without rounding.
    return {n(f.salesCount),         m(f.salesTotal),       m(f.cashPaid),           m(f.cardPaid),
            n(f.returnsCount),       m(f.returnsTotal),     m(f.cashRefunded),       m(f.cardRefunded),
            n(f.netCount()),         m(f.netTotal()),       m(f.netCash()),          m(f.netCard()),
            m(f.netProfit()),        n(f.stockInCount),     m(f.stockInTotal),       n(f.supplierReturnCount),
            m(f.supplierReturnTotal), n(f.gainCount),       m(f.gainTotal),          n(f.shortCount),
            m(f.shortTotal),         n(f.lossCount),        m(f.lossTotal),          QVariant(f.newCards),
            m(f.depositTotal),       QVariant(f.cancelledCards), m(f.cancelRefund),  QVariant(f.restoredCards),
            m(f.restoreTotal),       m(f.rechargeTotal),    m(f.dailyIncome),        m(f.dailyExpense()),
            m(f.dailyNet),           m(f.grandTotal()),     m(f.grandCash()),        m(f.grandCard())};
}

namespace {

// The rows of one shop selection and period: the stored dates are whole
// days, read as [day, day + 1).
QString SameStatistic(QVariantList &params, const QString &shop, const fund::Period &period)
{
    // The five parameters follow the placeholders in order: shop, then a start date in [first,
    // first+1), then an end date in [last, last+1). A row stored for 2024-03-01..2024-03-31
    // matches even if its dates carry a time of day.
    params << shop.trimmed() << Day(period.first) << Day(period.first.addDays(1)) << Day(period.last)
           << Day(period.last.addDays(1));
    return QStringLiteral("%1=? AND %2>=? AND %2<? AND %3>=? AND %3<?")
        .arg(Q(S("统计店面")), Q(S("开始日期")), Q(S("结束日期")));
}

} // namespace

bool Exists(Database &db, const QString &shop, const fund::Period &period)
{
    QVariantList params;
    const QString where = SameStatistic(params, shop, period);
    // The query only counts rows; any match at all means the statistic already exists.
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(Q(S("信息统计")), where), params).toLongLong() > 0;
}

qint64 SumPeriodFigures(Database &db, const fund::Period &period, const QString &shop, const QString &kind,
                        const QString &name, const QString &operatorName, const QString &posNo,
                        const QString &logText)
{
    // The empty operator name means every operator. The last argument is true, the value the fund
    // summary window passes, unlike the handover.
    const fund::Figures f = fund::Compute(db, period, {QString(), ShopCode(shop)}, true);
    QStringList columns{S("统计名称"), S("统计属性"), S("统计店面"), S("开始日期"), S("结束日期")};
    columns += FigureColumns();
    // The values open with the same five basic fields as the columns, so both lists end up with 41
    // entries in the same order.
    QVariantList values{name.trimmed(), kind.trimmed(), shop.trimmed(), Database::sqlDate(period.first),
                        Database::sqlDate(period.last)};
    values += FigureValues(f);
    // One "?" is added per column, so the statement binds the values purely by position.
    QStringList quoted, marks;
    for (const QString &c : columns) {
        quoted << Q(c);
        marks << QStringLiteral("?");
    }
    // Delete, insert and log line all run inside this transaction; commit is reached only when all
    // three have succeeded.
    Transaction tx(db);
    QVariantList params;
    // This is the same WHERE clause Exists uses, so the deleted rows are exactly those Exists
    // would count. The new row's dates fall back into these ranges.
    const QString where = SameStatistic(params, shop, period);
    db.exec(QStringLiteral("DELETE FROM %1 WHERE %2").arg(Q(S("信息统计")), where), params);
    const qint64 id = db.insert(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(Q(S("信息统计")), quoted.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                values);
    // The log line is written inside the transaction, so it is committed together with the row.
    if (!logText.isEmpty()) TDM::WriteLog(db, operatorName, posNo, logText);
    tx.commit();
    return id;
}

QString AddLogText(const QString &name, const QString &kind, const QString &shop, const QString &start, const QString &end)
{
    return LogText("新增", name, kind, shop, start, end);
}
QString RefreshLogText(const QString &name, const QString &kind, const QString &shop, const QString &start,
                       const QString &end)
{
    return LogText("刷新", name, kind, shop, start, end);
}
QString DeleteLogText(const QString &name, const QString &kind, const QString &shop, const QString &start,
                      const QString &end)
{
    return LogText("删除", name, kind, shop, start, end);
}

const QStringList &AllColumns()
{
    // The five basic columns come first, then the 36 figures: 41 columns, which Band::first
    // indexes.
    static const QStringList c = QStringList{S("统计名称"), S("统计属性"), S("统计店面"), S("开始日期"), S("结束日期")}
                                 + FigureColumns();
    return c;
}

const QVector<Band> &Bands()
{
    // The bands run back to back over all 41 columns: 0+5=5, 5+4=9, 9+4=13, 13+5=18, 18+4=22,
    // 22+4=26, 26+2=28, 28+7=35, 35+3=38, 38+3=41. The sales summary band has five columns because
    // it includes 利润总额.
    static const QVector<Band> b{{S("基本信息"), 0, 5},      {S("销售信息"), 5, 4},      {S("销售退货信息"), 9, 4},
                                 {S("销售汇总信息"), 13, 5}, {S("进货信息"), 18, 4},     {S("盘点信息"), 22, 4},
                                 {S("报损信息"), 26, 2},     {S("会员相关信息"), 28, 7}, {S("日常收支信息"), 35, 3},
                                 {S("信息总汇"), 38, 3}};
    return b;
}

QString ShortName(const QString &column)
{
    // Only a leading '(' with a matching ')' is stripped. "(销售信息)销售总数" gives "销售总数", and "合计金额"
    // stays as it is.
    if (column.startsWith(QLatin1Char('('))) {
        const int close = column.indexOf(QLatin1Char(')'));
        if (close > 0) return column.mid(close + 1);
    }
    return column;
}

} // namespace stats
