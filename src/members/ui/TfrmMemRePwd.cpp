/*
 * Builds the password-change window on top of TMemberOpWindow, for members matching NotWalkInType,
 * with a card-read button on F3. Only cancelled members are refused. The three password fields
 * hide their text and are cleared and unlocked when a member is accepted. confirm checks the old
 * password when one is stored, asks before an empty new password, requires the two new entries to
 * match, and then calls ChangePassword.
 */
#include "members/ui/TfrmMemRePwd.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "members/MemberMoney.h"

#include <QLineEdit>
#include <QPushButton>

using namespace members;

namespace {
TMemberArea::Options options()
{
    TMemberArea::Options o;
    o.condition = NotWalkInType();
    o.readCaption = QStringLiteral("读卡【F3】");
    o.refusal = [](const MemberRecord &m) {
        // The status is trimmed before it is compared, so padded values still match the cancelled
        // status. Every other status passes with an empty text.
        return m.状态.trimmed() == StatusCancelled() ? QStringLiteral("该会员处于注销状态，不能进行修改密码") : QString();
    };
    return o;
}
} // namespace

TfrmMemRePwd::TfrmMemRePwd(QWidget *parent)
    : TMemberOpWindow(QStringLiteral("TfrmMemRePwd"), QStringLiteral("修改会员密码"), options(), QStringLiteral("确定(&O)"), parent)
{
    m_old = addLine(QStringLiteral("原 密 码:"), QStringLiteral("EdtOldPwd"), true);
    m_new = addLine(QStringLiteral("新 密 码:"), QStringLiteral("EdtNewPwd"), true);
    m_confirmPwd = addLine(QStringLiteral("确认密码:"), QStringLiteral("EdtConfirmPwd"), true);
    // Password echo hides the text, and with the input method off, keys go straight into the
    // fields.
    for (QLineEdit *e : {m_old, m_new, m_confirmPwd}) {
        e->setEchoMode(QLineEdit::Password);
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
    connect(m_old, &QLineEdit::returnPressed, m_new, qOverload<>(&QWidget::setFocus));
    connect(m_new, &QLineEdit::returnPressed, m_confirmPwd, qOverload<>(&QWidget::setFocus));
    connect(m_confirmPwd, &QLineEdit::returnPressed, confirmButton(), &QPushButton::click);
    memberCleared();
    resize(640, 420);
}

void TfrmMemRePwd::memberAccepted()
{
    area()->memberField()->clear();
    for (QLineEdit *e : {m_old, m_new, m_confirmPwd}) {
        e->clear();
        e->setReadOnly(false);
    }
    m_old->setFocus();
}

void TfrmMemRePwd::memberCleared()
{
    for (QLineEdit *e : {m_old, m_new, m_confirmPwd}) {
        e->clear();
        e->setReadOnly(true);
    }
}

void TfrmMemRePwd::confirm()
{
    if (!area()->member()) return;
    const MemberRecord &m = *area()->member();
    Database &db = DM().db();
    // The old password is checked only when the member has one stored. A member without a password
    // passes whatever is in the old-password field.
    if (HasPassword(db, m.编号) && !CheckMemberPassword(db, m.编号, m_old->text())) {
        Messages().error(QStringLiteral("您输入的[原密码]有误，请您重新输入"));
        m_old->setFocus();
        m_old->selectAll();
        return;
    }
    // An empty new password is allowed only after the operator answers yes.
    if (m_new->text().isEmpty() && !Messages().question(QStringLiteral("[新密码]为空，您确定是要设置为空密码么?"))) {
        m_new->setFocus();
        return;
    }
    if (m_new->text() != m_confirmPwd->text()) {
        Messages().error(QStringLiteral("您的密码前台输入不一致,请您重新输入"));
        m_new->setFocus();
        m_new->selectAll();
        return;
    }
    const OpResult r = ChangePassword(MoneyContext::FromDM(DM()), m, m_new->text());
    // The window is reset before the outcome is reported, on success and on failure alike.
    resetToMember();
    if (!r.ok()) {
        Messages().error(r.message);
        return;
    }
    Messages().information(QStringLiteral("会员密码修改完成,请您记住您的新密码"));
}
