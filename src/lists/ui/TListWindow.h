#pragma once
#include "core/ui/WindowRegistry.h"
#include "db/Money.h"
#include "db/SqlFragment.h"
#include "lists/ReportDefinition.h"
#include "lists/TPageModel.h"
#include "lists/TPageShow.h"

#include <QHash>
#include <QWidget>
#include <functional>

class GroupPanel;
class QAction;
class QLabel;
class QTreeWidget;
class QPushButton;
class QStatusBar;
class QTableView;
class QToolBar;

// What a list window shows: its table, order, columns, totals and rights.
struct ListWindowSetup {
    QString objectName;
    QString caption;
    QString table;                 // the table of " 全部 " and of queries
    // The row source in place of the table, when the rows come from a join:
    // a derived table with its alias, "(select ...) as name". The query
    // dialog then reads its columns from "select * from <source>".
    QString source;
    // The source with its key table read by key only (TPageShow::WalkFromPart).
    QString walkSource;
    QString order;                 // ORDER BY list, e.g. "[操作时间] desc"
    SqlFragment fixedCondition;    // the window's own condition, always applied
    QVector<ListColumn> columns;
    QString sums;                  // columns summed for the status bar, "a|b|数量*单价"
    QStringList sumCaptions;       // one caption per sum, e.g. "卡内金额:"
    QString writeRight;            // right that allows new, modify and delete
    bool readOnlyList = false;     // only query, all, Excel, print and close
    QString reportTitle;           // the caption when empty
    QString selectList;            // the columns read ("*" when empty); names the key column too
    QStringList queryExcluded;     // columns the query dialog does not offer (besides "ID")
    // Columns the operator may not see for lack of a right (the goods'
    // "进货价" without "查看进货价及利润"): never shown, queried, printed,
    // exported or offered by the column chooser.
    QStringList withheldColumns;
};

// The window every list of the system is built on: a tool bar (" 查询 ",
// " 全部 ", " 新增 ", " 修改 ", " 删除 ", " Excel ", " 打印 ", " 退出 "), the
// grid over one page, the paging panel below it ("第一页", "上一页",
// "下一页", "最后一页", "总页数:", "当前页:") and the status bar with the row
// count and the totals. A failed statement is shown once and the last good
// page stays. Esc closes the window.
class TListWindow : public QWidget, public CommandWindow {
    Q_OBJECT
public:
    ~TListWindow() override;

    // --- Commands -----------------------------------------------------------
    void queryCommand();
    void allCommand();
    void newCommand();
    void modifyCommand();
    void deleteCommand();
    void excelCommand();
    // (Windows whose report reads more than their rows print for themselves.)
    virtual void printCommand();
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();

    // Shows a statement from its first page; false (message shown, last page
    // kept) when it failed.
    bool reload(const SqlFragment &condition);
    // The same, raising on failure (callers choose the message).
    void load(const SqlFragment &condition);
    // After rows were changed in the table by another command: the totals
    // are counted again and the page shown is fetched again, on the same page;
    // rows that no longer match leave it as after a deletion, and the current
    // row stays current when it is still shown. False (message shown, last
    // page kept) when it failed.
    bool refreshPage();
    void applyCommand(const CommandRequest &request) override;

    // --- Shared services ------------------------------------------------------
    // The query dialog: given the table, returns "" (nothing), "N:<condition>"
    // (a new condition) or another two-character prefix followed by a
    // condition that narrows the current one. RunQueryDialog unless another
    // is set (null restores it).
    using QueryDialogFn = std::function<QString(QWidget *parent, const QString &table)>;
    static void SetQueryDialog(QueryDialogFn dialog);
    // The spreadsheet export of " Excel ": gets the window and exports
    // every row of its statement under ReportTitle(). Until one is set the
    // button stays disabled.
    using ExcelHandlerFn = std::function<void(TListWindow &window)>;
    static void SetExcelHandler(ExcelHandlerFn handler);

    // Gives " Excel " a menu dropped below it (the button itself still
    // exports): "导出EXCEL表" (the export,
    // while there are rows) and "EXCEL表导入", which runs importer (enabled
    // with the window's write right); the list shows every row after it.
    // The importer returns whether it wrote rows.
    void setImportCommand(std::function<bool()> importer);
    void importCommand();

