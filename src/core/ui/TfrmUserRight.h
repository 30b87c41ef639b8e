/*
 * Declares the rights-type editor. The public accessors expose its rows, fields and buttons. The
 * protected overrides are the hooks through which TRecordEditWindow loads, shows, edits, stores
 * and deletes rows.
 */
#pragma once
#include "TRecordEditWindow.h"
#include "core/Operators.h"

#include <QMap>

class QCheckBox;
class QLineEdit;
class QPushButton;

// "操作权限": the rights types and the rights each one grants.
class TfrmUserRight : public TRecordEditWindow {
    Q_OBJECT
public:
    explicit TfrmUserRight(QWidget *parent = nullptr);

    const QList<RightsTypeRow> &rows() const { return m_rows; }
    QLineEdit *nameEdit() const { return m_name; }
    // The check box of a right column (null for an unknown column).
    QCheckBox *rightBox(const QString &column) const { return m_boxes.value(column); }
    const QStringList &rightColumns() const { return m_columns; }
    QPushButton *selectAllButton() const { return m_all; }
    QPushButton *selectNoneButton() const { return m_none; }

    // Checks or unchecks every right box; it does nothing in Browse mode.
    void setAllRights(bool granted);

protected:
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
    QLineEdit *m_name;
    // Right column names in grid order, as the database listed them.
    QStringList m_columns;
    // Check boxes keyed by column name; iterating the map goes in key order, not in the order of
    // m_columns.
    QMap<QString, QCheckBox *> m_boxes;
    QPushButton *m_all;
    QPushButton *m_none;
    QList<RightsTypeRow> m_rows;
};
