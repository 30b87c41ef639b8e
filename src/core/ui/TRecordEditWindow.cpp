/*
 * A base child window for editing the rows of one table. The subclass loads rows and fills fields
 * through the virtual hooks, while this code owns the grid, the tool commands and the
 * Browse/Edit/Insert mode. Every command follows one order: setMode locks or frees the fields and
 * buttons, storeRow or deleteRow changes the data, and reload refills the grid and picks a row by
 * key or by position. The subclass calls start once its fields exist, because the constructor
 * cannot reach the overrides.
 */
#include "TRecordEditWindow.h"

#include "WindowHelpers.h"
#include "core/TDM.h"
#include "framework/ui/FormServices.h"

#include <QAction>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

TRecordEditWindow::TRecordEditWindow(const QString &objectName, const QString &title, const QStringList &gridColumns,
                                     QWidget *parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    setWindowTitle(title);
    setAttribute(Qt::WA_DeleteOnClose);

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

    m_grid = new QTableWidget(0, int(gridColumns.size()), this);
    m_grid->setHorizontalHeaderLabels(gridColumns);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    m_count = new QLabel(status);
    status->addWidget(m_count);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_tools);
    m_content = new QVBoxLayout;
    layout->addLayout(m_content, 1);
    layout->addWidget(status);

    // Every command of the window runs guarded: an unexpected failure is
    // shown once and the window keeps its mode and fields.
    connect(m_add, &QAction::triggered, this, [this] { zvui::GuardAction(this, [this] { addRecord(); }); });
    connect(m_edit, &QAction::triggered, this, [this] { zvui::GuardAction(this, [this] { editRecord(); }); });
    connect(m_delete, &QAction::triggered, this, [this] { zvui::GuardAction(this, [this] { deleteRecord(); }); });
    connect(m_save, &QAction::triggered, this, [this] { zvui::GuardAction(this, [this] { saveRecord(); }); });
    connect(m_cancel, &QAction::triggered, this, [this] { zvui::GuardAction(this, [this] { cancelRecord(); }); });
    connect(m_quit, &QAction::triggered, this, [this] { zvui::CloseWindow(this); });
    // Grid moves refresh the fields only while browsing; in Insert or Edit the grid is disabled
    // and the fields hold unsaved input.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this] {
        if (m_mode == Mode::Browse) showCurrent();
    });
}

void TRecordEditWindow::start()
{
    zvui::GuardAction(this, [&] { reload(0); });
    setMode(Mode::Browse);
    showCurrent();
}

void TRecordEditWindow::rereadRows()
{
    const int r = currentRow();
    const qint64 id = r >= 0 ? rowId(r) : 0;
    // The first setMode makes the fields read-only before the reread; the second, after reload,
    // enables 修改 and 删除 from the new row count.
    setMode(Mode::Browse);
    zvui::GuardAction(this, [&] { reload(id); });
    setMode(Mode::Browse);
    showCurrent();
}

void TRecordEditWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The form preparation and firstShown run on the first show only.
    if (m_prepared) return;
    m_prepared = true;
    zv::PrepareForm(this);
    firstShown();
    showCurrent();
}

void TRecordEditWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        zvui::CloseWindow(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

int TRecordEditWindow::currentRow() const
{
    const int r = m_grid->currentRow();
    // A grid row at or beyond the subclass's rowCount reads as -1, so a stale grid row never
    // reaches rowId or showRow.
    return r >= 0 && r < rowCount() ? r : -1;
}

void TRecordEditWindow::reload(qint64 selectId)
{
    const int before = currentRow();
    loadRows();
    const int n = rowCount();
    // Signals are blocked while the grid is refilled, so currentCellChanged does not show
    // half-built rows; callers show the current row afterwards.
    QSignalBlocker block(m_grid);
    m_grid->setRowCount(n);
    int select = -1;
    for (int i = 0; i < n; ++i) {
        const QStringList cells = rowCells(i);
        for (int c = 0; c < cells.size() && c < m_grid->columnCount(); ++c)
            m_grid->setItem(i, c, new QTableWidgetItem(cells[c]));
        // selectId 0 means there is no key to look for, so a row whose key is zero is never
        // matched.
        if (selectId && rowId(i) == selectId) select = i;
    }
    // Without a match, the old row index is kept but clamped to the new rows: an index of 4 with 4
    // rows left gives row 3, and -1 gives row 0.
    if (select < 0 && n > 0) select = qBound(0, before, n - 1);
    if (select >= 0) m_grid->setCurrentCell(select, 0);
    m_count->setText(countText(n));
}

bool TRecordEditWindow::confirmDelete(int)
{
    return Messages().okCancel(QStringLiteral("你确定要删除该记录么？(Y/N)"), QStringLiteral("删除"));
}

QString TRecordEditWindow::countText(int rows) const { return QStringLiteral("记录数：%1").arg(rows); }

void TRecordEditWindow::showCurrent() { showRow(currentRow()); }

void TRecordEditWindow::setMode(Mode mode)
{
    m_mode = mode;
    const bool editing = mode != Mode::Browse;
    const bool hasRows = rowCount() > 0;
    setFieldsEditable(editing);
    m_save->setEnabled(editing);
    m_cancel->setEnabled(editing);
    m_edit->setEnabled(!editing && hasRows);
    m_delete->setEnabled(!editing && hasRows);
    m_grid->setEnabled(!editing);
}

void TRecordEditWindow::addRecord()
{
    TDM &dm = DM();
    // A pending add or edit is saved first. saveRecord sets PostState to "P" only after storeRow
    // succeeds, so the preset "C" stops the add when that save failed.
    if (m_mode != Mode::Browse) {
        dm.PostState = QStringLiteral("C");
        saveRecord();
        if (dm.PostState != QLatin1String("P")) return;
    }
    setMode(Mode::Insert);
    // When prepareNewRow refuses, the window goes back to browsing and shows the current row
    // again.
    if (!prepareNewRow()) {
        setMode(Mode::Browse);
        showCurrent();
        return;
    }
    firstField()->setFocus(Qt::OtherFocusReason);
}

void TRecordEditWindow::editRecord()
{
    if (m_mode != Mode::Browse || currentRow() < 0) return;
    setMode(Mode::Edit);
    firstField()->setFocus(Qt::OtherFocusReason);
}

void TRecordEditWindow::deleteRecord()
{
    const int r = currentRow();
    if (m_mode != Mode::Browse || r < 0) return;
    if (!confirmDelete(r)) return;
    // reload(0) keeps the old row index, so the row that moved up, or the new last row, becomes
    // current.
    zvui::GuardAction(this, [&] {
        deleteRow(r);
        reload(0);
    });
    setMode(Mode::Browse);
    showCurrent();
}

bool TRecordEditWindow::saveRecord()
{
    // Nothing to save while browsing counts as success.
    if (m_mode == Mode::Browse) return true;
    const bool adding = m_mode == Mode::Insert;
    const int r = currentRow();
    // savedId starts as the current row's key when editing and as 0 when adding; storeRow sets it
    // to the stored row's key, so reload selects that row.
    qint64 savedId = adding || r < 0 ? 0 : rowId(r);
    // A refused or failed store keeps the mode and the typed fields.
    if (!storeRow(adding, r, &savedId)) return false;
    DM().PostState = QStringLiteral("P");
    setMode(Mode::Browse);
    zvui::GuardAction(this, [&] { reload(savedId); });
    setMode(Mode::Browse);
    showCurrent();
    return true;
}

void TRecordEditWindow::cancelRecord()
{
    if (m_mode == Mode::Browse) return;
    setMode(Mode::Browse);
    showCurrent();
}
