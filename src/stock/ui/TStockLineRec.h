#pragma once
// The lists of supplier lines: "进货管理" (stock-in) and "退货管理" (returns
// to the supplier), page by page with the goods types in a tree on the left.
// " 新增 " opens the entry dialog, " 修改 " (or a double click) the
// correction dialog; " 删除 " removes a line and leaves the goods as they
// are. The stock-in list prints labels for its lines (" 标签 "). Without
// "查看进货价及利润" no price or total column is shown, summed, printed or
// exported.
#include "lists/ui/TListWindow.h"

class QAction;
class QTreeWidget;
class QTreeWidgetItem;

class TStockLineRec : public TListWindow {
    Q_OBJECT
public:
    enum class Kind { StockIn, Return };

    ReportDefinition reportDefinition(const RowSet &rows) const override;
    void applyCommand(const CommandRequest &request) override;

    void toggleTree();
    void labelsCommand();
    void fillTree();
    QTreeWidget *typeTree() const { return m_tree; }
    QAction *treeAction() const { return m_treeToggle; }
    QAction *labelAction() const { return m_label; }

protected:
    TStockLineRec(Kind kind, QWidget *parent);
    void openRecord(qint64 id, bool readOnly) override;
    QString deleteLogText(int pageRow) const override;
    void showEvent(QShowEvent *event) override;

private:
    static ListWindowSetup Setup(Kind kind);
    void treeClicked(QTreeWidgetItem *item);
    void updateStockStates();

    Kind m_kind;
    QTreeWidget *m_tree;
    QAction *m_treeToggle, *m_label = nullptr;
    bool m_treeFilled = false;
    bool m_labelHidden = false;
};

class TfrmInRec : public TStockLineRec {
    Q_OBJECT
public:
    explicit TfrmInRec(QWidget *parent = nullptr) : TStockLineRec(Kind::StockIn, parent) {}
};

class TfrmInBackRec : public TStockLineRec {
    Q_OBJECT
public:
    explicit TfrmInBackRec(QWidget *parent = nullptr) : TStockLineRec(Kind::Return, parent) {}
};
