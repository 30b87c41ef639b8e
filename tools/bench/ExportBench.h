#pragma once
#include "db/Database.h"

#include <QString>
#include <QTextStream>

// Times the list export on the sale lines ("销售单信息" in key order, the
// first --rows of them) to one format and reports the peak resident memory
// of the process (getrusage). One format per run, so that each peak is that
// format's own.
namespace bench {

struct ExportBenchOptions {
    qint64 rows = 1000000;
    QString format = QStringLiteral("xlsx");   // xlsx, xls or csv
    QString outDir;                            // where the file goes (default: the system's temporary folder)
    bool keep = false;                         // keep the file
    QString table = QStringLiteral("销售单信息");  // another table's rows (the log list: "操作日志")
    // Through a list window's paged statement ("select * from T where ID <= rows
    // [order by order]"), every page streamed as its " Excel " command does.
    bool list = false;
    QString order;
};

// Returns 0 when the file was written.
int RunExportBench(Database &db, const ExportBenchOptions &options, QTextStream &out);

} // namespace bench
