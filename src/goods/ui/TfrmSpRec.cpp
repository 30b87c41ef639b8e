/*
 * The goods-archive list window, built on TListWindow from the settings that Setup returns. It
 * adds cancel and restore actions, a label menu for printing and designing labels, and a tree of
 * goods types in a splitter left of the grid; clicking a type reloads the list filtered to it.
 * updateGoodsStates keeps the cancel, restore and print-label actions in step with the write
 * right, the row count and the current row's cancelled flag. Records open in TfrmSpInfo, and after
 * a save its PostState and saved key steer the list.
 */
#include "TfrmSpRec.h"

#include "CategoryNotifier.h"
#include "TfrmBarPrint.h"
#include "TfrmLabelDesign.h"
#include "TfrmSpInfo.h"
#include "core/TDM.h"
#include "core/ui/WindowHelpers.h"
#include "goods/GoodsCategories.h"
#include "goods/LabelLayout.h"
#include "lists/ui/ImportFromSpreadsheet.h"
#include "lists/ui/RunQueryDialog.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kWrite = QStringLiteral("商品档案_读写");
const QString kPurchase = QStringLiteral("查看进货价及利润");

// Setup runs before the window exists; without a data module the user is treated as lacking the
// right.
bool seesPurchasePrice() { return HasDM() && DM().HasRight(kPurchase); }

} // namespace

ListWindowSetup TfrmSpRec::Setup()
{
    ListWindowSetup s;
    s.objectName = QStringLiteral("TfrmSpRec");
    s.caption = QStringLiteral("商品档案");
    s.table = GoodsArchive::Table();
    s.order = QStringLiteral("\"编号\"");
    s.writeRight = kWrite;
    s.reportTitle = QStringLiteral("商品信息");
    const bool purchase = seesPurchasePrice();
    const struct { const char *field; int width; } cols[] = {
        {"编号", 100}, {"条形码", 110}, {"辅助条码", 100}, {"名称", 160}, {"拼音简码", 80}, {"类型", 80},
        {"产地", 70}, {"货位", 70}, {"供应商", 100}, {"库存数量", 70}, {"库存下限", 70}, {"进货价", 70},
        {"零售价", 70}, {"最低售价", 70}, {"简介", 120}, {"是否参与积分", 80}, {"是否参与打折", 80},
        {"登记日期", 90}, {"操作员", 70}, {"进货数量", 70}, {"进货总额", 80}, {"销售数量", 70}, {"销售总额", 80},
        {"报损数量", 70}, {"报损总额", 80}, {"盘亏数量", 70}, {"盘亏总额", 80}, {"盘盈数量", 70}, {"盘盈总额", 80},
        {"是否注销", 70}};
    // Every field serves as both the column name and the caption.
    for (const auto &c : cols) {
        const QString f = QString::fromUtf8(c.field);
        s.columns << ListColumn{f, f, c.width, f == QStringLiteral("简介")};
    }
    // Without the right the purchase price is neither shown, queried,
    // printed nor exported.
    if (!purchase) s.withheldColumns << QStringLiteral("进货价");
    // The totals over the whole condition, from one aggregate statement.
    s.sums = GoodsArchive::ListSums(purchase);
    s.sumCaptions = GoodsArchive::ListSumCaptions(purchase);
    return s;
}

