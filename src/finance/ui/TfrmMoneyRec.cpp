/*
 * Implements the list window over the 信息统计 table of stored period statistics. Setup gives the
 * TListWindow base one column per stats::AllColumns entry. The constructor puts a tree of shops
 * and kinds beside the grid and draws coloured band titles above it with BandBar. It also replaces
 * the base's add and modify actions with year, month and day menus that open TfrmStatTimes, and
 * reroutes the Excel action to exportCommand. pageShown resets action states from the row count
 * and the write right, and updateMenus narrows the refresh items to the current row's kind.
 */
#include "finance/ui/TfrmMoneyRec.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/GuardAction.h"
#include "core/ui/TfrmProgress.h"
#include "db/Database.h"
#include "db/Dialect.h"
#include "db/Money.h"
#include "finance/PeriodStatistics.h"
#include "finance/StatisticsSheet.h"
#include "finance/ui/TfrmMoneyInfo.h"
#include "finance/ui/TfrmStatTimes.h"
#include "lists/Export.h"
#include "lists/TPageModel.h"
#include "lists/ui/TfrmReportPreview.h"

#include <QAction>
#include <QBoxLayout>
#include <QFileDialog>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

QString S(const char *t) { return QString::fromUtf8(t); }
QString Day(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }

// A function-local static shared by every window. When SetDialogHook has set it, runDialog calls
// it instead of exec, so the dialog can be driven without a modal loop; it is empty by default.
std::function<void(TfrmStatTimes &)> &DialogHook()
{
    static std::function<void(TfrmStatTimes &)> hook;
    return hook;
}

// The band titles over the grid's columns, kept in line with its heading.
class BandBar : public QWidget {
public:
    explicit BandBar(QTableView *grid, QWidget *parent) : QWidget(parent), m_grid(grid)
    {
        setObjectName(QStringLiteral("BandBar"));
        setFixedHeight(fontMetrics().height() + 8);
        // Repainting on section resize and horizontal scroll keeps the bands aligned with the
        // columns below.
        connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { update(); });
        connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QHeaderView *h = m_grid->horizontalHeader();
        // Section positions are in viewport coordinates; this offset shifts them into the bar's
        // coordinates, which accounts for the grid's vertical header.
        const int offset = m_grid->viewport()->mapToGlobal(QPoint(0, 0)).x() - mapToGlobal(QPoint(0, 0)).x();
        const QVector<stats::Band> &bands = stats::Bands();
        for (int b = 0; b < bands.size(); ++b) {
            // A band spans columns first through first+count-1. For example, first 5 and count 4
            // cover sections 5 to 8, from the left of 5 to the right edge of 8.
            const int first = bands[b].first, last = bands[b].first + bands[b].count - 1;
            const int x1 = offset + h->sectionViewportPosition(first);
            const int x2 = offset + h->sectionViewportPosition(last) + h->sectionSize(last);
            const QRect r(x1, 0, x2 - x1 - 1, height() - 1);
            // Bands alternate between two fill colours by band index.
            p.fillRect(r, b % 2 ? QColor(165, 203, 241) : QColor(255, 255, 128));
            p.setPen(Qt::gray);
            p.drawRect(r);
            p.setPen(Qt::black);
            p.drawText(r, Qt::AlignCenter, bands[b].title);
        }
    }

private:
    QTableView *m_grid;
};

} // namespace

// Passing an empty function restores plain exec.
void TfrmMoneyRec::SetDialogHook(std::function<void(TfrmStatTimes &)> hook) { DialogHook() = std::move(hook); }

ListWindowSetup TfrmMoneyRec::Setup()
{
    ListWindowSetup s;
    s.objectName = QStringLiteral("TfrmMoneyRec");
    s.caption = S("信息统计管理");
    s.table = S("信息统计");
    s.order = Dialect::quoteIdent(QStringLiteral("ID")) + QStringLiteral(" desc");
    for (const QString &c : stats::AllColumns()) {
        // 统计名称 and 统计店面 get 180 pixels, 统计属性 gets 80, and every other column 90; the captions are
        // shortened by ShortName.
        const int width = c == S("统计名称") || c == S("统计店面") ? 180 : c == S("统计属性") ? 80 : 90;
        s.columns << ListColumn{c, stats::ShortName(c), width};
    }
    s.writeRight = S("信息统计管理_读写");
    s.reportTitle = S("信息统计");
    return s;
}

