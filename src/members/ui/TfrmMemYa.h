#pragma once
#include "members/ui/TMemberOpWindow.h"

class QComboBox;

// "会员办卡押金管理": a deposit paid or refunded for a member of any status
// (the walk-in members excepted), after the member's password.
class TfrmMemYa : public TMemberOpWindow {
    Q_OBJECT
public:
    explicit TfrmMemYa(QWidget *parent = nullptr);

    QComboBox *kindBox() const { return m_kind; }
    QLineEdit *amountField() const { return m_amount; }
    QLineEdit *remarkField() const { return m_remark; }

protected:
    void confirm() override;
    void memberAccepted() override;
    void memberCleared() override;

private:
    void kindChosen();
    QLineEdit *m_date, *m_operator, *m_amount, *m_remark;
    QComboBox *m_kind;
};
