#pragma once
// The goods field of the stock dialogs: "[回车/扫描]" with the selection
// button, the goods search with its messages and the picker when several
// goods match, and the read-only panel of the goods chosen. Without
// "查看进货价及利润" the panel shows no purchase price.
#include "db/Database.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

class TStockGoodsPanel : public QWidget {
    Q_OBJECT
public:
    TStockGoodsPanel(const QString &fieldCaption, QWidget *parent = nullptr);

    // Asked before a search; false refuses it (the check has said why).
    std::function<bool()> precheck;

    QLineEdit *goodsEdit() const { return m_edit; }
    QPushButton *pickButton() const { return m_pick; }
    QLabel *value(const QString &caption) const { return m_values.value(caption); }
    bool hasGoods() const { return !m_row.rows.isEmpty(); }
    // The goods row chosen ("SELECT *").
    const RowSet &row() const { return m_row; }
    QVariant field(const QString &column) const { return m_row.rows.isEmpty() ? QVariant() : m_row.value(0, column); }
    QString goodsNo() const { return field(QStringLiteral("编号")).toString().trimmed(); }

    // Searches the text as Enter in the field does.
    void find(const QString &text);
    // Empties the field and the panel.
    void clearGoods();
    static QString NotFoundMessage();

signals:
    void chosen();
    void notFound();

private:
    void pick();
    void take(const QString &number);
    void showRow();

    QLineEdit *m_edit;
    QPushButton *m_pick;
    QHash<QString, QLabel *> m_values;
    RowSet m_row;
};
