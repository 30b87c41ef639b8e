#pragma once
#include <QDialog>
#include <functional>

class QPushButton;

// The exit dialog "退出提示". Its result is "CLOSE" (quit), "CANCEL" (stay),
// "REMEM" (switch user: restart for a new login) or empty (closed otherwise,
// which counts as stay). Whoever shows it carries out the result.
class TfrmSysExit : public QDialog {
    Q_OBJECT
public:
    // Writes the backup made before quitting; true when it succeeded (a
    // failure has already been reported).
    using Backup = std::function<bool()>;

    explicit TfrmSysExit(QWidget *parent = nullptr);

    // "备份并退出(&U)" is enabled when a backup is offered and the operator may
    // use it (right "系统数据维护").
    void setBackup(Backup backup, bool mayBackup);
    // Asked before any choice that leaves the program (a receipt in
    // progress asks the operator); false keeps the program: the dialog
    // closes as "CANCEL".
    using LeaveCheck = std::function<bool()>;
    void setLeaveCheck(LeaveCheck check) { m_leaveCheck = std::move(check); }
    const QString &exitResult() const { return m_result; }

    QPushButton *BtnBackup;   // "备份并退出(&U)"
    QPushButton *BtnExit;     // "直接退出(&E)"
    QPushButton *BtnCancel;   // "取消并返回(&B)"
    QPushButton *BtnSwitch;   // "切换用户(&H)"

private:
    void finish(const QString &result);
    bool mayLeave();

    Backup m_backup;
    LeaveCheck m_leaveCheck;
    QString m_result;
};
