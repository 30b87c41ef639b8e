#pragma once
#include "core/TDM.h"
#include "sales/SalePosting.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "销售结算": the cash and card payment of a receipt. The card field is
// closed for the walk-in member. Accepted only with payments that pass the
// settlement checks; payment() then holds them.
class TfrmSaleJZ : public QDialog {
    Q_OBJECT
public:
    TfrmSaleJZ(Money due, Money balance, bool noCardMember, const SystemParameters &param, QWidget *parent = nullptr);

    const SalePayment &payment() const { return m_payment; }

    QLineEdit *dueEdit() const { return m_due; }
    QLineEdit *cashEdit() const { return m_cash; }
    QLineEdit *cardEdit() const { return m_card; }
    QLineEdit *changeEdit() const { return m_change; }
    QLineEdit *balanceEdit() const { return m_balance; }
    QLabel *balanceLabel() const { return m_balanceLabel; }
    QPlainTextEdit *remarkEdit() const { return m_remark; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    // F7, Enter in the card field, the OK button.
    void ConfirmPayment();

protected:
    // The refund dialog ("退售结算") is this dialog with the other direction.
    TfrmSaleJZ(SaleDirection direction, Money due, Money balance, bool noCardMember, const SystemParameters &param,
               QWidget *parent);
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void updateChange();
    void focusField(QLineEdit *edit);

    SaleDirection m_direction;
    Money m_dueAmount, m_balanceAmount;
    bool m_noCard;
    SystemParameters m_param;
    SalePayment m_payment;
    bool m_shown = false;
    QLineEdit *m_due, *m_cash, *m_card, *m_change, *m_balance;
    QLabel *m_balanceLabel, *m_changeLabel;
    QPlainTextEdit *m_remark;
    QPushButton *m_ok, *m_cancelButton;
};
