#pragma once
#include "lists/ui/TListWindow.h"

// "会员办卡押金管理查询": the deposit payments and refunds, newest first.
// Read only: query, all, export, print and close.
class TfrmMemYaRec : public TListWindow {
    Q_OBJECT
public:
    explicit TfrmMemYaRec(QWidget *parent = nullptr);
    static ListWindowSetup Setup();
    ReportDefinition reportDefinition(const RowSet &rows) const override;
};
