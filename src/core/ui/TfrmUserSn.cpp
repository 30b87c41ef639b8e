/*
 * Asks for a password twice in a modal dialog. confirm stores the typed text as the result and
 * accepts only when both fields match and a blank password has been confirmed. reject stores the
 * cancelled marker. Ask keeps the dialog on the stack and reads the result after exec returns.
 */
#include "TfrmUserSn.h"

#include "WindowHelpers.h"
#include "framework/ui/FormServices.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmUserSn::TfrmUserSn(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUserSn"));
    setWindowTitle(QStringLiteral("管理员密码"));
    setModal(true);

    m_first = new QLineEdit(this);
    m_first->setEchoMode(QLineEdit::Password);
    m_second = new QLineEdit(this);
    m_second->setEchoMode(QLineEdit::Password);
    for (QLineEdit *e : {m_first, m_second}) {
        e->setMinimumWidth(180);
        // The event filter lets eventFilter handle Enter in both fields before the field or the
        // dialog acts on the key.
        e->installEventFilter(this);
    }
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("密　　码："), m_first);
    form->addRow(QStringLiteral("确认密码："), m_second);

    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // The dialog takes its layout's size and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_ok, &QPushButton::clicked, this, &TfrmUserSn::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &TfrmUserSn::reject);
}

QString TfrmUserSn::Ask(QWidget *parent)
{
    TfrmUserSn dlg(parent);
    dlg.exec();
    // The result is read while the dialog still exists; it stays the cancelled marker unless
    // confirm ran.
    return dlg.enteredPassword();
}

void TfrmUserSn::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    zv::PrepareForm(this);
    m_first->setFocus(Qt::OtherFocusReason);
}

bool TfrmUserSn::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in a password field moves on to the next control.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_first) m_second->setFocus(Qt::TabFocusReason);
            else m_ok->setFocus(Qt::TabFocusReason);
            // Consuming the key keeps Enter from reaching the field or triggering a dialog button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmUserSn::reject()
{
    // Covers the cancel button, Escape and closing the window alike.
    m_result = CancelledMarker();
    QDialog::reject();
}

void TfrmUserSn::confirm()
{
    // The two texts are compared exactly, spaces included.
    if (m_first->text() != m_second->text()) {
        Messages().error(QStringLiteral("【密码】前后输入不一致，请您重新输入"));
        zvui::FocusAndSelect(m_first);
        return;
    }
    // Whitespace alone counts as blank for the question, yet the untrimmed text is what gets
    // stored.
    if (m_first->text().trimmed().isEmpty()
        && !Messages().question(QStringLiteral("您确定要把【密码】设置为【空】么?"))) {
        zvui::FocusAndSelect(m_first);
        return;
    }
    m_result = m_first->text();
    accept();
}
