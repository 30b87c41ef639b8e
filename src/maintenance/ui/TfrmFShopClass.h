#pragma once
#include "core/ui/TRecordEditWindow.h"
#include "maintenance/ChainShops.h"

class QLineEdit;
class QPlainTextEdit;

// "连锁店信息": the shops of the chain, a grid of number and name beside the
// detail fields. A new shop gets the next four-digit number from "0001".
class TfrmFShopClass : public TRecordEditWindow {
    Q_OBJECT
public:
    explicit TfrmFShopClass(QWidget *parent = nullptr);
    QLineEdit *field(const QString &column) const { return m_fields.value(column); }
    QPlainTextEdit *noteEdit() const { return m_note; }
    const QVector<chainshops::Shop> &rows() const { return m_rows; }

protected:
    void loadRows() override;
    int rowCount() const override { return int(m_rows.size()); }
    qint64 rowId(int row) const override { return m_rows[row].id; }
    QStringList rowCells(int row) const override { return {m_rows[row].number, m_rows[row].name}; }
    void showRow(int row) override;
    void setFieldsEditable(bool editable) override;
    bool prepareNewRow() override;
    QWidget *firstField() const override;
    bool storeRow(bool adding, int row, qint64 *savedId) override;
    void deleteRow(int row) override;

private:
    chainshops::Shop fromFields() const;

    QVector<chainshops::Shop> m_rows;
    QHash<QString, QLineEdit *> m_fields;
    QPlainTextEdit *m_note;
};
