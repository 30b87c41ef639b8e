#pragma once
#include "lists/ui/TListWindow.h"

// "会员充值查询": the recharges, newest first, with the sum of the amounts paid.
// Read only: query, all, export, print and close.
class TfrmMemHZRec : public TListWindow {
    Q_OBJECT
public:
    explicit TfrmMemHZRec(QWidget *parent = nullptr);
    static ListWindowSetup Setup();
    ReportDefinition reportDefinition(const RowSet &rows) const override;
};
