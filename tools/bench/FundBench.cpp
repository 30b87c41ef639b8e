/*
 * Times the fund summary computations over the sales already in a database, for one period. It
 * first reads counts and the range of receipt times, to pick the period and print the context. It
 * then runs three cases: the all-shops summary, the per-operator summaries added up, and one
 * operator's handover. Each case is warmed once and then timed o.samples times. On SQLite the
 * whole set runs twice, with parted reading switched on and then off through
 * fund::SetPartedReading; other engines run only the parted pass, and the setting is switched back
 * on before returning.
 */
#include "FundBench.h"

#include "BenchTiming.h"
#include "finance/FundFigures.h"
#include "finance/PeriodStatistics.h"

#include <functional>

namespace bench {

int RunFundBench(Database &db, const FundBenchOptions &o, QTextStream &out)
{
    const qint64 lines = db.scalar(QStringLiteral("SELECT count(*) FROM \"销售单信息\"")).toLongLong();
    const QDateTime first = Database::toDateTime(db.scalar(QStringLiteral("SELECT min(\"开单时间\") FROM \"销售单\"")));
    const QDateTime last = Database::toDateTime(db.scalar(QStringLiteral("SELECT max(\"开单时间\") FROM \"销售单\"")));
    // An empty sale-lines table, or null min/max receipt times, returns 1 before anything is
    // timed.
    if (lines == 0 || !first.isValid() || !last.isValid()) {
        out << "no sales in the database: run generate first\n";
        return 1;
    }
    // A calendar year when one is asked for; otherwise the twelve months
    // from the month of the first sale (a generated database holds a year
    // of sales from there).
    const QDate from = QDate(first.date().year(), first.date().month(), 1);
    // With no year given, a first sale on the 15th of March gives the 1st of March through the
    // last day of February a year later.
    const fund::Period period = o.year > 0 ? stats::YearPeriod(o.year) : fund::Period{from, from.addYears(1).addDays(-1)};
    const QString year = period.first.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" .. ")
                         + period.last.toString(QStringLiteral("yyyy-MM-dd"));
    // The end bound is the day after period.last, compared with a strict <, so sales at any time
    // on the last day still count.
    const qint64 yearLines = db.scalar(QStringLiteral("SELECT count(*) FROM \"销售单信息\" WHERE \"销售时间\">=? AND \"销售时间\"<?"),
                                       {period.first.toString(QStringLiteral("yyyy-MM-dd")),
                                        period.last.addDays(1).toString(QStringLiteral("yyyy-MM-dd"))})
                                 .toLongLong();
    const qint64 yearReceipts = db.scalar(QStringLiteral("SELECT count(*) FROM \"销售单\" WHERE \"开单时间\">=? AND \"开单时间\"<?"),
                                          {period.first.toString(QStringLiteral("yyyy-MM-dd")),
                                           period.last.addDays(1).toString(QStringLiteral("yyyy-MM-dd"))})
                                    .toLongLong();
    // Used by the per-operator case; the handover case takes the first name, or an empty one when
    // the list is empty.
    const QStringList operators = fund::OperatorNames(db);
    out << QStringLiteral("%1: %2 sale lines in all; year %3: %4 receipts, %5 lines; %6 operators; %7 samples per case\n")
               .arg(db.engine() == Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"))
               .arg(lines)
               .arg(year)
               .arg(yearReceipts)
               .arg(yearLines)
               .arg(operators.size())
               .arg(o.samples);
    out << Pad(QStringLiteral("case"), 44) << QStringLiteral("%1 %2 %3  %4\n").arg(QStringLiteral("median"), 9).arg(QStringLiteral("p95"), 9)
               .arg(QStringLiteral("goal"), 6).arg(QStringLiteral("销售总额"));
    // goalMs fills the printed goal column; 0 prints "-".
    struct Case { QString title; double goalMs; std::function<QString()> run; };
    const QVector<Case> cases = {
        {QStringLiteral("fund summary of the year (all shops)"), 1000.0,
         [&] { return fund::Compute(db, period, {}, true).salesTotal.toString(); }},
        {QStringLiteral("every operator's summary of the year"), 2000.0,
         [&] {
             const auto all = fund::ComputeByOperator(db, period, QString(), operators);
             Money total;
             // The per-operator totals are added into one Money, so this case prints a single
             // figure like the others.
             for (const fund::Figures &f : all) total += f.salesTotal;
             return total.toString();
         }},
        {QStringLiteral("handover of one operator, the year"), 0.0,
         [&] { return fund::Compute(db, period, {operators.value(0), QString()}, false).salesTotal.toString(); }},
    };
    // The break at the end of the first pass keeps non-SQLite engines to the parted reading.
    for (const bool parted : {true, false}) {
    fund::SetPartedReading(parted);
    out << (parted ? QStringLiteral("-- long periods read in parts at once (as the program does on SQLite)\n")
                   : QStringLiteral("-- every statement read whole\n"));
    for (const Case &c : cases) {
        Timing t;
        QString result;
        // Runs o.samples + 1 times and drops run 0, so exactly o.samples timings feed the median
        // and p95; result keeps the last run's sales total for the printed column.
        for (int i = 0; i <= o.samples; ++i) {
            const double ms = Time([&] { result = c.run(); });
            if (i > 0) t.ms << ms; // the first run warms the cache
        }
        out << Pad(c.title, 44)
            << QStringLiteral("%1 %2 %3  %4\n").arg(t.median(), 9, 'f', 1).arg(t.p95(), 9, 'f', 1)
                   .arg(c.goalMs > 0 ? QString::number(c.goalMs, 'f', 0) : QStringLiteral("-"), 6).arg(result)
            << Qt::flush;
    }
    if (db.engine() != Engine::SQLite) break;
    }
    // Parted reading is process-wide state; this puts it back on whichever pass ran last.
    fund::SetPartedReading(true);
    out << "milliseconds, wall time, warm cache (median and 95th percentile); the database is only read\n" << Qt::flush;
    return 0;
}

} // namespace bench
