#pragma once
// "可选条件": the distinct values of one column, or the rows of a look-up
// table, from which the operator picks the value of a query condition.
#include "db/SqlFragment.h"
#include "lists/QueryCondition.h"
#include "lists/QueryConditionPickList.h"

#include <QDialog>

class Database;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
struct LookupField;

class TfrmItemSel : public QDialog {
    Q_OBJECT
public:
    TfrmItemSel(Database &db, QueryCondition::PickSource source, SqlFragment pickerFilter, const QString &item,
                QWidget *parent = nullptr);

    // The picked value; empty until one was chosen.
    QString value() const { return m_value; }

    QLineEdit *filterEdit() const { return m_filter; }
    QTableWidget *grid() const { return m_grid; }
    QPushButton *selectButton() const { return m_select; }
    QPushButton *cancelButton() const { return m_cancel; }
    QLabel *moreLabel() const { return m_more; }

    // The pick button of the query dialogs: the value for `column` of the
    // searched source from its look-up definition, a category tree or the
    // column's own values; empty when cancelled. A database error is shown
    // and gives an empty value.
    static QString PickFor(QWidget *parent, Database &db, const QVector<LookupField> &lookups,
                           const QueryColumn &column, const QString &searched, bool searchedIsStatement,
                           const SqlFragment &pickerFilter);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reload();
    void choose();

    Database &m_db;
    QueryCondition::PickSource m_source;
    SqlFragment m_pickerFilter;
    QLineEdit *m_filter;
    QTableWidget *m_grid;
    QLabel *m_more;
    QPushButton *m_select;
    QPushButton *m_cancel;
    QString m_value;
};
