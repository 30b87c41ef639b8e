/*
 * Shows the system alert window: one tab for each alert page given by Pages(), each a table over
 * an AlertPageModel. The model reads rows 200 at a time, using thresholds from the system
 * parameters and a date fixed when the window opens. Clicking a heading reloads that page in the
 * chosen order. Export reruns the current page's full statement into a spreadsheet, whatever rows
 * are loaded. At start-up, applyCommand drops the pages whose parameter switch is off.
 */
#include "members/ui/TfrmSysWaring.h"

#include "core/TDM.h"
#include "core/ui/TfrmMain.h"
#include "core/ui/WindowHelpers.h"
#include "lists/Dataset.h"
#include "lists/TPageModel.h"
#include "lists/ui/ExportDataset.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

using namespace SystemAlerts;

namespace {
QString S(const char *t) { return QString::fromUtf8(t); }

// Without a data module the settings keep their defaults.
Settings FromParameters()
{
    Settings s;
    if (!HasDM()) return s;
    const SystemParameters &p = DM().Param;
    s.lowBalanceLimit = p.余额提醒限值;
    s.birthdayDays = p.会员生日提醒提前天数;
    s.expiryDays = p.会员卡到期提醒提前天数;
    return s;
}

// Maps each page to its start-up switch; a page not listed counts as off.
bool SwitchOn(Page page)
{
    const SystemParameters &p = DM().Param;
    switch (page) {
    case Page::Goods: return p.启动显示库存报警信息;
    case Page::Events: return p.启动显示会员事件提醒;
    case Page::Debtors: return p.启动显示欠款会员信息;
    case Page::LowBalance: return p.启动会员卡余额不足提醒;
    case Page::Birthdays: return p.启动显示会员生日提醒;
    case Page::Expiring: return p.启动显示会员卡到期提醒;
    }
    return false;
}
} // namespace

AlertPageModel::AlertPageModel(Page page, const Settings &settings, const QDate &today, QObject *parent)
    : QAbstractTableModel(parent), m_page(page), m_settings(settings), m_today(today), m_columns(Info(page).columns)
{
    // Column kinds are looked up once, in m_columns order, so data() can format each cell by its
    // column's kind.
    for (const QString &c : m_columns) m_kinds << TPageModel::ColumnKind(Info(page).table, c);
}

SqlFragment AlertPageModel::statement() const
{
    // Uses the same page, settings, date and sort as the grid, so an export follows the grid's
    // order.
    return Statement(DM().db().engine(), m_page, m_settings, m_today, m_sortColumn, m_descending);
}

void AlertPageModel::load()
{
    // Fetch throws before beginResetModel, so a failed read leaves the rows shown. Cells are
    // picked by column name, so the row order follows m_columns, not the query.
    const RowSet part = Fetch(DM().db(), m_page, m_settings, m_today, 0, kPart, m_sortColumn, m_descending);
    beginResetModel();
    m_rows.clear();
    for (const auto &row : part.rows) {
        QVector<QVariant> r;
        for (const QString &c : m_columns) r << row.value(part.indexOf(c));
        m_rows << r;
    }
    // A full part of 200 rows means more may follow; e.g. 137 rows ends fetching, while exactly
    // 200 leads to one more read that returns nothing.
    m_more = part.rows.size() == kPart;
    endResetModel();
}

int AlertPageModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
int AlertPageModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant AlertPageModel::data(const QModelIndex &index, int role) const
{
    // Only display text is given; every other role is empty.
    if (!index.isValid() || role != Qt::DisplayRole) return {};
    return TPageModel::CellText(m_rows[index.row()][index.column()], m_columns[index.column()], m_kinds[index.column()]);
}

QVariant AlertPageModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_columns.size()) return m_columns[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool AlertPageModel::canFetchMore(const QModelIndex &parent) const { return !parent.isValid() && m_more; }

void AlertPageModel::fetchMore(const QModelIndex &parent)
{
    // The offset is the number of rows already held, e.g. after 400 rows the next read starts at
    // row 400.
    if (parent.isValid() || !m_more) return;
    zvui::Guarded([&] {
        const RowSet part = Fetch(DM().db(), m_page, m_settings, m_today, int(m_rows.size()), kPart, m_sortColumn, m_descending);
        m_more = part.rows.size() == kPart;
        // An empty part has already cleared m_more, so canFetchMore stops asking.
        if (part.rows.isEmpty()) return;
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + part.rows.size() - 1));
        for (const auto &row : part.rows) {
            QVector<QVariant> r;
            for (const QString &c : m_columns) r << row.value(part.indexOf(c));
            m_rows << r;
        }
        endInsertRows();
    });
}

