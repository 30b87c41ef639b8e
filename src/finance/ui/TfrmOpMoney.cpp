/*
 * Shows each operator's fund figures for one period in tabbed tables and can write them to a
 * spreadsheet. The constructor builds one read-only table for each list in fund::OperatorLists and
 * places them on the pages that fund::OperatorPages gives, so m_lists is indexed by list number,
 * not by page. applyCommand turns the request argument into a mode, and setMode fills the date
 * range and locks it for every mode except History. refresh then queries the operator names and
 * their figures, keeps both in m_operators and m_figures, and fills every table from them.
 * exportTo writes those kept figures, so it reflects the last refresh together with the dates
 * currently shown.
 */
#include "finance/ui/TfrmOpMoney.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/GuardAction.h"
#include "core/ui/TfrmProgress.h"
#include "core/ui/WindowHelpers.h"
#include "finance/FundOperatorSheet.h"
#include "lists/Export.h"

#include <QDateEdit>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Reads each literal as UTF-8 so the Chinese captions are converted correctly.
QString S(const char *t) { return QString::fromUtf8(t); }
}

TfrmOpMoney::TfrmOpMoney(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TfrmOpMoney"));
    // Starts with the Today caption; setMode replaces it once the opening command is known.
    setWindowTitle(fund::Caption(fund::Mode::Today, true));
    setAttribute(Qt::WA_DeleteOnClose);

    m_start = new QDateEdit(QDate::currentDate(), this);
    m_end = new QDateEdit(QDate::currentDate(), this);
    for (QDateEdit *d : {m_start, m_end}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(S("统计期段："), this));
    top->addWidget(m_start);
    top->addWidget(new QLabel(S("至"), this));
    top->addWidget(m_end);
    top->addStretch(1);

    m_tabs = new QTabWidget(this);
    const auto &lists = fund::OperatorLists();
    // Sized to the number of lists first, because each table is stored by its list index i below,
    // whatever order the pages give.
    m_lists.resize(lists.size());
    for (const fund::OperatorPage &page : fund::OperatorPages()) {
        auto *pageWidget = new QWidget(m_tabs);
        auto *v = new QVBoxLayout(pageWidget);
        for (int i : page.lists) {
            // One column per caption of the list; the object name is the list's name.
            auto *t = new QTableWidget(0, int(lists[i].captions.size()), pageWidget);
            t->setObjectName(lists[i].name);
            t->setHorizontalHeaderLabels(lists[i].captions);
            t->setEditTriggers(QAbstractItemView::NoEditTriggers);
            t->setSelectionBehavior(QAbstractItemView::SelectRows);
            t->verticalHeader()->hide();
            t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
            v->addWidget(t);
            m_lists[i] = t;
        }
        m_tabs->addTab(pageWidget, page.title);
    }

    m_refresh = new QPushButton(S("刷新(&R)"), this);
    m_export = new QPushButton(S("导出EXCEL(&O)"), this);
    m_close = new QPushButton(S("退出统计(&E)"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_refresh, m_export, m_close}) buttons->addWidget(b);

    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(m_tabs, 1);
    main->addLayout(buttons);
    setMinimumSize(900, 520);

    // Refresh runs under GuardAction, while export is not wrapped here because exportTo wraps its
    // own work.
    connect(m_refresh, &QPushButton::clicked, this, [this] { zvui::GuardAction(this, [this] { refresh(); }); });
    connect(m_export, &QPushButton::clicked, this, [this] { exportSheet(); });
    connect(m_close, &QPushButton::clicked, this, [this] { zvui::CloseWindow(this); });
}

void TfrmOpMoney::setMode(fund::Mode mode, const QDate &today)
{
    setWindowTitle(fund::Caption(mode, true));
    if (mode != fund::Mode::History) {
        m_start->setEnabled(false);
        m_end->setEnabled(false);
    }
    // The same call supplies the starting range in History mode, which the user may then edit.
    const fund::Period p = fund::PeriodOf(mode, today);
    m_start->setDate(p.first);
    m_end->setDate(p.last);
}

