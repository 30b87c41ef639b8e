/*
 * Builds the sale-line and return-line query windows on top of TListWindow. Setup turns the kind's
 * query list into a window setup; for users without the cost right it drops cost totals and
 * withholds cost columns. The constructor moves the base grid into a splitter, with a goods-type
 * tree to its left. Clicking a type reloads the grid with that type's condition; clicking the root
 * runs the base's all command. The tree is read again whenever goods types change.
 */
#include "sales/ui/TfrmSaleRec.h"

#include "core/TDM.h"
#include "core/ui/GuardAction.h"
#include "goods/ui/CategoryNotifier.h"

#include <QAction>
#include <QBoxLayout>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>

using namespace salesquery;

namespace {
// Picks a grid width from the caption. The tests run in order, so the first match wins. For
// example, "销售单号" gets 190 and "商品辅助条码" gets 120. Captions matching no rule get 90 when longer
// than three characters ("合计金额") and 70 otherwise ("数量").
int ColumnWidth(const QString &c)
{
    if (c.endsWith(QStringLiteral("单号"))) return 190;
    if (c.endsWith(QStringLiteral("时间"))) return 150;
    if (c == QStringLiteral("商品名称")) return 160;
    // "条形码" does not contain "条码" as a substring, so it needs its own test.
    if (c.contains(QStringLiteral("条码")) || c.contains(QStringLiteral("条形码"))) return 120;
    return c.size() > 3 ? 90 : 70;
}
} // namespace

ListWindowSetup TSaleLineQuery::Setup(Kind kind, bool seesCost)
{
    const QueryList &l = List(kind);
    ListWindowSetup s;
    s.objectName = l.windowClass;
    s.caption = l.caption;
    s.table = l.table;
    s.source = LineSource(kind);
    s.walkSource = LineWalkSource(kind);
    s.order = l.order;
    for (const QString &c : l.columns) s.columns.push_back({c, c, ColumnWidth(c)});
    QStringList sums, captions;
    // sums and sumCaptions are parallel lists, so a skipped total drops its caption at the same
    // index. This relies on sumCaptions having an entry for each sum.
    for (int i = 0; i < l.sums.size(); ++i) {
        if (!seesCost && l.costColumns.contains(l.sums[i])) continue;
        sums << l.sums[i];
        captions << l.sumCaptions[i];
    }
    s.sums = sums.join(QLatin1Char('|'));
    s.sumCaptions = captions;
    s.readOnlyList = true;
    s.reportTitle = l.reportTitle;
    if (!seesCost) s.withheldColumns = l.costColumns;
    return s;
}

// The setup is computed before the base exists. Without a DM, the user is treated as lacking the
// cost right.
TSaleLineQuery::TSaleLineQuery(Kind kind, QWidget *parent)
    : TListWindow(Setup(kind, HasDM() && DM().HasRight(CostRight())), parent), m_kind(kind)
{
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("CategoryTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(140);
    // The grid is taken out of the base layout and put back at the same index inside the splitter,
    // so the widgets around it keep their order. If the layout is not a QBoxLayout, no tree is
    // shown.
    if (auto *layout = qobject_cast<QBoxLayout *>(this->layout())) {
        const int at = layout->indexOf(grid());
        layout->removeWidget(grid());
        auto *split = new QSplitter(Qt::Horizontal, this);
        split->addWidget(m_tree);
        split->addWidget(grid());
        split->setStretchFactor(1, 1);
        split->setSizes({160, 900});
        layout->insertWidget(at, split, 1);
    }
    m_toggle = new QAction(QStringLiteral("隐藏树形栏"), this);
    // The toggle goes in front of the first toolbar action. On an empty toolbar, value(0) gives
    // null and the action is appended.
    toolBar()->insertAction(toolBar()->actions().value(0), m_toggle);
    connect(m_toggle, &QAction::triggered, this, [this] {
        m_tree->setVisible(!m_tree->isVisible());
        m_toggle->setText(m_tree->isVisible() ? QStringLiteral("隐藏树形栏") : QStringLiteral("显示树形栏"));
    });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        // The root has no parent and yields an empty type, which showCategory treats as "all".
        showCategory(item->parent() ? item->text(0) : QString());
    });
    connect(&CategoryNotifier::instance(), &CategoryNotifier::changed, this, [this](GoodsCategory c) {
        if (c == GoodsCategory::GoodsType) refreshTree();
    });
    resize(1000, 600);
    refreshTree();
}

void TSaleLineQuery::refreshTree()
{
    QStringList names;
    // The names are read before the tree is touched. If GuardAction reports failure, the old tree
    // stays as it was.
    if (!zvui::GuardAction(this, [&] { names = GoodsTypeNames(DM().db()); })) return;
    const QTreeWidgetItem *picked = m_tree->currentItem();
    // The chosen type's name is taken before clear() deletes the items, so the same type can be
    // selected again after the reload. The root is not restored.
    const QString pickedName = picked && picked->parent() ? picked->text(0) : QString();
    m_tree->clear();
    auto *root = new QTreeWidgetItem(m_tree, {QStringLiteral("所有商品类型")});
    for (const QString &n : names) {
        auto *item = new QTreeWidgetItem(root, {n});
        if (n == pickedName) m_tree->setCurrentItem(item);
    }
    m_tree->expandAll();
}

void TSaleLineQuery::showCategory(const QString &type)
{
    if (type.isEmpty()) {
        allCommand();
        return;
    }
    reload(GoodsTypeCondition(type));
}

void TSaleLineQuery::applyCommand(const CommandRequest &request)
{
    // A query-mode command's answer is the window's query: later narrowing
    // answers build on it.
    if (request.mode == OpenMode::Query) m_remembered = request.condition;
    TListWindow::applyCommand(request);
}

// Delegates to LineReport with this window's kind, so sales and returns each get their own report.
ReportDefinition TSaleLineQuery::reportDefinition(const RowSet &rows) const { return LineReport(m_kind, rows); }
