/*
 * Edits member types, each with a name, a points band (lower and upper) and a discount percent.
 * The record-edit base drives it through loadRows, showRow, prepareNewRow, storeRow and the delete
 * hooks, and its row numbers index m_rows as read by loadRows. Saving checks the fields and
 * duplicate names first, then saves, recomputes member levels in the same guarded step, and
 * signals member lists to refresh. A save refused by the database rereads the list.
 */
#include "members/ui/TfrmQD.h"

#include "members/MemberLevels.h"

#include "members/ui/MemberListNotifier.h"
#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/GuardAction.h"
#include "members/MemberArchive.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

using namespace members;

TfrmQD::TfrmQD(QWidget *parent)
    : TRecordEditWindow(QStringLiteral("frmQD"), QStringLiteral("会员级别"), {QStringLiteral("类型名称"), QStringLiteral("折扣率")},
                        parent)
{
    resize(560, 420);
    m_name = new QLineEdit(this);
    m_lower = new QLineEdit(this);
    m_upper = new QLineEdit(this);
    m_discount = new QLineEdit(this);
    auto *box = new QGroupBox(this);
    auto *form = new QFormLayout(box);
    form->addRow(QStringLiteral("级别名称："), m_name);
    form->addRow(QStringLiteral("积分区间(下限)："), m_lower);
    form->addRow(QStringLiteral("积分区间(上限)："), m_upper);
    auto *d = new QHBoxLayout;
    d->addWidget(m_discount, 1);
    d->addWidget(new QLabel(QStringLiteral("%"), this));
    form->addRow(QStringLiteral("折 扣 率："), d);
    contentLayout()->addWidget(grid(), 1);
    contentLayout()->addWidget(box);
    // start() comes after every field exists, since the base calls the overrides that use them.
    start();
}

void TfrmQD::loadRows() { m_rows = ListMemberTypes(DM().db()); }

QStringList TfrmQD::rowCells(int row) const { return {m_rows[row].name, QString::number(m_rows[row].discount)}; }

void TfrmQD::showRow(int row)
{
    // A row of -1 or past the end blanks every field.
    const bool has = row >= 0 && row < m_rows.size();
    m_name->setText(has ? m_rows[row].name : QString());
    m_lower->setText(has ? QString::number(m_rows[row].lower) : QString());
    m_upper->setText(has ? QString::number(m_rows[row].upper) : QString());
    m_discount->setText(has ? QString::number(m_rows[row].discount) : QString());
}

bool TfrmQD::editingReserved() const
{
    const int r = currentRow();
    // True only when editing the no-card type's own row; adding or viewing never counts.
    return mode() == Mode::Edit && r >= 0 && r < m_rows.size() && m_rows[r].name == NoCardType();
}

void TfrmQD::setFieldsEditable(bool editable)
{
    // The no-card type's name stays read-only even while editing; its band and discount can still
    // change.
    m_name->setReadOnly(!editable || editingReserved());
    m_lower->setReadOnly(!editable);
    m_upper->setReadOnly(!editable);
    m_discount->setReadOnly(!editable);
}

bool TfrmQD::prepareNewRow()
{
    int lower = 0;
    // The next lower bound is read before any field is touched, so a failed read leaves the form
    // as it was and cancels the add.
    if (!zvui::GuardAction(this, [&] { lower = NextLowerBound(DM().db()); })) return false;
    m_name->clear();
    m_discount->setText(QStringLiteral("100"));
    // The first type starts with an empty lower bound and upper 0; each later one starts at
    // NextLowerBound with an empty upper, e.g. a returned 1001 shows as lower 1001.
    if (m_rows.isEmpty()) {
        m_lower->clear();
        m_upper->setText(QStringLiteral("0"));
    } else {
        m_lower->setText(QString::number(lower));
        m_upper->clear();
    }
    return true;
}

// For the no-card type the cursor starts at the discount, since its name cannot change.
QWidget *TfrmQD::firstField() const { return editingReserved() ? m_discount : m_name; }

bool TfrmQD::storeRow(bool adding, int row, qint64 *savedId)
{
    MemberType t;
    const TypeCheck c = CheckMemberType(m_name->text(), m_lower->text(), m_upper->text(), m_discount->text(), &t);
    if (!c.ok()) {
        Messages().error(c.message);
        // CheckMemberType names the faulty field, and the cursor is put there.
        QLineEdit *f = c.field == TypeField::Name ? m_name : c.field == TypeField::Lower ? m_lower
                     : c.field == TypeField::Upper ? m_upper : m_discount;
        f->setFocus(Qt::OtherFocusReason);
        f->selectAll();
        return false;
    }
    // When adding, original is null, so any existing name is a duplicate; when editing, the row's
    // own id is skipped so an unchanged name saves.
    const MemberType *original = adding || row < 0 ? nullptr : &m_rows[row];
    // The database keeps names unique; say so before it refuses.
    for (const MemberType &other : m_rows)
        if (other.name == t.name && (!original || other.id != original->id)) {
            Messages().error(QStringLiteral("该会员类型名称已经存在，请您重新输入"));
            m_name->setFocus(Qt::OtherFocusReason);
            m_name->selectAll();
            return false;
        }
    QString refusal;
    if (!zvui::GuardAction(this, [&] {
            *savedId = SaveMemberType(DM(), t, original, &refusal);
            if (refusal.isEmpty()) MemberLevels::RefreshAll(DM());   // members outside the new bands
        }))
        return false;
    if (!refusal.isEmpty()) {
        // Changed or deleted by another workstation: shown again as it is now.
        Messages().error(refusal);
        rereadRows();
        return false;
    }
    emit MemberListNotifier::instance().changed(true);
    return true;
}

bool TfrmQD::confirmDelete(int row)
{
    // A type with a refusal reason is never offered for deletion; otherwise the operator must
    // confirm.
    const QString refusal = MemberTypeDeleteRefusal(m_rows[row]);
    if (!refusal.isEmpty()) {
        Messages().error(refusal);
        return false;
    }
    return Messages().question(QStringLiteral("您确定要删除当前的记录信息么？"));
}

void TfrmQD::deleteRow(int row)
{
    DeleteMemberType(DM(), m_rows[row]);
    // Member lists are told of the change just as after a save.
    emit MemberListNotifier::instance().changed(true);
}

QString TfrmQD::countText(int rows) const { return QStringLiteral("总数量：%1").arg(rows); }
