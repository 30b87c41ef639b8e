#pragma once
#include "core/ui/TRecordEditWindow.h"
#include "goods/GoodsCategories.h"

#include <QHash>

class QLineEdit;

// A lookup editor of the goods archive (goods types, places of origin,
// storage positions, suppliers) on the record-keeping window base: add,
// edit, delete; a rename is carried to every column that holds the name.
class TCategoryWindow : public TRecordEditWindow {
    Q_OBJECT
public:
    GoodsCategory category() const { return m_category; }
    const QList<CategoryRow> &rows() const { return m_rows; }
    // The edit field of a column ("类型名称", "名称", "地址", ...).
    QLineEdit *field(const QString &column) const { return m_fields.value(column); }

protected:
    // `gridTitles` are the grid's column titles, one per edited column.
    TCategoryWindow(GoodsCategory category, const QString &objectName, const QString &title,
                    const QStringList &gridTitles, QWidget *parent);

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

private:
    GoodsCategory m_category;
    QHash<QString, QLineEdit *> m_fields;
    QList<CategoryRow> m_rows;
};
