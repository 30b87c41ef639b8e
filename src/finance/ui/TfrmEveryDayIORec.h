#pragma once
#include "lists/ui/TListWindow.h"

class QAction;
class QTreeWidget;

// "日常收支": the rows of daily income and expense with the tree of their
// kinds at the left; the status bar shows the row count and "收支总额:".
class TfrmEveryDayIORec : public TListWindow {
    Q_OBJECT
public:
    explicit TfrmEveryDayIORec(QWidget *parent = nullptr);
    static ListWindowSetup Setup();

    QTreeWidget *typeTree() const { return m_tree; }
    QAction *treeToggle() const { return m_toggle; }
    // Reads the kinds into the tree again.
    void refreshTree();
    // The tree's root (empty) or a kind: lists its rows.
    void showType(const QString &type);
    // "日常收支信息": date, person, kind, amount, description; "收支总额:" below.
    ReportDefinition reportDefinition(const RowSet &rows) const override;

protected:
    void openRecord(qint64 id, bool readOnly) override;
    QString deleteLogText(int pageRow) const override;

private:
    QTreeWidget *m_tree;
    QAction *m_toggle;
};
