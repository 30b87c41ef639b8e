#pragma once
#include "core/ui/WindowRegistry.h"
#include "members/ui/TMemberOpWindow.h"

namespace zv { class DateBox; }

// "会员注销" / "会员注销恢复": cancels a membership with the refund of its
// deposit and balance, or restores a cancelled one with the money paid in
// again; the menu entry that opens the window sets its mode.
class TfrmZMem : public TMemberOpWindow, public CommandWindow {
    Q_OBJECT
public:
    explicit TfrmZMem(QWidget *parent = nullptr);
    void applyCommand(const CommandRequest &request) override;
    void setMode(bool restoring);
    bool restoring() const { return m_restoring; }

    zv::DateBox *dateBox() const { return m_date; }
    QLineEdit *depositField() const { return m_deposit; }
    QLineEdit *balanceField() const { return m_balance; }

protected:
    void confirm() override;
    void memberAccepted() override;
    void memberCleared() override;

private:
    bool m_restoring = false;
    zv::DateBox *m_date;
    QLineEdit *m_operator, *m_deposit, *m_balance;
};
