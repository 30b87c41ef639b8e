#pragma once
#include "core/Operators.h"

#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;
class QToolBar;

// "管理员设置": the operators, their numbers, login names and rights types.
class TfrmUserClass : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Browse, Edit, Insert };

    explicit TfrmUserClass(QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    const QList<OperatorRow> &rows() const { return m_rows; }
    int currentRow() const;

    QTableWidget *grid() const { return m_grid; }
    QLineEdit *noEdit() const { return m_no; }
    QLineEdit *nameEdit() const { return m_name; }
    QComboBox *typeBox() const { return m_type; }
    QLabel *countLabel() const { return m_count; }
    QToolBar *toolBar() const { return m_tools; }
    QAction *addAction_() const { return m_add; }
    QAction *editAction() const { return m_edit; }
    QAction *deleteAction() const { return m_delete; }
    QAction *saveAction() const { return m_save; }
    QAction *cancelAction() const { return m_cancel; }
    QAction *quitAction() const { return m_quit; }

    // The tool commands.
    void addRecord();
    void editRecord();
    void deleteRecord();
    bool saveRecord();
    void cancelRecord();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void reload(qint64 selectId);
    void showCurrent();
    void setMode(Mode mode);

    QToolBar *m_tools;
    QAction *m_add, *m_edit, *m_delete, *m_save, *m_cancel, *m_quit;
    QTableWidget *m_grid;
    QLineEdit *m_no;
    QLineEdit *m_name;
    QComboBox *m_type;
    QLabel *m_count;
    QList<OperatorRow> m_rows;
    Mode m_mode = Mode::Browse;
    bool m_prepared = false;
};
