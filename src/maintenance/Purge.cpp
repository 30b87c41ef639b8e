/*
 * Deletes old records by date range for the groups chosen in the purge window. PurgeGroups maps
 * each check-box caption to its ordered steps; a step deletes from a table either by its own date
 * column or, for held receipts, through the receipt table's date. PurgePeriod runs the steps of
 * every chosen group inside one transaction and totals the rows deleted. The groups run in
 * PurgeGroups order, whatever order the caller's list is in.
 */
#include "maintenance/Purge.h"

#include "core/LogChain.h"
#include "db/Database.h"

#include <QSqlQuery>
#include <algorithm>

namespace maintenance {

const QVector<PurgeGroup> &PurgeGroups()
{
    using S = PurgeGroup::Step;
    // Built on first call and shared afterwards. A two-field step names table and date column; a
    // five-field step has no date column and names the receipt table, the line key and the receipt
    // key.
    static const QVector<PurgeGroup> g{
        {QStringLiteral("会员充值信息"), {S{QStringLiteral("会员充值"), QStringLiteral("充值日期")}}},
        {QStringLiteral("会员积分送礼"), {S{QStringLiteral("会员积分送礼信息"), QStringLiteral("操作日期")}}},
        {QStringLiteral("会员注销信息"), {S{QStringLiteral("会员注销信息"), QStringLiteral("注销日期")}}},
        {QStringLiteral("办卡押金处理"), {S{QStringLiteral("会员办卡押金处理"), QStringLiteral("处理日期")}}},
        {QStringLiteral("会员事件提醒"), {S{QStringLiteral("会员事件提醒"), QStringLiteral("登记日期")}}},
        {QStringLiteral("会员换卡信息"), {S{QStringLiteral("会员换卡信息"), QStringLiteral("换卡日期")}}},
        {QStringLiteral("盘点信息"), {S{QStringLiteral("商品盘点"), QStringLiteral("盘点日期")}}},
        {QStringLiteral("报损信息"), {S{QStringLiteral("商品报损"), QStringLiteral("报损日期")}}},
        {QStringLiteral("进货信息"), {S{QStringLiteral("商品进货信息"), QStringLiteral("进货日期")}}},
        {QStringLiteral("退货信息"), {S{QStringLiteral("商品退货信息"), QStringLiteral("退货日期")}}},
        {QStringLiteral("销售信息"),
         {S{QStringLiteral("销售单"), QStringLiteral("开单时间")}, S{QStringLiteral("销售单信息"), QStringLiteral("销售时间")}}},
        {QStringLiteral("销售退货信息"),
         {S{QStringLiteral("退货单"), QStringLiteral("开单时间")}, S{QStringLiteral("退货单信息"), QStringLiteral("退货时间")}}},
        {QStringLiteral("销售挂单信息"),
         {S{QStringLiteral("销售挂单信息"), QString(), QStringLiteral("销售挂单"), QStringLiteral("挂单单号"), QStringLiteral("单号")},
          S{QStringLiteral("销售挂单"), QStringLiteral("挂单时间")}}},
        {QStringLiteral("退货挂单信息"),
         {S{QStringLiteral("退货挂单信息"), QString(), QStringLiteral("退货挂单"), QStringLiteral("挂单单号"), QStringLiteral("单号")},
          S{QStringLiteral("退货挂单"), QStringLiteral("挂单时间")}}},
        {QStringLiteral("日常收支信息"), {S{QStringLiteral("日常收支信息"), QStringLiteral("登记日期")}}},
        {QStringLiteral("操作日志信息"), {S{QStringLiteral("操作日志"), QStringLiteral("操作时间")}}},
    };
    return g;
}

QString PurgeLogText(const QDate &from, const QDate &to)
{
    return QStringLiteral("进行[过期数据清除]，处理日期段：") + from.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 至 ")
           + to.toString(QStringLiteral("yyyy-MM-dd"));
}

qint64 PurgePeriod(Database &db, const QDate &from, const QDate &to, const QStringList &groups)
{
    const QVariant lo = Database::sqlDate(from);
    // The upper bound is the day after `to`: for `to` = day D, hi is midnight starting D+1, so a
    // row stamped at any time on D satisfies col < hi.
    const QVariant hi = Database::sqlDate(to.addDays(1));
    qint64 deleted = 0;
    Transaction t(db);
    for (const PurgeGroup &g : PurgeGroups()) {
        // Captions not in PurgeGroups are ignored, and a caption listed twice runs once.
        if (!groups.contains(g.caption)) continue;
        for (const PurgeGroup::Step &s : g.steps) {
            const QString table = Dialect::quoteIdent(s.table);
            int n = 0;
            if (s.headTable.isEmpty()) {
                const QString col = Dialect::quoteIdent(s.dateColumn);
                // The log's chains are told which of their rows go.
                if (s.table == QStringLiteral("操作日志"))
                    LogChain::NoteRemoval(db, QStringLiteral("%1 >= ? AND %1 < ?").arg(col), {lo, hi});
                n = db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 >= ? AND %2 < ?").arg(table, col), {lo, hi}).numRowsAffected();
            } else {
                // The lines of the receipts held in the period (the receipts go next).
                n = db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT %3 FROM %4 WHERE %5 >= ? AND %5 < ?)")
                                .arg(table, Dialect::quoteIdent(s.lineKey), Dialect::quoteIdent(s.headKey),
                                     Dialect::quoteIdent(s.headTable), Dialect::quoteIdent(QStringLiteral("挂单时间"))),
                            {lo, hi})
                        .numRowsAffected();
            }
            // numRowsAffected gives -1 when the count is unknown; such a step adds nothing to the
            // total.
            deleted += std::max(0, n);
        }
    }
    // Committed only after all steps; an exception from any step skips the commit.
    t.commit();
    return deleted;
}

} // namespace maintenance
