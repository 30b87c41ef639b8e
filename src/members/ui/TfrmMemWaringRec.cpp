/*
 * Lists member events in a paged grid with a tree on its left that has three roots: member types,
 * repetitions and contact states. Clicking a root shows every event, and clicking a child reloads
 * the grid filtered on that value; the member-type branch filters through a subquery on the member
 * archive. Events open in the event dialog, which may save an existing event only while the 修改
 * command is usable, and the print report takes eight columns from the rows it is given.
 */
#include "members/ui/TfrmMemWaringRec.h"

#include "core/TDM.h"
#include "core/ui/WindowHelpers.h"
#include "lists/ui/ImportFromSpreadsheet.h"
#include "members/MemberEvents.h"
#include "members/MemberTypes.h"
#include "members/ui/TfrmMemWaringInfo.h"

#include <QAction>
#include <QBoxLayout>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>

namespace {
// Turns a UTF-8 literal into a QString.
QString S(const char *t) { return QString::fromUtf8(t); }
// Quotes a column or table name for the database dialect.
QString Q(const QString &name) { return Dialect::quoteIdent(name); }
// These are the root captions; showNode tells the branches apart by comparing a node's parent text
// with them.
const char *kRoots[] = {"所有会员类型", "所有提醒方式", "所有提醒状态"};
} // namespace

ListWindowSetup TfrmMemWaringRec::Setup()
{
    ListWindowSetup s;
    s.objectName = QStringLiteral("TfrmMemWaringRec");
    s.caption = S("会员事件提醒");
    s.table = MemberEvents::Table();
    s.order = Q(S("编号"));
    for (const char *c : {"编号", "会员编号", "会员卡号", "会员姓名", "提醒内容", "提醒状态", "联系结果", "提醒方式", "提醒时间",
                          "星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日", "每月提醒日期",
                          "每年提醒月份", "每年提醒日期", "联系电话", "联系手机", "联系邮箱", "其它联系方式", "住址"}) {
        const QString f = S(c);
        // Width: weekday columns get 50, 提醒内容 and 住址 get 160, and the rest get 90; for example,
        // 星期六 gets 50.
        const int width = f.startsWith(S("星期")) ? 50 : f == S("提醒内容") || f == S("住址") ? 160 : 90;
        // The last flag is set only for 提醒内容.
        s.columns.push_back({f, f, width, f == S("提醒内容")});
    }
    s.writeRight = S("会员事件提醒_读写");
    s.reportTitle = S("会员事件提醒信息");
    return s;
}

TfrmMemWaringRec::TfrmMemWaringRec(QWidget *parent) : TListWindow(Setup(), parent)
{
    // " Excel " drops "导出EXCEL表" and "EXCEL表导入" (with the write right).
    setImportCommand([this] {
        return ImportFromSpreadsheet(this, DM().db(), DM().Zelvorin1, ImportRequest::MemberEvents());
    });
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    // The tree has a fixed width, and the stretch factor below gives all extra width to the grid.
    m_tree->setFixedWidth(200);
    // The grid moves into a splitter beside the tree at its old layout index; if the layout is not
    // a QBoxLayout, the tree is placed in no layout.
    if (auto *layout = qobject_cast<QBoxLayout *>(this->layout())) {
        const int at = layout->indexOf(grid());
        layout->removeWidget(grid());
        auto *split = new QSplitter(Qt::Horizontal, this);
        split->addWidget(m_tree);
        split->addWidget(grid());
        split->setStretchFactor(1, 1);
        layout->insertWidget(at, split, 1);
    }
    m_toggle = new QAction(S("隐藏树形栏"), this);
    // The action goes before the first toolbar action, or is appended on an empty toolbar.
    toolBar()->insertAction(toolBar()->actions().value(0), m_toggle);
    connect(m_toggle, &QAction::triggered, this, [this] {
        m_tree->setVisible(!m_tree->isVisible());
        m_toggle->setText(m_tree->isVisible() ? S("隐藏树形栏") : S("显示树形栏"));
    });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { showNode(item); });
    buildTree();
}

