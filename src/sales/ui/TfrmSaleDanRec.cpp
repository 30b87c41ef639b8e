/*
 * Builds the sale-receipt and return-receipt query windows. Setup turns the salesquery list
 * description into a ListWindowSetup, dropping cost sums and withholding cost columns when the
 * user lacks the cost right. The constructor places a read-only line grid under the receipt grid
 * in a splitter. showLines refills it from ReceiptLines when the current row changes or a page is
 * shown, and skips reloading the receipt already shown. printCommand reads all rows and the lines
 * under the window's condition and opens them in a report preview.
 */
#include "sales/ui/TfrmSaleDanRec.h"

#include "core/MessageService.h"
#include "core/TDM.h"
#include "core/ui/GuardAction.h"
#include "lists/TPageModel.h"
#include "lists/ui/TfrmReportPreview.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>

using namespace salesquery;

namespace {
// Width by caption: "单号" gets 190, captions ending in "时间" 150, name and remark 160, otherwise 90
// for more than three characters and 70 else; "数量" gets 70.
int ColumnWidth(const QString &c)
{
    if (c == QStringLiteral("单号")) return 190;
    if (c.endsWith(QStringLiteral("时间"))) return 150;
    if (c == QStringLiteral("商品名称") || c == QStringLiteral("备注")) return 160;
    return c.size() > 3 ? 90 : 70;
}
} // namespace

ListWindowSetup TSaleReceiptQuery::Setup(Kind kind, bool seesCost)
{
    const QueryList &l = List(kind);
    ListWindowSetup s;
    s.objectName = l.windowClass;
    s.caption = l.caption;
    s.table = l.table;
    s.order = l.order;
    // Each column's caption is its field name.
    for (const QString &c : l.columns) s.columns.push_back({c, c, ColumnWidth(c), c == QStringLiteral("备注")});
    QStringList sums, captions;
    // sums and sumCaptions are parallel lists, so a cost sum is dropped together with its caption
    // to keep them aligned.
    for (int i = 0; i < l.sums.size(); ++i) {
        if (!seesCost && l.costColumns.contains(l.sums[i])) continue;
        sums << l.sums[i];
        captions << l.sumCaptions[i];
    }
    s.sums = sums.join(QLatin1Char('|'));
    s.sumCaptions = captions;
    s.readOnlyList = true;
    s.reportTitle = l.reportTitle;
    if (!seesCost) s.withheldColumns = l.costColumns;
    return s;
}

TSaleReceiptQuery::TSaleReceiptQuery(Kind kind, QWidget *parent)
    : TListWindow(Setup(kind, HasDM() && DM().HasRight(CostRight())), parent), m_kind(kind),
      m_seesCost(HasDM() && DM().HasRight(CostRight()))
{
    const QueryList &l = List(kind);
    // The line grid hides cost columns under the same right as the receipt list.
    m_lineColumns = VisibleColumns(l.lineColumns, l.costColumns, m_seesCost);
    m_lines = new QStandardItemModel(0, int(m_lineColumns.size()), this);
    m_lines->setHorizontalHeaderLabels(m_lineColumns);
    m_lineGrid = new QTableView(this);
    m_lineGrid->setObjectName(QStringLiteral("LineGrid"));
    m_lineGrid->setModel(m_lines);
    m_lineGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lineGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lineGrid->setAlternatingRowColors(true);
    m_lineGrid->verticalHeader()->setDefaultSectionSize(22);
    m_lineGrid->horizontalHeader()->setStretchLastSection(true);
    for (int c = 0; c < m_lineColumns.size(); ++c) m_lineGrid->setColumnWidth(c, ColumnWidth(m_lineColumns[c]));
    // Moves the receipt grid into a vertical splitter at its old layout position, with the line
    // grid below it at a 3:2 stretch.
    if (auto *layout = qobject_cast<QBoxLayout *>(this->layout())) {
        const int at = layout->indexOf(grid());
        layout->removeWidget(grid());
        auto *split = new QSplitter(Qt::Vertical, this);
        split->addWidget(grid());
        split->addWidget(m_lineGrid);
        split->setStretchFactor(0, 3);
        split->setStretchFactor(1, 2);
        layout->insertWidget(at, split, 1);
    }
    connect(grid()->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { showLines(); });
    resize(1000, 640);
}

// A new page can put a different receipt under the cursor while the current view row stays the
// same.
void TSaleReceiptQuery::pageShown() { showLines(); }

void TSaleReceiptQuery::showLines()
{
    const QModelIndex current = grid()->currentIndex();
    // pageRow maps the view row to the row in the current page data; it is -1 when there is no
    // current row.
    const int row = current.isValid() ? model()->pageRow(current.row()) : -1;
    const QString number = row >= 0 ? pages().Page.value(row, QStringLiteral("单号")).toString() : QString();
    // Returns early when this receipt is already shown, or when there is no row and the grid is
    // already empty. A receipt with no lines, once shown, is not read again.
    if (number == m_shown && (row >= 0 || m_lines->rowCount() == 0)) return;
    m_lines->removeRows(0, m_lines->rowCount());
    m_shown.clear();
    // With no current row, the grid and m_shown are left empty.
    if (row < 0) return;
    RowSet lines;
    // On a failed read the grid stays empty and m_shown cleared, so the next call tries again.
    if (!zvui::GuardAction(this, [&] { lines = ReceiptLines(DM().db(), m_kind, number); })) return;
    const QueryList &l = List(m_kind);
    QVector<int> source;
    // Maps each shown column to its index in the result; -1 leaves the cell blank.
    for (const QString &c : m_lineColumns) source << lines.indexOf(c);
    for (const auto &line : lines.rows) {
        QList<QStandardItem *> items;
        for (int c = 0; c < m_lineColumns.size(); ++c) {
            const QString &field = m_lineColumns[c];
            auto *item = new QStandardItem(
                source[c] >= 0 ? TPageModel::CellText(line[source[c]], field, TPageModel::ColumnKind(l.lineTable, field)) : QString());
            if (TPageShow::IsMoneyColumn(field) || field == QStringLiteral("数量") || field == QStringLiteral("打折率"))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            items << item;
        }
        m_lines->appendRow(items);
    }
    m_shown = number;
}

ReportDefinition TSaleReceiptQuery::receiptReport(const RowSet &receipts) const
{
    // The lines of the receipts in force: the window's own condition,
    // values bound.
    const RowSet lines = LinesOfReceipts(DM().db(), m_kind, condition());
    return ReceiptReport(m_kind, receipts, lines, m_seesCost);
}

void TSaleReceiptQuery::printCommand()
{
    // With no rows at all there is nothing to print.
    if (pages().AllCount <= 0) return;
    ReportDefinition def;
    // AllRows covers every page, not only the one shown; any read failure stops before the preview
    // opens.
    if (!zvui::GuardAction(this, [&] { def = receiptReport(AllRows()); })) return;
    TfrmReportPreview preview(ReportRenderer(std::move(def)), this);
    preview.exec();
}
