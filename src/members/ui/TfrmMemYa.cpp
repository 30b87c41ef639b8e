/*
 * Records a card deposit being paid to or refunded from a member. The base window finds the member
 * under the options below (walk-in types excluded, password asked, debt noticed) and then calls
 * memberAccepted or memberCleared. The operator picks the kind and the amount. confirm checks the
 * amount, hands it to Deposit, and prints a receipt when the device has a receipt printer. The
 * amount and remark fields stay read-only until a member is accepted.
 */
#include "members/ui/TfrmMemYa.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "devices/Receipt.h"
#include "members/MemberMoney.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

using namespace members;

namespace {
TMemberArea::Options options()
{
    TMemberArea::Options o;
    o.condition = NotWalkInType();
    o.askPassword = true;
    o.debtNotice = true;
    return o;
}
} // namespace

TfrmMemYa::TfrmMemYa(QWidget *parent)
    : TMemberOpWindow(QStringLiteral("TfrmMemYa"), QStringLiteral("会员办卡押金管理"), options(), QStringLiteral("确定(&O)"), parent)
{
    m_date = addLine(QStringLiteral("处理日期:"), QStringLiteral("EdtDate"), true);
    m_operator = addLine(QStringLiteral("操 作 员:"), QStringLiteral("EdtOperator"), true);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("CbxKind"));
    m_kind->addItems({DepositRefundCaption(), DepositPaymentCaption()});
    addRow(QStringLiteral("押金处理:"), m_kind);
    m_amount = addLine(QStringLiteral("金　　额:"), QStringLiteral("EdtAmount"), true, QStringLiteral("元"));
    // Only digits, minus and dot can be typed; whether the text is a valid amount is judged later
    // by CheckDepositAmount in confirm.
    m_amount->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), this));
    m_amount->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_remark = addLine(QStringLiteral("备　　注:"), QStringLiteral("EdtRemark"), true);
    // activated fires only on the operator's own choice, not on setCurrentText, so memberAccepted
    // calls kindChosen itself.
    connect(m_kind, &QComboBox::activated, this, [this] { kindChosen(); });
    connect(m_amount, &QLineEdit::returnPressed, m_remark, qOverload<>(&QWidget::setFocus));
    connect(m_remark, &QLineEdit::returnPressed, confirmButton(), &QPushButton::click);
    // The window opens in the no-member state, with read-only fields and today's date.
    memberCleared();
    resize(640, 500);
}

void TfrmMemYa::kindChosen()
{
    if (!area()->member()) return;
    const Money deposit = area()->member()->办卡押金;
    // Choosing refund fills in the whole deposit held, e.g. 50 held shows "50". Choosing payment,
    // or a zero deposit, leaves the amount as it is.
    if (m_kind->currentText() == DepositRefundCaption() && !deposit.isZero()) m_amount->setText(deposit.toString());
}

void TfrmMemYa::memberAccepted()
{
    const MemberRecord &m = *area()->member();
    m_amount->setReadOnly(false);
    m_remark->setReadOnly(false);
    // A member holding a deposit above zero defaults to refund; any other member defaults to
    // payment.
    m_kind->setCurrentText(m.办卡押金 > Money() ? DepositRefundCaption() : DepositPaymentCaption());
    // The amount is reset to 0 before kindChosen, so a payment never starts with the previous
    // member's amount.
    m_amount->setText(QStringLiteral("0"));
    kindChosen();
    area()->memberField()->clear();
    m_amount->setFocus();
    m_amount->selectAll();
}

void TfrmMemYa::memberCleared()
{
    m_amount->setText(QStringLiteral("0"));
    m_amount->setReadOnly(true);
    m_remark->clear();
    m_remark->setReadOnly(true);
    m_date->setText(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    m_operator->setText(HasDM() ? DM().OperatorName : QString());
}

void TfrmMemYa::confirm()
{
    if (!area()->member()) return;
    // A non-empty text is the reason the amount is refused; nothing is stored in that case.
    const QString why = CheckDepositAmount(m_amount->text());
    if (!why.isEmpty()) {
        Messages().error(why);
        m_amount->setFocus();
        m_amount->selectAll();
        return;
    }
    const bool refund = m_kind->currentText() == DepositRefundCaption();
    TDM &dm = DM();
    // refund follows the combo's caption, and the amount is sent as typed; Deposit decides the
    // sign and the outcome.
    const DepositResult r = Deposit(MoneyContext::FromDM(dm), *area()->member(), refund, Money::fromString(m_amount->text()),
                                    m_remark->text());
    if (!r.ok()) {
        Messages().error(r.message);
        resetToMember();
        return;
    }
    m_amount->setText(r.signedAmount.toString());
    resetToMember();
    // The receipt is printed only after a successful deposit, and only when the device settings
    // report a receipt printer.
    if (dm.Device.是否有小票机) zv::PrintReceipt(DepositReceipt(dm.Param, r, dm.OperatorName));
    Messages().information(QStringLiteral("操作完成"));
}
