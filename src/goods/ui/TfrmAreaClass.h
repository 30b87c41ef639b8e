/*
 * The places-of-origin editor: the category window for GoodsCategory::Origin, with one grid column
 * titled 类型名称.
 */
#pragma once
#include "TCategoryWindow.h"

// "产地类型": the places of origin.
class TfrmAreaClass : public TCategoryWindow {
    Q_OBJECT
public:
    explicit TfrmAreaClass(QWidget *parent = nullptr)
        : TCategoryWindow(GoodsCategory::Origin, QStringLiteral("frmAreaClass"), QStringLiteral("产地类型"),
                          {QStringLiteral("类型名称")}, parent)
    {
    }
};
