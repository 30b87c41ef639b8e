#pragma once
// The dialogs that correct stock without a supplier, one goods at a time:
// "商品盘点信息" (a count sets the stock to the counted quantity and records
// the surplus or shortage) and "商品报损信息" (a write-off takes damaged or
// lost units out of stock). Each goods is stored at once; the dialog stays
// open for the next.
#include <QDialog>
#include <QHash>

class QDateEdit;
class QLineEdit;
class QPushButton;
class TStockGoodsPanel;

class TStockCountDialog : public QDialog {
    Q_OBJECT
public:
    enum class Kind { Count, WriteOff };
    TStockCountDialog(Kind kind, QWidget *parent = nullptr);

    bool savedAny() const { return m_saved; }
    TStockGoodsPanel *goods() const { return m_goods; }
    QDateEdit *dateEdit() const { return m_date; }
    QLineEdit *operatorEdit() const { return m_operator; }
    QLineEdit *recordedEdit() const { return m_recorded; }
    QLineEdit *quantityEdit() const { return m_quantity; }
    // "盘盈数量：", "盘盈金额：", "盘亏数量：", "盘亏金额：" (counting only).
    QLineEdit *differenceEdit(const QString &caption) const { return m_differences.value(caption); }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

    void confirm();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void goodsChosen();
    void reset();
    void updateDifferences();

    Kind m_kind;
    TStockGoodsPanel *m_goods;
    QDateEdit *m_date;
    QLineEdit *m_operator, *m_recorded, *m_quantity;
    QHash<QString, QLineEdit *> m_differences;
    QPushButton *m_ok, *m_cancel;
    bool m_saved = false;
};

class TfrmPD : public TStockCountDialog {
    Q_OBJECT
public:
    explicit TfrmPD(QWidget *parent = nullptr) : TStockCountDialog(Kind::Count, parent) {}
};

class TfrmBS : public TStockCountDialog {
    Q_OBJECT
public:
    explicit TfrmBS(QWidget *parent = nullptr) : TStockCountDialog(Kind::WriteOff, parent) {}
};
