#pragma once
#include "goods/GoodsArchive.h"
#include "goods/GoodsCategories.h"
#include "lists/ui/TListWindow.h"

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

// "商品档案": the goods archive page by page with the goods types in a tree
// on the left. Opened as the plain archive, for cancelling ("商品注销管理",
// active goods only) or for restoring ("商品注销恢复管理", cancelled goods
// only), and by the report, today and query commands. Several rows can be
// selected for " 注销 " and " 恢复 "; " 标签 " prints price labels for every
// goods row of the list. Without "查看进货价及利润" the purchase price and the
// stock value are not shown.
class TfrmSpRec : public TListWindow {
    Q_OBJECT
public:
    explicit TfrmSpRec(QWidget *parent = nullptr);

    void applyCommand(const CommandRequest &request) override;
    ReportDefinition reportDefinition(const RowSet &rows) const override;

    void cancelCommand();
    void restoreCommand();
    void printLabelsCommand();
    void designLabelsCommand();
    void toggleTree();

    QTreeWidget *typeTree() const { return m_tree; }
    QAction *cancelAction() const { return m_cancel; }
    QAction *restoreAction() const { return m_restore; }
    QAction *labelAction() const { return m_label; }
    QAction *printLabelsAction() const { return m_printLabels; }
    QAction *designLabelsAction() const { return m_designLabels; }
    QAction *treeAction() const { return m_treeToggle; }
    // Rebuilds the type tree from "商品类型".
    void fillTree();

protected:
    void openRecord(qint64 id, bool readOnly) override;
    QString deleteLogText(int pageRow) const override;
    void showEvent(QShowEvent *event) override;

private:
    static ListWindowSetup Setup();
    void setCancelled(bool cancelled);
    void updateGoodsStates();
    void treeClicked(QTreeWidgetItem *item);
    // A lookup list changed in its editor: the tree shows the goods types of
    // now and the rows on screen the renamed types, origins and suppliers.
    void categoriesChanged(GoodsCategory category);

    QTreeWidget *m_tree;
    QAction *m_cancel, *m_restore, *m_label, *m_printLabels, *m_designLabels, *m_treeToggle;
    QMenu *m_labelMenu;
    bool m_cancelHidden = false, m_restoreHidden = false, m_labelHidden = false;
    // Opened (or switched) read-only: records open without saving.
    bool m_readOnlyView = false;
    bool m_treeFilled = false;
};
