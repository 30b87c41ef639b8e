#pragma once
#include "sales/ui/TfrmSaleUp.h"

// "销售退货挂单信息": the picker of today's open held returns ("退货挂单"),
// with the lines of the one selected; earlier days' holds are voided when
// it opens.
class TfrmSaleBackUp : public TfrmSaleUp {
    Q_OBJECT
public:
    explicit TfrmSaleBackUp(Database &db, QWidget *parent = nullptr) : TfrmSaleUp(SaleDirection::Return, db, parent) {}
};
