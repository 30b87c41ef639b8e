/*
 * Builds the paged list windows of stock-in and supplier-return lines on TListWindow. Setup
 * derives the table, columns, order, sums and withheld columns from Kind before the base class is
 * constructed. The constructor then puts a goods-type tree beside the grid and adds a tree toggle,
 * plus a label action for stock-in only. A click on a tree child reloads the list filtered by that
 * type, and the root shows all rows. openRecord chooses the entry or the correction dialog.
 * deleteLogText and reportDefinition format values with the same NumberText and Money rules. The
 * label action is re-enabled or disabled after every model reset.
 */
#include "stock/ui/TStockLineRec.h"

#include "core/TDM.h"
#include "core/ui/WindowHelpers.h"
#include "goods/GoodsCategories.h"
#include "goods/LabelLayout.h"
#include "goods/ui/TfrmBarPrint.h"
#include "goods/ui/TfrmLabelPreview.h"
#include "stock/StockLabels.h"
#include "stock/StockMovements.h"
#include "stock/ui/TStockLineDialog.h"
#include "stock/ui/TStockLineEditDialog.h"

#include <QAction>
#include <QRadioButton>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Both kinds share one write right.
const QString kWrite = QStringLiteral("进货及退货管理_读写");
bool seesPurchasePrice() { return HasDM() && DM().HasRight(QStringLiteral("查看进货价及利润")); }

// Holds the table and column names that differ between the two kinds; namesOf picks them once so
// every method uses the same spelling.
struct Names {
    QString table, quantity, price, total, date, logName;
};
// Any Kind other than StockIn gets the return names.
Names namesOf(TStockLineRec::Kind k)
{
    if (k == TStockLineRec::Kind::StockIn)
        return {QStringLiteral("商品进货信息"), QStringLiteral("进货数"), QStringLiteral("进货价"), QStringLiteral("进货总额"),
                QStringLiteral("进货日期"), QStringLiteral("进货信息")};
    return {QStringLiteral("商品退货信息"), QStringLiteral("退货数"), QStringLiteral("退货价"), QStringLiteral("退货总额"),
            QStringLiteral("退货日期"), QStringLiteral("退货信息")};
}
} // namespace

ListWindowSetup TStockLineRec::Setup(Kind kind)
{
    const Names n = namesOf(kind);
    const bool in = kind == Kind::StockIn;
    ListWindowSetup s;
    s.objectName = in ? QStringLiteral("TfrmInRec") : QStringLiteral("TfrmInBackRec");
    s.caption = in ? QStringLiteral("进货管理") : QStringLiteral("退货管理");
    s.table = n.table;
    // Newest first, by the kind's date column.
    s.order = QStringLiteral("\"%1\" DESC").arg(n.date);
    s.writeRight = kWrite;
    s.reportTitle = n.table;
    // Thirteen columns in this order; 商品名称 gets width 160 and every other column 95.
    for (const QString &f : {QStringLiteral("店号"), QStringLiteral("单号"), QStringLiteral("商品编号"), QStringLiteral("商品条形码"),
                             QStringLiteral("商品辅助条码"), QStringLiteral("商品名称"), QStringLiteral("商品类型"),
                             QStringLiteral("供应商"), n.quantity, n.price, n.total, n.date, QStringLiteral("操作员")})
        s.columns << ListColumn{f, f, f == QStringLiteral("商品名称") ? 160 : 95, false};
    // The right is read while Setup runs, before the window exists, and decides the sums and
    // withheld columns.
    const bool purchase = seesPurchasePrice();
    const QString quantityCaption = in ? QStringLiteral("进货总数:") : QStringLiteral("退货总数:");
    const QString totalCaption = in ? QStringLiteral("进货总额:") : QStringLiteral("退货总额:");
    if (purchase) {
        // Sum fields are joined with "|", and sumCaptions must match them one to one in the same
        // order: quantity first, then total.
        s.sums = n.quantity + QStringLiteral("|") + n.total;
        s.sumCaptions = {quantityCaption, totalCaption};
    } else {
        // Prices and totals are purchase prices and costs.
        s.withheldColumns << n.price << n.total;
        s.sums = n.quantity;
        s.sumCaptions = {quantityCaption};
    }
    return s;
}

