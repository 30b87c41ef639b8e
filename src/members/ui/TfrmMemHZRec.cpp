/*
 * Defines the recharge query list as a ListWindowSetup handed to TListWindow: rows of the 会员充值
 * table ordered by 充值日期 newest first, eleven columns, a status sum of 充值金额 and a read-only list.
 * reportDefinition builds the printed report from whatever rows are loaded, with a narrower column
 * set, money and date formatting through ColumnsReport, and a totals line summing the amount,
 * bonus and total columns.
 */
#include "members/ui/TfrmMemHZRec.h"

#include "db/Database.h"
#include "db/Money.h"

#include <QLabel>
#include <QStatusBar>

ListWindowSetup TfrmMemHZRec::Setup()
{
    ListWindowSetup s;
    s.objectName = QStringLiteral("TfrmMemHZRec");
    s.caption = QStringLiteral("会员充值查询");
    s.table = QStringLiteral("会员充值");
    // The Chinese column name is double-quoted as an SQL identifier inside the ORDER BY text.
    s.order = QStringLiteral("\"充值日期\" DESC");
    s.columns = {{QStringLiteral("店号"), QStringLiteral("店号"), 90, false},
                 {QStringLiteral("会员编号"), QStringLiteral("会员编号"), 110, false},
                 {QStringLiteral("会员卡号"), QStringLiteral("会员卡号"), 110, false},
                 {QStringLiteral("会员姓名"), QStringLiteral("会员姓名"), 110, false},
                 {QStringLiteral("卡内余额"), QStringLiteral("卡内余额"), 110, false},
                 {QStringLiteral("充值金额"), QStringLiteral("充值金额"), 110, false},
                 {QStringLiteral("赠送金额"), QStringLiteral("赠送金额"), 110, false},
                 {QStringLiteral("实充总额"), QStringLiteral("实充总额"), 110, false},
                 {QStringLiteral("充值日期"), QStringLiteral("充值日期"), 110, false},
                 {QStringLiteral("操作员"), QStringLiteral("操作员"), 90, false},
                 {QStringLiteral("备注"), QStringLiteral("备注"), 150, true}};
    // Only 充值金额 is summed on screen; the bonus and total sums appear only in the printed report.
    s.sums = QStringLiteral("充值金额");
    s.sumCaptions = {QStringLiteral("充值总额:")};
    s.readOnlyList = true;
    s.reportTitle = QStringLiteral("会员充值信息");
    return s;
}

TfrmMemHZRec::TfrmMemHZRec(QWidget *parent) : TListWindow(Setup(), parent)
{
}

ReportDefinition TfrmMemHZRec::reportDefinition(const RowSet &rows) const
{
    const QString title = QStringLiteral("会员充值信息");
    // The report leaves out 店号, 会员卡号 and 备注, which the on-screen list shows.
    const QVector<std::pair<QString, QString>> cols{
        {QStringLiteral("会员编号"), QStringLiteral("会员编号")},
        {QStringLiteral("会员名称"), QStringLiteral("会员姓名")},
        {QStringLiteral("卡内余额"), QStringLiteral("卡内余额")},
        {QStringLiteral("充值金额"), QStringLiteral("充值金额")},
        {QStringLiteral("赠送金额"), QStringLiteral("赠送金额")},
        {QStringLiteral("实充总额"), QStringLiteral("实充总额")},
        {QStringLiteral("充值日期"), QStringLiteral("充值日期")},
        {QStringLiteral("操作员"), QStringLiteral("操作员")}};
    // These lists tell ColumnsReport which columns to format as money or as dates; no column is
    // treated as a flag.
    const QStringList money{QStringLiteral("卡内余额"), QStringLiteral("充值金额"), QStringLiteral("赠送金额"), QStringLiteral("实充总额")};
    const QStringList dates{QStringLiteral("充值日期")};
    const QStringList flags{};
    ReportDefinition def = ColumnsReport(title, cols, money, dates, flags, rows);
    // For rows 100 / 20 / 120 and 50 / 0 / 50 the line reads 充值总额 150, 赠送总额 20 and 实充总额 170, each
    // in Money's own text form.
    def.totals = QStringLiteral("充值总额:") + ColumnSum(rows, QStringLiteral("充值金额")).toString() + QStringLiteral("  赠送总额:") + ColumnSum(rows, QStringLiteral("赠送金额")).toString() + QStringLiteral("  实充总额:") + ColumnSum(rows, QStringLiteral("实充总额")).toString();
    return def;
}
