/*
 * Shows a table's rows one page at a time in a grid, with commands to query, add, modify, delete,
 * export to Excel and print, plus per-page money sums, grouping by a dragged heading, and record
 * and sum totals in the status bar. Every read works on a copy of the paging state (TPageShow)
 * that replaces m_pages only after it succeeds, and Guard turns a failure into one message, so the
 * last good page stays shown. After each successful read, showPage redraws everything in a fixed
 * order. The query dialog and the Excel handler are process-wide hooks set through static setters.
 */
#include "lists/ui/TListWindow.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/WindowHelpers.h"
#include "db/Database.h"
#include "db/Money.h"
#include "db/ZvError.h"
#include "framework/FormServices.h"
#include "lists/ListRows.h"
#include "lists/ui/GroupPanel.h"
#include "lists/ui/RunQueryDialog.h"
#include "lists/ui/TfrmReportPreview.h"

#include <QAction>
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// A function-local static shared by every list window; while it is empty, queryCommand falls back
// to StandardQueryDialog.
TListWindow::QueryDialogFn &QueryDialog()
{
    static TListWindow::QueryDialogFn f;
    return f;
}
// A process-wide export hook; while it is empty, the Excel commands stay disabled and excelCommand
// does nothing.
TListWindow::ExcelHandlerFn &ExcelHandler()
{
    static TListWindow::ExcelHandlerFn f;
    return f;
}
QString QueryErrorText() { return QStringLiteral("您所入的查询信息有误,请您重新输入"); }

// The query dialog on the window's table (lists pass no base condition, so
// the answer starts with "N:" or "Y:").
QString StandardQueryDialog(QWidget *parent, const QString &table, const QStringList &excluded = {},
                            const QString &source = {})
{
    QueryDialogOptions o;
    o.source = table;
    // With a source, the dialog queries the statement "select * from <source>" instead of the bare
    // table name.
    if (!source.isEmpty()) {
        o.source = QStringLiteral("select * from ") + source;
        o.sourceIsStatement = true;
    }
    o.excludedColumns += excluded;
    return RunQueryDialog(parent, o);
}
// Runs a step of the window; a failure is shown once (a sentence first,
// the database's own text below it) and false comes back.
template <typename F>
bool Guard(const QString &what, F &&f)
{
    // Only ZvError and std::exception are caught; any other exception type leaves Guard and
    // reaches the caller.
    try {
        f();
        return true;
    } catch (const ZvError &e) {
        Messages().error(what + QStringLiteral("\n") + e.message());
    } catch (const std::exception &e) {
        // The text of what() is converted from the local 8-bit encoding.
        Messages().error(what + QStringLiteral("\n") + QString::fromLocal8Bit(e.what()));
    }
    return false;
}

QString ReadFailed() { return QStringLiteral("读取列表数据失败，列表仍显示上次读到的内容。"); }

} // namespace

void TListWindow::SetQueryDialog(QueryDialogFn dialog) { QueryDialog() = std::move(dialog); }
void TListWindow::SetExcelHandler(ExcelHandlerFn handler) { ExcelHandler() = std::move(handler); }

TListWindow::TListWindow(const ListWindowSetup &setup, QWidget *parent) : QWidget(parent), m_setup(setup)
{
    // What the operator may not see is neither shown nor queried.
    m_setup.columns.removeIf([this](const ListColumn &c) { return withholds(c.field); });
    // Each withheld column is also added to queryExcluded, at most once, so the query dialog
    // cannot filter on it either.
    for (const QString &c : m_setup.withheldColumns)
        if (!m_setup.queryExcluded.contains(c)) m_setup.queryExcluded << c;
    setObjectName(setup.objectName);
    setWindowTitle(setup.caption);
    m_model = new TPageModel(&m_pages, this);
    m_model->setTable(m_setup.table);
    m_model->setColumns(m_setup.columns);
    // The paging state is reset before build and updateStates, which read the page flags and
    // counts from m_pages.
    m_pages.ResetPaging();
    build();
    updateStates();
}

TListWindow::~TListWindow() = default;

