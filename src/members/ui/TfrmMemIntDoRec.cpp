/*
 * Describes the read-only list of points gifts to TListWindow: its source table, its order by 操作日期
 * with the newest first, its columns and the two summed point columns. reportDefinition builds a
 * narrower printable report from the rows the list has fetched.
 */
#include "members/ui/TfrmMemIntDoRec.h"

#include "db/Database.h"
#include "db/Money.h"

#include <QLabel>
#include <QStatusBar>

namespace {
} // namespace

ListWindowSetup TfrmMemIntDoRec::Setup()
{
    ListWindowSetup s;
    s.objectName = QStringLiteral("TfrmMemIntDoRec");
    s.caption = QStringLiteral("会员积分送礼查询");
    s.table = QStringLiteral("会员积分送礼信息");
    // The order text is SQL, with the column name quoted.
    s.order = QStringLiteral("\"操作日期\" DESC");
    // Each entry gives a heading, the column it shows and a width in pixels.
    s.columns = {{QStringLiteral("店号"), QStringLiteral("店号"), 90, false},
                 {QStringLiteral("会员编号"), QStringLiteral("会员编号"), 110, false},
                 {QStringLiteral("会员卡号"), QStringLiteral("会员卡号"), 110, false},
                 {QStringLiteral("会员姓名"), QStringLiteral("会员姓名"), 110, false},
                 {QStringLiteral("原积分"), QStringLiteral("原积分"), 90, false},
                 {QStringLiteral("减少积分"), QStringLiteral("减少积分"), 110, false},
                 {QStringLiteral("商品编号"), QStringLiteral("商品编号"), 110, false},
                 {QStringLiteral("商品条形码"), QStringLiteral("商品条形码"), 110, false},
                 {QStringLiteral("商品辅助条码"), QStringLiteral("商品辅助条码"), 110, false},
                 {QStringLiteral("商品名称"), QStringLiteral("商品名称"), 110, false},
                 {QStringLiteral("商品类型"), QStringLiteral("商品类型"), 110, false},
                 {QStringLiteral("商品价值"), QStringLiteral("商品价值"), 110, false},
                 {QStringLiteral("备注"), QStringLiteral("备注"), 150, true},
                 {QStringLiteral("操作日期"), QStringLiteral("操作日期"), 110, false},
                 {QStringLiteral("操作员"), QStringLiteral("操作员"), 90, false}};
    // Pipe-separated column names whose totals are shown. The captions follow the same order, so
    // 原积分 is shown as 原积分总值 and 减少积分 as 减少总积分.
    s.sums = QStringLiteral("原积分|减少积分");
    s.sumCaptions = {QStringLiteral("原积分总值:"), QStringLiteral("减少总积分:")};
    s.readOnlyList = true;
    s.reportTitle = QStringLiteral("会员积分送礼信息");
    return s;
}

TfrmMemIntDoRec::TfrmMemIntDoRec(QWidget *parent) : TListWindow(Setup(), parent)
{
}

ReportDefinition TfrmMemIntDoRec::reportDefinition(const RowSet &rows) const
{
    const QString title = QStringLiteral("会员积分送礼信息");
    // The report keeps 9 of the 15 list columns. Each pair is a report heading and the row column
    // it reads.
    const QVector<std::pair<QString, QString>> cols{
        {QStringLiteral("会员编号"), QStringLiteral("会员编号")},
        {QStringLiteral("会员姓名"), QStringLiteral("会员姓名")},
        {QStringLiteral("原积分"), QStringLiteral("原积分")},
        {QStringLiteral("减少积分"), QStringLiteral("减少积分")},
        {QStringLiteral("商品编号"), QStringLiteral("商品编号")},
        {QStringLiteral("商品条形码"), QStringLiteral("商品条形码")},
        {QStringLiteral("商品名称"), QStringLiteral("商品名称")},
        {QStringLiteral("操作日期"), QStringLiteral("操作日期")},
        {QStringLiteral("操作员"), QStringLiteral("操作员")}};
    // The report formats no column as money and none as a flag; only 操作日期 is formatted as a date.
    const QStringList money{};
    const QStringList dates{QStringLiteral("操作日期")};
    const QStringList flags{};
    ReportDefinition def = ColumnsReport(title, cols, money, dates, flags, rows);
    return def;
}
