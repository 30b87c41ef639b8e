/*
 * Builds the daily income-and-expense list window on top of TListWindow. Setup describes the
 * table, its columns, sort order, summed column and write right to the base. The constructor moves
 * the base's grid into a splitter beside a tree of expense kinds, and clicking the tree reloads
 * the list through showType. openRecord runs the TfrmEveryDayIoInfo dialog for one row and, after
 * a new row is stored, passes its id back to the list. deleteLogText and reportDefinition turn row
 * data into log text and into a printable report with a money total.
 */
#include "finance/ui/TfrmEveryDayIORec.h"

#include "core/TDM.h"
#include "core/ui/GuardAction.h"
#include "db/Database.h"
#include "db/Money.h"
#include "finance/ExpenseRecords.h"
#include "finance/ExpenseTypes.h"
#include "finance/ui/TfrmEveryDayIoInfo.h"
#include "lists/TPageModel.h"

#include <QAction>
#include <QBoxLayout>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>

using namespace finance;

ListWindowSetup TfrmEveryDayIORec::Setup()
{
    ListWindowSetup s;
    s.objectName = QStringLiteral("TfrmEveryDayIORec");
    s.caption = QStringLiteral("日常收支");
    s.table = QStringLiteral("日常收支信息");
    // Newest dates come first; the column name goes through Dialect::quoteIdent so the identifier
    // is quoted the way the database expects.
    s.order = Dialect::quoteIdent(QStringLiteral("收支日期")) + QStringLiteral(" desc");
    s.columns = {{QStringLiteral("店号"), QStringLiteral("店号"), 60},
                 {QStringLiteral("收支日期"), QStringLiteral("收支日期"), 90},
                 {QStringLiteral("经手人"), QStringLiteral("经手人"), 80},
                 {QStringLiteral("收支信息"), QStringLiteral("收支信息"), 220, true},
                 {QStringLiteral("收支金额"), QStringLiteral("收支金额"), 90},
                 {QStringLiteral("收支类型"), QStringLiteral("收支类型"), 100},
                 {QStringLiteral("登记日期"), QStringLiteral("登记日期"), 90},
                 {QStringLiteral("操作员"), QStringLiteral("操作员"), 80}};
    // Only 收支金额 is summed, and its total is shown under the single caption "收支总额:".
    s.sums = QStringLiteral("收支金额");
    s.sumCaptions = {QStringLiteral("收支总额:")};
    s.writeRight = QStringLiteral("日常收支管理_读写");
    s.reportTitle = QStringLiteral("日常收支信息");
    return s;
}

TfrmEveryDayIORec::TfrmEveryDayIORec(QWidget *parent) : TListWindow(Setup(), parent)
{
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(140);
    // The splitter is inserted only when the base layout is a QBoxLayout; the grid goes back in at
    // its old index, so widgets above and below it keep their order.
    if (auto *layout = qobject_cast<QBoxLayout *>(this->layout())) {
        const int at = layout->indexOf(grid());
        layout->removeWidget(grid());
        auto *split = new QSplitter(Qt::Horizontal, this);
        split->addWidget(m_tree);
        split->addWidget(grid());
        // Stretch factor 1 on the grid side means the grid, not the tree, takes any extra width;
        // 160/900 are only the starting widths.
        split->setStretchFactor(1, 1);
        split->setSizes({160, 900});
        layout->insertWidget(at, split, 1);
    }
    m_toggle = new QAction(QStringLiteral("隐藏树形栏"), this);
    // value(0) yields nullptr on an empty toolbar, and insertAction then appends, so the toggle is
    // placed first or alone.
    toolBar()->insertAction(toolBar()->actions().value(0), m_toggle);
    connect(m_toggle, &QAction::triggered, this, [this] {
        m_tree->setVisible(!m_tree->isVisible());
        m_toggle->setText(m_tree->isVisible() ? QStringLiteral("隐藏树形栏") : QStringLiteral("显示树形栏"));
    });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        // Only child items carry a kind; the root has no parent and passes an empty string, which
        // showType turns into the unfiltered list.
        showType(item->parent() ? item->text(0) : QString());
    });
    refreshTree();
}

