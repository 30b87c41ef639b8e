#pragma once
#include "lists/ui/TListWindow.h"

// "会员注销信息": the cancellations, newest first.
// Read only: query, all, export, print and close.
class TfrmZMemRec : public TListWindow {
    Q_OBJECT
public:
    explicit TfrmZMemRec(QWidget *parent = nullptr);
    static ListWindowSetup Setup();
    ReportDefinition reportDefinition(const RowSet &rows) const override;
};