void TListWindow::build()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_tools = new QToolBar(this);
    m_tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Actions are stored under their trimmed caption, so " 查询 " is later found as "查询"; a
    // read-only list never creates 新增, 修改 or 删除.
    auto add = [&](const QString &caption, std::function<void()> slot) {
        QAction *a = m_tools->addAction(caption);
        connect(a, &QAction::triggered, this, [slot] { slot(); });
        m_commands.insert(caption.trimmed(), a);
        return a;
    };
    add(QStringLiteral(" 查询 "), [this] { queryCommand(); });
    add(QStringLiteral(" 全部 "), [this] { allCommand(); });
    if (!m_setup.readOnlyList) {
        m_tools->addSeparator();
        add(QStringLiteral(" 新增 "), [this] { newCommand(); });
        add(QStringLiteral(" 修改 "), [this] { modifyCommand(); });
        add(QStringLiteral(" 删除 "), [this] { deleteCommand(); });
    }
    m_tools->addSeparator();
    add(QStringLiteral(" Excel "), [this] { excelCommand(); });
    add(QStringLiteral(" 打印 "), [this] { printCommand(); });
    m_tools->addSeparator();
    add(QStringLiteral(" 退出 "), [this] { zvui::CloseWindow(this); });
    layout->addWidget(m_tools);

    m_grid = new QTableView(this);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setAlternatingRowColors(true);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    connect(m_grid, &QTableView::doubleClicked, this, [this] { rowActivated(); });
    // Clicking a heading toggles the sort: the first click on field A sorts ascending, a second
    // click on A sorts descending, a third sorts ascending again, and a click on another field
    // starts ascending.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        const QString field = m_model->fieldOf(section);
        const bool desc = m_sortField == field && !m_sortDescending;
        m_sortField = field;
        m_sortDescending = desc;
        // The sort is also remembered in m_sortField and m_sortDescending, so showPage reapplies
        // it to every page read later, and AllRows and printCommand use it for the full row set.
        m_model->sort(section, desc ? Qt::DescendingOrder : Qt::AscendingOrder);
        m_grid->horizontalHeader()->setSortIndicatorShown(true);
        m_grid->horizontalHeader()->setSortIndicator(section, desc ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
    // The grouping panel above the grid: a heading dragged there groups
    // the rows shown by that column.
    m_groupPanel = new GroupPanel(this);
    m_groupPanel->setHandler([this](const QString &field) { groupBy(field); });
    layout->addWidget(m_groupPanel);
    // The header viewport is filtered so that eventFilter can start a drag of a heading onto the
    // group panel.
    m_grid->horizontalHeader()->viewport()->installEventFilter(this);
    layout->addWidget(m_grid, 1);
    // The grouped rows, laid over the grid while a column is grouped.
    m_groupView = new QTreeWidget(m_grid);
    m_groupView->setObjectName(QStringLiteral("GroupView"));
    m_groupView->setAlternatingRowColors(true);
    m_groupView->hide();
    m_grid->installEventFilter(this);
    connect(m_groupView, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        // Group heading items have no parent, so only a row item moves the grid selection to its
        // key.
        if (item && item->parent()) selectKey(item->data(0, Qt::UserRole).toLongLong());
    });
    connect(m_groupView, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (item && item->parent()) rowActivated();
    });
    // The footer: the sums of the money columns over the rows shown.
    m_footer = new QLabel(this);
    m_footer->setObjectName(QStringLiteral("ListFooter"));
    m_footer->setContentsMargins(8, 2, 8, 2);
    m_footer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The sums of a list with many money columns wrap instead of widening
    // the window past the screen.
    m_footer->setWordWrap(true);
    layout->addWidget(m_footer);

    m_panel = new QWidget(this);
    auto *panel = new QHBoxLayout(m_panel);
    panel->setContentsMargins(6, 3, 6, 3);
    // Page buttons are kept by their exact caption; updateStates looks up these four captions by
    // value.
    auto pageButton = [&](const QString &caption, void (TListWindow::*slot)()) {
        auto *b = new QPushButton(caption, m_panel);
        connect(b, &QPushButton::clicked, this, slot);
        m_pageButtons.insert(caption, b);
        panel->addWidget(b);
    };
    pageButton(QStringLiteral("第一页"), &TListWindow::firstPage);
    pageButton(QStringLiteral("上一页"), &TListWindow::priorPage);
    pageButton(QStringLiteral("下一页"), &TListWindow::nextPage);
    pageButton(QStringLiteral("最后一页"), &TListWindow::lastPage);
    panel->addSpacing(20);
    panel->addWidget(new QLabel(QStringLiteral("总页数:"), m_panel));
    m_pageCountLabel = new QLabel(QStringLiteral("0"), m_panel);
    panel->addWidget(m_pageCountLabel);
    panel->addSpacing(12);
    panel->addWidget(new QLabel(QStringLiteral("当前页:"), m_panel));
    m_currentPageLabel = new QLabel(QStringLiteral("0"), m_panel);
    panel->addWidget(m_currentPageLabel);
    panel->addStretch(1);
    layout->addWidget(m_panel);

    m_status = new QStatusBar(this);
    m_status->setSizeGripEnabled(false);
    // Labels come in caption/value pairs: the record count first, then one pair per sum caption.
    // With two sum captions, the values sit at indexes 1, 3 and 5.
    QStringList captions{QStringLiteral("总记录数:")};
    captions += m_setup.sumCaptions;
    for (const QString &c : captions) {
        auto *caption = new QLabel(c, m_status);
        auto *value = new QLabel(QStringLiteral("0"), m_status);
        value->setMinimumWidth(80);
        m_status->addWidget(caption);
        m_status->addWidget(value);
        m_statusLabels << caption << value;
    }
    layout->addWidget(m_status);
    resize(900, 600);
}

