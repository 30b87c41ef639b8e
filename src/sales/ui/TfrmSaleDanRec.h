#pragma once
#include "lists/ui/TListWindow.h"
#include "sales/SalesQuery.h"

class QStandardItemModel;
class QTableView;

// The sale-receipt and return-receipt queries: read-only lists of the
// receipts, and below them the lines of the receipt the cursor is on.
// " 打印 " prints every receipt with its lines.
class TSaleReceiptQuery : public TListWindow {
    Q_OBJECT
public:
    static ListWindowSetup Setup(salesquery::Kind kind, bool seesCost);

    salesquery::Kind kind() const { return m_kind; }
    QTableView *lineGrid() const { return m_lineGrid; }
    QStandardItemModel *lineModel() const { return m_lines; }
    // The receipt number whose lines are shown ("" when none).
    const QString &shownReceipt() const { return m_shown; }
    void printCommand() override;
    // The printed receipts of the given receipt rows (their lines read).
    ReportDefinition receiptReport(const RowSet &receipts) const;

protected:
    TSaleReceiptQuery(salesquery::Kind kind, QWidget *parent);
    void pageShown() override;

private:
    void showLines();

    salesquery::Kind m_kind;
    bool m_seesCost;
    QTableView *m_lineGrid;
    QStandardItemModel *m_lines;
    QStringList m_lineColumns;
    QString m_shown;
};

// "商品销售单信息查询".
class TfrmSaleDanRec : public TSaleReceiptQuery {
    Q_OBJECT
public:
    explicit TfrmSaleDanRec(QWidget *parent = nullptr) : TSaleReceiptQuery(salesquery::Kind::SaleReceipts, parent) {}
};

// "商品销售退货单信息查询".
class TfrmSaleBackDanRec : public TSaleReceiptQuery {
    Q_OBJECT
public:
    explicit TfrmSaleBackDanRec(QWidget *parent = nullptr) : TSaleReceiptQuery(salesquery::Kind::ReturnReceipts, parent) {}
};