// Setup() is evaluated while the base class is being built, so it must not touch members of this
// window.
TfrmSpRec::TfrmSpRec(QWidget *parent)
    : TListWindow(Setup(), parent)
{
    // " Excel " drops "导出EXCEL表" and "EXCEL表导入" (with the write right).
    setImportCommand([this] {
        return ImportFromSpreadsheet(this, DM().db(), DM().Zelvorin1, ImportRequest::Goods(DM().ShopNo));
    });
    // Extended selection lets cancel and restore act on several rows at once.
    grid()->setSelectionMode(QAbstractItemView::ExtendedSelection);

    // " 注销 " and " 恢复 " after " 删除 ", " 标签 " after " 打印 ".
    QToolBar *tools = toolBar();
    m_cancel = new QAction(QStringLiteral(" 注销 "), this);
    m_restore = new QAction(QStringLiteral(" 恢复 "), this);
    // Inserted before the "Excel" command, so these actions depend on that command action existing
    // in the base toolbar.
    tools->insertAction(commandAction(QStringLiteral("Excel")), m_cancel);
    tools->insertAction(commandAction(QStringLiteral("Excel")), m_restore);
    tools->insertSeparator(commandAction(QStringLiteral("Excel")));
    m_labelMenu = new QMenu(this);
    m_printLabels = m_labelMenu->addAction(QStringLiteral("打印标签"));
    m_designLabels = m_labelMenu->addAction(QStringLiteral("设计标签"));
    m_label = new QAction(QStringLiteral(" 标签 "), this);
    m_label->setMenu(m_labelMenu);
    tools->insertAction(commandAction(QStringLiteral("退出")), m_label);
    // The label action has no handler of its own; instant popup opens its menu on the first click.
    if (auto *b = qobject_cast<QToolButton *>(tools->widgetForAction(m_label))) b->setPopupMode(QToolButton::InstantPopup);
    m_treeToggle = new QAction(QStringLiteral("隐藏树形栏"), this);
    tools->insertAction(commandAction(QStringLiteral("退出")), m_treeToggle);
    tools->insertSeparator(commandAction(QStringLiteral("退出")));
    connect(m_cancel, &QAction::triggered, this, &TfrmSpRec::cancelCommand);
    connect(m_restore, &QAction::triggered, this, &TfrmSpRec::restoreCommand);
    connect(m_printLabels, &QAction::triggered, this, &TfrmSpRec::printLabelsCommand);
    connect(m_designLabels, &QAction::triggered, this, &TfrmSpRec::designLabelsCommand);
    connect(m_treeToggle, &QAction::triggered, this, &TfrmSpRec::toggleTree);

    // The type tree left of the grid.
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(140);
    auto *split = new QSplitter(Qt::Horizontal, this);
    // The grid is taken out of the base layout and put into the splitter at the same index, so
    // widgets above and below it keep their places.
    auto *vl = qobject_cast<QVBoxLayout *>(layout());
    const int at = vl->indexOf(grid());
    vl->removeWidget(grid());
    split->addWidget(m_tree);
    split->addWidget(grid());
    split->setStretchFactor(1, 1);
    // Initial widths: 160 for the tree and 840 for the grid, with later growth going to the grid.
    split->setSizes({160, 840});
    vl->insertWidget(at, split, 1);
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { treeClicked(item); });

    // A lookup list changed in its editor: the tree shows the goods types of
    // now and the rows on screen show the renamed types, origins, positions
    // and suppliers.
    connect(&CategoryNotifier::instance(), &CategoryNotifier::changed, this, &TfrmSpRec::categoriesChanged);
    // A model reset and a change of current row both re-evaluate the cancel and restore states.
    connect(model(), &QAbstractItemModel::modelReset, this, &TfrmSpRec::updateGoodsStates);
    connect(grid()->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TfrmSpRec::updateGoodsStates);
    resize(1000, 640);
    updateGoodsStates();
}

void TfrmSpRec::showEvent(QShowEvent *event)
{
    TListWindow::showEvent(event);
    // The tree is filled on the first show; after that, fillTree runs only when the goods types
    // change.
    if (!m_treeFilled) fillTree();
}

void TfrmSpRec::fillTree()
{
    m_treeFilled = true;
    const QTreeWidgetItem *picked = m_tree->currentItem();
    // Only a child item's name is remembered; when the root or nothing was picked, the root is
    // selected again.
    const QString pickedName = picked && picked->parent() ? picked->text(0) : QString();
    m_tree->clear();
    auto *root = new QTreeWidgetItem(m_tree, {QStringLiteral("所有商品类型")});
    zvui::Guarded([&] {
        for (const QString &name : GoodsCategories::Names(DM().db(), GoodsCategory::GoodsType))
            new QTreeWidgetItem(root, {name});
    });
    root->setExpanded(true);
    // The type picked before stays picked while it exists.
    m_tree->setCurrentItem(root);
    for (int i = 0; i < root->childCount(); ++i)
        if (root->child(i)->text(0) == pickedName) m_tree->setCurrentItem(root->child(i));
}

namespace {
// The type is bound as a parameter, so the SQL text is the same for every type; categoriesChanged
// relies on this.
SqlFragment typeCondition(const QString &type) { return SqlFragment(QStringLiteral("\"类型\"=?"), {type}); }
} // namespace

void TfrmSpRec::treeClicked(QTreeWidgetItem *item)
{
    if (!item) return;
    // The root item stands for all types and clears the type filter.
    if (!item->parent()) {
        allCommand();
        return;
    }
    reload(typeCondition(item->text(0)));
}

