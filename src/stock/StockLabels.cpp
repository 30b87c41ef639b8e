/*
 * Turns stock-in lines into label items: each "商品进货信息" line is joined to its goods row in "商品档案",
 * whose number, name, barcode and retail price are copied, and the line's "进货数" becomes the label
 * count.
 */
#include "stock/StockLabels.h"

#include "db/Database.h"

namespace stock {

QList<LabelItem> StockInLabelItems(Database &db, const SqlFragment &where)
{
    QString sql = QStringLiteral("SELECT g.\"编号\",g.\"名称\",g.\"条形码\",g.\"零售价\",s.\"进货数\" FROM \"商品进货信息\" s "
                                 "JOIN \"商品档案\" g ON g.\"编号\"=s.\"商品编号\"");
    // The caller's condition runs in a subquery over the bare table, so its unqualified column
    // names resolve against "商品进货信息" without the s alias.
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE s.\"ID\" IN (SELECT \"ID\" FROM \"商品进货信息\" WHERE ") + where.sql + QStringLiteral(")");
    sql += QStringLiteral(" ORDER BY s.\"进货日期\" DESC,s.\"ID\" DESC");
    const RowSet rs = db.fetch(sql, where.params);
    QList<LabelItem> items;
    for (int i = 0; i < rs.rows.size(); ++i) {
        LabelItem it;
        it.编号 = rs.rows[i].value(0).toString().trimmed();
        it.名称 = rs.rows[i].value(1).toString().trimmed();
        it.条形码 = rs.rows[i].value(2).toString().trimmed();
        it.零售价 = Money::fromVariant(rs.rows[i].value(3));
        // By quantity: as many labels as the line brought in.
        it.库存数量 = rs.rows[i].value(4).toDouble();
        items << it;
    }
    return items;
}

} // namespace stock
