/*
 * Builds sets of search inputs for goods look-ups and times each set against the goods archive.
 * Inputs come from random existing rows (keys, codes, barcodes and pinyin pieces) drawn with a
 * generator seeded by o.seed. Others come from the name-fragment vocabulary and from random
 * barcodes, and each set becomes a LookupCase. RunLookups warms every input once, times n look-ups
 * that cycle through the inputs, and stores the timings, build times, rows and percentiles in the
 * case. It can also check BuildSql against PlainSql by comparing ID sets. PrintLookupTable formats
 * the returned cases as one table.
 */
#include "Lookup.h"

#include "Vocabulary.h"
#include "goods/GoodsSearch.h"
#include "core/TDM.h"
#include "db/ZvError.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSqlRecord>

#include <algorithm>
#include <random>

namespace bench {

namespace vocab = zvtools::vocab;

namespace {

// All five filter flags on; both the timed statements and the verifying ones use this.
GoodsFilter allFlags() { return GoodsFilter{true, true, true, true, true}; }

// Random existing rows (by key), `n` of them, with the column values asked for.
QVector<QStringList> sampleRows(Database &db, std::mt19937_64 &rng, int n, const QString &columns, const QString &where = {})
{
    QVector<QStringList> r;
    const qint64 maxId = db.scalar(QStringLiteral("SELECT MAX(\"ID\") FROM \"商品档案\"")).toLongLong();
    if (maxId <= 0) return r;
    // Counts columns by splitting on commas, so each requested column expression must contain no
    // comma; for example, two quoted names give 2.
    const int nCols = int(columns.split(QLatin1Char(',')).size());
    // Up to 20 tries per wanted row; fewer than n rows come back when the filter rarely matches,
    // and the same row can be drawn more than once.
    for (int attempt = 0; attempt < n * 20 && r.size() < n; ++attempt) {
        // Picks a random key in 1..maxId; the query then takes the first matching row at or above
        // it, so a gap in the keys falls onto the next row.
        const qint64 id = qint64(rng() % quint64(maxId)) + 1;
        QSqlQuery s = db.exec(QStringLiteral("SELECT %1 FROM \"商品档案\" WHERE \"ID\" >= ? %2 ORDER BY \"ID\" LIMIT 1")
                                  .arg(columns, where.isEmpty() ? QString() : QStringLiteral("AND ") + where),
                              {id});
        if (!s.next()) continue;
        QStringList row;
        for (int c = 0; c < nCols; ++c) row << s.value(c).toString();
        r << row;
    }
    return r;
}

// A random piece of `len` characters of a pinyin code, in lower case (what a
// cashier types), letters only.
QStringList pinyinPieces(Database &db, std::mt19937_64 &rng, int n, int len)
{
    QStringList r;
    // Draws four rows per wanted piece, because a code shorter than len, or with no window made
    // only of letters, yields nothing.
    const auto rows = sampleRows(db, rng, n * 4, Dialect::quoteIdent(QStringLiteral("拼音简码")));
    for (const auto &row : rows) {
        const QString p = row.value(0);
        QStringList options;
        // Every len-long window made only of ASCII letters is a candidate; for example, code
        // "AB3C" with len 2 yields only "ab".
        for (int i = 0; i + len <= p.size(); ++i) {
            const QString piece = p.mid(i, len);
            bool letters = true;
            for (QChar c : piece) letters = letters && c.isLetter() && c.unicode() < 128;
            if (letters) options << piece.toLower();
        }
        if (!options.isEmpty()) r << options[int(rng() % quint64(options.size()))];
        if (r.size() >= n) break;
    }
    return r;
}

QSet<qint64> ids(Database &db, const SqlFragment &f)
{
    QSet<qint64> r;
    // Wraps the fragment as a derived table, so the statement must select a column named ID.
    QSqlQuery s = db.exec(QStringLiteral("SELECT \"ID\" FROM (%1) AS x").arg(f.sql), f.params);
    while (s.next()) r.insert(s.value(0).toLongLong());
    return r;
}

// Takes v by value and sorts the copy, then interpolates linearly between neighbours; for example,
// {1,2,3,4} at 0.95 gives position 2.85 and 3 + (4 − 3) × 0.85 = 3.85. An empty vector gives 0.
double percentile(QVector<double> v, double p)
{
    if (v.isEmpty()) return 0;
    std::sort(v.begin(), v.end());
    const double pos = p * (v.size() - 1);
    const int lo = int(pos);
    const int hi = std::min(lo + 1, int(v.size()) - 1);
    return v[lo] + (v[hi] - v[lo]) * (pos - lo);
}

} // namespace

QVector<LookupCase> RunLookups(Database &db, const LookupOptions &o, QTextStream &log)
{
    std::mt19937_64 rng(o.seed);
    // At least one sample, so the average rows below never divide by zero.
    const int n = std::max(1, o.samples);
    QVector<LookupCase> cases;
    const auto add = [&](const char *name, const QStringList &inputs) {
        // Empty input lists are dropped, which also keeps the timing loop from taking a modulo by
        // zero.
        if (!inputs.isEmpty()) {
            LookupCase c;
            c.name = QString::fromUtf8(name);
            c.inputs = inputs;
            cases.push_back(c);
        }
    };
    {
        // The floor: one row by its key through the same Database::fetch.
        QStringList keys;
        for (const auto &row : sampleRows(db, rng, n, QStringLiteral("\"ID\""))) keys << row[0];
        add("(基准) 按ID读一行", keys);
        // Checking isEmpty matters because cases is still empty when no keys were sampled.
        if (!cases.isEmpty()) cases.last().floor = true;
    }
    {
        QStringList codes, bars;
        for (const auto &row : sampleRows(db, rng, n, QStringLiteral("\"编号\",\"条形码\""))) {
            codes << row[0];
            bars << row[1];
        }
        add("编号 (精确)", codes);
        add("条形码 (精确)", bars);
        QStringList bars2;
        for (const auto &row : sampleRows(db, rng, n, QStringLiteral("\"辅助条码\""), QStringLiteral("\"辅助条码\" IS NOT NULL")))
            bars2 << row[0];
        add("辅助条码 (精确)", bars2);
        QStringList missing;
        // Random 13-character codes: "68" followed by 11 digits from the same generator.
        for (int i = 0; i < n; ++i) {
            QString d = QStringLiteral("68");
            for (int k = 0; k < 11; ++k) d += QChar('0' + int(rng() % 10));
            missing << d;
        }
        add("不存在的条码", missing);
    }
    const auto &fr = vocab::NameFragments();
    add("名称 1字 常见", fr.common1);
    add("名称 1字 少见", fr.rare1);
    add("名称 2字 常见", fr.common2);
    add("名称 2字 少见", fr.rare2);
    add("名称 3字 常见", fr.common3);
    add("名称 3字 少见", fr.rare3);
    add("拼音 2字母", pinyinPieces(db, rng, n, 2));
    add("拼音 4字母", pinyinPieces(db, rng, n, 4));

    // Appended to every look-up statement: only rows whose 是否注销 is false, in 编号 order, at most
    // o.pageSize of them.
    const QString tail = QStringLiteral(" AND \"是否注销\" = %1 ORDER BY \"编号\" LIMIT %2")
                             .arg(db.dialect().falseLiteral())
                             .arg(o.pageSize);
    QString lastForm;
    double lastBuildMs = 0;
    const auto lookup = [&](const QString &text, int *rows) {
        QElapsedTimer build;
        build.start();
        // --plain times PlainSql directly; otherwise BuildSql is used, and any queries it runs
        // while building count toward the build time.
        const SqlFragment f = o.plain ? GoodsSearch::PlainSql(db.dialect(), text, allFlags())
                                      : GoodsSearch::BuildSql(db, text, allFlags());
        lastBuildMs = build.nsecsElapsed() / 1e6;
        // The form is judged only from text in the statement.
        lastForm = f.sql.contains(QLatin1String("zv_goods")) || f.sql.contains(QLatin1String("@>")) ? QStringLiteral("indexed")
                                                                                               : QStringLiteral("plain");
        // The sale window runs the look-up through a statement kept prepared.
        const RowSet r = db.fetch(f.sql + tail, f.params);
        *rows = int(r.rows.size());
    };

    const auto byKey = [&](const QString &key, int *rows) {
        lastForm = QStringLiteral("key");
        lastBuildMs = 0;
        // Converts the sampled key text back to a number and reads that one row.
        const RowSet r = db.fetch(QStringLiteral("SELECT * FROM \"商品档案\" WHERE \"ID\" = ?"), {key.toLongLong()});
        *rows = int(r.rows.size());
    };

    for (LookupCase &c : cases) {
        const auto lookupOrKey = [&](const QString &t, int *r) {
            if (c.floor) byKey(t, r);
            else lookup(t, r);
        };
        // Warm-up: every input once, untimed.
        int rows = 0;
        // The warm-up runs every input once, untimed, so the timed runs start with a warm cache.
        for (const QString &t : c.inputs) lookupOrKey(t, &rows);
        qint64 rowSum = 0;
        for (int i = 0; i < n; ++i) {
            // Cycles through the inputs; with 3 inputs and n = 5 the order is 0, 1, 2, 0, 1.
            const QString &t = c.inputs[i % c.inputs.size()];
            QElapsedTimer timer;
            timer.start();
            lookupOrKey(t, &rows);
            // The timed figure includes building the statement, so build ms is a part of median
            // ms.
            c.ms << timer.nsecsElapsed() / 1e6;
            c.buildMs << lastBuildMs;
            rowSum += rows;
            if (o.detail)
                log << "    " << t << ": " << QString::number(c.ms.last(), 'f', 2) << " ms (build "
                    << QString::number(lastBuildMs, 'f', 2) << " ms), " << rows << " rows, " << lastForm << "\n";
        }
        // Average rows per timed look-up, over the n runs, not over distinct inputs.
        c.avgRows = double(rowSum) / n;
        c.median = percentile(c.ms, 0.5);
        c.p95 = percentile(c.ms, 0.95);
        c.buildMedian = percentile(c.buildMs, 0.5);
        // Verification runs both builders on every input, untimed and outside the figures above,
        // and counts a mismatch whenever the two ID sets differ.
        if (o.verify && !c.floor) {
            for (const QString &t : c.inputs) {
                const QSet<qint64> want = ids(db, GoodsSearch::PlainSql(db.dialect(), t, allFlags()));
                const QSet<qint64> got = ids(db, GoodsSearch::BuildSql(db, t, allFlags()));
                ++c.verified;
                if (want != got) {
                    ++c.mismatches;
                    log << "MISMATCH " << c.name << " \"" << t << "\": plain " << want.size() << " rows, search " << got.size()
                        << " rows\n";
                }
            }
        }
        log << "  " << c.name << ": median " << QString::number(c.median, 'f', 2) << " ms, p95 "
            << QString::number(c.p95, 'f', 2) << " ms\n"
            << Qt::flush;
    }
    return cases;
}

void PrintLookupTable(const QVector<LookupCase> &cases, const QString &title, QTextStream &out)
{
    out << "\n" << title << "\n";
    out << "look-up = BuildGoodsSearchSql(text) with all five 过滤项目 flags + \" AND 是否注销=false ORDER BY 编号 LIMIT 100\","
           " run, every column of every row read; warm cache, wall time per look-up (median, 95th percentile;"
           " \"build\" = the median part spent building the statement, its own queries included)\n";
    out << QStringLiteral("%1 %2 %3 %4 %5  %6\n")
               .arg(QStringLiteral("case"), -16)
               .arg(QStringLiteral("median ms"), 10)
               .arg(QStringLiteral("p95 ms"), 10)
               .arg(QStringLiteral("build ms"), 9)
               .arg(QStringLiteral("rows"), 7)
               .arg(QStringLiteral("inputs (first)"));
    for (const auto &c : cases) {
        QString label = c.name;
        // Pad by display width: CJK characters take two columns.
        int width = 0;
        // Code points from U+2E80 up count as two columns; for example, "编号 (精确)" is 4 + 1 + 1 + 4
        // + 1 = 11 wide and gets 5 spaces.
        for (QChar ch : label) width += ch.unicode() >= 0x2E80 ? 2 : 1;
        label += QString(std::max(0, 16 - width), QLatin1Char(' '));
        out << label << QStringLiteral(" %1 %2 %3 %4  %5")
                            .arg(c.median, 10, 'f', 2)
                            .arg(c.p95, 10, 'f', 2)
                            .arg(c.buildMedian, 9, 'f', 2)
                            .arg(c.avgRows, 7, 'f', 1)
                            .arg(QStringList(c.inputs.mid(0, 3)).join(QStringLiteral(" ")));
        // The suffix appears only for cases that were verified.
        if (c.verified) out << (c.mismatches ? QStringLiteral("  MISMATCH %1/%2").arg(c.mismatches).arg(c.verified)
                                             : QStringLiteral("  verified %1").arg(c.verified));
        out << "\n";
    }
    out << Qt::flush;
}

} // namespace bench
