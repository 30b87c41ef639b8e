/*
 * A goods picker dialog: a line edit takes a code or a scan, search wraps the data module's goods
 * search into a pick statement, and fill runs a statement into a read-only grid. choose turns the
 * current row, or every selected row in multi mode, into the result text and accepts. fill asks
 * for kLimit + 1 rows so that the extra row can show that more exist, and fitColumns sizes the
 * columns after each fill, on show and on every resize. An event filter on the edit and the grid
 * decides what Enter does, and Pick and PickFrom run the dialog modally and return its result.
 */
#include "lists/ui/TfrmInfoSel.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/WindowHelpers.h"
#include "framework/ui/FormServices.h"
#include "lists/QueryConditionPickList.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The goods columns the picker shows, "编号" first.
const QStringList &shownColumns()
{
    // The order fixes the column indexes used below: 0 is the number that choose returns, 1 gets
    // the spare width in fitColumns, and 6 and 7 are the price and stock columns that fill
    // right-aligns.
    static const QStringList c = {QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("条形码"),
                                  QStringLiteral("辅助条码"), QStringLiteral("拼音简码"), QStringLiteral("类型"),
                                  QStringLiteral("零售价"), QStringLiteral("库存数量")};
    return c;
}
} // namespace

// m_multi stays fixed for the dialog's life. It sets the grid's selection mode, whether the
// select-all and clear buttons show, and what a double click and Enter do.
TfrmInfoSel::TfrmInfoSel(bool multiSelect, QWidget *parent) : QDialog(parent), m_multi(multiSelect)
{
    setObjectName(QStringLiteral("frmInfoSel"));
    setWindowTitle(QStringLiteral("信息选择"));
    m_goods = new QLineEdit(this);
    zv::SetNoInputMethod(m_goods, true);   // codes and scans arrive as typed
    m_grid = new QTableWidget(0, int(shownColumns().size()), this);
    m_grid->setHorizontalHeaderLabels(shownColumns());
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(m_multi ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->horizontalHeader()->setDefaultSectionSize(84);
    m_grid->horizontalHeader()->setStretchLastSection(false);
    m_more = new QLabel(QStringLiteral("只列出了前%1种商品,请您输入更完整的商品信息").arg(kLimit), this);
    m_more->setVisible(false);
    m_choose = new QPushButton(QStringLiteral("选择(&O)"), this);
    m_all = new QPushButton(QStringLiteral("全选择(&S)"), this);
    m_none = new QPushButton(QStringLiteral("全反选(&B)"), this);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    // No button is auto-default, so Enter is never taken as a button press; eventFilter decides
    // what it does.
    for (QPushButton *b : {m_choose, m_all, m_none, m_cancel}) b->setAutoDefault(false);
    m_all->setVisible(m_multi);
    m_none->setVisible(m_multi);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("商　品："), this));
    top->addWidget(m_goods, 1);
    top->addWidget(new QLabel(QStringLiteral("[回车/扫描]"), this));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_more);
    buttons->addStretch();
    buttons->addWidget(m_all);
    buttons->addWidget(m_none);
    buttons->addWidget(m_choose);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(buttons);
    resize(760, 440);

    m_goods->installEventFilter(this);
    m_grid->installEventFilter(this);
    // In multi mode a double click only toggles rows, and picking is left to the choose button.
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] {
        if (!m_multi) choose();
    });
    connect(m_choose, &QPushButton::clicked, this, &TfrmInfoSel::choose);
    connect(m_all, &QPushButton::clicked, m_grid, &QTableWidget::selectAll);
    connect(m_none, &QPushButton::clicked, m_grid, &QTableWidget::clearSelection);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    zv::PrepareForm(this);
}

void TfrmInfoSel::search(const QString &text)
{
    if (m_goods->text() != text) m_goods->setText(text);
    SqlFragment sql;
    // The search SQL is wrapped into the pick statement with a limit of kLimit + 1. When Guarded
    // reports a failure, the grid keeps what it showed before.
    if (!zvui::Guarded([&] { sql = QueryCondition::GoodsPickSql(DM().BuildGoodsSearchSql(text.trimmed()), kLimit + 1); }))
        return;
    fill(sql);
}

// The text " LIMIT kLimit+1" is appended, so the statement must end where a LIMIT clause may
// follow. Its parameters pass through unchanged.
void TfrmInfoSel::showStatement(const SqlFragment &statement)
{
    fill(SqlFragment(statement.sql + QStringLiteral(" LIMIT %1").arg(kLimit + 1), statement.params));
}

