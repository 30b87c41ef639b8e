/*
 * One window serves both the shift handover, filtered by operator, and the fund summary, filtered
 * by shop, as the constructor flag decides. refresh validates the dates, calls fund::Compute and
 * keeps the figures and their period. showFigures fills value labels looked up by caption in
 * m_values. Plain printing, receipt and export all reuse the stored m_figures, so they show the
 * last refresh. TfrmMoney::setMode sets the caption, period and date boxes for today, week, month
 * or history.
 */
#include "finance/ui/TfrmBanMoney.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/GuardAction.h"
#include "core/ui/TfrmProgress.h"
#include "core/ui/WindowHelpers.h"
#include "finance/FundExport.h"
#include "finance/FundReceipt.h"
#include "lists/Export.h"
#include "lists/ui/TfrmReportPreview.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString S(const char *t) { return QString::fromUtf8(t); }
QString Caption() { return S("交班信息"); }

// A box of figures, two label and value pairs to a row; an empty caption
// leaves its place free.
QGroupBox *FigureBox(const QString &title, const QVector<QStringList> &rows, QHash<QString, QLabel *> &values,
                     QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *grid = new QGridLayout(box);
    int r = 0;
    for (const QStringList &row : rows) {
        if (row.size() == 1 && row.first().startsWith(S("【"))) {
            auto *heading = new QLabel(row.first(), box);
            heading->setStyleSheet(QStringLiteral("font-weight: bold"));
            grid->addWidget(heading, r++, 0, 1, 4);
            continue;
        }
        for (int i = 0; i < row.size(); ++i) {
            // "key|caption" where two figures share a caption.
            const QString key = row[i].section(QLatin1Char('|'), 0, 0);
            // "供应商退货总数：|退货总数：" gives the key "供应商退货总数：" and the caption "退货总数：", so two labels can
            // show the same caption.
            const QString caption = row[i].contains(QLatin1Char('|')) ? row[i].section(QLatin1Char('|'), 1) : key;
            grid->addWidget(new QLabel(caption, box), r, i * 2);
            auto *v = new QLabel(box);
            v->setObjectName(key);
            v->setMinimumWidth(90);
            v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            v->setStyleSheet(QStringLiteral("color: #00007f"));
            grid->addWidget(v, r, i * 2 + 1);
            values.insert(key, v);
        }
        ++r;
    }
    // A stretch on the row after the last one pushes the figures to the top of the box.
    grid->setRowStretch(r, 1);
    return box;
}

} // namespace

