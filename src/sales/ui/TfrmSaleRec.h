#pragma once
#include "lists/ui/TListWindow.h"
#include "sales/SalesQuery.h"

class QAction;
class QTreeWidget;

// The sale-line and return-line queries: read-only lists of the lines
// joined to their receipts, with the goods-type tree at their left. A query
// answer that narrows is combined with the window's last query, which is
// remembered across " 全部 " and the tree.
class TSaleLineQuery : public TListWindow {
    Q_OBJECT
public:
    static ListWindowSetup Setup(salesquery::Kind kind, bool seesCost);

    salesquery::Kind kind() const { return m_kind; }
    QTreeWidget *categoryTree() const { return m_tree; }
    QAction *treeToggle() const { return m_toggle; }
    // The condition of the last query (empty when none).
    const SqlFragment &remembered() const { return m_remembered; }
    // Reads the goods types into the tree again.
    void refreshTree();
    // The tree's root (empty) or a goods type: lists its lines.
    void showCategory(const QString &type);
    void applyCommand(const CommandRequest &request) override;
    // "销售信息" / "销售退货信息": seven columns and the totals of quantity and amount.
    ReportDefinition reportDefinition(const RowSet &rows) const override;

protected:
    TSaleLineQuery(salesquery::Kind kind, QWidget *parent);
    SqlFragment narrowingBase() const override { return m_remembered; }
    void conditionQueried(const SqlFragment &condition) override { m_remembered = condition; }

private:
    salesquery::Kind m_kind;
    QTreeWidget *m_tree;
    QAction *m_toggle;
    SqlFragment m_remembered;
};

// "商品销售查询".
class TfrmSaleRec : public TSaleLineQuery {
    Q_OBJECT
public:
    explicit TfrmSaleRec(QWidget *parent = nullptr) : TSaleLineQuery(salesquery::Kind::SaleLines, parent) {}
};

// "商品退货查询".
class TfrmSaleBackRec : public TSaleLineQuery {
    Q_OBJECT
public:
    explicit TfrmSaleBackRec(QWidget *parent = nullptr) : TSaleLineQuery(salesquery::Kind::ReturnLines, parent) {}
};
