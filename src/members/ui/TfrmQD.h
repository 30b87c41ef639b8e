/*
 * Declares the member-type editor. The record-edit base calls the protected overrides, which read
 * and write m_rows and the four fields; the public accessors expose the list and the fields.
 */
#pragma once
#include "core/ui/TRecordEditWindow.h"
#include "members/MemberTypes.h"

class QLineEdit;

// "会员级别": the member types with their points band and discount.
class TfrmQD : public TRecordEditWindow {
    Q_OBJECT
public:
    explicit TfrmQD(QWidget *parent = nullptr);

    const QVector<members::MemberType> &rows() const { return m_rows; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *lowerEdit() const { return m_lower; }
    QLineEdit *upperEdit() const { return m_upper; }
    QLineEdit *discountEdit() const { return m_discount; }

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
    bool confirmDelete(int row) override;
    QString countText(int rows) const override;

private:
    // True while editing the no-card type, whose name is then fixed.
    bool editingReserved() const;
    // The member types as last read; the base's row numbers index it.
    QVector<members::MemberType> m_rows;
    QLineEdit *m_name, *m_lower, *m_upper, *m_discount;
};