TfrmBanMoney::TfrmBanMoney(bool fundWindow, QWidget *parent) : QWidget(parent), m_fund(fundWindow)
{
    // The object name matches the name the window is registered under.
    setObjectName(fundWindow ? QStringLiteral("TfrmMoney") : QStringLiteral("TfrmBanMoney"));
    setWindowTitle(fundWindow ? fund::Caption(fund::Mode::Today, false) : Caption());
    setAttribute(Qt::WA_DeleteOnClose);

    m_operator = new QLineEdit(this);
    m_operator->setObjectName(QStringLiteral("edit1"));
    m_operator->setReadOnly(true);
    m_start = new QDateEdit(QDate::currentDate(), this);
    m_end = new QDateEdit(QDate::currentDate(), this);
    for (QDateEdit *d : {m_start, m_end}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    m_start->setObjectName(QStringLiteral("DateStart"));
    m_end->setObjectName(QStringLiteral("DateEnd"));

    auto *top = new QHBoxLayout;
    if (m_fund) {
        // The operator box is created even in fund mode and only hidden, because setOperator
        // writes to it unconditionally.
        m_operator->hide();
        m_shop = new QComboBox(this);
        m_shop->setObjectName(QStringLiteral("combobox1"));
        m_shop->setMinimumWidth(160);
        // Index 0 is every shop; shopNo treats it as an empty shop number.
        m_shop->addItem(S("所有店面"));
        // The shop list is loaded only with a connected database; otherwise only the every-shop
        // entry exists.
        if (HasDM() && DM().isConnected()) {
            zvui::GuardAction(this, [this] {
                const RowSet shops = DM().db().fetch(
                    QStringLiteral("SELECT \"编号\",\"名称\" FROM \"店面信息\" ORDER BY \"ID\""));
                for (const auto &row : shops.rows) m_shop->addItem(row.value(0).toString() + QLatin1Char('|') + row.value(1).toString());
            });
        }
        top->addWidget(new QLabel(S("统计店面："), this));
        top->addWidget(m_shop);
    } else {
        top->addWidget(new QLabel(S("操作员："), this));
        top->addWidget(m_operator);
    }
    top->addSpacing(12);
    top->addWidget(new QLabel(m_fund ? S("统计期段：") : S("当班期段："), this));
    top->addWidget(m_start);
    top->addWidget(new QLabel(S("至"), this));
    top->addWidget(m_end);
    top->addStretch(1);

    auto *sales = FigureBox(S("销售资金汇总"),
                            {{S("【销售信息】")},
                             {S("销售总数："), S("销售总额：")},
                             {S("现金支付金额："), S("卡内支付金额：")},
                             {S("【退货信息】")},
                             {S("退货总数："), S("退货总额：")},
                             {S("现金退还金额："), S("卡内退还金额：")},
                             {S("【汇总信息】")},
                             {S("实售总数："), S("实售总额：")},
                             {S("现金实付金额："), S("卡内实付金额：")},
                             {S("利润总额：")}},
                            m_values, this);
    // Returns to suppliers carry the captions of the sale returns; their
    // value labels are known by keys of their own.
    auto *other = FigureBox(S("其它信息汇总"),
                            {{S("【进货信息】")},
                             {S("进货总数："), S("进货总额：")},
                             {S("供应商退货总数：|退货总数："), S("供应商退货总额：|退货总额：")},
                             {S("【会员信息】")},
                             {S("办卡数量："), S("办卡押金总额：")},
                             {S("销卡数量："), S("销卡退还总额：")},
                             {S("复卡数量："), S("复卡收取总额：")},
                             {S("充值总额：")},
                             {S("【日常收支】")},
                             {S("汇总金额：")},
                             {S("日常收入："), S("日常支出：")},
                             {S("【盘点信息】")},
                             {S("盘盈总数："), S("盘盈总额：")},
                             {S("盘亏总数："), S("盘亏总额：")},
                             {S("【报损信息】")},
                             {S("损失总数："), S("损失总额：")}},
                            m_values, this);
    auto *total = FigureBox(S("信息总汇"),
                            {{S("【资金总汇】")}, {S("合计金额：")}, {S("合计现金总额："), S("合计卡付总额：")}},
                            m_values, this);

    m_refresh = new QPushButton(S("刷新(&R)"), this);
    m_print = new QPushButton(S("打印信息(&P)"), this);
    m_export = new QPushButton(S("导出EXCEL(&O)"), this);
    m_close = new QPushButton(S("退出统计(&E)"), this);
    auto *menu = new QMenu(m_print);
    m_plain = menu->addAction(S("普通打印"));
    m_receipt = menu->addAction(S("小票打印"));
    // Receipt printing is enabled only when the device settings report a receipt printer.
    m_receipt->setEnabled(HasDM() && DM().Device.是否有小票机);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {m_refresh, m_print, m_export, m_close}) buttons->addWidget(b);

    auto *left = new QVBoxLayout;
    left->addWidget(sales);
    left->addWidget(total);
    auto *boxes = new QHBoxLayout;
    boxes->addLayout(left);
    boxes->addWidget(other);
    auto *main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(boxes, 1);
    main->addLayout(buttons);

    connect(m_refresh, &QPushButton::clicked, this, [this] { zvui::GuardAction(this, [this] { refresh(); }); });
    connect(m_print, &QPushButton::clicked, this,
            [this, menu] { menu->popup(m_print->mapToGlobal(QPoint(0, m_print->height()))); });
    connect(m_plain, &QAction::triggered, this, [this] { zvui::GuardAction(this, [this] { printReport(); }); });
    connect(m_receipt, &QAction::triggered, this, [this] { zvui::GuardAction(this, [this] { printReceipt(); }); });
    connect(m_export, &QPushButton::clicked, this, [this] { exportSheet(); });
    connect(m_close, &QPushButton::clicked, this, [this] { zvui::CloseWindow(this); });
    // Zero figures are shown at once so that the labels are not blank before the first refresh.
    showFigures(fund::Figures());
}

