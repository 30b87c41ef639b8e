#pragma once
// The spreadsheet of the stored statistics: one sheet "统计信息", row 1 the
// column bands ("基本信息", "销售信息", ...) each merged over its columns,
// row 2 the column names without their group, one statistic a row from row
// 3; the bands filled alternately light yellow and light blue, the two
// header rows bold and centred, font size 10, every cell bordered.
#include "db/Database.h"

#include <QString>
#include <functional>

namespace stats {

// Writes the rows (columns named as in the table; "ID" is left out) as
// .xlsx to `path`, through a temporary file beside it; raises ZvError.
// `progress` (when set) is called after each row.
void WriteStatisticsSheet(const QString &path, const RowSet &rows, const std::function<void(int)> &progress = {});

} // namespace stats
