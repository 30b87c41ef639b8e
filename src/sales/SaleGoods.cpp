/*
 * Builds the sale's view of one goods row. Each column is read by name: texts are trimmed, prices
 * go through Money, and flags go through Database::toBool.
 */
#include "sales/SaleGoods.h"

SaleGoods SaleGoods::fromRow(const RowSet &rs, int row)
{
    const auto text = [&](const char *c) { return rs.value(row, QString::fromUtf8(c)).toString().trimmed(); };
    const auto money = [&](const char *c) { return Money::fromVariant(rs.value(row, QString::fromUtf8(c))); };
    const auto flag = [&](const char *c) { return Database::toBool(rs.value(row, QString::fromUtf8(c))); };
    SaleGoods g;
    g.编号 = text("编号");
    g.条形码 = text("条形码");
    g.辅助条码 = text("辅助条码");
    g.名称 = text("名称");
    g.类型 = text("类型");
    g.零售价 = money("零售价");
    g.进货价 = money("进货价");
    g.最低售价 = money("最低售价");
    // Stock is read as a plain double, so a null stock becomes 0, which a sale refuses.
    g.库存数量 = rs.value(row, QStringLiteral("库存数量")).toDouble();
    g.是否参与积分 = flag("是否参与积分");
    g.是否参与打折 = flag("是否参与打折");
    g.是否注销 = flag("是否注销");
    return g;
}
