/*
 * A modal password check shown before a heavy operation. confirm compares the typed text with the
 * expected password and accepts with the result "OK", while reject clears the result, so Ask
 * returns either "OK" or an empty text.
 */
#include "TfrmConf.h"

#include "WindowHelpers.h"
#include "framework/ui/FormServices.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QString TfrmConf::WarningText()
{
    return QStringLiteral("　　此操作对系统的数据的影响比较大，如果操作失误可能会导致数据丢失！您是否确定要进行此操作，"
                          "如果[否]请单击<取消>，如果[是]请输入<确认密码>，即系统的<登录密码>，再单击<确定>。");
}

TfrmConf::TfrmConf(const QString &expectedPassword, QWidget *parent) : QDialog(parent), m_expected(expectedPassword)
{
    setObjectName(QStringLiteral("frmConf"));
    setWindowTitle(QStringLiteral("确认密码"));
    setModal(true);

    auto *warning = new QLabel(WarningText(), this);
    warning->setWordWrap(true);
    warning->setFixedWidth(360);
    QPalette pal = warning->palette();
    pal.setColor(QPalette::WindowText, QColor(0xB0, 0x00, 0x00));
    warning->setPalette(pal);

    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("确认密码："), m_password);

    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    // The default button, so Enter in the password field runs confirm.
    m_ok->setDefault(true);
    m_retype = new QPushButton(QStringLiteral("改更(&R)"), this);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_retype);
    buttons->addWidget(m_cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(warning);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_ok, &QPushButton::clicked, this, &TfrmConf::confirm);
    // Clears the field and puts the focus back for another try, without closing the dialog.
    connect(m_retype, &QPushButton::clicked, this, [this] {
        m_password->clear();
        m_password->setFocus(Qt::OtherFocusReason);
    });
    connect(m_cancel, &QPushButton::clicked, this, &TfrmConf::reject);
}

QString TfrmConf::Ask(const QString &expectedPassword, QWidget *parent)
{
    TfrmConf dlg(expectedPassword, parent);
    dlg.exec();
    return dlg.answer();
}

void TfrmConf::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Runs on every show; the focus then goes to the password field.
    zv::PrepareForm(this);
    m_password->setFocus(Qt::OtherFocusReason);
}

void TfrmConf::reject()
{
    // Overriding reject also covers Esc and the window's close button, which QDialog routes
    // through reject.
    m_result.clear();
    QDialog::reject();
}

void TfrmConf::confirm()
{
    // An exact, case-sensitive comparison. A wrong password keeps the dialog open with the text
    // selected for retyping.
    if (m_password->text() != m_expected) {
        Messages().error(QStringLiteral("您所输入的确认密码有误，请您重新输入"));
        zvui::FocusAndSelect(m_password);
        return;
    }
    m_result = QStringLiteral("OK");
    accept();
}
