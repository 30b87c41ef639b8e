/*
 * Cancels a member or, in restore mode, brings a cancelled member back, with deposit and balance
 * amounts refunded on cancel or collected on restore. setMode rebuilds the member area's options,
 * the titles and the labels for the chosen mode, and applyCommand chooses the mode from the
 * captions. After a member is accepted, confirm checks the date and both amounts, then calls
 * CancelMember or RestoreCancelled.
 */
#include "members/ui/TfrmZMem.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "framework/ui/DateBox.h"
#include "members/MemberMoney.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

using namespace members;

TfrmZMem::TfrmZMem(QWidget *parent)
    : TMemberOpWindow(QStringLiteral("TfrmZMem"), QStringLiteral("会员注销"), {}, QStringLiteral("注销(&O)"), parent)
{
    m_date = new zv::DateBox(QStringLiteral("注销日期"), this);
    m_date->setObjectName(QStringLiteral("EdtDate"));
    addRow(QStringLiteral("注销日期:"), m_date);
    m_operator = addLine(QStringLiteral("操 作 员:"), QStringLiteral("EdtOperator"), true);
    m_deposit = addLine(QStringLiteral("返还办卡押金:"), QStringLiteral("EdtDeposit"), true, QStringLiteral("元"));
    m_balance = addLine(QStringLiteral("返还卡内余额:"), QStringLiteral("EdtBalance"), true, QStringLiteral("元"));
    for (QLineEdit *e : {m_deposit, m_balance}) {
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), e));
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
    connect(m_deposit, &QLineEdit::returnPressed, m_balance, qOverload<>(&QWidget::setFocus));
    connect(m_balance, &QLineEdit::returnPressed, confirmButton(), &QPushButton::click);
    // Cancel mode is the default; it is set after every field exists, since setMode relabels them.
    setMode(false);
    resize(640, 460);
}

void TfrmZMem::applyCommand(const CommandRequest &request)
{
    // Restore mode is chosen when either the window caption or the command caption contains 恢复;
    // any other request means cancel.
    setMode(request.windowCaption.contains(QStringLiteral("恢复")) || request.caption.contains(QStringLiteral("恢复")));
}

void TfrmZMem::setMode(bool restoring)
{
    m_restoring = restoring;
    TMemberArea::Options o;
    o.condition = NotWalkInName();
    // The picker offers only cancelled members when restoring and only members not cancelled when
    // cancelling; CancelRefusal also turns away a member in the wrong status.
    o.pickerOnly = SqlFragment(restoring ? QStringLiteral("\"状态\"=?") : QStringLiteral("\"状态\"<>?"), {StatusCancelled()});
    o.askPassword = true;
    o.readCaption = QStringLiteral("读卡【F3】");
    o.refusal = [restoring](const MemberRecord &m) { return CancelRefusal(m.状态, restoring); };
    area()->setOptions(o);
    setWindowTitle(restoring ? QStringLiteral("会员注销恢复") : QStringLiteral("会员注销"));
    if (QWidget *frame = parentWidget()) frame->setWindowTitle(windowTitle());
    confirmButton()->setText(restoring ? QStringLiteral("恢复(&O)") : QStringLiteral("注销(&O)"));
    const auto label = [this](QWidget *field, const QString &text) {
        QWidget *w = form()->labelForField(field);
        // When the field itself has no label, the label of its parent widget is used.
        if (!w) w = form()->labelForField(field->parentWidget());
        if (auto *l = qobject_cast<QLabel *>(w)) l->setText(text);
    };
    label(m_date, restoring ? QStringLiteral("恢复日期:") : QStringLiteral("注销日期:"));
    label(m_deposit, restoring ? QStringLiteral("收取办卡押金:") : QStringLiteral("返还办卡押金:"));
    label(m_balance, restoring ? QStringLiteral("收取充值金额:") : QStringLiteral("返还卡内余额:"));
    resetToMember();
}