TfrmMoneyRec::TfrmMoneyRec(QWidget *parent) : TListWindow(Setup(), parent)
{
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(140);
    // The band bar sits directly above the grid with zero margins and spacing, so its x positions
    // match the grid's.
    m_bands = new BandBar(grid(), this);
    if (auto *layout = qobject_cast<QBoxLayout *>(this->layout())) {
        const int at = layout->indexOf(grid());
        layout->removeWidget(grid());
        auto *right = new QWidget(this);
        auto *v = new QVBoxLayout(right);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        v->addWidget(m_bands);
        v->addWidget(grid(), 1);
        auto *split = new QSplitter(Qt::Horizontal, this);
        split->addWidget(m_tree);
        split->addWidget(right);
        split->setStretchFactor(1, 1);
        split->setSizes({170, 900});
        layout->insertWidget(at, split, 1);
    }
    QToolBar *tools = toolBar();
    m_toggle = new QAction(S("隐藏树形栏"), this);
    tools->insertAction(tools->actions().value(0), m_toggle);
    connect(m_toggle, &QAction::triggered, this, [this] {
        m_tree->setVisible(!m_tree->isVisible());
        m_toggle->setText(m_tree->isVisible() ? S("隐藏树形栏") : S("显示树形栏"));
    });
    // The list's own " 新增 " and " 修改 " give way to the period commands.
    for (const char *c : {"新增", "修改"})
        if (QAction *a = commandAction(S(c))) a->setVisible(false);
    // The period menus and the detail action are inserted before 删除; if del is null, Qt's
    // insertAction appends them.
    QAction *del = commandAction(S("删除"));
    const char *captions[] = {"年度统计", "月度统计", "日常统计"};
    // Index i is cast to Period, and the captions here, the kinds arrays in addStatistic and
    // refreshStatistic, and the kinds in updateMenus must all keep the same year, month, day
    // order.
    for (int i = 0; i < 3; ++i) {
        m_menus[i] = new QMenu(this);
        m_add[i] = m_menus[i]->addAction(S("新增"));
        m_refreshItem[i] = m_menus[i]->addAction(S("刷新"));
        m_period[i] = new QAction(S(captions[i]), this);
        m_period[i]->setMenu(m_menus[i]);
        tools->insertAction(del, m_period[i]);
        // InstantPopup makes a click open the menu, since the period action itself has no handler.
        if (auto *button = qobject_cast<QToolButton *>(tools->widgetForAction(m_period[i])))
            button->setPopupMode(QToolButton::InstantPopup);
        const Period p = Period(i);
        connect(m_add[i], &QAction::triggered, this, [this, p] { addStatistic(p); });
        connect(m_refreshItem[i], &QAction::triggered, this, [this, p] { refreshStatistic(p); });
        // Each menu recomputes its refresh item against the current row just before it opens,
        // which overrides the state set by pageShown.
        connect(m_menus[i], &QMenu::aboutToShow, this, [this] { updateMenus(); });
    }
    m_detail = new QAction(S("详细信息"), this);
    tools->insertAction(del, m_detail);
    connect(m_detail, &QAction::triggered, this, [this] { showDetail(); });
    if (QAction *excel = commandAction(S("Excel"))) {
        // The first call drops the action's connections to this window, and the second drops every
        // remaining receiver of triggered, so only exportCommand runs.
        excel->disconnect(this);
        disconnect(excel, &QAction::triggered, nullptr, nullptr);
        connect(excel, &QAction::triggered, this, [this] { exportCommand(); });
    }
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) { showNode(item); });
    refreshTree();
    // Called once so the action states match the first page before any navigation.
    pageShown();
}

void TfrmMoneyRec::applyCommand(const CommandRequest &request)
{
    // Hidden-button names are trimmed and compared with these window-only captions; the base then
    // handles the rest of the request.
    for (const QString &b : request.hiddenButtons)
        for (QAction *a : {m_period[0], m_period[1], m_period[2], m_detail})
            if (a->text() == b.trimmed()) a->setVisible(false);
    TListWindow::applyCommand(request);
}

void TfrmMoneyRec::refreshTree()
{
    QStringList shops;
    // A failed read returns before clear(), so the old tree stays.
    if (!zvui::GuardAction(this, [&] { shops = stats::ShopSelections(DM().db()); })) return;
    m_tree->clear();
    auto *shopRoot = new QTreeWidgetItem(m_tree, {S("统计店面")});
    for (const QString &s : shops) new QTreeWidgetItem(shopRoot, {s});
    auto *kindRoot = new QTreeWidgetItem(m_tree, {S("统计属性")});
    // The kind branch lists the three fixed kinds from stats, not values read from the table.
    for (const QString &k : {stats::YearlyKind(), stats::MonthlyKind(), stats::DailyKind()}) new QTreeWidgetItem(kindRoot, {k});
    m_tree->expandAll();
}