void TfrmBanMoney::applyCommand(const CommandRequest &)
{
    // The operator is taken from the session before refreshing; without a session it is left
    // empty.
    setOperator(HasDM() ? DM().OperatorName : QString());
    zvui::GuardAction(this, [this] { refresh(); });
}

void TfrmBanMoney::setOperator(const QString &name) { m_operator->setText(name); }

void TfrmBanMoney::setPeriod(const fund::Period &period)
{
    m_start->setDate(period.first);
    m_end->setDate(period.last);
}

fund::Period TfrmBanMoney::period() const { return {m_start->date(), m_end->date()}; }

void TfrmBanMoney::refresh()
{
    const fund::Period p = period();
    // An invalid period shows a message, moves focus to the start date and leaves the previous
    // figures in place.
    if (!p.isValid()) {
        Messages().information(m_fund ? S("统计期段不能为空，请您重新输入") : S("当班期段不能为空，请您重新输入"));
        m_start->setFocus();
        return;
    }
    TfrmProgress progress(this);
    progress.setWindowFlag(Qt::WindowStaysOnTopHint);
    progress.setText(m_fund ? S("正在进行资金汇总操作,请稍候......") : S("正在进行当班统计操作,请稍候......"));
    // The range is 0–17, but the bar is set only to 1 before the computation and 17 after it.
    progress.setRange(0, 17);
    progress.resize(300, 140);
    progress.show();
    progress.setValue(1);
    fund::Filter filter;
    // The fund summary filters by shop number; the handover filters by the operator's name.
    if (m_fund) filter.shopNo = shopNo();
    else filter.operatorName = m_operator->text();
    // The handover reads deposits as they were taken: no later adjustments.
    const fund::Figures f = fund::Compute(DM().db(), p, filter, m_fund);
    progress.setValue(17);
    m_figures = f;
    // The period is recorded so that printing names the period the figures belong to, even if the
    // date boxes change later.
    m_shown = p;
    showFigures(f);
}

void TfrmBanMoney::showFigures(const fund::Figures &f)
{
    const auto set = [this](const char *caption, const QString &text) {
        // A caption with no label in the hash is skipped. The keys include the full-width colon,
        // exactly as in the boxes.
        if (QLabel *l = m_values.value(S(caption))) l->setText(text);
    };
    const auto m = [](const Money &v) { return v.toString(); };
    const auto c = [](double v) { return fund::CountText(v); };
    set("销售总数：", c(f.salesCount));
    set("销售总额：", m(f.salesTotal));
    set("现金支付金额：", m(f.cashPaid));
    set("卡内支付金额：", m(f.cardPaid));
    set("退货总数：", c(f.returnsCount));
    set("退货总额：", m(f.returnsTotal));
    set("现金退还金额：", m(f.cashRefunded));
    set("卡内退还金额：", m(f.cardRefunded));
    set("实售总数：", c(f.netCount()));
    set("实售总额：", m(f.netTotal()));
    set("现金实付金额：", m(f.netCash()));
    set("卡内实付金额：", m(f.netCard()));
    set("利润总额：", m(f.netProfit()));
    set("进货总数：", c(f.stockInCount));
    set("进货总额：", m(f.stockInTotal));
    set("供应商退货总数：", c(f.supplierReturnCount));
    set("供应商退货总额：", m(f.supplierReturnTotal));
    set("办卡数量：", QString::number(f.newCards));
    set("办卡押金总额：", m(f.depositTotal));
    set("销卡数量：", QString::number(f.cancelledCards));
    set("销卡退还总额：", m(f.cancelRefund));
    set("复卡数量：", QString::number(f.restoredCards));
    set("复卡收取总额：", m(f.restoreTotal));
    set("充值总额：", m(f.rechargeTotal));
    set("汇总金额：", m(f.dailyNet));
    set("日常收入：", m(f.dailyIncome));
    set("日常支出：", m(f.dailyExpense()));
    set("盘盈总数：", c(f.gainCount));
    set("盘盈总额：", m(f.gainTotal));
    set("盘亏总数：", c(f.shortCount));
    set("盘亏总额：", m(f.shortTotal));
    set("损失总数：", c(f.lossCount));
    set("损失总额：", m(f.lossTotal));
    set("合计金额：", m(f.grandTotal()));
    set("合计现金总额：", m(f.grandCash()));
    set("合计卡付总额：", m(f.grandCard()));
}

