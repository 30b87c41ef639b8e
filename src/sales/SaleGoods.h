#pragma once
#include "db/Database.h"
#include "db/Money.h"

#include <QString>

// A goods row as the sale reads it from "商品档案".
struct SaleGoods {
    QString 编号, 条形码, 辅助条码, 名称, 类型;
    Money 零售价, 进货价, 最低售价;
    double 库存数量 = 0;
    bool 是否参与积分 = true, 是否参与打折 = true, 是否注销 = false;

    // The row `row` of a "SELECT * FROM 商品档案" result. Texts are trimmed,
    // a null bar code is empty.
    static SaleGoods fromRow(const RowSet &rows, int row);
};
