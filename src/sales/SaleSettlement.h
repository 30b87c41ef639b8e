#pragma once
#include "core/TDM.h"
#include "sales/SaleReceipt.h"

// The checks of the settlement dialog ("销售结算"): what it prefills, the
// change it shows, and whether the payments may be accepted.
namespace SaleSettlement {

enum class Prefill { None, Cash, Card };
// On show: the card pays the whole amount when the balance covers it; cash
// pays it when the balance is exactly 0; otherwise nothing is prefilled.
Prefill PrefillFor(Money due, Money balance);

// cash + card - due as "0.00"; empty while either field is blank or not an
// amount.
QString ChangeText(const QString &cash, const QString &card, Money due);

// "现金支付+卡内支付", "卡内支付" or "现金支付"; for a return
// "退付现金+退回卡内", "退回卡内" or "退付现金".
QString PaymentMethod(Money cash, Money card, SaleDirection direction = SaleDirection::Sale);

// The refund dialog ("退售结算"): whichever of cash and card was typed last
// sets the other to due - typed, "0.00"; empty while the typed text is no
// amount.
QString OtherRefund(const QString &typed, Money due);

struct Input {
    Money due;
    Money balance;                 // the member's card balance
    bool noCardMember = false;     // the walk-in member pays no card amount
    QString cash, card, remark;    // the dialog's fields
};

struct Result {
    QString message;               // a refusal; empty when accepted
    SaleField focus = SaleField::None;
    Money cash, card, change;
    QString remark;
    bool ok() const { return message.isEmpty(); }
};

// The dialog's confirmation: blank fields count as 0.00; refusals name the
// field to return to. A sale checks the payment against the amount due and
// the card balance; a return pays back exactly the amount due, in cash and
// onto the card (the balance plays no part), never a negative amount.
Result Confirm(const Input &input, const SystemParameters &param, SaleDirection direction = SaleDirection::Sale);

// The card checks against a balance, shared with the posting, which repeats
// them against the member's current row: empty when the card may pay.
QString CheckCardPayment(Money card, Money balance, const SystemParameters &param);

} // namespace SaleSettlement
