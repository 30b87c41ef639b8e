/*
 * Settlement dialog for sales and returns. It shows the amount due and the member balance, takes
 * cash, card and remark, and hands them to SaleSettlement::Confirm; accepted amounts go into
 * m_payment before accept(). The fields are prefilled from due and balance, and the change is
 * recomputed on every text change. On a return, typing in one refund field sets the other to the
 * rest through OtherRefund. F5 and F6 move to cash and card and F7 confirms. Enter in cash moves
 * to card, or confirms when card is disabled; Enter in card confirms; elsewhere the dialog ignores
 * Enter.
 */
#include "sales/ui/TfrmSaleJZ.h"

#include "core/MessageService.h"
#include "core/ui/WindowHelpers.h"
#include "sales/SaleSettlement.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// Sale-direction form of the constructor below.
TfrmSaleJZ::TfrmSaleJZ(Money due, Money balance, bool noCardMember, const SystemParameters &param, QWidget *parent)
    : TfrmSaleJZ(SaleDirection::Sale, due, balance, noCardMember, param, parent)
{
}

TfrmSaleJZ::TfrmSaleJZ(SaleDirection direction, Money due, Money balance, bool noCardMember, const SystemParameters &param,
                       QWidget *parent)
    : QDialog(parent), m_direction(direction), m_dueAmount(due), m_balanceAmount(noCardMember ? Money() : balance),
      m_noCard(noCardMember), m_param(param)
{
    const bool back = direction == SaleDirection::Return;
    setObjectName(back ? QStringLiteral("frmSaleBackJZ") : QStringLiteral("frmSaleJZ"));
    setWindowTitle(back ? QStringLiteral("退售结算") : QStringLiteral("销售结算"));
    setModal(true);

    QFont big = font();
    big.setPixelSize(22);
    big.setBold(true);

    const auto makeEdit = [&](bool readOnly) {
        auto *e = new QLineEdit(this);
        e->setFont(big);
        e->setReadOnly(readOnly);
        // Figures the cashier cannot type into look shaded.
        if (readOnly) e->setStyleSheet(QStringLiteral("QLineEdit { background: #eceff3; }"));
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setMinimumWidth(220);
        // Amounts arrive as typed digits, never through an input method.
        e->setAttribute(Qt::WA_InputMethodEnabled, false);
        return e;
    };
    m_due = makeEdit(true);
    m_cash = makeEdit(false);
    m_card = makeEdit(false);
    m_change = makeEdit(true);
    m_balance = makeEdit(true);
    m_due->setFocusPolicy(Qt::NoFocus);
    m_change->setFocusPolicy(Qt::NoFocus);
    m_balance->setFocusPolicy(Qt::NoFocus);
    m_cash->setObjectName(QStringLiteral("E2"));
    m_card->setObjectName(QStringLiteral("E3"));
    m_remark = new QPlainTextEdit(this);
    m_remark->setFixedHeight(60);
    // Tab leaves the remark instead of inserting a tab character.
    m_remark->setTabChangesFocus(true);

    auto *grid = new QGridLayout;
    const auto label = [&](const QString &text) {
        auto *l = new QLabel(text, this);
        l->setFont(big);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    grid->addWidget(label(back ? QStringLiteral("应退金额：") : QStringLiteral("应收金额：")), 0, 0);
    grid->addWidget(m_due, 0, 1);
    grid->addWidget(label(back ? QStringLiteral("退付现金【F5】：") : QStringLiteral("现金支付【F5】：")), 1, 0);
    grid->addWidget(m_cash, 1, 1);
    grid->addWidget(label(back ? QStringLiteral("退回卡内【F6】：") : QStringLiteral("卡内支付【F6】：")), 2, 0);
    grid->addWidget(m_card, 2, 1);
    m_changeLabel = label(QStringLiteral("找　　零："));
    grid->addWidget(m_changeLabel, 3, 0);
    grid->addWidget(m_change, 3, 1);
    // A refund gives no change.
    m_changeLabel->setVisible(!back);
    m_change->setVisible(!back);
    m_balanceLabel = label(QStringLiteral("会员卡内余额："));
    grid->addWidget(m_balanceLabel, 4, 0);
    grid->addWidget(m_balance, 4, 1);
    auto *remarkLabel = new QLabel(QStringLiteral("备　　注："), this);
    remarkLabel->setAlignment(Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(remarkLabel, 5, 0);
    grid->addWidget(m_remark, 5, 1);

    m_ok = new QPushButton(QStringLiteral("确定【F7】"), this);
    m_cancelButton = new QPushButton(QStringLiteral("取消【Esc】"), this);
    // Enter belongs to the fields (cash moves on to the card); a button
    // reacts to it only while it has the focus itself.
    m_ok->setDefault(false);
    m_cancelButton->setDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancelButton);

    auto *main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(buttons);

    m_due->setText(m_dueAmount.toString());
    m_balance->setText(m_balanceAmount.toString());
    // The card pays when the balance covers the amount, cash when the card
    // is empty; the walk-in member's card is closed and counts as empty.
    const SaleSettlement::Prefill prefill =
        back ? SaleSettlement::Prefill::Cash : SaleSettlement::PrefillFor(m_dueAmount, m_balanceAmount);
    // A card prefill is skipped for the walk-in member.
    if (prefill == SaleSettlement::Prefill::Card && !m_noCard) m_card->setText(m_dueAmount.toString());
    if (prefill == SaleSettlement::Prefill::Cash) m_cash->setText(m_dueAmount.toString());
    // A return starts with nothing on the card, so cash plus card equals the amount due.
    if (back && !m_noCard) m_card->setText(Money().toString());
    // For the walk-in member the card is forced to Money() and disabled, and the balance is greyed
    // out.
    if (m_noCard) {
        m_card->setText(Money().toString());
        m_card->setEnabled(false);
        m_balance->setEnabled(false);
        m_balanceLabel->setEnabled(false);
    }
    // Needed here because the textChanged connections below do not exist yet when the prefill is
    // set.
    updateChange();

    if (back) {
        // Whichever refund field was typed in last drives the other.
        connect(m_cash, &QLineEdit::textEdited, this, [this](const QString &t) {
            // With the card disabled, a typed cash amount leaves the card at Money().
            if (m_card->isEnabled()) m_card->setText(SaleSettlement::OtherRefund(t, m_dueAmount));
        });
        connect(m_card, &QLineEdit::textEdited, this,
                [this](const QString &t) { m_cash->setText(SaleSettlement::OtherRefund(t, m_dueAmount)); });
    }
    // textChanged also fires on setText, so prefills and the refund mirroring both refresh the
    // change.
    connect(m_cash, &QLineEdit::textChanged, this, &TfrmSaleJZ::updateChange);
    connect(m_card, &QLineEdit::textChanged, this, &TfrmSaleJZ::updateChange);
    connect(m_cash, &QLineEdit::returnPressed, this, [this] {
        if (m_card->isEnabled()) focusField(m_card);
        else ConfirmPayment();
    });
    connect(m_card, &QLineEdit::returnPressed, this, &TfrmSaleJZ::ConfirmPayment);
    connect(m_ok, &QPushButton::clicked, this, &TfrmSaleJZ::ConfirmPayment);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    m_cash->installEventFilter(this);
    m_card->installEventFilter(this);
    // The size is fixed after the change row is hidden, so a return dialog has no empty space left
    // for it.
    setFixedSize(sizeHint());
}

void TfrmSaleJZ::updateChange()
{
    m_change->setText(SaleSettlement::ChangeText(m_cash->text(), m_card->text(), m_dueAmount));
}

void TfrmSaleJZ::focusField(QLineEdit *edit)
{
    if (!edit->isEnabled()) return;
    zvui::FocusAndSelect(edit);
}

void TfrmSaleJZ::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show moves the focus to cash; a later show leaves the focus where it was.
    if (!m_shown) {
        m_shown = true;
        focusField(m_cash);
    }
}

