#include "core/ui/TfrmLogInfoRec.h"

#include "core/ui/TfrmLogInfo.h"

ListWindowSetup TfrmLogInfoRec::Setup()
{
    ListWindowSetup s;
    s.objectName = QStringLiteral("TfrmLogInfoRec");
    s.caption = QStringLiteral("操作日志信息");
    s.table = QStringLiteral("操作日志");
    s.order = QStringLiteral("[操作时间] desc");
    s.columns = {{QStringLiteral("操作时间"), QStringLiteral("操作时间"), 150},
                 {QStringLiteral("操作员"), QStringLiteral("操作员"), 90},
                 {QStringLiteral("收银机"), QStringLiteral("收银机"), 70},
                 {QStringLiteral("事件"), QStringLiteral("事件"), 520, true}};
    s.readOnlyList = true;
    return s;
}

TfrmLogInfoRec::TfrmLogInfoRec(QWidget *parent) : TListWindow(Setup(), parent) {}

void TfrmLogInfoRec::openRecord(qint64 id, bool)
{
    TfrmLogInfo info(id, this);
    info.exec();
}

ReportDefinition TfrmLogInfoRec::reportDefinition(const RowSet &rows) const
{
    ReportDefinition def = TListWindow::reportDefinition(rows);
    def.printDateInFooter = true;
    return def;
}
