/*
 * Declares the expense kind editor whose overrides the TRecordEditWindow base calls to read, list,
 * show, add, store and delete rows, all backed by m_rows in grid order.
 */
#pragma once
#include "core/ui/TRecordEditWindow.h"
#include "finance/ExpenseTypes.h"

class QLineEdit;

// "日常收支类型": the kinds of daily income and expense, one name field.
class TfrmInAndOutClass : public TRecordEditWindow {
    Q_OBJECT
public:
    explicit TfrmInAndOutClass(QWidget *parent = nullptr);
    QLineEdit *nameEdit() const { return m_name; }
    const QVector<finance::ExpenseType> &rows() const { return m_rows; }

protected:
    void loadRows() override;
    int rowCount() const override { return int(m_rows.size()); }
    // rowId and rowCells index m_rows unchecked; callers pass rows below rowCount().
    qint64 rowId(int row) const override { return m_rows[row].id; }
    QStringList rowCells(int row) const override { return {m_rows[row].name}; }
    void showRow(int row) override;
    void setFieldsEditable(bool editable) override;
    bool prepareNewRow() override;
    QWidget *firstField() const override;
    bool storeRow(bool adding, int row, qint64 *savedId) override;
    void deleteRow(int row) override;

private:
    QVector<finance::ExpenseType> m_rows;
    QLineEdit *m_name;
};
