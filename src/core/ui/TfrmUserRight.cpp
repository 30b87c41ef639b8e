#include "TfrmUserRight.h"

#include "WindowHelpers.h"
#include "core/TDM.h"
#include "framework/ui/FormServices.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
const QString kError = QStringLiteral("错误");
constexpr int kBoxColumns = 3;
}

TfrmUserRight::TfrmUserRight(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmUserRight"));
    setWindowTitle(QStringLiteral("操作权限"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(900, 640);

    m_tools = new QToolBar(this);
    m_tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_add = m_tools->addAction(QStringLiteral("添加"));
    m_edit = m_tools->addAction(QStringLiteral("修改"));
    m_delete = m_tools->addAction(QStringLiteral("删除"));
    m_tools->addSeparator();
    m_save = m_tools->addAction(QStringLiteral("保存"));
    m_cancel = m_tools->addAction(QStringLiteral("取消"));
    m_tools->addSeparator();
    m_quit = m_tools->addAction(QStringLiteral("退出"));

    m_grid = new QTableWidget(0, 1, this);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("权限名称")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setMaximumWidth(220);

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
    auto *grid = new QGridLayout(boxes);
    zvui::Guarded([&] { m_columns = Operators::RightColumnsOf(DM().db()); });
    for (int i = 0; i < m_columns.size(); ++i) {
        auto *cb = new QCheckBox(Operators::RightCaption(m_columns[i]), boxes);
        cb->setObjectName(m_columns[i]);
        m_boxes.insert(m_columns[i], cb);
        grid->addWidget(cb, i / kBoxColumns, i % kBoxColumns);
    }
    grid->setVerticalSpacing(6);
    grid->setRowStretch(int(m_columns.size() + kBoxColumns - 1) / kBoxColumns, 1);
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(boxes);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    auto *right = new QVBoxLayout;
    right->addLayout(nameRow);
    right->addWidget(scroll, 1);
    auto *body = new QHBoxLayout;
    body->addWidget(m_grid);
    body->addLayout(right, 1);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_count = new QLabel(status);
    status->addWidget(m_count);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_tools);
    layout->addLayout(body, 1);
    layout->addWidget(status);

    connect(m_add, &QAction::triggered, this, &TfrmUserRight::addRecord);
    connect(m_edit, &QAction::triggered, this, &TfrmUserRight::editRecord);
    connect(m_delete, &QAction::triggered, this, &TfrmUserRight::deleteRecord);
    connect(m_save, &QAction::triggered, this, [this] { saveRecord(); });
    connect(m_cancel, &QAction::triggered, this, &TfrmUserRight::cancelRecord);
    connect(m_quit, &QAction::triggered, this, [this] { zvui::CloseWindow(this); });
    connect(m_all, &QPushButton::clicked, this, [this] { setAllRights(true); });
    connect(m_none, &QPushButton::clicked, this, [this] { setAllRights(false); });
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] {
        if (m_mode == Mode::Browse) showCurrent();
    });

    zvui::Guarded([&] { reload(0); });
    setMode(Mode::Browse);
    showCurrent();
}

void TfrmUserRight::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_prepared) return;
    m_prepared = true;
    zv::PrepareForm(this);
}

void TfrmUserRight::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        zvui::CloseWindow(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

int TfrmUserRight::currentRow() const
{
    const int r = m_grid->currentRow();
    return r >= 0 && r < m_rows.size() ? r : -1;
}

void TfrmUserRight::reload(qint64 selectId)
{
    const int before = currentRow();
    m_rows = Operators::ListRightsTypes(DM().db());
    QSignalBlocker block(m_grid);
    m_grid->setRowCount(int(m_rows.size()));
    int select = -1;
    for (int i = 0; i < m_rows.size(); ++i) {
        m_grid->setItem(i, 0, new QTableWidgetItem(m_rows[i].name));
        if (selectId && m_rows[i].id == selectId) select = i;
    }
    if (select < 0 && !m_rows.isEmpty()) select = qBound(0, before, int(m_rows.size()) - 1);
    if (select >= 0) m_grid->setCurrentCell(select, 0);
    m_count->setText(QStringLiteral("记录数：%1").arg(m_rows.size()));
}

void TfrmUserRight::showCurrent()
{
    const int r = currentRow();
    m_name->setText(r < 0 ? QString() : m_rows[r].name);
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it)
        it.value()->setChecked(r >= 0 && m_rows[r].rights.value(it.key(), false));
}

