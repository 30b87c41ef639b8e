#pragma once
// The sales rankings: goods, members and goods types by the amount or the
// quantity sold in a period (every shop; returns are not deducted).
#include "finance/FundFigures.h"
#include "lists/ReportDefinition.h"

#include <QString>
#include <QStringList>
#include <QVector>

class Database;

namespace ranking {

enum class Kind { Goods, Members, GoodsTypes };
enum class Order { Amount, Quantity };

struct Row {
    QString name;
    double quantity = 0;
    Money amount;
};

// The caption: the period word (今日, 本周, 本月, 历史) and the ranking's name,
// "本周销售统计排行信息".
QString Caption(Kind kind, fund::Mode mode);
// The three column headings: "商品名称", "销售数量", "销售金额" (members:
// "会员姓名", "购买数量", "购买金额"; types: "类型名称", ...).
QStringList Headings(Kind kind);
// The radio buttons' captions: amount, then quantity.
QStringList OrderCaptions(Kind kind);

// The first sale's day ("销售单信息"); today when there is no sale.
QDate FirstSaleDay(Database &db, const QDate &today);

// The ranking of the period, largest first (ties by name).
QVector<Row> Rank(Database &db, Kind kind, Order order, const fund::Period &period);

// The chart's bars: at most the first ten rows, labelled by name (trimmed)
// and valued by the order's figure.
struct Bar {
    QString label;
    double value = 0;
};
QVector<Bar> TopTen(const QVector<Row> &rows, Order order);

// The printed ranking: the caption as title, the three headings, one line
// per row (amounts "0.00"), "打印时间:" with the date in the footer.
ReportDefinition Report(Kind kind, const QString &caption, const QVector<Row> &rows);

} // namespace ranking
