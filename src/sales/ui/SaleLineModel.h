#pragma once
#include "sales/SaleReceipt.h"

#include <QAbstractTableModel>

// The lines of the open receipt as the sale window's list shows them: the
// line number, then the eighteen fields of a sale line in their order (a
// return line: its fourteen fields).
class SaleLineModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SaleLineModel(const SaleReceipt &receipt, QObject *parent = nullptr);

    // Column titles in order; "行号" first.
    static const QStringList &Captions(SaleDirection direction = SaleDirection::Sale);
    // The columns that exist with zero width.
    static const QStringList &HiddenCaptions(SaleDirection direction = SaleDirection::Sale);
    static int Column(const QString &caption, SaleDirection direction = SaleDirection::Sale)
    {
        return int(Captions(direction).indexOf(caption));
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text of a cell as shown.
    QString text(int row, int column) const;

    // Tells the views what changed in the receipt.
    void lineAppended();
    void lastLineChanged();
    void lineRemoved(int row);
    void reset();

    // The dialect's Boolean literals the flag columns show.
    void setBooleanTexts(const QString &trueText, const QString &falseText);

private:
    const SaleReceipt &m_receipt;
    QString m_true = QStringLiteral("1"), m_false = QStringLiteral("0");
};