void TfrmEveryDayIORec::refreshTree()
{
    QStringList names;
    // If reading the kind names fails, this returns before clear(), so the tree keeps what it
    // showed.
    if (!zvui::GuardAction(this, [&] { names = ExpenseTypeNames(DM().db()); })) return;
    m_tree->clear();
    // One root item holds every kind, and expandAll shows them without an extra click.
    auto *root = new QTreeWidgetItem(m_tree, {QStringLiteral("所有日常收支类型")});
    for (const QString &n : names) new QTreeWidgetItem(root, {n});
    m_tree->expandAll();
}

void TfrmEveryDayIORec::showType(const QString &type)
{
    if (type.isEmpty()) {
        allCommand();
        return;
    }
    // The kind is bound as a parameter, not spliced into the SQL text, so a kind name containing
    // quotes still matches.
    reload(SqlFragment(Dialect::quoteIdent(QStringLiteral("收支类型")) + QStringLiteral("=?"), {type}));
}

void TfrmEveryDayIORec::openRecord(qint64 id, bool readOnly)
{
    // The save buttons follow the list's " 修改 " button.
    const QAction *modify = commandAction(QStringLiteral(" 修改 "));
    // A new row (id < 0) needs only the write right and no read-only flag. An existing row also
    // needs the " 修改 " action to exist, be visible and be enabled. For example, id 42 with " 修改 "
    // hidden gives canSave false, so the dialog opens with its save buttons disabled.
    const bool canSave = canWrite() && !readOnly && (id < 0 || (modify && modify->isVisible() && modify->isEnabled()));
    TfrmEveryDayIoInfo info(id, canSave, this);
    // A row that could not be read, or was deleted, has already been reported; the dialog is not
    // shown.
    if (info.missing()) return;
    info.exec();
    // Only after adding: the dialog sets PostState to "P" when it stores a row, and setAddedKey
    // receives the last stored id. After several "save and next" rounds, that is the id of the
    // last row.
    if (id < 0 && DM().PostState == QLatin1String("P") && info.lastSavedId() > 0) setAddedKey(info.lastSavedId());
}

QString TfrmEveryDayIORec::deleteLogText(int pageRow) const
{
    const RowSet &page = pages().Page;
    // The date is cut to its day and the amount is formatted through Money, matching how the grid
    // shows them.
    return ExpenseDeleteLogText(Database::toDateTime(page.value(pageRow, QStringLiteral("收支日期"))).date(),
                                page.value(pageRow, QStringLiteral("经手人")).toString(),
                                Money::fromVariant(page.value(pageRow, QStringLiteral("收支金额"))).toString());
}

ReportDefinition TfrmEveryDayIORec::reportDefinition(const RowSet &rows) const
{
    ReportDefinition def;
    def.title = QStringLiteral("日常收支信息");
    def.printDateInFooter = true;
    const QStringList cols{QStringLiteral("收支日期"), QStringLiteral("经手人"), QStringLiteral("收支类型"), QStringLiteral("收支金额"),
                           QStringLiteral("收支信息")};
    // source holds the RowSet index of each report column; indexOf gives -1 for a column the rows
    // lack, and such cells are built from an empty QVariant.
    QVector<int> source;
    for (const QString &c : cols) {
        def.columns << ReportColumn{c, c == QStringLiteral("收支信息") ? 200.0 : 90.0, c == QStringLiteral("收支信息"),
                                    c == QStringLiteral("收支金额")};
        source << rows.indexOf(c);
    }
    // The total runs over every row passed in, not only the current page. For example, amounts
    // 100.00 and -30.50 give 69.50 after "收支总额:".
    Money total;
    for (const auto &row : rows.rows) {
        QStringList cells;
        for (int i = 0; i < cols.size(); ++i) {
            const QVariant v = source[i] >= 0 ? row[source[i]] : QVariant();
            if (cols[i] == QStringLiteral("收支金额")) {
                const Money m = Money::fromVariant(v);
                total = total + m;
                cells << m.toString();
            } else {
                // Non-amount cells use the list model's CellText with the column kind looked up
                // for the setup table, so dates and other values print as the grid shows them.
                cells << TPageModel::CellText(v, cols[i], TPageModel::ColumnKind(setup().table, cols[i]));
            }
        }
        def.rows << cells;
    }
    def.totals = QStringLiteral("收支总额:") + total.toString();
    return def;
}
