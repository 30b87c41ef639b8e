/*
 * A dialog that loads a category table through QueryCondition::ReadTree into a tree widget,
 * expands it, and makes the first root current. choose runs on a double click, on the select
 * button, or on Enter in the tree. It stores the current node's path from PathOf and accepts.
 */
#include "lists/ui/TfrmTreeSel.h"

#include "core/ui/WindowHelpers.h"
#include "lists/QueryConditionPickList.h"

#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmTreeSel::TfrmTreeSel(Database &db, const QString &table, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTreeSel"));
    setWindowTitle(QStringLiteral("可选条件"));
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_select = new QPushButton(QStringLiteral("选择(&S)"), this);
    m_cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_select->setAutoDefault(false);
    m_cancel->setAutoDefault(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_select);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addLayout(buttons);
    resize(320, 420);

    zvui::Guarded([&] {
        // Level 1 names are roots; a deeper name goes under the node whose
        // path equals its "上级". A name whose parent is missing is left out.
        QHash<QString, QTreeWidgetItem *> byPath;
        // byPath is filled as nodes are read, so a node is placed only when its parent came
        // earlier in ReadTree's order. Example: the root "食品" has the path "食品", so a level 2 node
        // whose 上级 is "食品" lands under it with the path "食品/饮料".
        for (const QueryCondition::TreeNode &n : QueryCondition::ReadTree(db, table)) {
            QTreeWidgetItem *item = nullptr;
            if (n.level == 1) {
                item = new QTreeWidgetItem(m_tree, {n.name});
            } else if (QTreeWidgetItem *parentItem = byPath.value(n.parentPath)) {
                item = new QTreeWidgetItem(parentItem, {n.name});
            }
            // When two nodes share a path, the first keeps the entry, and later children attach
            // under that first node.
            if (item && !byPath.contains(PathOf(item))) byPath.insert(PathOf(item), item);
        }
        m_tree->expandAll();
        if (m_tree->topLevelItemCount() > 0) m_tree->setCurrentItem(m_tree->topLevelItem(0));
    });
    // This runs outside Guarded, so an empty or failed load leaves the select button disabled.
    m_select->setEnabled(m_tree->topLevelItemCount() > 0);

    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, &TfrmTreeSel::choose);
    connect(m_select, &QPushButton::clicked, this, &TfrmTreeSel::choose);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmTreeSel::PathOf(const QTreeWidgetItem *item)
{
    QStringList names;
    // Walks from the node up to its root, putting each name in front of the ones already
    // collected.
    for (const QTreeWidgetItem *i = item; i; i = i->parent()) names.prepend(i->text(0));
    return names.join(QLatin1Char('/'));
}

void TfrmTreeSel::choose()
{
    if (!m_tree->currentItem()) return;
    m_path = PathOf(m_tree->currentItem());
    accept();
}

void TfrmTreeSel::keyPressEvent(QKeyEvent *event)
{
    // Enter chooses only while the tree has focus; anywhere else the dialog handles the key as
    // usual.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_tree->hasFocus()) {
        choose();
        return;
    }
    QDialog::keyPressEvent(event);
}
