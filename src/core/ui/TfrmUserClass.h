#pragma once
#include "TRecordEditWindow.h"
#include "core/Operators.h"

class QComboBox;
class QLineEdit;

// "管理员设置": the operators, their numbers, login names and rights types.
class TfrmUserClass : public TRecordEditWindow {
    Q_OBJECT
public:
    explicit TfrmUserClass(QWidget *parent = nullptr);

    const QList<OperatorRow> &rows() const { return m_rows; }
    QLineEdit *noEdit() const { return m_no; }
    QLineEdit *nameEdit() const { return m_name; }
    QComboBox *typeBox() const { return m_type; }

protected:
    void loadRows() override;
    int rowCount() const override { return int(m_rows.size()); }
    qint64 rowId(int row) const override { return m_rows[row].id; }
    QStringList rowCells(int row) const override;
    void showRow(int row) override;
    void setFieldsEditable(bool editable) override;
    bool prepareNewRow() override;
    QWidget *firstField() const override;
    bool storeRow(bool adding, int row, qint64 *savedId) override;
    void deleteRow(int row) override;
    void firstShown() override;
    bool event(QEvent *event) override;

private:
    // Fills the rights-type list again (a type may have been added or
    // removed since); the text in the field stays.
    void refreshRightTypes();
    QLineEdit *m_no;
    QLineEdit *m_name;
    QComboBox *m_type;
    QList<OperatorRow> m_rows;
    QString m_proposedNo;   // the number prepareNewRow offered
};
