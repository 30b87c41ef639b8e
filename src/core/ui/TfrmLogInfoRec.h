#pragma once
#include "core/LogChain.h"
#include "lists/ui/TListWindow.h"

#include <atomic>
#include <memory>

class QLabel;
class QThread;

// The operation log list ("操作日志信息"): every line of "操作日志", newest
// first, page by page. A double click shows the line in TfrmLogInfo.
//
// The tool bar says whether the log's seal holds ("日志校验：完整") or names,
// in red, the first line that was changed, removed or put in by hand. The
// check runs when the window opens and on "重新校验", on a connection of
// its own in a thread of its own, so a long log never holds the window.
class TfrmLogInfoRec : public TListWindow {
    Q_OBJECT
public:
    explicit TfrmLogInfoRec(QWidget *parent = nullptr);
    ~TfrmLogInfoRec() override;
    static ListWindowSetup Setup();
    // "操作日志信息" with the print date in the page footer.
    ReportDefinition reportDefinition(const RowSet &rows) const override;

    // Starts the check of the seal again (a check under way is left to end).
    void verifyChain();
    QLabel *chainLabel() const { return m_chainLabel; }
    bool verifying() const { return m_thread != nullptr; }

protected:
    void openRecord(qint64 id, bool readOnly) override;

private:
    void showChain(const LogChain::Result &result, const QString &error);

    QLabel *m_chainLabel = nullptr;
    QThread *m_thread = nullptr;
    std::shared_ptr<std::atomic<bool>> m_cancel;
};
