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

// "现金支付+卡内支付", "卡内支付" or "现金支付".
QString PaymentMethod(Money cash, Money card);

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
// field to return to.
Result Confirm(const Input &input, const SystemParameters &param);

// The card checks against a balance, shared with the posting, which repeats
// them against the member's current row: empty when the card may pay.
QString CheckCardPayment(Money card, Money balance, const SystemParameters &param);

} // namespace SaleSettlement
