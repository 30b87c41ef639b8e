/*
 * A recharge window built on TMemberOpWindow. options() turns away members whose trimmed status is
 * cancelled, lost or expired, and asks for the debt notice. The constructor adds the seven fields
 * and chains Enter from amount to bonus (or remark) to remark to the confirm button. When the base
 * accepts a member, memberAccepted shows the balance and unlocks the amount, and the bonus only
 * when the shop parameter allows it; memberCleared puts everything back to zero and locked.
 * confirm validates both amounts and calls Recharge, resets to the member, then prints a receipt
 * and opens the drawer when the device settings say so.
 */
#include "members/ui/TfrmMemHZ.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "devices/CashDrawer.h"
#include "devices/Receipt.h"
#include "members/MemberMoney.h"

#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

using namespace members;

namespace {
TMemberArea::Options options()
{
    TMemberArea::Options o;
    // The refusal hook returns the message to show for a refused member and an empty string to let
    // the member through; the status is trimmed first, so a padded stored value still matches.
    o.refusal = [](const MemberRecord &m) -> QString {
        const QString s = m.状态.trimmed();
        if (s == StatusCancelled()) return QStringLiteral("该会员处于注销状态，不能进行充值");
        if (s == StatusLost()) return QStringLiteral("该会员处于挂失状态，不能进行充值");
        if (s == StatusExpired()) return QStringLiteral("该会员卡已经过期了，不能进行充值");
        return {};
    };
    o.debtNotice = true;
    return o;
}
} // namespace

TfrmMemHZ::TfrmMemHZ(QWidget *parent)
    : TMemberOpWindow(QStringLiteral("TfrmMemHZ"), QStringLiteral("会员充值"), options(), QStringLiteral("充值(&O)"), parent)
{
    m_balance = addLine(QStringLiteral("卡内余额:"), QStringLiteral("EdtBalance"), true);
    m_amount = addLine(QStringLiteral("充值金额:"), QStringLiteral("EdtAmount"), true);
    m_bonus = addLine(QStringLiteral("赠送金额:"), QStringLiteral("EdtBonus"), true);
    m_total = addLine(QStringLiteral("实充总额:"), QStringLiteral("EdtTotal"), true);
    m_date = addLine(QStringLiteral("充值日期:"), QStringLiteral("EdtDate"), true);
    m_operator = addLine(QStringLiteral("操 作 员:"), QStringLiteral("EdtOperator"), true);
    m_remark = addLine(QStringLiteral("备　　注:"), QStringLiteral("EdtRemark"), false);
    // Only digits, minus signs and dots get in, in any order, so text like "1.2.3" still reaches
    // the field; whether it is a valid amount is decided later by Money::fromString and
    // CheckRechargeAmount.
    auto *money = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), this);
    for (QLineEdit *e : {m_amount, m_bonus}) {
        e->setValidator(money);
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
        // Every edit of either amount recomputes the total shown in m_total.
        connect(e, &QLineEdit::textChanged, this, &TfrmMemHZ::updateTotal);
    }
    // Enter skips the bonus when it is read-only, which it stays unless memberAccepted found the
    // bonus parameter set.
    connect(m_amount, &QLineEdit::returnPressed, this, [this] {
        if (!m_bonus->isReadOnly()) m_bonus->setFocus(); else m_remark->setFocus();
    });
    connect(m_bonus, &QLineEdit::returnPressed, m_remark, qOverload<>(&QWidget::setFocus));
    connect(m_remark, &QLineEdit::returnPressed, confirmButton(), &QPushButton::click);
    // The window opens in the no-member state: zeros, locked amounts, today's date and the
    // operator.
    memberCleared();
    resize(640, 520);
}

// The total changes only when both texts parse: 100.00 and 20.00 show 120.00, while an unparsable
// bonus leaves the previous total on screen.
void TfrmMemHZ::updateTotal()
{
    bool a = false, b = false;
    const Money amount = Money::fromString(m_amount->text(), &a);
    const Money bonus = Money::fromString(m_bonus->text(), &b);
    if (a && b) m_total->setText((amount + bonus).toString());
}

void TfrmMemHZ::memberAccepted()
{
    const MemberRecord &m = *area()->member();
    m_balance->setText(m.卡内金额.toString());
    m_amount->setReadOnly(false);
    // The bonus is editable only when the shop parameter grants recharge bonuses.
    m_bonus->setReadOnly(!DM().Param.会员是否享受冲值增值优惠);
    area()->memberField()->clear();
    m_amount->setFocus();
    m_amount->selectAll();
}

void TfrmMemHZ::memberCleared()
{
    for (QLineEdit *e : {m_balance, m_amount, m_bonus, m_total}) e->setText(QStringLiteral("0.00"));
    m_amount->setReadOnly(true);
    m_bonus->setReadOnly(true);
    m_remark->clear();
    m_date->setText(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    m_operator->setText(HasDM() ? DM().OperatorName : QString());
}

void TfrmMemHZ::confirm()
{
    // Without an accepted member the confirm button does nothing.
    if (!area()->member()) return;
    const QString why = CheckRechargeAmount(m_amount->text());
    if (!why.isEmpty()) {
        Messages().error(why);
        m_amount->setFocus();
        m_amount->selectAll();
        return;
    }
    bool ok = false;
    // An empty bonus counts as zero; only a non-empty bonus has to parse.
    const Money bonus = m_bonus->text().trimmed().isEmpty() ? Money() : Money::fromString(m_bonus->text(), &ok);
    if (!m_bonus->text().trimmed().isEmpty() && !ok) {
        Messages().error(QStringLiteral("您输入的金额格式不对,请您重新输入"));
        m_bonus->setFocus();
        m_bonus->selectAll();
        return;
    }
    // The amount text already passed CheckRechargeAmount, so it is parsed here without an ok flag.
    const Money amount = Money::fromString(m_amount->text());
    TDM &dm = DM();
    // The bonus is sent only when the parameter is on; otherwise zero is credited whatever the
    // field holds.
    const RechargeResult r = Recharge(MoneyContext::FromDM(dm), *area()->member(), amount,
                                      dm.Param.会员是否享受冲值增值优惠 ? bonus : Money(), m_remark->text());
    if (!r.ok()) {
        Messages().error(r.message);
        // A refused recharge also resets the window to the member before returning.
        resetToMember();
        return;
    }
    // Committed: the receipt and the drawer come after, and whatever they
    // say, the window is ready for the next member.
    resetToMember();
    if (dm.Device.是否有小票机 && dm.Param.会员充值时打印小票)
        zv::PrintReceipt(RechargeReceipt(dm.Param, r, dm.OperatorName));
    if (dm.Device.小票机是否接钱箱) zv::OpenCashDrawer();
}
