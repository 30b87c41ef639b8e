/*
 * Edits one daily income-and-expense row in a modal dialog. The constructor builds the form and
 * then either loads the row by id, keeping it as m_original for the change check, or starts a new
 * row from NewExpense. save validates the typed fields with CheckExpense, copies them onto
 * m_record, and passes it to SaveExpense together with the original (nullptr for a new row).
 * SaveExpense can refuse the save when another workstation changed or deleted the row. fillKinds
 * must run after m_original is set and before showRecord, so the row's kind is already among the
 * combo items when it is selected.
 */
#include "finance/ui/TfrmEveryDayIoInfo.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/GuardAction.h"
#include "finance/ExpenseTypes.h"
#include "framework/ui/DateBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace finance;

TfrmEveryDayIoInfo::TfrmEveryDayIoInfo(qint64 id, bool canSave, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmEveryDayIoInfo"));
    setWindowTitle(QStringLiteral("日常收支信息"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_date = new zv::DateBox(QStringLiteral("收支日期"), this);
    m_kind = new QComboBox(this);
    m_kind->setMinimumWidth(200);
    m_amount = new QLineEdit(this);
    m_info = new QPlainTextEdit(this);
    m_info->setTabChangesFocus(true);
    m_info->setFixedHeight(80);
    m_person = new QLineEdit(this);
    m_person->setMaxLength(50);
    m_entered = new QLineEdit(this);
    m_entered->setReadOnly(true);
    m_operator = new QLineEdit(this);
    m_operator->setReadOnly(true);
    auto *amountRow = new QHBoxLayout;
    amountRow->addWidget(m_amount);
    amountRow->addWidget(new QLabel(QStringLiteral("注：收入则收支金额为正\n支出则收支金额为负"), this));
    form->addRow(QStringLiteral("收支日期："), m_date);
    form->addRow(QStringLiteral("收支类型："), m_kind);
    form->addRow(QStringLiteral("收支金额："), amountRow);
    form->addRow(QStringLiteral("收支信息："), m_info);
    form->addRow(QStringLiteral("经 手 人："), m_person);
    form->addRow(QStringLiteral("登记日期："), m_entered);
    form->addRow(QStringLiteral("操 作 员："), m_operator);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // The buttons are keyed by their exact captions, mnemonic included; button() returns nullptr
    // for any other text. autoDefault false keeps Enter in a field from pressing a save button.
    for (const QString &c : {QStringLiteral("保存并添加下一个(&N)"), QStringLiteral("保存(&O)"), QStringLiteral("取消(&C)")}) {
        auto *b = new QPushButton(c, this);
        b->setAutoDefault(false);
        m_buttons.insert(c, b);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(m_buttons[QStringLiteral("保存并添加下一个(&N)")], &QPushButton::clicked, this, [this] { saveAndNext(); });
    connect(m_buttons[QStringLiteral("保存(&O)")], &QPushButton::clicked, this, [this] { saveAndClose(); });
    connect(m_buttons[QStringLiteral("取消(&C)")], &QPushButton::clicked, this, &QDialog::reject);
    // Without canSave the fields stay editable, but only 取消 does anything.
    m_buttons[QStringLiteral("保存并添加下一个(&N)")]->setEnabled(canSave);
    m_buttons[QStringLiteral("保存(&O)")]->setEnabled(canSave);

    if (id > 0) {
        std::optional<ExpenseRecord> r;
        // If the read fails, the form is left half-built and missing() makes the caller skip exec.
        if (!zvui::GuardAction(this, [&] { r = LoadExpense(DM().db(), id); })) {
            m_missing = true;
            return;
        }
        if (!r) {
            m_missing = true;
            Messages().error(QStringLiteral("该记录已经被删除"));
            return;
        }
        // m_original stays as read so SaveExpense can detect a change made elsewhere; m_record
        // carries the id, entry date and operator, which the form does not edit.
        m_original = *r;
        m_record = *r;
        fillKinds();
        showRecord(m_record);
    } else {
        fillKinds();
        startNew();
    }
}

void TfrmEveryDayIoInfo::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus goes to the date text each time the dialog is shown, after the base has handled the
    // event.
    m_date->lineEdit()->setFocus(Qt::OtherFocusReason);
}

void TfrmEveryDayIoInfo::fillKinds()
{
    QStringList names;
    // The return value is ignored, so a failed read leaves an empty kind list and the dialog still
    // opens.
    zvui::GuardAction(this, [&] { names = ExpenseTypeNames(DM().db()); });
    // A row of a kind deleted since keeps its kind on offer.
    if (m_original && !m_original->kind.trimmed().isEmpty() && !names.contains(m_original->kind.trimmed()))
        names << m_original->kind.trimmed();
    // clear() drops the current selection, so callers set it afterwards in showRecord or startNew.
    m_kind->clear();
    m_kind->addItems(names);
}

void TfrmEveryDayIoInfo::showRecord(const ExpenseRecord &r)
{
    m_date->setDate(r.date);
    // findText gives -1 when the kind is not listed, and the combo is then shown with no
    // selection.
    m_kind->setCurrentIndex(m_kind->findText(r.kind.trimmed()));
    // The amount is filled only for the loaded row; a new row gets an empty field instead of a
    // zero.
    m_amount->setText(m_original && r.id == m_original->id ? r.amount.toString() : QString());
    m_info->setPlainText(r.info);
    m_person->setText(r.person);
    m_entered->setText(r.entered.toString(QStringLiteral("yyyy-MM-dd")));
    m_operator->setText(r.operatorName);
}

void TfrmEveryDayIoInfo::startNew()
{
    // Resetting m_original first makes the next save an insert and makes showRecord leave the
    // amount blank.
    m_original.reset();
    m_record = NewExpense(DM());
    showRecord(m_record);
    // No kind is preselected for a new row; the user has to choose one.
    m_kind->setCurrentIndex(-1);
    m_amount->clear();
}

bool TfrmEveryDayIoInfo::save()
{
    // CheckExpense receives the raw date text as well as the parsed date. Focus follows the failed
    // field: 收支日期 selects the date text, 收支类型 focuses the combo, and any other field selects the
    // amount.
    const ExpenseCheck check = CheckExpense({m_date->lineEdit()->text(), m_date->date(), m_kind->currentText(), m_amount->text()});
    if (!check.ok()) {
        Messages().error(check.message);
        if (check.field == QStringLiteral("收支日期")) {
            m_date->lineEdit()->setFocus(Qt::OtherFocusReason);
            m_date->lineEdit()->selectAll();
        } else if (check.field == QStringLiteral("收支类型")) {
            m_kind->setFocus(Qt::OtherFocusReason);
        } else {
            m_amount->setFocus(Qt::OtherFocusReason);
            m_amount->selectAll();
        }
        return false;
    }
    // The copy starts from m_record so the fields the form does not show survive the save.
    ExpenseRecord r = m_record;
    r.date = m_date->date();
    r.kind = m_kind->currentText().trimmed();
    r.amount = Money::fromString(m_amount->text().trimmed());
    r.info = m_info->toPlainText();
    r.person = m_person->text().trimmed();
    ExpenseSave outcome = ExpenseSave::Stored;
    // If the guarded call fails, or the save is refused below, the dialog stays open with its
    // input intact.
    if (!zvui::GuardAction(this, [&] { outcome = SaveExpense(DM(), r, m_original ? &*m_original : nullptr); })) return false;
    if (outcome != ExpenseSave::Stored) {
        // Another workstation changed or deleted the row: nothing was written.
        Messages().error(outcome == ExpenseSave::Gone ? QStringLiteral("该记录已经被删除，不能保存")
                                                      : QStringLiteral("该记录已被其它工作站修改,请重新读取"));
        return false;
    }
    // m_lastSavedId takes r.id as it stands after SaveExpense, and PostState "P" tells the list
    // window that a row was stored.
    m_lastSavedId = r.id;
    DM().PostState = QStringLiteral("P");
    return true;
}

bool TfrmEveryDayIoInfo::saveAndNext()
{
    if (!save()) return false;
    // After storing, a blank new row is prepared and focus returns to the date for quick entry.
    startNew();
    m_date->lineEdit()->setFocus(Qt::OtherFocusReason);
    return true;
}

bool TfrmEveryDayIoInfo::saveAndClose()
{
    if (!save()) return false;
    // The dialog is accepted only after a successful save.
    accept();
    return true;
}