QPushButton *TListWindow::pageButton(const QString &caption) const { return m_pageButtons.value(caption); }

QStringList TListWindow::statusTexts() const
{
    QStringList r;
    for (QLabel *l : m_statusLabels) r << l->text();
    return r;
}

bool TListWindow::canWrite() const
{
    // Writing requires a list that is not read-only and a non-empty write right that HasRight
    // grants; if HasDM() is false, the answer is always false.
    if (m_setup.readOnlyList || m_setup.writeRight.isEmpty() || !HasDM()) return false;
    return DM().HasRight(m_setup.writeRight);
}

QString TListWindow::ReportTitle() const
{
    return m_setup.reportTitle.isEmpty() ? m_setup.caption : m_setup.reportTitle;
}

// The statement is built as "select <selectList or *> from <source or quoted table>". A where
// clause is added only when the fixed condition ANDed with the given one is non-empty, and then
// the optional order by. The combined parameters overwrite *params.
QString TListWindow::statement(const SqlFragment &condition, QVariantList *params) const
{
    const SqlFragment where = SqlFragment::andOf(m_setup.fixedCondition, condition);
    QString sql = QStringLiteral("select ") + (m_setup.selectList.isEmpty() ? QStringLiteral("*") : m_setup.selectList)
                  + QStringLiteral(" from ") + (m_setup.source.isEmpty() ? Dialect::quoteIdent(m_setup.table) : m_setup.source);
    if (!where.isEmpty()) sql += QStringLiteral(" where ") + where.sql;
    if (!m_setup.order.isEmpty()) sql += QStringLiteral(" order by ") + m_setup.order;
    *params = where.params;
    return sql;
}

bool TListWindow::reload(const SqlFragment &condition)
{
    return Guard(ReadFailed(), [&] { load(condition); });
}

// Throws on a failed read; reload and queryCommand are the callers that catch it.
void TListWindow::load(const SqlFragment &condition)
{
    // The paging state changes only once the count and the first page were
    // read, so a failure keeps the last good page.
    TPageShow trial = m_pages;
    trial.AdoConnection = &DM().db();
    trial.isAutoSplict = true;
    trial.WalkFromPart = m_setup.walkSource;
    trial.AntSqlStr = statement(condition, &trial.AntParams);
    trial.ResetPaging();
    // The page size is set after ResetPaging, and the count and sums are read before the first
    // page is shown.
    trial.setPageSize(DM().Param.Pagesize);
    const QStringList sums = trial.CountWithSums(m_setup.sums);
    trial.ShowFirstPage();
    m_pages = trial;
    m_condition = condition;
    m_sums = sums;
    showPage();
}

bool TListWindow::withholds(const QString &column) const
{
    // The name is trimmed and reduced by Dialect::bareName, then compared case-insensitively, so
    // "Amount" matches a withheld "amount".
    const QString bare = Dialect::bareName(column.trimmed());
    for (const QString &c : m_setup.withheldColumns)
        if (c.compare(bare, Qt::CaseInsensitive) == 0) return true;
    return false;
}

bool TListWindow::refreshPage()
{
    // The key is captured before the reread, so the same record can be selected again if it is
    // still on the page.
    const qint64 key = currentKey();
    const bool ok = Guard(ReadFailed(), [&] {
        TPageShow trial = m_pages;
        const qint64 first = trial.FirstKey;
        const int page = trial.CurrentPage;
        const QStringList sums = trial.CountWithSums(m_setup.sums);
        // Three cases pick the page. No rows, no first key, or page 1 show the first page. A first
        // key still within MaxKey rereads from that key. Otherwise the last page is shown.
        if (trial.AllCount == 0 || first < 0 || page <= 1) {
            trial.ShowFirstPage();
        } else if (first <= trial.MaxKey) {
            // The page again from where it began: rows that left it make
            // room for the rows after them, under the same page number.
            trial.CurrentPage = page - 1;
            // CurrentPage and LastKey are set as if the previous page had ended just before the
            // old first key, so that ShowNextPage starts at that key again.
            trial.LastKey = first - 1;
            trial.ShowNextPage();
        } else {
            // Nothing is left from the page on: the page before it.
            trial.CurrentPage = trial.PageCount + 1;
            trial.ShowPriorPage();
        }
        m_pages = trial;
        m_sums = sums;
    });
    if (!ok) return false;
    showPage();
    selectKey(key);
    return true;
}

// Each non-empty field of the request replaces the window's setup; buttons named in hiddenButtons
// are hidden by their trimmed caption. The request's condition is then loaded, and a failure is
// shown by reload.
void TListWindow::applyCommand(const CommandRequest &request)
{
    for (const QString &b : request.hiddenButtons)
        if (QAction *a = commandAction(b.trimmed())) a->setVisible(false);
    if (!request.order.isEmpty()) m_setup.order = request.order;
    if (!request.windowCaption.isEmpty()) setWindowTitle(request.windowCaption);
    if (!request.baseCondition.isEmpty()) m_setup.fixedCondition = request.baseCondition;
    reload(request.condition);
}