// Refills the grid from scratch. Cells are found by column name in the result record, so the
// statement may return the columns in any order, and a column it lacks gives empty cells.
void TfrmInfoSel::fill(const SqlFragment &sql)
{
    zvui::Guarded([&] {
        TDM &dm = DM();
        QSqlQuery q = dm.db().exec(sql.sql, sql.params);
        m_grid->setRowCount(0);
        QList<int> fields;
        for (const QString &c : shownColumns()) fields << q.record().indexOf(c);
        int row = 0;
        bool more = false;
        // Example: with kLimit 1000 and 1001 rows returned, rows 0 to 999 are filled. The 1001st
        // row only sets more, which shows the hint label.
        while (q.next()) {
            if (row == kLimit) {
                more = true;
                break;
            }
            m_grid->insertRow(row);
            for (int c = 0; c < fields.size(); ++c) {
                QString v = fields[c] < 0 ? QString() : q.value(fields[c]).toString();
                if (c == 6 && fields[c] >= 0) v = Money::fromVariant(q.value(fields[c])).toString();
                auto *item = new QTableWidgetItem(v);
                if (c >= 6) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                m_grid->setItem(row, c, item);
            }
            ++row;
        }
        m_more->setVisible(more);
    });
    // The dialog is grown only once it is visible; before that, showEvent does the fitting with
    // growth allowed.
    fitColumns(isVisible());
    if (m_grid->rowCount() > 0) {
        // Row 0 becomes current. Single mode also selects it, so Enter can take it at once, while
        // multi mode leaves no row selected.
        m_grid->setCurrentCell(0, 0, m_multi ? QItemSelectionModel::NoUpdate : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_grid->setFocus(Qt::OtherFocusReason);
    } else {
        // When nothing is found, focus returns to the edit with its text selected, so the next
        // typed code or scan replaces it.
        m_goods->setFocus(Qt::OtherFocusReason);
        m_goods->selectAll();
    }
}

void TfrmInfoSel::fitColumns(bool growDialog)
{
    QHeaderView *header = m_grid->horizontalHeader();
    int total = 0;
    for (int c = 0; c < m_grid->columnCount(); ++c) {
        // Each column takes the larger of the cells' width hint and the header's, so neither the
        // title nor the longest value is cut.
        const int w = std::max(static_cast<QAbstractItemView *>(m_grid)->sizeHintForColumn(c), header->sectionSizeHint(c));
        m_grid->setColumnWidth(c, w);
        total += w;
    }
    int room = m_grid->viewport()->width();
    if (growDialog && total > room) {
        const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
        // The dialog grows by the shortfall plus 2 pixels, capped 40 pixels short of the screen
        // width. Example: width 760, viewport 740 and columns totalling 900 give 760 + 160 + 2 =
        // 922.
        const int wider = std::min(width() + total - room + 2, screen.width() - 40);
        if (wider > width()) {
            resize(wider, height());
            if (x() + wider > screen.right()) move(std::max(screen.left(), screen.right() - wider), y());
            room = m_grid->viewport()->width();
        }
    }
    // Spare width goes to column 1, the name, so the columns fill the viewport exactly.
    if (total < room) m_grid->setColumnWidth(1, m_grid->columnWidth(1) + room - total);
}

void TfrmInfoSel::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    fitColumns(true);
}

void TfrmInfoSel::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // No growth is allowed here, because fitColumns itself calls resize, which comes back through
    // this handler.
    fitColumns(false);
}

void TfrmInfoSel::choose()
{
    QStringList numbers;
    if (m_multi) {
        // Rows are read in grid order, not in the order they were clicked. Each number is the text
        // of column 0.
        for (int row = 0; row < m_grid->rowCount(); ++row)
            if (m_grid->selectionModel()->isRowSelected(row, QModelIndex())) numbers << m_grid->item(row, 0)->text();
        if (numbers.isEmpty()) {
            Messages().error(QStringLiteral("您并没有选择任何商品,请您重新选择"));
            m_grid->setFocus(Qt::OtherFocusReason);
            return;
        }
    } else {
        const int row = m_grid->currentRow();
        if (row < 0) return;
        numbers << m_grid->item(row, 0)->text();
    }
    // Several numbers are joined by '|', so rows A01 and A07 give "A01|A07"; a single row gives
    // the bare number.
    m_result = numbers.join(QLatin1Char('|'));
    accept();
}

bool TfrmInfoSel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_goods) search(m_goods->text());   // a scan ends with Enter too
            else if (!m_multi) choose();
            else m_choose->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString TfrmInfoSel::Pick(QWidget *parent, const QString &text, bool multiSelect)
{
    // The dialog lives on the stack for one modal run. Cancel gives "<NONE>", the same text
    // m_result starts with.
    TfrmInfoSel dialog(multiSelect, parent);
    dialog.search(text);
    return dialog.exec() == QDialog::Accepted ? dialog.result() : QStringLiteral("<NONE>");
}

QString TfrmInfoSel::PickFrom(QWidget *parent, const SqlFragment &statement)
{
    TfrmInfoSel dialog(false, parent);
    dialog.showStatement(statement);
    return dialog.exec() == QDialog::Accepted ? dialog.result() : QStringLiteral("<NONE>");
}
