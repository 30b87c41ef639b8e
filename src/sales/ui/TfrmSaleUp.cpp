/*
 * Runs a modal picker that shows held receipts in an upper grid and the lines of the current hold
 * in a lower one. The holds are read once, at first show. Earlier days' holds are expired first,
 * then the open holds of the dialog's direction are listed. Each change of current row reads that
 * hold's lines again, by the number in column 0. A double-click or OK records that number and
 * accepts. A read that GuardAction does not complete leaves the grid it fills empty.
 */
#include "sales/ui/TfrmSaleUp.h"

#include "core/ui/GuardAction.h"
#include "sales/SaleHolds.h"
#include "sales/SalePricing.h"

#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Columns shown as Money text and right-aligned. The list is matched by caption, so a renamed
// column loses its formatting.
const QStringList kMoneyColumns{QStringLiteral("卡内金额"), QStringLiteral("总金额"), QStringLiteral("单价"),
                                QStringLiteral("合计金额"), QStringLiteral("原单价"), QStringLiteral("原合计金额"),
                                QStringLiteral("折让金额"), QStringLiteral("最低售价"), QStringLiteral("原零售价"),
                                QStringLiteral("减少利润")};
// Columns shown through SalePricing::FormatNumber and right-aligned.
const QStringList kNumberColumns{QStringLiteral("累计积分"), QStringLiteral("会员打折率"), QStringLiteral("总数量"),
                                 QStringLiteral("数量"), QStringLiteral("打折率")};

// Formats one value by its column's caption. Null gives an empty cell. A hold time that is not a
// valid date-time falls through to its trimmed text.
QString cellText(const QString &column, const QVariant &v)
{
    if (v.isNull()) return QString();
    if (kMoneyColumns.contains(column)) return Money::fromVariant(v).toString();
    if (kNumberColumns.contains(column)) return SalePricing::FormatNumber(v.toDouble());
    if (column == QStringLiteral("挂单时间")) {
        const QDateTime t = v.toDateTime();
        if (t.isValid()) return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    return v.toString().trimmed();
}

// Builds a read-only grid that selects one whole row at a time. It has one column per caption and
// starts with no rows.
QTableWidget *makeGrid(QWidget *parent, const QStringList &columns)
{
    auto *g = new QTableWidget(0, int(columns.size()), parent);
    g->setHorizontalHeaderLabels(columns);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setDefaultSectionSize(22);
    g->horizontalHeader()->setDefaultSectionSize(90);
    return g;
}

// Resizes the grid to the row count and sets a new item for every cell. Cells are looked up by
// column name, so the captions must match the RowSet's column names. An empty RowSet clears the
// grid.
void fill(QTableWidget *g, const QStringList &columns, const RowSet &rows)
{
    g->setRowCount(int(rows.rows.size()));
    for (int r = 0; r < rows.rows.size(); ++r)
        for (int c = 0; c < columns.size(); ++c) {
            auto *item = new QTableWidgetItem(cellText(columns[c], rows.value(r, columns[c])));
            if (kMoneyColumns.contains(columns[c]) || kNumberColumns.contains(columns[c]))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            g->setItem(r, c, item);
        }
}

} // namespace

QStringList TfrmSaleUp::HoldColumns()
{
    // "单号" must stay first: showLines and choose read the hold number from column 0.
    return {QStringLiteral("单号"), QStringLiteral("挂单时间"), QStringLiteral("操作员"), QStringLiteral("会员编号"),
            QStringLiteral("会员卡号"), QStringLiteral("会员姓名"), QStringLiteral("会员类型"), QStringLiteral("会员性别"),
            QStringLiteral("办卡时间"), QStringLiteral("卡内金额"), QStringLiteral("累计积分"), QStringLiteral("会员打折率"),
            QStringLiteral("总数量"), QStringLiteral("总金额")};
}

