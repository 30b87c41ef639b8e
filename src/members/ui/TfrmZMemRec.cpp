/*
 * Sets up the list window of membership cancellations and restorations from the table 会员注销信息.
 * Setup fills the ListWindowSetup that the constructor hands to TListWindow: thirteen columns,
 * newest cancellation first, no sums, and a read-only list. reportDefinition builds the printed
 * report from the rows the list holds, passing a narrower set of columns through ColumnsReport.
 */
#include "members/ui/TfrmZMemRec.h"

#include "db/Database.h"
#include "db/Money.h"

#include <QLabel>
#include <QStatusBar>

namespace {
} // namespace

ListWindowSetup TfrmZMemRec::Setup()
{
    ListWindowSetup s;
    s.objectName = QStringLiteral("TfrmZMemRec");
    s.caption = QStringLiteral("会员注销信息");
    s.table = QStringLiteral("会员注销信息");
    // Sorts by cancellation date descending, so the most recent cancellation is the first row.
    s.order = QStringLiteral("\"注销日期\" DESC");
    s.columns = {{QStringLiteral("店号"), QStringLiteral("店号"), 90, false},
                 {QStringLiteral("会员编号"), QStringLiteral("会员编号"), 110, false},
                 {QStringLiteral("会员卡号"), QStringLiteral("会员卡号"), 110, false},
                 {QStringLiteral("会员姓名"), QStringLiteral("会员姓名"), 110, false},
                 {QStringLiteral("注销日期"), QStringLiteral("注销日期"), 110, false},
                 {QStringLiteral("注销操作员"), QStringLiteral("注销操作员"), 110, false},
                 {QStringLiteral("返还办卡押金"), QStringLiteral("返还办卡押金"), 110, false},
                 {QStringLiteral("返还卡内余额"), QStringLiteral("返还卡内余额"), 110, false},
                 {QStringLiteral("是否恢复"), QStringLiteral("是否恢复"), 110, false},
                 {QStringLiteral("恢复日期"), QStringLiteral("恢复日期"), 110, false},
                 {QStringLiteral("恢复操作员"), QStringLiteral("恢复操作员"), 110, false},
                 {QStringLiteral("收取办卡押金"), QStringLiteral("收取办卡押金"), 110, false},
                 {QStringLiteral("收取充值金额"), QStringLiteral("收取充值金额"), 110, false}};
    s.sums = QStringLiteral("");
    s.sumCaptions = {};
    s.readOnlyList = true;
    s.reportTitle = QStringLiteral("会员注销信息");
    return s;
}

// Setup() runs before the base constructor, so the window is built from that description alone.
TfrmZMemRec::TfrmZMemRec(QWidget *parent) : TListWindow(Setup(), parent)
{
}

ReportDefinition TfrmZMemRec::reportDefinition(const RowSet &rows) const
{
    const QString title = QStringLiteral("会员注销信息");
    // Each pair is a report heading and a table column. The report drops the shop number, the card
    // number and both operators, and heads the 会员姓名 column as 会员名称.
    const QVector<std::pair<QString, QString>> cols{
        {QStringLiteral("会员编号"), QStringLiteral("会员编号")},
        {QStringLiteral("会员名称"), QStringLiteral("会员姓名")},
        {QStringLiteral("注销日期"), QStringLiteral("注销日期")},
        {QStringLiteral("返还办卡押金"), QStringLiteral("返还办卡押金")},
        {QStringLiteral("返还卡内余额"), QStringLiteral("返还卡内余额")},
        {QStringLiteral("是否恢复"), QStringLiteral("是否恢复")},
        {QStringLiteral("恢复日期"), QStringLiteral("恢复日期")},
        {QStringLiteral("收取办卡押金"), QStringLiteral("收取办卡押金")},
        {QStringLiteral("收取充值金额"), QStringLiteral("收取充值金额")}};
    // These three lists tell ColumnsReport which report columns hold money, dates and the restored
    // flag. Every name in them is also a column of cols.
    const QStringList money{QStringLiteral("返还办卡押金"), QStringLiteral("返还卡内余额"), QStringLiteral("收取办卡押金"), QStringLiteral("收取充值金额")};
    const QStringList dates{QStringLiteral("注销日期"), QStringLiteral("恢复日期")};
    const QStringList flags{QStringLiteral("是否恢复")};
    ReportDefinition def = ColumnsReport(title, cols, money, dates, flags, rows);
    return def;
}