// Setup is static because its result must exist before the TListWindow base is constructed.
TStockLineRec::TStockLineRec(Kind kind, QWidget *parent) : TListWindow(Setup(kind), parent), m_kind(kind)
{
    QToolBar *tools = toolBar();
    m_treeToggle = new QAction(QStringLiteral("隐藏树形栏"), this);
    // actions().value(0) is null on an empty toolbar, and insertAction then appends; otherwise the
    // toggle goes in front of the first action.
    tools->insertAction(tools->actions().value(0), m_treeToggle);
    connect(m_treeToggle, &QAction::triggered, this, &TStockLineRec::toggleTree);
    if (kind == Kind::StockIn) {
        m_label = new QAction(QStringLiteral(" 标签 "), this);
        // Placed before the 退出 command; if that command is not found, commandAction gives null and
        // the action is appended.
        tools->insertAction(commandAction(QStringLiteral("退出")), m_label);
        connect(m_label, &QAction::triggered, this, &TStockLineRec::labelsCommand);
    }

    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(140);
    auto *split = new QSplitter(Qt::Horizontal, this);
    // Relies on the base layout being a QVBoxLayout that holds grid(); the splitter takes the
    // grid's place at the same index with stretch 1.
    auto *vl = qobject_cast<QVBoxLayout *>(layout());
    const int at = vl->indexOf(grid());
    vl->removeWidget(grid());
    split->addWidget(m_tree);
    split->addWidget(grid());
    split->setStretchFactor(1, 1);
    // Starts at 160 and 840 pixels; extra width goes to the grid through its stretch factor.
    split->setSizes({160, 840});
    vl->insertWidget(at, split, 1);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { treeClicked(item); });
    // Each model reset re-evaluates whether the label action is enabled against the new row count.
    connect(model(), &QAbstractItemModel::modelReset, this, &TStockLineRec::updateStockStates);
    resize(1000, 640);
    // Sets the initial enabled state, since no reset has happened yet.
    updateStockStates();
}

void TStockLineRec::showEvent(QShowEvent *event)
{
    TListWindow::showEvent(event);
    // The tree is filled lazily on the first show and only once, because fillTree sets
    // m_treeFilled.
    if (!m_treeFilled) fillTree();
}

void TStockLineRec::fillTree()
{
    // The flag is set before the read, so a failed category read is not retried on later shows.
    m_treeFilled = true;
    m_tree->clear();
    auto *root = new QTreeWidgetItem(m_tree, {QStringLiteral("所有商品类型")});
    zvui::Guarded([&] {
        // Each goods type becomes a child of the root; if the read fails, only the root remains.
        for (const QString &name : GoodsCategories::Names(DM().db(), GoodsCategory::GoodsType)) new QTreeWidgetItem(root, {name});
    });
    root->setExpanded(true);
    m_tree->setCurrentItem(root);
}

void TStockLineRec::treeClicked(QTreeWidgetItem *item)
{
    if (!item) return;
    // The root has no parent and shows everything; a child filters on 商品类型 with its text bound as
    // a parameter.
    if (!item->parent()) {
        allCommand();
        return;
    }
    reload(SqlFragment(QStringLiteral("\"商品类型\"=?"), {item->text(0)}));
}

void TStockLineRec::toggleTree()
{
    // isVisible is also false while the window itself is hidden, so a call made then sets the tree
    // visible.
    const bool show = !m_tree->isVisible();
    m_tree->setVisible(show);
    m_treeToggle->setText(show ? QStringLiteral("隐藏树形栏") : QStringLiteral("显示树形栏"));
}

void TStockLineRec::applyCommand(const CommandRequest &request)
{
    // The comparison is trimmed, so " 标签 " matches too; once set, m_labelHidden stays true for
    // later requests.
    for (const QString &b : request.hiddenButtons)
        if (b.trimmed() == QStringLiteral("标签")) m_labelHidden = true;
    if (m_label) m_label->setVisible(!m_labelHidden);
    TListWindow::applyCommand(request);
    // Runs after the base has handled the request, so the label state reflects the counts as they
    // then stand.
    updateStockStates();
}

void TStockLineRec::updateStockStates()
{
    // This changes only the enabled state; visibility is decided in applyCommand.
    if (m_label) m_label->setEnabled(pages().AllCount > 0);
}

void TStockLineRec::openRecord(qint64 id, bool readOnly)
{
    // A negative id opens the entry dialog. Each dialog is held by a unique_ptr and destroyed when
    // openRecord returns.
    if (id < 0) {
        std::unique_ptr<TStockLineDialog> dlg;
        if (m_kind == Kind::StockIn) dlg = std::make_unique<TfrmInInfo>(this);
        else dlg = std::make_unique<TfrmInBackInfo>(this);
        dlg->exec();
        return;
    }
    std::unique_ptr<TStockLineEditDialog> dlg;
    if (m_kind == Kind::StockIn) dlg = std::make_unique<TfrmInModInfo>(id, this);
    else dlg = std::make_unique<TfrmInBackModInfo>(id, this);
    // The dialog has already reported the missing row, so it is not shown at all.
    if (dlg->missing()) return;
    QAction *modify = commandAction(QStringLiteral("修改"));
    // Saving requires a writable call and a 修改 command that exists, is visible and is enabled.
    dlg->setSaveAllowed(!readOnly && modify && modify->isVisible() && modify->isEnabled());
    dlg->exec();
}