ReportDefinition TfrmBanMoney::plainReport() const
{
    // The printed period is the one last computed; before any refresh it falls back to the date
    // boxes.
    return fund::PlainReport({windowTitle(), m_shown.isValid() ? m_shown : period(), m_fund ? shopText() : m_operator->text(), m_fund},
                             m_figures);
}

void TfrmBanMoney::printReport()
{
    TfrmReportPreview preview(ReportRenderer(plainReport()), this);
    preview.exec();
}

void TfrmBanMoney::printReceipt()
{
    const fund::ReceiptHeading h{windowTitle(), period(), m_fund ? shopText() : m_operator->text(), m_fund};
    zv::PrintReceipt(fund::ReceiptOf(h, m_figures));
}

bool TfrmBanMoney::exportTo(const QString &path)
{
    // GuardAction's result is returned, and the progress window lives only while the sheet is
    // written.
    return zvui::GuardAction(this, [&] {
        TfrmProgress progress(this);
        progress.setText(S("正在进行数据导出操作,请稍候......"));
        progress.show();
        fund::WriteSheet(path, {windowTitle(), period(), m_fund ? shopText() : m_operator->text(), m_fund}, m_figures);
    });
}

void TfrmBanMoney::exportSheet()
{
    QFileDialog dialog(this, S("EXCEL文件保存路径"));
    dialog.setObjectName(QStringLiteral("ExportFileDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOptions(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilter(S("EXCEL文件 (*.xlsx)"));
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    dialog.selectFile(Export::DefaultFileName(windowTitle(), QDate::currentDate()));
    // A cancelled dialog, or one with no file selected, exports nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    exportTo(dialog.selectedFiles().first());
}

void TfrmBanMoney::keyPressEvent(QKeyEvent *event)
{
    // Escape closes through CloseWindow; other keys go to QWidget's default handling.
    if (event->key() == Qt::Key_Escape) {
        zvui::CloseWindow(this);
        return;
    }
    QWidget::keyPressEvent(event);
}

QString TfrmBanMoney::shopNo() const
{
    // The handover has no shop box, so it and index 0 both give an empty number. Otherwise the
    // text before the first '|' is returned, untrimmed.
    if (!m_shop || m_shop->currentIndex() <= 0) return QString();
    return m_shop->currentText().section(QLatin1Char('|'), 0, 0);
}

QString TfrmBanMoney::shopText() const { return m_shop ? m_shop->currentText() : QString(); }

void TfrmMoney::setMode(fund::Mode mode, const QDate &today)
{
    setWindowTitle(fund::Caption(mode, false));
    const bool fixed = mode != fund::Mode::History;
    // History leaves the date boxes as they are.
    startBox()->setEnabled(!fixed ? startBox()->isEnabled() : false);
    endBox()->setEnabled(!fixed ? endBox()->isEnabled() : false);
    // The period follows the mode; the call from applyCommand passes only the mode and relies on
    // the default for today.
    setPeriod(fund::PeriodOf(mode, today));
}

void TfrmMoney::applyCommand(const CommandRequest &request)
{
    const QString a = request.argument;
    fund::Mode mode = fund::Mode::Today;
    // Any argument other than WEEK, MONTH or LISU falls back to today.
    if (a == QLatin1String("WEEK")) mode = fund::Mode::Week;
    else if (a == QLatin1String("MONTH")) mode = fund::Mode::Month;
    else if (a == QLatin1String("LISU")) mode = fund::Mode::History;
    setMode(mode);
    zvui::GuardAction(this, [this] { refresh(); });
}