void TfrmOpMoney::applyCommand(const CommandRequest &request)
{
    const QString a = request.argument;
    // Any argument other than WEEK, MONTH or LISU, including TODAY, falls back to Today.
    fund::Mode mode = fund::Mode::Today;
    if (a == QLatin1String("WEEK")) mode = fund::Mode::Week;
    else if (a == QLatin1String("MONTH")) mode = fund::Mode::Month;
    else if (a == QLatin1String("LISU")) mode = fund::Mode::History;
    // Uses today's date, then refreshes under GuardAction just as the button does.
    setMode(mode);
    zvui::GuardAction(this, [this] { refresh(); });
}

fund::Period TfrmOpMoney::period() const { return {m_start->date(), m_end->date()}; }

void TfrmOpMoney::refresh()
{
    const fund::Period p = period();
    // A period that fails isValid stops before any query and returns focus to the start date.
    if (!p.isValid()) {
        Messages().information(S("统计期段不能为空，请您重新输入"));
        m_start->setFocus();
        return;
    }
    TfrmProgress progress(this);
    progress.setWindowFlag(Qt::WindowStaysOnTopHint);
    progress.setText(S("正在进行资金汇总操作,请稍候......"));
    // The bar moves only from 1 to 17, around the two queries; no steps in between are reported.
    progress.setRange(0, 17);
    progress.resize(300, 140);
    progress.show();
    progress.setValue(1);
    const QStringList operators = fund::OperatorNames(DM().db());
    const auto figures = fund::ComputeByOperator(DM().db(), p, DM().ShopNo, operators);
    progress.setValue(17);
    // Assigned only after both queries return, so a query that throws leaves the previous export
    // data unchanged.
    m_operators = operators;
    m_figures = figures;
    for (int i = 0; i < m_lists.size(); ++i) {
        QTableWidget *t = m_lists[i];
        // Every list gets one row per operator, in the same order; an operator with no entry gets
        // a default-constructed Figures from value().
        t->setRowCount(int(operators.size()));
        for (int r = 0; r < operators.size(); ++r) {
            const QStringList texts = fund::OperatorRowTexts(i, operators[r], figures.value(operators[r]));
            for (int c = 0; c < texts.size(); ++c) {
                auto *item = new QTableWidgetItem(texts[c]);
                // Column 0 holds the operator name; the other columns hold figures and are right
                // aligned.
                if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                t->setItem(r, c, item);
            }
        }
    }
}

bool TfrmOpMoney::exportTo(const QString &path)
{
    return zvui::GuardAction(this, [&] {
        TfrmProgress progress(this);
        progress.setText(S("正在进行数据导出操作,请稍候......"));
        progress.show();
        const fund::Period p = period();
        // The caption is the title followed by the range, as in title(yyyy-MM-dd 至 yyyy-MM-dd),
        // read from the boxes now rather than from the last refresh.
        const QString caption = windowTitle() + QStringLiteral("(") + p.first.toString(QStringLiteral("yyyy-MM-dd"))
                                + QStringLiteral(" 至 ") + p.last.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(")");
        fund::WriteOperatorSheet(path, caption, m_operators, m_figures);
    });
}

void TfrmOpMoney::exportSheet()
{
    QFileDialog dialog(this, S("EXCEL文件保存路径"));
    dialog.setObjectName(QStringLiteral("ExportFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(S("EXCEL文件 (*.xlsx)"));
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    dialog.selectFile(Export::DefaultFileName(windowTitle(), QDate::currentDate()));
    // Cancelling, or accepting with no file, writes nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    exportTo(dialog.selectedFiles().first());
}

void TfrmOpMoney::keyPressEvent(QKeyEvent *event)
{
    // Escape closes through the same helper as the exit button; every other key goes to QWidget.
    if (event->key() == Qt::Key_Escape) {
        zvui::CloseWindow(this);
        return;
    }
    QWidget::keyPressEvent(event);
}
