/*
 * Maintains the operator list in a record edit window. loadRows, rowCells and showRow read the
 * operators into m_rows and show them; prepareNewRow and storeRow add or change one; deleteRow
 * removes one. The rights-type combo is reread when the window is first shown and each time it
 * becomes active. storeRow checks the values against column limits, known types and existing
 * numbers and names, asks a new operator's password through TfrmUserSn, then hands the row to
 * Operators.
 */
#include "TfrmUserClass.h"

#include "TfrmUserSn.h"
#include "WindowHelpers.h"
#include "core/TDM.h"
#include "db/FieldLimits.h"
#include "framework/ui/FormServices.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QTableWidget>

namespace {
// The title of every error message this window shows.
const QString kError = QStringLiteral("错误");
}

TfrmUserClass::TfrmUserClass(QWidget *parent)
    : TRecordEditWindow(QStringLiteral("frmUserClass"), QStringLiteral("管理员设置"),
                        {QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("权限类型")}, parent)
{
    resize(640, 480);
    m_no = new QLineEdit(this);
    m_name = new QLineEdit(this);
    m_type = new QComboBox(this);
    m_type->setEditable(true);
    // Typing is allowed but never adds an item, and storeRow refuses any text that matches no
    // item.
    m_type->setInsertPolicy(QComboBox::NoInsert);
    zv::BindField(m_no, QStringLiteral("编号"), QStringLiteral("文本型"));
    zv::BindField(m_name, QStringLiteral("姓名"), QStringLiteral("文本型"));
    zv::BindField(m_type, QStringLiteral("权限类型"), QStringLiteral("文本型"));

    auto *box = new QGroupBox(this);
    auto *form = new QFormLayout(box);
    form->addRow(QStringLiteral("编　　号："), m_no);
    form->addRow(QStringLiteral("姓　　名："), m_name);
    form->addRow(QStringLiteral("权限类型："), m_type);

    contentLayout()->addWidget(grid(), 1);
    contentLayout()->addWidget(box);
    // Called last, once the fields and the grid are in the layout.
    start();
}

void TfrmUserClass::firstShown()
{
    refreshRightTypes();
    // Each time the window becomes the active child window the list is read
    // again: the rights-type window may have added a type meanwhile.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        connect(sub, &QMdiSubWindow::aboutToActivate, this, &TfrmUserClass::refreshRightTypes);
}

bool TfrmUserClass::event(QEvent *event)
{
    // Covers the case where the window stands alone rather than inside an MDI frame.
    if (event->type() == QEvent::WindowActivate && isWindow()) refreshRightTypes();
    return TRecordEditWindow::event(event);
}

void TfrmUserClass::refreshRightTypes()
{
    zvui::GuardAction(this, [&] {
        const QStringList names = Operators::RightTypeNames(DM().db());
        QStringList shown;
        for (int i = 0; i < m_type->count(); ++i) shown << m_type->itemText(i);
        // An unchanged list is left alone, so the selection and any typed text stay as they are.
        if (names == shown) return;
        const QString current = m_type->currentText();
        m_type->clear();
        m_type->addItems(names);
        // Example: items {A, B}, database {A, B, C}, current text "B": the items become A, B, C
        // and "B" stays in the edit.
        m_type->setEditText(current);
    });
}

// rowCells, showRow, deleteRow and storeRow all index m_rows by row.
void TfrmUserClass::loadRows() { m_rows = Operators::ListOperators(DM().db()); }

QStringList TfrmUserClass::rowCells(int row) const
{
    const OperatorRow &r = m_rows[row];
    return {r.no, r.name, r.rightType};
}

void TfrmUserClass::showRow(int row)
{
    // A row below 0 blanks all three fields.
    m_no->setText(row < 0 ? QString() : m_rows[row].no);
    m_name->setText(row < 0 ? QString() : m_rows[row].name);
    m_type->setEditText(row < 0 ? QString() : m_rows[row].rightType);
}

void TfrmUserClass::setFieldsEditable(bool editable)
{
    m_no->setReadOnly(!editable);
    m_name->setReadOnly(!editable);
    // A combo box has no read-only state, so it is disabled instead.
    m_type->setEnabled(editable);
}

bool TfrmUserClass::prepareNewRow()
{
    QString no;
    if (!zvui::GuardAction(this, [&] { no = Operators::NextOperatorNo(DM()); })) return false;
    m_no->setText(no);
    // Kept so storeRow can tell the proposed number from one the operator typed.
    m_proposedNo = no;
    m_name->clear();
    m_type->setEditText(QString());
    return true;
}