void TfrmSpRec::categoriesChanged(GoodsCategory category)
{
    if (category == GoodsCategory::GoodsType) {
        const QTreeWidgetItem *picked = m_tree->currentItem();
        // The list is filtered by the picked type when the condition's SQL matches the type
        // condition and its single parameter equals the picked name.
        const bool listsPicked = picked && picked->parent() && condition().sql == typeCondition(QString()).sql
                                 && condition().params == QVariantList{picked->text(0)};
        fillTree();
        // The type whose goods were listed was renamed or deleted: all goods.
        const QTreeWidgetItem *now = m_tree->currentItem();
        // When the filtered type has vanished, fillTree falls back to the root and the list
        // switches to all goods; otherwise only the page is refreshed.
        if (listsPicked && (!now || !now->parent())) {
            allCommand();
            return;
        }
    }
    refreshPage();
}

void TfrmSpRec::toggleTree()
{
    const bool show = !m_tree->isVisible();
    m_tree->setVisible(show);
    m_treeToggle->setText(show ? QStringLiteral("隐藏树形栏") : QStringLiteral("显示树形栏"));
}

void TfrmSpRec::applyCommand(const CommandRequest &request)
{
    // Button names are trimmed because the toolbar captions carry spaces. The flags are only ever
    // set here, so a button hidden once stays hidden after later requests, and hiding " 修改 " makes
    // records open read-only.
    for (const QString &b : request.hiddenButtons) {
        const QString c = b.trimmed();
        if (c == QStringLiteral("注销")) m_cancelHidden = true;
        if (c == QStringLiteral("恢复")) m_restoreHidden = true;
        if (c == QStringLiteral("标签")) m_labelHidden = true;
        if (c == QStringLiteral("修改")) m_readOnlyView = true;
    }
    m_cancel->setVisible(!m_cancelHidden);
    m_restore->setVisible(!m_restoreHidden);
    m_label->setVisible(!m_labelHidden);
    TListWindow::applyCommand(request);
    updateGoodsStates();
}

void TfrmSpRec::updateGoodsStates()
{
    // Cancel needs the write right and a current row on the page that is not yet cancelled;
    // restore needs the opposite flag. Printing labels only needs rows.
    const bool rows = pages().AllCount > 0;
    const bool write = canWrite();
    bool cancelled = false, anyRow = false;
    const QModelIndex i = grid()->currentIndex();
    if (i.isValid() && i.row() < pages().Page.rows.size()) {
        anyRow = true;
        cancelled = Database::toBool(pages().Page.value(i.row(), QStringLiteral("是否注销")));
    }
    m_cancel->setEnabled(write && rows && anyRow && !cancelled);
    m_restore->setEnabled(write && rows && anyRow && cancelled);
    m_printLabels->setEnabled(rows);
}

void TfrmSpRec::openRecord(qint64 id, bool readOnly)
{
    // A negative id means a new row and is passed to the dialog as 0.
    TfrmSpInfo dlg(id < 0 ? 0 : id, this);
    // Deleted by another workstation meanwhile: the dialog has said so.
    if (dlg.missing()) return;
    QAction *modify = commandAction(QStringLiteral("修改"));
    // A new row can be saved unless the view is read-only; an existing row also needs the " 修改 "
    // action to be visible and enabled.
    dlg.setSaveAllowed(!readOnly && !m_readOnlyView && (id < 0 || (modify && modify->isVisible() && modify->isEnabled())));
    dlg.exec();
    if (DM().PostState == QLatin1String("P") && id < 0) {
        // The list shows every goods row with the new one selected: the
        // tree's root is picked.
        if (dlg.savedId() > 0) setAddedKey(dlg.savedId());
        if (QTreeWidgetItem *root = m_tree->topLevelItem(0)) m_tree->setCurrentItem(root);
    }
    // After " 新增 " the type list may have grown meanwhile.
    if (DM().PostState == QLatin1String("P")) updateGoodsStates();
}

QString TfrmSpRec::deleteLogText(int pageRow) const
{
    // For example, a row with code "A01 " and name "Pen" gives "删除[商品信息],;编号：A01;名称：Pen".
    return QStringLiteral("删除[商品信息],;编号：") + pages().Page.value(pageRow, QStringLiteral("编号")).toString().trimmed()
           + QStringLiteral(";名称：") + pages().Page.value(pageRow, QStringLiteral("名称")).toString().trimmed();
}