void TfrmMoneyRec::showNode(QTreeWidgetItem *item)
{
    // Root items, or no item, show every row; a child filters on the column named by its root.
    if (!item || !item->parent()) {
        allCommand();
        return;
    }
    const bool shop = item->parent()->text(0) == S("统计店面");
    reload(SqlFragment(Dialect::quoteIdent(shop ? S("统计店面") : S("统计属性")) + QStringLiteral("=?"), {item->text(0)}));
}

void TfrmMoneyRec::pageShown()
{
    // AllCount counts rows over all pages, not just the page shown.
    const bool rows = pages().AllCount > 0;
    const bool write = canWrite();
    m_detail->setEnabled(rows);
    for (int i = 0; i < 3; ++i) {
        m_refreshItem[i]->setEnabled(rows);
        // Adding needs the write right; refreshing needs rows and is narrowed further per kind by
        // updateMenus.
        m_period[i]->setEnabled(write);
    }
    if (QAction *a = commandAction(S("Excel"))) {
        a->setEnabled(rows);
        a->setToolTip(QString());
    }
    if (QAction *a = commandAction(S("打印"))) a->setEnabled(rows);
    if (QAction *a = commandAction(S("删除"))) a->setEnabled(rows && write);
    if (m_bands) m_bands->update();
}

void TfrmMoneyRec::updateMenus()
{
    // Only the current row's own kind can be computed again.
    const QModelIndex i = grid()->currentIndex();
    // For example, if the current row's 统计属性 equals MonthlyKind, only the month menu's 刷新 is
    // enabled; with no current row, all three are disabled.
    const QString kind = i.isValid() ? pages().Page.value(i.row(), S("统计属性")).toString() : QString();
    const QString kinds[] = {stats::YearlyKind(), stats::MonthlyKind(), stats::DailyKind()};
    for (int k = 0; k < 3; ++k) m_refreshItem[k]->setEnabled(i.isValid() && kind == kinds[k]);
}

void TfrmMoneyRec::runDialog(TfrmStatTimes &dialog)
{
    if (DialogHook()) DialogHook()(dialog);
    else dialog.exec();
}

void TfrmMoneyRec::addStatistic(Period p)
{
    if (!canWrite()) return;
    const TfrmStatTimes::Kind kinds[] = {TfrmStatTimes::Kind::Year, TfrmStatTimes::Kind::Month, TfrmStatTimes::Kind::Day};
    TfrmStatTimes dialog(kinds[int(p)], false, this);
    const QDate today = QDate::currentDate();
    const QString all = S("全部店面");
    // The default name covers all shops and today: DayName for a day, MonthName with year and
    // month, otherwise YearName with the year.
    const QString name = p == Period::Day ? stats::DayName(all, today)
                         : p == Period::Month ? stats::MonthName(all, today.year(), today.month())
                                              : stats::YearName(all, today.year());
    dialog.preset(today, name, stats::AllShops());
    runDialog(dialog);
    // stored() > 0 means at least one statistic was written; the list is then reset to all rows
    // and moved to its last page.
    if (dialog.stored() > 0) {
        allCommand();
        lastPage();
    }
}

void TfrmMoneyRec::refreshStatistic(Period p)
{
    if (!canWrite()) return;
    const QModelIndex i = grid()->currentIndex();
    if (!i.isValid()) return;
    const RowSet &page = pages().Page;
    const TfrmStatTimes::Kind kinds[] = {TfrmStatTimes::Kind::Year, TfrmStatTimes::Kind::Month, TfrmStatTimes::Kind::Day};
    TfrmStatTimes dialog(kinds[int(p)], true, this);
    // The dialog is preset from the current row's start date, name and shop; true as the second
    // constructor argument opens it in refresh mode.
    dialog.preset(Database::toDateTime(page.value(i.row(), S("开始日期"))).date(), page.value(i.row(), S("统计名称")).toString(),
                  page.value(i.row(), S("统计店面")).toString());
    runDialog(dialog);
    // The row was replaced by a new one: the statement is read again and
    // the new row made current when the page shows it.
    if (dialog.stored() > 0 && refreshPage()) {
        const int key = pages().Page.indexOf(QStringLiteral("ID"));
        for (int r = 0; key >= 0 && r < pages().Page.rows.size(); ++r)
            if (pages().Page.rows[r].value(key).toLongLong() == dialog.lastId()) {
                grid()->setCurrentIndex(model()->index(r, 0));
                break;
            }
    }
}

void TfrmMoneyRec::showDetail()
{
    const qint64 key = currentKey();
    // A negative key means no current row.
    if (key < 0) return;
    openRecord(key, true);
}

// The read-only flag is ignored: the detail dialog has no editing.
void TfrmMoneyRec::openRecord(qint64 id, bool)
{
    if (id < 0) return;
    TfrmMoneyInfo info(id, this);
    if (info.missing()) return;
    info.exec();
}

