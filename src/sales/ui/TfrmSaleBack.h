#pragma once
#include "sales/ui/TfrmSale.h"

// "商品退售管理": takes goods back from customers. The twin of the sale
// window with the return direction: goods or a whole sale receipt number
// in the goods box, the price box ticked at every new return, F5 takes a
// gift back at 0.00, F10 refunds in cash and onto the card, Ctrl+U and
// Ctrl+G hold and recall returns, Ctrl+S opens the sale window.
class TfrmSaleBack : public TfrmSale {
    Q_OBJECT
public:
    explicit TfrmSaleBack(WindowRegistry *registry = nullptr, QWidget *parent = nullptr)
        : TfrmSale(SaleDirection::Return, registry, parent)
    {
    }
    static QString Caption() { return QStringLiteral("商品退售管理"); }
};
