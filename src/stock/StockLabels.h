#pragma once
// The goods labels of stock-in lines: one item per line of a list
// condition over "商品进货信息", newest first, whose count by quantity is the
// line's "进货数".
#include "db/SqlFragment.h"
#include "goods/LabelSheet.h"

class Database;

namespace stock {
QList<LabelItem> StockInLabelItems(Database &db, const SqlFragment &where);
}
