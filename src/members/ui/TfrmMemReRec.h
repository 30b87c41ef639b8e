#pragma once
#include "lists/ui/TListWindow.h"

// "会员换卡信息": the card changes, newest first.
// Read only: query, all, export, print and close.
class TfrmMemReRec : public TListWindow {
    Q_OBJECT
public:
    explicit TfrmMemReRec(QWidget *parent = nullptr);
    static ListWindowSetup Setup();
    ReportDefinition reportDefinition(const RowSet &rows) const override;
};