void AlertPageModel::sort(int column, Qt::SortOrder order)
{
    // An out-of-range section, such as -1 from a cleared sort indicator, is ignored.
    if (column < 0 || column >= m_columns.size()) return;
    m_sortColumn = m_columns[column];
    m_descending = order == Qt::DescendingOrder;
    // A sort that fails is dropped: the page keeps its own order.
    if (!zvui::Guarded([&] { load(); })) {
        m_sortColumn.clear();
        m_descending = false;
    }
}

TfrmSysWaring::TfrmSysWaring(QWidget *parent, const QDate &today) : QWidget(parent), m_today(today)
{
    setObjectName(QStringLiteral("TfrmSysWaring"));
    setWindowTitle(S("系统报警"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *outer = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    const Settings settings = FromParameters();
    for (const PageInfo &info : Pages()) {
        auto *view = new QTableView(m_tabs);
        view->setObjectName(info.exportTitle);
        auto *model = new AlertPageModel(info.page, settings, m_today, view);
        view->setModel(model);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setEditTriggers(QAbstractItemView::NoEditTriggers);
        view->verticalHeader()->setDefaultSectionSize(22);
        // Unsorted until the operator clicks a heading.
        view->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
        view->horizontalHeader()->setSortIndicatorShown(true);
        view->horizontalHeader()->setSectionsClickable(true);
        connect(view->horizontalHeader(), &QHeaderView::sortIndicatorChanged, model,
                [model](int section, Qt::SortOrder order) { model->sort(section, order); });
        // The page number is stored on the view so grid() can find it even after removed tabs
        // shift the indexes.
        view->setProperty("alertPage", int(info.page));
        m_tabs->addTab(view, info.caption);
        // Each page is read once, when the window opens.
        zvui::GuardAction(this, [&] { model->load(); });
    }
    outer->addWidget(m_tabs, 1);
    auto *bottom = new QHBoxLayout;
    m_date = new QLabel(S("当前日期：") + m_today.toString(QStringLiteral("yyyy-MM-dd")), this);
    bottom->addWidget(m_date);
    bottom->addStretch(1);
    m_export = new QPushButton(S("导出Excel(&X)"), this);
    m_export->setObjectName(QStringLiteral("BtnExport"));
    m_close = new QPushButton(S("退 出 (&E)"), this);
    m_close->setObjectName(QStringLiteral("BtnClose"));
    bottom->addWidget(m_export);
    bottom->addWidget(m_close);
    outer->addLayout(bottom);
    connect(m_export, &QPushButton::clicked, this, [this] { exportPage(); });
    connect(m_close, &QPushButton::clicked, this, [this] { zvui::CloseWindow(this); });
    // The window has a fixed size and cannot be resized.
    setFixedSize(712, 465);
}

QTableView *TfrmSysWaring::grid(Page page) const
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        auto *view = qobject_cast<QTableView *>(m_tabs->widget(i));
        if (view && view->property("alertPage").toInt() == int(page)) return view;
    }
    return nullptr;
}

AlertPageModel *TfrmSysWaring::model(Page page) const
{
    QTableView *view = grid(page);
    return view ? qobject_cast<AlertPageModel *>(view->model()) : nullptr;
}

void TfrmSysWaring::applyCommand(const CommandRequest &request)
{
    // Only the start-up argument trims pages; any other command leaves the window as it is.
    if (request.argument == TfrmMain::StartupArgument()) dropSwitchedOffPages();
}

void TfrmSysWaring::dropSwitchedOffPages()
{
    for (Page page : {Page::Goods, Page::Events, Page::Debtors, Page::LowBalance, Page::Birthdays, Page::Expiring}) {
        if (SwitchOn(page)) continue;
        if (QTableView *view = grid(page)) {
            // Removing the tab does not delete the page, so the view is deleted afterwards, and
            // its model, a child of the view, goes with it.
            m_tabs->removeTab(m_tabs->indexOf(view));
            view->deleteLater();
        }
    }
}

QString TfrmSysWaring::exportPage()
{
    auto *view = qobject_cast<QTableView *>(m_tabs->currentWidget());
    auto *model = view ? qobject_cast<AlertPageModel *>(view->model()) : nullptr;
    // An empty or missing page exports nothing and returns an empty string.
    if (!model || model->rowCount() == 0) return QString();
    const PageInfo &info = Info(model->page());
    QString written;
    zvui::GuardAction(this, [&] {
        const SqlFragment st = model->statement();
        // The statement is run again here, so the file holds every row of the page, not only the
        // parts loaded into the grid.
        DatasetQuery data(DM().db(), st.sql, st.params, info.table);
        written = ExportDataset(this, data, 0, false, info.excluded, info.exportTitle, -1, &DM().db(), info.table);
    });
    return written;
}
