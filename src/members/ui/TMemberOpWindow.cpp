/*
 * Lays out the member area above a form and a confirm/cancel row, and ties the area's signals to
 * the confirm button and the subclass hooks. accepted enables confirm and then calls
 * memberAccepted; cleared disables it and then calls memberCleared. Confirm runs the subclass's
 * confirm under GuardAction.
 */
#include "members/ui/TMemberOpWindow.h"

#include "core/ui/GuardAction.h"

#include <QBoxLayout>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

TMemberOpWindow::TMemberOpWindow(const QString &objectName, const QString &caption, const TMemberArea::Options &options,
                                 const QString &confirmCaption, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    // Closing destroys the window, whether it comes from cancel or from a subclass calling
    // close().
    setAttribute(Qt::WA_DeleteOnClose);
    auto *outer = new QVBoxLayout(this);
    m_area = new TMemberArea(options, this);
    outer->addWidget(m_area);
    m_form = new QFormLayout;
    m_form->setLabelAlignment(Qt::AlignRight);
    outer->addLayout(m_form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_confirm = new QPushButton(confirmCaption, this);
    m_confirm->setObjectName(QStringLiteral("BtnOK"));
    m_confirm->setEnabled(false);
    // A focused confirm button takes Enter as in a dialog.
    m_confirm->setAutoDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_cancel->setObjectName(QStringLiteral("BtnCancel"));
    m_cancel->setAutoDefault(false);
    buttons->addWidget(m_confirm);
    buttons->addWidget(m_cancel);
    outer->addLayout(buttons);

    connect(m_confirm, &QPushButton::clicked, this, [this] { guarded([this] { confirm(); }); });
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_area, &TMemberArea::accepted, this, [this] {
        m_confirm->setEnabled(true);
        memberAccepted();
    });
    connect(m_area, &TMemberArea::cleared, this, [this] {
        m_confirm->setEnabled(false);
        memberCleared();
    });
    // WidgetWithChildrenShortcut keeps these keys to this window while focus is inside it.
    auto *f2 = new QShortcut(QKeySequence(Qt::Key_F2), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    connect(f2, &QShortcut::activated, this, [this] {
        m_area->memberField()->setFocus();
        m_area->memberField()->selectAll();
    });
    // The read key is the one the read button names (F1 or F3; the
    // window's mode may change it).
    for (const auto &[key, name] : {std::pair{Qt::Key_F1, QStringLiteral("F1")}, std::pair{Qt::Key_F3, QStringLiteral("F3")}}) {
        // Both F1 and F3 are bound, and each checks the current read caption. With "读卡【F3】", F3
        // clicks the read button and F1 does nothing. With "读卡【F1】", F1 reads and F3 goes to
        // f3Pressed. The caption checked is the option's, not the button's, so showing "停止【F3】"
        // while polling does not move the key.
        auto *readShortcut = new QShortcut(QKeySequence(key), this, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
        connect(readShortcut, &QShortcut::activated, this, [this, name] {
            if (m_area->options().readCaption.contains(name)) {
                if (m_area->readButton()->isEnabled()) m_area->readButton()->click();
            } else if (name == QStringLiteral("F3")) {
                f3Pressed();
            }
        });
    }
    setFocusProxy(m_area);
}

QLineEdit *TMemberOpWindow::addLine(const QString &caption, const QString &objectName, bool readOnly, const QString &suffix)
{
    auto *edit = new QLineEdit(this);
    edit->setObjectName(objectName);
    edit->setReadOnly(readOnly);
    // With a suffix, the line and its label share a holder widget, and the line takes the stretch.
    if (suffix.isEmpty()) {
        m_form->addRow(caption, edit);
    } else {
        auto *holder = new QWidget(this);
        auto *h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(edit, 1);
        h->addWidget(new QLabel(suffix, holder));
        m_form->addRow(caption, holder);
    }
    return edit;
}

void TMemberOpWindow::addRow(const QString &caption, QWidget *field) { m_form->addRow(caption, field); }

bool TMemberOpWindow::guarded(const std::function<void()> &action) { return zvui::GuardAction(this, action); }

// Disables confirm and calls memberCleared itself, because clearMember emits cleared only when a
// member was shown. When one was shown, memberCleared runs twice.
void TMemberOpWindow::resetToMember()
{
    m_area->clearMember();
    m_confirm->setEnabled(false);
    memberCleared();
    m_area->focusField();
}

