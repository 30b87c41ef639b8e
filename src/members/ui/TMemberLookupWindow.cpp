/*
 * Implements the record-editor hooks over a cached list of entries. loadRows fills m_rows from the
 * table, and the grid and the name field read from that cache. storeRow and deleteRow write
 * through the table and then tell open member windows that a lookup list changed.
 */
#include "members/ui/TMemberLookupWindow.h"

#include "members/ui/MemberListNotifier.h"
#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/GuardAction.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QTableWidget>

TMemberLookupWindow::TMemberLookupWindow(const members::LookupKind &kind, const QString &objectName, const QString &caption,
                                         QWidget *parent)
    : TRecordEditWindow(objectName, caption, {QStringLiteral("类型名称")}, parent), m_table(kind)
{
    resize(420, 400);
    m_name = new QLineEdit(this);
    auto *box = new QGroupBox(this);
    auto *form = new QFormLayout(box);
    form->addRow(QStringLiteral("类型名称："), m_name);
    contentLayout()->addWidget(grid(), 1);
    contentLayout()->addWidget(box);
    start();
}

void TMemberLookupWindow::loadRows() { m_rows = m_table.list(DM().db()); }

// A row outside the cache, such as -1, empties the field.
void TMemberLookupWindow::showRow(int row) { m_name->setText(row >= 0 && row < m_rows.size() ? m_rows[row].name : QString()); }

void TMemberLookupWindow::setFieldsEditable(bool editable) { m_name->setReadOnly(!editable); }

bool TMemberLookupWindow::prepareNewRow()
{
    m_name->clear();
    return true;
}

QWidget *TMemberLookupWindow::firstField() const { return m_name; }

bool TMemberLookupWindow::storeRow(bool adding, int row, qint64 *savedId)
{
    // Leading and trailing blanks are dropped before checking, so " 销售部 " is both checked and
    // stored as "销售部".
    const QString name = m_name->text().trimmed();
    QString message;
    // If the check itself fails, GuardAction shows the failure and nothing is stored.
    if (!zvui::GuardAction(this, [&] { message = m_table.check(DM().db(), name, adding); })) return false;
    // An edited entry may not take the name of another either.
    if (message.isEmpty() && !adding)
        for (const auto &e : m_rows)
            if (e.name == name && row >= 0 && e.id != m_rows[row].id) message = m_table.kind().duplicateMessage;
    if (!message.isEmpty()) {
        Messages().error(message, QStringLiteral("错误"));
        m_name->setFocus(Qt::OtherFocusReason);
        m_name->selectAll();
        return false;
    }
    // Id 0 marks a new entry. When editing, the cached row as it was read goes to save alongside
    // the new entry.
    const members::LookupEntry entry{adding || row < 0 ? 0 : m_rows[row].id, name};
    QString refusal;
    if (!zvui::GuardAction(this, [&] {
            *savedId = m_table.save(DM(), entry, adding || row < 0 ? nullptr : &m_rows[row], &refusal);
        }))
        return false;
    if (!refusal.isEmpty()) {
        // Renamed or deleted by another workstation: shown again as it is now.
        Messages().error(refusal, QStringLiteral("错误"));
        rereadRows();
        return false;
    }
    emit MemberListNotifier::instance().changed(false);
    return true;
}

void TMemberLookupWindow::deleteRow(int row)
{
    // row must be a valid index into m_rows.
    m_table.remove(DM(), m_rows[row]);
    emit MemberListNotifier::instance().changed(false);
}
