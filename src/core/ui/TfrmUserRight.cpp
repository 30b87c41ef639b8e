/*
 * Edits rights types: a list of type names beside a name field and one check box per right column,
 * where the columns are read from the database when the window is built. TRecordEditWindow drives
 * the flow through the overrides: loadRows fills m_rows, showRow copies a row into the fields,
 * prepareNewRow readies a blank one, and storeRow or deleteRow write back. Each right is handled
 * by column name, both in m_boxes and in a row's rights map.
 */
#include "TfrmUserRight.h"

#include "WindowHelpers.h"
#include "core/TDM.h"
#include "framework/ui/FormServices.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString kError = QStringLiteral("错误");
constexpr int kBoxColumns = 3;
}

TfrmUserRight::TfrmUserRight(QWidget *parent)
    : TRecordEditWindow(QStringLiteral("frmUserRight"), QStringLiteral("操作权限"), {QStringLiteral("权限名称")}, parent)
{
    resize(900, 640);
    grid()->setMaximumWidth(220);

    m_name = new QLineEdit(this);
    zv::BindField(m_name, QStringLiteral("类型名称"), QStringLiteral("文本型"));
    auto *nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("权限名称："), this));
    nameRow->addWidget(m_name, 1);
    m_all = new QPushButton(QStringLiteral("全选择"), this);
    m_none = new QPushButton(QStringLiteral("全反选"), this);
    nameRow->addSpacing(12);
    nameRow->addWidget(m_all);
    nameRow->addWidget(m_none);

    // One check box per Boolean column of the rights table.
    auto *boxes = new QGroupBox(this);
    auto *boxGrid = new QGridLayout(boxes);
    // If the lookup does not complete, m_columns stays empty and the loop below builds no check
    // boxes.
    zvui::GuardAction(this, [&] { m_columns = Operators::RightColumnsOf(DM().db()); });
    for (int i = 0; i < m_columns.size(); ++i) {
        auto *cb = new QCheckBox(Operators::RightCaption(m_columns[i]), boxes);
        cb->setObjectName(m_columns[i]);
        m_boxes.insert(m_columns[i], cb);
        // Boxes fill the grid row by row, kBoxColumns wide: with 3 columns, box 4 lands in grid
        // row 1, column 1.
        boxGrid->addWidget(cb, i / kBoxColumns, i % kBoxColumns);
    }
    boxGrid->setVerticalSpacing(6);
    // Stretches the first grid row after the boxes so that they stay packed at the top: 7 columns
    // give (7 + 2) / 3 = 3, one past rows 0 to 2.
    boxGrid->setRowStretch(int(m_columns.size() + kBoxColumns - 1) / kBoxColumns, 1);
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(boxes);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    auto *right = new QVBoxLayout;
    right->addLayout(nameRow);
    right->addWidget(scroll, 1);
    auto *body = new QHBoxLayout;
    body->addWidget(grid());
    body->addLayout(right, 1);
    contentLayout()->addLayout(body, 1);

    // Both buttons go through setAllRights, which ignores them in Browse mode.
    connect(m_all, &QPushButton::clicked, this, [this] { setAllRights(true); });
    connect(m_none, &QPushButton::clicked, this, [this] { setAllRights(false); });
    start();
}

void TfrmUserRight::loadRows() { m_rows = Operators::ListRightsTypes(DM().db()); }

void TfrmUserRight::showRow(int row)
{
    // A negative row shows no record, which clears the name and leaves every box unchecked.
    m_name->setText(row < 0 ? QString() : m_rows[row].name);
    // A column absent from the row's rights map counts as not granted.
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        it.value()->setChecked(row >= 0 && m_rows[row].rights.value(it.key(), false));
}

void TfrmUserRight::setFieldsEditable(bool editable)
{
    m_name->setReadOnly(!editable);
    for (QCheckBox *cb : std::as_const(m_boxes)) cb->setEnabled(editable);
    m_all->setEnabled(editable);
    m_none->setEnabled(editable);
}

void TfrmUserRight::setAllRights(bool granted)
{
    // In Browse mode the boxes keep their state, so the buttons only act while a row is being
    // added or edited.
    if (mode() == Mode::Browse) return;
    for (QCheckBox *cb : std::as_const(m_boxes)) cb->setChecked(granted);
}

bool TfrmUserRight::prepareNewRow()
{
    m_name->clear();
    // A new rights type starts with every right granted.
    for (QCheckBox *cb : std::as_const(m_boxes)) cb->setChecked(true);
    return true;
}

QWidget *TfrmUserRight::firstField() const { return m_name; }

void TfrmUserRight::deleteRow(int row) { Operators::DeleteRightsType(DM(), m_rows[row]); }

// Rejects an empty or blank name. When adding, it also rejects a name that already exists, or
// stops if that check does not complete. Edited rows skip the existence check.
bool TfrmUserRight::storeRow(bool adding, int row, qint64 *savedId)
{
    TDM &dm = DM();
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        Messages().error(QStringLiteral("权限名称不能为空，请你重新输入"), kError);
        zvui::FocusAndSelect(m_name);
        return false;
    }
    if (adding) {
        bool taken = false;
        if (!zvui::GuardAction(this, [&] { taken = Operators::RightsTypeExists(dm.db(), name); })) return false;
        if (taken) {
            Messages().error(QStringLiteral("该类型名称已经存在，请你重新输入"), kError);
            zvui::FocusAndSelect(m_name);
            return false;
        }
    }
    RightsTypeRow r;
    // A new row, or no current row, is stored with id 0.
    r.id = adding || row < 0 ? 0 : m_rows[row].id;
    r.name = name;
    // The rights map gets an entry for every check box, granted or not.
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) r.rights.insert(it.key(), it.value()->isChecked());
    // When adding, the id returned by AddRightsType goes through savedId, so the caller must pass
    // a valid pointer in that case.
    return zvui::GuardAction(this, [&] {
        if (adding) *savedId = Operators::AddRightsType(dm, r);
        else Operators::UpdateRightsType(dm, r);
    });
}