void TfrmSpRec::cancelCommand() { setCancelled(true); }
void TfrmSpRec::restoreCommand() { setCancelled(false); }

void TfrmSpRec::setCancelled(bool cancelled)
{
    QAction *a = cancelled ? m_cancel : m_restore;
    // Also guards calls that do not come from the toolbar, such as a shortcut, while the action is
    // disabled or hidden.
    if (!a->isEnabled() || !a->isVisible()) return;
    QList<int> picked;
    for (const QModelIndex &i : grid()->selectionModel()->selectedRows()) picked << i.row();
    // With no selection, the current row alone is used.
    if (picked.isEmpty() && grid()->currentIndex().isValid()) picked << grid()->currentIndex().row();
    QList<GoodsKey> keys;
    for (const int r : picked) {
        if (r < 0 || r >= pages().Page.rows.size()) continue;
        // A row that is already in the wanted state is left alone (no log line).
        if (Database::toBool(pages().Page.value(r, QStringLiteral("是否注销"))) == cancelled) continue;
        keys << GoodsKey{pages().keyOf(r), pages().Page.value(r, QStringLiteral("编号")).toString(),
                         pages().Page.value(r, QStringLiteral("名称")).toString()};
    }
    // Nothing is asked when every picked row is already in the wanted state.
    if (keys.isEmpty()) return;
    if (!Messages().question(cancelled ? GoodsArchive::CancelQuestion() : GoodsArchive::RestoreQuestion())) return;
    if (!zvui::Guarded([&] { GoodsArchive::SetCancelled(DM(), keys, cancelled); })) return;
    // The list stays on its page and row. In the cancelling and restoring
    // modes the processed rows no longer match and leave the page, which
    // fills up from the rows after it as after a deletion.
    refreshPage();
    updateGoodsStates();
}

void TfrmSpRec::printLabelsCommand()
{
    if (pages().AllCount <= 0) return;
    // The labels follow the grid: the heading it is sorted by (empty values
    // first, as the export orders them), else the list's own order; rows
    // alike by key.
    QString order = setup().order.trimmed().isEmpty() ? QStringLiteral("\"编号\"") : setup().order;
    if (!sortField().isEmpty())
        order = Dialect::quoteIdent(Dialect::bareName(sortField()))
                + (sortDescending() ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST"));
    order += QStringLiteral(",\"ID\"");
    // Labels are printed for the fixed condition ANDed with the current filter, not only for the
    // rows on the current page.
    TfrmBarPrint::PrintLabels(this, SqlFragment::andOf(setup().fixedCondition, condition()), order);
}

void TfrmSpRec::designLabelsCommand()
{
    // The layout file lives under the application path.
    TfrmLabelDesign dlg(LabelLayout::FilePath(DM().Zelvorin1.Sys_AppPath()), this);
    dlg.exec();
}

ReportDefinition TfrmSpRec::reportDefinition(const RowSet &rows) const
{
    ReportDefinition def;
    def.title = QStringLiteral("商品信息");
    // The codes are printed whole; the columns take the width their values need.
    const struct { const char *field; double width; bool money; bool key; } cols[] = {
        {"编号", 110, false, true}, {"名称", 200, false, false}, {"条形码", 130, false, true}, {"辅助条码", 110, false, true},
        {"类型", 80, false, false}, {"零售价", 70, true, false}, {"最低售价", 70, true, false}, {"库存数量", 70, false, false}};
    QVector<int> source;
    for (const auto &c : cols) {
        const QString f = QString::fromUtf8(c.field);
        def.columns << ReportColumn{f, c.width, false, c.money || f == QStringLiteral("库存数量"), c.key};
        // indexOf gives -1 for a field absent from the row set, and that cell becomes an empty
        // value below.
        source << rows.indexOf(f);
    }
    for (const auto &row : rows.rows) {
        QStringList cells;
        for (int i = 0; i < source.size(); ++i) {
            const QVariant v = source[i] >= 0 ? row[source[i]] : QVariant();
            // Money columns are formatted through Money, the stock count with 15 significant
            // digits, and all other cells as plain text.
            if (cols[i].money) cells << Money::fromVariant(v).toString();
            else if (QString::fromUtf8(cols[i].field) == QStringLiteral("库存数量")) cells << QString::number(v.toDouble(), 'g', 15);
            else cells << v.toString();
        }
        def.rows << cells;
    }
    return def;
}
