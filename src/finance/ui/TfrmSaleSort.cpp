/*
 * Ranks what was sold of one ranking::Kind over a date range, by amount or by quantity. The list
 * is shown in a table, the first ten appear as a bar chart, and the list can be printed, written
 * to PDF or exported to Excel. The kind chooses captions, headings and the query. applyCommand
 * sets the mode and the dates and then calls refresh, which runs ranking::Rank, keeps the result
 * in m_rows and rebuilds both the table and the chart. Printing, PDF and export all read m_rows,
 * so they show the last refresh. The radio buttons and the F2–F6 keys go through the same guarded
 * actions as the buttons.
 */
#include "finance/ui/TfrmSaleSort.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/GuardAction.h"
#include "core/ui/WindowHelpers.h"
#include "db/ZvError.h"
#include "lists/Export.h"
#include "lists/ReportRenderer.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QGraphicsLayout>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QValueAxis>
#include <QVBoxLayout>

namespace {
QString S(const char *t) { return QString::fromUtf8(t); }
} // namespace

TfrmSortBase::TfrmSortBase(ranking::Kind kind, const QString &objectName, QWidget *parent) : QWidget(parent), m_kind(kind)
{
    setObjectName(objectName);
    setAttribute(Qt::WA_DeleteOnClose);
    m_d1 = new QDateEdit(QDate::currentDate(), this);
    m_d2 = new QDateEdit(QDate::currentDate(), this);
    m_d1->setObjectName(QStringLiteral("D1"));
    m_d2->setObjectName(QStringLiteral("D2"));
    for (QDateEdit *d : {m_d1, m_d2}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    // OrderCaptions must hold at least two captions: the first labels the amount order and the
    // second the quantity order.
    const QStringList radios = ranking::OrderCaptions(kind);
    m_amount = new QRadioButton(radios[0], this);
    m_quantity = new QRadioButton(radios[1], this);
    m_amount->setChecked(true);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(S("时 间 段："), this));
    top->addWidget(m_d1);
    top->addWidget(new QLabel(QStringLiteral("-"), this));
    top->addWidget(m_d2);
    top->addSpacing(16);
    top->addWidget(new QLabel(S("排列依据："), this));
    top->addWidget(m_amount);
    top->addWidget(m_quantity);
    top->addStretch(1);

    // Three columns, holding name, quantity and amount, with headings that depend on the kind.
    m_table = new QTableWidget(0, 3, this);
    m_table->setHorizontalHeaderLabels(ranking::Headings(kind));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_chart = new QChart;
    m_chart->legend()->hide();
    // The view takes ownership of m_chart; the tab texts stay empty until setCaption fills them.
    m_chartView = new QChartView(m_chart, this);
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_tabs = new QTabWidget(this);
    m_tabs->addTab(m_table, QString());
    m_tabs->addTab(m_chartView, QString());

    m_refresh = new QPushButton(S("刷新【F4】"), this);
    m_print = new QPushButton(S(" 打  印 【F5】"), this);
    m_export = new QPushButton(S("导出EXCEL【F6】"), this);
    m_close = new QPushButton(S(" 退  出【Esc】"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_refresh, m_print, m_export, m_close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addWidget(m_tabs, 1);
    main->addLayout(buttons);
    resize(760, 520);
    setCaption(ranking::Caption(kind, fund::Mode::Today));

    // Wraps a member function in a slot that runs it under GuardAction, so refresh, print and
    // export share the same guard.
    const auto guarded = [this](void (TfrmSortBase::*f)()) {
        return [this, f] { zvui::GuardAction(this, [this, f] { (this->*f)(); }); };
    };
    connect(m_refresh, &QPushButton::clicked, this, guarded(&TfrmSortBase::refresh));
    connect(m_print, &QPushButton::clicked, this, guarded(&TfrmSortBase::printCommand));
    connect(m_export, &QPushButton::clicked, this, guarded(&TfrmSortBase::exportCommand));
    connect(m_close, &QPushButton::clicked, this, [this] { zvui::CloseWindow(this); });
    // Changing the order re-runs the query at once, because Rank receives the chosen order.
    for (QRadioButton *r : {m_amount, m_quantity})
        connect(r, &QRadioButton::clicked, this, guarded(&TfrmSortBase::refresh));
}

void TfrmSortBase::setCaption(const QString &caption)
{
    setWindowTitle(caption);
    // Both tab texts repeat the caption, marked as the detail list or the top-ten chart.
    m_tabs->setTabText(0, S("|>>") + caption + S("[明细表]<<|"));
    m_tabs->setTabText(1, S("|>>") + caption + S("[前10名图示]<<|"));
}

void TfrmSortBase::setMode(fund::Mode mode, const QDate &today)
{
    setCaption(ranking::Caption(m_kind, mode));
    // History spans from the first sale day to today and stays editable; every other mode uses the
    // fixed period and disables both boxes.
    if (mode == fund::Mode::History) {
        // Reads the database, which is why applyCommand calls setMode inside its guard.
        m_d1->setDate(ranking::FirstSaleDay(DM().db(), today));
        m_d2->setDate(today);
        return;
    }
    const fund::Period p = fund::PeriodOf(mode, today);
    m_d1->setDate(p.first);
    m_d2->setDate(p.last);
    m_d1->setEnabled(false);
    m_d2->setEnabled(false);
}

void TfrmSortBase::applyCommand(const CommandRequest &request)
{
    const QString a = request.argument;
    fund::Mode mode = fund::Mode::Today;
    if (a == QLatin1String("WEEK")) mode = fund::Mode::Week;
    else if (a == QLatin1String("MONTH")) mode = fund::Mode::Month;
    else if (a == QLatin1String("LISU")) mode = fund::Mode::History;
    zvui::GuardAction(this, [&] {
        setMode(mode);
        refresh();
    });
}

ranking::Order TfrmSortBase::order() const
{
    return m_quantity->isChecked() ? ranking::Order::Quantity : ranking::Order::Amount;
}

void TfrmSortBase::refresh()
{
    const QDate d1 = m_d1->date(), d2 = m_d2->date();
    // Besides checking that each QDate is valid, a blank displayed text is also rejected.
    if (!d1.isValid() || !d2.isValid() || m_d1->text().trimmed().isEmpty() || m_d2->text().trimmed().isEmpty()) {
        Messages().error(S("时间段选择有误，请您重新输入"));
        m_d1->setFocus();
        return;
    }
    // The new rows replace the old ones entirely, and the table is resized to match before it is
    // refilled.
    m_rows = ranking::Rank(DM().db(), m_kind, order(), {d1, d2});
    m_table->setRowCount(int(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r) {
        // Quantity is formatted by CountText and amount by its own toString.
        const QStringList cells{m_rows[r].name, fund::CountText(m_rows[r].quantity), m_rows[r].amount.toString()};
        for (int c = 0; c < 3; ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            if (c > 0) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            m_table->setItem(r, c, item);
        }
    }
    fillChart();
}

namespace {

// The bars of the first ten rows with their axes, in automatic colours.
void FillChart(QChart *chart, const QVector<ranking::Bar> &bars, const QString &title, const QString &valueName, bool quantity)
{
    // removeAxis hands the axis back to the caller without deleting it, so each axis is deleted
    // here; otherwise axes would pile up over repeated refreshes.
    chart->removeAllSeries();
    for (QAbstractAxis *a : chart->axes()) {
        chart->removeAxis(a);
        delete a;
    }
    chart->setTitle(title);
    // With no bars, only the title is left on an empty chart.
    if (bars.isEmpty()) return;
    auto *series = new QBarSeries;
    auto *set = new QBarSet(valueName);
    QStringList labels;
    double top = 0;
    for (const ranking::Bar &b : bars) {
        *set << b.value;
        labels << b.label;
        top = std::max(top, b.value);
    }
    series->append(set);
    series->setLabelsVisible(true);
    chart->addSeries(series);
    auto *x = new QBarCategoryAxis;
    x->append(labels);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    auto *y = new QValueAxis;
    // The axis top is 10% above the highest bar, so a top value of 250 gives 275; when every value
    // is 0 or less, the range is 0 to 1.
    y->setRange(0, top > 0 ? top * 1.1 : 1);
    // %g is used for counts and two decimals for money.
    y->setLabelFormat(quantity ? QStringLiteral("%g") : QStringLiteral("%.2f"));
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(y);
}

} // namespace

void TfrmSortBase::fillChart()
{
    const bool quantity = order() == ranking::Order::Quantity;
    // The set is named with the heading that matches the chosen order, either quantity or amount.
    FillChart(m_chart, ranking::TopTen(m_rows, order()), windowTitle(), ranking::Headings(m_kind)[quantity ? 1 : 2], quantity);
}

bool TfrmSortBase::paintReport(QPagedPaintDevice &device)
{
    // A4 with no margins; the list pages come from ReportRenderer, scaled from its page units to
    // the device.
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
    ReportRenderer renderer(ranking::Report(m_kind, windowTitle(), m_rows));
    const int pages = renderer.pageCount();
    QPainter p;
    if (!p.begin(&device)) return false;
    const QSizeF page = ReportRenderer::PageSize();
    // These factors map page units to device pixels; a device four times the page width, for
    // example, gives sx = 4.
    const double sx = device.width() / page.width(), sy = device.height() / page.height();
    // The list, page by page, then a page with the chart of the first ten.
    int printed = 0;
    // An empty ranking prints no list pages; printed counts the pages drawn, so after three list
    // pages the chart page is numbered 4.
    for (int i = 0; i < pages && !m_rows.isEmpty(); ++i, ++printed) {
        if (i > 0) device.newPage();
        p.save();
        p.scale(sx, sy);
        renderer.paintPage(p, i);
        p.restore();
    }
    // A new page is started only after list pages, so an empty ranking puts the chart on the first
    // page.
    if (printed > 0) device.newPage();
    p.save();
    p.scale(sx, sy);
    // Fonts in page units (points of the page), as the painter is scaled.
    QFont title = p.font();
    title.setPixelSize(16);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRectF(40, 36, page.width() - 80, 30), Qt::AlignCenter, windowTitle());
    QFont body = p.font();
    body.setPixelSize(9);
    body.setBold(false);
    p.setFont(body);
    p.drawText(QRectF(40, 70, page.width() - 80, 16), Qt::AlignRight,
               S("打印时间:") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    p.restore();
    // The chart, drawn by a chart of its own (vector paths in a PDF) at the
    // size it has on screen, fitted into the page's width.
    {
        const bool quantity = order() == ranking::Order::Quantity;
        // The hidden view is shown so that it lays out without appearing on screen, and the chart
        // on screen stays untouched.
        QChartView view;
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.setRenderHint(QPainter::Antialiasing);
        auto *chart = new QChart;
        chart->legend()->hide();
        view.setChart(chart);
        FillChart(chart, ranking::TopTen(m_rows, order()), windowTitle(), ranking::Headings(m_kind)[quantity ? 1 : 2], quantity);
        view.resize(760, 480);
        view.show();
        // Posted events are delivered and the layout is activated so that the chart's geometry is
        // settled at 760×480 before it is rendered.
        QCoreApplication::sendPostedEvents();
        if (QGraphicsLayout *layout = chart->layout()) layout->activate();
        // The 760-unit-wide render is scaled to the page width minus the 80 units of margin, in
        // device pixels, and placed 96 page units down, below the title and date.
        const double width = (page.width() - 80) * sx;
        p.save();
        p.translate(40 * sx, 96 * sy);
        p.scale(width / 760.0, width / 760.0);
        view.render(&p, QRectF(0, 0, 760, 480), view.viewport()->rect());
        p.restore();
    }
    p.save();
    p.scale(sx, sy);
    p.setFont(body);
    p.drawText(QRectF(40, page.height() - 40, page.width() - 80, 16), Qt::AlignCenter, QStringLiteral("第%1页").arg(printed + 1));
    p.restore();
    // Returns whether the painter ended successfully; a failed begin returns false before anything
    // is drawn.
    return p.end();
}

bool TfrmSortBase::writePdf(const QString &path)
{
    QPdfWriter writer(path);
    // Success needs both a completed painting and a file that exists at the path afterwards.
    writer.setResolution(300);
    writer.setTitle(windowTitle());
    writer.setCreator(S("泽沃商品销售管理系统"));
    return paintReport(writer) && QFileInfo::exists(path);
}

void TfrmSortBase::printCommand()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(windowTitle());
    // The preview calls paintReport again on each repaint request, and its result is ignored
    // there.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *pr) { paintReport(*pr); });
    preview.exec();
}

bool TfrmSortBase::exportTo(const QString &path)
{
    return zvui::GuardAction(this, [&] {
        const QStringList h = ranking::Headings(m_kind);
        MemoryDataset data({{h[0], ColType::Text}, {h[1], ColType::Real}, {h[2], ColType::Money}});
        // Quantity is stored as a real value and amount in the form toSql gives.
        for (const ranking::Row &r : m_rows) data.addRow({r.name, r.quantity, r.amount.toSql()});
        ExportParams params;
        params.target = path;
        params.title = windowTitle();
        params.format = ExportFormat::Xlsx;
        // Any file already at the path is removed first; any status other than Written throws
        // ZvError inside GuardAction, whose result exportTo returns.
        QFile::remove(path);
        const ExportOutcome outcome = Export::ExportToSpreadsheet(data, params);
        if (outcome.status != ExportOutcome::Written) throw ZvError(S("导出文件无法写入：") + path);
    });
}

void TfrmSortBase::exportCommand()
{
    QFileDialog dialog(this, S("EXCEL文件保存路径"));
    dialog.setObjectName(QStringLiteral("ExportFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(S("EXCEL文件 (*.xlsx)"));
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    dialog.selectFile(Export::DefaultFileName(windowTitle(), QDate::currentDate()));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    exportTo(dialog.selectedFiles().first());
}

void TfrmSortBase::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    // F2 and F3 click the radio buttons, whose clicked signal refreshes; F4–F6 click the buttons,
    // so keys and buttons share the same guarded paths.
    case Qt::Key_F2: m_amount->click(); return;
    case Qt::Key_F3: m_quantity->click(); return;
    case Qt::Key_F4: m_refresh->click(); return;
    case Qt::Key_F5: m_print->click(); return;
    case Qt::Key_F6: m_export->click(); return;
    case Qt::Key_Escape: zvui::CloseWindow(this); return;
    default: break;
    }
    QWidget::keyPressEvent(event);
}
