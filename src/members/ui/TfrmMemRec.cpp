/*
 * Shows the member archive as a paged grid with a tree of member types on its left. Clicking the
 * root lists every member, and clicking a type reloads the grid filtered on that type. The tree is
 * read from the database when the window opens and again whenever the member-list notifier reports
 * that types changed, and the picked type stays picked while it still exists. Records open in the
 * member dialog, deletion is refused according to the member's type, and the print report takes
 * nine fixed columns from the rows it is given.
 */
#include "members/ui/TfrmMemRec.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/GuardAction.h"
#include "members/MemberArchive.h"
#include "members/MemberTypes.h"
#include "members/ui/MemberListNotifier.h"
#include "members/ui/TfrmMemInfo.h"
#include "lists/TPageModel.h"
#include "lists/ui/ImportFromSpreadsheet.h"

#include <QAction>
#include <QBoxLayout>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>

using namespace members;

ListWindowSetup TfrmMemRec::Setup()
{
    ListWindowSetup s;
    s.objectName = QStringLiteral("TfrmMemRec");
    s.caption = QStringLiteral("会员档案");
    s.table = QStringLiteral("会员档案");
    s.order = Dialect::quoteIdent(QStringLiteral("编号"));
    // ID leads the select list ahead of every list column, so each fetched row carries its key.
    QStringList select{Dialect::quoteIdent(QStringLiteral("ID"))};
    for (const QString &c : ListColumns()) {
        // Width by heading: 姓名 and 住址 get 120, headings longer than four characters get 110, and
        // the rest get 80; for example 联系电话 has four characters and gets 80.
        const int width = c == QStringLiteral("姓名") || c == QStringLiteral("住址") ? 120 : c.size() > 4 ? 110 : 80;
        // Heading and field use the same name, and the last flag is set only for 备注.
        s.columns.push_back({c, c, width, c == QStringLiteral("备注")});
        select << Dialect::quoteIdent(c);
    }
    // Never the photo bytes nor the password.
    s.selectList = select.join(QLatin1Char(','));
    s.queryExcluded = QueryExcludedColumns();
    // Three pipe-separated fields are totalled, and sumCaptions labels them in the same order.
    s.sums = QStringLiteral("办卡押金|卡内金额|积分");
    s.sumCaptions = {QStringLiteral("会员押金:"), QStringLiteral("卡内金额:"), QStringLiteral("总积分:")};
    s.writeRight = QStringLiteral("会员档案_读写");
    s.reportTitle = QStringLiteral("会员信息");
    return s;
}

TfrmMemRec::TfrmMemRec(QWidget *parent) : TListWindow(Setup(), parent)
{
    // " Excel " drops "导出EXCEL表" and "EXCEL表导入" (with the write right).
    setImportCommand([this] {
        // The import works on the shared database and is limited to the current shop's members.
        return ImportFromSpreadsheet(this, DM().db(), DM().Zelvorin1, ImportRequest::Members(DM().ShopNo));
    });
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(140);
    // The grid leaves the window's box layout and goes into a horizontal splitter beside the tree,
    // inserted at the grid's old index so it keeps its place among the layout's rows; if the
    // layout is not a QBoxLayout, the tree is placed in no layout.
    if (auto *layout = qobject_cast<QBoxLayout *>(this->layout())) {
        const int at = layout->indexOf(grid());
        layout->removeWidget(grid());
        auto *split = new QSplitter(Qt::Horizontal, this);
        split->addWidget(m_tree);
        split->addWidget(grid());
        // Only the grid grows when the window widens, and the tree starts near 160 pixels.
        split->setStretchFactor(1, 1);
        split->setSizes({160, 900});
        layout->insertWidget(at, split, 1);
    }
    m_toggle = new QAction(QStringLiteral("隐藏树形栏"), this);
    // The action goes before the first toolbar action; on an empty toolbar value(0) is null and
    // the action is appended.
    toolBar()->insertAction(toolBar()->actions().value(0), m_toggle);
    connect(m_toggle, &QAction::triggered, this, [this] {
        m_tree->setVisible(!m_tree->isVisible());
        m_toggle->setText(m_tree->isVisible() ? QStringLiteral("隐藏树形栏") : QStringLiteral("显示树形栏"));
    });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        // The root has no parent, so it passes an empty type, which showType turns into all
        // members.
        showType(item->parent() ? item->text(0) : QString());
    });
    connect(&MemberListNotifier::instance(), &MemberListNotifier::changed, this, &TfrmMemRec::listsChanged);
    refreshTree();
}

namespace {
SqlFragment typeCondition(const QString &type)
{
    return SqlFragment(Dialect::quoteIdent(QStringLiteral("类型")) + QStringLiteral("=?"), {type});
}
} // namespace

