#pragma once
#include "core/Operators.h"

#include <QMap>
#include <QWidget>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QToolBar;

// "操作权限": the rights types and the rights each one grants.
class TfrmUserRight : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Browse, Edit, Insert };

    explicit TfrmUserRight(QWidget *parent = nullptr);

    Mode mode() const { return m_mode; }
    const QList<RightsTypeRow> &rows() const { return m_rows; }
    int currentRow() const;

    QTableWidget *grid() const { return m_grid; }
    QLineEdit *nameEdit() const { return m_name; }
    // The check box of a right column (null for an unknown column).
    QCheckBox *rightBox(const QString &column) const { return m_boxes.value(column); }
    const QStringList &rightColumns() const { return m_columns; }
    QPushButton *selectAllButton() const { return m_all; }
    QPushButton *selectNoneButton() const { return m_none; }
    QLabel *countLabel() const { return m_count; }
    QToolBar *toolBar() const { return m_tools; }
    QAction *addAction_() const { return m_add; }
    QAction *editAction() const { return m_edit; }
    QAction *deleteAction() const { return m_delete; }
    QAction *saveAction() const { return m_save; }
    QAction *cancelAction() const { return m_cancel; }
    QAction *quitAction() const { return m_quit; }

    void addRecord();
    void editRecord();
    void deleteRecord();
    bool saveRecord();
    void cancelRecord();
    void setAllRights(bool granted);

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
    QLineEdit *m_name;
    QStringList m_columns;
    QMap<QString, QCheckBox *> m_boxes;
    QPushButton *m_all;
    QPushButton *m_none;
    QLabel *m_count;
    QList<RightsTypeRow> m_rows;
    Mode m_mode = Mode::Browse;
    bool m_prepared = false;
};
