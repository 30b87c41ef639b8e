/*
 * Describes the read-only list of card changes to TListWindow: its table, its order by 换卡日期 with
 * the newest first, and its columns, with no sums. reportDefinition prints seven of these columns,
 * with the change date formatted as a date.
 */
#include "members/ui/TfrmMemReRec.h"

#include "db/Database.h"
#include "db/Money.h"

#include <QLabel>
#include <QStatusBar>

namespace {
} // namespace

ListWindowSetup TfrmMemReRec::Setup()
{
    ListWindowSetup s;
    s.objectName = QStringLiteral("TfrmMemReRec");
    s.caption = QStringLiteral("会员换卡信息");
    s.table = QStringLiteral("会员换卡信息");
    s.order = QStringLiteral("\"换卡日期\" DESC");
    s.columns = {{QStringLiteral("店号"), QStringLiteral("店号"), 90, false},
                 {QStringLiteral("会员编号"), QStringLiteral("会员编号"), 110, false},
                 {QStringLiteral("会员卡号"), QStringLiteral("会员卡号"), 110, false},
                 {QStringLiteral("会员姓名"), QStringLiteral("会员姓名"), 110, false},
                 {QStringLiteral("原卡号"), QStringLiteral("原卡号"), 90, false},
                 {QStringLiteral("新卡号"), QStringLiteral("新卡号"), 90, false},
                 {QStringLiteral("换卡日期"), QStringLiteral("换卡日期"), 110, false},
                 {QStringLiteral("操作员"), QStringLiteral("操作员"), 90, false},
                 {QStringLiteral("备注"), QStringLiteral("备注"), 150, true}};
    // No column is summed, so both the sums and their captions are empty.
    s.sums = QStringLiteral("");
    s.sumCaptions = {};
    s.readOnlyList = true;
    s.reportTitle = QStringLiteral("会员换卡信息");
    return s;
}

TfrmMemReRec::TfrmMemReRec(QWidget *parent) : TListWindow(Setup(), parent)
{
}

ReportDefinition TfrmMemReRec::reportDefinition(const RowSet &rows) const
{
    const QString title = QStringLiteral("会员换卡信息");
    // The report heading 会员名称 reads the 会员姓名 column. The first item of each pair is the heading
    // and the second is the column.
    const QVector<std::pair<QString, QString>> cols{
        {QStringLiteral("会员编号"), QStringLiteral("会员编号")},
        {QStringLiteral("会员名称"), QStringLiteral("会员姓名")},
        {QStringLiteral("换卡日期"), QStringLiteral("换卡日期")},
        {QStringLiteral("原卡号"), QStringLiteral("原卡号")},
        {QStringLiteral("新卡号"), QStringLiteral("新卡号")},
        {QStringLiteral("操作员"), QStringLiteral("操作员")},
        {QStringLiteral("备注"), QStringLiteral("备注")}};
    const QStringList money{};
    const QStringList dates{QStringLiteral("换卡日期")};
    const QStringList flags{};
    ReportDefinition def = ColumnsReport(title, cols, money, dates, flags, rows);
    return def;
}
