#pragma once
#include "sales/SaleClassDiscounts.h"

#include <QWidget>

class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class TRateGrid;

// "销售分类打折信息": the discount rate of each goods category, edited in the
// grid (only the rate column). A rate is checked and stored with its log
// line when the edit is committed; closing commits an edit still open and
// stays open when that rate is refused.
class TfrmSaleClassZk : public QWidget {
    Q_OBJECT
public:
    explicit TfrmSaleClassZk(QWidget *parent = nullptr);

    QTableWidget *grid() const;
    QPushButton *exitButton() const { return m_exit; }
    // Commits an edit still open in the grid; false when its rate (or one
    // refused since the grid was last used) was refused.
    bool PostPendingEdit();

    static constexpr int kIdColumn = 0, kNameColumn = 1, kRateColumn = 2, kAttributeColumn = 3;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void load();
    void rateEdited(QTableWidgetItem *item);

    TRateGrid *m_grid;
    QPushButton *m_exit;
    QVector<SaleClassDiscounts::Entry> m_rows;
    bool m_loading = false;
    bool m_refused = false;
};
