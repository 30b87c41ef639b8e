#pragma once
// "多项查询": several conditions combined by an expression of their row
// numbers ("[1] <并且> ([2] <或者> [3])").
#include "lists/QueryCondition.h"
#include "lists/ui/RunQueryDialog.h"

#include <QDialog>
#include <QVector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;
class QToolButton;

class TfrmFind_Multi : public QDialog {
    Q_OBJECT
public:
    // `options` with its columns, connection and look-ups filled in
    // (RunQueryDialog does that).
    explicit TfrmFind_Multi(const QueryDialogOptions &options, QWidget *parent = nullptr);

    QString answer() const { return m_answer; }
    bool switchRequested() const { return m_switch; }

    QListWidget *itemList() const { return m_list; }
    QTableWidget *grid() const { return m_grid; }
    QLineEdit *expressionEdit() const { return m_expr; }
    QPushButton *addButton() const { return m_add; }
    QPushButton *removeButton() const { return m_remove; }
    // "(", ")", "<并且>", "<或者>": they insert their caption into the expression.
    QPushButton *insertButton(const QString &caption) const;
    QCheckBox *narrowBox() const { return m_narrow; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *switchButton() const { return m_switchButton; }

    // The editors of a condition row (null where the row's kind has none).
    int rowCount() const { return int(m_rows.size()); }
    QComboBox *connectorBox(int row) const { return m_rows[row].connector; }
    QComboBox *operatorBox(int row) const { return m_rows[row].op; }
    QLineEdit *valueEdit(int row) const { return m_rows[row].text; }
    QToolButton *pickButton(int row) const { return m_rows[row].pick; }
    QDateTimeEdit *dateEdit(int row) const { return m_rows[row].date; }
    QComboBox *booleanBox(int row) const { return m_rows[row].boolean; }
    QToolButton *formatButton(int row) const { return m_rows[row].format; }
    QString dateFormat(int row) const { return m_rows[row].dateFormat; }

    // Adds a row for a caption (as "=>" does for each selected caption).
    void addRow(const QString &caption);
    void removeRow(int row);

private:
    struct Row {
        QueryColumn column;
        QComboBox *connector = nullptr;
        QComboBox *op = nullptr;
        QLineEdit *text = nullptr;
        QToolButton *pick = nullptr;
        QDateTimeEdit *date = nullptr;
        QComboBox *boolean = nullptr;
        QToolButton *format = nullptr;
        QString dateFormat;
    };
    void addSelected();
    void insertToken(const QString &token);
    void rebuildExpression();
    void setDateFormat(int row, const QString &format);
    int rowOfWidget(const QWidget *w) const;
    void confirm();

    QueryDialogOptions m_options;
    QueryCondition::Builder m_builder;
    QVector<Row> m_rows;
    QListWidget *m_list;
    QTableWidget *m_grid;
    QLineEdit *m_expr;
    QPushButton *m_add, *m_remove;
    QList<QPushButton *> m_inserts;
    QCheckBox *m_narrow;
    QPushButton *m_ok, *m_cancel, *m_switchButton;
    QString m_answer;
    bool m_switch = false;
};