void TfrmMemRec::refreshTree()
{
    QStringList names;
    // If reading the types fails, GuardAction returns false and the old tree stays as it was.
    if (!zvui::GuardAction(this, [&] { names = MemberTypeNames(DM().db()); })) return;
    const QTreeWidgetItem *picked = m_tree->currentItem();
    // The picked name is taken before clear(), which deletes the items; a picked root counts as no
    // pick.
    const QString pickedName = picked && picked->parent() ? picked->text(0) : QString();
    m_tree->clear();
    auto *root = new QTreeWidgetItem(m_tree, {QStringLiteral("所有会员类型")});
    for (const QString &n : names) {
        auto *item = new QTreeWidgetItem(root, {n});
        // The type picked before stays picked while it exists.
        if (n == pickedName) m_tree->setCurrentItem(item);
    }
    m_tree->expandAll();
}

void TfrmMemRec::listsChanged(bool types)
{
    if (types) {
        const QTreeWidgetItem *picked = m_tree->currentItem();
        // This is true only when a type node is current and the grid's condition is exactly that
        // type's filter: the SQL text matches typeCondition's and its one parameter is the node's
        // text.
        const bool listsPicked = picked && picked->parent() && condition().sql == typeCondition(QString()).sql
                                 && condition().params == QVariantList{picked->text(0)};
        refreshTree();
        // The type whose members were listed was renamed or deleted: all members.
        const QTreeWidgetItem *now = m_tree->currentItem();
        // Example: the members of 金卡 are listed and 金卡 is renamed; refreshTree finds no node
        // called 金卡, nothing is current, and all members are shown instead of a stale list.
        if (listsPicked && (!now || !now->parent())) {
            allCommand();
            return;
        }
    }
    // Otherwise the rows on screen are read again.
    refreshPage();
}

void TfrmMemRec::showType(const QString &type)
{
    if (type.isEmpty()) {
        allCommand();
        return;
    }
    // The grid is reloaded with the 类型=? filter bound to the type name.
    reload(typeCondition(type));
}

void TfrmMemRec::openRecord(qint64 id, bool readOnly)
{
    // The dialog is editable only with the write right and when not opened read-only; a negative
    // id is treated below as an add.
    TfrmMemInfo info(id, canWrite() && !readOnly, this);
    // Deleted by another workstation meanwhile: the dialog has said so.
    if (info.missing()) return;
    info.exec();
    // After " 新增 " every member shows, the new one selected.
    if (id < 0 && DM().PostState == QLatin1String("P")) {
        if (info.lastSavedId() > 0) setAddedKey(info.lastSavedId());
        // Making the root current also means a later listsChanged no longer treats a type as
        // picked; the new row is selected only when its id is positive.
        if (QTreeWidgetItem *root = m_tree->topLevelItem(0)) m_tree->setCurrentItem(root);
    }
}

bool TfrmMemRec::allowDelete(int pageRow)
{
    // The refusal depends only on the row's member type, and an empty text allows the delete.
    const QString refusal = DeleteRefusal(pages().Page.value(pageRow, QStringLiteral("类型")).toString());
    if (refusal.isEmpty()) return true;
    Messages().error(refusal);
    return false;
}

QString TfrmMemRec::deleteLogText(int pageRow) const
{
    // Example: 编号 0001 and 姓名 张三 give 删除[会员信息],编号：0001;姓名：张三.
    return QStringLiteral("删除[会员信息],编号：") + pages().Page.value(pageRow, QStringLiteral("编号")).toString()
           + QStringLiteral(";姓名：") + pages().Page.value(pageRow, QStringLiteral("姓名")).toString();
}

ReportDefinition TfrmMemRec::reportDefinition(const RowSet &rows) const
{
    ReportDefinition def;
    def.title = QStringLiteral("会员信息");
    const QStringList cols{QStringLiteral("编号"), QStringLiteral("卡号"), QStringLiteral("姓名"), QStringLiteral("性别"),
                           QStringLiteral("店号"), QStringLiteral("类型"), QStringLiteral("联系电话"), QStringLiteral("联系手机"),
                           QStringLiteral("卡内金额")};
    QVector<int> source;
    for (const QString &c : cols) {
        const bool money = c == QStringLiteral("卡内金额");
        // The sex column is 40 wide and the rest are 100; only the balance column has the last
        // flag set.
        def.columns << ReportColumn{c, c == QStringLiteral("性别") ? 40.0 : 100.0, false, money};
        // indexOf gives -1 for a column the row set lacks, and such cells are printed from an
        // empty QVariant.
        source << rows.indexOf(c);
    }
    for (const auto &row : rows.rows) {
        QStringList cells;
        for (int i = 0; i < cols.size(); ++i) {
            const QVariant v = source[i] >= 0 ? row[source[i]] : QVariant();
            // The balance gets its text through Money, and every other cell uses the page model's
            // text for its column.
            cells << (cols[i] == QStringLiteral("卡内金额") ? Money::fromVariant(v).toString() : TPageModel::CellText(v, cols[i]));
        }
        def.rows << cells;
    }
    return def;
}
