#pragma once
#include "lists/TPageShow.h"

#include <QAbstractTableModel>
#include <QStringList>

// A column a list window shows: the field read from the row and its heading.
struct ListColumn {
    QString field;
    QString heading;      // the field's name when empty
    int width = 100;      // grid width in pixels; report width in tenths of a character
    bool memo = false;    // long text: wraps in reports
};

// The grid's model over the page a TPageShow shows. Columns are the window's
// (or every column of the page when it names none); the key column stays in
// the model as the last, hidden column.
class TPageModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TPageModel(TPageShow *pages, QObject *parent = nullptr);

    void setColumns(const QVector<ListColumn> &columns);
    const QVector<ListColumn> &columns() const { return m_columns; }
    // Call after the page changed.
    void pageChanged();
    // The page row shown in a model row.
    int pageRow(int row) const { return row; }
    // The key column's position in the model (hidden by the window).
    int keyColumn() const { return m_keyColumn; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The field name of a model column ("" for none).
    QString fieldOf(int column) const;
    // A cell value as lists and reports show it: dates "yyyy-MM-dd
    // hh:mm:ss", money columns "0.00", Booleans "是"/"否".
    static QString CellText(const QVariant &value, const QString &field);
    // The same knowing the column's kind in the schema (kind < 0: not
    // known), as both engines give it: Booleans "是"/"否" whatever the
    // driver returns, whole numbers without decimals ("充值次数" 1, not
    // "1.00"), a date column ("…日期") at midnight "yyyy-MM-dd".
    static QString CellText(const QVariant &value, const QString &field, int kind);
    // The schema kind (a ColType) of a column of the table (or of any table
    // that has one of that name); -1 when none has.
    static int ColumnKind(const QString &table, const QString &field);
    // The table whose schema gives the columns' kinds.
    void setTable(const QString &table) { m_table = table; }

private:
    void mapColumns();

    TPageShow *m_pages;
    QVector<ListColumn> m_columns;      // as asked
    QVector<ListColumn> m_shown;        // what the model shows (key last)
    QVector<int> m_source;              // page column of each shown column (-1 none)
    QVector<int> m_kinds;               // schema kind of each shown column (-1 not known)
    QString m_table;
    int m_keyColumn = -1;
};
