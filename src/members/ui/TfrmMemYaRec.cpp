/*
 * Lists the deposit payments and refunds of table 会员办卡押金处理, newest first by 处理日期, read only, with
 * 金额 summed in the status bar. Setup supplies the table, columns, order and sum to the base list
 * window. reportDefinition builds the printed report from the rows it is given, using seven of the
 * listed columns and a total line of its own.
 */
#include "members/ui/TfrmMemYaRec.h"

#include "db/Database.h"
#include "db/Money.h"

#include <QLabel>
#include <QStatusBar>

ListWindowSetup TfrmMemYaRec::Setup()
{
    ListWindowSetup s;
    s.objectName = QStringLiteral("TfrmMemYaRec");
    s.caption = QStringLiteral("会员办卡押金管理查询");
    s.table = QStringLiteral("会员办卡押金处理");
    s.order = QStringLiteral("\"处理日期\" DESC");
    // Each entry gives field, heading and width, and a flag that is set only on 备注, the last
    // column.
    s.columns = {{QStringLiteral("店号"), QStringLiteral("店号"), 90, false},
                 {QStringLiteral("会员编号"), QStringLiteral("会员编号"), 110, false},
                 {QStringLiteral("会员卡号"), QStringLiteral("会员卡号"), 110, false},
                 {QStringLiteral("会员姓名"), QStringLiteral("会员姓名"), 110, false},
                 {QStringLiteral("操作属性"), QStringLiteral("操作属性"), 110, false},
                 {QStringLiteral("金额"), QStringLiteral("金额"), 90, false},
                 {QStringLiteral("处理日期"), QStringLiteral("处理日期"), 110, false},
                 {QStringLiteral("操作员"), QStringLiteral("操作员"), 90, false},
                 {QStringLiteral("备注"), QStringLiteral("备注"), 150, true}};
    s.sums = QStringLiteral("金额");
    s.sumCaptions = {QStringLiteral("合计金额:")};
    s.readOnlyList = true;
    s.reportTitle = QStringLiteral("会员办卡押金处理信息");
    return s;
}

TfrmMemYaRec::TfrmMemYaRec(QWidget *parent) : TListWindow(Setup(), parent)
{
    // This list counts its rows as "记录总数:".
    const QList<QLabel *> labels = statusBar()->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly);
    // The first label placed directly in the status bar is taken to be the row count; if there is
    // no label, nothing is renamed.
    if (!labels.isEmpty()) labels.first()->setText(QStringLiteral("记录总数:"));
}

ReportDefinition TfrmMemYaRec::reportDefinition(const RowSet &rows) const
{
    const QString title = QStringLiteral("会员办卡押金管理信息");
    const QVector<std::pair<QString, QString>> cols{
        {QStringLiteral("会员编号"), QStringLiteral("会员编号")},
        {QStringLiteral("会员姓名"), QStringLiteral("会员姓名")},
        {QStringLiteral("操作属性"), QStringLiteral("操作属性")},
        {QStringLiteral("金额"), QStringLiteral("金额")},
        {QStringLiteral("备注"), QStringLiteral("备注")},
        {QStringLiteral("处理日期"), QStringLiteral("处理日期")},
        {QStringLiteral("操作员"), QStringLiteral("操作员")}};
    const QStringList money{QStringLiteral("金额")};
    const QStringList dates{QStringLiteral("处理日期")};
    // This report has no flag columns.
    const QStringList flags{};
    ReportDefinition def = ColumnsReport(title, cols, money, dates, flags, rows);
    // The total is summed from the rows passed in, so it always matches the printed rows; e.g.
    // amounts 100 and -30 give 70, placed between 合计金额: and 元.
    def.totals = QStringLiteral("合计金额:") + ColumnSum(rows, QStringLiteral("金额")).toString() + QStringLiteral("元");
    return def;
}
