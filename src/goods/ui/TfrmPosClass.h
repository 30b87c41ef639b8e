/*
 * The storage-position editor: a TCategoryWindow for the Position category with a single name
 * column.
 */
#pragma once
#include "TCategoryWindow.h"

// "货位设置": the storage positions.
class TfrmPosClass : public TCategoryWindow {
    Q_OBJECT
public:
    explicit TfrmPosClass(QWidget *parent = nullptr)
        : TCategoryWindow(GoodsCategory::Position, QStringLiteral("frmPosClass"), QStringLiteral("货位设置"),
                          {QStringLiteral("类型名称")}, parent)
    {
    }
};
