/*
 * The supplier editor: a TCategoryWindow for the Supplier category whose columns hold the name,
 * address, contact person, telephone, fax, mobile, a remark and e-mail.
 */
#pragma once
#include "TCategoryWindow.h"

// "供应商信息": the suppliers with their addresses and contacts.
class TfrmProviderClass : public TCategoryWindow {
    Q_OBJECT
public:
    explicit TfrmProviderClass(QWidget *parent = nullptr)
        : TCategoryWindow(GoodsCategory::Supplier, QStringLiteral("frmProviderClass"), QStringLiteral("供应商信息"),
                          {QStringLiteral("供货商名称"), QStringLiteral("地址"), QStringLiteral("联系人"),
                           QStringLiteral("联系电话"), QStringLiteral("联系传真"), QStringLiteral("联系手机"),
                           QStringLiteral("备注"), QStringLiteral("联系邮箱")},
                          parent)
    {
    }
};
