/*
 * Supplies the TRecordEditWindow hooks for the expense kind table. loadRows reads the kinds into
 * m_rows, whose indexes are the grid row numbers, and showRow and setFieldsEditable drive the
 * single name field. storeRow checks the name with CheckExpenseType, and when editing also against
 * the other loaded rows. It then saves with the loaded row as the old state, so a change made
 * elsewhere is refused and the rows are read again.
 */
#include "finance/ui/TfrmInAndOutClass.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/GuardAction.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QTableWidget>

TfrmInAndOutClass::TfrmInAndOutClass(QWidget *parent)
    : TRecordEditWindow(QStringLiteral("frmInAndOutClass"), QStringLiteral("日常收支类型"), {QStringLiteral("日常收支类型")}, parent)
{
    resize(420, 400);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("类型名称"));
    auto *box = new QGroupBox(this);
    auto *form = new QFormLayout(box);
    form->addRow(QStringLiteral("收支类型："), m_name);
    contentLayout()->addWidget(grid(), 1);
    contentLayout()->addWidget(box);
    start();
}

void TfrmInAndOutClass::loadRows() { m_rows = finance::ListExpenseTypes(DM().db()); }

// A row out of range, such as -1 when nothing is selected, clears the field.
void TfrmInAndOutClass::showRow(int row) { m_name->setText(row >= 0 && row < m_rows.size() ? m_rows[row].name : QString()); }

void TfrmInAndOutClass::setFieldsEditable(bool editable) { m_name->setReadOnly(!editable); }

bool TfrmInAndOutClass::prepareNewRow()
{
    m_name->clear();
    return true;
}

QWidget *TfrmInAndOutClass::firstField() const { return m_name; }

bool TfrmInAndOutClass::storeRow(bool adding, int row, qint64 *savedId)
{
    const QString name = m_name->text().trimmed();
    QString message;
    if (!zvui::GuardAction(this, [&] { message = finance::CheckExpenseType(DM().db(), name, adding); })) return false;
    // An edited kind may not take the name of another either.
    if (message.isEmpty() && !adding)
        for (const auto &e : m_rows)
            if (e.name.trimmed() == name && row >= 0 && e.id != m_rows[row].id)
                message = QStringLiteral("该日常收支类型名称已经存在，请你重新输入");
    if (!message.isEmpty()) {
        Messages().error(message, QStringLiteral("错误"));
        m_name->setFocus(Qt::OtherFocusReason);
        m_name->selectAll();
        return false;
    }
    // A new kind gets id 0; an edit keeps the loaded row's id.
    const finance::ExpenseType entry{adding || row < 0 ? 0 : m_rows[row].id, name};
    QString refusal;
    // The loaded row is passed as the old state so SaveExpenseType can fill refusal; when adding,
    // nullptr is passed.
    if (!zvui::GuardAction(this, [&] {
            *savedId = finance::SaveExpenseType(DM(), entry, adding || row < 0 ? nullptr : &m_rows[row], &refusal);
        }))
        return false;
    if (!refusal.isEmpty()) {
        // Renamed or deleted by another workstation: shown again as it is now.
        Messages().error(refusal, QStringLiteral("错误"));
        rereadRows();
        return false;
    }
    return true;
}

// m_rows is indexed without a check, so row must lie below rowCount.
void TfrmInAndOutClass::deleteRow(int row) { finance::DeleteExpenseType(DM(), m_rows[row]); }
