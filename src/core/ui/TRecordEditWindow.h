#pragma once
#include <QStringList>
#include <QWidget>

class QAction;
class QBoxLayout;
class QLabel;
class QTableWidget;
class QToolBar;

// A child window that keeps the rows of one small table: a grid, edit fields
// below or beside it, and the tool commands "添加", "修改", "删除", "保存",
// "取消", "退出". While browsing the fields are read-only and the grid
// follows the current row; while adding or editing the grid is locked.
// "添加" first saves a pending edit and starts the new row only when that
// save succeeded (PostState "P"). Esc closes the window.
class TRecordEditWindow : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Browse, Edit, Insert };

    Mode mode() const { return m_mode; }
    // The current row of the grid, or -1.
    int currentRow() const;

    QTableWidget *grid() const { return m_grid; }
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

protected:
    TRecordEditWindow(const QString &objectName, const QString &title, const QStringList &gridColumns, QWidget *parent);

    // The layout between the tool bar and the status bar; the subclass puts
    // the grid and its fields into it.
    QBoxLayout *contentLayout() const { return m_content; }
    // Loads the rows and selects the first, once the subclass is built.
    void start();
    // Leaves adding or editing and reads the rows again, keeping the
    // current row (after another workstation changed or deleted it).
    void rereadRows();

    // --- What a subclass supplies ---------------------------------------
    // Reads the rows from the database (raises ZvError on failure).
    virtual void loadRows() = 0;
    virtual int rowCount() const = 0;
    virtual qint64 rowId(int row) const = 0;
    virtual QStringList rowCells(int row) const = 0;
    // Shows a row in the fields (-1: clears them).
    virtual void showRow(int row) = 0;
    // Makes the fields editable or read-only.
    virtual void setFieldsEditable(bool editable) = 0;
    // Fills the fields of a new row; false stops the add.
    virtual bool prepareNewRow() = 0;
    // The field that takes the focus when adding or editing starts.
    virtual QWidget *firstField() const = 0;
    // Checks the fields and stores the row (new when adding); shows its
    // own messages; false leaves the window in its mode. *savedId is the
    // key of the stored row.
    virtual bool storeRow(bool adding, int row, qint64 *savedId) = 0;
    // Deletes a row (raises ZvError on failure).
    virtual void deleteRow(int row) = 0;
    // Runs the first time the window is shown (after PrepareForm).
    virtual void firstShown() {}
    // Asks before a row is deleted (or refuses it with a message); true deletes.
    virtual bool confirmDelete(int row);
    // The status bar's count of rows.
    virtual QString countText(int rows) const;

    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void reload(qint64 selectId);
    void showCurrent();
    void setMode(Mode mode);

    QToolBar *m_tools;
    QAction *m_add, *m_edit, *m_delete, *m_save, *m_cancel, *m_quit;
    QTableWidget *m_grid;
    QBoxLayout *m_content;
    QLabel *m_count;
    Mode m_mode = Mode::Browse;
    bool m_prepared = false;
};
