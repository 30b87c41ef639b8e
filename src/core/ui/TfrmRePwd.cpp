/*
 * Lets the logged-in operator change the own password. The old password must equal the one held in
 * DM, a blank new one needs confirmation, and new and confirmation must match before
 * Operators::ChangeOwnPassword stores it. The form is prepared once, on its first show, and a
 * successful change closes the window.
 */
#include "TfrmRePwd.h"

#include "WindowHelpers.h"
#include "core/Operators.h"
#include "core/TDM.h"
#include "framework/ui/FormServices.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmRePwd::TfrmRePwd(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmRePwd"));
    setWindowTitle(QStringLiteral("更改口令"));
    setAttribute(Qt::WA_DeleteOnClose);

    m_operator = new QLineEdit(this);
    m_operator->setReadOnly(true);
    // Without a data module the name field stays empty.
    m_operator->setText(HasDM() ? DM().OperatorName : QString());
    m_old = new QLineEdit(this);
    m_new = new QLineEdit(this);
    m_confirm = new QLineEdit(this);
    // Only the three password fields are masked; the operator name shows in clear.
    for (QLineEdit *e : {m_old, m_new, m_confirm}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMinimumWidth(200);
    }
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("管 理 员："), m_operator);
    form->addRow(QStringLiteral("原 密 码："), m_old);
    form->addRow(QStringLiteral("新 密 码："), m_new);
    form->addRow(QStringLiteral("确认密码："), m_confirm);

    m_change = new QPushButton(QStringLiteral("修改(&U)"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_change);

    // The fields keep their size in the middle of the window, however
    // large the window is placed.
    auto *box = new QGroupBox(this);
    box->setFixedWidth(360);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->addLayout(form);
    boxLayout->addLayout(buttons);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(box);
    row->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addLayout(row);
    layout->addStretch();

    connect(m_change, &QPushButton::clicked, this, &TfrmRePwd::change);
}

void TfrmRePwd::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows, such as restoring the window, keep what was typed and where the focus is.
    if (m_prepared) return;
    m_prepared = true;
    zv::PrepareForm(this);
    m_old->setFocus(Qt::OtherFocusReason);
}

void TfrmRePwd::change()
{
    TDM &dm = DM();
    // Compared exactly as typed, so leading or trailing spaces count.
    if (m_old->text() != dm.OperatorPassword) {
        Messages().error(QStringLiteral("您输入的[原密码]有误，请您重新输入"));
        zvui::FocusAndSelect(m_old);
        return;
    }
    // Only a blank new password asks. Answering no returns to the field; answering yes lets "" or
    // "   " go on to the match check.
    if (m_new->text().trimmed().isEmpty()
        && !Messages().question(QStringLiteral("[新密码]为空，您确定是要设置为空密码么?"))) {
        zvui::FocusAndSelect(m_new);
        return;
    }
    if (m_new->text() != m_confirm->text()) {
        Messages().error(QStringLiteral("密码前后输入不一致，请您重新输入"));
        zvui::FocusAndSelect(m_new);
        return;
    }
    // The stored hash changes first; the clear text in memory only once it
    // is stored.
    bool changed = false;
    // A false from GuardAction ends the method here without a message of this window's own.
    if (!zvui::GuardAction(this, [&] { changed = Operators::ChangeOwnPassword(dm, m_new->text()); })) return;
    // False from ChangeOwnPassword means no row of this operator was found to change.
    if (!changed) {
        Messages().error(Operators::OwnRowMissingMessage());
        return;
    }
    Messages().error(QStringLiteral("管理员密码修改完毕，请您记住您的密码"));
    // Closing also deletes the window, since it sets WA_DeleteOnClose.
    zvui::CloseWindow(this);
}
