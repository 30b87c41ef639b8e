/*
 * Asks for a new member password twice, in masked fields with input methods turned off, and keeps
 * the text only when both entries match; an all-blank password first needs a yes to a question.
 * Ask runs the dialog modally and returns resultText, which stays <NONE> unless confirm accepted.
 */
#include "members/ui/TfrmMemSn.h"

#include "core/MessageService.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmMemSn::TfrmMemSn(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMemSn"));
    setWindowTitle(QStringLiteral("会员密码"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_pwd = new QLineEdit(this);
    m_confirm = new QLineEdit(this);
    for (QLineEdit *e : {m_pwd, m_confirm}) {
        e->setEchoMode(QLineEdit::Password);
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
    }
    form->addRow(QStringLiteral("密　　码："), m_pwd);
    form->addRow(QStringLiteral("确认密码："), m_confirm);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &TfrmMemSn::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(300, 130);
}

void TfrmMemSn::confirm()
{
    // On a mismatch nothing is kept, and the first field is selected for retyping.
    if (m_pwd->text() != m_confirm->text()) {
        Messages().error(QStringLiteral("密码前后输入不一致，请您重新输入"));
        m_pwd->setFocus();
        m_pwd->selectAll();
        return;
    }
    // Blankness is judged after trimming, but the untrimmed text is what gets stored, so three
    // spaces raise the question and then store three spaces.
    if (m_pwd->text().trimmed().isEmpty()
        && !Messages().question(QStringLiteral("您确定要把会员密码设置为空么?(Yes/No)"))) {
        m_pwd->setFocus();
        m_pwd->selectAll();
        return;
    }
    m_result = m_pwd->text();
    accept();
}

QString TfrmMemSn::Ask(QWidget *parent)
{
    TfrmMemSn dlg(parent);
    // Cancelling rejects without touching m_result, so Ask returns <NONE>.
    dlg.exec();
    return dlg.resultText();
}
