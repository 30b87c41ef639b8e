#pragma once
#include "lists/ui/TListWindow.h"

// "会员积分送礼查询": the points gifts, newest first.
// Read only: query, all, export, print and close.
class TfrmMemIntDoRec : public TListWindow {
    Q_OBJECT
public:
    explicit TfrmMemIntDoRec(QWidget *parent = nullptr);
    static ListWindowSetup Setup();
    ReportDefinition reportDefinition(const RowSet &rows) const override;
};
