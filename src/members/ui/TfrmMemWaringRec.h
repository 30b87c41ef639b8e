#pragma once
#include "lists/ui/TListWindow.h"

class QAction;
class QTreeWidget;
class QTreeWidgetItem;

// "会员事件提醒": the member events page by page, with a tree of member
// types, repetitions and states at its left.
class TfrmMemWaringRec : public TListWindow {
    Q_OBJECT
public:
    explicit TfrmMemWaringRec(QWidget *parent = nullptr);
    static ListWindowSetup Setup();

    QTreeWidget *tree() const { return m_tree; }
    QAction *treeToggle() const { return m_toggle; }
    // A root shows every event; a child the events of its member type,
    // repetition or state.
    void showNode(QTreeWidgetItem *item);
    ReportDefinition reportDefinition(const RowSet &rows) const override;

protected:
    void openRecord(qint64 id, bool readOnly) override;
    QString deleteLogText(int pageRow) const override;

private:
    void buildTree();

    QTreeWidget *m_tree;
    QAction *m_toggle;
};