void TfrmUserRight::setMode(Mode mode)
{
    m_mode = mode;
    const bool editing = mode != Mode::Browse;
    const bool hasRows = !m_rows.isEmpty();
    m_name->setReadOnly(!editing);
    for (QCheckBox *cb : std::as_const(m_boxes)) cb->setEnabled(editing);
    m_all->setEnabled(editing);
    m_none->setEnabled(editing);
    m_save->setEnabled(editing);
    m_cancel->setEnabled(editing);
    m_edit->setEnabled(!editing && hasRows);
    m_delete->setEnabled(!editing && hasRows);
    m_grid->setEnabled(!editing);
}

void TfrmUserRight::setAllRights(bool granted)
{
    if (m_mode == Mode::Browse) return;
    for (QCheckBox *cb : std::as_const(m_boxes)) cb->setChecked(granted);
}

void TfrmUserRight::addRecord()
{
    TDM &dm = DM();
    if (m_mode != Mode::Browse) {
        dm.PostState = QStringLiteral("C");
        saveRecord();
        if (dm.PostState != QLatin1String("P")) return;
    }
    setMode(Mode::Insert);
    m_name->clear();
    // A new rights type starts with every right granted.
    for (QCheckBox *cb : std::as_const(m_boxes)) cb->setChecked(true);
    m_name->setFocus(Qt::OtherFocusReason);
}

void TfrmUserRight::editRecord()
{
    if (m_mode != Mode::Browse || currentRow() < 0) return;
    setMode(Mode::Edit);
    m_name->setFocus(Qt::OtherFocusReason);
}

void TfrmUserRight::deleteRecord()
{
    const int r = currentRow();
    if (m_mode != Mode::Browse || r < 0) return;
    if (!Messages().question(QStringLiteral("你确定要删除该记录么？(Y/N)"), QStringLiteral("删除"))) return;
    const RightsTypeRow row = m_rows[r];
    zvui::Guarded([&] {
        Operators::DeleteRightsType(DM(), row);
        reload(0);
    });
    setMode(Mode::Browse);
    showCurrent();
}

bool TfrmUserRight::saveRecord()
{
    if (m_mode == Mode::Browse) return true;
    TDM &dm = DM();
    const QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        Messages().error(QStringLiteral("权限名称不能为空，请你重新输入"), kError);
        zvui::FocusAndSelect(m_name);
        return false;
    }
    const bool adding = m_mode == Mode::Insert;
    if (adding) {
        bool taken = false;
        if (!zvui::Guarded([&] { taken = Operators::RightsTypeExists(dm.db(), name); })) return false;
        if (taken) {
            Messages().error(QStringLiteral("该类型名称已经存在，请你重新输入"), kError);
            zvui::FocusAndSelect(m_name);
            return false;
        }
    }
    RightsTypeRow row;
    const int r = currentRow();
    row.id = adding || r < 0 ? 0 : m_rows[r].id;
    row.name = name;
    for (auto it = m_boxes.cbegin(); it != m_boxes.cend(); ++it) row.rights.insert(it.key(), it.value()->isChecked());
    qint64 savedId = row.id;
    const bool ok = zvui::Guarded([&] {
        if (adding) savedId = Operators::AddRightsType(dm, row);
        else Operators::UpdateRightsType(dm, row);
    });
    if (!ok) return false;
    dm.PostState = QStringLiteral("P");
    setMode(Mode::Browse);
    zvui::Guarded([&] { reload(savedId); });
    setMode(Mode::Browse);
    showCurrent();
    return true;
}

void TfrmUserRight::cancelRecord()
{
    if (m_mode == Mode::Browse) return;
    setMode(Mode::Browse);
    showCurrent();
}
