#pragma once
#include "sales/ui/TfrmSaleJZ.h"

// "退售结算": the refund of a return receipt, in cash ("退付现金") and onto
// the member's card ("退回卡内"), which must add up to the amount due
// exactly. Typing in one field sets the other to the rest. The card field
// and the balance are closed for the walk-in member. payment() holds cash,
// card and remark once accepted.
class TfrmSaleBackJZ : public TfrmSaleJZ {
    Q_OBJECT
public:
    TfrmSaleBackJZ(Money due, Money balance, bool noCardMember, const SystemParameters &param, QWidget *parent = nullptr)
        : TfrmSaleJZ(SaleDirection::Return, due, balance, noCardMember, param, parent)
    {
    }
};
