/*
 * Shows one row of the 信息统计 table as read-only labels. The constructor reads the row by ID, and if
 * the read fails or finds nothing it returns before building anything, leaving m_missing true so
 * the caller skips exec. Otherwise a local lambda builds three group boxes from lists of headings
 * and items. Each value is formatted by Text according to its column suffix, and every value label
 * is stored in m_values under its column name.
 */
#include "finance/ui/TfrmMoneyInfo.h"

#include "core/TDM.h"
#include "core/ui/GuardAction.h"
#include "db/Money.h"
#include "finance/FundFigures.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QString S(const char *t) { return QString::fromUtf8(t); }

// A column's text: dates "yyyy-MM-dd", counts "0", amounts "0.00".
QString Text(const QString &column, const QVariant &v)
{
    if (column.endsWith(S("日期"))) return Database::toDateTime(v).date().toString(QStringLiteral("yyyy-MM-dd"));
    if (column.endsWith(S("总数")) || column.endsWith(S("数量"))) return fund::CountText(v.isNull() ? 0.0 : v.toDouble());
    return Money::fromVariant(v).toString();
}

// One figure: the stored column name and its on-screen caption, both UTF-8 literals converted
// through S.
struct Item {
    const char *column;
    const char *caption;
};

} // namespace

TfrmMoneyInfo::TfrmMoneyInfo(qint64 id, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TfrmMoneyInfo"));
    RowSet rows;
    if (!zvui::GuardAction(parent, [&] {
            rows = DM().db().fetch(QStringLiteral("SELECT * FROM \"信息统计\" WHERE \"ID\"=?"), {id});
        }))
        return;
    if (rows.rows.isEmpty()) return;
    // m_missing is cleared only once a row exists, so every early return above leaves it true.
    m_missing = false;
    const auto at = [&](const QString &c) { return rows.value(0, c); };
    setWindowTitle(S("统计信息：") + at(S("统计属性")).toString() + S(" － ") + at(S("统计名称")).toString() + S("　统计店面：")
                   + at(S("统计店面")).toString());

    const auto box = [&](const QString &title, const QVector<std::pair<QString, QVector<Item>>> &groups) {
        auto *g = new QGroupBox(title, this);
        auto *grid = new QGridLayout(g);
        int r = 0;
        for (const auto &group : groups) {
            // An empty heading skips the bold line; the 信息总汇 box uses this.
            if (!group.first.isEmpty()) {
                auto *h = new QLabel(group.first, g);
                h->setStyleSheet(QStringLiteral("font-weight: bold"));
                grid->addWidget(h, r++, 0, 1, 4);
            }
            for (int i = 0; i < group.second.size(); ++i) {
                const QString column = S(group.second[i].column);
                // Items alternate between the column pairs 0/1 and 2/3, and a new grid line starts
                // after each odd item or after the last one. For example, the five 汇总 items fill
                // lines (0,1), (2,3) and (4).
                grid->addWidget(new QLabel(S(group.second[i].caption), g), r, (i % 2) * 2);
                auto *v = new QLabel(Text(column, at(column)), g);
                v->setObjectName(column);
                v->setMinimumWidth(90);
                v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                v->setStyleSheet(QStringLiteral("color: #00007f"));
                grid->addWidget(v, r, (i % 2) * 2 + 1);
                m_values.insert(column, v);
                if (i % 2 == 1 || i == group.second.size() - 1) ++r;
            }
        }
        // A stretch on the row after the last figures keeps the rows packed at the top.
        grid->setRowStretch(r, 1);
        return g;
    };
    auto *sales = box(S("销售资金汇总："),
                      {{S("【销售信息】"),
                        {{"(销售信息)销售总数", "销售总数："}, {"(销售信息)销售总额", "销售总额："},
                         {"(销售信息)现金支付金额", "现金支付金额："}, {"(销售信息)卡内支付金额", "卡内支付金额："}}},
                       {S("【退货信息】"),
                        {{"(销售退货)退货总数", "退货总数："}, {"(销售退货)退货总额", "退货总额："},
                         {"(销售退货)现金退还金额", "现金退还金额："}, {"(销售退货)卡内退还金额", "卡内退还金额："}}},
                       {S("【汇总信息】"),
                        {{"(销售汇总)实售总数", "实售总数："}, {"(销售汇总)实售总额", "实售总额："},
                         {"(销售汇总)现金实付金额", "现金实付金额："}, {"(销售汇总)卡内实付金额", "卡内实付金额："},
                         {"(销售汇总)利润总额", "利润总额："}}}});
    auto *total = box(S("信息总汇："), {{QString(),
                                          {{"开始日期", "开始日期："}, {"结束日期", "结束日期："}, {"合计金额", "合计金额："},
                                           {"合计现金总额", "合计现金总额："}, {"合计卡付总额", "合计卡付总额："}}}});
    auto *other = box(S("其它信息汇总:"),
                      {{S("【进货信息】"),
                        {{"(进货信息)进货总数", "进货总数："}, {"(进货信息)进货总额", "进货总额："},
                         {"(进货信息)退货总数", "退货总数："}, {"(进货信息)退货总额", "退货总额："}}},
                       {S("【日常收支】"),
                        {{"(日常收支)汇总金额", "汇总金额："}, {"(日常收支)日常收入", "日常收入："},
                         {"(日常收支)日常支出", "日常支出："}}},
                       {S("【盘点信息】"),
                        {{"(盘点信息)盘盈总数", "盘盈总数："}, {"(盘点信息)盘盈总额", "盘盈总额："},
                         {"(盘点信息)盘亏总数", "盘亏总数："}, {"(盘点信息)盘亏总额", "盘亏总额："}}},
                       {S("【报损信息】"), {{"(报损信息)损失总数", "损失总数："}, {"(报损信息)损失总额", "损失总额："}}},
                       {S("【会员信息】"),
                        {{"(会员信息)办卡数量", "办卡数量："}, {"(会员信息)办卡押金总额", "办卡押金总额："},
                         {"(会员信息)销卡数量", "销卡数量："}, {"(会员信息)销卡退还总额", "销卡退还总额："},
                         {"(会员信息)复卡数量", "复卡数量："}, {"(会员信息)复卡收取总额", "复卡收取总额："},
                         {"(会员信息)充值总额", "充值总额："}}}});
    // The sales and totals boxes are stacked on the left, and the other figures sit on the right.
    auto *left = new QVBoxLayout;
    left->addWidget(sales);
    left->addWidget(total);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addWidget(other);
    auto *main = new QVBoxLayout(this);
    main->addLayout(columns);
}
