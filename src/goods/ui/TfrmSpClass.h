/*
 * The goods-type editor: a TCategoryWindow for the GoodsType category with a single name column.
 */
#pragma once
#include "TCategoryWindow.h"

// "商品类型": the goods types.
class TfrmSpClass : public TCategoryWindow {
    Q_OBJECT
public:
    explicit TfrmSpClass(QWidget *parent = nullptr)
        : TCategoryWindow(GoodsCategory::GoodsType, QStringLiteral("frmSpClass"), QStringLiteral("商品类型"),
                          {QStringLiteral("类型名称")}, parent)
    {
    }
};