// Builds text such as "删除[进货信息];单号:A1;商品编号:G1;商品名称:N;进货数:5;进货总额:" followed by the Money text, all
// read from the given row of the current page.
QString TStockLineRec::deleteLogText(int pageRow) const
{
    const Names n = namesOf(m_kind);
    auto s = [&](const QString &c) { return pages().Page.value(pageRow, c).toString().trimmed(); };
    return QStringLiteral("删除[%1];单号:").arg(n.logName) + s(QStringLiteral("单号")) + QStringLiteral(";商品编号:")
        + s(QStringLiteral("商品编号")) + QStringLiteral(";商品名称:") + s(QStringLiteral("商品名称")) + QStringLiteral(";")
        + n.quantity + QStringLiteral(":") + stock::NumberText(pages().Page.value(pageRow, n.quantity).toDouble())
        + QStringLiteral(";") + n.total + QStringLiteral(":")
        + Money::fromVariant(pages().Page.value(pageRow, n.total)).toString();
}

void TStockLineRec::labelsCommand()
{
    // Returns silently for the return list, which has no label action, or when the list has no
    // rows.
    if (!m_label || pages().AllCount <= 0) return;
    TfrmBarPrint dlg(this);
    dlg.byStockButton()->setText(QStringLiteral("按进货量打印"));
    dlg.exec();
    const int mode = dlg.printMode().toInt();
    // A negative print mode from the dialog ends without printing.
    if (mode < 0) return;
    QList<LabelItem> items;
    if (!zvui::Guarded([&] {
            // Items come from the fixed condition combined with the current condition, so they
            // cover every matching row, not only the current page.
            items = stock::StockInLabelItems(DM().db(), SqlFragment::andOf(setup().fixedCondition, condition()));
        }))
        return;
    QString error;
    // A layout load error is shown, but printing continues with whatever Load returned.
    const LabelLayout layout = LabelLayout::Load(LabelLayout::FilePath(DM().Zelvorin1.Sys_AppPath()), &error);
    if (!error.isEmpty()) Messages().error(error);
    const int fixed = dlg.fixedCount().toInt(), skip = dlg.skipCount().toInt();
    // The count is checked before Positions builds the position list, so an oversized job stops
    // early.
    const qint64 count = LabelSheet::PositionCount(items, LabelMode(mode), fixed, skip);
    if (count > LabelSheet::kMaxLabels) {
        Messages().error(QStringLiteral("标签数量太多(%1个)，请缩小查询范围后再打印").arg(count));
        return;
    }
    const QList<int> positions = LabelSheet::Positions(items, LabelMode(mode), fixed, skip);
    TfrmLabelPreview preview(layout, items, positions, this);
    preview.exec();
}

ReportDefinition TStockLineRec::reportDefinition(const RowSet &rows) const
{
    const Names n = namesOf(m_kind);
    const bool in = m_kind == Kind::StockIn;
    // Derived from the list's withheld columns rather than from the right itself, so the report
    // shows exactly the money columns the list shows.
    const bool purchase = !withholds(n.price);
    ReportDefinition def;
    def.title = in ? QStringLiteral("进货信息") : QStringLiteral("退货信息");
    QStringList fields;
    // Only the stock-in report includes 单号.
    if (in) fields << QStringLiteral("单号");
    fields << QStringLiteral("商品编号") << QStringLiteral("商品名称") << n.quantity;
    if (purchase) fields << n.price << n.total;
    fields << QStringLiteral("供应商") << n.date;
    QVector<int> source;
    for (const QString &f : fields) {
        const bool number = f == n.quantity || f == n.price || f == n.total;
        // The name column gets weight 2 and the others 1; quantity, price and total are numeric,
        // and the last flag is set only for 商品编号 and 单号.
        def.columns << ReportColumn{f, f == QStringLiteral("商品名称") ? 2.0 : 1.0, false, number,
                                    f == QStringLiteral("商品编号") || f == QStringLiteral("单号")};
        // indexOf gives -1 for a field that is absent from rows, and such cells become an empty
        // QVariant.
        source << rows.indexOf(f);
    }
    double quantity = 0;
    Money total;
    // Totals run over every row passed, independently of which columns are shown. For example,
    // quantities 2 and 3.5 give "进货总数:" followed by NumberText(5.5).
    const int qi = rows.indexOf(n.quantity), ti = rows.indexOf(n.total);
    for (const auto &row : rows.rows) {
        QStringList cells;
        for (int i = 0; i < fields.size(); ++i) {
            const QVariant v = source[i] >= 0 ? row[source[i]] : QVariant();
            const QString &f = fields[i];
            if (f == n.price || f == n.total) cells << Money::fromVariant(v).toString();
            else if (f == n.quantity) cells << stock::NumberText(v.toDouble());
            else if (f == n.date) cells << Database::toDateTime(v).date().toString(QStringLiteral("yyyy-MM-dd"));
            else cells << v.toString().trimmed();
        }
        if (qi >= 0) quantity += row[qi].toDouble();
        if (ti >= 0) total += Money::fromVariant(row[ti]);
        def.rows << cells;
    }
    def.totals = (in ? QStringLiteral("进货总数:") : QStringLiteral("退货总数:")) + stock::NumberText(quantity);
    // The money total is appended only when prices are visible, separated by two spaces.
    if (purchase) def.totals += QStringLiteral("  ") + (in ? QStringLiteral("进货总额:") : QStringLiteral("退货总额:")) + total.toString();
    return def;
}
