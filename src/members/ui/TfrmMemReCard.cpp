/*
 * Builds the card-change window on top of TMemberOpWindow, for members matching NotWalkInType,
 * with a password prompt, a card-read button on F3, and refusal from CardChangeRefusal. The
 * new-card and remark fields stay read-only until a member is accepted. confirm checks the date
 * and the new card number, then calls ChangeCard. Failures other than changed-meanwhile keep the
 * member so that another card number can be tried.
 */
#include "members/ui/TfrmMemReCard.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "framework/ui/DateBox.h"
#include "members/MemberMoney.h"

#include <QLineEdit>
#include <QPushButton>

using namespace members;

namespace {
TMemberArea::Options options()
{
    TMemberArea::Options o;
    o.condition = NotWalkInType();
    o.askPassword = true;
    o.readCaption = QStringLiteral("读卡【F3】");
    o.refusal = [](const MemberRecord &m) { return CardChangeRefusal(m.状态); };
    return o;
}
} // namespace

TfrmMemReCard::TfrmMemReCard(QWidget *parent)
    : TMemberOpWindow(QStringLiteral("TfrmMemReCard"), QStringLiteral("会员换卡"), options(), QStringLiteral("换卡(&O)"), parent)
{
    m_date = new zv::DateBox(QStringLiteral("换卡日期"), this);
    m_date->setObjectName(QStringLiteral("EdtDate"));
    addRow(QStringLiteral("换卡日期:"), m_date);
    m_operator = addLine(QStringLiteral("操 作 员:"), QStringLiteral("EdtOperator"), true);
    m_card = addLine(QStringLiteral("新 卡 号:"), QStringLiteral("EdtNewCard"), true);
    m_card->setAttribute(Qt::WA_InputMethodEnabled, false);
    m_remark = addLine(QStringLiteral("备　　注:"), QStringLiteral("EdtRemark"), true);
    // Enter moves from the new card number to the remark, and Enter in the remark presses the
    // confirm button.
    connect(m_card, &QLineEdit::returnPressed, m_remark, qOverload<>(&QWidget::setFocus));
    connect(m_remark, &QLineEdit::returnPressed, confirmButton(), &QPushButton::click);
    memberCleared();
    resize(640, 440);
}

void TfrmMemReCard::memberAccepted()
{
    area()->memberField()->clear();
    m_card->setReadOnly(false);
    m_remark->setReadOnly(false);
    m_card->setFocus();
    m_card->selectAll();
}

void TfrmMemReCard::memberCleared()
{
    m_card->clear();
    m_remark->clear();
    m_card->setReadOnly(true);
    m_remark->setReadOnly(true);
    // Each cleared member resets the date to today, the operator name and the empty read-only
    // fields.
    m_date->setDate(QDate::currentDate());
    m_operator->setText(HasDM() ? DM().OperatorName : QString());
}

void TfrmMemReCard::confirm()
{
    if (!area()->member()) return;
    // An empty date and an unparseable date get different messages, the second one taken from the
    // DateBox.
    if (m_date->isEmpty() || !m_date->date().isValid()) {
        Messages().error(m_date->isEmpty() ? QStringLiteral("换卡日期不能为空") : m_date->invalidMessage());
        m_date->lineEdit()->setFocus();
        return;
    }
    if (m_card->text().trimmed().isEmpty()) {
        Messages().error(QStringLiteral("新卡号不能为空"));
        m_card->setFocus();
        return;
    }
    const OpResult r = ChangeCard(MoneyContext::FromDM(DM()), *area()->member(), m_card->text(), m_date->date(), m_remark->text());
    if (!r.ok()) {
        Messages().error(r.message);
        // A card number taken by another member: another number may be typed.
        if (r.message != ChangedMeanwhileMessage()) {
            m_card->setFocus();
            m_card->selectAll();
            return;
        }
        resetToMember();
        return;
    }
    // A successful change resets the window to the member before the completion notice.
    resetToMember();
    Messages().information(QStringLiteral("操作完成"));
}