template <typename F>
bool TListWindow::pageAction(F &&f)
{
    // f works on a copy, so a failed page read leaves m_pages and the grid on the last good page.
    const bool ok = Guard(ReadFailed(), [&] {
        TPageShow trial = m_pages;
        f(trial);
        m_pages = trial;
    });
    if (ok) showPage();
    return ok;
}

void TListWindow::firstPage() { pageAction([](TPageShow &p) { p.ShowFirstPage(); }); }
void TListWindow::priorPage() { pageAction([](TPageShow &p) { p.ShowPriorPage(); }); }
void TListWindow::nextPage() { pageAction([](TPageShow &p) { p.ShowNextPage(); }); }
void TListWindow::lastPage() { pageAction([](TPageShow &p) { p.ShowLastPage(); }); }

void TListWindow::showPage()
{
    // Only the rows of the current page are sorted in memory, so the sort has to be reapplied
    // after every read.
    if (!m_sortField.isEmpty()) m_pages.SortPageBy(m_sortField, m_sortDescending);
    m_model->pageChanged();
    // The key column stays in the model for keyOf and pageRow but is never shown.
    m_grid->setColumnHidden(m_model->keyColumn(), true);
    // Each column as wide as its heading and the values of the page need
    // (at least the window's width for it, at most a third of a wide
    // screen); long texts (memo columns) keep their width.
    const auto &cols = m_model->columns();
    QHeaderView *header = m_grid->horizontalHeader();
    for (int i = 0; i < cols.size(); ++i) {
        int w = cols[i].width;
        // Width is max(configured, min(600, max(heading hint, content hint))). With a configured
        // width of 80, a hint of 120 gives 120 and a hint of 900 gives 600; a memo column keeps
        // its 80.
        if (!cols[i].memo) w = std::max(w, std::min(600, std::max(header->sectionSizeHint(i),
                                                                   static_cast<QAbstractItemView *>(m_grid)->sizeHintForColumn(i))));
        if (w > 0) m_grid->setColumnWidth(i, w);
    }
    // The first row is selected so that currentKey has a row for modify and delete right after a
    // read.
    if (m_model->rowCount() > 0) m_grid->selectRow(0);
    refreshTotals();
    fillFooter();
    fillGroups();
    updateStates();
    // pageShown is called only after totals, footer, groups and command states all match the new
    // page.
    pageShown();
}

QVector<int> TListWindow::moneyColumns() const
{
    QVector<int> r;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (c == m_model->keyColumn()) continue;
        const QString field = m_model->fieldOf(c);
        const int kind = TPageModel::ColumnKind(m_setup.table, field);
        // A column counts as money when its kind is Money, or when its kind is unknown (negative)
        // and TPageShow::IsMoneyColumn accepts its name.
        if (kind == int(ColType::Money) || (kind < 0 && TPageShow::IsMoneyColumn(field))) r << c;
    }
    return r;
}

namespace {
// The sum of a money column over some page rows, "0.00".
QString SumOf(const TPageShow &pages, const QString &field, const QList<int> &rows)
{
    Money sum;
    for (const int r : rows) sum = sum + Money::fromVariant(pages.Page.value(r, field));
    return sum.toString();
}
} // namespace

void TListWindow::fillFooter()
{
    const QVector<int> money = moneyColumns();
    m_footer->setVisible(!money.isEmpty());
    if (money.isEmpty()) return;
    QList<int> rows;
    // The footer sums every row of the current page only, not every record the condition matches.
    for (int r = 0; r < m_pages.Page.rows.size(); ++r) rows << r;
    QStringList parts{QStringLiteral("本页合计:")};
    for (const int c : money)
        parts << m_model->headerData(c, Qt::Horizontal).toString() + QStringLiteral(":") + SumOf(m_pages, m_model->fieldOf(c), rows);
    // Parts are joined by two spaces after the "本页合计:" heading.
    m_footer->setText(parts.join(QStringLiteral("  ")));
}

void TListWindow::groupBy(const QString &field)
{
    int column = -1;
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (c != m_model->keyColumn() && m_model->fieldOf(c) == field) column = c;
    m_groupField = column >= 0 ? field : QString();
    m_groupPanel->showGrouped(column >= 0 ? m_model->headerData(column, Qt::Horizontal).toString() : QString());
    fillGroups();
}