void TfrmMemWaringRec::buildTree()
{
    QStringList types;
    // A failed read leaves the type branch empty, while the other two branches still show.
    zvui::GuardAction(this, [&] { types = members::MemberTypeNames(DM().db()); });
    // The repetition and state branches are fixed lists and are not read from the data.
    const QStringList children[] = {types, {S("一次性"), S("每天"), S("每周"), S("每月"), S("每年")}, {S("已联系"), S("未联系")}};
    for (int i = 0; i < 3; ++i) {
        auto *root = new QTreeWidgetItem(m_tree, {S(kRoots[i])});
        for (const QString &c : children[i]) new QTreeWidgetItem(root, {c});
    }
    m_tree->expandAll();
}

void TfrmMemWaringRec::showNode(QTreeWidgetItem *item)
{
    if (!item) return;
    // A root has no parent, and any root shows all events.
    if (!item->parent()) {
        allCommand();
        return;
    }
    // The node text is trimmed before it is bound.
    const QString value = item->text(0).trimmed();
    const QString root = item->parent()->text(0);
    // Example: clicking 金卡 under 所有会员类型 binds 金卡 and keeps the events whose 会员编号 matches the 编号 of
    // a 会员档案 row of type 金卡; the last branch covers the state root.
    if (root == S(kRoots[0]))
        reload(SqlFragment(QStringLiteral("%1 IN (SELECT %2 FROM %3 WHERE %4=?)")
                               .arg(Q(S("会员编号")), Q(S("编号")), Q(S("会员档案")), Q(S("类型"))),
                           {value}));
    else if (root == S(kRoots[1]))
        reload(SqlFragment(Q(S("提醒方式")) + QStringLiteral("=?"), {value}));
    else
        reload(SqlFragment(Q(S("提醒状态")) + QStringLiteral("=?"), {value}));
}

void TfrmMemWaringRec::openRecord(qint64 id, bool readOnly)
{
    // Saving follows " 修改 ": hidden in the report and query modes, or
    // disabled without the right, the event only shows.
    QAction *modify = commandAction(S("修改"));
    // The command counts as usable only if it exists, is visible and is enabled.
    const bool modifyUsable = modify && modify->isVisible() && modify->isEnabled();
    // A new event needs only the write right and no read-only flag; an existing one also needs 修改
    // to be usable.
    TfrmMemWaringInfo info(id, canWrite() && !readOnly && (id < 0 || modifyUsable), this);
    // An event deleted meanwhile has already been reported by the dialog and is not shown.
    if (!info.loaded()) return;
    info.exec();
    // A saved new event is selected in the grid.
    if (id < 0 && info.savedId() > 0) setAddedKey(info.savedId());
}

QString TfrmMemWaringRec::deleteLogText(int pageRow) const
{
    // The log text is built from the row's member number, member name and reminder content.
    return MemberEvents::DeleteLogText(pages().Page.value(pageRow, S("会员编号")).toString(),
                                       pages().Page.value(pageRow, S("会员姓名")).toString(),
                                       pages().Page.value(pageRow, S("提醒内容")).toString());
}

ReportDefinition TfrmMemWaringRec::reportDefinition(const RowSet &rows) const
{
    ReportDefinition def;
    def.title = S("会员事件提醒信息");
    // These are pairs of heading and field, and only the event number prints under a different
    // heading, 事件编号.
    const QVector<std::pair<QString, QString>> cols{{S("会员编号"), S("会员编号")}, {S("会员卡号"), S("会员卡号")},
                                                    {S("会员姓名"), S("会员姓名")}, {S("事件编号"), S("编号")},
                                                    {S("提醒内容"), S("提醒内容")}, {S("提醒状态"), S("提醒状态")},
                                                    {S("联系结果"), S("联系结果")}, {S("提醒方式"), S("提醒方式")}};
    QVector<int> source;
    for (const auto &[heading, field] : cols) {
        const bool memo = field == S("提醒内容") || field == S("联系结果");
        // The memo columns 提醒内容 and 联系结果 are 160 wide and carry the memo flag; the last flag is
        // set for fields ending in 编号, that is, 会员编号 and 编号.
        def.columns << ReportColumn{heading, memo ? 160.0 : 90.0, memo, false, field.endsWith(S("编号"))};
        source << rows.indexOf(field);
    }
    for (const auto &row : rows.rows) {
        QStringList cells;
        for (int i = 0; i < cols.size(); ++i)
            cells << TPageModel::CellText(source[i] >= 0 ? row[source[i]] : QVariant(), cols[i].second);
        def.rows << cells;
    }
    return def;
}
