/*
 * A frameless lock dialog. While unlocked, the operator types a password twice and BtnLock locks;
 * while locked, the same button unlocks with that password. Locking disables the confirmation
 * field and Cancel. reject, closeEvent and Alt+F4 all refuse to close the dialog until unlock
 * accepts. The title strip is a label watched by the event filter, which moves the dialog while
 * the left button is held on it.
 */
#include "TfrmSysHandup.h"

#include "core/MessageService.h"
#include "framework/ui/FormServices.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Builds each masked entry field, used both for the password and for its confirmation.
QLineEdit *passwordEdit(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    // Typed as it is: no input method on a password.
    zv::SetNoInputMethod(e, true);
    return e;
}
} // namespace

TfrmSysHandup::TfrmSysHandup(QWidget *parent)
    // No frame from the window manager: a window manager may draw close,
    // minimise and maximise boxes on any framed window (and minimising a
    // dialog there hides the whole program). The dialog draws its own
    // title strip and border, and is moved by its title strip.
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("TfrmSysHandup"));
    setWindowTitle(QStringLiteral("离开挂起"));
    // The border comes from the style sheet because the window has no frame of its own.
    setStyleSheet(QStringLiteral("TfrmSysHandup { border: 1px solid #4a6fa5; background: palette(window); }"));
    Caption = new QLabel(windowTitle(), this);
    Caption->setObjectName(QStringLiteral("Caption"));
    Caption->setAlignment(Qt::AlignCenter);
    Caption->setMinimumHeight(24);
    Caption->setStyleSheet(QStringLiteral("QLabel { color: white; font-weight: bold; "
                                          "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #6f93c8, stop:1 #4a6fa5); }"));
    // Its mouse events reach eventFilter, which turns them into moving the dialog.
    Caption->installEventFilter(this);

    auto *Label1 = new QLabel(QStringLiteral("密　　码："), this);
    E1 = passwordEdit(this);
    E1->setObjectName(QStringLiteral("E1"));
    Label2 = new QLabel(QStringLiteral("确认密码："), this);
    E2 = passwordEdit(this);
    E2->setObjectName(QStringLiteral("E2"));
    Label1->setBuddy(E1);
    Label2->setBuddy(E2);

    BtnLock = new QPushButton(QStringLiteral("挂起(&U)"), this);
    BtnLock->setObjectName(QStringLiteral("BtnLock"));
    // Enter locks or unlocks, since BtnLock is the default button.
    BtnLock->setDefault(true);
    BtnLock->setAutoDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    BtnCancel->setAutoDefault(false);

    auto *grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(E1, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(E2, 1, 1);
    E1->setMinimumWidth(180);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnLock);
    buttons->addWidget(BtnCancel);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(24, 16, 24, 16);
    body->setSpacing(14);
    body->addLayout(grid);
    body->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    layout->addWidget(Caption);
    layout->addLayout(body);
    setFixedSize(sizeHint());

    connect(BtnLock, &QPushButton::clicked, this, &TfrmSysHandup::lockOrUnlock);
    connect(BtnCancel, &QPushButton::clicked, this, &TfrmSysHandup::reject);
    E1->setFocus();
}

void TfrmSysHandup::lockOrUnlock()
{
    // One button serves both states, and m_locked picks the action.
    if (m_locked) unlock(); else lock();
}

void TfrmSysHandup::lock()
{
    // Example: "   " is refused, while " a" typed twice locks, and the stored password keeps the
    // space.
    if (E1->text().trimmed().isEmpty()) {
        Messages().error(QStringLiteral("离开挂起的密码不能为空，请您重新输入"));
        E1->selectAll();
        E1->setFocus();
        return;
    }
    if (E1->text() != E2->text()) {
        Messages().error(QStringLiteral("您的密码输入前后不一致，请您重新输入"));
        E1->selectAll();
        E1->setFocus();
        return;
    }
    // The password is held only in memory. Both fields are cleared so it no longer sits in a
    // widget.
    m_password = E1->text();
    m_locked = true;
    E1->clear();
    E2->clear();
    // While locked, only E1 and BtnLock stay usable.
    E2->setEnabled(false);
    Label2->setEnabled(false);
    BtnCancel->setEnabled(false);
    BtnLock->setText(QStringLiteral("解锁(&D)"));
    Messages().error(QStringLiteral("已经完成加锁挂起，您可以放心离开了"));
    E1->setFocus();
}

void TfrmSysHandup::unlock()
{
    // The match is exact, spaces included.
    if (E1->text() != m_password) {
        Messages().error(QStringLiteral("您输入的解锁密码不对，请您重新输入"));
        E1->selectAll();
        E1->setFocus();
        return;
    }
    m_locked = false;
    m_password.clear();
    // The password is dropped before the dialog closes as accepted.
    accept();
}

void TfrmSysHandup::reject()
{
    // Esc reaches here through QDialog::keyPressEvent, and so does BtnCancel. Both are ignored
    // while locked.
    if (m_locked) return;
    QDialog::reject();
}

void TfrmSysHandup::closeEvent(QCloseEvent *event)
{
    if (m_locked) {
        // Ignores close requests from the window system or from close() while locked.
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TfrmSysHandup::keyPressEvent(QKeyEvent *event)
{
    // Alt+F4 asks the window to close; the close itself decides.
    if (event->key() == Qt::Key_F4 && (event->modifiers() & Qt::AltModifier)) {
        // close() goes through closeEvent, which ignores it while locked.
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrmSysHandup::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Caption) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (mouse->button() == Qt::LeftButton) {
                m_dragging = true;
                // Example: a press at global (500,300) with the dialog at (400,250) stores
                // (100,50). Moving to (520,310) then places the dialog at (420,260).
                m_dragOffset = mouse->globalPosition().toPoint() - pos();
                // Consumed so the label does nothing else with the press.
                return true;
            }
            break;
        case QEvent::MouseMove:
            if (m_dragging) {
                move(mouse->globalPosition().toPoint() - m_dragOffset);
                return true;
            }
            break;
        // The release is not consumed; it only ends the drag.
        case QEvent::MouseButtonRelease: m_dragging = false; break;
        default: break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSysHandup::showEvent(QShowEvent *event)
{
    if (!m_prepared) {
        m_prepared = true;
        // Runs once, before the base class handles the show.
        zv::PrepareForm(this);
    }
    QDialog::showEvent(event);
}