QString TfrmMoneyRec::deleteLogText(int row) const
{
    const RowSet &page = pages().Page;
    const auto t = [&](const char *c) { return page.value(row, S(c)).toString(); };
    // Both dates are cut to their day as yyyy-MM-dd before they join the log text.
    return stats::DeleteLogText(t("统计名称"), t("统计属性"), t("统计店面"),
                                Day(Database::toDateTime(page.value(row, S("开始日期"))).date()),
                                Day(Database::toDateTime(page.value(row, S("结束日期"))).date()));
}

ReportDefinition TfrmMoneyRec::reportDefinition(const RowSet &rows) const
{
    // Each statistic: a band with its name, kind, shop and period, then its
    // figures in the groups of the detail window, two to a line.
    ReportDefinition def;
    def.title = S("信息统计");
    def.printDateInFooter = true;
    // Column headings are off because each statistic prints its own band and heading rows.
    def.pageHeadings = false;
    // Four columns hold a caption and its value twice, with relative widths 1.2 and 1.0.
    def.columns << ReportColumn{S("项目"), 1.2} << ReportColumn{S("数值"), 1.0, false, true} << ReportColumn{S("项目"), 1.2}
                << ReportColumn{S("数值"), 1.0, false, true};
    const QStringList &figures = stats::FigureColumns();
    const auto text = [](const QString &c, const QVariant &v) {
        // This formats like TfrmMoneyInfo's Text without its date case, since only figure columns
        // reach it.
        if (c.endsWith(S("总数")) || c.endsWith(S("数量"))) return fund::CountText(v.isNull() ? 0.0 : v.toDouble());
        return Money::fromVariant(v).toString();
    };
    for (int r = 0; r < rows.rows.size(); ++r) {
        const auto v = [&](const QString &c) { return rows.value(r, c); };
        def.rows << QStringList{v(S("统计名称")).toString() + S("　") + v(S("统计属性")).toString() + S("　") + v(S("统计店面")).toString()
                                + S("　") + Day(Database::toDateTime(v(S("开始日期"))).date()) + S(" 至 ")
                                + Day(Database::toDateTime(v(S("结束日期"))).date())};
        def.rowKinds << ReportRowKind::Band;
        const QVector<stats::Band> &bands = stats::Bands();
        // Band 0 is skipped. bands[b].first - 5 + k turns a grid column position into an index
        // into FigureColumns, which takes figure columns to start at grid column 5.
        for (int b = 1; b < bands.size(); ++b) {
            def.rows << QStringList{S("【") + bands[b].title + S("】")};
            def.rowKinds << ReportRowKind::Headings;
            // Two figures go on each detail row. For example, count 5 gives rows (0,1), (2,3) and
            // (4), with the last row holding one pair.
            for (int i = 0; i < bands[b].count; i += 2) {
                QStringList cells;
                for (int k = i; k < std::min(i + 2, bands[b].count); ++k) {
                    const QString c = figures[bands[b].first - 5 + k];
                    cells << stats::ShortName(c) + S("：") << text(c, v(c));
                }
                def.rows << cells;
                def.rowKinds << ReportRowKind::Detail;
            }
        }
    }
    return def;
}

void TfrmMoneyRec::printCommand()
{
    if (pages().AllCount <= 0) return;
    RowSet rows;
    // AllRows reads every row of the list, not only the current page.
    if (!zvui::GuardAction(this, [&] { rows = AllRows(); })) return;
    TfrmReportPreview preview(ReportRenderer(reportDefinition(rows)), this);
    preview.exec();
}

bool TfrmMoneyRec::exportTo(const QString &path)
{
    return zvui::GuardAction(this, [&] {
        const RowSet rows = AllRows();
        TfrmProgress progress(this);
        progress.setText(S("正在进行数据导出操作,请稍候......"));
        // The range has at least 1 so an empty row set still gets a valid bar; the callback
        // advances it as the sheet is written.
        progress.setRange(0, std::max(1, int(rows.rows.size())));
        progress.show();
        stats::WriteStatisticsSheet(path, rows, [&](int n) { progress.setValue(n); });
    });
}

void TfrmMoneyRec::exportCommand()
{
    if (pages().AllCount <= 0) return;
    QFileDialog dialog(this, S("EXCEL文件保存路径"));
    dialog.setObjectName(QStringLiteral("ExportFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(S("EXCEL文件 (*.xlsx)"));
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    // The suggested file name is built from the window title and today's date.
    dialog.selectFile(Export::DefaultFileName(windowTitle(), QDate::currentDate()));
    // If the dialog is cancelled or no file is chosen, nothing is exported.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    exportTo(dialog.selectedFiles().first());
}
