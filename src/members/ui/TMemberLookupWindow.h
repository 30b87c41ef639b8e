#pragma once
#include "core/ui/TRecordEditWindow.h"
#include "members/MemberLookupTable.h"

class QLineEdit;

// The editor of one of the member area's name tables (units, departments,
// ID document kinds): a grid of names and one name field.
class TMemberLookupWindow : public TRecordEditWindow {
    Q_OBJECT
public:
    QLineEdit *nameEdit() const { return m_name; }
    const QVector<members::LookupEntry> &rows() const { return m_rows; }

protected:
    TMemberLookupWindow(const members::LookupKind &kind, const QString &objectName, const QString &caption, QWidget *parent);

    void loadRows() override;
    int rowCount() const override { return int(m_rows.size()); }
    qint64 rowId(int row) const override { return m_rows[row].id; }
    QStringList rowCells(int row) const override { return {m_rows[row].name}; }
    void showRow(int row) override;
    void setFieldsEditable(bool editable) override;
    bool prepareNewRow() override;
    QWidget *firstField() const override;
    bool storeRow(bool adding, int row, qint64 *savedId) override;
    void deleteRow(int row) override;

private:
    members::MemberLookupTable m_table;
    QVector<members::LookupEntry> m_rows;
    QLineEdit *m_name;
};
