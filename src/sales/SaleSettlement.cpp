/*
 * Checks the settlement dialog's typed amounts for a sale or a return and derives what the dialog
 * shows: which box to prefill, the change, the payment method and the rest of a refund. Confirm
 * validates in a fixed order and returns either a refusal with the box to focus, or the accepted
 * cash, card and change.
 */
#include "sales/SaleSettlement.h"

#include "sales/SalePricing.h"

namespace SaleSettlement {
namespace {
// A blank box reads as zero and is accepted. Otherwise Money::fromString and ParseNumber must both
// accept the text, and the output is written even on failure.
bool parseAmount(const QString &text, Money *m)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) { *m = Money(); return true; }
    bool ok = false;
    *m = Money::fromString(t, &ok);
    return ok && SalePricing::ParseNumber(t, nullptr);
}
} // namespace

Prefill PrefillFor(Money due, Money balance)
{
    // With a due of 50, a balance of 80 prefills the card, 0 prefills the cash and 30 prefills
    // neither. A due and balance of 0 prefill the card, since the first test wins.
    if (balance >= due) return Prefill::Card;
    if (balance.isZero()) return Prefill::Cash;
    return Prefill::None;
}

QString ChangeText(const QString &cash, const QString &card, Money due)
{
    // Shown only once both boxes hold text; the result is negative while they fall short of the
    // due.
    if (cash.trimmed().isEmpty() || card.trimmed().isEmpty()) return QString();
    Money a, b;
    if (!parseAmount(cash, &a) || !parseAmount(card, &b)) return QString();
    return (a + b - due).toString();
}

QString PaymentMethod(Money cash, Money card, SaleDirection direction)
{
    const bool back = direction == SaleDirection::Return;
    if (!cash.isZero() && !card.isZero()) return back ? QStringLiteral("退付现金+退回卡内") : QStringLiteral("现金支付+卡内支付");
    if (!card.isZero()) return back ? QStringLiteral("退回卡内") : QStringLiteral("卡内支付");
    return back ? QStringLiteral("退付现金") : QStringLiteral("现金支付");
}

QString OtherRefund(const QString &typed, Money due)
{
    Money m;
    if (typed.trimmed().isEmpty() || !parseAmount(typed, &m)) return QString();
    // A due of 30 with 10 typed gives 20.
    return (due - m).toString();
}

namespace {
Result confirmRefund(const Input &in)
{
    Result r;
    Money cash, card;
    if (!parseAmount(in.cash, &cash)) {
        r.message = QStringLiteral("您所输入的金额格式有误,请您重新输入");
        r.focus = SaleField::Cash;
        return r;
    }
    // A walk-in buyer's card box is not parsed and counts as zero.
    if (!in.noCardMember && !parseAmount(in.card, &card)) {
        r.message = QStringLiteral("您所输入的金额格式有误,请您重新输入");
        r.focus = SaleField::Card;
        return r;
    }
    if (in.noCardMember) card = Money();
    if (cash < Money() || card < Money()) {
        r.message = QStringLiteral("退付现金和退回卡内不能为负数,请您重新输入");
        r.focus = cash < Money() ? SaleField::Cash : SaleField::Card;
        return r;
    }
    // Together with the two checks below, the refund must equal the due exactly, so a return never
    // gives change; no balance limit applies.
    if (cash + card < in.due) {
        r.message = QStringLiteral("退还金额(退付现金＋退回卡内)不能小于应退金额,请您重新输入");
        r.focus = SaleField::Cash;
        return r;
    }
    if (card > in.due) {
        r.message = QStringLiteral("退回卡内金额不能超过该本应结算的＂应退金额＂");
        r.focus = SaleField::Card;
        return r;
    }
    if (cash + card > in.due) {
        r.message = QStringLiteral("退还金额(退付现金＋退回卡内)不能大于应退金额,请您重新输入");
        r.focus = SaleField::Cash;
        return r;
    }
    r.cash = cash;
    r.card = card;
    r.remark = in.remark;
    return r;
}
} // namespace

QString CheckCardPayment(Money card, Money balance, const SystemParameters &p)
{
    // A member already in debt may still pay in cash.
    if (card <= Money()) return QString();
    // Without debt the card may not exceed the balance. With debt the excess over the balance is
    // capped: a balance of 20 and a limit of 50 accept a card payment of 60 and refuse 80.
    if (!p.会员是否允许欠款) {
        if (card > balance) return QStringLiteral("卡内支付金额不能超过该会员卡内剩余金额");
    } else if (card - balance > p.会员卡内的最高欠款额) {
        return QStringLiteral("允许会员卡内欠款,不过卡内欠款金额不能高于 ") + p.会员卡内的最高欠款额.toString()
            + QStringLiteral(" 元");
    }
    return QString();
}

Result Confirm(const Input &in, const SystemParameters &p, SaleDirection direction)
{
    if (direction == SaleDirection::Return) return confirmRefund(in);
    Result r;
    Money cash, card;
    if (!parseAmount(in.cash, &cash)) {
        r.message = QStringLiteral("您所输入的金额格式有误,请您重新输入");
        r.focus = SaleField::Cash;
        return r;
    }
    if (!in.noCardMember && !parseAmount(in.card, &card)) {
        r.message = QStringLiteral("您所输入的金额格式有误,请您重新输入");
        r.focus = SaleField::Card;
        return r;
    }
    if (in.noCardMember) card = Money();
    if (cash < Money() || card < Money()) {
        r.message = QStringLiteral("现金支付和卡内支付不能为负数,请您重新输入");
        r.focus = cash < Money() ? SaleField::Cash : SaleField::Card;
        return r;
    }
    if (cash + card < in.due) {
        r.message = QStringLiteral("收取金额(现金支付＋卡内支付)不能小于应收金额,请您重新输入");
        r.focus = SaleField::Cash;
        return r;
    }
    // The card rule comes after the sum check, so an amount short of the due is reported first.
    const QString cardRefusal = CheckCardPayment(card, in.balance, p);
    if (!cardRefusal.isEmpty()) {
        r.message = cardRefusal;
        r.focus = SaleField::Card;
        return r;
    }
    if (card > in.due) {
        r.message = QStringLiteral("卡内支付金额不能超过该本应结算的＂应收金额＂");
        r.focus = SaleField::Card;
        return r;
    }
    r.cash = cash;
    r.card = card;
    // Since the card never exceeds the due, the change never exceeds the cash: a due of 95 with
    // cash 100 and card 0 leaves 5.
    r.change = cash + card - in.due;
    r.remark = in.remark;
    return r;
}

} // namespace SaleSettlement