QStringList TfrmSaleUp::LineColumns(SaleDirection direction)
{
    if (direction == SaleDirection::Return)
        return {QStringLiteral("商品编号"), QStringLiteral("商品条形码"), QStringLiteral("商品辅助条码"), QStringLiteral("商品名称"),
                QStringLiteral("商品类型"), QStringLiteral("单价"), QStringLiteral("数量"), QStringLiteral("合计金额"),
                QStringLiteral("原零售价"), QStringLiteral("原合计金额")};
    return {QStringLiteral("商品编号"), QStringLiteral("商品条形码"), QStringLiteral("商品辅助条码"), QStringLiteral("商品名称"),
            QStringLiteral("商品类型"), QStringLiteral("单价"), QStringLiteral("数量"), QStringLiteral("合计金额"),
            QStringLiteral("原单价"), QStringLiteral("原合计金额"), QStringLiteral("打折率"), QStringLiteral("折让金额"),
            QStringLiteral("最低售价")};
}

TfrmSaleUp::TfrmSaleUp(Database &db, QWidget *parent) : TfrmSaleUp(SaleDirection::Sale, db, parent) {}

TfrmSaleUp::TfrmSaleUp(SaleDirection direction, Database &db, QWidget *parent)
    : QDialog(parent), m_db(db), m_direction(direction)
{
    const bool back = direction == SaleDirection::Return;
    setObjectName(back ? QStringLiteral("frmSaleBackUp") : QStringLiteral("frmSaleUp"));
    setWindowTitle(back ? QStringLiteral("销售退货挂单信息") : QStringLiteral("销售挂单信息"));
    setModal(true);
    resize(900, 520);

    m_holds = makeGrid(this, HoldColumns());
    // Widens the number and hold-time columns.
    m_holds->horizontalHeader()->resizeSection(0, 190);
    m_holds->horizontalHeader()->resizeSection(1, 150);
    m_lines = makeGrid(this, LineColumns(direction));
    // The lines grid takes no focus, so the keyboard stays on the holds grid, where Enter reaches
    // the default OK button.
    m_lines->setFocusPolicy(Qt::NoFocus);
    m_lines->horizontalHeader()->resizeSection(3, 160);

    m_ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    m_cancelButton = new QPushButton(QStringLiteral("取消(&C)"), this);
    m_ok->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancelButton);

    auto *main = new QVBoxLayout(this);
    main->addWidget(m_holds, 3);
    main->addWidget(m_lines, 2);
    main->addLayout(buttons);

    connect(m_holds, &QTableWidget::currentCellChanged, this, [this] { showLines(); });
    connect(m_holds, &QTableWidget::cellDoubleClicked, this, [this] { choose(); });
    connect(m_ok, &QPushButton::clicked, this, &TfrmSaleUp::choose);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // OK stays disabled until loadHolds finds at least one hold.
    m_ok->setEnabled(false);
}

void TfrmSaleUp::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Loading on the first show rather than in the constructor puts any error message over a
    // visible dialog. The flag stops a reload on later shows.
    if (m_loaded) return;
    m_loaded = true;
    loadHolds();
}

void TfrmSaleUp::loadHolds()
{
    RowSet holds;
    zvui::GuardAction(this, [&] {
        // Holds of earlier days are void from today on.
        SaleHolds::ExpireOldHolds(m_db, QDate::currentDate(), m_direction);
        holds = SaleHolds::OpenHolds(m_db, m_direction);
    });
    fill(m_holds, HoldColumns(), holds);
    m_ok->setEnabled(m_holds->rowCount() > 0);
    // Setting the current cell emits currentCellChanged, which shows that hold's lines. With no
    // holds, showLines is called directly so the lines grid is cleared.
    if (m_holds->rowCount() > 0) m_holds->setCurrentCell(0, 0);
    else showLines();
    m_holds->setFocus(Qt::OtherFocusReason);
}

void TfrmSaleUp::showLines()
{
    const int row = m_holds->currentRow();
    RowSet lines;
    // With no current row, or a missing number item, an empty RowSet is filled and the lines grid
    // is cleared.
    if (row >= 0 && m_holds->item(row, 0)) {
        const QString number = m_holds->item(row, 0)->text();
        zvui::GuardAction(this, [&] { lines = SaleHolds::HoldLines(m_db, number, m_direction); });
    }
    fill(m_lines, LineColumns(m_direction), lines);
}

void TfrmSaleUp::choose()
{
    const int row = m_holds->currentRow();
    // Does nothing without a current hold, so an empty grid never accepts with an empty number.
    if (row < 0 || !m_holds->item(row, 0)) return;
    m_chosen = m_holds->item(row, 0)->text();
    accept();
}
