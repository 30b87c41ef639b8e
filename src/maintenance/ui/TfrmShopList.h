#pragma once
#include "maintenance/ChainShops.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTableWidget;

// "连锁/加盟店面信息列表": picks a shop of the chain. Typing into
// "编号/名称：" narrows the list to the shops whose number or name contains
// the text; "确定(&O)" (only with shops listed) or a double click gives the
// trimmed number of the current shop, "取消(&C)" nothing.
class TfrmShopList : public QDialog {
    Q_OBJECT
public:
    explicit TfrmShopList(QWidget *parent = nullptr);

    // Shows the picker modally (below `below` when given, else centred);
    // the chosen shop's number, or empty.
    static QString Choose(QWidget *parent, QWidget *below = nullptr);

    const QString &result() const { return m_result; }

    QLineEdit *FindEdit;        // "编号/名称："
    QTableWidget *Grid;
    QPushButton *OkButton;      // "确定(&O)"
    QPushButton *CancelButton;  // "取消(&C)"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fill();
    void choose();

    QVector<chainshops::Shop> m_rows;
    QString m_result;
};