void TListWindow::fillGroups()
{
    m_groupView->clear();
    if (m_groupField.isEmpty()) {
        m_groupView->hide();
        return;
    }
    // Relies on the key being the model's last column; the groups leave it out.
    const int shownColumns = m_model->columnCount() - 1;   // (the key is last)
    QStringList headings;
    for (int c = 0; c < shownColumns; ++c) headings << m_model->headerData(c, Qt::Horizontal).toString();
    m_groupView->setColumnCount(shownColumns);
    m_groupView->setHeaderLabels(headings);
    int groupColumn = 0;
    // If the field is not among the shown columns, grouping falls back to column 0.
    for (int c = 0; c < shownColumns; ++c)
        if (m_model->fieldOf(c) == m_groupField) groupColumn = c;
    // The groups in the order of their first row in the grid.
    QStringList values;
    // A QHash has no order, so the values list keeps each group's first appearance in the grid.
    QHash<QString, QList<int>> rows;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QString v = m_model->index(r, groupColumn).data().toString();
        if (!rows.contains(v)) values << v;
        rows[v] << m_model->pageRow(r);
    }
    const QVector<int> money = moneyColumns();
    const QString heading = m_model->headerData(groupColumn, Qt::Horizontal).toString();
    for (const QString &v : values) {
        auto *group = new QTreeWidgetItem(m_groupView);
        // A group heading reads like "<heading>: <value> (3条)"; an empty value shows as "(空)".
        group->setText(0, QStringLiteral("%1: %2 (%3条)").arg(heading, v.isEmpty() ? QStringLiteral("(空)") : v).arg(rows[v].size()));
        for (const int c : money) {
            // A money column outside the shown range is skipped, so the key column is never
            // summed.
            if (c >= shownColumns) continue;
            group->setText(c, SumOf(m_pages, m_model->fieldOf(c), rows[v]));
            group->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        }
        QFont bold = group->font(0);
        bold.setBold(true);
        for (int c = 0; c < shownColumns; ++c) group->setFont(c, bold);
        group->setFirstColumnSpanned(false);
        for (const int r : rows[v]) {
            auto *item = new QTreeWidgetItem(group);
            for (int c = 0; c < shownColumns; ++c) item->setText(c, m_model->index(r, c).data().toString());
            // The key is stored in the item's UserRole; the currentItemChanged handler reads it to
            // select the matching grid row.
            item->setData(0, Qt::UserRole, m_pages.keyOf(r));
        }
        group->setExpanded(true);
    }
    // The group view copies the grid's column widths, and the first column is at least 220 wide to
    // fit the group headings and the tree indentation.
    for (int c = 0; c < shownColumns; ++c) m_groupView->setColumnWidth(c, std::max(m_grid->columnWidth(c), c == 0 ? 220 : 0));
    m_groupView->setGeometry(m_grid->rect());
    m_groupView->show();
    m_groupView->raise();
}