QWidget *TfrmUserClass::firstField() const { return m_no; }

void TfrmUserClass::deleteRow(int row) { Operators::DeleteOperator(DM(), m_rows[row]); }

bool TfrmUserClass::storeRow(bool adding, int row, qint64 *savedId)
{
    TDM &dm = DM();
    const QString no = m_no->text().trimmed();
    const QString name = m_name->text().trimmed();
    // All three values are trimmed before they are checked and stored.
    const QString type = m_type->currentText().trimmed();
    if (no.isEmpty()) {
        Messages().error(QStringLiteral("管理员姓名不能为空，请你重新输入"), kError);
        zvui::FocusAndSelect(m_no);
        return false;
    }
    if (name.isEmpty()) {
        Messages().error(QStringLiteral("管理员姓名不能为空，请你重新输入"), kError);
        zvui::FocusAndSelect(m_name);
        return false;
    }
    // Texts the columns cannot hold are refused before anything is written.
    const struct { const char *column; const QString *text; QWidget *field; } texts[] = {
        {"编号", &no, m_no}, {"姓名", &name, m_name}, {"权限类型", &type, m_type}};
    for (const auto &t : texts) {
        // An empty text means the value fits its column of 管理员档案.
        const QString m = fieldlimits::CheckText(QStringLiteral("管理员档案"), QString::fromUtf8(t.column), *t.text);
        if (m.isEmpty()) continue;
        Messages().error(m, kError);
        t.field->setFocus(Qt::OtherFocusReason);
        if (auto *e = qobject_cast<QLineEdit *>(t.field)) e->selectAll();
        return false;
    }
    bool known = false;
    // Items are trimmed before comparing, so an item " 收银员 " matches "收银员". An empty type fails
    // unless some item is blank.
    for (int i = 0; i < m_type->count(); ++i)
        if (m_type->itemText(i).trimmed() == type) known = true;
    if (!known) {
        Messages().error(QStringLiteral("您所选择的权限类型并不存在，或是已经被取消，请你重新输入"), kError);
        m_type->setFocus(Qt::OtherFocusReason);
        return false;
    }
    // The number the window proposed gives way to the next free one when
    // another workstation saved it meanwhile; a typed one must be free.
    const bool proposed = adding && no == m_proposedNo;
    // Only adding checks for duplicates here; on an edit, the number and name go straight to
    // UpdateOperator.
    if (adding) {
        bool noTaken = false, nameTaken = false;
        if (!zvui::GuardAction(this, [&] {
                // The proposed number is not looked up here, and the name is looked up only when
                // the number is free.
                noTaken = !proposed && Operators::OperatorNoExists(dm.db(), no);
                nameTaken = !noTaken && Operators::OperatorNameExists(dm.db(), name);
            }))
            return false;
        if (noTaken) {
            Messages().error(QStringLiteral("该管理员编号已经存在，请你重新输入"), kError);
            zvui::FocusAndSelect(m_no);
            return false;
        }
        if (nameTaken) {
            Messages().error(QStringLiteral("该管理员姓名已经存在，请你重新输入"), kError);
            zvui::FocusAndSelect(m_name);
            return false;
        }
    }
    QString password;
    if (adding) {
        // A cancelled dialog, not its marker text, stops the save: "NONE"
        // is a password like any other.
        TfrmUserSn dlg(this);
        // A rejected or closed dialog ends the save with nothing written.
        if (dlg.exec() != QDialog::Accepted) return false;
        password = dlg.enteredPassword();
    }
    OperatorRow r;
    // A new row, and an edit with no current row, both carry id 0.
    r.id = adding || row < 0 ? 0 : m_rows[row].id;
    r.no = no;
    r.name = name;
    r.rightType = type;
    QString refusal;
    if (!zvui::GuardAction(this, [&] {
            // savedId is written only when adding.
            if (adding) *savedId = Operators::AddOperator(dm, r, password, proposed);
            else refusal = Operators::UpdateOperator(dm, r, row >= 0 ? &m_rows[row] : nullptr);
        }))
        return false;
    // Adding always returns here, and an update returns here once it reports no refusal text.
    if (refusal.isEmpty()) return true;
    // Changed or deleted by another workstation: nothing was stored; the
    // rows are shown again as they are now.
    Messages().error(refusal, kError);
    // Rereads m_rows so the grid shows the data as it is now.
    rereadRows();
    return false;
}
