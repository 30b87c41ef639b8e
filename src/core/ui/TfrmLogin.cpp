/*
 * Builds the modal login dialog: an editable name box, a masked password field and the login and
 * exit buttons. On the first show it centres itself, fills the name list with the operator names
 * from the database while keeping anything already typed, and puts the focus on the name. A login
 * runs Operators::Login under GuardAction and turns each result into a message with a focus move,
 * an accept, or done(EndProgram) with m_endProgram set.
 */
#include "TfrmLogin.h"

#include "WindowHelpers.h"
#include "core/Operators.h"
#include "core/TDM.h"
#include "framework/ui/FormServices.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TfrmLogin::TfrmLogin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("系统登录"));
    setModal(true);

    auto *title = new QLabel(QStringLiteral("泽沃商品销售管理系统"), this);
    QFont tf = title->font();
    // A font set in pixels reports a point size of -1, so the pixel size is enlarged instead;
    // either way the title grows, e.g. 9 pt becomes 15 pt.
    if (tf.pointSize() > 0) tf.setPointSize(tf.pointSize() + 6);
    else tf.setPixelSize(tf.pixelSize() + 8);
    tf.setBold(true);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);

    m_name = new QComboBox(this);
    m_name->setObjectName(QStringLiteral("E1"));
    m_name->setEditable(true);
    // NoInsert keeps a typed name that is not in the list out of the list when Enter is pressed.
    m_name->setInsertPolicy(QComboBox::NoInsert);
    m_name->setMinimumWidth(200);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("E2"));
    m_password->setEchoMode(QLineEdit::Password);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用 户 名："), m_name);
    form->addRow(QStringLiteral("登录密码："), m_password);

    m_login = new QPushButton(QStringLiteral("登录(&O)"), this);
    m_login->setDefault(true);
    m_exit = new QPushButton(QStringLiteral("退出(&E)"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_login);
    buttons->addWidget(m_exit);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addSpacing(8);
    layout->addLayout(form);
    layout->addSpacing(8);
    layout->addLayout(buttons);
    // SetFixedSize holds the dialog at its layout's size hint, so it cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_login, &QPushButton::clicked, this, &TfrmLogin::login);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only when the user picks an entry, which then moves straight on to the
    // password.
    connect(m_name, &QComboBox::activated, this, &TfrmLogin::nameChosen);
}

void TfrmLogin::showEvent(QShowEvent *event)
{
    // Centred on the screen, wherever the main window behind it lies.
    if (QScreen *s = screen()) {
        // Re-centred on every show, before the base showEvent, on the available area of the
        // dialog's own screen.
        QRect r = geometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
    QDialog::showEvent(event);
    // The name list is loaded only on the first show; later shows only re-centre.
    if (m_prepared) return;
    m_prepared = true;
    zv::PrepareForm(this);
    zvui::GuardAction(this, [&] {
        // clear() also empties the edit text, so the typed text is saved first;
        // setCurrentIndex(-1) leaves no name preselected before the text is put back.
        const QString typed = m_name->currentText();
        m_name->clear();
        m_name->addItems(Operators::OperatorNames(DM().db()));
        m_name->setCurrentIndex(-1);
        m_name->setEditText(typed);
    });
    m_name->setFocus(Qt::OtherFocusReason);
}

void TfrmLogin::nameChosen()
{
    zvui::FocusAndSelect(m_password);
}

void TfrmLogin::login()
{
    // When GuardAction reports a failure, it has already shown it, and the function returns before
    // the switch; the NoSuchOperator default is then never used.
    Operators::LoginResult result = Operators::LoginResult::NoSuchOperator;
    if (!zvui::GuardAction(this, [&] { result = Operators::Login(DM(), m_name->currentText(), m_password->text()); })) return;
    switch (result) {
    case Operators::LoginResult::NoSuchOperator:
        Messages().error(Operators::NoSuchOperatorMessage());
        m_name->setFocus(Qt::OtherFocusReason);
        // The box is editable, so lineEdit() exists; selecting its text lets the next name typed
        // replace it.
        if (m_name->lineEdit()) m_name->lineEdit()->selectAll();
        return;
    case Operators::LoginResult::WrongPassword:
        Messages().error(Operators::WrongPasswordMessage());
        zvui::FocusAndSelect(m_password);
        return;
    case Operators::LoginResult::NoRights:
        Messages().error(Operators::NoRightsMessage());
        m_endProgram = true;
        // done(EndProgram) returns 2, a result distinct from QDialog's Rejected (0) and Accepted
        // (1).
        done(EndProgram);
        return;
    case Operators::LoginResult::Success:
        accept();
        return;
    }
}
