/*
 * A dialog that lists the pick values of one query condition. The constructor lays out a filter
 * edit and a sortable grid and calls reload, which builds the list with
 * QueryCondition::PickListSql from the filter text. reload runs again on every change of that text
 * and shows at most kPickLimit rows. choose takes the cell of the source's value column from the
 * current row and accepts. PickFor first asks ChoosePickSource which source applies, and opens
 * TfrmTreeSel instead when that source is a tree.
 */
#include "lists/ui/TfrmItemSel.h"

#include "core/MessageService.h"
#include "db/ZvError.h"
#include "core/TDM.h"
#include "core/ui/WindowHelpers.h"
#include "db/ZvError.h"
#include "db/Database.h"
#include "lists/ui/TfrmTreeSel.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTableWidget>
#include <QVBoxLayout>

// m_source.columns gives both the grid headers and the order in which reload reads the query's
// values by position, so the pick SQL must return its columns in that order.
TfrmItemSel::TfrmItemSel(Database &db, QueryCondition::PickSource source, SqlFragment pickerFilter,
                         const QString &item, QWidget *parent)
    : QDialog(parent), m_db(db), m_source(std::move(source)), m_pickerFilter(std::move(pickerFilter))
{
    setObjectName(QStringLiteral("frmItemSel"));
    setWindowTitle(QStringLiteral("可选条件 － ") + item);
    m_filter = new QLineEdit(this);
    m_grid = new QTableWidget(this);
    m_grid->setColumnCount(int(m_source.columns.size()));
    m_grid->setHorizontalHeaderLabels(m_source.columns);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->setVisible(false);
    // A click on a column title sorts by it, ascending and descending in turn.
    m_grid->setSortingEnabled(true);
    m_more = new QLabel(QStringLiteral("只列出了前%1项,请在[过滤]中输入更多内容").arg(QueryCondition::kPickLimit), this);
    m_more->setVisible(false);
    m_select = new QPushButton(QStringLiteral("选择(&S)"), this);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_select->setAutoDefault(false);
    m_cancel->setAutoDefault(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("过　滤："), m_filter);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_more);
    buttons->addStretch();
    buttons->addWidget(m_select);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    // Sources with more than two columns get a wider window.
    resize(m_source.columns.size() > 2 ? 640 : 360, 420);

    m_filter->installEventFilter(this);
    m_grid->installEventFilter(this);
    connect(m_filter, &QLineEdit::textChanged, this, &TfrmItemSel::reload);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &TfrmItemSel::choose);
    connect(m_select, &QPushButton::clicked, this, &TfrmItemSel::choose);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    reload();
}

void TfrmItemSel::reload()
{
    zvui::Guarded([&] {
        // When the picker's extra condition makes the statement fail, the list is read again
        // without it. With no extra condition, the error goes on to Guarded.
        const auto read = [&] {
            const SqlFragment withFilter = QueryCondition::PickListSql(m_db.dialect(), m_source, m_pickerFilter, m_filter->text());
            try {
                return m_db.exec(withFilter.sql, withFilter.params);
            } catch (const ZvError &) {
                // The extra condition does not fit this source: list without it.
                if (m_pickerFilter.isEmpty()) throw;
                const SqlFragment plain = QueryCondition::PickListSql(m_db.dialect(), m_source, {}, m_filter->text());
                return m_db.exec(plain.sql, plain.params);
            }
        };
        QSqlQuery q = read();
        // Sorting is off while rows are added. With sorting on, the grid can re-sort after each
        // cell is set, and the rest of a row's cells would land in other rows. Turning it back on
        // sorts by the chosen column.
        m_grid->setSortingEnabled(false);
        m_grid->setRowCount(0);
        int row = 0;
        bool more = false;
        while (q.next()) {
            // A row beyond kPickLimit only sets more, which shows the hint to narrow the filter.
            if (row == QueryCondition::kPickLimit) {
                more = true;
                break;
            }
            m_grid->insertRow(row);
            for (int c = 0; c < m_grid->columnCount(); ++c)
                m_grid->setItem(row, c, new QTableWidgetItem(q.value(c).toString()));
            ++row;
        }
        m_grid->setSortingEnabled(true);
        m_more->setVisible(more);
        if (row > 0) m_grid->selectRow(0);
    });
    // This runs outside Guarded, so after a failed query that left no rows the button is disabled
    // too.
    m_select->setEnabled(m_grid->rowCount() > 0);
}

void TfrmItemSel::choose()
{
    const int row = m_grid->currentRow();
    if (row < 0) return;
    // The value column is found by name among the columns, and column 0 is used when it is not
    // among them. currentRow counts rows as sorted on screen, so the item read is the one the
    // operator sees.
    const int valueColumn = int(m_source.columns.indexOf(m_source.value));
    m_value = m_grid->item(row, valueColumn < 0 ? 0 : valueColumn)->text();
    accept();
}

bool TfrmItemSel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter moves on: from the filter to the list, from the list to "选择(&S)".
            if (watched == m_filter) m_grid->setFocus(Qt::TabFocusReason);
            else if (m_select->isEnabled()) m_select->setFocus(Qt::TabFocusReason);
            else m_cancel->setFocus(Qt::TabFocusReason);
            // The key is consumed, so Enter never reaches the dialog's own default handling.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString TfrmItemSel::PickFor(QWidget *parent, Database &db, const QVector<LookupField> &lookups,
                             const QueryColumn &column, const QString &searched, bool searchedIsStatement,
                             const SqlFragment &pickerFilter)
{
    QueryCondition::PickSource source;
    // A failure while choosing the source is reported by Guarded and gives an empty answer, as
    // cancel does.
    if (!zvui::Guarded([&] {
            source = QueryCondition::ChoosePickSource(db, lookups, column.name, searched, searchedIsStatement);
        }))
        return QString();
    // A tree source opens TfrmTreeSel on the table, and the answer is then the node's path joined
    // by '/'.
    if (source.tree) {
        TfrmTreeSel tree(db, source.table, parent);
        return tree.exec() == QDialog::Accepted ? tree.path() : QString();
    }
    TfrmItemSel dialog(db, source, pickerFilter, column.caption, parent);
    return dialog.exec() == QDialog::Accepted ? dialog.value() : QString();
}
