#pragma once
#include "db/Money.h"

#include <QString>

// One line of an open receipt: the eighteen fields of the sale list in their
// order. Money fields are exact to the fen; quantity and rate are decimals.
struct SaleLine {
    QString 商品编号, 商品条形码, 商品辅助条码, 商品名称, 商品类型;
    Money 单价;
    QString 数量;                 // quantity as typed
    Money 合计金额, 原单价, 原合计金额;
    double 打折率 = 100;
    Money 折让金额, 进货价, 利润, 最低售价;
    bool 参与积分 = true, 参与打折 = true, 是否赠送 = false;

    double quantity() const;
    // The rate in its shortest decimal form ("85.5", "100").
    QString rateText() const;
};
