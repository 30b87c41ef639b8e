/*
 * Measures one spreadsheet export of a table's rows. RunExportBench turns the format name into an
 * ExportFormat and caps the row count at that format's limit. It then builds either a direct keyed
 * query or a list window's paged statement over the table, and times Export::ExportToSpreadsheet.
 * The anonymous helpers read this process's CPU time and memory from getrusage and
 * /proc/self/statm. These readings are taken around the export, so the report puts wall time and
 * CPU time beside the file size and the peak resident size, next to the resident size before the
 * export.
 */
#include "ExportBench.h"

#include "db/Schema.h"
#include "db/ZvError.h"
#include "lists/Dataset.h"
#include "lists/Export.h"
#include "lists/TPageShow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <sys/resource.h>

namespace bench {
namespace {

double peakRssMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // ru_maxrss is the process's high-water mark since it started, so it also covers memory used
    // before the export; dividing by 1024 gives MB.
    return double(u.ru_maxrss) / 1024.0;   // kilobytes on Linux
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // User and system time are added together, both the seconds and the microsecond parts, so CPU
    // spent inside the database library counts too.
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double currentRssMb()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    // When the file can't be opened, the starting size reads as 0.
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    // The second field is the resident size in pages, converted here as 4096-byte pages; a line
    // with fewer than two fields gives 0.
    return parts.size() > 1 ? parts[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

} // namespace

int RunExportBench(Database &db, const ExportBenchOptions &o, QTextStream &out)
{
    ExportParams p;
    const QString fmt = o.format.toLower();
    if (fmt == QLatin1String("xlsx")) p.format = ExportFormat::Xlsx;
    else if (fmt == QLatin1String("xls")) p.format = ExportFormat::Xls;
    else if (fmt == QLatin1String("csv")) p.format = ExportFormat::Csv;
    else throw ZvError(QStringLiteral("--format must be xlsx, xls or csv"));

    qint64 rows = o.rows;
    const qint64 max = Export::MaxRows(p.format);
    // A negative limit means the format has no cap; for example, a limit of 100 with --rows 150
    // exports 100 rows and prints a note.
    if (max >= 0 && rows > max) {
        out << "note: " << fmt << " holds " << max << " data rows; exporting that many instead of " << rows << "\n";
        rows = max;
    }
    const QString dir = o.outDir.isEmpty() ? QDir::tempPath() : o.outDir;
    p.target = QDir(dir).filePath(QStringLiteral("zvpos-bench-export.") + fmt);
    p.title = o.table;
    p.excluded = QStringLiteral("ID");
    // Removes a file left by an earlier run, so the size read after the export belongs to this
    // export.
    QFile::remove(p.target);

    const double rssBefore = currentRssMb();
    // Checked before any query is built; an unknown table throws ZvError instead of returning 1.
    if (!schema::FindTable(o.table)) throw ZvError(QStringLiteral("--table: no table %1").arg(o.table));
    std::unique_ptr<DatasetQuery> data;
    TPageShow pages;
    if (o.list) {
        pages.AdoConnection = &db;
        // In list mode the bound value limits ID, not the number of rows, so the two modes export
        // the same rows only when the keys run from 1 without gaps.
        pages.SplitStatement(QStringLiteral("select * from [%1] where [ID] <= ?").arg(o.table)
                                 + (o.order.isEmpty() ? QString() : QStringLiteral(" order by ") + o.order),
                             {rows});
        data = DatasetQuery::ForList(pages, o.table);
    } else {
        data = std::make_unique<DatasetQuery>(
            db, QStringLiteral("SELECT * FROM %1 ORDER BY \"ID\" LIMIT ?").arg(Dialect::quoteIdent(o.table)), QVariantList{rows},
            o.table);
    }
    QElapsedTimer t;
    t.start();
    const double cpuBefore = cpuSeconds();
    const ExportOutcome r = Export::ExportToSpreadsheet(*data, p);
    const double sec = t.elapsed() / 1000.0;
    const double cpu = cpuSeconds() - cpuBefore;
    // A failed export returns 1 before the file is measured or removed.
    if (r.status != ExportOutcome::Written) {
        out << "export not written: " << r.message << "\n";
        return 1;
    }
    // In the report, %10 sits right after %2 but is filled last, so " list" follows the format
    // name; rows/s prints 0 when the elapsed time is zero.
    const double mb = QFileInfo(p.target).size() / (1024.0 * 1024.0);
    // CPU time of this process beside the wall time: the machine may be shared.
    out << QStringLiteral("%1 %2%10  %3 rows  %4 s (CPU %9 s)  %5 rows/s  file %6 MB  peak RSS %7 MB (%8 MB before the export)\n")
               .arg(db.engine() == Engine::SQLite ? QStringLiteral("sqlite    ") : QStringLiteral("postgresql"))
               .arg(fmt, -4)
               .arg(r.rows, 8)
               .arg(sec, 7, 'f', 2)
               .arg(sec > 0 ? qint64(r.rows / sec) : 0, 8)
               .arg(mb, 7, 'f', 1)
               .arg(peakRssMb(), 6, 'f', 1)
               .arg(rssBefore, 0, 'f', 1)
               .arg(cpu, 0, 'f', 2)
               .arg(o.list ? QStringLiteral(" list") : QString());
    // --keep leaves the file for inspection; otherwise it is deleted once its size has been read.
    if (!o.keep) QFile::remove(p.target);
    return 0;
}

} // namespace bench
