/*
 * Times the return window's receipt look-ups in four cases, all run over one list of samples+1
 * receipt numbers. Each number is found by drawing a random ID between the receipt table's minimum
 * and maximum and taking the first receipt at or above it. Each case uses index 0 as warm-up. The
 * lines column is the average number of lines found per timed receipt.
 */
#include "ReturnLookupBench.h"

#include "BenchTiming.h"
#include "sales/SaleLookup.h"

#include <functional>
#include <random>

namespace bench {

int RunReturnLookupBench(Database &db, const ReturnLookupOptions &o, QTextStream &out)
{
    const qint64 lines = db.scalar(QStringLiteral("SELECT count(*) FROM \"销售单信息\"")).toLongLong();
    const qint64 lo = db.scalar(QStringLiteral("SELECT min(\"ID\") FROM \"销售单\"")).toLongLong();
    const qint64 hi = db.scalar(QStringLiteral("SELECT max(\"ID\") FROM \"销售单\"")).toLongLong();
    // With no sale lines, the run prints a hint and returns 1 without timing anything.
    if (lines == 0 || hi < lo) {
        out << "no sales in the database: run generate first\n";
        return 1;
    }
    // Receipts spread over the whole table, each found by the key index.
    std::mt19937_64 rnd(o.seed);
    std::uniform_int_distribution<qint64> pick(lo, hi);
    QStringList numbers;
    // The list can hold the same receipt more than once; a NULL result is skipped and another ID
    // is drawn.
    while (numbers.size() < o.samples + 1) {
        const QVariant n = db.scalar(QStringLiteral("SELECT \"单号\" FROM \"销售单\" WHERE \"ID\">=? ORDER BY \"ID\" LIMIT 1"), {pick(rnd)});
        if (!n.isNull()) numbers << n.toString();
    }
    out << QStringLiteral("%1: %2 sale lines; %3 samples per case\n")
               .arg(db.engine() == Engine::SQLite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL"))
               .arg(lines)
               .arg(o.samples);
    out << Pad(QStringLiteral("case"), 34) << QStringLiteral("%1 %2 %3\n").arg(QStringLiteral("lines"), 6).arg(QStringLiteral("median"), 8).arg(QStringLiteral("p95"), 8);
    struct Case { QString title; std::function<int(const QString &)> run; };
    const QVector<Case> cases = {
        {QStringLiteral("receipt by number (NO. typed)"), [&](const QString &n) { return int(SaleLookup::SaleReceiptLines(db, n).size()); }},
        {QStringLiteral("receipt by number (without NO.)"),
         [&](const QString &n) { return int(SaleLookup::SaleReceiptLines(db, n.mid(3)).size()); }},
        {QStringLiteral("receipt and returned-before check"),
         [&](const QString &n) {
             const QVector<SaleLine> l = SaleLookup::SaleReceiptLines(db, n);
             // The check's result is discarded; only its time counts.
             SaleLookup::ReturnedBefore(db, n, l);
             return int(l.size());
         }},
        {QStringLiteral("no such receipt"), [&](const QString &n) { return int(SaleLookup::SaleReceiptLines(db, n + QStringLiteral("X")).size()); }},
    };
    for (const Case &c : cases) {
        Timing t;
        int found = 0;
        for (int i = 0; i <= o.samples; ++i) {
            int rows = 0;
            const double ms = Time([&] { rows = c.run(numbers[i]); });
            if (i > 0) {
                t.ms << ms;
                found += rows;
            }
        }
        // The average uses integer division: 305 lines over 30 samples prints 10.
        out << Pad(c.title, 34) << QStringLiteral("%1 %2 %3\n").arg(found / std::max(1, o.samples), 6).arg(t.median(), 8, 'f', 2).arg(t.p95(), 8, 'f', 2)
            << Qt::flush;
    }
    out << "milliseconds, wall time, warm cache (median and 95th percentile; lines: average per receipt)\n" << Qt::flush;
    return 0;
}

} // namespace bench
