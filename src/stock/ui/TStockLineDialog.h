/*
 * Declares the entry dialog used for both stock-in and supplier-return lines. The Kind passed to
 * the constructor selects which one, and the two thin subclasses each fix it. The public accessors
 * expose every header and line widget. confirm() is public, so it can be driven without the OK
 * button. savedAny() only reports the m_saved flag.
 */
#pragma once
// The entry dialog of supplier lines, stock-in ("进货信息") and returns to the
// supplier ("退货信息"): the document header once (number, supplier, date,
// operator), then any number of lines, each stored at once.
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class TStockGoodsPanel;

class TStockLineDialog : public QDialog {
    Q_OBJECT
public:
    // The constructor fixes Kind for the dialog's lifetime: TfrmInInfo passes StockIn and
    // TfrmInBackInfo passes Return.
    enum class Kind { StockIn, Return };
    TStockLineDialog(Kind kind, QWidget *parent = nullptr);

    bool savedAny() const { return m_saved; }

    QLineEdit *numberEdit() const { return m_number; }
    QPushButton *numberButton() const { return m_numberButton; }
    QComboBox *supplierBox() const { return m_supplier; }
    QDateEdit *dateEdit() const { return m_date; }
    QLineEdit *operatorEdit() const { return m_operator; }
    TStockGoodsPanel *goods() const { return m_goods; }
    QLineEdit *quantityEdit() const { return m_quantity; }
    QLineEdit *priceEdit() const { return m_price; }
    QLineEdit *totalEdit() const { return m_total; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    void confirm();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void generateNumber();
    bool supplierGiven();
    void goodsChosen();
    void resetLine();
    void updateTotal();

    Kind m_kind;
    QLineEdit *m_number, *m_operator, *m_quantity, *m_price, *m_total;
    QPushButton *m_numberButton, *m_ok, *m_cancel;
    QComboBox *m_supplier;
    QDateEdit *m_date;
    TStockGoodsPanel *m_goods;
    // Starts false, and savedAny() is its only reader here.
    bool m_saved = false;
};

// "进货信息".
class TfrmInInfo : public TStockLineDialog {
    Q_OBJECT
public:
    explicit TfrmInInfo(QWidget *parent = nullptr) : TStockLineDialog(Kind::StockIn, parent) {}
};

// "退货信息".
class TfrmInBackInfo : public TStockLineDialog {
    Q_OBJECT
public:
    explicit TfrmInBackInfo(QWidget *parent = nullptr) : TStockLineDialog(Kind::Return, parent) {}
};