bool TListWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::Resize) {
        m_groupView->setGeometry(m_grid->rect());
    } else if (watched == m_grid->horizontalHeader()->viewport()) {
        // A heading pulled up out of the header onto the grouping panel.
        QHeaderView *header = m_grid->horizontalHeader();
        if (event->type() == QEvent::MouseButtonPress) {
            auto *e = static_cast<QMouseEvent *>(event);
            // A press with any button other than the left one clears m_dragSection, so no drag can
            // start from it.
            m_dragSection = e->button() == Qt::LeftButton ? header->logicalIndexAt(e->position().toPoint()) : -1;
            m_dragStart = e->position().toPoint();
        } else if (event->type() == QEvent::MouseMove && m_dragSection >= 0) {
            auto *e = static_cast<QMouseEvent *>(event);
            // A drag starts only when the pointer has left the header upward (y < 0) and has moved
            // at least the platform drag distance since the press.
            if ((e->buttons() & Qt::LeftButton) && e->position().toPoint().y() < 0
                && (e->position().toPoint() - m_dragStart).manhattanLength() >= QApplication::startDragDistance()) {
                const QString field = m_model->fieldOf(m_dragSection);
                // The section is cleared before exec, so moves that arrive during the drag cannot
                // start another drag.
                m_dragSection = -1;
                auto *drag = new QDrag(header);
                auto *mime = new QMimeData;
                mime->setData(GroupPanel::MimeType(), field.toUtf8());
                // The drag text is the heading under the press point, which the group panel can
                // show.
                mime->setText(m_model->headerData(header->logicalIndexAt(m_dragStart), Qt::Horizontal).toString());
                drag->setMimeData(mime);
                drag->exec(Qt::MoveAction);
                // Returning true consumes the move, so the header does not also process it.
                return true;
            }
        } else if (event->type() == QEvent::MouseButtonRelease) {
            m_dragSection = -1;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TListWindow::refreshTotals()
{
    // Needs at least the record-count pair; fewer labels means there is nothing to fill.
    if (m_statusLabels.size() < 2) return;
    m_statusLabels[1]->setText(QString::number(m_pages.AllCount));
    // Sum i goes to label 3 + 2i. A sum that CountWithSums did not return shows "0".
    for (int i = 0; i < m_setup.sumCaptions.size() && 3 + 2 * i < m_statusLabels.size(); ++i)
        m_statusLabels[3 + 2 * i]->setText(i < m_sums.size() ? m_sums[i] : QStringLiteral("0"));
}

void TListWindow::updateStates()
{
    const bool rows = m_pages.AllCount > 0;
    const bool write = canWrite();
    auto set = [&](const QString &c, bool on) {
        // Actions that were never created, such as 新增 on a read-only list or the import menu
        // before setImportCommand, are skipped.
        if (QAction *a = commandAction(c)) a->setEnabled(on);
    };
    set(QStringLiteral("新增"), write);
    set(QStringLiteral("修改"), rows && write);
    set(QStringLiteral("删除"), rows && write);
    set(QStringLiteral("打印"), rows);
    set(QStringLiteral("Excel"), (rows && bool(ExcelHandler())) || m_importer);
    set(QStringLiteral("导出EXCEL表"), rows && bool(ExcelHandler()));
    set(QStringLiteral("EXCEL表导入"), write);
    if (QAction *a = commandAction(QStringLiteral("Excel")); a && !ExcelHandler())
        a->setToolTip(QStringLiteral("功能建设中"));
    m_pageButtons.value(QStringLiteral("第一页"))->setEnabled(m_pages.FirstEnabled);
    m_pageButtons.value(QStringLiteral("最后一页"))->setEnabled(m_pages.LastEnabled);
    m_pageButtons.value(QStringLiteral("上一页"))->setEnabled(m_pages.PriorEnabled);
    m_pageButtons.value(QStringLiteral("下一页"))->setEnabled(m_pages.NextEnabled);
    m_pageCountLabel->setText(QString::number(m_pages.PageCount));
    m_currentPageLabel->setText(QString::number(m_pages.CurrentPage));
    // panelVisible decides whether the paging bar is shown.
    m_panel->setVisible(m_pages.panelVisible());
}

void TListWindow::queryCommand()
{
    const QString answer = QueryDialog() ? QueryDialog()(this, m_setup.table)
                                         : StandardQueryDialog(this, m_setup.table, m_setup.queryExcluded, m_setup.source);
    // An empty or cancelled answer leaves the list unchanged.
    if (answer.trimmed().isEmpty()) return;
    // The first two characters ("N:" or "Y:") are dropped before the rest is taken as the
    // condition.
    const SqlFragment given(answer.mid(2));
    if (given.isEmpty()) return;
    // A new condition replaces the current one; any other answer narrows it
    // (or stands alone when there is none).
    const SqlFragment condition = answer.startsWith(QLatin1String("N:")) ? given : SqlFragment::andOf(given, narrowingBase());
    try {
        load(condition);
    } catch (const std::exception &) {
        // Any failure of this query is shown as one fixed message asking for new input, and
        // conditionQueried is not called.
        Messages().error(QueryErrorText());
        return;
    }
    conditionQueried(condition);
}

void TListWindow::allCommand()
{
    // Clearing the sort means the next page keeps the statement's order.
    m_sortField.clear();
    m_grid->horizontalHeader()->setSortIndicatorShown(false);
    // An empty condition still keeps the fixed condition, which statement always ANDs in.
    reload(SqlFragment());
}

qint64 TListWindow::currentKey() const
{
    const QModelIndex i = m_grid->currentIndex();
    // Returns -1 when no cell is current; the callers treat a negative key as "no record".
    if (!i.isValid()) return -1;
    return m_pages.keyOf(i.row());
}

void TListWindow::selectKey(qint64 key)
{
    // A key that is not on the current page selects nothing.
    const int row = m_pages.rowOfKey(key);
    if (row >= 0) m_grid->selectRow(row);
}

// Opens nothing here; the commands call it and then decide in afterRecordWindow whether to reread.
void TListWindow::openRecord(qint64, bool) {}

QString TListWindow::deleteLogText(int pageRow) const
{
    return QStringLiteral("删除[%1],ID:%2").arg(m_setup.caption).arg(m_pages.keyOf(pageRow));
}

void TListWindow::newCommand()
{
    if (!canWrite()) return;
    // Reset so that a key left over from an earlier add is not selected after this one.
    m_addedKey = -1;
    // PostState is set to "C" before the record window opens; afterRecordWindow reacts only if it
    // comes back as "P".
    DM().PostState = QStringLiteral("C");
    openRecord(-1, false);
    afterRecordWindow(true, -1);
}

void TListWindow::modifyCommand()
{
    // Modify needs the write right, at least one record and a current row with a key.
    if (!canWrite() || m_pages.AllCount <= 0) return;
    const qint64 key = currentKey();
    if (key < 0) return;
    DM().PostState = QStringLiteral("C");
    openRecord(key, false);
    afterRecordWindow(false, key);
}

void TListWindow::rowActivated()
{
    if (m_pages.Page.rows.isEmpty()) return;
    const qint64 key = currentKey();
    if (key < 0) return;
    // Without the write right the record opens read-only.
    const bool readOnly = !canWrite();
    DM().PostState = QStringLiteral("C");
    openRecord(key, readOnly);
    // A read-only view cannot change anything, so nothing is reread afterwards.
    if (!readOnly) afterRecordWindow(false, key);
}

void TListWindow::afterRecordWindow(bool adding, qint64 id)
{
    if (DM().PostState != QLatin1String("P")) return;
    // Reset to "C" so that a later call does not reread for the same save again.
    DM().PostState = QStringLiteral("C");
    if (adding) {
        // Every row (the window's own condition kept), on the last page,
        // where the new row is: it is selected wherever the grid's sort puts it.
        if (!reload(SqlFragment())) return;
        // The list is reloaded with an empty condition and moved to the last page, where the new
        // row is expected to be.
        lastPage();
        // m_addedKey is used when it is set and on the page; otherwise the page's LastKey is used.
        const qint64 key = m_addedKey >= 0 && m_pages.rowOfKey(m_addedKey) >= 0 ? m_addedKey : m_pages.LastKey;
        if (m_pages.rowOfKey(key) >= 0) selectKey(key);
        else if (m_model->rowCount() > 0) m_grid->selectRow(m_model->rowCount() - 1);
    } else {
        // The page again, its totals counted again; a row that left the
        // condition leaves the page as after a deletion.
        refreshPage();
        // The record is selected again by its key after the page is reread.
        selectKey(id);
    }
}

void TListWindow::deleteCommand()
{
    if (!canWrite() || m_pages.AllCount <= 0) return;
    const QModelIndex i = m_grid->currentIndex();
    if (!i.isValid()) return;
    const int row = i.row();
    const qint64 key = m_pages.keyOf(row);
    // The hook allowDelete can refuse the row before the user is asked to confirm.
    if (key < 0 || !allowDelete(row)) return;
    if (!Messages().question(QStringLiteral("您确定要删除当前的记录信息么？"))) return;
    // The log text is built while the row is still on the page, because it reads that row's key.
    const QString logText = deleteLogText(row);
    if (!Guard(QStringLiteral("删除记录失败，记录没有被删除。"), [&] {
            // The log entry and the deletion are committed together in one transaction; on a
            // failure Guard shows the message, and the page and sums are left as they were.
            Transaction tx(DM().db());
            DM().WriteLog(logText);
            ListRows::DeleteById(DM().db(), m_setup.table, key, Dialect::bareName(m_pages.MainID));
            tx.commit();
        }))
        return;
    Guard(ReadFailed(), [&] {
        TPageShow trial = m_pages;
        // The deleted row is removed from the copy and the count and sums are read again; showPage
        // runs even if that reread fails.
        trial.RowDeleted(row);
        m_sums = trial.CountWithSums(m_setup.sums);
        m_pages = trial;
    });
    showPage();
}

RowSet TListWindow::AllRows()
{
    // Works on a copy, so reading every row does not move the window's paging. The rows are sorted
    // like the grid.
    TPageShow all = m_pages;
    return all.AllRows(m_sortField, m_sortDescending);
}

ReportDefinition TListWindow::reportDefinition(const RowSet &rows) const
{
    ReportDefinition def;
    def.title = ReportTitle();
    QVector<ListColumn> cols = m_setup.columns;
    // With no configured columns, every column of the row set is reported except the key and the
    // withheld ones, each headed by its own name.
    if (cols.isEmpty()) {
        const QString key = Dialect::bareName(m_pages.MainID);
        for (const QString &c : rows.columns)
            if (c.compare(key, Qt::CaseInsensitive) != 0 && !withholds(c)) cols << ListColumn{c, c};
    }
    QVector<int> source, kinds;
    for (const ListColumn &c : cols) {
        kinds << TPageModel::ColumnKind(m_setup.table, c.field);
        // Report widths are at least 30.
        def.columns << ReportColumn{c.heading.isEmpty() ? c.field : c.heading, double(std::max(c.width, 30)), c.memo,
                                    TPageShow::IsMoneyColumn(c.field), zv::IsCodeColumn(c.field)};
        source << rows.indexOf(c.field);
    }
    def.rows.reserve(rows.rows.size());
    for (const auto &row : rows.rows) {
        QStringList cells;
        for (int i = 0; i < cols.size(); ++i)
            cells << (source[i] >= 0 ? TPageModel::CellText(row[source[i]], cols[i].field, kinds[i]) : QString());
        def.rows << cells;
    }
    // Totals are added only when the list has sum captions. The record count comes from the rows
    // printed, and the sums from the last counted m_sums.
    if (!m_setup.sumCaptions.isEmpty()) {
        QStringList parts{QStringLiteral("合计  总记录数:%1").arg(rows.rows.size())};
        for (int i = 0; i < m_setup.sumCaptions.size(); ++i)
            parts << m_setup.sumCaptions[i] + (i < m_sums.size() ? m_sums[i] : QString());
        def.totals = parts.join(QStringLiteral("  "));
    }
    return def;
}

ReportDefinition TListWindow::ColumnsReport(const QString &title, const QVector<std::pair<QString, QString>> &columns,
                                           const QStringList &money, const QStringList &dates, const QStringList &flags,
                                           const RowSet &rows)
{
    ReportDefinition def;
    def.title = title;
    QVector<int> source;
    for (const auto &[heading, field] : columns) {
        const bool memo = field == QStringLiteral("备注");
        // A field named "备注" becomes a 160-wide memo column, every other field is 100 wide, and a
        // field ending in "编号" is marked as a code column.
        def.columns << ReportColumn{heading, memo ? 160.0 : 100.0, memo, money.contains(field), field.endsWith(QStringLiteral("编号"))};
        source << rows.indexOf(field);
    }
    def.rows.reserve(rows.rows.size());
    for (const auto &row : rows.rows) {
        QStringList cells;
        for (int i = 0; i < columns.size(); ++i) {
            const QString &field = columns[i].second;
            const QVariant v = source[i] >= 0 ? row[source[i]] : QVariant();
            // Formatting is chosen in this order: money first, then date (yyyy-MM-dd), then flag
            // (√ or ×), otherwise CellText.
            if (money.contains(field)) cells << Money::fromVariant(v).toString();
            else if (dates.contains(field)) cells << Database::toDateTime(v).date().toString(QStringLiteral("yyyy-MM-dd"));
            else if (flags.contains(field)) cells << (Database::toBool(v) ? QStringLiteral("√") : QStringLiteral("×"));
            else cells << TPageModel::CellText(v, field);
        }
        def.rows << cells;
    }
    return def;
}

Money TListWindow::ColumnSum(const RowSet &rows, const QString &column)
{
    const int c = rows.indexOf(column);
    Money total;
    // A column that is missing from the row set sums to a default Money.
    if (c < 0) return total;
    for (const auto &row : rows.rows) total += Money::fromVariant(row[c]);
    return total;
}

void TListWindow::printCommand()
{
    if (m_pages.AllCount <= 0) return;
    RowSet rows;
    QStringList columns;
    for (const ListColumn &c : m_setup.columns) columns << c.field;
    if (!Guard(ReadFailed(), [&] {
            TPageShow all = m_pages;
            // Only the configured fields are read, in the grid's current sort order.
            rows = all.AllRows(m_sortField, m_sortDescending, columns);
        }))
        return;
    // The preview is modal and is destroyed when exec returns.
    TfrmReportPreview preview(ReportRenderer(reportDefinition(rows)), this);
    preview.exec();
}

void TListWindow::setImportCommand(std::function<bool()> importer)
{
    m_importer = std::move(importer);
    QAction *excel = commandAction(QStringLiteral("Excel"));
    // The menu is built only once; a later call only replaces the importer.
    if (!excel || m_commands.contains(QStringLiteral("EXCEL表导入"))) return;
    auto *menu = new QMenu(this);
    QAction *exportAction = menu->addAction(QStringLiteral("导出EXCEL表"));
    connect(exportAction, &QAction::triggered, this, [this] { excelCommand(); });
    QAction *importAction = menu->addAction(QStringLiteral("EXCEL表导入"));
    connect(importAction, &QAction::triggered, this, [this] { importCommand(); });
    // Both menu actions are registered in m_commands, so updateStates enables them like toolbar
    // actions.
    m_commands.insert(QStringLiteral("导出EXCEL表"), exportAction);
    m_commands.insert(QStringLiteral("EXCEL表导入"), importAction);
    excel->setMenu(menu);
    // The button itself still exports; its arrow drops the menu.
    if (auto *button = qobject_cast<QToolButton *>(m_tools->widgetForAction(excel)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    // States are refreshed because an importer alone now enables Excel and adds the import action.
    updateStates();
}

void TListWindow::importCommand()
{
    if (!m_importer) return;
    if (!canWrite()) {
        Messages().error(QStringLiteral("您没有这个权限!"));
        return;
    }
    // After a successful import, allCommand clears the sort and reloads every row.
    if (m_importer()) allCommand();
}

void TListWindow::excelCommand()
{
    // Nothing happens without rows or without an installed handler; otherwise the handler receives
    // the whole window.
    if (m_pages.AllCount <= 0 || !ExcelHandler()) return;
    ExcelHandler()(*this);
}

void TListWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape closes the window the same way the 退出 action does; every other key goes to QWidget.
    if (event->key() == Qt::Key_Escape) {
        zvui::CloseWindow(this);
        return;
    }
    QWidget::keyPressEvent(event);
}
