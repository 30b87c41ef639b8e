#pragma once
#include "lists/ui/TListWindow.h"

class QAction;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TfrmStatTimes;

// "信息统计管理": the stored statistics, newest first, with the tree of
// shops and kinds at the left and the grid's columns under their bands.
// "年度统计", "月度统计" and "日常统计" each open a menu with "新增" and
// "刷新"; "详细信息" (or a double click) shows the row; " Excel " writes
// the banded sheet and " 打印 " prints every row with its figures grouped.
class TfrmMoneyRec : public TListWindow {
    Q_OBJECT
public:
    explicit TfrmMoneyRec(QWidget *parent = nullptr);
    static ListWindowSetup Setup();

    enum class Period { Year, Month, Day };
    QTreeWidget *tree() const { return m_tree; }
    QAction *treeToggle() const { return m_toggle; }
    QAction *periodAction(Period p) const { return m_period[int(p)]; }
    QMenu *periodMenu(Period p) const { return m_menus[int(p)]; }
    QAction *addAction(Period p) const { return m_add[int(p)]; }
    QAction *refreshAction(Period p) const { return m_refreshItem[int(p)]; }
    QAction *detailAction() const { return m_detail; }

    // "新增": the period dialog in add mode with today's period preset.
    void addStatistic(Period p);
    // "刷新": the dialog in refresh mode on the current row's period.
    void refreshStatistic(Period p);
    // "详细信息".
    void showDetail();
    // Writes the banded sheet of every row of the statement to `path`; true when written.
    bool exportTo(const QString &path);
    // The tree: a root (every row), a shop or a kind.
    void showNode(QTreeWidgetItem *item);
    void refreshTree();
    // Called with each period dialog before it runs (tests answer it).
    static void SetDialogHook(std::function<void(TfrmStatTimes &)> hook);

    // The report mode hides the period commands and " 删除 " as well.
    void applyCommand(const CommandRequest &request) override;
    void printCommand() override;
    ReportDefinition reportDefinition(const RowSet &rows) const override;

protected:
    void openRecord(qint64 id, bool readOnly) override;
    QString deleteLogText(int pageRow) const override;
    void pageShown() override;

private:
    void runDialog(TfrmStatTimes &dialog);
    void exportCommand();
    void updateMenus();
    QWidget *m_bands;
    QTreeWidget *m_tree;
    QAction *m_toggle;
    QAction *m_period[3];
    QMenu *m_menus[3];
    QAction *m_add[3];
    QAction *m_refreshItem[3];
    QAction *m_detail;
};
