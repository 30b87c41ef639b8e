#pragma once
#include "members/ui/TMemberOpWindow.h"

// "会员充值": credits money (and a bonus when the shop grants one) to an
// active member's card, gives the recharge's points, prints the receipt and
// opens the drawer after the commit.
class TfrmMemHZ : public TMemberOpWindow {
    Q_OBJECT
public:
    explicit TfrmMemHZ(QWidget *parent = nullptr);

    QLineEdit *balanceField() const { return m_balance; }
    QLineEdit *amountField() const { return m_amount; }
    QLineEdit *bonusField() const { return m_bonus; }
    QLineEdit *totalField() const { return m_total; }
    QLineEdit *remarkField() const { return m_remark; }
    QLineEdit *dateField() const { return m_date; }

protected:
    void confirm() override;
    void memberAccepted() override;
    void memberCleared() override;

private:
    void updateTotal();
    QLineEdit *m_balance, *m_amount, *m_bonus, *m_total, *m_date, *m_operator, *m_remark;
};