bool TfrmSaleJZ::eventFilter(QObject *watched, QEvent *event)
{
    // Entering a payment field selects its whole text, also by a click
    // (which would otherwise place the cursor after the selection).
    if (event->type() == QEvent::FocusIn)
        if (auto *edit = qobject_cast<QLineEdit *>(watched))
            QTimer::singleShot(0, edit, [edit] { if (edit->hasFocus()) edit->selectAll(); });
    return QDialog::eventFilter(watched, event);
}

void TfrmSaleJZ::keyPressEvent(QKeyEvent *event)
{
    // KeypadModifier is accepted so that the keypad Enter is caught here as well.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        // focusField skips disabled fields, so F6 does nothing for the walk-in member.
        case Qt::Key_F5: focusField(m_cash); return;
        case Qt::Key_F6: focusField(m_card); return;
        case Qt::Key_F7: ConfirmPayment(); return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter belongs to the payment fields and a focused button; the
            // dialog itself does not confirm on it.
            return;
        default: break;
        }
    }
    QDialog::keyPressEvent(event);
}

void TfrmSaleJZ::ConfirmPayment()
{
    // A blank field is filled with Money() before the check.
    if (m_cash->text().trimmed().isEmpty()) m_cash->setText(Money().toString());
    if (m_card->text().trimmed().isEmpty()) m_card->setText(Money().toString());
    SaleSettlement::Input in;
    in.due = m_dueAmount;
    in.balance = m_balanceAmount;
    in.noCardMember = m_noCard;
    in.cash = m_cash->text();
    in.card = m_card->text();
    in.remark = m_remark->toPlainText();
    // Confirm checks the amounts for the direction; on failure the focus goes to the field it
    // names, or to cash when the card is disabled.
    const SaleSettlement::Result r = SaleSettlement::Confirm(in, m_param, m_direction);
    if (!r.ok()) {
        Messages().error(r.message);
        focusField(r.focus == SaleField::Card && m_card->isEnabled() ? m_card : m_cash);
        return;
    }
    // m_payment is written only on success; after a refusal the dialog stays open.
    m_payment.cash = r.cash;
    m_payment.card = r.card;
    m_payment.change = r.change;
    m_payment.remark = r.remark;
    accept();
}
