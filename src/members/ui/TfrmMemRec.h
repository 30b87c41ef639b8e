#pragma once
#include "lists/ui/TListWindow.h"

class QAction;
class QTreeWidget;

// "会员档案": the member list with the tree of member types at its left.
class TfrmMemRec : public TListWindow {
    Q_OBJECT
public:
    explicit TfrmMemRec(QWidget *parent = nullptr);
    static ListWindowSetup Setup();

    QTreeWidget *typeTree() const { return m_tree; }
    QAction *treeToggle() const { return m_toggle; }
    // Reads the member types into the tree again.
    void refreshTree();
    // The tree's root (nullptr) or a type: lists its members.
    void showType(const QString &type);
    // "会员信息": number, card, name, sex, shop, type, phones and balance; no totals.
    ReportDefinition reportDefinition(const RowSet &rows) const override;

protected:
    void openRecord(qint64 id, bool readOnly) override;
    QString deleteLogText(int pageRow) const override;
    bool allowDelete(int pageRow) override;

private:
    // The member types or a lookup list changed in its editor: the tree and
    // the rows on screen follow.
    void listsChanged(bool types);

    QTreeWidget *m_tree;
    QAction *m_toggle;
};
