#pragma once
// The correction dialog of one supplier line: "商品进货信息" (stock-in) and
// "商品退货信息" (return). Quantity, price, supplier and date can change; the
// line total follows quantity x price. Without "查看进货价及利润" the price
// and total are neither shown nor changed.
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

class TStockLineEditDialog : public QDialog {
    Q_OBJECT
public:
    enum class Kind { StockIn, Return };
    TStockLineEditDialog(Kind kind, qint64 id, QWidget *parent = nullptr);

    // The line was gone when the dialog opened (it has said so).
    bool missing() const { return m_missing; }
    void setSaveAllowed(bool allowed);

    QLineEdit *quantityEdit() const { return m_quantity; }
    QLineEdit *priceEdit() const { return m_price; }
    QLineEdit *totalEdit() const { return m_total; }
    QComboBox *supplierBox() const { return m_supplier; }
    QDateEdit *dateEdit() const { return m_date; }
    QLineEdit *field(const QString &caption) const;
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    void confirm();

private:
    void updateTotal();

    Kind m_kind;
    qint64 m_id;
    bool m_missing = false, m_purchase = true;
    QLineEdit *m_quantity, *m_price, *m_total;
    QComboBox *m_supplier;
    QDateEdit *m_date;
    QHash<QString, QLineEdit *> m_fields;
    QPushButton *m_ok, *m_cancel;
};

class TfrmInModInfo : public TStockLineEditDialog {
    Q_OBJECT
public:
    explicit TfrmInModInfo(qint64 id, QWidget *parent = nullptr) : TStockLineEditDialog(Kind::StockIn, id, parent) {}
};

class TfrmInBackModInfo : public TStockLineEditDialog {
    Q_OBJECT
public:
    explicit TfrmInBackModInfo(qint64 id, QWidget *parent = nullptr) : TStockLineEditDialog(Kind::Return, id, parent) {}
};
