#pragma once
#include "lists/ui/TListWindow.h"

// The operation log list ("操作日志信息"): every line of "操作日志", newest
// first, page by page. A double click shows the line in TfrmLogInfo.
class TfrmLogInfoRec : public TListWindow {
    Q_OBJECT
public:
    explicit TfrmLogInfoRec(QWidget *parent = nullptr);
    static ListWindowSetup Setup();
    // "操作日志信息" with the print date in the page footer.
    ReportDefinition reportDefinition(const RowSet &rows) const override;

protected:
    void openRecord(qint64 id, bool readOnly) override;
};
