/*
 * Writes stored statistics rows to an .xlsx sheet. Captions, widths and bands come from AllColumns
 * and Bands. Each output column is filled from the RowSet column of the same name, and the cells
 * are handed to WriteBandedXlsx.
 */
#include "finance/StatisticsSheet.h"

#include "db/Money.h"
#include "finance/PeriodStatistics.h"
#include "spreadsheets/BandedXlsx.h"

namespace stats {

void WriteStatisticsSheet(const QString &path, const RowSet &rows, const std::function<void(int)> &progress)
{
    const QStringList &columns = AllColumns();
    const int n = int(columns.size());
    BandedSheet sheet;
    sheet.sheetName = QStringLiteral("统计信息");
    for (const Band &b : Bands()) sheet.bands.push_back({b.title, b.first, b.count});
    for (int c = 0; c < n; ++c) {
        sheet.captions << ShortName(columns[c]);
        // The three text columns get width 24; the dates and figures get 13.
        sheet.widths << (c < 3 ? 24 : 13);
    }
    QVector<int> source(n);
    // Columns are matched by name rather than by position, so the input order does not matter. A
    // missing column gives -1, and its cells get an empty QVariant.
    for (int c = 0; c < n; ++c) source[c] = rows.indexOf(columns[c]);
    QVector<QVector<ExportCell>> cells;
    cells.reserve(rows.rows.size());
    int done = 0;
    for (const auto &row : rows.rows) {
        QVector<ExportCell> line(n);
        for (int c = 0; c < n; ++c) {
            const QVariant v = source[c] >= 0 ? row.value(source[c]) : QVariant();
            ExportCell &cell = line[c];
            // Columns 0–2 are text and 3–4 are dates reduced to yyyy-MM-dd. After that, a name
            // ending in 总数 or 数量 makes a plain number (for example "(会员信息)办卡数量"), and anything
            // else becomes a money cell (for example "合计金额").
            if (c < 3) {
                cell.kind = ExportCell::Text;
                cell.text = v.toString();
            } else if (c < 5) {
                cell.kind = ExportCell::Text;
                cell.text = Database::toDateTime(v).date().toString(QStringLiteral("yyyy-MM-dd"));
            } else if (columns[c].endsWith(QStringLiteral("总数")) || columns[c].endsWith(QStringLiteral("数量"))) {
                cell.kind = ExportCell::Number;
                cell.number = v.isNull() ? 0.0 : v.toDouble();
            } else {
                cell.kind = ExportCell::Money;
                cell.number = Money::fromVariant(v).toDouble();
            }
        }
        cells.push_back(std::move(line));
        // Progress receives the count of rows built so far, starting at 1.
        if (progress) progress(++done);
    }
    WriteBandedXlsx(path, sheet, cells);
}

} // namespace stats