    // Every row of the current statement (all pages), in the grid's sort
    // order when a heading was clicked, else in the statement's order.
    RowSet AllRows();
    // The heading the grid is sorted by (empty: the statement's order).
    const QString &sortField() const { return m_sortField; }
    bool sortDescending() const { return m_sortDescending; }
    QString ReportTitle() const;
    const ListWindowSetup &setup() const { return m_setup; }
    // The condition in force (without the fixed one).
    const SqlFragment &condition() const { return m_condition; }
    // The report of the given rows.
    virtual ReportDefinition reportDefinition(const RowSet &rows) const;
    // A printed list of chosen columns ((heading, field) pairs) for a
    // window's own report: money as "0.00", dates as "yyyy-MM-dd", flags as
    // √ or ×, "备注" wrapped, numbers printed whole.
    static ReportDefinition ColumnsReport(const QString &title, const QVector<std::pair<QString, QString>> &columns,
                                          const QStringList &money, const QStringList &dates, const QStringList &flags,
                                          const RowSet &rows);
    // The sum of a money column over the rows (0.00 when it is missing).
    static Money ColumnSum(const RowSet &rows, const QString &column);
    // Whether a column is withheld from this operator (see ListWindowSetup).
    bool withholds(const QString &column) const;

    // --- For the windows built on it and for tests ---------------------------
    const TPageShow &pages() const { return m_pages; }
    TPageModel *model() const { return m_model; }
    QTableView *grid() const { return m_grid; }
    QToolBar *toolBar() const { return m_tools; }
    QAction *commandAction(const QString &caption) const { return m_commands.value(caption); }
    QPushButton *pageButton(const QString &caption) const;
    QWidget *pagingPanel() const { return m_panel; }
    QLabel *pageCountLabel() const { return m_pageCountLabel; }
    QLabel *currentPageLabel() const { return m_currentPageLabel; }
    QStatusBar *statusBar() const { return m_status; }
    // The grouping panel above the grid, the grouped view of the page (shown
    // over the grid while a column is grouped) and the footer below it.
    GroupPanel *groupPanel() const { return m_groupPanel; }
    QTreeWidget *groupView() const { return m_groupView; }
    QLabel *footer() const { return m_footer; }
    // Groups the rows shown by a column (a heading dropped on the panel);
    // "" ends the grouping. Each group shows its value, its row count and
    // the sums of the money columns; its rows below it.
    void groupBy(const QString &field);
    const QString &groupField() const { return m_groupField; }
    // The status bar's texts, left to right.
    QStringList statusTexts() const;
    // The key of the grid's current row (-1 when none).
    qint64 currentKey() const;
    bool canWrite() const;

protected:
    explicit TListWindow(const ListWindowSetup &setup, QWidget *parent = nullptr);

    // Opens the record window on a new row (id -1) or on the row `id`,
    // modally; it sets the data module's PostState to "P" when it stored
    // the row. Windows without a record window leave it alone.
    virtual void openRecord(qint64 id, bool readOnly);
    // The log line of a deletion, written before the row goes.
    virtual QString deleteLogText(int pageRow) const;
    // A window's own refusal of a deletion (message shown); true allows it.
    virtual bool allowDelete(int pageRow) { return true; }
    // The condition a narrowing query answer is combined with: the one in
    // force (windows that remember their last query give that instead).
    virtual SqlFragment narrowingBase() const { return m_condition; }
    // A query answer was applied; `condition` is what is shown now.
    virtual void conditionQueried(const SqlFragment &condition) { Q_UNUSED(condition); }
    // A page was shown (after every load, paging and refresh).
    virtual void pageShown() {}

    // Called from openRecord by record windows that know the key of the row
    // they added; after " 新增 " that row is selected (else the newest row).
    void setAddedKey(qint64 key) { m_addedKey = key; }

    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void showPage();
    void updateStates();
    void refreshTotals();
    QString statement(const SqlFragment &condition, QVariantList *params) const;
    template <typename F> bool pageAction(F &&f);
    void selectKey(qint64 key);
    void rowActivated();
    void afterRecordWindow(bool adding, qint64 id);
    // The money columns shown (model columns).
    QVector<int> moneyColumns() const;
    void fillFooter();
    void fillGroups();

    ListWindowSetup m_setup;
    std::function<bool()> m_importer;
    TPageShow m_pages;
    TPageModel *m_model = nullptr;
    SqlFragment m_condition;
    QStringList m_sums;
    QTableView *m_grid = nullptr;
    QToolBar *m_tools = nullptr;
    QHash<QString, QAction *> m_commands;
    QWidget *m_panel = nullptr;
    QHash<QString, QPushButton *> m_pageButtons;
    QLabel *m_pageCountLabel = nullptr;
    QLabel *m_currentPageLabel = nullptr;
    QStatusBar *m_status = nullptr;
    QVector<QLabel *> m_statusLabels;
    QString m_sortField;            // the heading clicked last, if any
    bool m_sortDescending = false;
    qint64 m_addedKey = -1;
    GroupPanel *m_groupPanel = nullptr;
    QTreeWidget *m_groupView = nullptr;
    QLabel *m_footer = nullptr;
    QString m_groupField;
    int m_dragSection = -1;
    QPoint m_dragStart;
};