void TfrmZMem::memberAccepted()
{
    const MemberRecord &m = *area()->member();
    area()->memberField()->clear();
    m_deposit->setText(m.办卡押金.toString());
    m_balance->setText(m.卡内金额.toString());
    // A negative amount held is refunded as it is: the field is fixed to it.
    m_deposit->setReadOnly(!m_restoring && m.办卡押金 < Money());
    m_balance->setReadOnly(!m_restoring && m.卡内金额 < Money());
    // The cursor goes to the first editable amount; if the deposit is fixed, it goes to the
    // balance even when that is fixed too.
    QLineEdit *first = m_deposit->isReadOnly() ? m_balance : m_deposit;
    first->setFocus();
    first->selectAll();
}

void TfrmZMem::memberCleared()
{
    m_deposit->clear();
    m_balance->clear();
    m_deposit->setReadOnly(true);
    m_balance->setReadOnly(true);
    // Each cleared member sets the date back to today.
    m_date->setDate(QDate::currentDate());
    m_operator->setText(HasDM() ? DM().OperatorName : QString());
}

void TfrmZMem::confirm()
{
    if (!area()->member()) return;
    const auto fail = [](QWidget *field, const QString &message) {
        Messages().error(message);
        field->setFocus();
        if (auto *e = qobject_cast<QLineEdit *>(field)) e->selectAll();
    };
    if (m_date->isEmpty()) {
        fail(m_date->lineEdit(), m_restoring ? QStringLiteral("恢复日期不能为空") : QStringLiteral("注销日期不能为空"));
        return;
    }
    // Both the box's own text check and the parsed date must pass.
    if (!m_date->isValid() || !m_date->date().isValid()) {
        fail(m_date->lineEdit(), m_date->invalidMessage());
        return;
    }
    if (!m_restoring) {
        // When cancelling, a blank amount is refused; when restoring, a blank amount counts as 0.
        if (m_deposit->text().trimmed().isEmpty()) { fail(m_deposit, QStringLiteral("返还办卡押金不能为空")); return; }
        if (m_balance->text().trimmed().isEmpty()) { fail(m_balance, QStringLiteral("返还卡内余额不能为空")); return; }
    } else {
        for (QLineEdit *e : {m_deposit, m_balance})
            if (e->text().trimmed().isEmpty()) e->setText(QStringLiteral("0"));
    }
    bool okDeposit = false, okBalance = false;
    const Money deposit = Money::fromString(m_deposit->text(), &okDeposit);
    const Money balance = Money::fromString(m_balance->text(), &okBalance);
    if (!okDeposit) { fail(m_deposit, QStringLiteral("您输入的金额格式不对,请您重新输入")); return; }
    if (!okBalance) { fail(m_balance, QStringLiteral("您输入的金额格式不对,请您重新输入")); return; }
    const MemberRecord &m = *area()->member();
    if (!m_restoring) {
        // A refund is checked against what the member holds; the flag marks which amount is the
        // deposit.
        if (QString e = CheckRefund(deposit, m.办卡押金, true); !e.isEmpty()) { fail(m_deposit, e); return; }
        if (QString e = CheckRefund(balance, m.卡内金额, false); !e.isEmpty()) { fail(m_balance, e); return; }
    } else {
        if (QString e = CheckCollected(deposit, true); !e.isEmpty()) { fail(m_deposit, e); return; }
        if (QString e = CheckCollected(balance, false); !e.isEmpty()) { fail(m_balance, e); return; }
    }
    const MoneyContext ctx = MoneyContext::FromDM(DM());
    const OpResult r = m_restoring ? RestoreCancelled(ctx, m, m_date->date(), deposit, balance)
                                   : CancelMember(ctx, m, m_date->date(), deposit, balance);
    // The form is reset to the member whether or not the operation succeeded, before any message
    // is shown.
    resetToMember();
    if (!r.ok()) {
        Messages().error(r.message);
        return;
    }
    Messages().information(QStringLiteral("操作完成"));
}
