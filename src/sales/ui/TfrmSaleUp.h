#pragma once
#include "db/Database.h"
#include "sales/SaleReceipt.h"

#include <QDialog>

class QPushButton;
class QTableWidget;

// "销售挂单信息": the picker of today's open held receipts, with the lines of
// the one selected. Accepted with the chosen hold's number; taking the hold
// (marking it used) is left to the recall, which does it together with
// reading it back.
class TfrmSaleUp : public QDialog {
    Q_OBJECT
public:
    explicit TfrmSaleUp(Database &db, QWidget *parent = nullptr);

    // The chosen "单号"; empty unless accepted.
    const QString &chosenNumber() const { return m_chosen; }

    QTableWidget *holdGrid() const { return m_holds; }
    QTableWidget *lineGrid() const { return m_lines; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancelButton; }

    static QStringList HoldColumns();
    static QStringList LineColumns(SaleDirection direction = SaleDirection::Sale);

protected:
    // The held returns' picker ("销售退货挂单信息") is this picker with the
    // other direction.
    TfrmSaleUp(SaleDirection direction, Database &db, QWidget *parent);
    void showEvent(QShowEvent *event) override;

private:
    void loadHolds();
    void showLines();
    void choose();

    Database &m_db;
    SaleDirection m_direction;
    bool m_loaded = false;
    QString m_chosen;
    QTableWidget *m_holds, *m_lines;
    QPushButton *m_ok, *m_cancelButton;
};
