/*
 * Asks for a password and lets a caller-supplied check decide whether the typed text is right. Ask
 * builds the dialog on the stack, runs it modally and turns resultText into a bool. showEvent
 * resets the result on each showing. confirm sets "OK" and accepts only when the check passes;
 * otherwise it shows an error and keeps the prompt open with the text selected.
 */
#include "core/ui/TfrmInput.h"

#include "core/MessageService.h"
#include "core/ui/WindowHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmInput::TfrmInput(Check check, QWidget *parent) : QDialog(parent), m_check(std::move(check))
{
    setObjectName(QStringLiteral("TfrmInput"));
    setWindowTitle(QStringLiteral("输入密码："));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("会员密码："), this));
    m_edit = new QLineEdit(this);
    m_edit->setEchoMode(QLineEdit::Password);
    // With the input method off, keystrokes go straight into the password field instead of through
    // composition.
    m_edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    row->addWidget(m_edit, 1);
    layout->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // Fixed in size: the window manager draws no resize strip below the
    // buttons.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(m_ok, &QPushButton::clicked, this, &TfrmInput::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmInput::showEvent(QShowEvent *event)
{
    // Reset on every showing so that a dialog shown again does not report an earlier success.
    m_result = QStringLiteral("<NONE>");
    QDialog::showEvent(event);
    m_edit->setFocus();
}

void TfrmInput::confirm()
{
    // An empty Check never accepts, so every press of OK then shows the error.
    if (m_check && m_check(m_edit->text())) {
        m_result = QStringLiteral("OK");
        accept();
        return;
    }
    Messages().error(QStringLiteral("您所输入的密码有误,请您重新输入"));
    zvui::FocusAndSelect(m_edit);
}

bool TfrmInput::Ask(Check check, QWidget *parent)
{
    TfrmInput dialog(std::move(check), parent);
    dialog.exec();
    // Cancel, closing the window, or never passing the check all leave "<NONE>", which gives
    // false.
    return dialog.resultText() == QLatin1String("OK");
}
